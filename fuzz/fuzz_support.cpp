/*
 * Implements what the targets share: a temporary folder that aborts the run when it cannot be made
 * or written, file reads that give empty bytes on failure, the reporter behind FUZZ_CHECK, and the
 * splitter that cuts one input into messages.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

FuzzFolder::FuzzFolder()
{
    if (!m_dir.isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }
}

QString FuzzFolder::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString FuzzFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString target = path(name);
    // Parent folders are created first, so names with a slash, such as "accounts/accounts.json",
    // can be written.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(target));
        std::abort();
    }
    return target;
}

void FuzzFolder::clear() const
{
    QDir dir(m_dir.path());
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString full = dir.filePath(entry);
        // Folders are removed recursively and files one by one; the temporary folder itself stays
        // for the next input.
        QFileInfo(full).isDir() ? void(QDir(full).removeRecursively()) : void(QFile::remove(full));
    }
}

QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FuzzFail(const char *property, const char *file, int line)
{
    std::fprintf(stderr, "fuzz: property failed at %s:%d: %s\n", file, line, property);
    std::abort();
}

QList<QByteArray> FuzzMessages(const QByteArray &bytes, qsizetype maxParts)
{
    static const QByteArray separator = "\n@@@\n";
    QList<QByteArray> parts;
    // Text after the maxParts-th part is dropped: with maxParts 2, "a\n@@@\nb\n@@@\nc" gives "a"
    // and "b". Input without a separator gives one whole part, and empty input gives one empty
    // part.
    for (qsizetype from = 0; parts.size() < maxParts;) {
        const qsizetype cut = bytes.indexOf(separator, from);
        parts << bytes.mid(from, cut < 0 ? -1 : cut - from);
        if (cut < 0)
            break;
        from = cut + separator.size();
    }
    return parts;
}
