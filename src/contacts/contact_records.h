#pragma once

#include <QDateTime>
#include <QString>

// One contact as the contact cache keeps it.
struct TmeuPhotosData
{
    QString Name;
    QString PhoneMobile;
    QString countryPrefix;
    QString countryName;
    QString UID;
    QString ModificationTime; // ISO 8601 local time
    QDateTime modificationTime() const { return QDateTime::fromString(ModificationTime, Qt::ISODateWithMs); }
};

// One membership row as the membership cache keeps it (text fields as the list shows them).
struct valoresDeTabelas
{
    qint64 Order = 0;
    QString Name;
    QString Group;
    QString countryName;
    QString countryPrefix;
    qint64 OrderPhotos = 0;
    QString PhoneMobile;
    bool deleted = false; // a removed row, dropped at the next compaction
};
