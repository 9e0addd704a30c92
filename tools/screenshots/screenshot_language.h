#pragma once

#include <functional>

#include <QString>

class QWidget;

// Brings a freshly built window to the given interface language before it is photographed, the
// way the language switch walks it. Returns false when that language cannot be shown.
bool ShowInLanguage(QWidget *window, const QString &language);

// Runs work with the given interface language in force, so that texts code sets while it runs
// (through Translate) come out in that language: for windows whose texts are composed by code.
void RunInLanguage(const QString &language, const std::function<void()> &work);
