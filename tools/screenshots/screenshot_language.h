#pragma once

#include <functional>

#include <QString>

class QWidget;

// Brings a freshly built window to the given interface language before it is photographed, the
// way the language switch walks it. Returns false when that language cannot be shown.
bool ShowInLanguage(QWidget *window, const QString &language);

// Runs compose with texts of the code (through Translate) in the language, for windows whose
// texts are all composed by code and which the language switch does not walk.
void ComposeInLanguage(const QString &language, const std::function<void()> &compose);
