#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The service's arguments by field number (2 to 16); a missing number is an empty field.
using ServiceArgs = QMap<int, QString>;

// A value of the service's form: Windows-1252 bytes (a character it cannot hold becomes "?"),
// every byte but letters, digits, "-", "_", "." and "~" written as "%" and two upper-case hex digits.
QByteArray EncodeFormValue(const QString &text);

// The body of one request: h1 the operation, then h2..h16 in ascending order, empty fields left
// out. h4 gets "@" and the language name appended unless it already holds an "@".
QByteArray BuildServiceForm(const QString &operation, const ServiceArgs &args, const QString &language);

// The body of the real-time poll: always the four fields, empty ones included.
QByteArray BuildRealtimeForm(const QString &user, const QString &password, const QString &language);
