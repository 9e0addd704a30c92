"""aiosmtpd handler for the mail tests: keeps every accepted message as a file."""
import asyncio
import pathlib


def write_whole(path, content):
    """Writes beside and renames, so that whoever waits for the file never reads it half written."""
    partial = path.with_suffix(".part")
    partial.write_bytes(content)
    partial.rename(path)


class SaveToFolder:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.count = 0

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("SaveToFolder takes the folder that receives the messages")
        return cls(args[0])

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = self.folder / f"{self.count:03d}"
        base.with_suffix(".rcpt").write_text("\n".join(envelope.rcpt_tos))
        write_whole(base.with_suffix(".eml"), envelope.original_content)
        return "250 OK"


class RefuseSome(SaveToFolder):
    """Refuses every recipient whose address starts with "refused"; keeps the message for the others."""

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refused"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"


class StallAfterData(SaveToFolder):
    """Takes the whole message, then keeps the client waiting for the answer (at most a minute).
    A file NNN.stalled, holding the message, tells that the client now waits."""

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        write_whole(self.folder / f"{self.count:03d}.stalled", envelope.original_content)
        await asyncio.sleep(60)
        return "451 Too late"
