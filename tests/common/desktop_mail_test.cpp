/*
 * Tests that Desktop::handOverMail runs the xdg-email it finds on PATH and returns that program's
 * exit status, or -1 when PATH holds no such program. The fixture writes a shell script into a
 * temporary folder and puts that folder first on PATH. It points TEST_MAIL_ARGS at a file the
 * script fills with one argument per line, and TearDown restores the saved PATH. The expected
 * argument order is subject, body, attachments, then recipients.
 */
#include "desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts a stand-in xdg-email first on PATH: it records its arguments and exits with the status it
// is told to, as the real one does after handing the mail over.
class MailHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PATH is saved before it is changed so TearDown can put it back for the tests that
        // follow.
        m_path = qgetenv("PATH");
        QFile script(m_bin.filePath(QStringLiteral("xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TEST_MAIL_ARGS\"\n"
                     "exit \"$TEST_MAIL_STATUS\"\n");
        script.close();
        // Owner read and execute only; without the execute bit the shell would not run it and no
        // program would be found.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("TEST_MAIL_ARGS", m_bin.filePath(QStringLiteral("arguments")).toLocal8Bit());
        // The script's folder goes in front so it is found before any installed xdg-email.
        usePath(m_bin.path().toLocal8Bit() + ':' + m_path);
    }
    void TearDown() override { usePath(m_path); }

    static void usePath(const QByteArray &path) { qputenv("PATH", path); }
    // Each line the script wrote is one argument it was given, in the order given.
    QStringList arguments() const
    {
        QFile file(m_bin.filePath(QStringLiteral("arguments")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_bin;
    QTemporaryDir m_empty;
    QByteArray m_path;
};

}

TEST_F(MailHandOverTest, PassesTheMailAndReturnsTheExitStatus)
{
    const Desktop::Mail mail { { QStringLiteral("José <jose@example.org>"),
                                   QStringLiteral("bea@example.org") },
        QStringLiteral("Férias"), QStringLiteral("Olá"), { QStringLiteral("/photos/a.jpg") } };
    // A zero and a nonzero status must both come back unchanged; the arguments file is rewritten
    // on each run, so the check below sees the last call.
    for (const int status : { 0, 4 }) {
        qputenv("TEST_MAIL_STATUS", QByteArray::number(status));
        EXPECT_EQ(Desktop::instance().handOverMail(mail), status);
    }
    // Recipients come last and are passed as given, with a display name and angle brackets kept in
    // one argument.
    EXPECT_EQ(arguments(),
        QStringList({ QStringLiteral("--subject"), QStringLiteral("Férias"), QStringLiteral("--body"),
            QStringLiteral("Olá"), QStringLiteral("--attach"), QStringLiteral("/photos/a.jpg"),
            QStringLiteral("José <jose@example.org>"), QStringLiteral("bea@example.org") }));
}

TEST_F(MailHandOverTest, AMissingMailProgramIsMinusOne)
{
    // PATH now names only an empty folder, so no xdg-email is found; an empty Mail is enough since
    // nothing runs.
    usePath(m_empty.path().toLocal8Bit());
    EXPECT_EQ(Desktop::instance().handOverMail({}), -1);
}
