/*
 * Checks and shapes the address and header strings used when composing and delivering mail. It
 * holds two address checks of different strictness, the sender's address and its domain, an
 * attachment's content type, and the quoting of display names.
 */
#include "mail_message.h"

#include <QFileInfo>
#include <algorithm>

// Looser than IsPlainAddress: it needs an @ somewhere and no control character, space, DEL or
// angle bracket. "x@y" passes and "a b@c" fails.
bool IsUsableAddress(const QString &address)
{
    if (!address.contains(u'@'))
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'<' || c == u'>' || c.isSpace())
            return false;
    }
    return true;
}

QString SenderAddress(const QString &userName, const QString &mailDomain)
{
    if (userName.isEmpty() || userName.contains(u'@'))
        return userName;
    return userName + u'@' + mailDomain;
}

QString MailDomainOf(const QString &sender)
{
    QString domain = sender.toLower();
    const qsizetype at = domain.indexOf(u'@');
    if (at >= 0)
        domain = domain.mid(at + 1);
    for (const QChar stop : { QChar(u'>'), QChar(u' ') }) {
        const qsizetype cut = domain.indexOf(stop);
        if (cut >= 0)
            domain.truncate(cut);
    }
    return domain;
}

QString AttachmentContentType(const QString &path)
{
    // Only the last suffix counts, so "a.tar.GZ" gives "gz".
    const QString extension = QFileInfo(path).suffix().toLower();
    // A file name may hold anything; only a plain token may go into the header.
    const bool token = std::all_of(extension.begin(), extension.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.';
    });
    // For example, "photo.JPG" gives "image/jpg", and a suffix with a space gives the generic
    // type.
    return token ? QStringLiteral("image/") + extension : QStringLiteral("application/octet-stream");
}

QString QuotedDisplayName(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    // A name without any of these characters goes out bare.
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }))
        return name;
    QString quoted = name;
    // Backslashes are doubled before quotes are escaped, so an escaping backslash is not doubled
    // again. "Smith, Ann" becomes "\"Smith, Ann\"".
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + quoted + u'"';
}

bool IsPlainAddress(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    // Exactly one @, with something on both sides of it.
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    const auto allowed = [](QStringView part, QStringView marks) {
        return std::all_of(
            part.begin(), part.end(), [&](QChar c) { return c.isLetterOrNumber() || marks.contains(c); });
    };
    return allowed(QStringView(address).left(at), u"._+-'")
        && allowed(QStringView(address).mid(at + 1), u".-");
}
