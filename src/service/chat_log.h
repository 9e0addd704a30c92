#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The lines of the chat conversation, newest first on screen, each with its time. What the users
// wrote is kept as written; only the program's own words ("You", "Waiting for an answer from")
// follow the interface language, so the whole log can be shown again after a switch.
class ChatLog {
public:
    // A notice of the program: its English words, then data (a name) shown untranslated.
    void addNotice(const QString &englishWords, const QString &data = {});
    void addOwnText(const QString &text);
    void addPartnerText(const QString &partner, const QString &text);

    // The newest line as shown now.
    QString newestLine() const;
    // Every line as shown now, newest first.
    QString text() const;

private:
    enum class Kind { Notice, Own, Partner };
    struct Line {
        QDateTime time;
        Kind kind = Kind::Notice;
        QString words; // English words of a notice, or the partner's name
        QString text; // the data of a notice, or what was written
    };

    void add(Kind kind, const QString &words, const QString &text);
    static QString shown(const Line &line);

    QList<Line> m_lines; // oldest first
};
