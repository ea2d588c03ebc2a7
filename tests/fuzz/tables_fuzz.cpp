// Fuzzes the panel, group and reservation tables with whole file contents,
// opened as each of the three: every record is read, found again by its key
// (host key, MAC address, group or reservation ID) and replaced by itself,
// the group tree is walked, records are inserted and deleted, and the table
// is saved and reopened. Besides crashes, hangs and leaks (the sanitizers),
// it stops when a find gives another record than the first with that key,
// a replacement is refused or accepted against the key rule, the first
// child or next sibling of a group differs from the table's order, the tree
// walk visits a group twice, or the reopened table differs from the one
// saved. What it expects is worked out in one pass over the records (hash
// maps), so the time of a run grows with the input as the tables' own does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/fileio.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using fuzzsupport::Die;

std::string FieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// A saved text has each CR or LF as a blank; everything else comes back.
void Blank(char* field, size_t width) {
    for (size_t i = 0; i < width && field[i]; ++i) {
        if (field[i] == '\r' || field[i] == '\n') {
            field[i] = ' ';
        }
    }
}

QVXDB_HOST_DATA AsSaved(QVXDB_HOST_DATA r) {
    Blank(r.Name, sizeof r.Name);
    Blank(r.HostKey, sizeof r.HostKey);
    Blank(r.MacAddress, sizeof r.MacAddress);
    Blank(r.FtpUser, sizeof r.FtpUser);
    Blank(r.FtpPassword, sizeof r.FtpPassword);
    Blank(r.Comment1, sizeof r.Comment1);
    Blank(r.Comment2, sizeof r.Comment2);
    Blank(r.Comment3, sizeof r.Comment3);
    Blank(r.PluginId, sizeof r.PluginId);
    Blank(r.Custom1, sizeof r.Custom1);
    Blank(r.Custom2, sizeof r.Custom2);
    return r;
}

QVXDB_GROUP_DATA AsSaved(QVXDB_GROUP_DATA r) {
    Blank(r.Name, sizeof r.Name);
    return r;
}

QVXDB_RESERVE_DATA AsSaved(QVXDB_RESERVE_DATA r) {
    Blank(r.Title, sizeof r.Title);
    Blank(r.Path, sizeof r.Path);
    Blank(r.Host, sizeof r.Host);
    return r;
}

// One table kind behind the same calls.
template <class Record>
struct Api {
    QVXDB_HANDLE (*open)(const char*);
    int (*save)(QVXDB_HANDLE, const char*);
    int (*close)(QVXDB_HANDLE);
    int (*count)(QVXDB_HANDLE);
    int (*get)(QVXDB_HANDLE, int, Record*);
    int (*set)(QVXDB_HANDLE, int, const Record*);
    int (*remove)(QVXDB_HANDLE, int);
};

template <class Record>
std::vector<Record> ReadAll(const Api<Record>& api, QVXDB_HANDLE table) {
    const int count = api.count(table);
    if (count < 0) {
        Die("a count failed");
    }
    std::vector<Record> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::memset(&records[size_t(i)], 0xA5, sizeof(Record));
        if (!api.get(table, i, &records[size_t(i)])) {
            Die("a record within the count cannot be read");
        }
    }
    return records;
}

// Saves, reopens and compares; the second save must give the same bytes.
template <class Record>
void CheckSaveAndReopen(const Api<Record>& api, QVXDB_HANDLE table,
                        const std::vector<Record>& records) {
    const std::string first = fuzzsupport::PathOf("first.csv");
    const std::string second = fuzzsupport::PathOf("second.csv");
    if (!api.save(table, first.c_str())) {
        Die("a table cannot be saved");
    }
    QVXDB_HANDLE again = api.open(first.c_str());
    if (!again) {
        Die("a saved table cannot be opened again");
    }
    std::vector<Record> back = ReadAll(api, again);
    if (back.size() != records.size()) {
        Die("the reopened table has another number of records");
    }
    for (size_t i = 0; i < back.size(); ++i) {
        Record expected = AsSaved(records[i]);
        if (std::memcmp(&back[i], &expected, sizeof(Record)) != 0) {
            Die("a reopened record differs from the one saved");
        }
    }
    if (!api.save(again, second.c_str())) {
        Die("a reopened table cannot be saved");
    }
    std::string a, b;
    if (!os::ReadWholeFile(first, a) || !os::ReadWholeFile(second, b) || a != b) {
        Die("saving a reopened table changed the file");
    }
    api.close(again);
}

// Deletes every third record of the table, from the last; the records left.
template <class Record>
std::vector<Record> DeleteEveryThird(const Api<Record>& api, QVXDB_HANDLE table,
                                     const std::vector<Record>& records) {
    for (size_t i = records.size(); i-- > 0;) {
        if (i % 3 == 1 && !api.remove(table, int(i))) {
            Die("a record cannot be deleted");
        }
    }
    std::vector<Record> left;
    left.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (i % 3 != 1) {
            left.push_back(records[i]);
        }
    }
    return left;
}

// The first index of each value (folded host key, MAC address, ID) and how
// many records hold it.
struct FirstOf {
    struct Entry {
        int first;
        int count;
    };
    std::unordered_map<std::string, Entry> entries;

    template <class Records, class Value>
    FirstOf(const Records& records, Value value) {
        entries.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            auto [it, added] = entries.try_emplace(value(records[i]), Entry{int(i), 0});
            ++it->second.count;
        }
    }
    int First(const std::string& value) const {
        auto it = entries.find(value);
        return it == entries.end() ? -1 : it->second.first;
    }
    int Count(const std::string& value) const {
        auto it = entries.find(value);
        return it == entries.end() ? 0 : it->second.count;
    }
};

std::string KeyOf(const QVXDB_HOST_DATA& r) {
    return FieldText(r.HostKey, sizeof r.HostKey);
}
std::string MacOf(const QVXDB_HOST_DATA& r) {
    return FieldText(r.MacAddress, sizeof r.MacAddress);
}
std::string FoldedKeyOf(const QVXDB_HOST_DATA& r) {
    return os::AsciiLower(KeyOf(r));
}
std::string FoldedMacOf(const QVXDB_HOST_DATA& r) {
    return os::AsciiLower(MacOf(r));
}

void CheckHostFinds(QVXDB_HANDLE table, const std::vector<QVXDB_HOST_DATA>& records) {
    const FirstOf keys(records, FoldedKeyOf);
    const FirstOf macs(records, FoldedMacOf);
    for (const QVXDB_HOST_DATA& r : records) {
        if (QVXDB_FindHost(table, KeyOf(r).c_str(), nullptr) != keys.First(FoldedKeyOf(r))) {
            Die("a host key finds another record than the first with it");
        }
        const std::string mac = MacOf(r);
        if (!mac.empty() &&
            QVXDB_FindHostByMac(table, mac.c_str(), nullptr) != macs.First(FoldedMacOf(r))) {
            Die("a MAC address finds another record than the first with it");
        }
    }
}

void FuzzHosts(const std::string& path) {
    const Api<QVXDB_HOST_DATA> api{QVXDB_OpenHostTable, QVXDB_SaveHostTable, QVXDB_CloseHostTable,
                                   QVXDB_GetHostCount,  QVXDB_GetHost,       QVXDB_SetHost,
                                   QVXDB_DeleteHost};
    QVXDB_HANDLE table = QVXDB_OpenHostTable(path.c_str());
    if (!table) {
        return;
    }
    std::vector<QVXDB_HOST_DATA> records = ReadAll(api, table);
    CheckHostFinds(table, records);
    // A record may replace itself unless another record holds its key.
    const FirstOf keys(records, FoldedKeyOf);
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string folded = FoldedKeyOf(records[i]);
        const bool shared = !folded.empty() && keys.Count(folded) > 1;
        if (bool(QVXDB_SetHost(table, int(i), &records[i])) == shared) {
            Die("replacing a panel by itself broke the host key rule");
        }
    }
    // An insert at the front moves every record; the lookups must follow.
    QVXDB_HOST_DATA extra{};
    std::snprintf(extra.HostKey, sizeof extra.HostKey, "fuzz-%zu", records.size());
    if (keys.First(extra.HostKey) < 0) {
        if (!QVXDB_InsertHost(table, 0, &extra)) {
            Die("a panel with a new key was refused");
        }
        records.insert(records.begin(), extra);
        CheckHostFinds(table, records);
        if (!QVXDB_DeleteHost(table, 0)) {
            Die("a panel cannot be deleted");
        }
        records.erase(records.begin());
        CheckHostFinds(table, records);
    }
    CheckSaveAndReopen(api, table, records);
    // The lookups must follow the gaps deletions leave.
    records = DeleteEveryThird(api, table, records);
    CheckHostFinds(table, records);
    QVXDB_CloseHostTable(table);
}

// The first child and next sibling of every group from one pass over the
// records: the groups of each parent ID in table order, a group that names
// itself as parent passed over.
void CheckGroupTree(QVXDB_HANDLE table, const std::vector<QVXDB_GROUP_DATA>& records) {
    std::unordered_map<uint32_t, std::vector<int>> children;
    std::vector<std::pair<uint32_t, size_t>> place(records.size());  // parent, index in its list
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<int>& list = children[records[i].ParentId];
        place[i] = {records[i].ParentId, list.size()};
        list.push_back(int(i));
    }
    // The first of `list` from `from` on that is not the group `skip`.
    auto firstFrom = [&](const std::vector<int>& list, size_t from, uint32_t skip) {
        for (size_t k = from; k < list.size(); ++k) {
            if (records[size_t(list[k])].GroupId != skip) {
                return list[k];
            }
        }
        return -1;
    };
    static const std::vector<int> none;
    auto listOf = [&](uint32_t parent) -> const std::vector<int>& {
        auto it = children.find(parent);
        return it == children.end() ? none : it->second;
    };
    if (QVXDB_GetFirstChildGroup(table, -1) != firstFrom(listOf(0), 0, 0)) {
        Die("the first top-level group is not the first in the table");
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const uint32_t id = records[i].GroupId;
        if (QVXDB_GetFirstChildGroup(table, int(i)) != firstFrom(listOf(id), 0, id)) {
            Die("a group's first child is not its first in the table");
        }
        const auto [parent, k] = place[i];
        if (QVXDB_GetNextSiblingGroup(table, int(i)) != firstFrom(listOf(parent), k + 1, parent)) {
            Die("a group's next sibling is not the next in the table");
        }
    }
    // The walk from the top reaches each group at most once.
    std::vector<int> visits(records.size(), 0);
    std::vector<int> stack{QVXDB_GetFirstChildGroup(table, -1)};
    size_t steps = 0;
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (int g = at; g >= 0; g = QVXDB_GetNextSiblingGroup(table, g)) {
            if (size_t(g) >= records.size() || ++visits[size_t(g)] > 1 ||
                ++steps > records.size()) {
                Die("the group tree walk visits a group twice");
            }
            stack.push_back(QVXDB_GetFirstChildGroup(table, g));
        }
    }
}

void FuzzGroups(const std::string& path) {
    const Api<QVXDB_GROUP_DATA> api{
        QVXDB_OpenGroupTable, QVXDB_SaveGroupTable, QVXDB_CloseGroupTable, QVXDB_GetGroupCount,
        QVXDB_GetGroup,       QVXDB_SetGroup,       QVXDB_DeleteGroup};
    QVXDB_HANDLE table = QVXDB_OpenGroupTable(path.c_str());
    if (!table) {
        return;
    }
    std::vector<QVXDB_GROUP_DATA> records = ReadAll(api, table);
    for (size_t i = 0; i < records.size(); ++i) {
        if (QVXDB_FindGroup(table, records[i].GroupId, nullptr) != int(i)) {
            Die("a group ID finds another group");  // IDs are unique in an opened table
        }
        if (!QVXDB_SetGroup(table, int(i), &records[i])) {
            Die("a group cannot replace itself");
        }
    }
    CheckGroupTree(table, records);
    QVXDB_GROUP_DATA extra{};
    if (QVXDB_InsertGroup(table, 0, &extra)) {
        if (extra.GroupId == 0 || QVXDB_FindGroup(table, extra.GroupId, nullptr) != 0) {
            Die("an inserted group did not get a new ID");
        }
        QVXDB_DeleteGroup(table, 0);
    }
    CheckSaveAndReopen(api, table, records);
    records = DeleteEveryThird(api, table, records);
    CheckGroupTree(table, records);
    QVXDB_CloseGroupTable(table);
}

std::string IdText(const QVXDB_RESERVE_DATA& r) {
    return std::to_string(r.Id);
}

void FuzzReservations(const std::string& path) {
    const Api<QVXDB_RESERVE_DATA> api{QVXDB_OpenReserveTable,  QVXDB_SaveReserveTable,
                                      QVXDB_CloseReserveTable, QVXDB_GetReserveCount,
                                      QVXDB_GetReserve,        QVXDB_SetReserve,
                                      QVXDB_DeleteReserve};
    QVXDB_HANDLE table = QVXDB_OpenReserveTable(path.c_str());
    if (!table) {
        return;
    }
    std::vector<QVXDB_RESERVE_DATA> records = ReadAll(api, table);
    const FirstOf ids(records, IdText);
    for (size_t i = 0; i < records.size(); ++i) {
        if (QVXDB_FindReserve(table, records[i].Id, nullptr) != ids.First(IdText(records[i]))) {
            Die("a reservation ID finds another record than the first with it");
        }
        if (!QVXDB_SetReserve(table, int(i), &records[i])) {
            Die("a reservation cannot replace itself");
        }
    }
    // A new reservation gets an unused ID, unless the largest one is taken.
    const bool full = ids.Count(std::to_string(INT32_MAX)) > 0;
    QVXDB_RESERVE_DATA extra{};
    if (bool(QVXDB_InsertReserve(table, -1, &extra)) == full) {
        Die("a reservation without an ID was refused, or given one past the largest");
    }
    if (!full) {
        if (ids.Count(IdText(extra)) > 0) {
            Die("a new reservation got an ID in use");
        }
        QVXDB_DeleteReserve(table, int(records.size()));
    }
    CheckSaveAndReopen(api, table, records);
    QVXDB_CloseReserveTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("tables");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("table.csv", data, size);
    FuzzHosts(path);
    FuzzGroups(path);
    FuzzReservations(path);
    return 0;
}
