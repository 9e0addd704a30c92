// A group send killed at a random point: at the next start the program offers to finish it, and
// the demo service's outbox then holds every recipient at most once, each one whose outcome the
// journal knows exactly once.
#include "demo_service_process.h"
#include "form_group_send_report.h"
#include "group_send_journal.h"
#include "send_sms_page.h"
#include "service_settings_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// killAfter stays below recipients - 10, so at least ten recipients are always left past the point
// where the kill is triggered.
constexpr int recipients = 200;
// When set, this binary runs as the child. Its value is the app folder the parent prepared.
const char *const childFolderVariable = "SENDALIX_GROUP_SEND_CHILD_FOLDER";

// Each index gets its own number, e.g. 4 gives 931000004.
QString numberOf(int i)
{
    return QStringLiteral("93%1").arg(1000000 + i);
}

// Counts outbox lines per number field. A missing file yields an empty hash, and blank lines, such
// as the one after the final newline, are skipped.
QHash<QString, int> sentPerNumber(const QString &outboxPath)
{
    QHash<QString, int> counts;
    QFile file(outboxPath);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                ++counts[QJsonDocument::fromJson(line).object().value(u"number").toString()];
        }
    }
    return counts;
}

void fillSendForm(SendSmsPage &page)
{
    page.userNameEdit()->setText(QStringLiteral("alice"));
    page.passwordEdit()->setText(QStringLiteral("alice-pass"));
    page.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"))->setPlainText(QStringLiteral("Meeting at 9"));
    page.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
}

// The program that gets killed: run by the test below in a process of its own.
TEST(GroupSendCrashTest, ChildSendsToTheWholeList)
{
    // Skipped in a normal run. The parent starts this test on its own through --gtest_filter, with
    // the variable set.
    if (!qEnvironmentVariableIsSet(childFolderVariable))
        GTEST_SKIP() << "runs only as the killed program";
    AppFolder::setPath(qEnvironmentVariable(childFolderVariable));
    ScriptedDialogs dialogs;
    // The single yes answers the first yes/no question the click raises, so the send goes ahead
    // without a person.
    dialogs.yesNoAnswers = { true };
    SendSmsPage page;
    fillSendForm(page);
    page.setListContactsProvider([] {
        QList<GroupSend::Contact> contacts;
        for (int i = 0; i < recipients; ++i)
            contacts.append({ QStringLiteral("Member %1").arg(i), QStringLiteral("351"), numberOf(i) });
        return contacts;
    });
    // The click sends to every contact from the provider. The parent kills the process before it
    // can finish.
    page.findChild<QPushButton *>(QStringLiteral("BitBtn11"))->click();
}

TEST(GroupSendCrashTest, KilledSendIsFinishedOnlyForThoseNotYetSent)
{
    if (qEnvironmentVariableIsSet(childFolderVariable))
        GTEST_SKIP() << "the killed program itself";
    DemoServiceProcess demo({ QStringLiteral("alice:alice-pass") });
    ASSERT_TRUE(demo.running()) << demo.error().toStdString();
    ServiceSettingsFixture settings(demo.baseUrl(), demo.certificatePath());
    // killAfter lies in [1, 189] and the extra delay in [0, 20000) microseconds, so the kill lands
    // at a random point. Both values are printed so a failing run can be matched to them.
    const int killAfter = QRandomGenerator::global()->bounded(1, recipients - 10);
    const int extraMicroseconds = QRandomGenerator::global()->bounded(0, 20000);
    std::printf("[ figure ] killed after %d messages + %d us\n", killAfter, extraMicroseconds);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFolderVariable), settings.folder.path());
    child.setProcessEnvironment(environment);
    // The child is this same test binary, filtered to the child test and pointed at the folder
    // through its environment.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=GroupSendCrashTest.ChildSendsToTheWholeList") });
    ASSERT_TRUE(child.waitForStarted(5000));
    const QDeadlineTimer deadline(60000);
    // Checks the outbox every 2 ms until killAfter distinct numbers appear or 60 s pass.
    while (!deadline.hasExpired() && sentPerNumber(demo.outboxPath()).size() < killAfter)
        QThread::usleep(2000);
    QThread::usleep(static_cast<unsigned long>(extraMicroseconds));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    // The deadline is checked only after the kill, so a slow child is still ended first.
    ASSERT_FALSE(deadline.hasExpired()) << "the killed program sent too slowly";

    // The journal left by the killed child must list all 200 recipients with their states.
    const std::optional<GroupSendJournal::Run> interrupted
        = GroupSendJournal::read(SendSmsPage::groupSendJournalPath());
    ASSERT_TRUE(interrupted);
    ASSERT_EQ(interrupted->recipients.size(), recipients);
    const QHash<QString, int> beforeFinish = sentPerNumber(demo.outboxPath());
    // Nothing the journal calls sent is missing; at most the message in flight is unknown.
    EXPECT_LE(interrupted->count(GroupSendJournal::State::Unknown), 1);
    // Every number is sent at most once. A Sent recipient appears exactly once in the outbox and a
    // NotYetSent one not at all, while other states are not pinned here.
    for (const GroupSendJournal::Recipient &r : interrupted->recipients) {
        const int sent = beforeFinish.value(r.number);
        EXPECT_LE(sent, 1) << r.number.toStdString();
        if (r.state == GroupSendJournal::State::Sent || r.state == GroupSendJournal::State::NotYetSent) {
            EXPECT_EQ(sent, r.state == GroupSendJournal::State::Sent ? 1 : 0) << r.number.toStdString();
        }
    }

    // A fresh page on the same folder stands for the next program start. The yes answer accepts
    // the offer to finish the send.
    SendSmsPage restarted;
    fillSendForm(restarted);
    settings.dialogs.yesNoAnswers = { true };
    restarted.offerToFinishInterruptedGroupSend();

    ASSERT_FALSE(settings.dialogs.shown.isEmpty());
    // The first dialog must give the number of recipients the journal still marked as not yet
    // sent.
    EXPECT_TRUE(settings.dialogs.shown.first().contains(
        QStringLiteral("Messages not sent: %1").arg(interrupted->count(GroupSendJournal::State::NotYetSent))))
        << settings.dialogs.shown.first().toStdString();
    const QHash<QString, int> afterFinish = sentPerNumber(demo.outboxPath());
    for (const GroupSendJournal::Recipient &r : interrupted->recipients) {
        // One whose request was out when the program died may or may not have gone: never again.
        const int expected = r.state == GroupSendJournal::State::Unknown ? beforeFinish.value(r.number)
            : r.state == GroupSendJournal::State::Failed                 ? 0
                                                                         : 1;
        EXPECT_EQ(afterFinish.value(r.number), expected) << r.number.toStdString();
    }
    // A finished resume removes the journal and shows the report.
    EXPECT_FALSE(QFile::exists(SendSmsPage::groupSendJournalPath()));
    EXPECT_TRUE(restarted.groupSendReport()->isVisible());
}

}
