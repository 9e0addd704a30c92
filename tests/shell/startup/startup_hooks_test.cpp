#include "help_key_filter.h"
#include "message_receiver.h"
#include "screen_resolution_warning.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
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
    EXPECT_GT(shown, 0);
    const int afterF1 = shown;
    QTest::keyClick(&edit, Qt::Key_Help);
    EXPECT_GT(shown, afterF1);

    qApp->removeEventFilter(&filter);
    const int removed = shown;
    QTest::keyClick(&edit, Qt::Key_F1);
    EXPECT_EQ(shown, removed);
}

TEST(TMessageReceiver, WorkerTextsArriveOnTheInterfaceThreadInOrder)
{
    TMessageReceiver receiver;
    QStringList received;
    bool onInterfaceThread = true;
    receiver.setChatHandler([&](const QString &text) {
        received << text;
        onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
    });
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 200; ++i)
            receiver.post(QString::number(i));
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 200; }, 5000));
    QStringList expected;
    for (int i = 0; i < 200; ++i)
        expected << QString::number(i);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(onInterfaceThread);
}

TEST(ScreenResolutionWarning, SmallScreensAreNamedAsOneLine)
{
    EXPECT_EQ(
        ScreenResolutionWarning(800, 600), "Screen resolution = 800x600. Recommended minimum is 1024x768.");
    EXPECT_EQ(
        ScreenResolutionWarning(1280, 700), "Screen resolution = 1280x700. Recommended minimum is 1024x768.");
    EXPECT_EQ(ScreenResolutionWarning(1024, 768), "");
}
