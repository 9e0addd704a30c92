#pragma once

#include <QString>

class QWidget;

// Brings a freshly built window to the given interface language before it is photographed, the
// way the language switch walks it. Returns false when that language cannot be shown.
bool ShowInLanguage(QWidget *window, const QString &language);
