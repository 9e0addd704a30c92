#pragma once

#include <QByteArray>

// A zip archive built in memory with every entry stored as is, so a target can place the
// bytes it is given inside a workbook and reach the XML readers instead of the zip checks.
class StoredZip {
public:
    void add(const QByteArray &name, const QByteArray &content);
    // The whole archive: the entries, their directory and its end record.
    QByteArray bytes() const;

private:
    QByteArray m_entries;
    QByteArray m_directory;
    quint16 m_count = 0;
};
