// The host and reservation lists and the Reserve folder clean-up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "os/fileio.h"
#include "scheduler/core/tables.h"
#include "scheduler_fixture.h"

using namespace temporatest;

// Group IDs are resolved to names and the hours become times on the day of the given moment.
// "Lobby", the first group written, has ID 1, while ID 9 matches nothing and leaves the name empty
// without failing the load.
TEST(SchedulerTables, HostsTakeTodaysTimesAndTheirGroupNames) {
    SchedulerFixture fx;
    QVXDB_HOST_DATA grouped = Host("PANEL-A", 1, 7, 22);
    grouped.GroupId = 1;
    QVXDB_HOST_DATA orphan = Host("panel-b", 2, 24, 0);
    orphan.GroupId = 9;  // names no group
    // Copying one byte less than the field size leaves its last byte for the terminator.
    std::strncpy(orphan.PluginId, "ZUNA-FTP-PUSH", sizeof orphan.PluginId - 1);
    std::strncpy(orphan.Custom1, "x", sizeof orphan.Custom1 - 1);
    fx.WriteHosts({grouped, orphan}, {"Lobby"});

    HostList hosts;
    const time_t noon = Local(2026, 5, 1, 12, 0);
    ASSERT_TRUE(LoadHosts(fx.etcFolder, noon, false, fx.log, hosts));
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0]->GroupName, "Lobby");
    EXPECT_EQ(hosts[0]->OnTime, Local(2026, 5, 1, 7, 0));
    EXPECT_EQ(hosts[0]->OffTime, Local(2026, 5, 1, 22, 0));
    // At noon the 07:00 power on has already passed, yet neither mark is set: loading does not
    // judge which times are over, that is left to the scheduling pass.
    EXPECT_EQ(hosts[0]->OnDone + hosts[0]->OffDone, 0);
    EXPECT_EQ(hosts[1]->GroupName, "");
    EXPECT_EQ(hosts[1]->OnTime, Local(2026, 5, 2, 0, 0)) << "hour 24 rolls over";
    EXPECT_EQ(hosts[1]->TerminalKind(), "ZUNA-FTP-PUSH:x");
    EXPECT_TRUE(fx.Logged("Load host data - " + fx.etcFolder + "/Hosts.csv"));
}

// A missing table counts as an empty one: the load succeeds and logs nothing. A table that exists
// but cannot be read makes the load return false, so callers can tell "no rows" from "rows
// unknown" although the list is empty in both cases.
TEST(SchedulerTables, MissingAndUnreadableTablesGiveEmptyLists) {
    SchedulerFixture fx;
    HostList hosts;
    ReserveList reserves;
    EXPECT_TRUE(LoadHosts(fx.etcFolder, fx.clock->now, false, fx.log, hosts));
    EXPECT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    EXPECT_TRUE(fx.LogLines().empty()) << "missing tables are no error";

    testsupport::WriteFile(fx.etcFolder + "/Hosts.csv", "not a table\n");
    testsupport::WriteFile(fx.reserveFolder + "/Reserve.csv", "1,x\n");
    EXPECT_FALSE(LoadHosts(fx.etcFolder, fx.clock->now, false, fx.log, hosts));
    EXPECT_FALSE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    EXPECT_TRUE(hosts.empty());
    EXPECT_TRUE(reserves.empty());
    EXPECT_GE(fx.CountLogged("ERROR"), 2);
}

// Power on first moves the due time three minutes ahead, from 09:30 to 09:27. A row that wants no
// power calls gets both marks set at load, so nothing but the send is outstanding. LoadReserves
// takes no current time, and rows dated in the past are loaded like others.
TEST(SchedulerTables, ReservationsTakeTheirDueTimesAndMarks) {
    SchedulerFixture fx;
    const time_t at = Local(2020, 5, 1, 9, 30);
    QVXDB_RESERVE_DATA noTime = Reserve(3, "p", at, "h");
    // Month 13 is put in after the row is built, since Reserve derives its fields from a valid
    // time.
    noTime.Month = 13;
    fx.WriteReserves({Reserve(1, "p", at, "h", 1, 1), Reserve(2, "p", at, "h", 0, 0), noTime});

    ReserveList reserves;
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    ASSERT_EQ(reserves.size(), 2u) << "the row without a calendar time is skipped";
    EXPECT_EQ(reserves[0]->DueTime, Local(2020, 5, 1, 9, 27));
    EXPECT_EQ(reserves[0]->OnDone + reserves[0]->OffDone, 0);
    EXPECT_EQ(reserves[1]->DueTime, at);
    EXPECT_EQ(reserves[1]->OnDone + reserves[1]->OffDone, 2) << "one send completes it";
    EXPECT_TRUE(
        fx.Logged("ERROR: The reserved time is not valid, the reservation is skipped. - 3"));
}

// The list is input as well as output: a reload looks up the rows of the last load in it and
// carries their progress over. A caller that passed a fresh list would lose what was sent and how
// often it was retried.
TEST(SchedulerTables, AReloadKeepsTheProgressOfUnchangedRows) {
    SchedulerFixture fx;
    const time_t at = Local(2026, 5, 1, 10, 0);
    fx.WriteReserves({Reserve(1, "p", at, "h", 0, 1), Reserve(2, "p", at, "h", 0, 1)});
    ReserveList reserves;
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    for (auto& e : reserves) {
        e->Sent = 1;
        e->RetryCount = 2;
        // This mimics a row that was sent and now waits for its power off, three minutes after the
        // send.
        e->DueTime = at + 180;
    }
    // Row 2 moves to another time: it starts again; row 1 keeps being sent.
    fx.WriteReserves({Reserve(1, "p", at, "h", 0, 1), Reserve(2, "p", at + 60, "h", 0, 1)});
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    ASSERT_EQ(reserves.size(), 2u);
    EXPECT_EQ(reserves[0]->Sent, 1);
    EXPECT_EQ(reserves[0]->RetryCount, 2);
    EXPECT_EQ(reserves[0]->DueTime, at + 180);
    EXPECT_EQ(reserves[1]->Sent, 0);
    // The changed row takes its due time from the table again, not the 180 seconds set above.
    EXPECT_EQ(reserves[1]->DueTime, at + 60);
}

// Group IDs that share one home slot of a hash known beforehand (the upper
// half of the ID times a fixed odd constant, low 12 bits), and reservation
// IDs that share one bucket of a standard map of numbers, which hashes a
// number to itself: every panel still gets its group's name, and a reload
// keeps every reservation's progress.
TEST(SchedulerTables, IdsOfOneSlotOrOneBucketLoadAsAnyOthers) {
    SchedulerFixture fx;
    constexpr size_t kRows = 60;
    std::vector<uint32_t> groupIds;
    // About one number in 4096 passes, as twelve bits of the product have to be zero. The shift
    // binds before the mask, so the bits tested are the lowest twelve of the upper half.
    for (uint64_t n = 1; groupIds.size() < kRows; ++n) {
        if (((n * 0x9E3779B97F4A7C15ull) >> 32 & 0xFFF) == 0) {
            groupIds.push_back(uint32_t(n));
        }
    }
    std::vector<QVXDB_HOST_DATA> panels;
    std::string groups;
    for (size_t i = 0; i < kRows; ++i) {
        // The rows are written by hand because WriteHosts takes group names but no IDs.
        groups += std::to_string(groupIds[i]) + ",Group " + std::to_string(i) + ",0,\r\n";
        panels.push_back(Host(("panel-" + std::to_string(i)).c_str()));
        // 7 and 60 have no common factor, so the panels use each group once but in another order
        // than the table: panel 1 gets group 7, panel 9 gets 63 % 60 = 3. A lookup by position
        // instead of ID would fail.
        panels.back().GroupId = groupIds[(i * 7) % kRows];
    }
    fx.WriteHosts(panels);
    testsupport::WriteFile(fx.etcFolder + "/Groups.csv", groups);
    HostList hosts;
    ASSERT_TRUE(LoadHosts(fx.etcFolder, fx.clock->now, false, fx.log, hosts));
    ASSERT_EQ(hosts.size(), kRows);
    for (size_t i = 0; i < kRows; ++i) {
        EXPECT_EQ(hosts[i]->GroupName, "Group " + std::to_string((i * 7) % kRows)) << i;
    }

    std::unordered_map<int, int> probe;  // as large as the reload's map of the last load
    for (size_t i = 0; i < kRows; ++i) {
        probe.emplace(int(i), 0);
    }
    const time_t at = Local(2026, 5, 1, 10, 0);
    std::vector<QVXDB_RESERVE_DATA> rows;
    for (size_t i = 1; i <= kRows; ++i) {
        // Multiples of the bucket count leave remainder 0. With 127 buckets, for example, the IDs
        // would be 127, 254 and so on up to 7620.
        rows.push_back(Reserve(int(i * probe.bucket_count()), "p", at, "h"));
    }
    fx.WriteReserves(rows);
    ReserveList reserves;
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    for (size_t i = 0; i < reserves.size(); ++i) {
        // The counts differ from row to row and start at 1, so neither a mixed-up row nor one that
        // was reset to 0 can pass.
        reserves[i]->RetryCount = int(i) + 1;
    }
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    ASSERT_EQ(reserves.size(), kRows);
    for (size_t i = 0; i < kRows; ++i) {
        EXPECT_EQ(reserves[i]->RetryCount, int(i) + 1) << "ID " << reserves[i]->Id;
    }
}

// The third argument of LoadHosts says whether the last load was on the same day. If so, the two
// marks are carried over separately, each as long as its own time is unchanged: moving b's power
// on from 7 to 8 clears that mark and keeps the one for power off.
TEST(SchedulerTables, ASameDayHostReloadKeepsDoneMarksOfUnchangedTimes) {
    SchedulerFixture fx;
    fx.WriteHosts({Host("a", 1, 7, 22), Host("b", 1, 7, 22)});
    HostList hosts;
    const time_t noon = Local(2026, 5, 1, 12, 0);
    ASSERT_TRUE(LoadHosts(fx.etcFolder, noon, false, fx.log, hosts));
    for (auto& h : hosts) {
        h->OnDone = h->OffDone = 1;
    }
    fx.WriteHosts({Host("A", 1, 7, 22), Host("b", 1, 8, 22)});  // b's ON moved
    ASSERT_TRUE(LoadHosts(fx.etcFolder, noon + 60, true, fx.log, hosts));
    EXPECT_EQ(hosts[0]->OnDone + hosts[0]->OffDone, 2) << "host keys match without case";
    EXPECT_EQ(hosts[1]->OnDone, 0);
    EXPECT_EQ(hosts[1]->OffDone, 1);
    ASSERT_TRUE(LoadHosts(fx.etcFolder, noon + 86400, false, fx.log, hosts));
    EXPECT_EQ(hosts[0]->OnDone + hosts[0]->OffDone, 0) << "a new day starts afresh";
}

// Files stay when a row names them or names a schedule folder above them, and Reserve.csv stays
// without being named. "holder" survives through the package inside it, while the empty folder,
// the unnamed package and the link go.
TEST(SchedulerTables, TheCleanUpKeepsWhatReservationsName) {
    SchedulerFixture fx;
    testsupport::TempFolder outside;
    testsupport::WriteFile(outside / "precious", "x");
    const std::string named = fx.Package("named.pkg");
    fx.Package("unnamed.pkg");
    ::mkdir((fx.reserveFolder + "/empty").c_str(), 0775);
    ::mkdir((fx.reserveFolder + "/holder").c_str(), 0775);
    const std::string inner = fx.Package("holder/inner.pkg");
    const std::string schedule = fx.Schedule("Sched", 1);
    // The link leads to a folder with a file in it, so a clean-up that descended through links
    // would delete "precious".
    ASSERT_EQ(::symlink(outside.Path().c_str(), (fx.reserveFolder + "/link").c_str()), 0);
    const time_t at = fx.clock->now;
    // A path written in other capitals still names the package.
    std::string upper = named;
    // "named.pkg" has nine characters, so this changes the file name and leaves the folder part as
    // it was.
    upper.replace(upper.size() - 9, 9, "NAMED.PKG");
    fx.WriteReserves({Reserve(1, upper, at, "h"), Reserve(2, inner, at, "h"),
                      Reserve(3, schedule, at, "h", 0, 0, 1)});

    CleanReserveFolder(fx.reserveFolder, fx.log);
    std::vector<std::string> left;
    os::ListFilesBelow(fx.reserveFolder, left);
    EXPECT_EQ(left, (std::vector<std::string>{"Reserve.csv", "Sched/Sched.lsch", "holder/inner.pkg",
                                              "named.pkg"}));
    EXPECT_FALSE(os::PathExists(fx.reserveFolder + "/empty"));
    EXPECT_FALSE(os::IsSymlink(fx.reserveFolder + "/link"));
    EXPECT_TRUE(os::PathExists(outside / "precious")) << "a link is never followed";
}

// With the table unreadable, nobody knows which packages are still reserved. Going on with the
// empty list that such a load gives would treat each package as unnamed and delete it, so the
// clean-up has to stop before its first removal.
TEST(SchedulerTables, AnUnreadableTableStopsTheCleanUp) {
    SchedulerFixture fx;
    fx.Package("some.pkg");
    testsupport::WriteFile(fx.reserveFolder + "/Reserve.csv", "garbage\n");
    CleanReserveFolder(fx.reserveFolder, fx.log);
    EXPECT_TRUE(os::PathExists(fx.reserveFolder + "/some.pkg"));
    EXPECT_TRUE(fx.Logged("Reserve.csv cannot be read, the reserve folder is not cleaned up."));
}
