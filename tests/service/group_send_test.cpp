// "Send the message to all the numbers on the list": the shown group of the real List page, sent
// through the Send SMS page to the demo service over HTTPS on loopback.
#include "app_settings.h"
#include "contact_store.h"
#include "demo_service_process.h"
#include "fake_desktop.h"
#include "form_group_send_report.h"
#include "list_page.h"
#include "progress_display.h"
#include "send_sms_page.h"
#include "service_settings_fixture.h"
#include "visible_contacts.h"
#include "win1252.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts the messages the run reports and presses Cancel after the chosen one.
class CancellingProgress final : public ProgressDisplay {
public:
    // Counts setPosition calls as steps; cancelled() turns true once the count reaches
    // cancelAfter. With 10, ten steps pass before it turns true; 1000 is never reached in a run of
    // 47 messages.
    explicit CancellingProgress(int cancelAfter)
        : m_cancelAfter(cancelAfter)
    {
        // Becomes the installed progress display for as long as it lives. The destructor installs
        // nullptr again, so an instance must be created before the Send click and must outlive the
        // run it watches.
        ProgressDisplay::install(this);
    }
    ~CancellingProgress() override { ProgressDisplay::install(nullptr); }

    void setCaption(const QString &caption) override { captions << caption; }
    void setCancelVisible(bool) override { }
    void setSource(Source) override { }
    // Each reported position is one step. onStep then runs inside the send run, which lets a test
    // act while the run is still going, as the Cancel test does by clicking Send.
    void setPosition(int percent) override
    {
        m_position = percent;
        ++m_steps;
        if (onStep)
            onStep();
    }
    int position() const override { return m_position; }
    void show() override { ++shown; }
    void tick() override { }
    // Uses >= so the answer stays true from the chosen step on, not only at that exact step.
    bool cancelled() const override { return m_steps >= m_cancelAfter; }
    void close() override { ++closed; }

    // Every caption in the order it was set; the first test checks the last one.
    QStringList captions;
    std::function<void()> onStep;
    int shown = 0;
    int closed = 0;

private:
    int m_cancelAfter;
    int m_steps = 0;
    int m_position = 0;
};

// Needs UCS-2 (the tildes) and is longer than 70 characters: two SMS per contact.
const QString message = QString::fromUtf8("Reuni\u00e3o amanh\u00e3 \u00e0s 9h no pavilh\u00e3o\nTraz 5 "
                                          "\u20ac & boa disposi\u00e7\u00e3o = +1, e n\u00e3o te atrases!");

class GroupSendTest : public ::testing::Test {
protected:
    // Started once for the whole suite, so its outbox file still holds the lines of earlier tests;
    // outboxBefore exists for that.
    static void SetUpTestSuite() { s_demo = new DemoServiceProcess({ QStringLiteral("alice:alice-pass") }); }
    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }

    // Leaves the page ready for a group send. The credentials are typed but not signed in, the
    // long message is in the box, and CheckBox1 is checked so Send goes to the list's contacts.
    // The last test unchecks it to send a single message.
    void SetUp() override
    {
        ASSERT_TRUE(s_demo->running()) << s_demo->error().toStdString();
        page.show();
        list.store().OpenContactTables();
        // Reads the list store each time the page calls it, so it reflects the group shown at that
        // moment. Each visible contact becomes a name, a country prefix and a mobile number.
        page.setListContactsProvider([this] {
            QList<GroupSend::Contact> contacts;
            for (const ContactStore::ContactFields &c : VisibleContacts(list.store()))
                contacts.append({ c.Name, c.countryPrefix, c.PhoneMobile });
            return contacts;
        });
        page.userNameEdit()->setText(QStringLiteral("alice"));
        page.passwordEdit()->setText(QStringLiteral("alice-pass"));
        page.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"))->setPlainText(message);
        page.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        // Line count before the test, so newOutboxLines returns only this test's sends.
        outboxBefore = outbox().size();
    }

    // On failure ASSERT_TRUE here ends only this helper; the calling test carries on with the
    // contact missing. The group is named by its path under GROUP:\.
    void addContact(const QString &name, const QString &prefix, const QString &number, const QString &group)
    {
        ASSERT_TRUE(list.store().AppendContact(
            { name, number, prefix, QString() }, QStringLiteral("GROUP:\\") + group));
    }

    // The club: 40 in Portugal, 7 in Spain, 3 without a number; others outside the group.
    void fillClubAndShowIt()
    {
        // Members 00 to 49. i % 7 == 3 gives the 7 in Spain (3, 10, 17, 24, 31, 38, 45) and i % 17
        // == 5 gives the 3 blank numbers (5, 22, 39). The two sets do not overlap, which leaves 40
        // Portuguese numbers; member 3 gets 911000003.
        for (int i = 0; i < 50; ++i) {
            const bool spain = i % 7 == 3;
            addContact(QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0')),
                spain ? QStringLiteral("34") : QStringLiteral("351"),
                i % 17 == 5 ? QStringLiteral("  ") : QStringLiteral("91%1").arg(1000000 + i),
                QStringLiteral("Club"));
        }
        // Outside the shown group, so it must never be counted or sent; the count of exactly 47
        // outbox lines checks that.
        addContact(QStringLiteral("Outsider"), QStringLiteral("351"), QStringLiteral("930000000"),
            QStringLiteral("Work"));
        showGroup(QStringLiteral("Club"));
    }

    // Builds the store's membership and contact caches, fills the group picker and ends the
    // start-up loading state. Only then does it show the group and refresh, so VisibleContacts
    // yields just that group's contacts.
    void showGroup(const QString &group)
    {
        ContactStore &store = list.store();
        store.BuildMembershipCache();
        store.BuildContactCache();
        list.FillGroupPicker();
        store.setLoadingAtStartup(false);
        list.showGroup(group, true);
        list.RefreshList();
    }

    // One JSON object per non-empty line of the demo service's outbox. A missing file gives an
    // empty list, so the count is zero before the suite's first send.
    static QList<QJsonObject> outbox()
    {
        QList<QJsonObject> lines;
        QFile file(s_demo->outboxPath());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }
    QList<QJsonObject> newOutboxLines() const { return outbox().mid(outboxBefore); }

    QString report() const { return page.groupSendReport()->reportText(); }
    // BitBtn11 is the Send button. The tests read the outbox and report right after this click
    // returns, so the whole run happens inside it.
    void sendMessage() { page.findChild<QPushButton *>(QStringLiteral("BitBtn11"))->click(); }

    static DemoServiceProcess *s_demo;
    // Declared before desktop, list and page, so it is constructed first and the page is built
    // with the demo service's URL and certificate already set.
    ServiceSettingsFixture settings { s_demo->baseUrl(), s_demo->certificatePath() };
    FakeDesktop desktop;
    ListPage list;
    SendSmsPage page;
    qsizetype outboxBefore = 0;
};

DemoServiceProcess *GroupSendTest::s_demo = nullptr;

TEST_F(GroupSendTest, ShownGroupGetsTheExactTextAtEachContactsOwnNumber)
{
    fillClubAndShowIt();
    // Signs in with the credentials from SetUp. Only a signed-in send shows the cost, as the
    // signed-out Cancel test checks.
    page.ButtonLoginToSendalixClick();
    // Drops the dialogs from signing in, so the confirmation becomes the first entry.
    settings.dialogs.shown.clear();
    // Answers the first yes/no question with yes. Once no answers are left, questions get No,
    // which the last test relies on.
    settings.dialogs.yesNoAnswers = { true };
    // 1000 steps is never reached, so this run is not cancelled.
    CancellingProgress progress(1000);

    sendMessage();

    // Asked once per prefix: 40 x 5 + 7 x 6 cents, two SMS each.
    ASSERT_EQ(settings.dialogs.shown.size(), 1);
    // Cost: 40 x 5 x 2 + 7 x 6 x 2 = 400 + 84 = 484 cents.
    EXPECT_EQ(settings.dialogs.shown[0],
        QStringLiteral("Send this message to 47 contacts of the list?\n"
                       "3 contacts without a number are skipped.\n"
                       "Each message takes 2 SMS.\n"
                       "Total cost: 484 euro cents"));
    const QList<QJsonObject> sent = newOutboxLines();
    ASSERT_EQ(sent.size(), 47);
    // The recipients in list order: members 0 to 49 without 5, 22 and 39.
    QStringList expectedNumbers;
    for (int i = 0; i < 50; ++i) {
        if (i % 17 != 5)
            expectedNumbers << QStringLiteral("91%1").arg(1000000 + i);
    }
    for (int i = 0; i < 47; ++i) {
        // Recovers the member index from the number. 911000010 gives 1000010, minus 1000000 is 10,
        // and 10 % 7 == 3 makes its prefix 34.
        const int member = expectedNumbers[i].mid(2).toInt() - 1000000;
        EXPECT_EQ(sent[i].value(u"number").toString(), expectedNumbers[i]);
        EXPECT_EQ(sent[i].value(u"prefix").toString(), member % 7 == 3 ? u"34" : u"351");
        // The sent text keeps every character; only line breaks become CR LF.
        EXPECT_EQ(sent[i].value(u"text").toString(), QString(message).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_EQ(sent[i].value(u"user").toString(), QStringLiteral("alice"));
    }
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(progress.captions.last(), QStringLiteral("Sending SMS 47 / 47"));

    EXPECT_TRUE(page.groupSendReport()->isVisible());
    EXPECT_TRUE(report().contains(QStringLiteral("Group SMS. Messages sent: 47. Messages failed: 0. Messages "
                                                 "not sent: 0. Contacts without a number: 3.")));
    EXPECT_TRUE(
        report().contains(QStringLiteral("Sent: Member 00 +351 911000000 - Message sent to +351 911000000")));
    EXPECT_TRUE(report().contains(QStringLiteral("Skipped without a number: Member 05")));
    // The log file on disk, read as Windows-1252 lines, holds exactly the report shown on screen.
    const std::optional<QStringList> log = Win1252::readLines(SendSmsPage::groupSendLogPath());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->join(u'\n').trimmed(), report());
}

TEST_F(GroupSendTest, PrefixWithoutAPriceIsSaidSoAndItsMessagesGo)
{
    // Only Ann's +351 is priced: 1 x 5 x 2 = 10 cents, marked "and more" because Sven's +46 has no
    // price. No skipped line appears, since every contact has a number.
    addContact(QStringLiteral("Ann"), QStringLiteral("351"), QStringLiteral("912000001"), QStringLiteral("Trip"));
    addContact(QStringLiteral("Sven"), QStringLiteral("46"), QStringLiteral("701234567"), QStringLiteral("Trip"));
    showGroup(QStringLiteral("Trip"));
    // Signs in so that the confirmation includes the cost.
    page.ButtonLoginToSendalixClick();
    settings.dialogs.shown.clear();
    settings.dialogs.yesNoAnswers = { true };

    sendMessage();

    EXPECT_EQ(settings.dialogs.shown.value(0),
        QStringLiteral("Send this message to 2 contacts of the list?\n"
                       "Each message takes 2 SMS.\n"
                       "Total cost: 10 euro cents and more\n"
                       "No price known for +46 (1 contacts). Their messages are sent all the same."));
    // Sven's message goes all the same.
    EXPECT_EQ(newOutboxLines().size(), 2);
}

TEST_F(GroupSendTest, CancelStopsAfterTheMessageInFlightAndTheReportSaysSo)
{
    fillClubAndShowIt();
    settings.dialogs.yesNoAnswers = { true };
    // Cancelled after ten steps. Members 0 to 10 without 5 are the ten sent, so Member 10 (+34) is
    // the last one sent and Member 11 the first canceled.
    CancellingProgress progress(10);
    auto *send = page.findChild<QPushButton *>(QStringLiteral("BitBtn11"));
    // Runs at every step inside the run: Send must be disabled, and a real mouse click on it must
    // start no second run.
    progress.onStep = [&] {
        // A second click while the run waits for Cancel starts nothing.
        EXPECT_FALSE(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
    };

    sendMessage();
    // Send is enabled again once the run has ended.
    EXPECT_TRUE(send->isEnabled());

    // Signed out: no cost was asked.
    EXPECT_EQ(settings.dialogs.shown.value(0),
        QStringLiteral("Send this message to 47 contacts of the list?\n"
                       "3 contacts without a number are skipped.\n"
                       "Each message takes 2 SMS."));
    // Ten are sent and the other 37 are each marked Canceled by the user.
    EXPECT_EQ(newOutboxLines().size(), 10);
    EXPECT_TRUE(report().contains(QStringLiteral("Group SMS. Messages sent: 10. Messages failed: 0. Messages "
                                                 "not sent: 37. Contacts without a number: 3.")));
    EXPECT_EQ(report().count(QStringLiteral(" - Canceled by the user")), 37);
    EXPECT_TRUE(report().contains(QStringLiteral("Sent: Member 10 +34 911000010")));
    EXPECT_FALSE(report().contains(QStringLiteral("Sent: Member 11 ")));
}

TEST_F(GroupSendTest, RefusedRecipientIsListedAsFailedAndTheRestAreSent)
{
    addContact(
        QStringLiteral("Ann"), QStringLiteral("351"), QStringLiteral("912000001"), QStringLiteral("Trip"));
    // The empty prefix is listed as failed and leaves no outbox line, and the run goes on to Carl.
    addContact(QStringLiteral("No prefix"), QString(), QStringLiteral("912000002"), QStringLiteral("Trip"));
    addContact(
        QStringLiteral("Carl"), QStringLiteral("44"), QStringLiteral("7700900003"), QStringLiteral("Trip"));
    showGroup(QStringLiteral("Trip"));
    settings.dialogs.yesNoAnswers = { true };

    sendMessage();

    const QList<QJsonObject> sent = newOutboxLines();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(u"number").toString(), QStringLiteral("912000001"));
    EXPECT_EQ(sent[1].value(u"number").toString(), QStringLiteral("7700900003"));
    EXPECT_TRUE(report().contains(QStringLiteral("Group SMS. Messages sent: 2. Messages failed: 1. Messages "
                                                 "not sent: 0. Contacts without a number: 0.")));
    EXPECT_TRUE(report().contains(
        QStringLiteral("Failed: No prefix + 912000002 - Not sent The prefix, number or text is missing.")));
    // The report window's copy button puts the report text on the clipboard unchanged.
    page.groupSendReport()->findChild<QPushButton *>(QStringLiteral("ButtonCopyReport"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report());
}

TEST_F(GroupSendTest, FailedConnectionStopsTheRunWithOneMessage)
{
    addContact(
        QStringLiteral("Ann"), QStringLiteral("351"), QStringLiteral("912000001"), QStringLiteral("Trip"));
    addContact(
        QStringLiteral("Bob"), QStringLiteral("351"), QStringLiteral("912000002"), QStringLiteral("Trip"));
    addContact(
        QStringLiteral("Carl"), QStringLiteral("351"), QStringLiteral("912000003"), QStringLiteral("Trip"));
    showGroup(QStringLiteral("Trip"));
    // Replaces the fixture's URL with a loopback port where the test expects the connection to
    // fail. This is set after the contacts are shown and before Send.
    AppSettings::setText(QStringLiteral("ServiceBaseUrl"), QStringLiteral("https://127.0.0.1:9"));
    settings.dialogs.yesNoAnswers = { true };

    sendMessage();

    // Two dialogs: the confirmation, then one connection-failed message for the whole run rather
    // than one per contact.
    EXPECT_EQ(settings.dialogs.shown.size(), 2);
    EXPECT_EQ(settings.dialogs.shown.value(1), ServiceClient::connectionFailedMessage);
    EXPECT_TRUE(report().contains(QStringLiteral(
        "Messages sent: 0. Messages failed: 1. Messages not sent: 2. Contacts without a number: 0.")));
    // Ann's attempt is the single failure; Bob and Carl are not tried and are marked as stopped.
    EXPECT_EQ(report().count(QStringLiteral(" - Stopped after a failed connection.")), 2);
}

TEST_F(GroupSendTest, AnsweringNoOrAGreekTextToEditSendsNothing)
{
    addContact(
        QStringLiteral("Ann"), QStringLiteral("351"), QStringLiteral("912000001"), QStringLiteral("Trip"));
    showGroup(QStringLiteral("Trip"));
    auto *memo = page.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"));

    // No yesNoAnswers are set, so every question in this test is answered No.
    sendMessage(); // the confirmation answered No
    // Greek letters, which the page refuses to send.
    memo->setPlainText(QString::fromUtf8("\u039a\u03b1\u03bb\u03ae \u03c4\u03cd\u03c7\u03b7"));
    sendMessage(); // the Greek question answered No: back to edit
    page.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(false);
    page.countryPrefixEdit()->setText(QStringLiteral("351"));
    page.findChild<QLineEdit *>(QStringLiteral("EditDestinationNumber"))
        ->setText(QStringLiteral("912000001"));
    // With CheckBox1 unchecked the single-message path runs, and it asks the same character
    // question.
    sendMessage(); // the single message asks the same

    EXPECT_TRUE(newOutboxLines().isEmpty());
    ASSERT_EQ(settings.dialogs.shown.size(), 3);
    EXPECT_TRUE(settings.dialogs.shown[0].startsWith(QStringLiteral("Send this message to 1 contacts")));
    for (int i : { 1, 2 })
        EXPECT_TRUE(settings.dialogs.shown[i].startsWith(QString::fromUtf8(
            "These characters cannot be sent: \u039a \u03b1 \u03bb \u03ae \u03c4 \u03cd \u03c7 \u03b7\n")));
    // Nothing was sent, so no report appears and focus returns to the message box for editing.
    EXPECT_FALSE(page.groupSendReport()->isVisible());
    EXPECT_EQ(page.focusWidget(), memo);
}

}
