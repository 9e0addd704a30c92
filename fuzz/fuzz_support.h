#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// What every target shares: a private folder for the files an input becomes, and a check that
// stops the run with the failed property named, so libFuzzer keeps the input.
class FuzzFolder {
public:
    FuzzFolder();
    QString path(const QString &name) const;
    // Writes the bytes to the named file in the folder, replacing what was there.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Empties the folder for the next input.
    void clear() const;

private:
    QTemporaryDir m_dir;
};

QByteArray FuzzBytes(const uint8_t *data, size_t size);
// An input that stands for several messages: its parts between "\n@@@\n" lines, at most maxParts.
QList<QByteArray> FuzzMessages(const QByteArray &bytes, qsizetype maxParts);
QByteArray ReadFileBytes(const QString &path);

[[noreturn]] void FuzzFail(const char *property, const char *file, int line);

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            FuzzFail(#condition, __FILE__, __LINE__);                                                        \
    } while (false)
