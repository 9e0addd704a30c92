// The length counter under the message box follows the text as it is typed, counted as sent.
#include "send_sms_page.h"
#include "service_settings_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MessageLengthLabel, FollowsTheTextAsItIsTyped)
{
    ServiceSettingsFixture settings { QStringLiteral("https://127.0.0.1:9") };
    SendSmsPage page;
    auto *memo = page.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"));
    auto *counter = page.findChild<QLabel *>(QStringLiteral("LabelMessageLength"));
    EXPECT_EQ(counter->text(), QStringLiteral("Characters: 0   SMS: 0"));

    QTest::keyClicks(memo, QStringLiteral("Hi"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Ann"));
    // The line break travels as CR LF.
    EXPECT_EQ(counter->text(), QStringLiteral("Characters: 7   SMS: 1"));

    memo->setPlainText(QString(159, u'a'));
    QTest::keyClick(memo, Qt::Key_A);
    EXPECT_EQ(counter->text(), QStringLiteral("Characters: 160   SMS: 1"));
    QTest::keyClick(memo, Qt::Key_A);
    EXPECT_EQ(counter->text(), QStringLiteral("Characters: 161   SMS: 2"));

    memo->setPlainText(QString::fromUtf8("P\u00e3o"));
    EXPECT_EQ(counter->text(), QStringLiteral("Characters: 3   SMS: 1   (special characters: 70 per SMS)"));
}

}
