#pragma once

#include <QStringView>
#include <QtGlobal>
#include <cstdint>
#include <vector>

// A set of texts kept end to end in large blocks: a million short keys cost their characters and
// a slot each, not an allocation each, and a copy of the set is a handful of block copies.
class TextKeySet {
public:
    TextKeySet();
    // Adds key; false when an equal key is there already.
    bool insert(QStringView key);
    qsizetype size() const { return m_count; }
    // The heap memory the set holds.
    size_t bytesHeld() const;
    // A set of the first count keys added, in the order they were.
    TextKeySet firstAdded(qsizetype count) const;

private:
    struct Slot {
        quint32 block = 0;
        quint32 offset = 0;
        quint32 length = 0;
        quint32 hash = 0; // 0: the slot is free
    };

    QStringView keyAt(const Slot &slot) const;
    Slot store(QStringView key, quint32 hash);
    void grow();

    std::vector<std::vector<char16_t>> m_blocks;
    std::vector<Slot> m_slots; // a power of two, never more than two thirds full
    qsizetype m_count = 0;
    size_t m_seed;
};
