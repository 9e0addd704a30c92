/*
 * Finds the missing Portuguese texts of a window by walking it towards Portuguese under a
 * collecting editor. It then walks the window back to English and restores the saved language
 * state.
 */
#include "untranslated_texts.h"

#include "component_tree.h"
#include "language_state.h"
#include "missing_text_collector.h"

#include <QWidget>
#include <functional>

namespace {

// What goes towards Portuguese with a collecting translation mode, then back to English; the
// language state is restored afterwards.
QStringList collectUntranslated(QWidget *window, const std::function<void(QWidget *)> &toLanguage)
{
    LanguageState &state = LanguageState::instance();
    // The copy holds the listeners as well as the flags, so the final assignment restores the
    // whole state at once.
    const LanguageState saved = state;
    QStringList missing;
    {
        MissingTextCollector collector;
        state.setLanguageIsEnglish(false);
        state.setTranslationMode(true);
        toLanguage(window);
        // The list is read inside the scope because the collector's destructor reinstates the
        // previous editor before the English walk runs.
        missing = collector.missing();
    }
    state.setLanguageIsEnglish(true);
    state.setTranslationMode(false);
    toLanguage(window);
    state = saved;
    return missing;
}

}

QStringList UntranslatedTexts(QWidget *window)
{
    return collectUntranslated(window, [](QWidget *walked) { TranslateComponentTree(walked); });
}

QStringList UntranslatedComposedTexts(QWidget *window)
{
    return collectUntranslated(window, AnnounceLanguageChange);
}
