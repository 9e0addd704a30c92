/*
 * Runs one benchmark, chosen by the first argument ("store" when none is given). The working
 * directory and the app folder both point at a temporary directory that is deleted when main
 * returns, so every run starts from empty tables.
 */
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "app_folder.h"

void RunStoreBench();
void RunStoreMillionBench();
void RunListBench();
void RunListMillionBench();
void RunDictionaryBench();
void RunImportBench();
void RunSyncMLBench();

// sendalix_bench store|list|dictionary|import|syncml: builds its tables in a temporary folder and
// prints the figures.
int main(int argc, char **argv)
{
    // The offscreen platform lets the list and import windows be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *which = argc > 1 ? argv[1] : "store";
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    AppFolder::setPath(folder.path());
    if (std::strcmp(which, "store") == 0) {
        RunStoreBench();
    } else if (std::strcmp(which, "store-1m") == 0) {
        RunStoreMillionBench();
    } else if (std::strcmp(which, "list") == 0) {
        RunListBench();
    } else if (std::strcmp(which, "list-1m") == 0) {
        RunListMillionBench();
    } else if (std::strcmp(which, "dictionary") == 0) {
        RunDictionaryBench();
    } else if (std::strcmp(which, "import") == 0) {
        RunImportBench();
    } else if (std::strcmp(which, "syncml") == 0) {
        RunSyncMLBench();
    } else {
        std::fprintf(stderr, "usage: %s store|list|dictionary|import|syncml\n", argv[0]);
        // An unknown name exits with 2, which RunInOwnProcess reports as not finished.
        return 2;
    }
    return 0;
}
