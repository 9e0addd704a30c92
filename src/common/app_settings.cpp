/*
 * Reads and writes keys of the INI file beside the program, opening a new QSettings object for
 * each call.
 */
#include "app_settings.h"

#include "app_folder.h"

#include <QSettings>

namespace {
QSettings open()
{
    return QSettings(AppFolder::filePath(AppSettings::fileName), QSettings::IniFormat);
}
}

QString AppSettings::text(const QString &key, const QString &defaultValue)
{
    return open().value(key, defaultValue).toString();
}

int AppSettings::integer(const QString &key, int defaultValue)
{
    bool ok = false;
    // A missing or non-numeric value leaves ok false, so "abc" gives defaultValue.
    const int value = open().value(key).toInt(&ok);
    return ok ? value : defaultValue;
}

void AppSettings::setText(const QString &key, const QString &value)
{
    QSettings settings = open();
    settings.setValue(key, value);
    // Written to disk before returning, not left for the object's destruction.
    settings.sync();
}
