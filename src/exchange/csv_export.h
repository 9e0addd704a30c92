#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ContactStore;

// Writes the rows the contact list holds, in its order, as a ";" text file of five fields:
// name, group, mobile number, country prefix and country name, under a translated header.
class CsvExport {
public:
    static const QStringList &fieldNames();
    // A line of fields; a ";" inside a field becomes "," so that no value can add a field.
    static QString line(const QStringList &fields);
    // Windows-1252 with CR LF; when some text needs letters the code page lacks, the whole file
    // is UTF-8 with a byte order mark instead, so that no letter is lost.
    static QByteArray encode(const QStringList &lines);
    // Replaces the file at path; false with the reason when it cannot be written.
    static bool write(ContactStore &store, const QString &path, QString *error);
};
