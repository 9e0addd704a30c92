#pragma once

#include "dictionary.h"
#include "language_state.h"
#include "temp_app_folder.h"
#include "translator.h"
#include "win1252.h"

#include <QStringList>
#include <gtest/gtest.h>

// A fresh language state and dictionary in a temporary program folder.
class I18nTest : public ::testing::Test
{
protected:
    I18nTest() { reset(); }
    ~I18nTest() override { reset(); }

    static void reset()
    {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
        SetTranslationEditor(nullptr);
    }

    // Writes the dictionary file from its lines and loads it.
    void loadDictionary(const QStringList &lines)
    {
        ASSERT_TRUE(Win1252::writeLines(dictionaryPath(), lines));
        LoadDictionary();
    }

    QString dictionaryPath() const { return m_folder.filePath(QStringLiteral("inglPort.tra")); }

    static void usePortuguese() { LanguageState::instance().setLanguageIsEnglish(false); }

private:
    TempAppFolder m_folder;
};
