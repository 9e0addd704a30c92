"""aiosmtpd handler for the mail tests: keeps every accepted message as a file."""
import pathlib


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
        partial = base.with_suffix(".part")
        partial.write_bytes(envelope.original_content)
        partial.rename(base.with_suffix(".eml"))
        return "250 OK"
