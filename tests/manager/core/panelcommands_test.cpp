// The builders of the commands to viewer PCs: the records they queue, the
// folders they make, and when a held command refuses the next.
#include "manager/core/panelcommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "package_fixture.h"

namespace {

class PanelCommands : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        CMessageQueue::DistApi queueApi = CMessageQueue::StoreApi();
        queueApi.AddCommandArray = [this](int side, QVXDIST_COMMAND_DATA* r, int n) {
            for (int i = 0; i < n; ++i) {
                sent.push_back(r[i]);
            }
            return QVXDIST_AddCommandArray(side, r, n);
        };
        model.RequestQueue.SetDistApi(queueApi);
        CStatusApi api = CStatusApi::Store();
        api.FindCommandData = [this](int, int32_t id, QVXDIST_COMMAND_DATA* r) {
            const auto it = held.find(id);
            if (it == held.end()) {
                return 0;
            }
            r->Status = it->second;
            return 1;
        };
        api.DeleteCommandData = [this](int, int32_t id) {
            deleted.push_back(id);
            return 1;
        };
        status.SetApi(api);
    }

    // What the flush hands the store, one record per queued command.
    std::vector<QVXDIST_COMMAND_DATA> Flush() {
        sent.clear();
        model.RequestQueue.FlushAddCommand(CMessageQueue::kNoNotice);
        return sent;
    }

    std::vector<QVXDIST_COMMAND_DATA> sent;
    std::map<int, uint32_t> held;  // the entries the store "has": id -> status
    std::vector<int> deleted;
    CDistributionStatus status{model};
    CPanelCommands commands{model, status};
};

// A zeroed record with the fields every builder fills.
QVXDIST_COMMAND_DATA Expected(const std::string& host, uint32_t cls, uint32_t kind,
                              const std::string& folder) {
    QVXDIST_COMMAND_DATA r{};
    std::memcpy(reinterpret_cast<char*>(&r) + 36, host.data(), host.size());
    std::memcpy(reinterpret_cast<char*>(&r) + 376, &cls, 4);
    std::memcpy(reinterpret_cast<char*>(&r) + 380, &kind, 4);
    std::memcpy(reinterpret_cast<char*>(&r) + 384, folder.data(), folder.size());
    return r;
}

TEST_F(PanelCommands, EachBuilderQueuesItsRecordByteForByteAndMarksItsSection) {
    model.GeneralSettings.RetrievePanelStatus = 1;
    model.GeneralSettings.RetrieveProgram = 1;
    model.GeneralSettings.RetrievePcInfo = 0;
    CPanelStatus& front = *Panel("10.0.0.1");
    CPanelStatus& back = *Panel("10.0.0.2");
    CPanelStatus& hall = *Panel("@viewer-p");
    front.CaptureScreen = 1;

    ASSERT_EQ(commands.RequestPanelWatch(&front), 1);
    ASSERT_EQ(commands.RequestLogFiles(&back, LOG_ITEMS_ALL, "Get all system files"), 1);
    ASSERT_EQ(commands.RequestViewerFiles(&hall), 1);
    EXPECT_EQ(front.WatchState, COMMAND_STATE_RUNNING);
    EXPECT_EQ(front.WatchFlags, 1);
    EXPECT_EQ(front.WatchTitle, "Status Check");
    EXPECT_EQ(front.WatchName, "Status Check");
    EXPECT_TRUE(front.WatchRequestDate.IsValid());
    EXPECT_EQ(back.LogRequestState, 1);
    EXPECT_EQ(back.LogRequestItems, int(LOG_ITEMS_ALL));
    EXPECT_EQ(back.WatchName, "Get all system files");
    EXPECT_EQ(hall.DataRequestState, COMMAND_STATE_RUNNING);

    const std::vector<QVXDIST_COMMAND_DATA> first = Flush();
    ASSERT_EQ(first.size(), 3u);
    const QVXDIST_COMMAND_DATA expected[] = {
        Expected("10.0.0.1", 1, 0x168, work + "/panelwatch/10.0.0.1-1/0"),
        Expected("10.0.0.2", 1, 0x1FC00, work + "/Files/10.0.0.2"),
        Expected("@viewer-p", 1, 1, work + "/fromviewer/@viewer-p-1"),
    };
    // The flush sends each side in one array: push first, then pull, or the
    // other way; compare by host key.
    for (const QVXDIST_COMMAND_DATA& want : expected) {
        bool found = false;
        for (const QVXDIST_COMMAND_DATA& got : first) {
            if (std::strcmp(got.HostKey, want.HostKey) == 0) {
                found = true;
                EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << want.HostKey;
            }
        }
        EXPECT_TRUE(found) << want.HostKey;
    }
    EXPECT_TRUE(os::IsFolder(work + "/panelwatch/10.0.0.1-1/0"));
    EXPECT_TRUE(os::IsFolder(work + "/Files/10.0.0.2"));
    EXPECT_TRUE(os::IsFolder(work + "/fromviewer/@viewer-p-1"));
    EXPECT_NE(front.WatchRequestId, -1) << "the flush stores the identifier";

    // Control commands: the value counts with code 5 only; a monitor command
    // carries its text at 912.
    struct Control {
        int code;
        int value;
        const char* text;
        uint32_t wantValue;
    };
    const Control controls[] = {
        {PC_CONTROL_PAUSE, 1, nullptr, 1},
        {PC_CONTROL_POWER_OFF, 7, nullptr, 0},
        {PC_CONTROL_MONITOR, 0, "input TV1", 0},
    };
    for (const Control& c : controls) {
        hall.ControlRequestId = -1;
        const int queued = c.text ? commands.AddPanelControlCommand(
                                        &hall, c.text, "Switch video input source (TV)")
                                  : commands.AddPcControlCommand(&hall, c.code, "label", c.value);
        ASSERT_EQ(queued, 1);
        const std::vector<QVXDIST_COMMAND_DATA> got = Flush();
        ASSERT_EQ(got.size(), 1u);
        QVXDIST_COMMAND_DATA want = Expected("@viewer-p", 3, uint32_t(c.code), "");
        want.Value = c.wantValue;
        if (c.text) {
            std::strcpy(want.CommandText, c.text);
        }
        EXPECT_EQ(std::memcmp(&got[0], &want, sizeof want), 0) << c.code;
        EXPECT_EQ(hall.ControlState, COMMAND_STATE_RUNNING);
    }
    EXPECT_EQ(hall.ControlName, "Switch video input source (TV)");
    EXPECT_EQ(MonitorInputCommand(MONITOR_INPUT_TV), "input TV1");
    EXPECT_EQ(MonitorInputCommand(2), "input 2");
}

// The held command's status decides: running ones refuse and change nothing;
// ended ones are deleted in the store before the new one is queued.
TEST_F(PanelCommands, AHeldCommandRefusesWhileItRunsAndIsDeletedOnceEnded) {
    struct Case {
        uint32_t status;
        bool queued;
    };
    const Case cases[] = {{0, false},  {1, false}, {2, true},          {3, true},
                          {4, true},   {5, false}, {6, false},         {7, false},
                          {12, false}, {13, true}, {0xFFFFFFFFu, true}};
    CPanelStatus& p = *Panel("10.0.0.1");
    for (const Case& c : cases) {
        held = {{501, c.status}};
        deleted.clear();
        p.WatchRequestId = 501;
        p.WatchState = COMMAND_STATE_RUNNING;
        p.WatchName = "before";
        EXPECT_EQ(commands.RequestPanelWatch(&p), c.queued ? 1 : 0) << c.status;
        EXPECT_EQ(p.WatchName, c.queued ? "Status Check" : "before") << c.status;
        EXPECT_EQ(deleted, c.queued ? std::vector<int>{501} : std::vector<int>{}) << c.status;
        EXPECT_EQ(p.WatchRequestId, c.queued ? -1 : 501) << c.status;

        p.ControlRequestId = 502;
        held = {{502, c.status}};
        EXPECT_EQ(commands.AddPcControlCommand(&p, PC_CONTROL_REBOOT, "Restart", 0),
                  c.queued ? 1 : 0)
            << c.status;
    }
    Flush();

    // A held entry the store no longer has refuses a watch or a control (the
    // refresh closes it), while the schedule retrieval lets it go unasked.
    held.clear();
    deleted.clear();
    p.WatchRequestId = 601;
    p.ControlRequestId = 602;
    p.DataRequestId = 603;
    EXPECT_EQ(commands.RequestPanelWatch(&p), 0);
    EXPECT_EQ(commands.RequestLogFiles(&p, LOG_ITEMS_LOGS, "Get log files"), 0);
    EXPECT_EQ(commands.AddPanelControlCommand(&p, "power on", "Turn On the monitor"), 0);
    EXPECT_EQ(commands.RequestViewerFiles(&p), 1);
    EXPECT_TRUE(deleted.empty());

    // A push panel's pending log request gives way to a watch, running or
    // not; a pull panel's does not.
    CPanelStatus& hall = *Panel("@viewer-p");
    for (CPanelStatus* panel : {&p, &hall}) {
        held = {{701, QVXDIST_STATUS_COMMUNICATING}};
        deleted.clear();
        panel->WatchRequestId = 701;
        panel->LogRequestState = 1;
        panel->LogRequestItems = int(LOG_ITEMS_LOGS);
        const bool push = panel == &p;
        EXPECT_EQ(commands.RequestPanelWatch(panel), push ? 1 : 0);
        EXPECT_EQ(panel->LogRequestState, push ? 16 : 1);
        EXPECT_EQ(panel->LogRequestItems, push ? 0 : int(LOG_ITEMS_LOGS));
        EXPECT_EQ(deleted, push ? std::vector<int>{701} : std::vector<int>{});
    }
}

TEST_F(PanelCommands, FoldersAreNumberedFromTheHostKeyAndSlotsAlternate) {
    CPanelStatus& p = *Panel("10.0.0.1");
    CreateFolderPath(work + "/panelwatch");
    testsupport::WriteFile(work + "/panelwatch/10.0.0.1-1", "taken");
    ASSERT_EQ(commands.RequestPanelWatch(&p), 1);
    EXPECT_EQ(p.WatchFolder, work + "/panelwatch/10.0.0.1-2");

    // Slot k = WatchSlot + 1 below 2, else 0; the slot is emptied first.
    struct Slot {
        int watchSlot;
        const char* folder;
    };
    Flush();
    for (const Slot s : {Slot{-1, "0"}, Slot{0, "1"}, Slot{1, "0"}}) {
        p.WatchRequestId = -1;
        p.WatchSlot = s.watchSlot;
        const std::string slot = p.WatchFolder + "/" + s.folder;
        CreateFolderPath(slot);
        testsupport::WriteFile(slot + "/PanelStatus.ini", "old");
        ASSERT_EQ(commands.RequestPanelWatch(&p), 1);
        EXPECT_EQ(TextAt(Flush().at(0), 384, 520), slot);
        EXPECT_FALSE(os::PathExists(slot + "/PanelStatus.ini")) << s.folder;
    }

    // Log files: the plain name first, then "-2"; a key that is not a file
    // name is made one and never climbs out of the folder.
    CPanelStatus& back = *Panel("10.0.0.2");
    CreateFolderPath(work + "/Files/10.0.0.2");
    ASSERT_EQ(commands.RequestLogFiles(&back, LOG_ITEM_NETWORK, "Get network information"), 1);
    EXPECT_EQ(back.FilesFolder, work + "/Files/10.0.0.2-2");
    CPanelStatus& odd = *model.AppendPanel("..");
    ASSERT_EQ(commands.RequestLogFiles(&odd, LOG_ITEM_NETWORK, "Get network information"), 1);
    EXPECT_EQ(odd.FilesFolder, work + "/Files/_..");
}

// A host key longer than the record's 31 characters refuses every command
// before anything is touched: the last command stays held, its results stay
// in their folder and no watch folder is made.
TEST_F(PanelCommands, AKeyTooLongForTheRecordRefusesBeforeTouchingAnything) {
    CPanelStatus& p = *model.AppendPanel(std::string(32, 'k'));
    CPanelStatus& watched = *model.AppendPanel(std::string(31, 'w'));
    ASSERT_EQ(commands.RequestPanelWatch(&watched), 1) << "31 characters fit";
    Flush();

    held = {{501, QVXDIST_STATUS_SUCCESS},
            {502, QVXDIST_STATUS_SUCCESS},
            {503, QVXDIST_STATUS_SUCCESS}};
    p.WatchRequestId = 501;
    p.ControlRequestId = 502;
    p.DataRequestId = 503;
    EXPECT_EQ(commands.RequestPanelWatch(&p), 0);
    EXPECT_TRUE(p.WatchFolder.empty());
    EXPECT_FALSE(os::PathExists(work + "/panelwatch/" + std::string(32, 'k') + "-1"));
    EXPECT_EQ(commands.RequestLogFiles(&p, LOG_ITEMS_LOGS, "Get log files"), 0);
    EXPECT_EQ(commands.AddPcControlCommand(&p, PC_CONTROL_REBOOT, "Restart", 0), 0);
    EXPECT_EQ(commands.RequestViewerFiles(&p), 0);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(p.WatchRequestId, 501);
    EXPECT_EQ(p.ControlRequestId, 502);
    EXPECT_EQ(p.DataRequestId, 503);
    EXPECT_TRUE(Flush().empty());

    // A watch of a panel with an earlier one: the previous results stay.
    watched.HostKey = std::string(40, 'w');
    watched.WatchRequestId = 601;
    held = {{601, QVXDIST_STATUS_SUCCESS}};
    const std::string slot = watched.WatchFolder + "/" + (watched.WatchSlot + 1 < 2 ? "1" : "0");
    CreateFolderPath(watched.WatchFolder + "/0");
    CreateFolderPath(watched.WatchFolder + "/1");
    testsupport::WriteFile(watched.WatchFolder + "/0/PanelStatus.ini", "last");
    testsupport::WriteFile(watched.WatchFolder + "/1/PanelStatus.ini", "last");
    EXPECT_EQ(commands.RequestPanelWatch(&watched), 0);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(watched.WatchRequestId, 601);
    EXPECT_EQ(testsupport::ReadFile(slot + "/PanelStatus.ini"), "last");
}

TEST_F(PanelCommands, WatchItemsFollowTheSettingsAndTheXmlPluginsCapabilities) {
    model.GeneralSettings.RetrievePanelStatus = 1;
    model.GeneralSettings.RetrieveProgram = 1;
    model.GeneralSettings.RetrievePcInfo = 1;
    CPanelStatus& front = *Panel("10.0.0.1");
    front.CaptureScreen = 1;
    EXPECT_EQ(commands.WatchItems(front), 0x368u);
    front.CaptureScreen = 0;
    model.GeneralSettings.RetrieveProgram = 0;
    model.GeneralSettings.RetrieveFileVersion = 0;
    EXPECT_EQ(commands.WatchItems(front), 0x220u);
    model.GeneralSettings.RetrieveFileVersion = 1;
    // The test's xml plug-in supports none of the five.
    CPanelStatus& shelf = *Panel("xml-1");
    shelf.CaptureScreen = 1;
    EXPECT_EQ(commands.WatchItems(shelf), 0u);
    ASSERT_EQ(commands.RequestPanelWatch(&shelf), 1);
    EXPECT_EQ(IntAt(Flush().at(0), 380), 0u);
    // The file version goes with PANELSCHEDULE, and only while it is set.
    model.SetCapabilityReader([](const CXmlPlugin*) {
        XmlPluginCapabilities caps;
        caps.PanelSchedule = true;
        return caps;
    });
    EXPECT_EQ(commands.WatchItems(shelf), 0x100u);
    model.GeneralSettings.RetrieveFileVersion = 0;
    EXPECT_EQ(commands.WatchItems(shelf), 0u);
}

// A new retrieval of the viewer's schedule marks the one it brought last,
// and that schedule's timetables, for reading again.
TEST_F(PanelCommands, ViewerFilesRequestMarksTheLastRetrievedScheduleForReload) {
    ASSERT_NE(model.LoadScheduleInfo(schedule), 0);
    CScheduleInfo* info = model.FindScheduleInfo(schedule);
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->Days.empty());
    model.LoadTimetableInfo(info->Days[0].TimetablePath);
    CTimetableInfo* timetable = model.FindTimetableInfo(info->Days[0].TimetablePath);
    ASSERT_NE(timetable, nullptr);
    CPanelStatus& p = *Panel("10.0.0.1");
    p.DataRequestResult = schedule;
    ASSERT_EQ(commands.RequestViewerFiles(&p), 1);
    EXPECT_EQ(info->ReloadPending, 1);
    EXPECT_EQ(timetable->ReloadPending, 1);
    EXPECT_TRUE(p.DataRequestResult.empty());
}

}  // namespace
