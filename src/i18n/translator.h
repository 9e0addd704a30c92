#pragma once

#include <QString>

// The single lookup every user-visible text passes through. sourceIsEnglish is true for every
// literal of the code; componentName only tells the translator where a window text comes from.
QString Translate(const QString &text, bool sourceIsEnglish = true, const QString &componentName = {});
