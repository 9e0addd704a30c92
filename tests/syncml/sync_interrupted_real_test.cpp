#include "qt_printers.h"
#include "sync_engine_real_fixture.h"

#include <QFile>
#include <QProcess>

namespace {

QByteArray serverCard(const QByteArray &name, const QByteArray &mobile)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;" + name + ";;;\r\nFN:" + name + "\r\nTEL;CELL:" + mobile
        + "\r\nEND:VCARD\r\n";
}

}

// Sessions that do not end well, and slow ones: a local change counts as delivered only once the
// server acknowledged it.
class SyncInterruptedRealTest : public SyncEngineRealTest {
protected:
    // Two contacts known to both sides after a good session.
    void syncAnaAndBob()
    {
        m_server.writeCard("bob.vcf", serverCard("Bob", "555"));
        addLocal("Ana", "913");
        sync();
        ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
        nextSecond();
    }

    QString serverFileOf(const QString &name) const
    {
        const QMap<QString, QString> stored = m_server.readCards();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it->startsWith(name + " / "))
                return it.key();
        }
        return {};
    }
};

// Stopped before its package went, and killed within it: the edit made before reaches the server
// in the next session, and nothing is doubled.
TEST_F(SyncInterruptedRealTest, AnEditBeforeAnInterruptedSessionReachesTheServer)
{
    syncAnaAndBob();
    ASSERT_TRUE(m_contacts.ChangeContact(localContact("Ana"), { "Ana", "9130", {}, {} }));
    onReport = [this](const QString &line) {
        if (line.startsWith("Sent to be"))
            m_engine->requestCancel();
    };
    sync();
    ASSERT_EQ(m_report.last(), "Canceled by the user") << m_report.join('\n').toStdString();
    onReport = nullptr;
    nextSecond();

    ASSERT_TRUE(m_contacts.ChangeContact(localContact("Bob"), { "Bob", "5550", {}, {} }));
    nextSecond();
    m_contacts.Close();
    QStringList arguments { "--kill-in-package", m_folder.path(), m_server.url() };
    QStringList all { card("Ana", "9130"), card("Bob", "5550") };
    for (int i = 0; i < 300; ++i) {
        arguments << QString("Contact %1").arg(i);
        all << card(arguments.last(), "900");
    }
    QProcess runner;
    runner.start(SYNC_RUNNER, arguments);
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit);

    openContacts();
    newProgramRun();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    EXPECT_FALSE(m_report.join('\n').contains("Sent to be replaced: Contact "))
        << "the session turned slow";
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));
}

// A slow sync (here the user's choice) pairs the cards and must not drop what changed on either
// side since the last good session.
TEST_F(SyncInterruptedRealTest, EditsOnBothSidesSurviveASlowSync)
{
    syncAnaAndBob();
    m_server.writeCard("carla.vcf", serverCard("Carla", "777"));
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    nextSecond();

    ASSERT_TRUE(m_contacts.ChangeContact(localContact("Ana"), { "Ana", "9131", {}, {} }));
    m_server.writeCard(serverFileOf("Bob"), serverCard("Bob", "5551"));
    addLocal("Dora", "915");
    nextSecond();
    sync(true);
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    const QStringList all = sorted({ card("Ana", "9131"), card("Bob", "5551"), card("Carla", "777"),
        card("Dora", "915") });
    EXPECT_EQ(localCards(), all) << m_report.join('\n').toStdString();
    EXPECT_EQ(serverCards(), all) << m_report.join('\n').toStdString();

    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    EXPECT_EQ(m_report, QStringList { "Synchronization was successful." });
}

// The change store lost (a new PC holding the same contacts, a deleted or damaged file): the
// server's cards are paired with the contacts they stand for, nothing is doubled on either side,
// and the server's cards keep their structured name, address and photo.
TEST_F(SyncInterruptedRealTest, ALostChangeStoreDoublesNothing)
{
    QStringList all;
    for (int i = 0; i < 500; ++i) {
        const QByteArray n = QByteArray::number(i);
        m_server.writeCard("c" + QString::number(i) + ".vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Family" + n + ";Given;Middle;;\r\nFN:Given Middle Family" + n
                + "\r\nTEL;CELL:" + QByteArray::number(930000000 + i) + "\r\nADR;HOME:;;Street " + n
                + ";Lisboa;;1000;PT\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n");
        all << card("Given Middle Family" + QString::number(i), QString::number(930000000 + i));
    }
    sync();
    ASSERT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    ASSERT_EQ(localCards(), sorted(all));

    nextSecond();
    ASSERT_TRUE(QFile::remove(m_store->path()));
    newProgramRun();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));
    const QString first = m_server.cardText("c7.vcf");
    for (const char *kept : { "Family7;Given;Middle", "Street 7", "PHOTO" })
        EXPECT_TRUE(first.contains(kept)) << kept << " in\n" << first.toStdString();

    // The contacts are the server's items again: an edit goes as such.
    nextSecond();
    ASSERT_TRUE(m_contacts.ChangeContact(localContact("Given Middle Family7"), { "Given Middle Family7", "1", {}, {} }));
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    EXPECT_EQ(m_server.readCards().value("c7.vcf"), card("Given Middle Family7", "1"));
    EXPECT_EQ(m_server.readCards().size(), 500);
}
