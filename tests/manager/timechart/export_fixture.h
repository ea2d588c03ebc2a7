// A small document for the exports: four panels (push in a group, pull
// viewer, xml plug-in, full plug-in) and a record no panel claims, two
// schedules and two timetables held in the document, a recording launcher,
// and golden-file comparison (LUMELLE_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <fstream>

#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/chartexports.h"
#include "manager/timechart/core/statusexports.h"
#include "pluginhost/xmlplugin.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {

// The document's own records stand in for the schedule files: the reloads
// are counted, not run.
struct ExportDocumentOps : ModelDocumentOps {
    using ModelDocumentOps::ModelDocumentOps;
    // Reloads are logged here in the order they are made, so a test can check both which ones an
    // export asked for and their sequence, while the records built by the fixture stay untouched.
    std::vector<std::string> calls;
    void ReloadAllScheduleInfos() override { calls.push_back("schedules"); }
    void ReloadAllTimetableInfos() override { calls.push_back("timetables"); }
    void DropMissingAssignments() override { calls.push_back("drop"); }
};

using testsupport::ReadFile;

// Compares a written file with golden/<name>, byte for byte.
inline void ExpectGolden(const std::string& written, const std::string& name) {
    const std::string golden = std::string(LUMELLE_GOLDEN_DIR) + "/" + name;
    const std::string actual = ReadFile(written);
    // Rewriting comes before the comparison, and the temporary stream closes at the end of its
    // statement, so the read below already sees the new bytes. With the variable set, a successful
    // rewrite therefore compares the output with itself; only a run without it tests anything.
    if (getenv("LUMELLE_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, ReadFile(golden)) << name;
}

// libxml2 parses the file (network off); the document or null.
inline xmlDocPtr ParseXml(const std::string& path) {
    // The caller owns the returned document and releases it with xmlFreeDoc. Parser messages are
    // suppressed, so malformed output shows only as a null result, which the caller has to check.
    return xmlReadFile(path.c_str(), nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// Start and end are stored as given, with no range or order check; an end of 24:00 is passed
// through as hour 24, not wrapped to 0.
inline CTimetableItem Item(const std::string& name, int sh, int sm, int eh, int em) {
    CTimetableItem item;
    item.ProgramName = name;
    item.StartHour = sh;
    item.StartMinute = sm;
    item.EndHour = eh;
    item.EndMinute = em;
    return item;
}

// The constructor fills the document once per test; a test then takes an exporter from Chart or
// Status and a path from Out. Changing a value here can change the expected golden text.
class ExportTest : public ChartTest {
protected:
    ExportTest() {
        exportFolder = dir.Path() + "/Marvik/export";
        // mkdir makes one level only, so the Marvik folder must already exist under the test's
        // directory.
        mkdir(exportFolder.c_str(), 0755);
        // The names cover plain ASCII, the characters that markup must escape (ampersand, angle
        // brackets, both quotes) and text outside ASCII.
        AddPanels({{"push01", "Lobby"},
                   {"@viewer1", "A&B<'\">"},
                   {"10.0.0.3", "\u65E5\u672C\u8A9E\u30D1\u30CD\u30EB\u2460"},
                   {"host4", "Fourth"}});
        doc.AppendPanel("gone");  // a record no panel claims (not present)
        items[0]->GroupPath = "Tokyo/Shibuya";
        items[0]->GroupId = 7;
        // A comma and, on the next line, a line break inside a field: either would split a CSV
        // record if written unquoted.
        items[0]->Comment1 = "a,b";
        items[0]->Comment2 = "line1\nline2";
        items[0]->MacAddress = "00:11:22:33:44:55";

        CPanelStatus& push = StatusOf("push01");
        // Assigned but never requested: no flags, dates or requested file are set for this
        // schedule, unlike the pull panel's.
        push.Schedule.State = SCHEDULE_STATE_ASSIGNED;
        push.Schedule.File = "/s/spring.sch";
        push.Schedule.Name = "Spring & Co";
        push.Interrupt.File = "/p/promo.prg";
        push.Interrupt.Name = "Promo";
        push.LastWatchDate = os::DateTime(2024, 3, 2, 9, 5, 0);
        push.WatchResultValid = 1;
        push.PanelModel = "LCD-1";
        push.PanelPower = "ON";
        push.PanelInput = "HDMI";
        push.OnAirProgram = "News";
        push.CaptureFile = "/work/panelwatch/push01-1/cap'1.jpg";
        push.CpuUsage = "12%";
        push.DataFolderFree = "3 GB";
        push.FileVersion = "5.2.0.1 <beta>";
        push.AutoWatch = 1;
        push.WatchTitle = "Status Check";

        CPanelStatus& pull = StatusOf("@viewer1");
        pull.PullPlugin = &pullPlugin;
        pull.Schedule.State = SCHEDULE_STATE_REQUESTED;
        pull.Schedule.File = "/s/spring.sch";
        pull.Schedule.Name = "Spring & Co";
        // The requested schedule differs from the assigned one on purpose. Both have an entry for
        // 2 March 2024, spring leading to morning.tt and sent to evening.tt, so the output shows
        // which of the two an export followed.
        pull.Schedule.RequestedFile = "/s/sent.sch";
        pull.Schedule.RequestedName = "Sent";
        // A delivery under way: started at 8:05, with neither the finished flag nor an end date.
        pull.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED | DIST_FLAG_STARTED;
        pull.Schedule.RequestDate = os::DateTime(2024, 3, 1, 10, 0, 0);
        pull.Schedule.DistributeDate = os::DateTime(2024, 3, 2, 8, 0, 0);
        pull.Schedule.StartDate = os::DateTime(2024, 3, 2, 8, 5, 0);
        pull.Interrupt.Name = "Sale";
        pull.Interrupt.File = "/p/sale.prg";
        pull.Interrupt.Flags = DIST_FLAG_REQUESTED;
        pull.Interrupt.RequestDate = os::DateTime(2024, 3, 2, 7, 0, 0);
        pull.SystemInfoText = "OS\r\nCPU\r\nRAM";
        pull.FileVersion = "4.9,1";  // no watch result: not in the status report
        pull.PanelStatusText = "1: ON\n2: OFF\n";
        pull.PanelCount = 2;
        pull.DataRequestResult = "/s/spring.sch";
        viewers.known["@viewer1"] = {{192, 168, 0, 5}, os::DateTime(2024, 3, 2, 9, 5, 33)};
        viewers.next["@viewer1"] = {os::DateTime(2024, 3, 2, 10, 0, 12), 3};

        CPanelStatus& xmlPanel = StatusOf("10.0.0.3");
        xmlPanel.XmlPlugin = &xmlPlugin;
        xmlPanel.Interrupt.Name = "Broken";
        xmlPanel.Interrupt.File = "/p/broken.prg";
        // A delivery that ran and failed: started and finished are set along with error, and the
        // request, start and end dates lie one minute apart.
        xmlPanel.Interrupt.Flags =
            DIST_FLAG_REQUESTED | DIST_FLAG_STARTED | DIST_FLAG_FINISHED | DIST_FLAG_ERROR;
        xmlPanel.Interrupt.Message = "disk <full>";
        xmlPanel.Interrupt.RequestDate = os::DateTime(2024, 3, 2, 7, 0, 0);
        xmlPanel.Interrupt.StartDate = os::DateTime(2024, 3, 2, 7, 1, 0);
        xmlPanel.Interrupt.EndDate = os::DateTime(2024, 3, 2, 7, 2, 0);
        xmlPanel.UpdaterKind = 5;
        xmlPanel.PanelModel = "UNKNOWN";

        CPanelStatus& full = StatusOf("host4");
        full.FullPlugin = &fullPlugin;
        full.Telop.Name = "Ticker";
        // An error without the started or finished flag, and with an end date but no start date,
        // so exports also meet a failure that has no beginning.
        full.Telop.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_ERROR;
        full.Telop.Message = "refused";
        full.Telop.EndDate = os::DateTime(1999, 12, 31, 23, 59, 0);

        // Schedules and timetables as the document holds them.
        auto spring = std::make_unique<CScheduleInfo>();
        // Panels refer to a schedule by this path, and its days refer to timetables by theirs; the
        // strings must match exactly for a lookup by path to succeed.
        spring->Path = "/s/spring.sch";
        spring->Name = "Spring & Co";
        auto day = [](int y, int m, int d, const char* tt, const char* name) {
            CScheduleDayEntry e;
            e.Year = y;
            e.Month = m;
            e.Day = d;
            e.TimetablePath = tt;
            e.TimetableName = name;
            return e;
        };
        // The days are not in date order, and 1 June 2011 appears twice with different names. That
        // month's entries fall on a Wednesday, a Sunday, a Tuesday and the next Sunday, so they
        // span a week boundary. Most entry names differ from the timetable's own name, which tells
        // the two sources apart.
        spring->Days = {day(2024, 3, 2, "/t/morning.tt", "Morning<1>"),
                        day(2011, 6, 1, "/t/morning.tt", "Weekday"),
                        day(2011, 6, 1, "/t/morning.tt", "Second"),
                        day(2011, 6, 5, "/t/morning.tt", "Sunday's"),
                        day(2011, 6, 7, "/t/morning.tt", "Weekday"),
                        day(2011, 6, 12, "/t/morning.tt", "Later")};
        auto sent = std::make_unique<CScheduleInfo>();
        sent->Path = "/s/sent.sch";
        sent->Name = "Sent";
        sent->Days = {day(2024, 3, 2, "/t/evening.tt", "Evening")};
        // The document takes ownership here and the local pointer becomes null, so the record has
        // to be complete before this line.
        doc.ScheduleInfos.push_back(std::move(spring));
        doc.ScheduleInfos.push_back(std::move(sent));
        auto morning = std::make_unique<CTimetableInfo>();
        morning->Path = "/t/morning.tt";
        morning->Name = "Morning<1>";
        // Weather is listed before News although it starts later, at the minute News ends. Bridge
        // crosses an hour with one minute on each side, 10:59 to 11:01, and Night ends exactly at
        // midnight as 24:00.
        morning->Items = {Item("Weather", 9, 30, 10, 15), Item("News", 9, 0, 9, 30),
                          Item("Bridge", 10, 59, 11, 1), Item("\u756A\u7D44 & more", 15, 0, 16, 30),
                          Item("Night", 23, 0, 24, 0)};
        auto evening = std::make_unique<CTimetableInfo>();
        evening->Path = "/t/evening.tt";
        evening->Name = "Evening";
        // Starts at 15:00 like the last afternoon item of the morning timetable but ends at 16:00
        // instead of 16:30, so the two can be told apart by length as well as name.
        evening->Items = {Item("Evening <show>", 15, 0, 16, 0)};
        doc.TimetableInfos.push_back(std::move(morning));
        doc.TimetableInfos.push_back(std::move(evening));
    }

    std::string Out(const std::string& name) const { return exportFolder + "/" + name; }

    TimeChartExports Chart(int mode, bool daily) {
        // The mode is set before the input is taken from the chart, and it stays set in the
        // fixture after the call.
        main.mode = mode;
        ChartExportInput in = ExportInputOf(chart, dir.Path() + "/Marvik");
        in.daily = daily;
        return TimeChartExports(exportOps, launcher, in);
    }
    StatusExports Status() { return StatusExports(exportOps, viewers, doc.GeneralSettings); }

    std::string exportFolder;
    ExportDocumentOps exportOps{doc};
    RecordingLauncher launcher;
    // The panel records hold plain pointers to these three plug-ins, so the fixture keeps them as
    // members that last as long as the test body.
    CHttpPullStandardPlugin pullPlugin;
    CXmlPlugin xmlPlugin;
    CFullPlugin fullPlugin;
};

}  // namespace tctest
