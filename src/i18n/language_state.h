#pragma once

#include <QString>
#include <functional>
#include <map>

// The interface language of the whole process. languageIsEnglish follows the language controls
// at once; currentLanguage changes only after every window was translated.
class LanguageState {
public:
    static LanguageState &instance();

    bool languageIsEnglish() const { return m_languageIsEnglish; }
    void setLanguageIsEnglish(bool english) { m_languageIsEnglish = english; }

    // "English" or "Portuguese".
    QString currentLanguage() const { return m_currentLanguage; }
    void setCurrentLanguage(const QString &language);
    // Called on the user-interface thread after currentLanguage changed; the id removes it.
    int addLanguageListener(std::function<void()> listener);
    void removeLanguageListener(int id);

    // While on, a text without a Portuguese translation is put before the translation editor.
    bool translationMode() const { return m_translationMode; }
    void setTranslationMode(bool on) { m_translationMode = on; }

    // The dictionary gained a pair since it was loaded.
    bool dictionaryChanged() const { return m_dictionaryChanged; }
    void setDictionaryChanged(bool changed) { m_dictionaryChanged = changed; }

    // Back to the start state: English, no translation mode, nothing changed.
    void reset();

private:
    void notifyListeners();

    bool m_languageIsEnglish = true;
    QString m_currentLanguage = QStringLiteral("English");
    bool m_translationMode = false;
    bool m_dictionaryChanged = false;
    std::map<int, std::function<void()>> m_listeners;
    int m_lastListener = 0;
};
