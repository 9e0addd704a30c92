/*
 * Finds the end record by searching backward from its latest possible start through 0xFFFF comment
 * bytes.
 */
#include "zip_layout.h"

qsizetype ZipLayout::Reader::findEnd() const
{
    const qsizetype lowest = qMax<qsizetype>(0, m_bytes.size() - endSize - 0xFFFF);
    for (qsizetype at = m_bytes.size() - endSize; at >= lowest; --at) {
        if (u32(at) == endSignature)
            return at;
    }
    return -1;
}
