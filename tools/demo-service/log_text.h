#pragma once

#include <QString>

// Outside text made safe for one log line: control and format characters (line breaks, terminal
// escapes, direction overrides), backslashes and double quotes are escaped, and long texts are cut.
QString LogText(const QString &text);
