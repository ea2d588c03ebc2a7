// A lookup of an open table's rows by the value of one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "os/keyhash.h"
#include "qvxdb/fields.h"
#include "qvxdb/packedrows.h"
#include "qvxdb/rowpositions.h"
#include "qvxdb/spares.h"

namespace qvxdb {

// The rows of each value of one field, in table order: texts compared
// without regard to ASCII case, numbers as they are. Each value has a slot
// of open addressing with its first and last row, and each row the links to
// the previous and next row of its value, all in flat arrays, so that
// indexing 100,000 panels allocates no node per panel and a close frees a
// few arrays. Rows are named by tag; a row added in the middle of its
// value's rows is placed by walking in from both ends, so rows changed in
// order or in reverse cost no walk.
class KeyIndex {
public:
    // Which rows the index holds: all, or those `admits` lets in.
    using Admits = bool (*)(const char* row);

    KeyIndex(const PackedRows& rows, const std::vector<FieldSpec>& specs, size_t field,
             Admits admits = nullptr)
        : m_rows(rows),
          m_specs(specs),
          m_field(field),
          m_text(specs[field].type == FieldSpec::kText),
          m_admits(admits),
          m_slots(Spares<std::vector<Slot>>::Take()),
          m_links(Spares<std::vector<Link>>::Take()) {}
    ~KeyIndex() {
        Spares<std::vector<Slot>>::Give(std::move(m_slots));
        Spares<std::vector<Link>>::Give(std::move(m_links));
    }
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    bool built = false;  // set by its table once every row is in

    // Empties the index, sized for `expected` values.
    void Reset(size_t expected);
    // The first row of the value, or kNoRow.
    uint32_t First(std::string_view text) const;
    uint32_t First(uint32_t number) const;
    // The next row of the same value, or kNoRow.
    uint32_t Next(uint32_t tag) const { return m_links[tag].next; }
    // A row's value as a slot holds it (a number itself, a text's keyed
    // hash) and the hash of its home slot.
    struct Key {
        uint32_t value;
        uint32_t home;
    };
    Key KeyOf(uint32_t tag) const { return KeyOfValue(ValueOf(m_rows.Row(tag))); }
    // Whether a new content of the row keeps it under the same value.
    bool Keeps(uint32_t tag, const char* newRow) const;
    // Asks for the slot of a key to be in the cache by the time Add looks at
    // it: an index of 100,000 panels is larger than the cache.
    void Prefetch(const Key& key) const { __builtin_prefetch(&m_slots[key.home & Mask()], 1); }

    void Add(uint32_t tag) { Add(tag, KeyOf(tag)); }
    // key is KeyOf(tag).
    void Add(uint32_t tag, const Key& key);
    // Takes the row out; it must still hold the value it was added under.
    void Remove(uint32_t tag);

private:
    static constexpr uint32_t kOut = kNoRow - 1;  // a link's prev: the row is not held
    struct Slot {
        uint32_t key = 0;
        uint32_t first = kNoRow;  // kNoRow: empty
        uint32_t last = kNoRow;
    };
    struct Link {
        uint32_t prev = kOut;
        uint32_t next = kNoRow;
    };

    static uint32_t HashText(std::string_view text);
    size_t Mask() const { return m_slots.size() - 1; }
    std::string_view TextOf(const char* row) const { return TextAt(row, m_specs, m_field); }
    uint32_t NumberOf(const char* row) const { return NumberAt(row, m_specs, m_field); }
    uint32_t ValueOf(const char* row) const {
        return m_text ? HashText(TextOf(row)) : NumberOf(row);
    }
    // Where a value's slot is looked for first, masked by the caller. Values
    // come from files others write, so both hashes are keyed at random per
    // process (os/keyhash.h): no set of keys worked out beforehand shares a
    // home slot more than any other set does.
    uint32_t HomeOf(uint32_t value) const {
        return m_text ? value : uint32_t(os::HashNumber(value));
    }
    Key KeyOfValue(uint32_t value) const { return Key{value, HomeOf(value)}; }
    // The slot of the row's value, or the empty one where it would go.
    size_t SlotOf(uint32_t tag, const Key& key) const;
    // Empties a slot, moving back the slots after it that would no longer
    // be found past the gap.
    void Vacate(size_t at);
    void Grow();

    const PackedRows& m_rows;
    const std::vector<FieldSpec>& m_specs;
    const size_t m_field;
    const bool m_text;
    const Admits m_admits;
    std::vector<Slot> m_slots;
    std::vector<Link> m_links;  // per tag
    size_t m_count = 0;         // slots in use
};

}  // namespace qvxdb
