// Fuzzes the panel, group and reservation tables with whole file contents,
// opened as each of the three: every record is read, found again by its key
// (host key, MAC address, group or reservation ID) and replaced by itself,
// the group tree is walked, a record is inserted and deleted, and the table
// is saved and reopened. Besides crashes, hangs and leaks (the sanitizers),
// it stops when a find gives another record than the first with that key,
// a replacement is refused or accepted against the key rule, the tree walk
// visits a group twice, or the reopened table differs from the one saved.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

void FuzzHosts(const std::string& path) {
    const Api<QVXDB_HOST_DATA> api{QVXDB_OpenHostTable, QVXDB_SaveHostTable, QVXDB_CloseHostTable,
                                   QVXDB_GetHostCount,  QVXDB_GetHost,       QVXDB_SetHost,
                                   QVXDB_DeleteHost};
    QVXDB_HANDLE table = QVXDB_OpenHostTable(path.c_str());
    if (!table) {
        return;
    }
    std::vector<QVXDB_HOST_DATA> records = ReadAll(api, table);
    auto folded = [&](size_t i) {
        return os::AsciiLower(FieldText(records[i].HostKey, sizeof records[i].HostKey));
    };
    auto firstWith = [&](auto field, const std::string& text) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (os::AsciiLower(field(records[i])) == text) {
                return int(i);
            }
        }
        return -1;
    };
    auto keyOf = [](const QVXDB_HOST_DATA& r) { return FieldText(r.HostKey, sizeof r.HostKey); };
    auto macOf = [](const QVXDB_HOST_DATA& r) {
        return FieldText(r.MacAddress, sizeof r.MacAddress);
    };
    auto checkFinds = [&] {
        for (size_t i = 0; i < records.size(); ++i) {
            const std::string key = keyOf(records[i]);
            if (QVXDB_FindHost(table, key.c_str(), nullptr) != firstWith(keyOf, folded(i))) {
                Die("a host key finds another record than the first with it");
            }
            const std::string mac = macOf(records[i]);
            if (!mac.empty() && QVXDB_FindHostByMac(table, mac.c_str(), nullptr) !=
                                    firstWith(macOf, os::AsciiLower(mac))) {
                Die("a MAC address finds another record than the first with it");
            }
        }
    };
    checkFinds();
    // A record may replace itself unless another record holds its key.
    for (size_t i = 0; i < records.size(); ++i) {
        bool shared = false;
        for (size_t j = 0; j < records.size() && !folded(i).empty(); ++j) {
            shared = shared || (j != i && folded(j) == folded(i));
        }
        if (bool(QVXDB_SetHost(table, int(i), &records[i])) == shared) {
            Die("replacing a panel by itself broke the host key rule");
        }
    }
    // An insert at the front moves every record; the lookups must follow.
    QVXDB_HOST_DATA extra{};
    std::snprintf(extra.HostKey, sizeof extra.HostKey, "fuzz-%zu", records.size());
    if (firstWith(keyOf, extra.HostKey) < 0) {
        if (!QVXDB_InsertHost(table, 0, &extra)) {
            Die("a panel with a new key was refused");
        }
        records.insert(records.begin(), extra);
        checkFinds();
        if (!QVXDB_DeleteHost(table, 0)) {
            Die("a panel cannot be deleted");
        }
        records.erase(records.begin());
        checkFinds();
    }
    CheckSaveAndReopen(api, table, records);
    QVXDB_CloseHostTable(table);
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
    QVXDB_GROUP_DATA extra{};
    if (QVXDB_InsertGroup(table, 0, &extra)) {
        if (extra.GroupId == 0 || QVXDB_FindGroup(table, extra.GroupId, nullptr) != 0) {
            Die("an inserted group did not get a new ID");
        }
        QVXDB_DeleteGroup(table, 0);
    }
    CheckSaveAndReopen(api, table, records);
    QVXDB_CloseGroupTable(table);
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
    for (size_t i = 0; i < records.size(); ++i) {
        int first = -1;
        for (size_t j = 0; j < records.size() && first < 0; ++j) {
            first = records[j].Id == records[i].Id ? int(j) : -1;
        }
        if (QVXDB_FindReserve(table, records[i].Id, nullptr) != first) {
            Die("a reservation ID finds another record than the first with it");
        }
        if (!QVXDB_SetReserve(table, int(i), &records[i])) {
            Die("a reservation cannot replace itself");
        }
    }
    // A new reservation gets an unused ID, unless the largest one is taken.
    bool full = false;
    for (const QVXDB_RESERVE_DATA& r : records) {
        full = full || r.Id == INT32_MAX;
    }
    QVXDB_RESERVE_DATA extra{};
    if (bool(QVXDB_InsertReserve(table, -1, &extra)) == full) {
        Die("a reservation without an ID was refused, or given one past the largest");
    }
    for (const QVXDB_RESERVE_DATA& r : records) {
        if (!full && r.Id == extra.Id) {
            Die("a new reservation got an ID in use");
        }
    }
    if (!full) {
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
