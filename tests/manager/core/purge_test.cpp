// The start-up purge, the daily file clean-up and the assignment checks, on
// a fixture of package folders, log folders, store entries and viewer rows.
#include "manager/core/purge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "os/fileio.h"
#include "package_fixture.h"
#include "qvxsqlite/qvxsqlite.h"

namespace {

class Purge : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        front = Panel("10.0.0.1");
        back = Panel("10.0.0.2");
        hall = Panel("@viewer-p");
    }

    void Folder(const std::string& path) { ASSERT_EQ(CreateFolderPath(path), os::S_OK) << path; }

    // The store's entry identifiers of one type and side.
    template <typename Record>
    std::vector<int> Entries(int (*enumerate)(int, int, Record*), int side) {
        std::vector<int> ids;
        Record r{};
        for (int i = 1; enumerate(side, i, &r); ++i) {
            ids.push_back(r.Id);
        }
        return ids;
    }
    template <typename Record>
    int Add(int (*add)(int, Record*, int), int side, const char* tag = "") {
        Record r{};
        qvxdist::SetText(r.HostKey, "10.0.0.9", "host key");
        qvxdist::SetText(r.Tag, tag, "tag");
        EXPECT_EQ(add(side, &r, 1), 1);
        return r.Id;
    }

    std::vector<std::string> ViewerIds() {
        const std::string db = model.ViewerInfoDbPath();
        char** table = nullptr;
        int rows = 0, cols = 0;
        std::vector<std::string> ids;
        if (QVXSQLITE_GetViewerInfoTable(db.c_str(), &table, &rows, &cols, "viewerid", nullptr)) {
            for (int r = 1; r <= rows; ++r) {
                ids.push_back(table[r * cols]);
            }
            QVXSQLITE_FreeViewerInfoTable(table);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    CPanelStatus* front = nullptr;
    CPanelStatus* back = nullptr;
    CPanelStatus* hall = nullptr;
    marvik::CPurge purge{model};
};

TEST_F(Purge, StartUpPurgeKeepsWhatPanelsHoldAndDeletesTheRest) {
    // Package folders: one held, one not, one that is no package folder.
    const std::string archive = dist + "/archive/schedule";
    for (const std::string& base : {work + "/schedule", archive}) {
        Folder(base + "/20260301000000-001");
        Folder(base + "/20260301000000-002");
        Folder(base + "/keep");
    }
    front->Schedule.PackageId = "20260301000000-001";

    // Retrieved files: twelve dated folders, a loose file, an undated folder
    // and one that only looks dated; a folder no panel names.
    front->FilesFolder = work + "/Files/10.0.0.1";
    for (int i = 1; i <= 12; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "202603%02d-090000%s", i, i % 2 ? " (Logs)" : "");
        Folder(front->FilesFolder + "/" + name);
    }
    testsupport::WriteFile(front->FilesFolder + "/ipconfig.txt", "loose");
    Folder(front->FilesFolder + "/notes");
    Folder(front->FilesFolder + "/2026030x-090000");
    Folder(work + "/Files/orphan");
    Folder(work + "/panelwatch/10.0.0.1-1/0");

    // Store entries: held, unheld, tagged; a stop command's identifier.
    const int heldReserve = Add(QVXDIST_AddReserveArray, QVXDIST_SIDE_PUSH);
    const int looseReserve = Add(QVXDIST_AddReserveArray, QVXDIST_SIDE_PUSH);
    const int taggedReserve = Add(QVXDIST_AddReserveArray, QVXDIST_SIDE_PUSH, "kept by another");
    const int pullReserve = Add(QVXDIST_AddReserveArray, QVXDIST_SIDE_PULL);
    front->Schedule.RequestId = heldReserve;
    hall->Schedule.RequestId = pullReserve;
    const int stopCommand = Add(QVXDIST_AddCommandArray, QVXDIST_SIDE_PUSH);
    const int stopAsInterrupt = Add(QVXDIST_AddInterruptArray, QVXDIST_SIDE_PUSH);
    back->Interrupt.File = "%PROGRAM_STOP%";
    back->Interrupt.RequestId = stopCommand;
    front->Interrupt.File = "%PROGRAM_STOP%";
    front->Interrupt.RequestId = stopAsInterrupt;
    const int dataRequest = Add(QVXDIST_AddCommandArray, QVXDIST_SIDE_PUSH);
    back->DataRequestId = dataRequest;

    // Viewer rows: registered (other case), waiting, gone, and a hostile ID.
    const std::string db = model.ViewerInfoDbPath();
    ASSERT_TRUE(QVXSQLITE_MigrateDB(db.c_str()));
    for (const char* id : {"@VIEWER-P", "@gone", "@x'); DROP TABLE viewerinfo;--"}) {
        ASSERT_TRUE(QVXSQLITE_UpdateIPAddress(db.c_str(), id, "10.1.1.1"));
    }
    ASSERT_TRUE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@waiting", "1", "", "", "", ""));

    struct Splash : marvik::CLoadSplash {
        void SetText(int id, const char*) override { ids.push_back(id); }
        std::vector<int> ids;
    } splash;
    purge.SetSplash(&splash);
    purge.PurgeInvalidData();
    purge.WaitForTrashDeletion();

    for (const std::string& base : {work + "/schedule", archive}) {
        EXPECT_TRUE(os::IsFolder(base + "/20260301000000-001")) << base;
        EXPECT_FALSE(os::PathExists(base + "/20260301000000-002")) << base;
        EXPECT_TRUE(os::IsFolder(base + "/keep")) << base;
    }
    for (int i = 1; i <= 12; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "202603%02d-090000%s", i, i % 2 ? " (Logs)" : "");
        EXPECT_EQ(os::IsFolder(front->FilesFolder + "/" + name), i > 2) << name;
    }
    EXPECT_FALSE(os::PathExists(front->FilesFolder + "/ipconfig.txt"));
    EXPECT_TRUE(os::IsFolder(front->FilesFolder + "/notes"));
    EXPECT_TRUE(os::IsFolder(front->FilesFolder + "/2026030x-090000"));
    EXPECT_FALSE(os::PathExists(work + "/Files/orphan"));
    EXPECT_TRUE(os::IsFolder(work + "/panelwatch"));
    EXPECT_FALSE(os::PathExists(work + "/panelwatch/10.0.0.1-1"));
    EXPECT_TRUE(os::IsFolder(work + "/fromviewer"));
    EXPECT_FALSE(os::PathExists(work + "/_TRASH")) << "the worker deleted the trash";

    EXPECT_EQ(Entries(QVXDIST_EnumReserveData, QVXDIST_SIDE_PUSH),
              (std::vector<int>{heldReserve, taggedReserve}));
    EXPECT_EQ(Entries(QVXDIST_EnumReserveData, QVXDIST_SIDE_PULL), std::vector<int>{pullReserve});
    EXPECT_TRUE(Entries(QVXDIST_EnumInterruptData, QVXDIST_SIDE_PUSH).empty())
        << "a stop section holds a command identifier";
    EXPECT_EQ(Entries(QVXDIST_EnumCommandData, QVXDIST_SIDE_PUSH), std::vector<int>{stopCommand});
    (void)looseReserve;

    EXPECT_EQ(ViewerIds(), (std::vector<std::string>{"@VIEWER-P", "@waiting"}));
    EXPECT_EQ(splash.ids,
              (std::vector<int>{583, 590, 591, 592, 593, 594, 584, 585, 586, 587, 588, 589}));

    // Later moves make the trash again.
    Folder(front->FilesFolder + "/20260101-000000");
    purge.DeleteInvalidFiles();
    EXPECT_FALSE(os::PathExists(front->FilesFolder + "/20260101-000000"));
    EXPECT_TRUE(os::IsFolder(work + "/_TRASH"));
}

// An unreadable panel table says nothing about the operator's panels: no
// package folder, store entry or viewer row is deleted then.
TEST_F(Purge, AnUnreadablePanelTableDeletesNothingItWouldSteer) {
    const std::string hosts = data + "/Hosts.csv";
    testsupport::WriteFile(hosts, std::string("\x01\x02 not a table", 14));
    purge.SetHostsTable(hosts);
    Folder(work + "/schedule/20260301000000-002");
    const int loose = Add(QVXDIST_AddReserveArray, QVXDIST_SIDE_PUSH);
    const std::string db = model.ViewerInfoDbPath();
    ASSERT_TRUE(QVXSQLITE_MigrateDB(db.c_str()));
    ASSERT_TRUE(QVXSQLITE_UpdateIPAddress(db.c_str(), "@gone", "10.1.1.1"));

    purge.PurgeInvalidData();
    purge.DeleteInvalidFiles();
    EXPECT_TRUE(os::IsFolder(work + "/schedule/20260301000000-002"));
    EXPECT_EQ(Entries(QVXDIST_EnumReserveData, QVXDIST_SIDE_PUSH), std::vector<int>{loose});
    EXPECT_EQ(ViewerIds(), std::vector<std::string>{"@gone"});
}

TEST_F(Purge, DailyRunKeepsPendingLogFilesAndTheTrashDeletionFollowsNoLink) {
    front->FilesFolder = work + "/Files/10.0.0.1";
    Folder(front->FilesFolder);
    testsupport::WriteFile(front->FilesFolder + "/LumelleLog.cab", "delivered");
    front->LogRequestState = 1;
    purge.DeleteInvalidFiles();
    EXPECT_TRUE(os::PathExists(front->FilesFolder + "/LumelleLog.cab"));
    front->LogRequestState = 0;
    purge.DeleteInvalidFiles();
    EXPECT_FALSE(os::PathExists(front->FilesFolder + "/LumelleLog.cab"));

    // A panel folder that is a link is not worked in: the loose file and
    // the old dated folders where it points stay.
    const std::string elsewhere = data + "/elsewhere";
    for (int i = 1; i <= 12; ++i) {
        Folder(elsewhere + "/202603" + (i < 10 ? "0" : "") + std::to_string(i) + "-090000");
    }
    testsupport::WriteFile(elsewhere + "/notes.txt", "keep");
    back->FilesFolder = work + "/Files/10.0.0.2";
    ASSERT_EQ(symlink(elsewhere.c_str(), back->FilesFolder.c_str()), 0);
    purge.DeleteInvalidFiles();
    EXPECT_TRUE(os::PathExists(elsewhere + "/notes.txt"));
    EXPECT_TRUE(os::IsFolder(elsewhere + "/20260301-090000"));

    // A link in the trash is removed itself; what it points at stays.
    const std::string outside = data + "/outside";
    Folder(outside);
    testsupport::WriteFile(outside + "/precious", "x");
    Folder(work + "/_TRASH");
    ASSERT_EQ(symlink(outside.c_str(), (work + "/_TRASH/link").c_str()), 0);
    purge.PurgeInvalidData();
    purge.WaitForTrashDeletion();
    EXPECT_FALSE(os::PathExists(work + "/_TRASH"));
    EXPECT_TRUE(os::PathExists(outside + "/precious"));
}

// A panel folder named with a trailing "/" or "/." passes the check of its
// parents, and opening such a name would follow a link in its last part: a
// link there is not worked in however it is spelled, and nothing outside the
// work folder is touched; a real folder is cleaned under every spelling.
TEST_F(Purge, APanelFolderIsOpenedAsItWasCheckedHoweverItIsSpelled) {
    const std::string outside = data + "/outside";
    const std::string linked = work + "/Files/linked";
    Folder(work + "/Files/real");
    Folder(outside);
    ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
    for (const char* spelled : {"", "/", "/.", "//./", "/./."}) {
        SCOPED_TRACE(std::string("spelled with \"") + spelled + "\"");
        for (int i = 1; i <= 11; ++i) {
            Folder(outside + "/202603" + (i < 10 ? "0" : "") + std::to_string(i) + "-090000");
            Folder(work + "/Files/real/202603" + (i < 10 ? "0" : "") + std::to_string(i) +
                   "-090000");
        }
        testsupport::WriteFile(outside + "/notes.txt", "keep");
        testsupport::WriteFile(work + "/Files/real/LumelleLog.cab", "old");
        front->FilesFolder = linked + spelled;
        back->FilesFolder = work + "/Files/real" + spelled;
        purge.DeleteInvalidFiles();
        EXPECT_TRUE(os::PathExists(outside + "/notes.txt"));
        EXPECT_EQ(testsupport::ListFolder(outside).size(), 12u);
        EXPECT_TRUE(os::IsSymlink(linked));
        EXPECT_FALSE(os::PathExists(work + "/Files/real/LumelleLog.cab"));
        EXPECT_EQ(testsupport::ListFolder(work + "/Files/real").size(), 10u);
    }
}

// The daily run takes what it deletes away at once and deletes it on a
// worker: what panels hold stays, links go themselves, and the trash keeps
// only the old log folders.
TEST_F(Purge, DailyRunTakesUnheldEntriesAwayAndTheWorkerDeletesThem) {
    const std::string outside = data + "/outside";
    Folder(outside);
    testsupport::WriteFile(outside + "/precious", "x");
    for (const std::string& base : {work + "/schedule", dist + "/archive/telop"}) {
        Folder(base + "/20260301000000-001");
        Folder(base + "/20260301000000-002/sub");
        testsupport::WriteFile(base + "/20260301000000-002/sub/package.cab", "old");
        ASSERT_EQ(symlink(outside.c_str(), (base + "/20260301000000-003").c_str()), 0);
        Folder(base + "/keep");
    }
    front->Schedule.PackageId = "20260301000000-001";
    back->Telop.PackageId = "20260301000000-001";
    front->FilesFolder = work + "/Files/10.0.0.1";
    for (int day = 1; day <= 11; ++day) {
        Folder(front->FilesFolder + "/202603" + (day < 10 ? "0" : "") + std::to_string(day) +
               "-090000");
    }
    testsupport::WriteFile(front->FilesFolder + "/20260301-090000/LumelleLog.cab", "log");
    Folder(work + "/Files/orphan/deep");

    purge.DeleteInvalidFiles();
    for (const std::string& base : {work + "/schedule", dist + "/archive/telop"}) {
        EXPECT_TRUE(os::IsFolder(base + "/20260301000000-001")) << base;
        EXPECT_FALSE(os::PathExists(base + "/20260301000000-002")) << base;
        EXPECT_FALSE(os::PathExists(base + "/20260301000000-003")) << base;
        EXPECT_TRUE(os::IsFolder(base + "/keep")) << base;
    }
    EXPECT_FALSE(os::PathExists(work + "/Files/orphan"));
    EXPECT_FALSE(os::PathExists(front->FilesFolder + "/20260301-090000"));
    EXPECT_TRUE(os::IsFolder(front->FilesFolder + "/20260302-090000"));

    purge.WaitForTrashDeletion();
    EXPECT_TRUE(os::PathExists(outside + "/precious")) << "a link is deleted, not followed";
    const std::vector<std::string> trash = testsupport::ListFolder(work + "/_TRASH");
    ASSERT_EQ(trash.size(), 1u) << "only the old log folder stays in the trash";
    EXPECT_TRUE(os::PathExists(work + "/_TRASH/" + trash[0] + "/LumelleLog.cab"));

    // A run with nothing to delete leaves nothing behind in the trash.
    purge.DeleteInvalidFiles();
    purge.WaitForTrashDeletion();
    EXPECT_EQ(testsupport::ListFolder(work + "/_TRASH"), trash);
}

// A log folder counts as dated when the first 15 characters of its name,
// without hyphens, are 14 digits of a nonzero number.
TEST_F(Purge, DatedFolderNamesReadAsTheirTime) {
    const struct {
        const char* name;
        uint64_t number;  // 0: not dated
    } cases[] = {
        {"20260301-090000", 20260301090000},
        {"20260301-090000 (Logs)", 20260301090000},
        {"20260301090000", 20260301090000},
        {"2026-03010900000", 20260301090000},
        {"202603010900001", 0},   // fifteen digits
        {"2026-0301-090000", 0},  // the hyphens leave thirteen in the head
        {"20260301-09000", 0},
        {"2026030x-090000", 0},
        {"00000000-000000", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        uint64_t number = 0;
        EXPECT_EQ(marvik::CPurge::DatedFolderNumber(c.name, &number), c.number != 0) << c.name;
        if (c.number != 0) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }
}

TEST_F(Purge, MissingAssignmentsAreDroppedAndPluginSchedulesCleared) {
    front->Schedule.State = SCHEDULE_STATE_ASSIGNED;
    front->Schedule.File = data + "/Data/Schedules/Deleted.lsch";
    front->Schedule.Name = "Deleted";
    back->Schedule.State = SCHEDULE_STATE_REQUESTED;
    back->Schedule.File = data + "/Data/Schedules/Deleted.lsch";
    front->Interrupt.File = data + "/gone.lprg";
    back->Interrupt.File = "%PROGRAM_STOP%";
    hall->Telop.File = data + "/gone.tlp";
    hall->Telop.Flags = DIST_FLAG_REQUESTED;
    front->Updater.File = data + "/gone.upd";
    front->UpdaterKind = 2;
    back->Updater.File = updater;
    purge.DropMissingAssignments();
    EXPECT_EQ(front->Schedule.State, SCHEDULE_STATE_NONE);
    EXPECT_EQ(front->Schedule.File, "");
    EXPECT_EQ(back->Schedule.State, SCHEDULE_STATE_REQUESTED) << "a requested one stays";
    EXPECT_EQ(front->Interrupt.File, "");
    EXPECT_EQ(back->Interrupt.File, "%PROGRAM_STOP%");
    EXPECT_EQ(hall->Telop.File, data + "/gone.tlp") << "requested";
    EXPECT_EQ(front->Updater.File, "");
    EXPECT_EQ(front->UpdaterKind, 0);
    EXPECT_EQ(back->Updater.File, updater);

    CPanelStatus* till = Panel("full-1");
    till->Schedule.State = SCHEDULE_STATE_REQUESTED;
    till->Schedule.RequestId = 7;
    purge.ClearPluginSchedule(till);
    EXPECT_EQ(till->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(till->Schedule.RequestId, -1);
    EXPECT_NE(PluginProgramFolder::Calls(fullFolder).find("OnScheduleClear"), std::string::npos);
    EXPECT_TRUE(os::PathExists(work + "/Schedule.csv"));
}

}  // namespace
