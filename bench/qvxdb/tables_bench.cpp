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
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvxdb/qvxdb.h"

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

QVXDB_HANDLE MakeHosts(int count) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < count; ++i) {
        QVXDB_HOST_DATA h{};
        h.GroupId = uint32_t((i * 7919) % count) + 1;  // one of `count` groups
        std::snprintf(h.Name, sizeof h.Name, "Panel %05d", (i * 7919) % count);
        std::snprintf(h.HostKey, sizeof h.HostKey, "@viewer-%d", i);
        std::snprintf(h.MacAddress, sizeof h.MacAddress, "00AB%08X", i);
        std::snprintf(h.FtpUser, sizeof h.FtpUser, "ftpuser");
        std::snprintf(h.FtpPassword, sizeof h.FtpPassword, "secret");
        h.FtpPort = 21;
        QVXDB_InsertHost(t, -1, &h);
    }
    return t;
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
    QVXDB_HANDLE t = MakeHosts(count);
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
BENCHMARK(BM_SetEveryHost)->Apply(RowCounts);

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
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back("@VIEWER-" + std::to_string((i * 7919) % count));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QVXDB_HANDLE t = MakeHosts(count);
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
BENCHMARK(BM_DeleteEveryHostByKey)->Apply(RowCounts);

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

}  // namespace
