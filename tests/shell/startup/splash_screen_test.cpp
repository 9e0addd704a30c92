/*
 * Drives TsplashScreenContacts, the start window that reads a settings file to choose what to
 * offer. After ShowStartChoices the progress bar hides and the window shows one of two things: the
 * two language buttons when no settings file exists, or a welcome button captioned in the saved
 * language. Clicking a language hides the window and emits hidden; the Portuguese button first
 * calls the callback set through setPortugueseSwitch. Other tests cover the developer-only
 * double-click and the progress timer.
 */
#include "splash_screen_contacts.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SplashTest : public ::testing::Test {
protected:
    QString settingsPath() const { return m_dir.filePath("SendalixSMS.ini"); }
    void writeSettings(const QByteArray &bytes) const
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Finds a button by object name and returns null when there is no such child; the first test
    // guards this with an ASSERT.
    QPushButton *button(TsplashScreenContacts &splash, const char *name) const
    {
        return splash.findChild<QPushButton *>(name);
    }

    QTemporaryDir m_dir;
};

}

TEST_F(SplashTest, FirstRunOffersTheLanguages)
{
    // Nothing has been written at settingsPath, so the splash sees a first run.
    TsplashScreenContacts splash(settingsPath());
    splash.show();
    EXPECT_EQ(splash.size(), QSize(598, 493));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(
        button(splash, "BitBtn3") && button(splash, "BitBtnEnglish") && button(splash, "BitBtnPortuguese"));
    EXPECT_TRUE(button(splash, "BitBtn3")->isHidden());
    EXPECT_TRUE(button(splash, "BitBtnEnglish")->isHidden());

    splash.ShowStartChoices(false);
    EXPECT_TRUE(splash.findChild<QProgressBar *>("ProgressBarSplash")->isHidden());
    EXPECT_TRUE(button(splash, "BitBtn3")->isHidden());
    // Both captions carry padding spaces on opposite sides and must match exactly.
    EXPECT_EQ(button(splash, "BitBtnEnglish")->text(), "English   ");
    EXPECT_EQ(button(splash, "BitBtnPortuguese")->text(), QString::fromUtf8("   Português"));
    EXPECT_TRUE(button(splash, "BitBtnEnglish")->isVisible());
    EXPECT_TRUE(button(splash, "BitBtnPortuguese")->isVisible());
}

TEST_F(SplashTest, WelcomeGreetsInTheSavedLanguageOnlyWhenItIsExactlyPortuguese)
{
    // Only the exact string 'Portuguese' gets the Portuguese greeting; a lowercase variant,
    // English and an empty file all fall back to English.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        { "Portuguese\r\n0\r\n", "Bem-vindo ao Sendalix SMS Sender" },
        { "portuguese\r\n0\r\n", "Welcome to Sendalix SMS Sender" },
        { "English\r\n0\r\n", "Welcome to Sendalix SMS Sender" },
        { "", "Welcome to Sendalix SMS Sender" },
    };
    for (const auto &[content, caption] : cases) {
        SCOPED_TRACE(content.constData());
        // Each case rewrites the same file and builds a new splash, so every splash sees only this
        // case's content.
        writeSettings(content);
        TsplashScreenContacts splash(settingsPath());
        splash.show();
        splash.ShowStartChoices(false);
        QPushButton *welcome = button(splash, "BitBtn3");
        // With a saved language, the welcome button takes the place of the language choice.
        EXPECT_TRUE(welcome->isVisible());
        EXPECT_TRUE(button(splash, "BitBtnEnglish")->isHidden());
        EXPECT_TRUE(button(splash, "BitBtnPortuguese")->isHidden());
        EXPECT_EQ(welcome->text(), caption);
    }
}

TEST_F(SplashTest, PortugueseButtonSwitchesBeforeClosingAndTheOthersOnlyClose)
{
    for (const char *name : { "BitBtnPortuguese", "BitBtnEnglish" }) {
        SCOPED_TRACE(name);
        TsplashScreenContacts splash(settingsPath());
        int switched = 0;
        // The callback checks that the splash is still visible, which proves it runs before the
        // window hides.
        splash.setPortugueseSwitch([&] {
            EXPECT_TRUE(splash.isVisible());
            ++switched;
        });
        splash.show();
        splash.ShowStartChoices(false);
        QSignalSpy hidden(&splash, &TsplashScreenContacts::hidden);
        // A real mouse click; for either button the window must end up hidden, with hidden emitted
        // exactly once.
        QTest::mouseClick(button(splash, name), Qt::LeftButton);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(hidden.count(), 1);
        EXPECT_EQ(switched, QByteArray(name) == "BitBtnPortuguese" ? 1 : 0);
    }
}

TEST_F(SplashTest, DoubleClickOnThePictureHidesOnlyForDevelopers)
{
    for (const bool developer : { false, true }) {
        TsplashScreenContacts splash(settingsPath());
        splash.setDeveloperMode(developer);
        splash.show();
        // A double-click on Image1 hides the window only when developer mode is on.
        QTest::mouseDClick(splash.findChild<QWidget *>("Image1"), Qt::LeftButton);
        EXPECT_EQ(splash.isVisible(), !developer);
    }
}

TEST_F(SplashTest, TimerAdvancesTheBarUntilTheChoicesShow)
{
    TsplashScreenContacts splash(settingsPath());
    splash.show();
    // Starting at 95 leaves room for the timer; after 600 ms the bar must be at 96 or more.
    splash.setProgress(95);
    QTest::qWait(600);
    EXPECT_GE(splash.progress(), 96);
    // At 100 the bar stops, and 300 ms later it hasn't gone past.
    splash.setProgress(100);
    QTest::qWait(300);
    EXPECT_EQ(splash.progress(), 100);
}
