#include "bench_data.h"
#include "dictionary.h"
#include "win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

// A dictionary file of about 50 MB: its load with nothing to paint, with a window kept painted
// a few times a second, and what letting the event loop run after every pair would add.
void RunDictionaryBench()
{
    constexpr int pairs = 435000;
    QStringList lines;
    lines.reserve(pairs * 2);
    for (int i = 0; i < pairs; ++i) {
        lines << QStringLiteral("English source text number %1 with a few more words").arg(i)
              << QStringLiteral("Texto português de origem número %1 com mais umas palavras").arg(i);
    }
    const QString path = QDir::current().filePath(QStringLiteral("inglPort.tra"));
    Win1252::writeLines(path, lines);
    lines.clear();
    Report("dictionary_file_size", double(QFileInfo(path).size()) / (1024 * 1024), "MB");

    Dictionary &dictionary = Dictionary::instance();
    Report("dictionary_load", SecondsOf([&] { dictionary.load(path); }), "s");
    int yields = 0;
    Report("dictionary_load_keeping_a_window_painted", SecondsOf([&] {
        dictionary.load(path, [&] {
            ++yields;
            QCoreApplication::processEvents();
        });
    }),
        "s");
    Report("dictionary_load_yields", yields, "calls");
    Report("event_loop_runs_one_per_pair", SecondsOf([&] {
        for (int i = 0; i < pairs; ++i)
            QCoreApplication::processEvents();
    }),
        "s");
}
