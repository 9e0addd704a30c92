#pragma once

#include "app_settings.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"

#include <QString>

// A program folder of its own with the service settings a test chooses, and scripted dialogs.
struct ServiceSettingsFixture {
    explicit ServiceSettingsFixture(const QString &baseUrl, const QString &extraCaFile = QString())
    {
        AppSettings::setText(QStringLiteral("ServiceBaseUrl"), baseUrl);
        AppSettings::setText(QStringLiteral("ServiceWebUrl"), QStringLiteral("http://sendalix.example"));
        AppSettings::setText(QStringLiteral("ExtraCaFile"), extraCaFile);
        // The loopback stand-ins speak plain HTTP.
        AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
    }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
};
