#pragma once

#include "heap_warm_up.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

// A map keyed by record numbers (contact and membership numbers). Numbers handed out one
// after another live in a vector indexed by number, found without hashing and built without
// an allocation per entry; numbers far beyond the entries held go to a hash, so a few large
// numbers never make the vector large.
template <typename T> class NumberMap
{
public:
    // Makes room for about `entries` numbers up to highest (nothing when they would not be
    // dense).
    void reserve(qint64 highest, qint64 entries)
    {
        if (highest >= 0 && highest < denseLimit(entries)) {
            m_dense.reserve(size_t(highest) + 1);
            MapInAtOnce(m_dense.data(), m_dense.capacity() * sizeof(m_dense.front()));
        }
    }

    qsizetype size() const { return m_size; }
    bool contains(qint64 number) const { return find(number) != nullptr; }

    const T *find(qint64 number) const
    {
        if (number >= 0 && size_t(number) < m_dense.size() && m_dense[size_t(number)])
            return &*m_dense[size_t(number)];
        // A number the vector has grown over since it went to the hash stays there.
        if (m_sparse.isEmpty())
            return nullptr;
        const auto it = m_sparse.constFind(number);
        return it == m_sparse.cend() ? nullptr : &*it;
    }
    T *find(qint64 number) { return const_cast<T *>(std::as_const(*this).find(number)); }

    // The entry, or a default value when there is none.
    T value(qint64 number) const
    {
        const T *found = find(number);
        return found ? *found : T();
    }

    // The entry, added empty when there is none.
    T &operator[](qint64 number)
    {
        if (T *found = find(number))
            return *found;
        ++m_size;
        if (number >= 0 && number < denseLimit(m_size)) {
            if (size_t(number) >= m_dense.size())
                m_dense.resize(size_t(number) + 1);
            return m_dense[size_t(number)].emplace();
        }
        return m_sparse[number];
    }

    void insert(qint64 number, T value) { (*this)[number] = std::move(value); }

    bool remove(qint64 number)
    {
        if (number >= 0 && size_t(number) < m_dense.size() && m_dense[size_t(number)]) {
            m_dense[size_t(number)].reset();
        } else if (!m_sparse.remove(number)) {
            return false;
        }
        --m_size;
        return true;
    }

    // Calls visit(number, entry) for every entry, in no particular order.
    template <typename F> void forEach(F &&visit) const
    {
        for (size_t number = 0; number < m_dense.size(); ++number) {
            if (m_dense[number])
                visit(qint64(number), *m_dense[number]);
        }
        for (auto it = m_sparse.cbegin(); it != m_sparse.cend(); ++it)
            visit(it.key(), it.value());
    }

    // Visits the entries from position on, about count of them (a position counts numbers,
    // held or not), and returns where to go on, or nullopt once the last entry was visited.
    // Entries added or removed between two calls are visited when they sit past position.
    template <typename F> std::optional<size_t> forEachFrom(size_t position, size_t count, F &&visit) const
    {
        const size_t end = position + std::min(count, m_dense.size() - std::min(position, m_dense.size()));
        for (; position < end; ++position) {
            if (m_dense[position])
                visit(qint64(position), *m_dense[position]);
        }
        if (position < m_dense.size())
            return position;
        for (auto it = m_sparse.cbegin(); it != m_sparse.cend(); ++it)
            visit(it.key(), it.value());
        return std::nullopt;
    }

    void clear()
    {
        m_dense.clear();
        m_sparse.clear();
        m_size = 0;
    }

private:
    // The vector may reach past the entries by this much: numbers are mostly handed out in
    // order, with gaps where records were deleted.
    static qint64 denseLimit(qint64 entries) { return 2 * entries + 1024; }

    std::vector<std::optional<T>> m_dense;
    QHash<qint64, T> m_sparse;
    qsizetype m_size = 0;
};
