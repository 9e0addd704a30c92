/*
 * Routes every visible text through the dictionary. Translate trims the text, skips texts without
 * letters and looks the key up towards English or Portuguese. While translation mode is on, a
 * missing Portuguese key may go to the installed editor; its answer is stored and marks the
 * dictionary as changed. LoadDictionary clears that mark, and SaveDictionary writes only when it
 * is set.
 */
#include "translator.h"

#include "app_folder.h"
#include "dictionary.h"
#include "language_state.h"
#include "lookup_text.h"
#include "translation_editor.h"

namespace {

const QString dictionaryFileName = QStringLiteral("inglPort.tra");

TranslationEditor *g_editor = nullptr;

QString toEnglish(const QString &key)
{
    return Dictionary::instance().englishFor(key).value_or(key);
}

QString toPortuguese(const QString &key, const QString &componentName)
{
    if (const std::optional<QString> found = Dictionary::instance().portugueseFor(key))
        return *found;
    LanguageState &state = LanguageState::instance();
    if (!state.translationMode() || !g_editor || g_editor->isShowing())
        return key;
    // A key the file would alter (a line break, a character outside Windows-1252) would never be
    // found again, and its translation asked for at every look-up.
    if (!Dictionary::canStore(key))
        return key;
    const QString translation = g_editor->askTranslation(componentName, key);
    // "No more translations" ends translation mode; an empty answer stores nothing.
    if (!state.translationMode() || translation.isEmpty())
        return key;
    Dictionary::instance().addPair(key, translation);
    state.setDictionaryChanged(true);
    return translation;
}

}

QString Translate(const QString &text, bool sourceIsEnglish, const QString &componentName)
{
    const LanguageState &state = LanguageState::instance();
    // English literals need no look-up while English is in force; texts whose source is Portuguese
    // still go through toEnglish.
    if (state.languageIsEnglish() && sourceIsEnglish)
        return text;
    const LookupText parts = LookupText::split(text);
    // Example: " 800 x 600 " has no letters, so it comes back with its surrounding spaces
    // unchanged.
    if (!HasLetters(parts.key))
        return parts.restore(parts.key);
    if (state.languageIsEnglish())
        return parts.restore(toEnglish(parts.key));
    return parts.restore(toPortuguese(parts.key, componentName));
}

void LoadDictionary(const std::function<void()> &keepResponsive)
{
    Dictionary::instance().load(AppFolder::filePath(dictionaryFileName), keepResponsive);
    LanguageState::instance().setDictionaryChanged(false);
}

void SaveDictionary()
{
    LanguageState &state = LanguageState::instance();
    if (!state.dictionaryChanged())
        return;
    Dictionary::instance().save(AppFolder::filePath(dictionaryFileName));
    state.setDictionaryChanged(false);
}

void SetTranslationEditor(TranslationEditor *editor)
{
    g_editor = editor;
}

TranslationEditor *CurrentTranslationEditor()
{
    return g_editor;
}

QString TranslationEditorCaption(const QString &componentName)
{
    return QStringLiteral("TRANSLATE FROM ENGLISH TO PORTUGUESE (") + componentName + u')';
}
