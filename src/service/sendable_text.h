#pragma once

#include <QString>

// The service carries Windows-1252 text: any other character would arrive as "?". Before such a
// text goes out the user is told which characters these are and chooses to send it with them
// replaced, or to go back and edit. True when the text may be sent.
bool ConfirmSendableText(const QString &text);

// The text as the service receives it: every character it cannot carry is a "?".
QString TextAsSent(const QString &text);
