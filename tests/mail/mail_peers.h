#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A name server on loopback (dnsmasq) answering only from the records it is given, on a free port.
class TestNameServer {
public:
    // Lines of dnsmasq configuration (mx-host=..., host-record=...).
    explicit TestNameServer(const QStringList &records);
    ~TestNameServer();
    TestNameServer(const TestNameServer &) = delete;
    TestNameServer &operator=(const TestNameServer &) = delete;

    bool running() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }

private:
    bool start(const QString &config, int port);

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// An SMTP server on loopback (aiosmtpd) that keeps each accepted message, on a free port of
// 127.0.0.1 or on the given address and port. The handler (a class of smtp_sink.py) decides how it
// answers.
class TestMailSink {
public:
    explicit TestMailSink(const QString &handler = QStringLiteral("SaveToFolder"),
        const QString &address = QStringLiteral("127.0.0.1"), int port = 0);
    ~TestMailSink();
    TestMailSink(const TestMailSink &) = delete;
    TestMailSink &operator=(const TestMailSink &) = delete;

    bool running() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The received messages' files, oldest first.
    QStringList messageFiles() const;
    // The messages of deliveries a stalling handler holds waiting for their answer, oldest first.
    QStringList stalledMessageFiles() const;
    // The envelope recipients of a received message.
    QStringList envelopeRecipients(const QString &messageFile) const;
    void clear();

private:
    QStringList filesEndingIn(const QString &suffix) const;

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A port on 127.0.0.1 free for both TCP and UDP at the moment of asking.
int FreeLoopbackPort();
// What Python's mail parser makes of a message file (see parse_message.py), as JSON.
QByteArray ParsedMessage(const QString &messageFile);
