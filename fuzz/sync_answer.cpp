#include "sync_answer.h"
#include "fuzz_support.h"

namespace {

// The answer's text as UTF-8 without its declaration: whatever encoding the server declared
// was decoded at the first read, and Qt cannot write every encoding it reads.
QByteArray rewrittenAsUtf8(QDomDocument document)
{
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        document.removeChild(first);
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
