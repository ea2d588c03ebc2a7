// The lookup of rows by one field (keyindex.h).
#include "qvxdb/keyindex.h"

#include <string>

#include "os/keyhash.h"
#include "os/text.h"

namespace qvxdb {

// Finds an open table's rows by the value of one field. An open-addressing table holds one slot
// per value, and links kept per tag chain the rows of a value in rising tag order; First enters
// the chain through its slot. Add and Remove change slot and links together. Grow keeps at least
// half of the slots empty so that a probe ends, and Vacate closes gaps so that it does not end too
// early.
void KeyIndex::Reset(size_t expected) {
    size_t capacity = 16;
    // The capacity stays a power of two, which Mask() needs, and at least twice the values: 100
    // expected values get 256 slots.
    while (capacity < expected * 2) {
        capacity *= 2;
    }
    m_slots.assign(capacity, Slot{});
    m_links.assign(m_rows.Tags(), Link{});
    m_count = 0;
}

uint32_t KeyIndex::First(std::string_view text) const {
    const uint32_t key = HashText(text);
    for (size_t i = HomeOf(key) & Mask();; i = (i + 1) & Mask()) {
        const Slot& slot = m_slots[i];
        if (slot.first == kNoRow) {
            return kNoRow;
        }
        // Two texts can share a 32-bit hash, so a match is confirmed on the text of the value's
        // first row.
        if (slot.key == key && os::EqualsNoCaseAscii(TextOf(m_rows.Row(slot.first)), text)) {
            return slot.first;
        }
    }
}

uint32_t KeyIndex::First(uint32_t number) const {
    for (size_t i = HomeOf(number) & Mask();; i = (i + 1) & Mask()) {
        const Slot& slot = m_slots[i];
        // A number is its own key, so no row has to be read. An empty slot's first is kNoRow, the
        // answer for an unknown value.
        if (slot.first == kNoRow || slot.key == number) {
            return slot.first;
        }
    }
}

bool KeyIndex::Keeps(uint32_t tag, const char* newRow) const {
    const char* row = m_rows.Row(tag);
    // A row that the filter newly lets in or shuts out has to move even if its value stays the
    // same.
    if (m_admits && m_admits(row) != m_admits(newRow)) {
        return false;
    }
    return m_text ? os::EqualsNoCaseAscii(TextOf(row), TextOf(newRow))
                  : NumberOf(row) == NumberOf(newRow);
}

void KeyIndex::Add(uint32_t tag, const Key& key) {
    if (m_admits && !m_admits(m_rows.Row(tag))) {
        return;
    }
    if (tag >= m_links.size()) {
        m_links.resize(size_t(tag) + 1);
    }
    // Growing moves slots, so it comes before the slot is looked up. With 16 slots the ninth value
    // doubles them: (8 + 1) * 2 is 18.
    if ((m_count + 1) * 2 > m_slots.size()) {
        Grow();
    }
    Slot& slot = m_slots[SlotOf(tag, key)];
    Link& link = m_links[tag];
    if (slot.first == kNoRow) {
        slot = Slot{key.value, tag, tag};
        link = Link{kNoRow, kNoRow};
        ++m_count;
        return;
    }
    uint32_t before = kNoRow;  // the neighbours the row goes between
    uint32_t after = kNoRow;
    if (tag > slot.last) {
        before = slot.last;
    } else if (tag < slot.first) {
        after = slot.first;
    } else {
        // The tag lies strictly between first and last, so the walk ends. For tag 7 among 2, 5, 9,
        // 12, low goes to 5 and high to 9; then the next after 5 is 9, and 7 goes between them.
        for (uint32_t low = slot.first, high = slot.last;;) {
            const uint32_t up = m_links[low].next;
            if (up > tag) {
                before = low;
                after = up;
                break;
            }
            low = up;
            const uint32_t down = m_links[high].prev;
            if (down < tag) {
                before = down;
                after = high;
                break;
            }
            high = down;
        }
    }
    link = Link{before, after};
    (before == kNoRow ? slot.first : m_links[before].next) = tag;
    (after == kNoRow ? slot.last : m_links[after].prev) = tag;
}

void KeyIndex::Remove(uint32_t tag) {
    // A row that was never added, or that the filter turned away, has kOut here and nothing to
    // unlink.
    if (tag >= m_links.size() || m_links[tag].prev == kOut) {
        return;
    }
    const size_t at = SlotOf(tag, KeyOf(tag));
    Slot& slot = m_slots[at];
    Link& link = m_links[tag];
    (link.prev == kNoRow ? slot.first : m_links[link.prev].next) = link.next;
    (link.next == kNoRow ? slot.last : m_links[link.next].prev) = link.prev;
    link = Link{};
    if (slot.first == kNoRow) {
        Vacate(at);
    }
}

uint32_t KeyIndex::HashText(std::string_view text) {
    // Texts that differ in ASCII case only must hash alike: the bytes are
    // folded first, on the stack for every text a key field can hold.
    char stack[64];
    std::string heap;
    char* folded = stack;
    if (text.size() > sizeof stack) {
        heap.resize(text.size());
        folded = heap.data();
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        folded[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    const uint64_t hash = os::HashBytes(folded, text.size());
    return uint32_t(hash ^ (hash >> 32));
}

size_t KeyIndex::SlotOf(uint32_t tag, const Key& key) const {
    const char* row = m_rows.Row(tag);
    for (size_t i = key.home & Mask();; i = (i + 1) & Mask()) {
        const Slot& slot = m_slots[i];
        if (slot.first == kNoRow) {
            return i;
        }
        if (slot.key == key.value &&
            (!m_text || os::EqualsNoCaseAscii(TextOf(m_rows.Row(slot.first)), TextOf(row)))) {
            return i;
        }
    }
}

void KeyIndex::Vacate(size_t at) {
    --m_count;
    for (size_t next = (at + 1) & Mask();; next = (next + 1) & Mask()) {
        const Slot& slot = m_slots[next];
        if (slot.first == kNoRow) {
            break;
        }
        // With 16 slots, a gap at 14 and a slot at 1, home 15 stays, as its probe starts past the
        // gap, while home 13 must move or the gap would hide it.
        const size_t home = HomeOf(slot.key) & Mask();
        // The slot may move to the gap unless its home lies after the
        // gap, up to the slot itself (cyclically).
        const bool stays = at <= next ? (home > at && home <= next) : (home > at || home <= next);
        if (!stays) {
            m_slots[at] = slot;
            at = next;
        }
    }
    m_slots[at] = Slot{};
}

void KeyIndex::Grow() {
    std::vector<Slot> old = Spares<std::vector<Slot>>::Take();
    old.assign(m_slots.begin(), m_slots.end());
    m_slots.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        // The values are already distinct, so each slot takes the next free place with no text
        // compared. Links go by tag and stay valid.
        if (slot.first != kNoRow) {
            size_t i = HomeOf(slot.key) & Mask();
            while (m_slots[i].first != kNoRow) {
                i = (i + 1) & Mask();
            }
            m_slots[i] = slot;
        }
    }
    Spares<std::vector<Slot>>::Give(std::move(old));
}

}  // namespace qvxdb
