#pragma once

#include <QString>
#include <QStringView>

// Finds typed text inside a value the way contact search does on phones: without regard to case
// (full Unicode case folding: "ß" matches "SS", "ς" matches "Σ"), and without regard to accents
// when the typed text has none ("angela" finds "Ángela"; "ángela" does not find "Angela").
class TextSearch
{
public:
    explicit TextSearch(const QString &typed = {});

    bool isEmpty() const { return m_needle.isEmpty(); }
    bool foundIn(QStringView value) const;
    // Whether accents are ignored (none were typed); the typed text as it is compared.
    bool ignoresAccents() const { return m_ignoreAccents; }
    const QString &needle() const { return m_needle; }
    // A value as a search that ignores accents compares it; valid until the next call on this
    // thread. foundIn() is then the same as finding needle() in it.
    static QStringView foldedIgnoringAccents(QStringView value);

private:
    bool m_ignoreAccents = true;
    QString m_needle; // the typed text folded
};
