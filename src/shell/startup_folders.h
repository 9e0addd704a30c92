#pragma once

#include <QString>

// The folders beside the executable that start-up prepares. startingUp exists exactly while a
// start-up is in progress, so a crash during loading leaves it behind.
class StartupFolders {
public:
    explicit StartupFolders(QString appFolder);

    // smsSendalixDatabase, created when missing.
    void createDatabaseFolder() const;
    // On the first run: ContactsSendalixDatabase with a copy of every file of initialDatabase.
    void copyInitialDatabase() const;
    void markStartingUp() const;
    void clearStartingUp() const;

    QString path(const QString &name) const;

private:
    QString m_appFolder;
};
