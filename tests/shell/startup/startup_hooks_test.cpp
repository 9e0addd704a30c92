/*
 * Checks three start-up helpers. HelpKeyFilter, installed on the application, calls its callback
 * for F1 and the Help key from any widget, lets other keys reach the widget, and stops once
 * removed. ScreenResolutionWarning returns a one-line message for screens under 1024x768 and an
 * empty string at exactly that size. SetApplicationTitle sets the application name, which the
 * display name then follows.
 */
#include "application_title.h"
#include "help_key_filter.h"
#include "screen_resolution_warning.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(HelpKeyFilter, F1AndHelpFromAnyWidgetShowHelpAndStillReachTheWidget)
{
    int shown = 0;
    HelpKeyFilter filter([&] { ++shown; });
    qApp->installEventFilter(&filter);
    QLineEdit edit;
    edit.show();

    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(edit.text(), "a");
    QTest::keyClick(&edit, Qt::Key_F1);
    // A key press may raise the count more than once, so the test only requires an increase.
    EXPECT_GT(shown, 0);
    const int afterF1 = shown;
    QTest::keyClick(&edit, Qt::Key_Help);
    EXPECT_GT(shown, afterF1);

    qApp->removeEventFilter(&filter);
    const int removed = shown;
    QTest::keyClick(&edit, Qt::Key_F1);
    // After removal, F1 no longer reaches the callback.
    EXPECT_EQ(shown, removed);
}

TEST(ScreenResolutionWarning, SmallScreensAreNamedAsOneLine)
{
    EXPECT_EQ(
        ScreenResolutionWarning(800, 600), "Screen resolution = 800x600. Recommended minimum is 1024x768.");
    EXPECT_EQ(
        ScreenResolutionWarning(1280, 700), "Screen resolution = 1280x700. Recommended minimum is 1024x768.");
    EXPECT_EQ(ScreenResolutionWarning(1024, 768), "");
}

TEST(ApplicationTitle, NamesTheApplicationWithoutADisplayNameForEveryCaption)
{
    const QString name = QCoreApplication::applicationName();
    SetApplicationTitle();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Sendalix Contact Manager");
    // Only a display name set on its own is appended to captions; this one follows the name.
    QCoreApplication::setApplicationName("other");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "other");
    // Restores the name so later tests see it unchanged.
    QCoreApplication::setApplicationName(name);
}
