/*
 * Lists the folder part of a path pattern and keeps the entries whose names match its last part,
 * once that part has been turned into an anchored regular expression.
 */
#include "matching_entries.h"

#include <QRegularExpression>

namespace {

bool hasWildCards(const QString &name)
{
    return name.contains('*') || name.contains('?');
}

// Only "*" and "?" are wild; every other character stands for itself.
QRegularExpression nameExpression(const QString &name)
{
    // A plain name becomes an escaped, anchored pattern, so its dots and brackets match only
    // themselves.
    if (!hasWildCards(name))
        return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name)));
    // "*.*" becomes "*", so names without a dot match too.
    const QString wild = name == "*.*" ? QStringLiteral("*") : name;
    QString pattern;
    for (const QChar c : wild) {
        if (c == '*')
            pattern += ".*";
        else if (c == '?')
            pattern += '.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(
        QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption);
}

}

QFileInfoList MatchingEntries(const QString &pattern, QDir::Filters filters)
{
    const qsizetype slash = pattern.lastIndexOf('/');
    const QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
    const QString name = pattern.mid(slash + 1);
    // A pattern ending in a slash names no entry and gives an empty list.
    if (name.isEmpty())
        return {};
    const QRegularExpression expression = nameExpression(name);
    QFileInfoList result;
    // Dot and dot-dot are always left out; sorting by name gives the result its order.
    const QFileInfoList entries = QDir(folder).entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (expression.match(entry.fileName()).hasMatch())
            result << entry;
    }
    return result;
}
