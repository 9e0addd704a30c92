#pragma once

#include <QByteArray>
#include <QString>

// What the contact tables in a data folder hold, read without changing them: the number of
// contacts and a digest of every row of both tables, so two folders can be told apart.
struct TablesSummary {
    qint64 contacts = 0;
    QByteArray digest; // empty when the folder holds no readable table

    static TablesSummary of(const QString &dataFolder);
    bool sameRowsAs(const TablesSummary &other) const { return digest == other.digest; }
};
