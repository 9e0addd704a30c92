/*
 * Turns a text file of user:password lines into entries. read checks through the open handle that
 * the file is regular, closed to group and others, and at most 1 MiB. It then passes each line
 * that is not blank and does not start with "#" to parse, stopping at the first bad one.
 */
#include "account_file.h"

#include <QFile>

#include <sys/stat.h>

namespace {
constexpr qint64 largestFile = 1024 * 1024;
}

std::optional<AccountFile::Entry> AccountFile::parse(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    // colon is -1 when there is none and 0 for an empty user, and a trailing colon leaves no
    // password. The first colon splits, so "bob:a:b" gives "bob" and "a:b".
    if (colon < 1 || colon == line.size() - 1)
        return std::nullopt;
    return Entry { line.left(colon), line.mid(colon + 1) };
}

std::optional<QList<AccountFile::Entry>> AccountFile::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Checked on the open file, so it cannot be swapped between the check and the read.
    struct stat status { };
    if (fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = QStringLiteral("%1 holds passwords and must be readable by its owner only (chmod 600)")
                     .arg(path);
        return std::nullopt;
    }
    if (status.st_size > largestFile) {
        *error = QStringLiteral("%1 is too large").arg(path);
        return std::nullopt;
    }
    QList<Entry> entries;
    int number = 0;
    for (const QByteArray &raw : file.read(largestFile).split('\n')) {
        // Skipped lines are counted too, so the reported number matches the line in the file.
        ++number;
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const auto entry = parse(line);
        if (!entry) {
            *error = QStringLiteral("%1, line %2: expected user:password").arg(path).arg(number);
            return std::nullopt;
        }
        entries << *entry;
    }
    return entries;
}
