/*
 * Swaps Qt's own translation catalogs. Every call first removes and frees the installed ones; for
 * Portuguese it then loads each catalog from Qt's translations folder and installs those that
 * load.
 */
#include "qt_standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>

namespace {

// Searched last installed first: the European catalog before the fuller Brazilian one.
constexpr std::array catalogs { "qtbase_pt_BR", "qt_pt_PT" };

std::array<std::unique_ptr<QTranslator>, catalogs.size()> &installed()
{
    static std::array<std::unique_ptr<QTranslator>, catalogs.size()> translators;
    return translators;
}

}

void UseQtStandardTexts(bool portuguese)
{
    for (std::unique_ptr<QTranslator> &translator : installed()) {
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    if (!portuguese)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (std::size_t i = 0; i < catalogs.size(); ++i) {
        auto translator = std::make_unique<QTranslator>();
        // A catalog missing from the folder is skipped and its slot stays empty, so the next call
        // has nothing to remove for it.
        if (!translator->load(QString::fromLatin1(catalogs[i]), folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        installed()[i] = std::move(translator);
    }
}
