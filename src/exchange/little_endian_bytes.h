#pragma once

#include <QByteArray>
#include <QtEndian>

// Little-endian numbers read from a file's bytes, as container formats store them; callers check
// with fits() before they read past what they already know is there.
class LittleEndianBytes {
public:
    explicit LittleEndianBytes(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    bool fits(qsizetype offset, qsizetype length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_bytes.size() - length;
    }
    quint16 u16(qsizetype offset) const { return qFromLittleEndian<quint16>(m_bytes.constData() + offset); }
    quint32 u32(qsizetype offset) const { return qFromLittleEndian<quint32>(m_bytes.constData() + offset); }

protected:
    const QByteArray &m_bytes;
};
