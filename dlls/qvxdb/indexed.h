// The base of a table with lookups: builds each lookup when first asked
// for and keeps the built ones up to date as rows change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qvxdb/keyindex.h"

namespace qvxdb {

// Keeps a table's lookups up to date as rows change. Each lookup is built
// when it is first asked for (Use) and then follows every change, so that
// opening a table to read it builds none, and a change that checks a host
// key builds no MAC lookup. The derived table names its lookups (Indexes())
// and hears when one was built or took a row anew (Built, Moved).
template <class Derived>
struct Indexed {
    KeyIndex& Use(KeyIndex& index) {
        if (index.built) {
            return index;
        }
        Derived& self = Self();
        index.Reset(self.rows.size());
        // In batches: the slots of a batch are fetched while the next keys
        // are computed.
        constexpr size_t kBatch = 16;
        uint32_t tags[kBatch];
        KeyIndex::Key keys[kBatch];
        size_t count = 0;
        auto flush = [&] {
            for (size_t j = 0; j < count; ++j) {
                index.Add(tags[j], keys[j]);
            }
            count = 0;
        };
        self.rows.ForEach([&](uint32_t tag) {
            keys[count] = index.KeyOf(tag);
            index.Prefetch(keys[count]);
            tags[count++] = tag;
            if (count == kBatch) {
                flush();
            }
        });
        flush();
        index.built = true;
        self.Built(index);
        return index;
    }

    // The changes of rows, by tag.
    void Appended(uint32_t tag) {
        for (KeyIndex* index : Self().Indexes()) {
            if (index->built) {
                index->Add(tag);
                Self().Moved(*index, tag);
            }
        }
    }
    void Replace(uint32_t tag, std::string_view row) {
        Derived& self = Self();
        bool moves[kMost] = {};
        size_t k = 0;
        for (KeyIndex* index : self.Indexes()) {
            moves[k] = index->built && !index->Keeps(tag, row.data());
            if (moves[k++]) {
                index->Remove(tag);
            }
        }
        self.rows.Replace(tag, row);
        k = 0;
        for (KeyIndex* index : self.Indexes()) {
            if (moves[k++]) {
                index->Add(tag);
                self.Moved(*index, tag);
            }
        }
    }
    void Erase(uint32_t tag) {
        Derived& self = Self();
        for (KeyIndex* index : self.Indexes()) {
            if (index->built) {
                index->Remove(tag);
            }
        }
        if (self.rows.Erase(tag)) {
            Retagged();
        }
    }
    void InsertAt(size_t position, std::string_view row) {
        Derived& self = Self();
        if (position == self.rows.size()) {
            Appended(self.rows.Append(row));
            return;
        }
        self.rows.InsertRetagging(position, row);
        Retagged();
    }

private:
    static constexpr size_t kMost = 2;  // lookups of one table
    Derived& Self() { return static_cast<Derived&>(*this); }
    // The lookups name rows by their old tags: each is built again when
    // next asked for.
    void Retagged() {
        for (KeyIndex* index : Self().Indexes()) {
            index->built = false;
        }
    }
};

}  // namespace qvxdb
