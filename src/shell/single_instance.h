#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

// One running copy per executable file. The first start holds a lock file and listens on a local
// socket, both named after a hash of the executable's full path and kept in the user's runtime
// folder; a later start of the same file asks the first to show itself and goes. A copy in another
// folder has other names and runs beside it. A lock that nobody answers for (a crashed or killed
// process, an empty file, one written on another machine) is stale and is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim { Ours, AnotherRunning, Failed };

    explicit SingleInstance(const QString &executablePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Ours: this process runs and listens for later starts. AnotherRunning: the running one has
    // been asked to show itself. Failed: errorText() names the lock or socket that failed and why.
    Claim claim();
    QString errorText() const { return m_errorText; }

    // Where the running instance listens and where its lock lives, for an executable.
    static QString serverNameFor(const QString &executablePath);
    static QString lockFilePathFor(const QString &executablePath);

Q_SIGNALS:
    // A later start of the same executable wants this one in front.
    void activationRequested();

private:
    Claim listen();
    bool askRunningToActivate() const;
    void acceptConnection();

    QString m_serverName;
    QString m_lockPath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QString m_errorText;
};
