// The time chart's exports into the work folder's "export" folder:
// "timechart.xml" and "timechart.htm" (opened with the desktop afterwards)
// and "_timechart.xml" (never opened), each in the daily or the hourly
// scale. Every writer reads the schedule data anew, walks the panel-name
// list's rows in the order shown and streams its file through ExportFile,
// so a failure keeps the previous file and opens nothing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "manager/timechart/core/exportfile.h"
#include "manager/timechart/core/seams.h"
#include "os/datetime.h"
#include "os/keyhash.h"

class CPanelItem;
class CPanelStatus;
struct CScheduleDayEntry;
struct CScheduleInfo;
struct CTimetableInfo;

namespace timechart {

class CTimeChartModel;

// What the chart shows, as the writers read it.
struct ChartExportInput {
    std::vector<CPanelItem*> rows;  // the panel-name list, top first
    int viewMode = 1;               // VIEWMODE_SCHEDULE
    bool daily = true;
    os::DateTime currentDate;  // the day of the hourly scale
    os::DateTime rangeStart;   // the daily range
    os::DateTime rangeEnd;
    int startHour = 0;
    int endHour = 24;
    std::string exportFolder;
};

// The chart's rows, mode, scale, dates and hours, with the work folder's
// "export" folder.
ChartExportInput ExportInputOf(const CTimeChartModel& chart, const std::string& workFolder);

class TimeChartExports {
public:
    TimeChartExports(DocumentOps& doc, Launcher& launcher, ChartExportInput input)
        : m_doc(doc), m_launcher(launcher), m_in(std::move(input)) {}

    // Both XML documents of the scale; the result is the second writer's.
    bool ExportTimeChartXml();
    // "_timechart.xml" alone (command 32843).
    bool ExportTimeChartXmlStyled();
    bool ExportTimeChartHtml();

    // True when the file was written whole and replaced the old one.
    bool WriteHourlyTimeChartXml();
    bool WriteHourlyTimeChartStyledXml();
    bool WriteDailyTimeChartXml();
    bool WriteDailyTimeChartStyledXml();
    bool WriteDailyTimeChartHtml();
    bool WriteHourlyTimeChartHtml();

    // Tells the operator how the exports so far ended, in the status bar:
    // the first failure with its reason, else the first file written.
    void Report(MainWindow& main) const;

private:
    // One row as the writers see it.
    struct Row {
        CPanelItem* item = nullptr;
        CPanelStatus* panel = nullptr;
        std::string file;  // the exported schedule file
        CScheduleInfo* info = nullptr;
        bool requested = false;  // VIEWMODE_SCHEDULE with the schedule section requested
        std::unordered_map<int64_t, const CScheduleDayEntry*, os::KeyHash>
            days;                                   // first entry by day number
        const CTimetableInfo* timetable = nullptr;  // of the current date, once looked up
        bool timetableKnown = false;
    };
    std::string PathOf(const char* name) const;
    // Makes the export folder, opens the file and reads the schedule data
    // anew; false when the file cannot be opened.
    bool Begin(ExportFile& out, const std::string& path);
    // Commits the file and opens it with the desktop.
    bool CommitAndOpen(ExportFile& out, const std::string& path);
    // Commits the file; true when it replaced the old one.
    bool Commit(ExportFile& out, const std::string& path);
    // The row's panel and schedule; null when the document has no record.
    Row* LookUp(size_t index);
    // The row's timetable on the current date.
    const CTimetableInfo* TimetableOf(Row& row);
    // Calls f(row) for the rows, top first; false (the export failed) at a
    // row without status record.
    template <typename F>
    bool ForEachRow(ExportFile& out, F&& f);

    DocumentOps& m_doc;
    Launcher& m_launcher;
    ChartExportInput m_in;
    std::vector<Row> m_rows;  // looked up during one export
    std::string m_written;    // the first file written
    ExportFailure m_failure;  // the first failure
};

// The command that writes "_timechart.xml" alone.
constexpr int ID_EXPORT_TIMECHART_XML_STYLED = 32843;

// The first hours of the six-hour blocks from start to end (none when the
// start is not below the end), and the end hour written for a block.
std::vector<int> HourBlockStarts(int startHour, int endHour);
int HourBlockEnd(int blockStart, int endHour);

}  // namespace timechart
