// The host and reservation lists and the Reserve folder clean-up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "os/fileio.h"
#include "scheduler/core/tables.h"
#include "scheduler_fixture.h"

using namespace temporatest;

TEST(SchedulerTables, HostsTakeTodaysTimesAndTheirGroupNames) {
    SchedulerFixture fx;
    QVXDB_HOST_DATA grouped = Host("PANEL-A", 1, 7, 22);
    grouped.GroupId = 1;
    QVXDB_HOST_DATA orphan = Host("panel-b", 2, 24, 0);
    orphan.GroupId = 9;  // names no group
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
    EXPECT_EQ(hosts[0]->OnDone + hosts[0]->OffDone, 0);
    EXPECT_EQ(hosts[1]->GroupName, "");
    EXPECT_EQ(hosts[1]->OnTime, Local(2026, 5, 2, 0, 0)) << "hour 24 rolls over";
    EXPECT_EQ(hosts[1]->TerminalKind(), "ZUNA-FTP-PUSH:x");
    EXPECT_TRUE(fx.Logged("Load host data - " + fx.etcFolder + "/Hosts.csv"));
}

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

TEST(SchedulerTables, ReservationsTakeTheirDueTimesAndMarks) {
    SchedulerFixture fx;
    const time_t at = Local(2020, 5, 1, 9, 30);
    QVXDB_RESERVE_DATA noTime = Reserve(3, "p", at, "h");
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

TEST(SchedulerTables, AReloadKeepsTheProgressOfUnchangedRows) {
    SchedulerFixture fx;
    const time_t at = Local(2026, 5, 1, 10, 0);
    fx.WriteReserves({Reserve(1, "p", at, "h", 0, 1), Reserve(2, "p", at, "h", 0, 1)});
    ReserveList reserves;
    ASSERT_TRUE(LoadReserves(fx.reserveFolder, fx.log, reserves));
    for (auto& e : reserves) {
        e->Sent = 1;
        e->RetryCount = 2;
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
    EXPECT_EQ(reserves[1]->DueTime, at + 60);
}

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
    ASSERT_EQ(::symlink(outside.Path().c_str(), (fx.reserveFolder + "/link").c_str()), 0);
    const time_t at = fx.clock->now;
    // A path written in other capitals still names the package.
    std::string upper = named;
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

TEST(SchedulerTables, AnUnreadableTableStopsTheCleanUp) {
    SchedulerFixture fx;
    fx.Package("some.pkg");
    testsupport::WriteFile(fx.reserveFolder + "/Reserve.csv", "garbage\n");
    CleanReserveFolder(fx.reserveFolder, fx.log);
    EXPECT_TRUE(os::PathExists(fx.reserveFolder + "/some.pkg"));
    EXPECT_TRUE(fx.Logged("Reserve.csv cannot be read, the reserve folder is not cleaned up."));
}
