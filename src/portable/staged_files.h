#pragma once

#include <QString>
#include <QStringList>

// Puts the files of a staging folder in their places in a destination, all or none: each file
// the destination already has is first moved aside, and a failure moves everything back.
// Staging, destination and aside are on one file system, so every move is a rename.
class StagedFiles {
public:
    StagedFiles(QString staging, QString destination, QString aside);

    // The relative paths of the staged files.
    QStringList files() const;
    // Moves aside also these destination files (relative paths), which nothing replaces.
    void alsoSetAside(const QStringList &relativePaths) { m_alsoAside = relativePaths; }
    // False when a move failed; the destination is then as it was.
    bool commit();

private:
    bool move(const QString &from, const QString &to);
    void rollBack();

    QString m_staging;
    QString m_destination;
    QString m_aside;
    QStringList m_alsoAside;
    QList<std::pair<QString, QString>> m_done; // moves made, to undo in reverse
    QStringList m_madeFolders; // folders the moves made, outermost first
};
