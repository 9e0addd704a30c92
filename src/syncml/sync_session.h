#pragma once

#include <QList>
#include <QString>
#include <utility>

// A line of the report as the program composes it: its own words, kept untranslated so the line
// can follow a language switch, then what follows them (a name, an id, a server's status or a
// system's reason), which no language touches.
struct SyncReportLine {
    QString key;
    QString tail = {};

    // The line in the language in force.
    QString text() const;
    bool operator==(const SyncReportLine &) const = default;
};

// The state of the synchronisation that runs or last ran; one per program run.
struct SyncSession {
    static inline const QString version = QStringLiteral("1.1");
    // "./devinf" and the version without its "."
    static inline const QString devInfAddress = QStringLiteral("./devinf11");
    static inline const QString sourcePrefix = QStringLiteral("SendalixContactManager:");

    // Server values, set by the caller before a session starts.
    QString hostAddress; // as entered, "http://" or "https://"
    QString userName;
    QString password;
    QString databaseName; // a server Sync may replace it during a session
    int port = 80; // 443 for a secure connection
    bool groupLimited = false;

    // Kept in the settings file; the caller loads and saves them. A session replaces the device
    // number by the installation's own identity from the change store.
    QString deviceNumber;
    int localIdCounter = 0;

    // Per session.
    QString targetAddress; // Target LocURI of our headers: the host, then the server's RespURI
    int sessionNumber = 0; // not stored: 0 at program start
    int messageNumber = 0;
    int commandNumber = 0;
    int messagesBegun = 0;
    bool sendCredentials = true;
    QString authenticatedAs; // empty until the server accepted the first message
    QString serverMsgID;
    QString serverTarget;
    QString serverSource; // without any "?session=" or "?sessionid=" part
    int serverMaxMsgSize = 0; // from the last answer's header; 0 when it gave none
    // Why the session ends, as the user reads it (already translated); empty while none.
    QString errorText;
    SyncReportLine errorLine; // the same, untranslated
    bool cancelRequested = false;
    QList<std::pair<QString, QString>> mapEntries; // (server item id, local id)

    bool isAuthenticated() const { return !authenticatedAs.isEmpty(); }
    // What our headers name as their Source: the prefix, the user and, once known, the device, so
    // that installations sharing an account are distinct devices to the server.
    QString deviceSource() const;
    static QString DeviceSource(const QString &user, const QString &device);

    // A new session: the next session number, message counters at 0, credentials on, target
    // the host, and nothing left of the last session's answer, failure or cancellation.
    void StartSession();
    // The session fails for this reason: errorLine, and errorText in the language in force.
    void setError(const SyncReportLine &line);
    // The counter's current value as a local id; the counter then advances.
    QString TakeLocalId();
    // The counter advances; its new value, after the device number, is the anchor.
    QString MakeNextAnchor();
};
