#include "sync_answer.h"
#include "fuzz_support.h"

namespace {

void removeProcessingInstructions(QDomNode node)
{
    for (QDomNode child = node.firstChild(); !child.isNull();) {
        const QDomNode next = child.nextSibling();
        if (child.isProcessingInstruction())
            node.removeChild(child);
        else
            removeProcessingInstructions(child);
        child = next;
    }
}

// The answer's text as UTF-8 without processing instructions: they carry nothing the program
// reads, whatever encoding the server declared was decoded at the first read, and Qt writes
// some instructions it read in a form it then refuses.
QByteArray rewrittenAsUtf8(QDomDocument document)
{
    removeProcessingInstructions(document);
    return document.toString(-1).toUtf8();
}

}

// An answer that parses is a SyncML document, and reads the same after being written out again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QDomDocument> answer = SyncAnswer::Parse(FuzzBytes(data, size));
    if (!answer)
        return 0;
    const QDomElement root = answer->documentElement();
    FUZZ_CHECK(root.tagName() == QLatin1String("SyncML"));
    const std::optional<QDomDocument> again
        = SyncAnswer::Parse(rewrittenAsUtf8(answer->cloneNode().toDocument()));
    FUZZ_CHECK(again.has_value());
    for (const QStringList &path : { QStringList { "SyncHdr", "MsgID" }, QStringList { "SyncHdr", "RespURI" },
             QStringList { "SyncHdr", "Source", "LocURI" }, QStringList { "SyncBody", "Status", "Data" } })
        FUZZ_CHECK(FindNodeText(again->documentElement(), path) == FindNodeText(root, path));
    return 0;
}
