/*
 * Puts screenshot windows into English or Portuguese: Portuguese loads the dictionary once, then
 * either translates a built window's component tree or runs code with the shared English flag
 * cleared, restoring it afterwards.
 */
#include "screenshot_language.h"

#include "app_folder.h"
#include "component_tree.h"
#include "dictionary.h"
#include "language_state.h"

#include <QWidget>

namespace {

bool dictionaryLoaded()
{
    // Loading is attempted once per process, so a missing or empty dictionary stays false on every
    // later call.
    static const bool loaded = [] {
        Dictionary::instance().load(AppFolder::filePath("inglPort.tra"));
        return Dictionary::instance().size() > 0;
    }();
    return loaded;
}

} // namespace

// The windows are built in English; Portuguese comes from walking them with the dictionary.
bool ShowInLanguage(QWidget *window, const QString &language)
{
    if (language == "English")
        return true;
    if (language != "Portuguese" || !dictionaryLoaded())
        return false;
    LanguageState &state = LanguageState::instance();
    state.setLanguageIsEnglish(false);
    TranslateComponentTree(window);
    AnnounceLanguageChange(window);
    // This resets to English, not to the earlier value.
    state.setLanguageIsEnglish(true);
    return true;
}

void RunInLanguage(const QString &language, const std::function<void()> &work)
{
    LanguageState &state = LanguageState::instance();
    const bool english = state.languageIsEnglish();
    // Other languages, or Portuguese without a dictionary, run in English.
    state.setLanguageIsEnglish(language != "Portuguese" || !dictionaryLoaded());
    work();
    state.setLanguageIsEnglish(english);
}
