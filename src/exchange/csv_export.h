#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ContactStore;

// Writes the rows the contact list holds, in its order, as a ";" CSV file of five fields:
// name, group, mobile number, country prefix and country name, under a translated header.
// Fields are quoted as RFC 4180 does, so that a value can neither add a field nor a line.
class CsvExport {
public:
    static const QStringList &fieldNames();
    // One field as written: in double quotes (a quote inside doubled) when it holds ";", a quote
    // or a line break; with an apostrophe before it when it starts like a spreadsheet formula
    // ("=", "@", "+", "-", a tab or a carriage return, perhaps after apostrophes), except a number
    // such as "+351 912 000 001".
    static QString field(const QString &text);
    // A field of a file this export wrote, as it was before its guard.
    static QString unguarded(const QString &written);
    // Whether column names are the header this export writes, in English or Portuguese.
    static bool isOwnHeader(const QStringList &names);
    // A line of fields.
    static QString line(const QStringList &fields);
    // Windows-1252 with CR LF; when some text needs letters the code page lacks, the whole file
    // is UTF-8 with a byte order mark instead, so that no letter is lost.
    static QByteArray encode(const QStringList &lines);
    // Replaces the file at path; false with the reason when it cannot be written.
    static bool write(ContactStore &store, const QString &path, QString *error);
};
