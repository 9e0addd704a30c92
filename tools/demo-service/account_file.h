#pragma once

#include <QList>
#include <QString>
#include <optional>

// Accounts handed to the demo service at start: "user:password", one a line in a file that only
// its owner may read (blank lines and lines starting with "#" are skipped).
struct AccountFile {
    struct Entry {
        QString user;
        QString password;
    };

    static std::optional<Entry> parse(const QString &line);
    // nullopt with a reason when the file cannot be read, is open to others or holds a bad line.
    static std::optional<QList<Entry>> read(const QString &path, QString *error);
};
