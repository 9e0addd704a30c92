#pragma once

#include <QDateTime>
#include <QString>

class QRandomGenerator;

// Small text, number, date and file helpers shared by every subsystem.

int Min(int a, int b);
int Max(int a, int b);

// Decimal text, right-aligned with leading blanks to at least width characters.
QString IntText(qint64 value, int width = 0);
// The characters from the 1-based position to the end.
QString TextFrom(const QString &text, int position);
// Drops leading and trailing blanks and control characters.
QString TrimText(const QString &text);
// How many UTF-16 units of text fit in maxLength without cutting a character in two.
qsizetype FittingLength(QStringView text, qsizetype maxLength);
// The start of text that fits in maxLength UTF-16 units, cut between characters, with any
// unpaired surrogate left out: what is stored is always whole characters.
QString FitText(const QString &text, qsizetype maxLength);

// Cuts the part before the first separator off text; without a separator the whole text goes.
QString SplitFirst(QString &text, const QString &separator);
// Removes the first signed number from text (and whatever precedes it); 0 when none can be read.
int TakeNumber(QString &text);

// A byte count with K, M, G or T and the unit word, e.g. "   1.5 Kbytes".
QString SizeText(qint64 bytes, const QString &unitWord);
// "YYYY-MM-DD HH:MM:SS"; such texts compare in time order as plain text.
QString DateTimeText(const QDateTime &moment);
// A new random GUID: 36 upper-case characters, 8-4-4-4-12, no braces.
QString NewGuidText();
// The same from a generator of one's own: many at once without asking the system each time.
QString NewGuidText(QRandomGenerator &source);
constexpr qsizetype guidTextLength = 36;
// The same written at out, where there is room for guidTextLength characters.
void WriteNewGuidText(QRandomGenerator &source, char16_t *out);
// A chosen user name turned into the local part of an address.
QString FoldToAddressName(const QString &name);

void PauseMs(int milliseconds);
// Size of the first entry matching path (wild cards allowed in its last part); 0 when none.
qint64 FileSizeOf(const QString &path);
