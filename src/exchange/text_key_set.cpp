#include "text_key_set.h"

#include <QHashFunctions>
#include <algorithm>
#include <tuple>

namespace {
constexpr size_t blockChars = 32 * 1024;
constexpr size_t firstSlots = 64;
} // namespace

TextKeySet::TextKeySet()
    : m_slots(firstSlots)
    , m_seed(QHashSeed::globalSeed())
{
}

bool TextKeySet::insert(QStringView key)
{
    // Zero marks a free slot, so no key hashes to it.
    const quint32 hash = quint32(qHash(key, m_seed)) | 1u;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot &slot = m_slots[at];
        if (slot.hash == 0) {
            slot = store(key, hash);
            if (++m_count * 3 > qsizetype(m_slots.size()) * 2)
                grow();
            return true;
        }
        if (slot.hash == hash && keyAt(slot) == key)
            return false;
    }
}

QStringView TextKeySet::keyAt(const Slot &slot) const
{
    return QStringView(m_blocks[slot.block].data() + slot.offset, qsizetype(slot.length));
}

// A key goes at the end of the last block, or starts a new one (of its own size when longer than
// a block), so no block ever moves.
TextKeySet::Slot TextKeySet::store(QStringView key, quint32 hash)
{
    const size_t length = size_t(key.size());
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < length) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(blockChars, length));
    }
    std::vector<char16_t> &block = m_blocks.back();
    const Slot slot { quint32(m_blocks.size() - 1), quint32(block.size()), quint32(length), hash };
    block.insert(block.end(), key.utf16(), key.utf16() + length);
    return slot;
}

void TextKeySet::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.hash == 0)
            continue;
        size_t at = slot.hash & mask;
        while (m_slots[at].hash != 0)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

// Keys are written end to end in the order they come, so where a key was written tells when it
// came; an empty key and the one after it start at the same place, the empty one first.
TextKeySet TextKeySet::firstAdded(qsizetype count) const
{
    std::vector<Slot> used;
    used.reserve(size_t(m_count));
    for (const Slot &slot : m_slots) {
        if (slot.hash != 0)
            used.push_back(slot);
    }
    std::sort(used.begin(), used.end(), [](const Slot &a, const Slot &b) {
        return std::tie(a.block, a.offset, a.length) < std::tie(b.block, b.offset, b.length);
    });
    TextKeySet first;
    for (size_t i = 0; i < used.size() && qsizetype(i) < count; ++i)
        first.insert(keyAt(used[i]));
    return first;
}

size_t TextKeySet::bytesHeld() const
{
    size_t bytes = m_slots.capacity() * sizeof(Slot) + m_blocks.capacity() * sizeof(m_blocks.front());
    for (const std::vector<char16_t> &block : m_blocks)
        bytes += block.capacity() * sizeof(char16_t);
    return bytes;
}
