/*
 * Tests how the translation dictionary file is loaded and saved. LoadDictionary reads lines as
 * English and Portuguese pairs. Translate looks pairs up, or asks the installed TranslationEditor
 * when in translation mode. SaveDictionary writes the file back only when the dictionary changed.
 * A save writes pairs sorted by key in Windows-1252 with CRLF endings and turns line breaks in a
 * translation into spaces. A missing file gives an empty dictionary, and the shipped file loads
 * and saves back unchanged.
 */
#include "i18n_fixture.h"
#include "translation_editor.h"

#include <QFile>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file can't be opened, so a missing file compares equal to
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A fatal assertion in a void helper returns from the helper only, so the calling test goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Answers every question with a fixed translation.
class FixedEditor final : public TranslationEditor {
public:
    explicit FixedEditor(QString answer)
        : m_answer(std::move(answer))
    {
    }
    // Reports itself as not showing and returns the same answer for every prompt, ignoring both
    // arguments.
    bool isShowing() const override { return false; }
    QString askTranslation(const QString &, const QString &) override { return m_answer; }

private:
    QString m_answer;
};

using DictionaryFile = I18nTest;

TEST_F(DictionaryFile, ExitWithoutChangeLeavesTheFileByteForByte)
{
    // Unsorted, duplicated, untrimmed, an odd line count and no final line end: all kept.
    const QByteArray original = "Zebra\r\nZebra pt\r\n  Apple \r\nMa\xE7\xE3 \r\nZebra\r\nOutra\r\nLast";
    // The padded key is matched by Apple, and its value keeps its trailing space.
    writeBytes(dictionaryPath(), original);
    LoadDictionary();
    usePortuguese();
    EXPECT_EQ(Translate(QStringLiteral("Apple")), QStringLiteral("Maçã "));
    // No translation was added, so the dictionary isn't marked changed and the save leaves the
    // file as it was.
    SaveDictionary();
    EXPECT_EQ(readBytes(dictionaryPath()), original);
}

TEST_F(DictionaryFile, AcceptedTranslationWritesPairsInAscendingKeyOrder)
{
    writeBytes(dictionaryPath(),
        "Zebra\r\nZebra pt\r\n  Apple "
        "\r\nMa\xE7\xE3\r\nZebra\r\nOutra\r\nmango\r\nmanga\r\nMango\r\nManga\r\n");
    LoadDictionary();
    FixedEditor editor(QStringLiteral("Pêra"));
    SetTranslationEditor(&editor);
    usePortuguese();
    // In translation mode an unknown text goes to the editor, whose answer is stored and returned.
    LanguageState::instance().setTranslationMode(true);
    EXPECT_EQ(Translate(QStringLiteral("Pear")), QStringLiteral("Pêra"));
    SaveDictionary();
    // Saving clears the changed flag.
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
    // Keys are trimmed and pairs sorted in byte order, so every lower-case key follows every
    // upper-case one. Duplicate keys stay as separate pairs in loaded order, and each line ends in
    // CRLF.
    EXPECT_EQ(readBytes(dictionaryPath()),
        QByteArray("Apple\r\nMa\xE7\xE3\r\nMango\r\nManga\r\nPear\r\nP\xEAra\r\n"
                   "Zebra\r\nZebra pt\r\nZebra\r\nOutra\r\nmango\r\nmanga\r\n"));
}

TEST_F(DictionaryFile, LineBreakInATranslationNeverSplitsAPairInTheFile)
{
    loadDictionary({ QStringLiteral("Apple"), QStringLiteral("Maçã"), QStringLiteral("Zebra"),
        QStringLiteral("Zebra pt") });
    // Both CRLF and LF in the answer become single spaces, as the saved lines show.
    FixedEditor editor(QStringLiteral("Pêra\r\nverde\nmadura"));
    SetTranslationEditor(&editor);
    usePortuguese();
    LanguageState::instance().setTranslationMode(true);
    Translate(QStringLiteral("Pear"));
    SaveDictionary();
    EXPECT_EQ(Win1252::readLines(dictionaryPath()),
        (QStringList { QStringLiteral("Apple"), QStringLiteral("Maçã"), QStringLiteral("Pear"),
            QStringLiteral("Pêra verde madura"), QStringLiteral("Zebra"), QStringLiteral("Zebra pt") }));
    // Reloading shows the pairs after the new one still line up.
    LoadDictionary();
    EXPECT_EQ(Dictionary::instance().portugueseFor(QStringLiteral("Zebra")), QStringLiteral("Zebra pt"));
}

TEST_F(DictionaryFile, ThreeLinesLoadTwoPairsAndSaveFour)
{
    // The odd last key is stored with an empty translation and counted in size. Translate falls
    // back to the original text for it, and the save writes an empty line as its value.
    loadDictionary({ QStringLiteral("One"), QStringLiteral("Um"), QStringLiteral("Two") });
    usePortuguese();
    EXPECT_EQ(Translate(QStringLiteral("Two")), QStringLiteral("Two"));
    EXPECT_EQ(Dictionary::instance().portugueseFor(QStringLiteral("Two")), QString());
    EXPECT_EQ(Dictionary::instance().size(), 2);
    LanguageState::instance().setDictionaryChanged(true);
    SaveDictionary();
    EXPECT_EQ(Win1252::readLines(dictionaryPath()),
        (QStringList { QStringLiteral("One"), QStringLiteral("Um"), QStringLiteral("Two"), QString() }));
}

TEST_F(DictionaryFile, MissingFileGivesAnEmptyDictionaryAndNoFileAtExit)
{
    // With no file at the path, Translate returns the text unchanged and the save creates no file.
    LoadDictionary();
    usePortuguese();
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hello"));
    SaveDictionary();
    EXPECT_FALSE(QFile::exists(dictionaryPath()));
}

TEST_F(DictionaryFile, ShippedDictionaryLoadsAndTranslatesTheMainTexts)
{
    const QString shipped = QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra");
    ASSERT_TRUE(QFile::exists(shipped));
    // Copying over the test's dictionary path keeps the shipped file itself untouched.
    ASSERT_TRUE(QFile::copy(shipped, dictionaryPath()));
    LoadDictionary();
    usePortuguese();
    EXPECT_EQ(Translate(QStringLiteral("Send SMS")), QStringLiteral("Enviar SMS"));
    EXPECT_EQ(Translate(QStringLiteral("Welcome to Sendalix SMS Sender")),
        QStringLiteral("Bem-vindo ao Sendalix SMS Sender"));
    EXPECT_EQ(Translate(QStringLiteral("Password")), QStringLiteral("Palavra-passe"));
    LanguageState::instance().setLanguageIsEnglish(true);
    // With English set, the call with false maps a Portuguese text back to English.
    EXPECT_EQ(Translate(QStringLiteral("Enviar SMS"), false), QStringLiteral("Send SMS"));
    // The file is kept as the program writes it (sorted, trimmed keys), so saving changes nothing.
    LanguageState::instance().setDictionaryChanged(true);
    SaveDictionary();
    EXPECT_EQ(readBytes(dictionaryPath()), readBytes(shipped));
}

}

namespace {

// The country chooser is translated entry by entry and must come back to the same countries.
TEST_F(DictionaryFile, EveryShippedCountryHasAPortugueseNameThatLeadsBack)
{
    // The country file has a header line, then names and prefixes alternate, so odd indexes hold
    // names.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"), dictionaryPath()));
    LoadDictionary();
    const std::optional<QStringList> lines
        = Win1252::readLines(QStringLiteral(SENDALIX_DATA_DIR "/countryNameAndPrefixes.txt"));
    ASSERT_TRUE(lines);
    for (qsizetype i = 1; i < lines->size(); i += 2) {
        const QString country = lines->at(i).trimmed();
        // Each country needs a Portuguese entry whose reverse lookup gives the same name, so
        // translated chooser entries can be mapped back.
        const std::optional<QString> portuguese = Dictionary::instance().portugueseFor(country);
        ASSERT_TRUE(portuguese) << country.toStdString();
        EXPECT_EQ(Dictionary::instance().englishFor(*portuguese), country) << country.toStdString();
    }
}

}
