// The real program on an X display of its own, driven as a user drives it: an image mail goes out
// through Sendalix to a mail server that never answers the message, and the program is closed
// while it waits, by its window's close button or by the system.
#include "app_folder.h"
#include "contact_store.h"
#include "demo_service_process.h"
#include "mail_peers.h"
#include "stored_contact_names.h"
#include "virtual_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>

namespace {

const QString account = QStringLiteral("demo");
const QString password = QStringLiteral("sendalix-demo");
const QString recipient = QStringLiteral("bea@example.org");
constexpr int windowWaitMs = 30000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class ClosingDuringDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.running()) << qPrintable(m_display.error());
        ASSERT_TRUE(m_names.running()) << qPrintable(m_names.error());
        ASSERT_TRUE(m_stall.running()) << qPrintable(m_stall.error());
        ASSERT_TRUE(m_service.running()) << qPrintable(m_service.error());
        readLayout();
        makeProgramFolder();
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess> &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString folderFile(const QString &name) const { return m_folder.filePath(name); }

    // Where the program's controls lie on this display (see layout_probe.cpp).
    void readLayout()
    {
        QProcess probe;
        probe.setProcessEnvironment(displayEnvironment());
        probe.start(QStringLiteral(LAYOUT_PROBE), {});
        ASSERT_TRUE(probe.waitForFinished(windowWaitMs));
        for (const QString &line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split(u'\n')) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 3)
                m_layout[parts[0]] = QPoint(parts[1].toInt(), parts[2].toInt());
        }
        ASSERT_EQ(m_layout.size(), 5u) << probe.readAllStandardError().toStdString();
    }

    // The program with its data files, one contact, the service and mail peers in its settings.
    void makeProgramFolder()
    {
        m_program = folderFile(QStringLiteral("SendalixContactManager"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_BINARY), m_program));
        for (const char *name : { "inglPort.tra", "countryNameAndPrefixes.txt" })
            ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/") + name, folderFile(name)));
        ASSERT_TRUE(writeFile(folderFile(QStringLiteral("SendalixService.ini")),
            // Mail goes out through the exchanger of the sender's domain: the stalling server.
            QStringLiteral("[General]\nServiceBaseUrl=%1\nExtraCaFile=%2\nMailNameServer=127.0.0.1\n"
                           "MailNameServerPort=%3\nMailSmtpPort=%4\nMailDomain1=stalling.test\n")
                .arg(m_service.baseUrl(), m_service.certificatePath())
                .arg(m_names.port())
                .arg(m_stall.port())
                .toUtf8()));
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(30, 120, 200));
        ASSERT_TRUE(photo.save(folderFile(QStringLiteral("photo.png"))));
        const QString running = AppFolder::path();
        AppFolder::setPath(m_folder.path());
        {
            ContactStore store;
            store.OpenContactTables();
            store.BuildMembershipCache();
            store.BuildContactCache();
            ASSERT_TRUE(store
                            .AppendContact({ QStringLiteral("Bea Lima"), "913345678", "351", "Portugal" },
                                QStringLiteral("Family"))
                            .has_value());
            store.Close();
        }
        AppFolder::setPath(running);
    }

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folderFile(QStringLiteral("config")));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.remove(QStringLiteral("SENDALIX_AUTOSTART"));
        return environment;
    }

    // Settings without a service user name: the sign-in window asks for one.
    bool writeSettings() const
    {
        return writeFile(folderFile(QStringLiteral("SendalixSMS.ini")),
            "English\r\n0\r\n14540253\r\n912\r\n351\r\n\r\n\r\n\r\n\r\n\r\n7\r\n3\r\n");
    }

    QProcess &start()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = displayEnvironment();
        environment.insert(QStringLiteral("SENDALIX_AUTOSTART"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        process->start(m_program, {});
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    bool xdotool(const QStringList &arguments) { return m_display.xdotool(arguments); }

    bool clickAt(QPoint at, const char *button = "1")
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) })
            && xdotool({ QStringLiteral("click"), QString::fromLatin1(button) });
    }

    // Keys go to the window that has the input focus, as typed on a keyboard.
    bool typeInto(quint32 window, const QString &text, const QString &thenKey)
    {
        return xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) })
            && xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text })
            && xdotool({ QStringLiteral("key"), thenKey });
    }

    // E-mail > To this contact in the pop-up of the row. A pop-up that opened late on a busy
    // machine missed the pointer: it is closed and opened again.
    quint32 openMailWindowFromThePopup(QProcess &program, QPoint row)
    {
        const QPoint entry = row + m_layout.at(QStringLiteral("mailEntry"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            clickAt(row, "3");
            QTest::qWait(700);
            xdotool({ QStringLiteral("mousemove"), QString::number(entry.x()), QString::number(entry.y()) });
            QTest::qWait(700);
            // The entry's own menu opened under the pointer and takes the keys.
            xdotool({ QStringLiteral("key"), QStringLiteral("Down") });
            QTest::qWait(300);
            xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
            if (const quint32 mail
                = m_display.waitForWindow(program.processId(), QStringLiteral("^Send E-mail"), 5000))
                return mail;
            xdotool({ QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape") });
        }
        return 0;
    }

    // From the list's pop-up to the mail server: the mail to the contact, addressed, sent through
    // Sendalix after signing in, until the server holds it waiting for the answer.
    void startDeliveryThatStalls(QProcess &program)
    {
        const qsizetype stalledBefore = m_stall.stalledMessageFiles().size();
        const quint32 main
            = m_display.waitForWindow(program.processId(), QStringLiteral("^Sendalix SMS"), windowWaitMs);
        ASSERT_NE(main, 0u) << "the main window did not show";
        const QPoint origin = m_display.geometry(main).topLeft();
        ASSERT_TRUE(clickAt(origin + m_layout.at(QStringLiteral("listTab"))));
        const QPoint row = origin + m_layout.at(QStringLiteral("firstRow"));
        ASSERT_TRUE(clickAt(row));

        // The contact has no address yet: its row waits for one to be typed.
        const quint32 mail = openMailWindowFromThePopup(program, row);
        ASSERT_NE(mail, 0u) << "the mail window did not show";
        QTest::qWait(500);
        ASSERT_TRUE(typeInto(mail, recipient, QStringLiteral("Return")));
        const QPoint mailOrigin = m_display.geometry(mail).topLeft();
        ASSERT_TRUE(clickAt(mailOrigin + m_layout.at(QStringLiteral("addAttachment"))));
        const quint32 files
            = m_display.waitForWindow(program.processId(), QStringLiteral("^Add Attachment"), windowWaitMs);
        ASSERT_NE(files, 0u) << "the file window did not show";
        QTest::qWait(500);
        ASSERT_TRUE(typeInto(files, folderFile(QStringLiteral("photo.png")), QStringLiteral("Return")));
        QTest::qWait(500);
        ASSERT_TRUE(clickAt(mailOrigin + m_layout.at(QStringLiteral("sendBySendalix"))));

        const quint32 login
            = m_display.waitForWindow(program.processId(), QStringLiteral("^Sendalix Login"), windowWaitMs);
        ASSERT_NE(login, 0u) << "the sign-in window did not show";
        QTest::qWait(300);
        ASSERT_TRUE(typeInto(login, account, QStringLiteral("Tab")));
        ASSERT_TRUE(typeInto(login, password, QStringLiteral("Return")));

        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_stall.stalledMessageFiles().size() > stalledBefore; }, windowWaitMs))
            << "the mail did not reach the server";
        const QByteArray message = readFile(m_stall.stalledMessageFiles().last());
        EXPECT_TRUE(message.contains("photo.png")) << "the image is not in the mail:\n"
                                                   << message.left(800).toStdString();
        EXPECT_NE(m_display.waitForWindow(program.processId(), QStringLiteral("wait"), 1000), 0u)
            << "no progress window while the mail goes out";
    }

    enum class Ending { CloseButton, TerminationSignal };

    // Ends the program while its mail waits on the server: it is gone within 5 s, what it saved
    // stays, and the next start shows its window.
    void endDuringDelivery(Ending ending)
    {
        ASSERT_TRUE(writeSettings());
        QProcess &program = start();
        startDeliveryThatStalls(program);
        if (HasFatalFailure())
            return;

        QElapsedTimer clock;
        clock.start();
        if (ending == Ending::CloseButton) {
            const quint32 main
                = m_display.waitForWindow(program.processId(), QStringLiteral("^Sendalix SMS"), 1000);
            ASSERT_TRUE(m_display.askToClose(main));
        } else {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        }
        ASSERT_TRUE(program.waitForFinished(10000))
            << "the program is still running 10 s after it was told to end\n"
            << program.readAllStandardError().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        // What was saved stays: the contact, and the settings written at the end.
        EXPECT_EQ(StoredContactNames(m_folder.path()), QStringList { QStringLiteral("Bea Lima") });
        const QByteArray settings = readFile(folderFile(QStringLiteral("SendalixSMS.ini")));
        EXPECT_TRUE(settings.startsWith("English\r\n")) << settings.constData();
        EXPECT_EQ(settings.count("\r\n"), 12);
        EXPECT_FALSE(QDir(folderFile(QStringLiteral("startingUp"))).exists());

        // Nothing is left behind to take the next start's place.
        QProcess &next = start();
        EXPECT_NE(
            m_display.waitForWindow(next.processId(), QStringLiteral("^Sendalix SMS"), windowWaitMs), 0u)
            << "the next start shows no window";
        EXPECT_FALSE(next.waitForFinished(1000));
        ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
        ASSERT_TRUE(next.waitForFinished(10000));
        EXPECT_EQ(next.exitCode(), 0);
    }

    VirtualDisplay m_display;
    TestNameServer m_names { { QStringLiteral("mx-host=stalling.test,stall.mail.test,10"),
        QStringLiteral("host-record=stall.mail.test,127.0.0.1") } };
    TestMailSink m_stall { QStringLiteral("StallAfterData") };
    DemoServiceProcess m_service { { account + u':' + password } };
    QTemporaryDir m_folder;
    QString m_program;
    std::map<QString, QPoint> m_layout;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}

TEST_F(ClosingDuringDeliveryTest, TerminationSignalEndsTheProgramAtOnceAndTheNextStartShowsItsWindow)
{
    endDuringDelivery(Ending::TerminationSignal);
}

TEST_F(ClosingDuringDeliveryTest, CloseButtonEndsTheProgramAtOnceAndTheNextStartShowsItsWindow)
{
    endDuringDelivery(Ending::CloseButton);
}
