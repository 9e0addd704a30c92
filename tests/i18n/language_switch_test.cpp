/*
 * Tests LanguageSwitch over the test window and a second plain window, both registered with
 * setWindows. The fixture loads the test window dictionary, starts from English with the English
 * radio button checked, and adds two flag labels and a Portuguese menu action with set object
 * names before attachToMainWindow. The tests check that the entry points, clicks on radio buttons,
 * flags and menu entries, and ApplyLanguage translate every registered window and keep the radio
 * buttons and LanguageState in step.
 */
#include "developer_mode.h"
#include "i18n_fixture.h"
#include "language_switch.h"
#include "test_window.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class LanguageSwitching : public I18nTest
{
protected:
    void SetUp() override
    {
        loadDictionary(TestWindowDictionary());
        english = window.findChild<QRadioButton *>(QStringLiteral("RadioButtonEnglish"));
        portuguese = window.findChild<QRadioButton *>(QStringLiteral("RadioButtonPortuguese"));
        english->setChecked(true);
        englishFlag = new QLabel(&window);
        englishFlag->setObjectName(QStringLiteral("Image6"));
        portugueseFlag = new QLabel(&window);
        portugueseFlag->setObjectName(QStringLiteral("Image5"));
        auto *portugueseEntry = new QAction(QStringLiteral("Português"), &window);
        // The object name is Portugus1, without the accented letter; the tests trigger the action
        // by that name.
        portugueseEntry->setObjectName(QStringLiteral("Portugus1"));
        languageSwitch.setWindows({&window, &second});
        languageSwitch.attachToMainWindow(&window);
        // Set after registration; a switch still reaches it, since Help becomes Ajuda in the
        // Portuguese test.
        second.setWindowTitle(QStringLiteral("Help"));
    }
    // Reset here so one test's developer mode does not carry into the next.
    void TearDown() override { setDeveloperMode(false); }

    QString sendCaption() const { return window.findChild<QPushButton *>(QStringLiteral("BitBtnSend"))->text(); }

    TestWindow window;
    QWidget second;
    QRadioButton *english = nullptr;
    QRadioButton *portuguese = nullptr;
    QLabel *englishFlag = nullptr;
    QLabel *portugueseFlag = nullptr;
    LanguageSwitch languageSwitch;
};

TEST_F(LanguageSwitching, PortugueseEntryPointTranslatesEveryWindowAndSetsTheControls)
{
    languageSwitch.SwitchToPortuguese();
    EXPECT_EQ(sendCaption(), QStringLiteral("Enviar Mensagem"));
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Ajuda"));
    EXPECT_TRUE(portuguese->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_FALSE(LanguageState::instance().languageIsEnglish());
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("Portuguese"));

    languageSwitch.SwitchToEnglish();
    EXPECT_EQ(sendCaption(), QStringLiteral("Send Message"));
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(portuguese->isChecked());
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("English"));
}

TEST_F(LanguageSwitching, SameLanguageWalksNothingButTakesTranslationModeFromDeveloperMode)
{
    // A caption code set in Portuguese would be walked back to English by a real switch.
    window.findChild<QPushButton *>(QStringLiteral("BitBtnSend"))->setText(QStringLiteral("Olá"));
    setDeveloperMode(true);
    languageSwitch.SwitchToEnglish();
    // Already English, so no walk runs and the hand-set Portuguese caption stays; translation mode
    // still follows developer mode.
    EXPECT_EQ(sendCaption(), QStringLiteral("Olá"));
    EXPECT_TRUE(LanguageState::instance().translationMode());
}

TEST_F(LanguageSwitching, RadioButtonsFlagsAndMenuEntriesSwitch)
{
    QTest::mouseClick(portuguese, Qt::LeftButton);
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("Portuguese"));
    EXPECT_EQ(sendCaption(), QStringLiteral("Enviar Mensagem"));

    // Flags and menu entries act like the radio buttons and also check the matching one.
    QTest::mouseClick(englishFlag, Qt::LeftButton);
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("English"));
    EXPECT_TRUE(english->isChecked());

    window.findChild<QAction *>(QStringLiteral("Portugus1"))->trigger();
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("Portuguese"));
    EXPECT_TRUE(portuguese->isChecked());

    window.findChild<QAction *>(QStringLiteral("English1"))->trigger();
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("English"));

    QTest::mouseClick(portugueseFlag, Qt::LeftButton);
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("Portuguese"));
    EXPECT_EQ(sendCaption(), QStringLiteral("Enviar Mensagem"));
}

TEST_F(LanguageSwitching, CheckingARadioButtonFromCodeOnlySetsTheDirectionUntilApplied)
{
    // Checking from code changes only the direction flag: currentLanguage and captions stay
    // English until ApplyLanguage walks the windows.
    portuguese->setChecked(true);
    EXPECT_FALSE(LanguageState::instance().languageIsEnglish());
    EXPECT_EQ(LanguageState::instance().currentLanguage(), QStringLiteral("English"));
    EXPECT_EQ(sendCaption(), QStringLiteral("Send Message"));
    languageSwitch.ApplyLanguage();
    EXPECT_EQ(sendCaption(), QStringLiteral("Enviar Mensagem"));
}

}

// File choosers and the buttons Qt names itself follow the interface language too.
TEST_F(LanguageSwitching, QtsOwnTextsFollowTheLanguage)
{
    languageSwitch.SwitchToPortuguese();
    // Qt's own dialog strings go through QCoreApplication::translate, so these pass only if the
    // switch also loads a Portuguese translation for them and drops it again on the way back to
    // English.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Procurar em:"));
    languageSwitch.SwitchToEnglish();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Open"));
}
