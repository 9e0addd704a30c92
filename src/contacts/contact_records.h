#pragma once

#include "text_helpers.h"

#include <QDateTime>
#include <QString>

// The list shows at most this many characters of a name and of a country.
constexpr int listNameLength = 80;
constexpr int listCountryLength = 20;

// The part of a text the list shows (most texts are short enough to be shown whole).
inline QStringView ListedPart(QStringView text, qsizetype length)
{
    return text.size() <= length ? text : text.left(FittingLength(text, length));
}

// The contact table's fields, in their stored order.
enum ContactField { C_Ordem, C_Name, C_PhoneMobile, C_countryPrefix, C_UID, C_ModificationTime, C_countryName };

// One contact's texts, copied.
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

// One membership row as the membership cache keeps it. Its contact's texts are read from the
// contact cache by OrderPhotos, its group's name from the membership cache: one copy of each,
// always current.
struct valoresDeTabelas
{
    qint64 Order = 0;
    qint64 OrderPhotos = 0;
    quint32 group : 31 = 0;   // the group's number in the membership cache
    quint32 deleted : 1 = 0;  // a removed row, dropped at the next compaction
    quint32 previousOfContact = 0; // kept by the membership cache
};
static_assert(sizeof(valoresDeTabelas) == 24);
