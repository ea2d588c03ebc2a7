// A time chart core over a real document model on a private data folder,
// with the main window, timer, clock, viewer database and windows recorded.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/core/timechartmodel.h"
#include "pluginhost/pluginbase.h"
#include "tests/manager/timechart/idle_actions.h"
#include "tests/support/testsupport.h"

namespace tctest {

using namespace timechart;

// Selects exactly the rows of these host keys.
inline void SelectKeys(RowModel& rows, std::initializer_list<const char*> keys) {
    for (size_t r = 0; r < rows.Count(); ++r) {
        const std::string key = rows.ItemAt(r)->HostKey;
        // Every row is set one way or the other, so an earlier selection is dropped. A key that no
        // row has is passed over without an error.
        rows.SetSelected(
            r, std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }));
    }
}
inline std::vector<std::string> SelectedKeys(RowModel& rows) {
    std::vector<std::string> keys;
    for (CPanelItem* item : rows.SelectedItems()) {
        keys.push_back(item->HostKey);
    }
    return keys;
}

// Stands in for the main window: the view mode is whatever the test puts in `mode`, and the calls
// that report success always answer true.
struct RecordingMain : MainWindow {
    int mode = VIEWMODE_SCHEDULE;
    int buttons = 0;
    int previousDay = 0, nextDay = 0, scaleDaily = 0;
    std::vector<os::DateTime> hourlyDays;
    std::map<int, std::string> panes;
    int ViewMode() const override { return mode; }
    void UpdateButtonStates() override { ++buttons; }
    bool ShowDayInHourlyScale(const os::DateTime& d) override {
        hourlyDays.push_back(d);
        return true;
    }
    bool OnScaleDaily() override {
        ++scaleDaily;
        return true;
    }
    bool ShowPreviousDay() override {
        ++previousDay;
        return true;
    }
    bool ShowNextDay() override {
        ++nextDay;
        return true;
    }
    // Only the latest text of each pane is kept; a later call for the same id overwrites it.
    void SetStatusPaneText(int id, const std::string& text) override { panes[id] = text; }
    std::vector<std::string> failures;  // prompt::LineOf each
    void ShowFailure(const prompt::Request& failure) override {
        // Kept as text, so that a test can compare a failure with a plain string.
        failures.push_back(prompt::LineOf(failure));
    }
};

// Counts starts and stops but never fires, so a refresh happens only when the test triggers it.
struct RecordingTimer : RefreshTimer {
    int starts = 0, stops = 0;
    void Start(int period) override {
        // A wrong period fails the running test, though the start is still counted.
        EXPECT_EQ(period, kRefreshPeriodMs);
        ++starts;
    }
    void Stop() override { ++stops; }
};

// Answers viewer questions from two separate maps, so an id can have an address and no next access
// time, or the reverse. For an unknown id the result is false and the output arguments stay
// untouched.
struct FakeViewers : ViewerInfo {
    struct Known {
        std::array<int, 4> octets;
        os::DateTime updated;
    };
    struct NextAccess {
        os::DateTime when;
        int offset = 0;
    };
    std::map<std::string, Known> known;
    std::map<std::string, NextAccess> next;
    int lookups = 0;
    bool GetIPAddress(const std::string& id, std::array<int, 4>& o, os::DateTime& u) override {
        // Misses are counted too, but questions about the next access time are not.
        ++lookups;
        auto it = known.find(id);
        if (it == known.end()) {
            return false;
        }
        o = it->second.octets;
        u = it->second.updated;
        return true;
    }
    bool GetNextAccessTime(const std::string& id, os::DateTime& n, int& offset) override {
        auto it = next.find(id);
        if (it == next.end()) {
            return false;
        }
        n = it->second.when;
        offset = it->second.offset;
        return true;
    }
};

// Time stands still at this moment until a test assigns another value to `now`.
struct FixedClock : Clock {
    os::DateTime now{2026, 5, 17, 10, 30, 0};
    os::DateTime Now() const override { return now; }
};

// Paints nothing and only notes what was asked for. Repaints are counted apart by extent, so a
// test can tell a single row from all rows or the header.
struct RecordingWindow : ChartWindow {
    int relayouts = 0, rowRepaints = 0, headerRepaints = 0;
    std::vector<size_t> rows;
    void Relayout() override { ++relayouts; }
    void InvalidateRows() override { ++rowRepaints; }
    void InvalidateRow(size_t row) override { rows.push_back(row); }
    void InvalidateHeader() override { ++headerRepaints; }
    std::vector<std::array<long, 3>> posted;
    // The message is stored, not delivered; a test that needs its effect has to pass it on itself.
    void PostMessage(int message, long w, long l) override { posted.push_back({message, w, l}); }
};

// Keeps what would be started or opened; `spawnOk` false fails a start.
struct RecordingLauncher : Launcher {
    bool spawnOk = true;
    std::vector<std::vector<std::string>> spawned;
    std::vector<std::string> opened;
    bool Spawn(const std::vector<std::string>& argv) override {
        // Noted before the answer is given, so a start that fails is recorded as well.
        spawned.push_back(argv);
        return spawnOk;
    }
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
};

// Writes every action into one list, with its arguments as text, so the order between different
// actions can be checked as well. PanelControl(3, 1), for example, becomes "PanelControl 3 1".
struct RecordingActions : IdleActions {
    std::vector<std::string> calls;
    void AssignSchedule() override { calls.push_back("AssignSchedule"); }
    void CopySchedule() override { calls.push_back("CopySchedule"); }
    void OpenScheduleEditor(const std::string& f) override { calls.push_back("Schedule " + f); }
    void OpenTimetableEditor(const std::string& f) override { calls.push_back("Timetable " + f); }
    void OpenProgramEditor(const std::string& f) override { calls.push_back("Program " + f); }
    void PreviewProgram(const std::string& f) override { calls.push_back("Preview " + f); }
    void RetrieveSchedule() override { calls.push_back("RetrieveSchedule"); }
    void AssignProgram() override { calls.push_back("AssignProgram"); }
    void AssignProgramStop() override { calls.push_back("AssignProgramStop"); }
    void AssignTelop() override { calls.push_back("AssignTelop"); }
    void AssignSystemFile(int c) override { calls.push_back("System " + std::to_string(c)); }
    void OpenTelopEditor(const std::string& f) override { calls.push_back("Telop " + f); }
    void Paste(int mode) override { calls.push_back("Paste " + std::to_string(mode)); }
    // Kind 4 is the one refused, so both an enabled and a disabled command can be seen.
    bool CanAssignSystemFile(int kind) override { return kind != 4; }
    bool CanPaste(int) override { return true; }
    void ClearSchedule() override { calls.push_back("ClearSchedule"); }
    void ClearProgram() override { calls.push_back("ClearProgram"); }
    void ClearTelop() override { calls.push_back("ClearTelop"); }
    void ClearUpdater() override { calls.push_back("ClearUpdater"); }
    void CancelScheduleDistribution() override { calls.push_back("CancelSchedule"); }
    void CancelUpdaterDistribution() override { calls.push_back("CancelUpdater"); }
    void FixFile() override { calls.push_back("FixFile"); }
    void PanelControl(int code, int input) override {
        calls.push_back("PanelControl " + std::to_string(code) + " " + std::to_string(input));
    }
};

// The terminal-type question answered with `chosenType` alone (-1: Cancel),
// the counts of every question kept; the settings dialogs answer Cancel.
struct TypeChoosingDialogs : Dialogs {
    int chosenType = -1;
    std::vector<std::vector<int>> typeQuestions;
    bool SelectTerminalType(const std::string&, std::vector<int>& counts) override {
        // The counts are copied first because the loop below overwrites them in place.
        typeQuestions.push_back(counts);
        // With counts {3, 1, 2} and `chosenType` 1 the caller gets {0, 1, 0} and true; with -1
        // everything becomes zero and the answer is false.
        for (size_t i = 0; i < counts.size(); ++i) {
            if (int(i) != chosenType) {
                counts[i] = 0;
            }
        }
        return chosenType >= 0;
    }
    bool RedistributionSettings(int, int, CScheduleOptions&) override { return false; }
};

// The document, with a timetable of the test's own in force when one is
// set; every timetable lookup is recorded.
struct FixtureOps : ModelDocumentOps {
    using ModelDocumentOps::ModelDocumentOps;
    // Not owned: the test that sets it has to keep the timetable alive for as long as lookups can
    // happen.
    CTimetableInfo* timetable = nullptr;
    std::vector<std::pair<std::string, os::DateTime>> timetableLookups;
    CTimetableInfo* GetTimetableAt(const std::string& path, const os::DateTime& day) override {
        // Recorded before the choice below, so lookups that go on to the document are listed as
        // well.
        timetableLookups.emplace_back(path, day);
        return timetable ? timetable : ModelDocumentOps::GetTimetableAt(path, day);
    }
};

class ChartTest : public ::testing::Test {
protected:
    ChartTest() {
        // Fixes the sorting of text to code point order whatever the machine's settings. This
        // applies to the whole process and is not put back afterwards.
        setlocale(LC_COLLATE, "C.UTF-8");
        const std::string work = dir.Path() + "/Marvik";
        mkdir(work.c_str(), 0755);
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(work);
        // The map is read at each call rather than copied, so tests can change `caps` at any time.
        // A plugin without an entry declares nothing.
        doc.SetCapabilityReader([this](const CXmlPlugin* p) {
            auto it = caps.find(p);
            return it == caps.end() ? XmlPluginCapabilities{} : it->second;
        });
        chart.SetWindow(&window);
        chart.SetActions(&actions);
        doc.SetChartServices(&chart);
    }
    // Members are destroyed in reverse order, the chart first and the document much later, so the
    // document has to let go of the chart before that begins.
    ~ChartTest() override { doc.SetChartServices(nullptr); }

    // Panels with the given host keys and names, rows in that order.
    void AddPanels(const std::vector<std::pair<std::string, std::string>>& keysAndNames) {
        std::vector<CPanelItem*> ptrs;
        for (const auto& [key, name] : keysAndNames) {
            auto item = std::make_unique<CPanelItem>();
            item->HostKey = key;
            item->Name = name;
            ptrs.push_back(item.get());
            // Moving the pointer leaves the item where it is, so the address already stored in
            // `ptrs` stays valid.
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(ptrs);
        // Runs backwards, so the first panel given is the last one added; the promised row order
        // depends on this.
        for (auto it = ptrs.rbegin(); it != ptrs.rend(); ++it) {
            chart.AddPanelRow(*it);
        }
    }
    void AddPanels(int n) {
        std::vector<std::pair<std::string, std::string>> v;
        for (int i = 0; i < n; ++i) {
            char key[32], name[32];
            // Padded to two digits so that text order equals number order, as long as there are no
            // more than 100 panels: "host100" would sort before "host11".
            snprintf(key, sizeof key, "host%02d", i);
            snprintf(name, sizeof name, "Panel %02d", i);
            v.emplace_back(key, name);
        }
        AddPanels(v);
    }
    // Returns the document's own record, so writing to it changes what the code under test sees.
    // The row has to exist and its panel must be known to the document.
    CPanelStatus& Status(size_t row) { return *ops.FindPanel(chart.Rows().ItemAt(row)); }
    CPanelStatus& StatusOf(const std::string& hostKey) { return *doc.FindPanel(hostKey); }
    // All pull rows share the one plugin object of the fixture.
    void MakePull(size_t row) { Status(row).PullPlugin = &pull; }
    void Select(std::initializer_list<size_t> rows) {
        // Clears everything first, so the result doesn't depend on earlier calls and an empty list
        // leaves nothing selected. The given rows must be below Count().
        for (size_t r = 0; r < chart.Rows().Count(); ++r) {
            chart.Rows().SetSelected(r, false);
        }
        for (size_t r : rows) {
            chart.Rows().SetSelected(r, true);
        }
    }
    std::vector<std::string> RowKeys() {
        std::vector<std::string> out;
        for (CPanelItem* item : chart.Rows().Items()) {
            out.push_back(item->HostKey);
        }
        return out;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    CMarvikDocModel doc;
    FixtureOps ops{doc};
    RecordingMain main;
    RecordingTimer timer;
    FakeViewers viewers;
    FixedClock clock;
    RecordingWindow window;
    RecordingActions actions;
    CHttpPullStandardPlugin pull;
    std::map<const CXmlPlugin*, XmlPluginCapabilities> caps;
    // Owns the panel items, while the document and chart are given plain pointers. Declared before
    // the chart, so that the items outlive it.
    std::vector<std::unique_ptr<CPanelItem>> items;
    // Has to stay last: it is built from the objects above, which must exist before it and still
    // be there when it is destroyed.
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
};

}  // namespace tctest
