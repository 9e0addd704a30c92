#include "settings_file.h"

#include "win1252.h"

#include <QFile>
#include <optional>

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Reads text values line by line and integers as blank-separated tokens, the way the file was
// always read: an integer skips blanks and line ends first, and yields 0 at the end of the file.
class LineReader {
public:
    explicit LineReader(QString text)
        : m_text(std::move(text))
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    QString readText()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
        const QString value = m_text.mid(start, qMin(m_pos - start, qsizetype(SettingsFile::maxLineBytes)));
        skipLineEnd();
        return value;
    }

    // nullopt when the token is not a decimal integer; the rest of the line is skipped otherwise.
    std::optional<int> readInteger()
    {
        while (!atEnd() && m_text.at(m_pos) <= u' ')
            ++m_pos;
        if (atEnd())
            return 0;
        const qsizetype start = m_pos;
        while (!atEnd() && m_text.at(m_pos) > u' ')
            ++m_pos;
        bool ok = false;
        const int value = m_text.mid(start, m_pos - start).toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        readText();
        return value;
    }

private:
    void skipLineEnd()
    {
        if (atEnd())
            return;
        const QChar c = m_text.at(m_pos);
        if (c == u'\r' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'\n')
            m_pos += 2;
        else if (isLineEnd(c))
            ++m_pos;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

// Twelve whole lines of the longest kind, with their line ends: no sound file is longer.
constexpr qint64 readLimit = 12 * (qint64(SettingsFile::maxLineBytes) + 2);

// The file's start as text; nullopt when it cannot be opened.
std::optional<QString> readStart(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Win1252::decode(file.read(limit));
}

// A line break inside a value would shift every later line of the file.
QString oneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

}

SettingsFile::SettingsFile(QString path, PasswordProtector protector)
    : m_path(std::move(path))
    , m_protector(std::move(protector))
{
}

bool SettingsFile::load(SettingsValues &values) const
{
    std::optional<QString> text = readStart(m_path, readLimit);
    if (!text)
        return false;
    LineReader reader(std::move(*text));

    values.language = reader.readText();
    if (!reader.readInteger() || !reader.readInteger())
        return true;
    QString *const textFields[] = { &values.yourIdNumber, &values.countryPrefix, &values.userName,
        &values.syncHost, &values.syncUser, &values.syncPassword, &values.syncDatabase };
    for (QString *field : textFields) {
        if (reader.atEnd())
            continue;
        const QString text = reader.readText();
        if (field != &values.syncPassword) {
            *field = text;
            continue;
        }
        values.syncPasswordLine = text;
        // No longer than its field takes, so that its protected form still fits in one line.
        *field = m_protector.unprotect(text).left(maxPasswordLength);
    }
    values.deviceNumber = reader.readText();
    if (const std::optional<int> counter = reader.readInteger())
        values.localIdCounter = *counter;
    return true;
}

bool SettingsFile::save(const SettingsValues &values, QString *error, bool *passwordKeptAsRead) const
{
    // A password that cannot be protected is never written readable; the line stays as it was
    // read, so an older clear-text line is not lost either.
    QString password;
    bool keptAsRead = false;
    if (!values.syncPassword.isEmpty()) {
        const std::optional<QString> protectedForm = m_protector.protect(values.syncPassword);
        keptAsRead = !protectedForm;
        password = protectedForm.value_or(oneLine(values.syncPasswordLine));
    }
    if (passwordKeptAsRead)
        *passwordKeptAsRead = keptAsRead;
    const QStringList lines = {
        oneLine(values.language),
        QString::number(values.tabIndex),
        QString::number(values.colour),
        oneLine(values.yourIdNumber),
        oneLine(values.countryPrefix),
        oneLine(values.userName),
        oneLine(values.syncHost),
        oneLine(values.syncUser),
        password,
        oneLine(values.syncDatabase),
        oneLine(values.deviceNumber),
        QString::number(values.localIdCounter),
    };
    return Win1252::writeLines(m_path, lines, error, Win1252::Replace::AtomicallyOrInPlace);
}

QString SettingsFile::firstLine(const QString &path)
{
    const std::optional<QString> text = readStart(path, maxLineBytes + 2);
    return text ? LineReader(*text).readText() : QString();
}

bool PasswordStaysBehind(const QString &settingsPath)
{
    SettingsValues values;
    return SettingsFile(settingsPath, PasswordProtector()).load(values)
        && PasswordProtector::isProtected(values.syncPasswordLine);
}
