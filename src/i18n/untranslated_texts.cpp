#include "untranslated_texts.h"

#include "component_tree.h"
#include "language_state.h"
#include "missing_text_collector.h"

#include <QWidget>

QStringList UntranslatedTexts(QWidget *window)
{
    LanguageState &state = LanguageState::instance();
    const LanguageState saved = state;
    QStringList missing;
    {
        MissingTextCollector collector;
        state.setLanguageIsEnglish(false);
        state.setTranslationMode(true);
        TranslateComponentTree(window);
        missing = collector.missing();
    }
    state.setLanguageIsEnglish(true);
    state.setTranslationMode(false);
    TranslateComponentTree(window);
    state = saved;
    return missing;
}

QStringList UntranslatedComposedTexts(QWidget *window)
{
    LanguageState &state = LanguageState::instance();
    const LanguageState saved = state;
    QStringList missing;
    {
        MissingTextCollector collector;
        state.setLanguageIsEnglish(false);
        state.setTranslationMode(true);
        AnnounceLanguageChange(window);
        missing = collector.missing();
    }
    state = saved;
    AnnounceLanguageChange(window);
    return missing;
}
