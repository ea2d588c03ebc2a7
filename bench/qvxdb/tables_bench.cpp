// Loops over a whole open table at 1,000 and 16,000 rows (the argument of
// each benchmark), as the programs run them: the group tree walked by first
// child and next sibling, every panel and every group replaced (the console's
// copy of the panel table sets every panel), a group's panels deleted one by
// one after a find by host key, every group deleted after a find by ID, and
// every panel's group found by ID (the reservation scheduler's host list).
// Goals: each loop under 100 ms at 16,000 rows; the walk and the
// replacements at most 20 times their figure at 1,000 rows, the deletions and
// finds, which reach the rows in random order and so at 16,000 rows leave the
// processor's cache, at most 32 times.
//
// The lookups' keys come from files that others write (an imported table, a
// hand-edited one), so the benchmarks with a "crafted" argument run each
// operation on the lookups, at 1,000 and 16,000 rows, once with ordinary
// keys (crafted:0) and once with keys chosen to share one home slot of a
// hash known beforehand (crafted:1, craftedkeys.h): finds by host key, MAC
// address, group ID, parent and reservation ID, every panel replaced, a key
// changed and back in every row, the lookups built on a table just opened,
// and the open of a group table whose IDs share one bucket of a standard
// set. Goals: crafted within 2 times ordinary at 16,000 rows; 16,000 rows
// within 20 times 1,000 rows, but for the finds by host key and MAC address,
// which reach the rows in random order, 32 times as above.
//
// BM_OpenFileOfOneShape opens files of 256 KiB and 4 MiB: an ordinary group
// table, and a group table and a schedule of one line of commas (every
// comma a field) and a schedule of line ends, which are refused. Goals: each
// refusal within 2 times the open of the ordinary table of the same size,
// and each shape at 4 MiB within 20 times its figure at 256 KiB.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "os/logsink.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/craftedkeys.h"

namespace {

void RowCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);
}

// A group table of `count` groups: a tenth at the top level, the rest spread
// over them and over each other, children out of table order.
QVXDB_HANDLE MakeGroups(int count) {
    QVXDB_HANDLE t = QVXDB_OpenGroupTable(nullptr);
    const int top = count / 10 + 1;
    for (int i = 0; i < count; ++i) {
        QVXDB_GROUP_DATA g{};
        std::snprintf(g.Name, sizeof g.Name, "Group %05d", (i * 7919) % count);
        // IDs run from 1 in table order; a group's parent stands before it.
        g.ParentId = i < top ? 0 : uint32_t(i) * 2654435761u % uint32_t(i) + 1;
        QVXDB_InsertGroup(t, -1, &g);
    }
    return t;
}

// Rows at 1,000 and 16,000 (a smoke run: 1,000), each with ordinary keys
// and with crafted ones.
void RowsAndKeys(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rows", "crafted"})->Unit(benchmark::kMillisecond);
    for (int rows : benchsupport::SmokeOr(std::vector<int>{1000, 16000}, std::vector<int>{1000})) {
        b->Args({rows, 0})->Args({rows, 1});
    }
}

// The host keys and MAC addresses of `count` panels.
struct HostKeys {
    std::vector<std::string> keys;
    std::vector<std::string> macs;
};

HostKeys MakeHostKeys(int count, bool crafted) {
    HostKeys k;
    if (crafted) {
        k.keys = craftedkeys::TextsOfOneSlot("@viewer-", "abcdefghijklmnopqrstuvwxyz0123456789", 6,
                                             size_t(count));
        k.macs = craftedkeys::TextsOfOneSlot("00AB", "0123456789ABCDEF", 8, size_t(count));
        return k;
    }
    for (int i = 0; i < count; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "00AB%08X", i);
        k.keys.push_back("@viewer-" + std::to_string(i));
        k.macs.push_back(mac);
    }
    return k;
}

// Group IDs: 1 to `count`, or numbers of one home slot.
std::vector<uint32_t> MakeGroupIds(int count, bool crafted) {
    if (crafted) {
        return craftedkeys::NumbersOfOneSlot(size_t(count));
    }
    std::vector<uint32_t> ids;
    for (int i = 1; i <= count; ++i) {
        ids.push_back(uint32_t(i));
    }
    return ids;
}

// A folder for table files, removed with what it holds.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tablesbench.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("tables benchmark: no scratch folder");
            std::exit(1);
        }
        m_folder = pattern;
    }
    ~Scratch() {
        for (const std::string& name : m_files) {
            std::remove(name.c_str());
        }
        ::rmdir(m_folder.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Path(const std::string& name) {
        m_files.push_back(m_folder + "/" + name);
        return m_files.back();
    }

private:
    std::string m_folder;
    std::vector<std::string> m_files;
};

// A Groups.csv of the IDs, written as a file from elsewhere would come: each
// group under the one of half its index (a binary tree), the first at the
// top.
void WriteGroups(const std::string& path, const std::vector<uint32_t>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        text += std::to_string(ids[i]) + ",Group " + std::to_string(i) + "," +
                std::to_string(i == 0 ? 0u : ids[(i - 1) / 2]) + ",\r\n";
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

QVXDB_HANDLE MakeHosts(const HostKeys& keys) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    const int count = int(keys.keys.size());
    for (int i = 0; i < count; ++i) {
        QVXDB_HOST_DATA h{};
        h.GroupId = uint32_t((i * 7919) % count) + 1;  // one of `count` groups
        std::snprintf(h.Name, sizeof h.Name, "Panel %05d", (i * 7919) % count);
        std::snprintf(h.HostKey, sizeof h.HostKey, "%s", keys.keys[size_t(i)].c_str());
        std::snprintf(h.MacAddress, sizeof h.MacAddress, "%s", keys.macs[size_t(i)].c_str());
        std::snprintf(h.FtpUser, sizeof h.FtpUser, "ftpuser");
        std::snprintf(h.FtpPassword, sizeof h.FtpPassword, "secret");
        h.FtpPort = 21;
        QVXDB_InsertHost(t, -1, &h);
    }
    return t;
}

QVXDB_HANDLE MakeHosts(int count) {
    return MakeHosts(MakeHostKeys(count, false));
}

// Visits every group as the panel tree's load does; the number visited.
int Walk(QVXDB_HANDLE t, int first) {
    int visited = 0;
    for (int i = first; i >= 0; i = QVXDB_GetNextSiblingGroup(t, i)) {
        QVXDB_GROUP_DATA g;
        QVXDB_GetGroup(t, i, &g);
        visited += 1 + Walk(t, QVXDB_GetFirstChildGroup(t, i));
    }
    return visited;
}

void BM_WalkGroupTree(benchmark::State& state) {
    const int count = int(state.range(0));
    QVXDB_HANDLE t = MakeGroups(count);
    for (auto _ : state) {
        if (Walk(t, QVXDB_GetFirstChildGroup(t, -1)) != count) {
            state.SkipWithError("the walk missed groups");
        }
    }
    QVXDB_CloseGroupTable(t);
}
BENCHMARK(BM_WalkGroupTree)->Apply(RowCounts);

// Every panel read and written back with its password emptied.
void BM_SetEveryHost(benchmark::State& state) {
    const int count = int(state.range(0));
    QVXDB_HANDLE t = MakeHosts(MakeHostKeys(count, state.range(1) != 0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            QVXDB_HOST_DATA h;
            QVXDB_GetHost(t, i, &h);
            std::memset(h.FtpPassword, 0, sizeof h.FtpPassword);
            if (!QVXDB_SetHost(t, i, &h)) {
                state.SkipWithError("a panel was refused");
            }
        }
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_SetEveryHost)->Apply(RowsAndKeys);

// Every group renamed in place.
void BM_SetEveryGroup(benchmark::State& state) {
    const int count = int(state.range(0));
    QVXDB_HANDLE t = MakeGroups(count);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < count; ++i) {
            QVXDB_GROUP_DATA g;
            QVXDB_GetGroup(t, i, &g);
            std::snprintf(g.Name, sizeof g.Name, "Group %d-%d", i, round);
            if (!QVXDB_SetGroup(t, i, &g)) {
                state.SkipWithError("a group was refused");
            }
        }
    }
    QVXDB_CloseGroupTable(t);
}
BENCHMARK(BM_SetEveryGroup)->Apply(RowCounts);

// Every panel deleted by its host key, in an order unrelated to the table's,
// as a group's panels go in the tree's order.
void BM_DeleteEveryHostByKey(benchmark::State& state) {
    const int count = int(state.range(0));
    const HostKeys made = MakeHostKeys(count, state.range(1) != 0);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key = made.keys[size_t((i * 7919) % count)];
        for (char& c : key) {
            c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        }
        keys.push_back(key);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QVXDB_HANDLE t = MakeHosts(made);
        state.ResumeTiming();
        for (const std::string& key : keys) {
            const int index = QVXDB_FindHost(t, key.c_str(), nullptr);
            if (index < 0 || !QVXDB_DeleteHost(t, index)) {
                state.SkipWithError("a panel was not found");
                break;
            }
        }
        state.PauseTiming();
        QVXDB_CloseHostTable(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteEveryHostByKey)->Apply(RowsAndKeys);

// Every group deleted by its ID, children before their parents.
void BM_DeleteEveryGroupById(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QVXDB_HANDLE t = MakeGroups(count);
        state.ResumeTiming();
        for (int id = count; id >= 1; --id) {
            const int index = QVXDB_FindGroup(t, uint32_t(id), nullptr);
            if (index < 0 || !QVXDB_DeleteGroup(t, index)) {
                state.SkipWithError("a group was not found");
                break;
            }
        }
        state.PauseTiming();
        QVXDB_CloseGroupTable(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteEveryGroupById)->Apply(RowCounts);

// The group of every panel found by its ID.
void BM_FindGroupOfEveryHost(benchmark::State& state) {
    const int count = int(state.range(0));
    QVXDB_HANDLE groups = MakeGroups(count);
    QVXDB_HANDLE hosts = MakeHosts(count);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            QVXDB_HOST_DATA h;
            QVXDB_GetHost(hosts, i, &h);
            QVXDB_GROUP_DATA g;
            benchmark::DoNotOptimize(QVXDB_FindGroup(groups, h.GroupId, &g));
        }
    }
    QVXDB_CloseHostTable(hosts);
    QVXDB_CloseGroupTable(groups);
}
BENCHMARK(BM_FindGroupOfEveryHost)->Apply(RowCounts);

// Every panel found by its host key, or by its MAC address (range 2), in an
// order unrelated to the table's.
void FindEveryHost(benchmark::State& state, bool byMac) {
    const int count = int(state.range(0));
    const HostKeys keys = MakeHostKeys(count, state.range(1) != 0);
    QVXDB_HANDLE t = MakeHosts(keys);
    const std::vector<std::string>& wanted = byMac ? keys.macs : keys.keys;
    auto find = byMac ? QVXDB_FindHostByMac : QVXDB_FindHost;
    find(t, wanted[0].c_str(), nullptr);  // the lookup is built before the clock runs
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const int at = (i * 7919) % count;
            if (find(t, wanted[size_t(at)].c_str(), nullptr) != at) {
                state.SkipWithError("a panel was not found");
                break;
            }
        }
    }
    QVXDB_CloseHostTable(t);
}
void BM_FindEveryHostByKey(benchmark::State& state) {
    FindEveryHost(state, false);
}
BENCHMARK(BM_FindEveryHostByKey)->Apply(RowsAndKeys);
void BM_FindEveryHostByMac(benchmark::State& state) {
    FindEveryHost(state, true);
}
BENCHMARK(BM_FindEveryHostByMac)->Apply(RowsAndKeys);

// Every panel's host key changed and changed back, one panel after another,
// as a rename undone would.
void BM_HostKeyChangedAndBack(benchmark::State& state) {
    const int count = int(state.range(0));
    QVXDB_HANDLE t = MakeHosts(MakeHostKeys(count, state.range(1) != 0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            QVXDB_HOST_DATA h;
            QVXDB_GetHost(t, i, &h);
            QVXDB_HOST_DATA changed = h;
            std::strncat(changed.HostKey, "~", sizeof changed.HostKey - 1 - std::strlen(h.HostKey));
            if (!QVXDB_SetHost(t, i, &changed) || !QVXDB_SetHost(t, i, &h)) {
                state.SkipWithError("a panel was refused");
                break;
            }
        }
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_HostKeyChangedAndBack)->Apply(RowsAndKeys);

// The lookups by host key and by MAC address built on a panel table just
// opened, by the first find of each.
void BM_BuildHostLookups(benchmark::State& state) {
    const int count = int(state.range(0));
    const HostKeys keys = MakeHostKeys(count, state.range(1) != 0);
    Scratch scratch;
    const std::string path = scratch.Path("Hosts.csv");
    QVXDB_HANDLE made = MakeHosts(keys);
    QVXDB_SaveHostTable(made, path.c_str());
    QVXDB_CloseHostTable(made);
    for (auto _ : state) {
        state.PauseTiming();
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        state.ResumeTiming();
        if (QVXDB_FindHost(t, keys.keys.back().c_str(), nullptr) != count - 1 ||
            QVXDB_FindHostByMac(t, keys.macs.back().c_str(), nullptr) != count - 1) {
            state.SkipWithError("a panel was not found");
        }
        state.PauseTiming();
        QVXDB_CloseHostTable(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHostLookups)->Apply(RowsAndKeys);

// A group table of `count` groups (WriteGroups) opened from its file.
QVXDB_HANDLE OpenGroups(Scratch& scratch, const std::vector<uint32_t>& ids) {
    const std::string path = scratch.Path("Groups.csv");
    WriteGroups(path, ids);
    return QVXDB_OpenGroupTable(path.c_str());
}

// Every group found by its ID, in an order unrelated to the table's.
void BM_FindEveryGroupById(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::vector<uint32_t> ids = MakeGroupIds(count, state.range(1) != 0);
    Scratch scratch;
    QVXDB_HANDLE t = OpenGroups(scratch, ids);
    QVXDB_FindGroup(t, ids[0], nullptr);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const int at = (i * 7919) % count;
            if (QVXDB_FindGroup(t, ids[size_t(at)], nullptr) != at) {
                state.SkipWithError("a group was not found");
                break;
            }
        }
    }
    QVXDB_CloseGroupTable(t);
}
BENCHMARK(BM_FindEveryGroupById)->Apply(RowsAndKeys);

// The first child of every group: a find by parent ID each.
void BM_FirstChildOfEveryGroup(benchmark::State& state) {
    const int count = int(state.range(0));
    Scratch scratch;
    QVXDB_HANDLE t = OpenGroups(scratch, MakeGroupIds(count, state.range(1) != 0));
    QVXDB_GetFirstChildGroup(t, -1);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const int child = 2 * i + 1 < count ? 2 * i + 1 : -1;
            if (QVXDB_GetFirstChildGroup(t, i) != child) {
                state.SkipWithError("a group has another first child");
                break;
            }
        }
    }
    QVXDB_CloseGroupTable(t);
}
BENCHMARK(BM_FirstChildOfEveryGroup)->Apply(RowsAndKeys);

// Every group's ID changed to a free one and back, one group after another.
void BM_GroupIdChangedAndBack(benchmark::State& state) {
    const int count = int(state.range(0));
    Scratch scratch;
    QVXDB_HANDLE t = OpenGroups(scratch, MakeGroupIds(count, state.range(1) != 0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            QVXDB_GROUP_DATA g;
            QVXDB_GetGroup(t, i, &g);
            QVXDB_GROUP_DATA changed = g;
            changed.GroupId = UINT32_MAX - uint32_t(i);  // above every ID of the table
            if (!QVXDB_SetGroup(t, i, &changed) || !QVXDB_SetGroup(t, i, &g)) {
                state.SkipWithError("a group was refused");
                break;
            }
        }
    }
    QVXDB_CloseGroupTable(t);
}
BENCHMARK(BM_GroupIdChangedAndBack)->Apply(RowsAndKeys);

// The lookups by ID and by parent built on a group table just opened, by
// the first find of each.
void BM_BuildGroupLookups(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::vector<uint32_t> ids = MakeGroupIds(count, state.range(1) != 0);
    Scratch scratch;
    const std::string path = scratch.Path("Groups.csv");
    WriteGroups(path, ids);
    for (auto _ : state) {
        state.PauseTiming();
        QVXDB_HANDLE t = QVXDB_OpenGroupTable(path.c_str());
        state.ResumeTiming();
        if (QVXDB_FindGroup(t, ids.back(), nullptr) != count - 1 ||
            QVXDB_GetFirstChildGroup(t, 0) != 1) {
            state.SkipWithError("a group was not found");
        }
        state.PauseTiming();
        QVXDB_CloseGroupTable(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGroupLookups)->Apply(RowsAndKeys);

// A group table opened whose IDs are all multiples of the bucket count of a
// standard set reserved for twice the rows (crafted:1), or 1 to the count.
void BM_OpenGroupTable(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<uint32_t> ids = MakeGroupIds(count, false);
    if (state.range(1) != 0) {
        ids = craftedkeys::NumbersOfOneBucket(size_t(count), size_t(count) * 2);
    }
    Scratch scratch;
    const std::string path = scratch.Path("Groups.csv");
    WriteGroups(path, ids);
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenGroupTable(path.c_str());
        if (QVXDB_GetGroupCount(t) != count) {
            state.SkipWithError("the table did not open");
        }
        QVXDB_CloseGroupTable(t);
    }
}
BENCHMARK(BM_OpenGroupTable)->Apply(RowsAndKeys);

// Every reservation found by its ID, in an order unrelated to the table's.
void BM_FindEveryReserveById(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::vector<uint32_t> ids = MakeGroupIds(count, state.range(1) != 0);
    QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
    for (uint32_t id : ids) {
        QVXDB_RESERVE_DATA r{};
        r.Id = int(id);
        std::snprintf(r.Title, sizeof r.Title, "Reservation %u", id);
        QVXDB_InsertReserve(t, -1, &r);
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const int at = (i * 7919) % count;
            if (QVXDB_FindReserve(t, int(ids[size_t(at)]), nullptr) != at) {
                state.SkipWithError("a reservation was not found");
                break;
            }
        }
    }
    QVXDB_CloseReserveTable(t);
}
BENCHMARK(BM_FindEveryReserveById)->Apply(RowsAndKeys);

enum FileShape { kGroups, kGroupsOfCommas, kScheduleOfCommas, kScheduleOfLineEnds };

void BM_OpenFileOfOneShape(benchmark::State& state) {
    const auto bytes = size_t(state.range(0));
    const auto shape = FileShape(state.range(1));
    std::string text;
    switch (shape) {
        case kGroups:
            for (size_t i = 0; text.size() < bytes; ++i) {
                text += std::to_string(i + 1) + ",Group " + std::to_string(i) + "," +
                        std::to_string(i / 2) + ",\r\n";
            }
            break;
        case kGroupsOfCommas:
            text.assign(bytes, ',');
            break;
        case kScheduleOfCommas:
            text = "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\n" + std::string(bytes, ',');
            break;
        case kScheduleOfLineEnds:
            text = "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\n" + std::string(bytes, '\n') + "ZZ,\r\n";
            break;
    }
    Scratch scratch;
    const std::string path = scratch.Path("file.csv");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Each refusal logs its reason; the log is not what is measured.
    os::SetLogSink([](os::LogLevel, const std::string&) {});
    const bool schedule = shape == kScheduleOfCommas || shape == kScheduleOfLineEnds;
    for (auto _ : state) {
        const QVXDB_HANDLE t =
            schedule ? QVXDB_OpenSchedule(path.c_str()) : QVXDB_OpenGroupTable(path.c_str());
        if ((t != 0) != (shape == kGroups)) {
            state.SkipWithError(t ? "a hostile file opened" : "the table did not open");
        }
        if (t != 0 && schedule) {
            QVXDB_CloseSchedule(t);
        } else if (t != 0) {
            QVXDB_CloseGroupTable(t);
        }
    }
    os::SetLogSink(nullptr);
    const char* const names[] = {"groups", "groups of commas", "schedule of commas",
                                 "schedule of line ends"};
    state.SetLabel(names[shape]);
}
BENCHMARK(BM_OpenFileOfOneShape)
    ->ArgNames({"bytes", "shape"})
    ->ArgsProduct({benchsupport::SmokeOr(std::vector<int64_t>{256 << 10, 4 << 20},
                                         std::vector<int64_t>{64 << 10}),
                   {kGroups, kGroupsOfCommas, kScheduleOfCommas, kScheduleOfLineEnds}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
