#include "dictionary.h"
#include "fuzz_support.h"

// A dictionary file read and written once is written the same way every later time: saving
// loses or changes nothing that loading kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    Dictionary &dictionary = Dictionary::instance();
    dictionary.clear();
    dictionary.load(folder.write(QStringLiteral("inglPort.tra"), FuzzBytes(data, size)));
    const qsizetype pairs = dictionary.size();
    const QString first = folder.path(QStringLiteral("first.tra"));
    const QString second = folder.path(QStringLiteral("second.tra"));
    FUZZ_CHECK(dictionary.save(first));
    dictionary.clear();
    dictionary.load(first);
    FUZZ_CHECK(dictionary.size() == pairs);
    FUZZ_CHECK(dictionary.save(second));
    FUZZ_CHECK(ReadFileBytes(first) == ReadFileBytes(second));
    return 0;
}
