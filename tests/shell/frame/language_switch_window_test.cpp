// The language menu of the real main window, with the shipped dictionary: a message being
// written survives a switch to Portuguese and back exactly as typed, cursor included.
#include "dictionary.h"
#include "form_contact_manager.h"
#include "language_state.h"
#include "language_switch.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MainWindowLanguage, ThreeLineMessageSurvivesASwitchToPortugueseAndBack)
{
    // Language state and dictionary are singletons shared by every test in the process, so the
    // state is reset before the window is built and the window starts from the default language
    // whatever an earlier test left behind.
    LanguageState::instance().reset();
    Dictionary::instance().load(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"));
    TFormContactManager window;
    LanguageSwitch languageSwitch;
    // The switch is given its window list before its menu is attached, so triggering an entry of
    // that menu retranslates this window.
    languageSwitch.setWindows({ &window });
    languageSwitch.attachToMainWindow(&window);
    window.show();
    QApplication::processEvents();

    auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"));
    memo->setFocus();
    // The middle line is empty and the third ends in two spaces, so any trimming or joining of
    // lines during a switch breaks the equality checks below.
    for (const char *line : { "Hello", "", "Send Message  " }) {
        QTest::keyClicks(memo, QString::fromLatin1(line));
        QTest::keyClick(memo, Qt::Key_Return);
    }
    QTest::keyClicks(memo, QStringLiteral("Good bye!"));
    // Key_Up moves the cursor off the end of the text into the line above, so a switch that resets
    // the cursor to the start or the end fails the position checks.
    QTest::keyClick(memo, Qt::Key_Up);
    const QString typed = memo->toPlainText();
    const int cursor = memo->textCursor().position();
    ASSERT_EQ(typed, QStringLiteral("Hello\n\nSend Message  \nGood bye!"));

    window.findChild<QAction *>(QStringLiteral("Portugus1"))->trigger();
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("BitBtn11"))->text(),
        QStringLiteral("Enviar mensagem"));
    EXPECT_EQ(memo->toPlainText(), typed);
    EXPECT_EQ(memo->textCursor().position(), cursor);
    EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("Portugus1"))->isChecked());
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("English1"))->isChecked());

    window.findChild<QAction *>(QStringLiteral("English1"))->trigger();
    EXPECT_EQ(
        window.findChild<QPushButton *>(QStringLiteral("BitBtn11"))->text(), QStringLiteral("Send Message"));
    EXPECT_EQ(memo->toPlainText(), typed);
    EXPECT_EQ(memo->textCursor().position(), cursor);
    EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("English1"))->isChecked());

    // Both singletons are cleared again so tests after this one find no dictionary loaded.
    LanguageState::instance().reset();
    Dictionary::instance().clear();
}

}
