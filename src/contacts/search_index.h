#pragma once

#include "contact_cache.h"
#include "contact_records.h"
#include "number_map.h"
#include "text_search.h"

#include <QStringView>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// The contact texts the list search compares (name and country as the list shows them, prefix,
// number), folded once as a search that ignores accents reads them and kept one after another
// in a block per field. A keystroke then scans four blocks instead of folding every contact's
// texts again. It follows the contact cache: built in slices at idle moments after the cache
// was built (or whole at the first search that comes before), then changed contact by contact.
class SearchIndex
{
public:
    // The four searches, in the order name, country, prefix, number.
    using Searches = std::array<const TextSearch *, 4>;

    // Forgets everything (the contact cache was built again): built anew at the next search.
    void invalidate();
    // The cache's contact changed or was added (nothing to do for a contact the build has yet
    // to reach).
    void update(qint64 number, const ContactRef &contact);
    void remove(qint64 number);

    // Whether the searches can be answered here: at least one is not empty and none of them
    // compares accents.
    static bool canAnswer(const Searches &searches);
    // Builds from the cache when needed; false when the texts do not fit the index.
    bool prepare(const ContactCache &contacts);
    // Goes on building over about `numbers` contact numbers of the cache; true when nothing
    // is left to do (built, or the texts do not fit). The cache may change between calls, as
    // long as every change is passed to update() or remove().
    bool buildSome(const ContactCache &contacts, size_t numbers);
    bool isBuilt() const { return m_built; }
    // Marks the contacts every non-empty search finds; read with found().
    void search(const Searches &searches);
    bool found(qint64 number) const;

private:
    // One field's texts: distinct texts share one copy while they repeat often.
    class Column
    {
    public:
        void clear();
        void reserve(size_t rows);
        bool append(QStringView text);
        // ANDs into rows whether each row's text holds needle.
        void match(QStringView needle, std::vector<char> &rows) const;

    private:
        std::vector<char16_t> m_block;       // distinct folded texts one after another
        std::vector<quint32> m_valueStarts{0}; // where each distinct text starts, then the end
        std::vector<quint32> m_rowValues;    // each row's text
        struct Hash
        {
            using is_transparent = void;
            size_t operator()(std::u16string_view key) const noexcept { return std::hash<std::u16string_view>{}(key); }
        };
        std::unordered_map<std::u16string, quint32, Hash, std::equal_to<>> m_known;
        qint64 m_seen = 0;
        bool m_sharing = true;
    };

    bool add(qint64 number, const ContactRef &contact);
    void forget(qint64 number);

    bool passedInBuild(qint64 number) const { return number >= 0 && size_t(number) < m_buildPosition; }

    bool m_built = false;
    size_t m_buildPosition = 0;    // where a build in slices goes on in the cache
    Column m_columns[4];
    NumberMap<quint32> m_rowOf;    // each contact's current row
    quint32 m_rows = 0;            // rows in the blocks, those replaced or removed included
    qint64 m_deadRows = 0;
    std::vector<char> m_found;     // the last search's result, by row
};
