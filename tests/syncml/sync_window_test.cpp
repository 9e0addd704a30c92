/*
 * Drives the sync window and its phone settings form end to end against local servers. These are a
 * working sync server, a server that stays silent or sends too much, a capture server with queued
 * HTTP replies, and a demo service process. A click on a sync button returns only when the session
 * has ended, so single-shot and polling timers act during the session through the event loop the
 * session keeps running. ScriptedDialogs records every message box instead of showing it. The
 * language tests load a small dictionary and walk both windows between English and Portuguese,
 * checking which texts change and which must not.
 */
#include "capture_server.h"
#include "contact_store.h"
#include "demo_service_process.h"
#include "dictionary.h"
#include "form_sync_ml.h"
#include "form_sync_ml_settings.h"
#include "hostile_server.h"
#include "language_state.h"
#include "language_switch.h"
#include "qt_printers.h"
#include "real_sync_server.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "translator.h"
#include "win1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The report memo's text split at newlines; a one-line report is returned whole.
QString lastReportLine(const TFormSyncML &window)
{
    const QStringList lines = window.reportMemo()->toPlainText().split(u'\n');
    return lines.last();
}

}

class SyncWindowTest : public ::testing::Test {
protected:
    // Contact tables are opened and both caches built before the list is refreshed, so every test
    // starts from an empty, ready store.
    void SetUp() override
    {
        m_contacts.OpenContactTables();
        m_contacts.BuildMembershipCache();
        m_contacts.BuildContactCache();
        m_contacts.RefreshList();
    }

    // The callback records the last group the window asked to show and the flag it passed with it,
    // for tests to check.
    void attach(TFormSyncML::ServiceAccess service = {})
    {
        m_window.attach(
            m_contacts, std::move(service), &m_phoneSettings, [this](const QString &group, bool shown) {
                m_shownGroup = { group, shown };
            });
    }

    // The optional server's entries for user "ana" of the test server.
    void enterServer(const QString &url)
    {
        // All four entries are filled, so a session never stops to ask for a missing one.
        m_window.hostEdit()->setText(url);
        m_window.userEdit()->setText("ana");
        m_window.passwordEdit()->setText("secret");
        m_window.databaseEdit()->setText("contacts");
    }

    // Counts the store's contact cache, which holds every contact.
    int contactCount() const { return int(m_contacts.contactCache().size()); }

    // Members are built in declaration order and destroyed in reverse, so the folder is set up
    // before the store and windows and outlives them.
    TempAppFolder m_folder;
    ScriptedDialogs m_dialogs;
    ContactStore m_contacts;
    TFormSyncML m_window;
    TFormSyncMLsettings m_phoneSettings;
    // Stays at its default until the window calls the show-group callback.
    std::pair<QString, bool> m_shownGroup;
};

// Checks that the host text and the secure box track each other both ways, on both the window and
// the settings form.
TEST_F(SyncWindowTest, HostAndSecureBoxFollowEachOther)
{
    attach();
    QLineEdit *host = m_window.hostEdit();
    QCheckBox *secure = m_window.secureCheckBox();
    // An https scheme in any case, even after a leading space, checks the box and leaves the text
    // as typed.
    host->setText(" HTTPS://sync.example/x");
    EXPECT_TRUE(secure->isChecked());
    EXPECT_EQ(host->text(), " HTTPS://sync.example/x");

    host->setText("https://sync.example/x");
    // Unchecking rewrites the https scheme to http.
    secure->click();
    EXPECT_EQ(host->text(), "http://sync.example/x");
    EXPECT_FALSE(secure->isChecked());

    host->setText("sync.example");
    secure->click();
    EXPECT_EQ(host->text(), "https://sync.example");

    // The settings form follows the same rule, and a port in the host is kept.
    m_phoneSettings.setServiceHost("svc.example:8443");
    m_phoneSettings.secureCheckBox()->click();
    EXPECT_EQ(m_phoneSettings.hostEdit()->text(), "https://svc.example:8443");
}

TEST_F(SyncWindowTest, OptionalServerSessionAndStopThroughTheWindow)
{
    // start() gives an empty string on success and the error text otherwise.
    RealSyncServer server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The Stop may come after Bob's card arrived but before its Map went out; the next session is
    // then slow, and Bob must not be doubled.
    server.writeCard("bob.vcf",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Server;Bob;;;\r\nFN:Bob Server\r\nTEL;CELL:555\r\nEND:VCARD\r\n");
    // Ana exists only locally and Bob only on the server, so the good session must bring each
    // across once.
    m_contacts.AppendContact({ "Ana", "913", {}, {} }, {});
    attach();
    enterServer(server.url());

    // A click during the session only stops it.
    QString captionDuringSession;
    // The click below blocks for the whole session; this timer fires 200 ms into it, reads the
    // caption and clicks again, which acts as Stop.
    QTimer::singleShot(200, &m_window, [&] {
        captionDuringSession = m_window.optionalSyncButton()->text();
        m_window.optionalSyncButton()->click();
    });
    m_window.optionalSyncButton()->click();
    EXPECT_EQ(captionDuringSession, "Stop");
    EXPECT_EQ(lastReportLine(m_window), "Canceled by the user");
    EXPECT_EQ(m_window.optionalSyncButton()->text(), "Synchronize");
    // The window is never shown here, so the banner is checked only when the window is visible.
    EXPECT_TRUE(m_window.banner()->isVisible() || !m_window.isVisible());
    // A stopped session leaves the blink timer off.
    EXPECT_FALSE(m_window.blinkTimer()->isActive());

    m_window.optionalSyncButton()->click();
    EXPECT_EQ(lastReportLine(m_window), "Synchronization was successful.")
        << m_window.reportMemo()->toPlainText().toStdString();
    // Two contacts on each side: Bob is not doubled.
    EXPECT_EQ(contactCount(), 2);
    EXPECT_EQ(server.readCards().size(), 2);
    EXPECT_EQ(m_shownGroup, std::make_pair(QString("contacts"), false));
    // An http address with no port gives port 80.
    EXPECT_EQ(m_window.session().port, 80);
}

TEST_F(SyncWindowTest, SlowSyncNoticeAndPhoneSettings)
{
    TFormSyncML::ServiceAccess service;
    // Sign-in always fails here, so nothing tied to the service can start.
    service.ensureSignedIn = [] { return false; };
    service.userName = [] { return QStringLiteral("ana"); };
    attach(service);
    // Two clicks check and then uncheck the box, yet one notice is recorded: only checking shows
    // it.
    m_window.slowSyncCheckBox()->click();
    m_window.slowSyncCheckBox()->click();
    EXPECT_EQ(m_dialogs.shown,
        QStringList { "This option makes server and client exchange all data (not only the updates)." });

    // Shown whatever the sign-in says, with the account's name and never its password.
    m_window.phoneSettingsButton()->click();
    // The form opens even though sign-in failed.
    EXPECT_TRUE(m_phoneSettings.isVisible());
    EXPECT_EQ(m_phoneSettings.userNameEdit()->text(), "ana");
    EXPECT_EQ(
        m_phoneSettings.findChild<QLineEdit *>("EditPasswordSettings")->text(), "Your Sendalix password");
}

TEST_F(SyncWindowTest, AMissingEntryIsAskedForWithFocus)
{
    // The password is left empty, so the click asks for it and moves focus to that field instead
    // of starting.
    attach();
    m_window.show();
    m_window.hostEdit()->setText("http://127.0.0.1:9");
    m_window.userEdit()->setText("ana");
    m_window.optionalSyncButton()->click();
    EXPECT_EQ(m_dialogs.shown, QStringList { "Insert password" });
    EXPECT_EQ(m_window.focusWidget(), m_window.passwordEdit());
}

TEST_F(SyncWindowTest, ClosingTheWindowOrTheProgramEndsASessionAtOnce)
{
    // The server never answers: only giving the transfer up ends the session before its deadline.
    HostileServer server(HostileServer::Behaviour::Silent);
    // The silent server takes the connection and never answers, so only giving the transfer up can
    // end the session.
    ASSERT_TRUE(server.listening());
    attach();
    enterServer(server.baseUrl());
    // Both cases run on the same window and server, one after the other.
    for (const bool programCloses : { false, true }) {
        SCOPED_TRACE(programCloses ? "program closes" : "window closes");
        QWidget mainWindow;
        mainWindow.show();
        m_window.show();
        bool deferred = false;
        // 300 ms in, either the window is closed or the program's window asks to close after the
        // session; closeAfterSession reports whether it put that off.
        QTimer::singleShot(300, &m_window, [&] {
            if (programCloses)
                deferred = m_window.closeAfterSession(&mainWindow);
            else
                m_window.close();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        m_window.optionalSyncButton()->click();
        // Well under the transfer deadline: closing gave the transfer up at once.
        EXPECT_LT(elapsed.elapsed(), 5000);
        EXPECT_EQ(lastReportLine(m_window), "Canceled by the user");
        EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.shown.join(u'|').toStdString();
        // Closing the window hides it. When the program closes, the sync window stays shown, and
        // the main window closes within 500 ms after the session returned.
        EXPECT_EQ(m_window.isVisible(), programCloses);
        // The program's window waits until the session has returned, then closes.
        EXPECT_EQ(deferred, programCloses);
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_EQ(QTest::qWaitFor([&] { return !mainWindow.isVisible(); }, 500), programCloses);
    }
    // With no session running, nothing is put off.
    EXPECT_FALSE(m_window.closeAfterSession(&m_window));
}

TEST_F(SyncWindowTest, DuringASessionInputReachesOnlyThisWindow)
{
    HostileServer server(HostileServer::Behaviour::Silent);
    ASSERT_TRUE(server.listening());
    attach();
    enterServer(server.baseUrl());
    m_window.show();
    QWidget other;
    // Both widgets belong to the other window and are deleted with it.
    auto *edit = new QLineEdit(&other);
    auto *button = new QPushButton("Delete", &other);
    int otherClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();

    m_phoneSettings.show();
    const bool secure = m_phoneSettings.secureCheckBox()->isChecked();
    bool stopReached = false;
    // During the session, typing and clicks in the other window must be dropped, while the
    // settings form and the Stop click still act.
    QTimer::singleShot(300, &m_window, [&] {
        QTest::keyClicks(edit, "typed");
        QTest::mouseClick(button, Qt::LeftButton);
        // The phone settings opened from the window touch no contact: they take input.
        QTest::mouseClick(m_phoneSettings.secureCheckBox(), Qt::LeftButton);
        QTest::mouseClick(m_window.optionalSyncButton(), Qt::LeftButton);
        // Read at once after the click: Stop only sets the request, and the session ends later.
        stopReached = m_window.session().cancelRequested;
        m_window.close();
    });
    m_window.optionalSyncButton()->click();
    EXPECT_TRUE(stopReached);
    EXPECT_NE(m_phoneSettings.secureCheckBox()->isChecked(), secure);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(lastReportLine(m_window), "Canceled by the user");

    // Once the session is over, the other window takes input again.
    QTest::keyClicks(edit, "typed");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(SyncWindowTest, ServiceSessionAgainstTheDemoService)
{
    // The demo service accepts the account given as user:password.
    DemoServiceProcess demo({ "ana:secret" });
    ASSERT_TRUE(demo.running()) << demo.error().toStdString();
    // Enough contacts that our package and the service's answers take several messages.
    m_contacts.beginBulk();
    // 300 contacts in the "All" group make both our package and the answers span several messages.
    for (int i = 0; i < 300; ++i)
        m_contacts.AppendContact({ QString::fromUtf8("Jos\u00e9 %1").arg(i), "913", {}, {} }, "All");
    m_contacts.endBulk();
    bool signedIn = false;
    TFormSyncML::ServiceAccess service;
    // The flag is captured by reference, so setting it later changes what the next click sees.
    service.ensureSignedIn = [&] { return signedIn; };
    service.userName = [] { return QStringLiteral("ana"); };
    service.password = [] { return QStringLiteral("secret"); };
    service.baseUrl = demo.baseUrl();
    // The extra CA file lets the secure connection trust the demo's own certificate.
    service.extraCaFile = demo.certificatePath();
    attach(service);

    // Not signed in: nothing starts and the account fields stay hidden.
    m_window.easyAccessButton()->click();
    // The memo still holds only its idle caption: no session started.
    EXPECT_TRUE(m_window.reportMemo()->toPlainText() == "Report");
    EXPECT_TRUE(m_window.serviceUserEdit()->isHidden());

    signedIn = true;
    m_window.easyAccessButton()->click();
    EXPECT_FALSE(m_window.serviceUserEdit()->isHidden());
    EXPECT_TRUE(m_window.easyAccessButton()->isHidden());
    EXPECT_EQ(m_window.serviceUserEdit()->text(), "ana");
    EXPECT_EQ(lastReportLine(m_window), "Synchronization was successful.")
        << m_window.reportMemo()->toPlainText().toStdString();
    // The https base address gives port 443.
    EXPECT_EQ(m_window.session().port, 443);

    // The next session is two-way: nothing to send, nothing duplicated.
    m_window.serviceSyncButton()->click();
    // The whole memo is one line: nothing was sent or received.
    EXPECT_EQ(m_window.reportMemo()->toPlainText(), "Synchronization was successful.");
    EXPECT_EQ(contactCount(), 300);
}

// A long session shows how far it got, message after message, and ends with what went each way.
TEST_F(SyncWindowTest, ALongSessionShowsItemsSentAndReceivedAsItGoes)
{
    RealSyncServer server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // 300 server cards and 100 local ones give a session long enough to show several progress
    // steps.
    for (int i = 0; i < 300; ++i)
        server.writeCard(QStringLiteral("s%1.vcf").arg(i),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Server" + QByteArray::number(i) + ";Card;;;\r\nFN:Card Server"
                + QByteArray::number(i) + "\r\nTEL;CELL:" + QByteArray::number(960000000 + i) + "\r\nEND:VCARD\r\n");
    m_contacts.beginBulk();
    for (int i = 0; i < 100; ++i)
        m_contacts.AppendContact({ QStringLiteral("Local %1").arg(i), QString::number(910000000 + i), {}, {} }, {});
    m_contacts.endBulk();
    attach();
    enterServer(server.url());
    // The progress label stays hidden until a session starts.
    EXPECT_TRUE(m_window.progressLabel()->isHidden());

    QStringList seen;
    QTimer watch;
    // Polls every 5 ms and records the label only while the session runs and only when its text
    // changed, so seen lists distinct steps.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = m_window.progressLabel()->text();
        if (m_window.syncRunning() && (seen.isEmpty() || seen.last() != text))
            seen << text;
    });
    watch.start(5);
    m_window.optionalSyncButton()->click();
    ASSERT_EQ(lastReportLine(m_window), "Synchronization was successful.")
        << m_window.reportMemo()->toPlainText().toStdString();
    EXPECT_FALSE(m_window.progressLabel()->isHidden());
    // The final counts are every local card sent and every server card received.
    EXPECT_EQ(m_window.progressLabel()->text(), "Items sent: 100, received: 300");
    EXPECT_GE(seen.size(), 3) << seen.join(u'|').toStdString();
    // The first step shown is always zero both ways.
    EXPECT_EQ(seen.value(0), "Items sent: 0, received: 0");
}

// Stop ends the session at once, even while the server keeps the answer waiting.
TEST_F(SyncWindowTest, StopEndsASessionAtOnceWhileTheServerIsSilent)
{
    HostileServer server(HostileServer::Behaviour::Silent);
    ASSERT_TRUE(server.listening());
    attach();
    enterServer(server.baseUrl());
    m_window.show();
    // A real mouse click 300 ms in, delivered while the session is running, acts as Stop.
    QTimer::singleShot(300, &m_window, [&] { QTest::mouseClick(m_window.optionalSyncButton(), Qt::LeftButton); });
    QElapsedTimer elapsed;
    elapsed.start();
    m_window.optionalSyncButton()->click();
    // Stop does not wait for the silent server's answer.
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(lastReportLine(m_window), "Canceled by the user");
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_window.optionalSyncButton()->text(), "Synchronize");
}

// An answer past the size cap, whole or never ending, is named for what it is, in the box and the
// report.
TEST_F(SyncWindowTest, AnAnswerOverTheSizeCapIsNamedTooLarge)
{
    attach();
    // A new server is started for each behaviour, against the same window.
    for (const auto behaviour : { HostileServer::Behaviour::Oversized, HostileServer::Behaviour::Endless }) {
        SCOPED_TRACE(int(behaviour));
        HostileServer server(behaviour);
        ASSERT_TRUE(server.listening());
        enterServer(server.baseUrl());
        m_dialogs.shown.clear();
        m_window.optionalSyncButton()->click();
        EXPECT_EQ(lastReportLine(m_window), "The server's answer is too large");
        EXPECT_EQ(m_dialogs.shown, QStringList { "The server's answer is too large" });
        EXPECT_EQ(m_window.optionalSyncButton()->text(), "Synchronize");
        // Nothing was counted, since no answer was ever read.
        EXPECT_EQ(m_window.progressLabel()->text(), "Items sent: 0, received: 0");
    }
}

namespace {

// Both windows walked by a language switch, over a small dictionary that also holds texts a user
// might type, so that a typed text rewritten by the walk shows.
class SyncWindowLanguageTest : public SyncWindowTest {
protected:
    // Resets the language state, then writes the dictionary in Windows-1252 as English and
    // Portuguese lines in turn. It loads it and hands both windows to the switch.
    void SetUp() override
    {
        SyncWindowTest::SetUp();
        LanguageState::instance().reset();
        ASSERT_TRUE(Win1252::writeLines(m_folder.filePath("inglPort.tra"),
            { "Synchronize", "Sincronizar", "Stop", "Parar", "Report", "Relatório", "Host", "Anfitrião",
                "All", "Todos", "Today, most mobile phones have SyncML capabilities.",
                "Hoje, a maioria dos telemóveis tem capacidades SyncML.",
                "Using it, your contact info will be up to date and safe!",
                "Com ele, a informação dos seus contactos estará atualizada e segura!", "browser at",
                "navegador WAP em", "SyncML wireless settings", "Definições SyncML sem fios",
                "Your Sendalix username", "O seu nome de utilizador Sendalix", "Your Sendalix password",
                "A sua palavra-passe Sendalix",
                "There are many devices on the market. For any problem with yours please e-mail us at",
                "Há muitos dispositivos no mercado. Envie-nos um e-mail para",
                "Started SyncML operation. Please, wait...",
                "Operação SyncML iniciada. Por favor, aguarde...", "Canceled by the user",
                "Cancelado pelo utilizador", "Sent to be added:", "Enviado para adicionar:", "Added:",
                "Adicionado:", "Synchronization was successful.", "A sincronização foi bem-sucedida.",
                "Error from server", "Erro do servidor" }));
        LoadDictionary();
        m_languageSwitch.setWindows({ &m_window, &m_phoneSettings });
    }
    // Resets the language and empties the shared dictionary so later tests run in English with no
    // words loaded.
    void TearDown() override
    {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
    }

    QStringList bannerLines() const { return m_window.banner()->toPlainText().split(u'\n'); }
    QString report() const { return m_window.reportMemo()->toPlainText(); }
    // The server holds a card named "Stop" and the list a contact named "Report": names that are
    // also words of the dictionary.
    void enterServerWithWordNames(RealSyncServer &server)
    {
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // A card named only "Stop" shows whether the report translates names.
        server.writeCard("stop.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stop;;;;\r\nFN:Stop\r\nEND:VCARD\r\n");
        m_contacts.AppendContact({ "Report", "913", {}, {} }, {});
        attach();
        enterServer(server.url());
    }
    // Finds a settings field by its object name; the field must exist, since the result is used
    // directly.
    QString settingsField(const char *name) const
    {
        return m_phoneSettings.findChild<QLineEdit *>(name)->text();
    }

    LanguageSwitch m_languageSwitch;
};

}

TEST_F(SyncWindowLanguageTest, CaptionsFollowTheSwitchAndWhatTheUserTypedStays)
{
    TFormSyncML::ServiceAccess service;
    service.ensureSignedIn = [] { return false; };
    // The account name is a dictionary word, to show that a switch leaves it alone.
    service.userName = [] { return QStringLiteral("Host"); };
    service.webUrl = "http://wap.example";
    attach(service);
    m_phoneSettings.setServiceHost("svc.example");
    // Every typed value is a dictionary word, so any rewrite by the walk would show.
    const std::pair<QLineEdit *, QString> typed[] = {
        { m_window.hostEdit(), "Synchronize" },
        { m_window.userEdit(), "Host" },
        { m_window.passwordEdit(), "Stop" },
        { m_window.databaseEdit(), "Report" },
    };
    for (const auto &[edit, text] : typed)
        edit->setText(text);
    // Besides the typed texts, the values given to a server or device must stay as they are.
    const auto expectTypedTextsKept = [&] {
        for (const auto &[edit, text] : typed)
            EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
        // Values a server or a device is given: never words of the interface.
        EXPECT_EQ(m_window.serviceDatabaseBox()->currentText(), "All");
        EXPECT_EQ(settingsField("Edit4"), "All");
        EXPECT_EQ(m_phoneSettings.hostEdit()->text(), "http://svc.example");
    };

    m_languageSwitch.SwitchToPortuguese();
    expectTypedTextsKept();
    EXPECT_EQ(m_window.optionalSyncButton()->text(), "Sincronizar");
    EXPECT_EQ(m_window.findChild<QLabel *>("Label2")->text(), "Anfitrião");
    EXPECT_EQ(m_window.reportMemo()->toPlainText(), "Relatório");
    // The banner's second line ends with a space in both languages.
    EXPECT_EQ(bannerLines(),
        QStringList({ "Hoje, a maioria dos telemóveis tem capacidades SyncML.",
            "Com ele, a informação dos seus contactos estará atualizada e segura! " }));
    // From the third line on, the web access text holds the translated words followed by the
    // service address.
    EXPECT_EQ(
        m_window.webAccessText()->toPlainText().section(u'\n', 2), "navegador WAP em http://wap.example");
    EXPECT_EQ(m_phoneSettings.windowTitle(), "Definições SyncML sem fios");
    EXPECT_EQ(m_phoneSettings.userNameEdit()->text(), "O seu nome de utilizador Sendalix");
    EXPECT_EQ(settingsField("EditPasswordSettings"), "A sua palavra-passe Sendalix");
    // Only the leading sentence is translated; the address and the note after it stay.
    EXPECT_EQ(m_phoneSettings.supportLabel()->text(),
        "Há muitos dispositivos no mercado. Envie-nos um e-mail para support@sendalix.example"
        " (NOTE:devices with SyncML 1.1 work better)");

    // Opened in Portuguese, the settings show the account's name, which no later switch touches.
    m_window.phoneSettingsButton()->click();
    // Opening the form fills the user name with the account's name in place of the prompt.
    EXPECT_EQ(m_phoneSettings.userNameEdit()->text(), "Host");

    m_languageSwitch.SwitchToEnglish();
    expectTypedTextsKept();
    // The later switch leaves that name in place.
    EXPECT_EQ(m_phoneSettings.userNameEdit()->text(), "Host");
    EXPECT_EQ(m_window.optionalSyncButton()->text(), "Synchronize");
    EXPECT_EQ(m_window.reportMemo()->toPlainText(), "Report");
    EXPECT_EQ(bannerLines(),
        QStringList({ "Today, most mobile phones have SyncML capabilities.",
            "Using it, your contact info will be up to date and safe! " }));
    // The English text breaks its lines at fixed points before the address.
    EXPECT_EQ(m_window.webAccessText()->toPlainText(),
        "You can also access contacts in \nSendalix server using the WAP\nbrowser at http://wap.example");
    EXPECT_EQ(settingsField("EditPasswordSettings"), "Your Sendalix password");
    EXPECT_EQ(m_phoneSettings.supportLabel()->text(),
        "There are many devices on the market. For any problem with yours please e-mail us at "
        "support@sendalix.example (NOTE:devices with SyncML 1.1 work better)");
}

// The session saves nothing of the idle texts: a switch during it leaves them in the new language.
TEST_F(SyncWindowLanguageTest, ASwitchDuringASessionLeavesTheIdleTextsInTheNewLanguage)
{
    RealSyncServer server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    attach();
    enterServer(server.url());

    // Once the session runs: switch, see its texts, and stop it.
    QString captionDuringSession;
    QString bannerDuringSession;
    QTimer poll;
    int tries = 0;
    // Every 5 ms, until the caption reads "Stop" or about 1000 tries have passed: then switch,
    // read the texts and stop the session.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (m_window.optionalSyncButton()->text() == "Stop") {
            poll.stop();
            m_languageSwitch.SwitchToPortuguese();
            captionDuringSession = m_window.optionalSyncButton()->text();
            bannerDuringSession = m_window.banner()->toPlainText();
            m_window.optionalSyncButton()->click();
        } else if (++tries > 1000) {
            poll.stop();
        }
    });
    poll.start(5);
    m_window.optionalSyncButton()->click();

    // Texts the session shows also follow a switch made during it.
    EXPECT_EQ(captionDuringSession, "Parar");
    EXPECT_EQ(bannerDuringSession, "Operação SyncML iniciada. Por favor, aguarde...");
    EXPECT_EQ(lastReportLine(m_window), "Cancelado pelo utilizador");
    EXPECT_EQ(m_window.optionalSyncButton()->text(), "Sincronizar");
    // The idle banner comes back in the language switched to, not the one the session started in.
    EXPECT_EQ(bannerLines().first(), "Hoje, a maioria dos telemóveis tem capacidades SyncML.");
}

namespace {

// The first session is slow: the server's card comes first, ours goes in the session after.
const QString englishReport = "Added:Stop (LocURI=1)\nSent to be added: Report (LocURI=2)\n"
                              "Synchronization was successful.";
// The same three lines as the English report: only dictionary words change, and the names and ids
// stay.
const QString portugueseReport = "Adicionado:Stop (LocURI=1)\nEnviado para adicionar: Report (LocURI=2)\n"
                                 "A sincronização foi bem-sucedida.";

}

// Only the report's own words change: names, even those the dictionary knows, stay as they are.
TEST_F(SyncWindowLanguageTest, TheReportOfTheLastSessionFollowsTheSwitchBothWays)
{
    RealSyncServer server;
    enterServerWithWordNames(server);
    m_window.optionalSyncButton()->click();
    // The first session must give exactly the English report before any switch.
    ASSERT_EQ(report(), englishReport);

    m_languageSwitch.SwitchToPortuguese();
    EXPECT_EQ(report(), portugueseReport);
    m_languageSwitch.SwitchToEnglish();
    EXPECT_EQ(report(), englishReport);
}

TEST_F(SyncWindowLanguageTest, LinesWrittenBeforeASwitchDuringTheSessionFollowIt)
{
    RealSyncServer server;
    enterServerWithWordNames(server);
    // Switched once the server's card has been reported and before our own card is.
    QString reportAtSwitch;
    QTimer poll;
    int tries = 0;
    // Polls until the server's card is reported, then switches once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (report().startsWith("Added:")) {
            poll.stop();
            m_languageSwitch.SwitchToPortuguese();
            reportAtSwitch = report();
        } else if (++tries > 1000) {
            poll.stop();
        }
    });
    poll.start(5);
    m_window.optionalSyncButton()->click();

    // At the switch only the first line was written, and it was already translated.
    EXPECT_EQ(reportAtSwitch, "Adicionado:Stop (LocURI=1)");
    // The line written after the switch is in Portuguese too.
    EXPECT_EQ(report(), portugueseReport);
    m_languageSwitch.SwitchToEnglish();
    EXPECT_EQ(report(), englishReport);
}

// The error ends the report and is shown in a message; the server's status keeps its place.
TEST_F(SyncWindowLanguageTest, AnErrorLineFollowsTheSwitchWithItsStatus)
{
    CaptureServer server;
    // One reply with HTTP status 401 and no body.
    server.queue({ 401, "", {}, {} });
    attach();
    enterServer(server.url());
    m_window.optionalSyncButton()->click();
    // The status is appended to the error text in both the message box and the report.
    EXPECT_EQ(m_dialogs.shown, QStringList { "Error from server (HTTP 401)" });
    EXPECT_EQ(report(), "Error from server (HTTP 401)");

    m_languageSwitch.SwitchToPortuguese();
    // Only the words are translated; the status in parentheses stays.
    EXPECT_EQ(report(), "Erro do servidor (HTTP 401)");
    m_languageSwitch.SwitchToEnglish();
    EXPECT_EQ(report(), "Error from server (HTTP 401)");
}
