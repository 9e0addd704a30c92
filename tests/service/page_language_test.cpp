// A language switch on the real Send SMS and Chat pages: what the user typed stays exactly as
// typed, designed and composed texts follow the language.
#include "chat_controller.h"
#include "chat_page.h"
#include "country_list.h"
#include "dictionary.h"
#include "language_state.h"
#include "language_switch.h"
#include "send_sms_page.h"
#include "service_settings_fixture.h"
#include "translator.h"
#include "win1252.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// A Send SMS page and a Chat page under one LanguageSwitch, with a small English-Portuguese
// dictionary and a three-country list written into the settings folder.
class PageLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language state and the dictionary are single shared instances. They are reset here
        // and in TearDown so each test starts in English with nothing left over.
        LanguageState::instance().reset();
        // The translation file holds alternating English and Portuguese lines, written as
        // Windows-1252.
        ASSERT_TRUE(Win1252::writeLines(settings.folder.filePath(QStringLiteral("inglPort.tra")),
            { QStringLiteral("Country"), QStringLiteral("País"), QStringLiteral("Germany"),
                QStringLiteral("Alemanha"), QStringLiteral("Spain"), QStringLiteral("Espanha"),
                QStringLiteral("Portugal"), QStringLiteral("Portugal"), QStringLiteral("Hello"),
                QStringLiteral("Olá"), QStringLiteral("Welcome"), QStringLiteral("Bem-vindo"),
                QStringLiteral("Logout from Sendalix"), QStringLiteral("Sair do Sendalix") }));
        LoadDictionary();
        const QString countries = settings.folder.filePath(QStringLiteral("countries.txt"));
        // The first line is a header, followed by name and prefix pairs.
        ASSERT_TRUE(Win1252::writeLines(countries,
            { QStringLiteral("header"), QStringLiteral("Portugal"), QStringLiteral("351"),
                QStringLiteral("Germany"), QStringLiteral("49"), QStringLiteral("Spain"),
                QStringLiteral("34") }));
        smsPage.setCountries(CountryList::load(countries));
        english = new QAction(QStringLiteral("English"), &smsPage);
        portuguese = new QAction(QStringLiteral("Português"), &smsPage);
        languageSwitch.setWindows({ &smsPage, &chatPage });
        // The switch checks whichever entry matches the language in force, which is English at the
        // start.
        languageSwitch.attachMenuEntries(english, portuguese);
    }
    void TearDown() override
    {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
    }

    QComboBox *chooser() const { return smsPage.countryPicker(); }
    QString prefix() const { return smsPage.countryPrefixEdit()->text(); }
    QPlainTextEdit *smsMemo() const
    {
        return smsPage.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"));
    }

    ServiceSettingsFixture settings { QStringLiteral("https://127.0.0.1:9") };
    SendSmsPage smsPage;
    ChatPage chatPage;
    LanguageSwitch languageSwitch;
    QAction *english = nullptr;
    QAction *portuguese = nullptr;
};

TEST_F(PageLanguageTest, CountryChooserKeepsItsTextThroughASwitch)
{
    // Each case sets up the chooser one way, then checks its text and the prefix after switching
    // to Portuguese and back again.
    struct Case {
        const char *what;
        std::function<void(SendSmsPage &)> prepare;
        QString portugueseText, englishText, prefix;
    };
    // Returns a step that selects the entry with that English name.
    const auto select = [](const char *name) {
        return [name](SendSmsPage &page) {
            page.countryPicker()->setCurrentIndex(page.countryPicker()->findText(QString::fromUtf8(name)));
        };
    };
    const Case cases[] = {
        { "design text", [](SendSmsPage &) {}, QStringLiteral("País"), QStringLiteral("Country"), QString() },
        { "typed text",
            [](SendSmsPage &page) { page.countryPicker()->setEditText(QStringLiteral("Atlantis")); },
            QStringLiteral("Atlantis"), QStringLiteral("Atlantis"), QString() },
        { "selected entry", select("Germany"), QStringLiteral("Alemanha"), QStringLiteral("Germany"),
            QStringLiteral("49") },
        { "filled from a contact after another was selected",
            [&](SendSmsPage &page) {
                // A contact's country text replaces the selected entry and is then kept as typed:
                // Spain stays Spain in Portuguese, and the prefix 0034 is kept as given.
                select("Germany")(page);
                page.fillFromContact(QStringLiteral("Spain"), QStringLiteral("0034"), QStringLiteral("911"));
            },
            QStringLiteral("Spain"), QStringLiteral("Spain"), QStringLiteral("0034") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh page and switch for each case, so no selection carries over.
        SendSmsPage page;
        page.setCountries(CountryList::load(settings.folder.filePath(QStringLiteral("countries.txt"))));
        LanguageSwitch pageSwitch;
        pageSwitch.setWindows({ &page });
        c.prepare(page);

        pageSwitch.SwitchToPortuguese();
        EXPECT_EQ(page.countryPicker()->currentText(), c.portugueseText);
        EXPECT_EQ(page.countryPrefixEdit()->text(), c.prefix);
        pageSwitch.SwitchToEnglish();
        EXPECT_EQ(page.countryPicker()->currentText(), c.englishText);
        EXPECT_EQ(page.countryPrefixEdit()->text(), c.prefix);
        // Back to English for the next case, since the switch changed the shared state.
        LanguageState::instance().reset();
    }
}

TEST_F(PageLanguageTest, SelectedCountryStaysSelectedAtItsSortedPlace)
{
    chooser()->setCurrentIndex(chooser()->findText(QStringLiteral("Spain")));
    languageSwitch.SwitchToPortuguese();
    // Entries are re-sorted by their Portuguese names, with Alemanha first, and Spain stays
    // selected as Espanha.
    EXPECT_EQ(chooser()->itemText(0), QStringLiteral("Alemanha"));
    EXPECT_EQ(chooser()->itemText(chooser()->currentIndex()), QStringLiteral("Espanha"));
    // The switch leaves the prefix unchanged.
    EXPECT_EQ(prefix(), QStringLiteral("34"));
}

TEST_F(PageLanguageTest, TypedMessagesAreNeverRewritten)
{
    // Holds Hello, which is in the dictionary, plus blank and space-only lines; none of it may be
    // translated or collapsed.
    const QString typed = QStringLiteral("Hello\n   \n\nHello Ann");
    QPlainTextEdit *boxes[] = { smsMemo(), chatPage.textToSendMemo() };
    for (QPlainTextEdit *box : boxes) {
        box->setPlainText(typed);
        QTextCursor cursor = box->textCursor();
        // Position 8 falls among the blank lines, and it must survive both switches.
        cursor.setPosition(8);
        box->setTextCursor(cursor);
    }

    languageSwitch.SwitchToPortuguese();
    for (QPlainTextEdit *box : boxes) {
        EXPECT_EQ(box->toPlainText(), typed) << box->objectName().toStdString();
        EXPECT_EQ(box->textCursor().position(), 8);
    }

    languageSwitch.SwitchToEnglish();
    for (QPlainTextEdit *box : boxes) {
        EXPECT_EQ(box->toPlainText(), typed);
        EXPECT_EQ(box->textCursor().position(), 8);
    }
}

TEST_F(PageLanguageTest, ComposedTextsAreComposedAgainAndTheMenuMarksTheLanguage)
{
    auto *login = smsPage.findChild<QPushButton *>(QStringLiteral("ButtonLoginToSendalix"));
    auto *welcome = smsPage.findChild<QLabel *>(QStringLiteral("LabelWelcome"));
    smsPage.userNameEdit()->setText(QStringLiteral("Hello"));
    // The welcome label is composed from the typed user name Hello, which is a dictionary word but
    // must not be translated.
    smsPage.EnterSignedInState();
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(portuguese->isChecked());

    languageSwitch.SwitchToPortuguese();
    EXPECT_EQ(welcome->text(), QStringLiteral("Bem-vindo, Hello"));
    EXPECT_EQ(login->text(), QStringLiteral("Sair do Sendalix"));
    EXPECT_FALSE(english->isChecked());
    EXPECT_TRUE(portuguese->isChecked());

    // A second click on the language in force leaves its mark.
    portuguese->trigger();
    EXPECT_TRUE(portuguese->isChecked());

    languageSwitch.SwitchToEnglish();
    EXPECT_EQ(welcome->text(), QStringLiteral("Welcome, Hello"));
    EXPECT_EQ(login->text(), QStringLiteral("Logout from Sendalix"));
    EXPECT_TRUE(english->isChecked());
}

} // namespace
