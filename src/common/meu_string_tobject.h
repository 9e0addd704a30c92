#pragma once

#include <QMetaType>
#include <QString>

// A text attached to a list or picker entry (as the entry's data), e.g. a dialling prefix on a
// country name. The list that holds the entry is where callers look it up.
struct TmeuStringTobject {
    TmeuStringTobject(
        QString text = {}, qint32 number = 0, QString text2 = {}, qint32 number2 = 0, qint32 number3 = 0)
        : text(std::move(text))
        , number(number)
        , text2(std::move(text2))
        , number2(number2)
        , number3(number3)
    {
    }

    QString text;
    qint32 number;
    QString text2;
    qint32 number2;
    qint32 number3;
};

Q_DECLARE_METATYPE(TmeuStringTobject)
