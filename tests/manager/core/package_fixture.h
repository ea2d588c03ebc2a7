// A document model on a private data folder, ready to build packages: the
// test plug-ins loaded (one xml kind "FAKE-XML" supporting every content,
// one full kind "FAKE-FULL"), a small store of schedules, timetables and
// programs with content files, a telop and an updater file, the
// distribution store opened there, the HTTP server's distribution folder
// set, and five panels: two push ("10.0.0.1", "10.0.0.2"), one pull
// ("@viewer-p"), one of the xml kind ("xml-1"), one of the full kind
// ("full-1").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/assignments.h"
#include "manager/core/interruptpackages.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "manager/core/statusupdates.h"
#include "os/datetime.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdist/qvxdist.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

// A CBuildProgress that records what it is told and, when asked to, says
// stop at the first report of a phase with that many files done.
class RecordingProgress : public CBuildProgress {
public:
    void BuildStarted(const std::string& content) override { calls.push_back("start " + content); }
    bool BuildProgress(const QVXDB_BUILD_PROGRESS& p) override {
        reports.push_back(p);
        return !(p.Phase == stopPhase && p.FilesDone == stopAfterFiles);
    }
    void BuildEnded() override { calls.push_back("end"); }

    int stopPhase = 0;  // 0: never stop
    uint64_t stopAfterFiles = 0;
    std::vector<std::string> calls;
    std::vector<QVXDB_BUILD_PROGRESS> reports;
};

// The text of a record's field at a byte offset, and a 32-bit field.
template <typename Record>
std::string TextAt(const Record& record, size_t offset, size_t width) {
    const char* p = reinterpret_cast<const char*>(&record) + offset;
    return std::string(p, strnlen(p, width));
}
template <typename Record>
uint32_t IntAt(const Record& record, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, 4);
    return value;
}

// Registers `endpoint` as the manager's main window and hands the
// distributor's status notices to `status`, as the main frame does.
inline bool RegisterAsManagerWindow(os::MessageEndpoint& endpoint, CDistributionStatus& status) {
    os::MessageHandlers handlers;
    handlers.onMessage = [&status](uint32_t message, os::WPARAM w, os::LPARAM) -> os::LRESULT {
        if (message != os::WM_DIST_STATUS_CHANGED) {
            return 0;
        }
        switch (int(w & 0xFFFF)) {
            case QVXDIST_TYPE_RESERVE:
                status.OnReserveStatusChanged();
                break;
            case QVXDIST_TYPE_INTERRUPT:
                status.OnInterruptStatusChanged();
                break;
            case QVXDIST_TYPE_COMMAND:
                status.OnCommandStatusChanged();
                break;
            default:
                break;
        }
        return 0;
    };
    return endpoint.Register("Lumelle Marvik MainWndClass", "Kolta Orvanta Marvik", handlers);
}

class PackageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Package IDs follow the clock: 20260302090500-000, -001, ...
        const time_t now = os::DateTime(2026, 3, 2, 9, 5, 0).ToTimeT();
        os::SetClockForTest([now] { return os::Clock::from_time_t(now); });
        data = program.DataFolder();
        work = data + "/Marvik";
        dist = data + "/www/publish";
        model.SetDataFolder(data);
        model.SetWorkFolder(work);
        CreateFolderPath(work);  // as the application makes it at start
        model.SetPrompt(&prompt);
        model.HttpdSettings.DistributionFolder = dist;
        ASSERT_TRUE(store.Opened());

        program.AddXml(
            "Xml",
            "<BASICINFO><PLUGINID>FAKE-XML</PLUGINID><PANELTYPENAME>Shelf</PANELTYPENAME>"
            "</BASICINFO><SUPPORTEDFUNCTIONS><SCHEDULE>1</SCHEDULE><PROGRAM>1</PROGRAM>"
            "<TELOP>1</TELOP><UPDATER>1</UPDATER></SUPPORTEDFUNCTIONS>");
        fullFolder = program.AddFull("Full");
        xmlFolder = program.Common() + "/Xml";
        ASSERT_TRUE(model.LoadPlugins());

        WriteStore();
        AddPanel("Front", "10.0.0.1", "");
        AddPanel("Back", "10.0.0.2", "");
        AddPanel("Hall", "@viewer-p", kHttpPullPluginId);
        AddPanel("Shelf", "xml-1", "FAKE-XML");
        AddPanel("Till", "full-1", "FAKE-FULL");
        Rebuild();
    }

    void TearDown() override { os::SetClockForTest(nullptr); }

    // The n-th package ID of the test.
    static std::string Id(int n) {
        char text[32];
        std::snprintf(text, sizeof text, "20260302090500-%03d", n);
        return text;
    }

    void WriteStore() {
        for (const char* folder :
             {"Data/Schedules", "Data/Timetables", "Data/Programs/img", "Telops", "Updaters"}) {
            CreateFolderPath(data + "/" + folder);
        }
        schedule = data + "/Data/Schedules/Spring.lsch";
        testsupport::WriteFile(schedule,
                               "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\n"
                               "DAY,2026,5,1,Weekday.ltt,\r\nDEFAULT,Weekday.ltt,\r\nEND,\r\n");
        summer = data + "/Data/Schedules/Summer.lsch";
        testsupport::WriteFile(summer,
                               "LUMELLE SCHEDULE,1,\r\nNAME,Summer,\r\n"
                               "DEFAULT,Weekday.ltt,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Timetables/Weekday.ltt",
                               "LUMELLE TIMETABLE,1,\r\nNAME,Weekday,\r\n"
                               "ITEM,0,9,0,0,24,0,0,Morning.lprg,\r\nEND,\r\n");
        // Three content files: one in a sub-folder, one whose new name
        // "_0002.jpg" is taken by the third.
        testsupport::WriteFile(
            data + "/Data/Programs/Morning.lprg",
            "LUMELLE PROGRAM,1,\r\nNAME,Morning,\r\nPLAYTIME,60,\r\n"
            "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\n"
            "PLAY,1,img/a.jpg,\r\nPLAY,1,a.jpg,\r\nPLAY,1,_0002.jpg,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Programs/img/a.jpg", std::string(3000, 'i'));
        testsupport::WriteFile(data + "/Data/Programs/a.jpg", std::string(2000, 'a'));
        testsupport::WriteFile(data + "/Data/Programs/_0002.jpg", std::string(1000, '2'));
        breakIn = data + "/Data/Programs/Breakin.lprg";
        testsupport::WriteFile(breakIn,
                               "LUMELLE PROGRAM,1,\r\nNAME,Breakin,\r\nPLAYTIME,30,\r\n"
                               "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\n"
                               "PLAY,1,clip.mp4,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Programs/clip.mp4", std::string(4000, 'c'));
        telop = data + "/Telops/Alert.tlp";
        testsupport::WriteFile(telop, "scroll message");
        updater = data + "/Updaters/v2.upd";
        testsupport::WriteFile(updater, "viewer update");
    }

    CPanelItem& AddPanel(const std::string& name, const std::string& hostKey,
                         const std::string& pluginId) {
        auto item = std::make_unique<CPanelItem>();
        item->Name = name;
        item->HostKey = hostKey;
        item->PluginId = pluginId;
        items.push_back(std::move(item));
        return *items.back();
    }
    void Rebuild() {
        std::vector<CPanelItem*> list;
        for (auto& item : items) {
            list.push_back(item.get());
        }
        model.RebuildPanels(list);
    }
    CPanelStatus* Panel(const std::string& hostKey) { return model.FindPanel(hostKey); }
    std::vector<CPanelStatus*> Panels(const std::vector<std::string>& keys) {
        std::vector<CPanelStatus*> panels;
        for (const std::string& key : keys) {
            panels.push_back(Panel(key));
        }
        return panels;
    }

    // The records of one side of the store, in ID order.
    template <typename Record>
    std::vector<Record> Stored(int pull, int (*enumerate)(int, int, Record*)) {
        std::vector<Record> records;
        Record r{};
        for (int i = 1; enumerate(pull, i, &r); ++i) {
            records.push_back(r);
        }
        return records;
    }
    std::vector<QVXDIST_RESERVE_DATA> Reserves(int pull) {
        return Stored<QVXDIST_RESERVE_DATA>(pull, QVXDIST_EnumReserveData);
    }
    std::vector<QVXDIST_INTERRUPT_DATA> Interrupts(int pull) {
        return Stored<QVXDIST_INTERRUPT_DATA>(pull, QVXDIST_EnumInterruptData);
    }
    std::vector<QVXDIST_COMMAND_DATA> Commands(int pull) {
        return Stored<QVXDIST_COMMAND_DATA>(pull, QVXDIST_EnumCommandData);
    }

    // The day log's ERROR lines.
    static std::string DayLogErrors() {
        theLog().Trace("(read)");
        std::string errors;
        for (const std::string& line :
             TextLines(testsupport::ReadFile(theLog().CurrentFilePath()))) {
            if (line.find(": ERROR: ") != std::string::npos) {
                errors += line + "\n";
            }
        }
        return errors;
    }

    PluginProgramFolder program;
    fakes::ScopedStore store;
    testsupport::ScriptedPrompt prompt;
    std::vector<std::unique_ptr<CPanelItem>> items;  // the tree outlives the records
    CMarvikDocModel model;
    CPackageBuilder builder{model};
    CAssignments assignments{model};
    CSchedulePackages schedules{builder};
    CInterruptPackages interrupts{builder};
    std::string data, work, dist;
    std::string fullFolder, xmlFolder;
    std::string schedule, summer, breakIn, telop, updater;
};
