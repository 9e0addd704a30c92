/*
 * Tests Translate, the text look-up. TranslateLookup loads a dictionary of edge-case entries and
 * runs a table of texts through both target languages and both source directions, checking how
 * spaces are trimmed and put back, how texts without letters are kept, and how duplicates and case
 * are handled. ScriptedEditor, installed by the TranslationMode fixture through
 * SetTranslationEditor, answers the questions that translation mode asks. Tests can then check
 * when the editor is asked, with what caption, what gets stored and what a MissingTextCollector
 * records instead.
 */
#include "i18n_fixture.h"
#include "missing_text_collector.h"
#include "translation_editor.h"

namespace {

struct LookupCase
{
    const char *name;
    bool english;          // languageIsEnglish
    bool sourceIsEnglish;
    QString text;
    QString expected;
};

class TranslateLookup : public I18nTest
{
protected:
    void SetUp() override
    {
        // File lines alternate English and Portuguese: Empty has an empty translation, Twice
        // appears twice, Fechar serves two keys, and the padded key tests trimming on load.
        loadDictionary({QStringLiteral("Hello"), QStringLiteral("Olá"),
                        QStringLiteral("x"), QStringLiteral("xis"),
                        QStringLiteral("x 2"), QStringLiteral("x 2 pt"),
                        QStringLiteral("Total:"), QStringLiteral("Total geral:"),
                        QStringLiteral("Empty"), QString(),
                        QStringLiteral("File"), QStringLiteral("Ficheiro"),
                        QStringLiteral("FILE"), QStringLiteral("FICHEIRO"),
                        QStringLiteral("  Padded  "), QStringLiteral(" Almofadado "),
                        QStringLiteral("Twice"), QStringLiteral("Primeira"),
                        QStringLiteral("Twice"), QStringLiteral("Segunda"),
                        QStringLiteral("Close"), QStringLiteral("Fechar"),
                        QStringLiteral("Shut"), QStringLiteral("Fechar"),
                        // Texts without letters have entries too, so only the rule keeps them.
                        QStringLiteral("1024 x 768"), QStringLiteral("mil"),
                        QStringLiteral("640x480"), QStringLiteral("seiscentos"),
                        QStringLiteral("+351"), QStringLiteral("Portugal"),
                        QStringLiteral("(%)"), QStringLiteral("por cento"),
                        QStringLiteral("\u20AC 10"), QStringLiteral("dez euros"),
                        QStringLiteral("1\u00AA 2\u00BA"), QStringLiteral("primeira"),
                        QStringLiteral("100"), QStringLiteral("cem")});
    }
};

TEST_F(TranslateLookup, FollowsTheRulesOfSpacesLettersAndDirections)
{
    const QString euro10 = QStringLiteral("\u20AC 10");
    // Worked examples: "  Hello " is looked up as Hello, and its two leading spaces and one
    // trailing space are put back around Olá; a leading tab is trimmed but not restored; CR LF is
    // dropped; a text of spaces only gives an empty string; the padded file key is found by its
    // trimmed form while its Portuguese keeps the file's spaces.
    const LookupCase cases[] = {
        {"english source in English is untouched", true, true, "  Hello  ", "  Hello  "},
        {"spaces are put back", false, true, "  Hello ", "  Olá "},
        {"missing text keeps its spaces", false, true, "Goodbye ", "Goodbye "},
        {"multiplication is no letter", false, true, "1024 x 768", "1024 x 768"},
        {"multiplication without spaces", false, true, "640x480", "640x480"},
        {"signs", false, true, "+351", "+351"},
        {"percent in brackets", false, true, "(%)", "(%)"},
        {"euro sign", false, true, euro10, euro10},
        {"ordinals are no letters", false, true, QStringLiteral("1\u00AA 2\u00BA"), QStringLiteral("1\u00AA 2\u00BA")},
        {"number stays", false, true, "100", "100"},
        {"lone x is a letter", false, true, "x", "xis"},
        {"leading x is a letter", false, true, "x 2", "x 2 pt"},
        {"colon is a letter", false, true, "Total:", "Total geral:"},
        {"only spaces in Portuguese", false, true, "   ", ""},
        {"only spaces, window text in English", true, false, "   ", ""},
        {"line break is dropped", false, true, "Hello\r\n", "Olá"},
        {"tab is trimmed but not put back", false, true, "\tHello ", "Olá "},
        {"empty translation gives the trimmed text", false, true, "  Empty ", "Empty"},
        {"Portuguese back to English", true, false, "Olá", "Hello"},
        {"back to English keeps spaces", true, false, " Olá  ", " Hello  "},
        {"unknown Portuguese stays", true, false, "Desconhecido", "Desconhecido"},
        {"keys are case-sensitive", false, true, "FILE", "FICHEIRO"},
        {"keys are case-sensitive too", false, true, "File", "Ficheiro"},
        {"no case folding", false, true, "file", "file"},
        {"trimmed key of a padded file line", false, true, "Padded", " Almofadado "},
        {"duplicate key keeps the first", false, true, "Twice", "Primeira"},
        {"shared Portuguese gives the first English", true, false, "Fechar", "Close"},
        {"window text in Portuguese looked up towards Portuguese", false, false, "Hello", "Olá"},
    };
    for (const LookupCase &c : cases) {
        // LanguageState is a shared instance, so each case sets the direction itself; the last
        // case shows that with Portuguese selected, a text marked as not English is still
        // translated to Portuguese.
        LanguageState::instance().setLanguageIsEnglish(c.english);
        EXPECT_EQ(Translate(c.text, c.sourceIsEnglish), c.expected) << c.name;
    }
}

// An editor double that answers from a script and can make nested look-ups while it shows.
class ScriptedEditor final : public TranslationEditor
{
public:
    // Given out front first; when none are left the answer is an empty string, as if the editor
    // were closed without text.
    QStringList answers;
    QStringList asked;
    QStringList captions;
    bool stopTranslating = false;
    QString nestedText;
    QString nestedResult;

    bool isShowing() const override { return m_showing; }
    // Records the question and its caption, reports itself as showing while it runs the optional
    // nested look-up, then either ends translation mode with an empty answer, as the
    // no-more-translations choice does, or hands out the next scripted answer.
    QString askTranslation(const QString &componentName, const QString &sourceText) override
    {
        asked << sourceText;
        captions << TranslationEditorCaption(componentName);
        m_showing = true;
        if (!nestedText.isEmpty())
            nestedResult = Translate(nestedText);
        m_showing = false;
        if (stopTranslating) {
            LanguageState::instance().setTranslationMode(false);
            return {};
        }
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

private:
    // Read through isShowing, so a Translate called from inside askTranslation sees the editor as
    // open.
    bool m_showing = false;
};

class TranslationMode : public I18nTest
{
protected:
    void SetUp() override
    {
        // Record is known, so it is found without asking; every other English text with letters is
        // missing.
        loadDictionary({QStringLiteral("Record"), QStringLiteral("Gravar")});
        usePortuguese();
        LanguageState::instance().setTranslationMode(true);
        SetTranslationEditor(&editor);
    }

    ScriptedEditor editor;
};

TEST_F(TranslationMode, AcceptedTranslationIsStoredInBothDirections)
{
    editor.answers << QStringLiteral("Gravar");
    // " Save " is asked as Save with ButtonSave in the caption; the answer Gravar is stored and
    // returned with the spaces put back.
    EXPECT_EQ(Translate(QStringLiteral(" Save "), false, QStringLiteral("ButtonSave")), QStringLiteral(" Gravar "));
    EXPECT_EQ(editor.captions, QStringList{QStringLiteral("TRANSLATE FROM ENGLISH TO PORTUGUESE (ButtonSave)")});
    EXPECT_TRUE(LanguageState::instance().dictionaryChanged());
    // Now found, so the editor is not asked a second time.
    EXPECT_EQ(Translate(QStringLiteral("Save")), QStringLiteral("Gravar"));
    EXPECT_EQ(editor.asked.size(), 1);
    // "Gravar" already belonged to "Record": the reverse table keeps the older entry.
    LanguageState::instance().setLanguageIsEnglish(true);
    EXPECT_EQ(Translate(QStringLiteral("Gravar"), false), QStringLiteral("Record"));
}

TEST_F(TranslationMode, CodeTextsGetEmptyParenthesesAndFoundTextsAreNotAsked)
{
    editor.answers << QStringLiteral("Novo");
    // Found texts never reach the editor; a look-up without a component name gets empty brackets
    // in the caption.
    EXPECT_EQ(Translate(QStringLiteral("Record")), QStringLiteral("Gravar"));
    EXPECT_EQ(Translate(QStringLiteral("New")), QStringLiteral("Novo"));
    EXPECT_EQ(editor.asked, QStringList{QStringLiteral("New")});
    EXPECT_EQ(editor.captions, QStringList{QStringLiteral("TRANSLATE FROM ENGLISH TO PORTUGUESE ()")});
}

TEST_F(TranslationMode, NoMoreTranslationsStoresNothingAndStopsAsking)
{
    editor.stopTranslating = true;
    // The editor is asked for New, trimmed; the stop answer leaves the text as given and turns
    // translation mode off, so Other is not asked.
    EXPECT_EQ(Translate(QStringLiteral("New ")), QStringLiteral("New "));
    EXPECT_EQ(Translate(QStringLiteral("Other")), QStringLiteral("Other"));
    EXPECT_EQ(editor.asked, QStringList{QStringLiteral("New")});
    EXPECT_FALSE(LanguageState::instance().translationMode());
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
}

TEST_F(TranslationMode, EditorClosedWithoutTextStoresNothing)
{
    // No scripted answer means an empty reply, which stores nothing and returns the source.
    EXPECT_EQ(Translate(QStringLiteral("New")), QStringLiteral("New"));
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
    EXPECT_FALSE(Dictionary::instance().portugueseFor(QStringLiteral("New")));
}

TEST_F(TranslationMode, NestedLookupWhileTheEditorShowsDoesNotAskAgain)
{
    editor.nestedText = QStringLiteral("Inner ");
    editor.answers << QStringLiteral("Exterior");
    // While Outer is being asked, the nested look-up of "Inner " gets its text back unchanged with
    // no second question; the outer answer is still stored.
    EXPECT_EQ(Translate(QStringLiteral("Outer")), QStringLiteral("Exterior"));
    EXPECT_EQ(editor.nestedResult, QStringLiteral("Inner "));
    EXPECT_EQ(editor.asked, QStringList{QStringLiteral("Outer")});
    EXPECT_EQ(Dictionary::instance().portugueseFor(QStringLiteral("Outer")), QStringLiteral("Exterior"));
}

TEST_F(TranslationMode, NoLetterTextsAndEnglishDirectionNeverAsk)
{
    // No letters, so even translation mode does not ask.
    EXPECT_EQ(Translate(QStringLiteral("1024 x 768")), QStringLiteral("1024 x 768"));
    LanguageState::instance().setLanguageIsEnglish(true);
    // With English as the target nothing is asked, even for an unknown text.
    EXPECT_EQ(Translate(QStringLiteral("Desconhecido"), false), QStringLiteral("Desconhecido"));
    EXPECT_TRUE(editor.asked.isEmpty());
}

TEST_F(TranslationMode, KeysTheFileWouldAlterAreNeverPutBeforeTheEditor)
{
    // Line breaks, a Greek capital omega and an emoji: keys that storing in the dictionary file
    // would change.
    const QString keys[] = {QStringLiteral("First line\nsecond line"), QStringLiteral("Old Mac\rline"),
                            QString::fromUtf8("Greek \u03a9 letter"), QString::fromUtf8("Smile \U0001F600")};
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        editor.answers << QStringLiteral("Traduzido");
        // Twice each: an answer is queued, yet neither call asks, and the second call shows the
        // first stored nothing.
        EXPECT_EQ(Translate(key), key);
        EXPECT_EQ(Translate(key), key);
        editor.answers.clear();
    }
    EXPECT_TRUE(editor.asked.isEmpty());
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
}

TEST_F(TranslationMode, CollectorRecordsMissingTextsWithoutStoringThem)
{
    // With a collector in place, missing texts are recorded instead of asked for.
    MissingTextCollector collector;
    EXPECT_EQ(Translate(QStringLiteral("Record")), QStringLiteral("Gravar"));
    EXPECT_EQ(Translate(QStringLiteral(" New "), false, QStringLiteral("Button1")), QStringLiteral(" New "));
    EXPECT_EQ(Translate(QStringLiteral("Other")), QStringLiteral("Other"));
    // Entries are trimmed and carry the component name and a colon when one is given; the found
    // Record is not listed.
    EXPECT_EQ(collector.missing(), (QStringList{QStringLiteral("Button1: New"), QStringLiteral("Other")}));
    EXPECT_TRUE(LanguageState::instance().translationMode());
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
    EXPECT_TRUE(editor.asked.isEmpty());
}

}
