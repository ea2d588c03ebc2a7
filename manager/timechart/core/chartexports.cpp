/*
 * Writes what the time chart shows to XML and HTML files, by day over a date range or by hour for
 * one day. ExportInputOf takes the chart's settings, and the Export methods pick the writers for
 * the scale. Each writer calls Begin to open its output and reread the schedules, streams the text
 * with ForEachRow supplying the rows, and ends in Commit or CommitAndOpen; a return before that
 * point leaves the old file in place. Row lookups are cached in m_rows until the next Begin. The
 * first failure and the first written path stay in the object for Report.
 */
#include "manager/timechart/core/chartexports.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/exportfile.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"

namespace timechart {
namespace {

// Texts of the exports, in English; the catalog gives the Japanese.
constexpr const char* kNoTimetable = "N/A";                         // 250
constexpr const char* kAlreadyConfirmed = "[Already confirmed]";    // 547
// The escapes are full-width parentheses, part of the text that Translate looks up.
constexpr const char* kNotRetrieved = "\uFF08Not retrieved\uFF09";  // 549
// The whole processing instruction goes through Translate, so a catalog can name another
// stylesheet for its language.
constexpr const char* kHourlyStylesheet =
    "<?xml-stylesheet type=\"text/xsl\" "
    "href=\"stylesheets/timechart_hourly_layouted_eng.xsl\"?>";  // 1179
constexpr const char* kDailyStylesheet =
    "<?xml-stylesheet type=\"text/xsl\" "
    "href=\"stylesheets/timechart_daily_layouted_eng.xsl\"?>";  // 1178
// A translation of this line also decides the encoding of the HTML file, because PageCharset reads
// the charset out of the translated text.
constexpr const char* kMeta =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"> ";     // 1177
// Formatted passes the values as strings in the order of the placeholders, here year, month, day
// of the first date and then of the last. A changed order or number of placeholders must be
// matched at the call.
constexpr const char* kDailyTitle = "Schedule Distribution Plan (%d/%d/%d - %d/%d/%d)";  // 562
constexpr const char* kHourlyTitle = "Schedule Distribution Plan (%d/%d/%d)";            // 550
constexpr const char* kWeekHeading = "%d/%d/%d (%s) - %d/%d/%d (%s)";                    // 1176
constexpr const char* kBlockHeading = "%d/%d/%d (%s) %dHour ~ %dHour";                   // 551
constexpr const char* kHourCaption = "%d o'clock ~";                                     // 553
constexpr const char* kScheduleName = "Distribution schedule name";                      // 546
constexpr const char* kTimetableName = "Timetable Name";                                 // 552
// Sunday comes first, so the index is the dayofweek number less one, and also the column number in
// a week that starts on Sunday.
constexpr const char* kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

std::string Num(int v) {
    return std::to_string(v);
}

// Year, month, day and day of week (1 Sunday) of a date; -1 each when invalid.
struct DateNumbers {
    int y = -1, m = -1, d = -1, w = -1;
};
DateNumbers NumbersOf(const os::DateTime& date) {
    if (!date.IsValid()) {
        return {};
    }
    // DayOfWeek counts from 0 for Sunday, while the exports count from 1, so a Saturday is written
    // as 7.
    return {date.Year(), date.Month(), date.Day(), date.DayOfWeek() + 1};
}

// An invalid date still gives all four attributes, each with the value -1; blank attributes for
// days outside the range are written by the callers themselves.
std::string DayAttributes(const os::DateTime& date) {
    const DateNumbers n = NumbersOf(date);
    return "year=\"" + Num(n.y) + "\" month=\"" + Num(n.m) + "\" day=\"" + Num(n.d) +
           "\" dayofweek=\"" + Num(n.w) + "\"";
}

// Gives the start tag only; the caller has to write the matching end tag after the content.
std::string SpanAttributes(const char* tag, const os::DateTime& from, const os::DateTime& to) {
    const DateNumbers f = NumbersOf(from), t = NumbersOf(to);
    return std::string("<") + tag + " from_year=\"" + Num(f.y) + "\" from_month=\"" + Num(f.m) +
           "\" from_day=\"" + Num(f.d) + "\" from_dayofweek=\"" + Num(f.w) + "\" to_year=\"" +
           Num(t.y) + "\" to_month=\"" + Num(t.m) + "\" to_day=\"" + Num(t.d) +
           "\" to_dayofweek=\"" + Num(t.w) + "\">";
}

// Minutes since midnight make times comparable as plain numbers: 9:30 becomes 570, and an end of
// 24:00 becomes 1440.
int StartOf(const CTimetableItem& item) {
    return item.StartHour * 60 + item.StartMinute;
}
int EndOf(const CTimetableItem& item) {
    return item.EndHour * 60 + item.EndMinute;
}

// The items overlapping minutes first..last, ascending by start; equal
// starts keep the timetable's order.
std::vector<const CTimetableItem*> ProgramsBetween(const CTimetableInfo* tt, int first, int last) {
    // The pointers lead into tt->Items, so they hold only as long as that timetable is left
    // unchanged.
    std::vector<const CTimetableItem*> out;
    if (!tt) {
        return out;
    }
    for (const CTimetableItem& item : tt->Items) {
        // The end minute is not part of the program. An item from 9:00 to 10:00 covers 540 to 599,
        // so it matches hour 9 (540 to 599) but not hour 10 (600 to 659), while one from 9:30 to
        // 10:15 matches both.
        if (StartOf(item) <= last && EndOf(item) - 1 >= first) {
            out.push_back(&item);
        }
    }
    // The sort has to be stable to keep items with equal starts in timetable order; std::sort
    // would not promise that.
    std::stable_sort(out.begin(), out.end(), [](const CTimetableItem* a, const CTimetableItem* b) {
        return StartOf(*a) < StartOf(*b);
    });
    return out;
}

std::string ProgramElement(const CTimetableItem& item) {
    char head[128];
    // Only the four numbers pass through the fixed buffer, which holds them even at full int
    // width. The name is appended as a string, so its length has no limit here.
    snprintf(head, sizeof head,
             "<program from_hour=\"%d\" from_min=\"%02d\" to_hour=\"%d\" to_min=\"%02d\">",
             item.StartHour, item.StartMinute, item.EndHour, item.EndMinute);
    return head + EscapeXmlText(item.ProgramName) + "</program>";
}

// Leaves the name untouched when the day of the week is outside 1 to 7, as it is for an invalid
// date; DayName then returns its empty string.
bool WeekDayNamed(const DateNumbers& n, std::string& name) {
    if (n.w < 1 || n.w > 7) {
        return false;
    }
    name = kDayNames[n.w - 1];
    return true;
}

std::string DayName(const os::DateTime& date) {
    std::string name;
    WeekDayNamed(NumbersOf(date), name);
    return name;
}

// The first entry of the row's schedule for day D, when D lies in first..last.
template <typename Row>
const CScheduleDayEntry* EntryOn(const Row& row, const os::DateTime& day, const os::DateTime& first,
                                 const os::DateTime& last) {
    // Row is a template parameter because TimeChartExports::Row is private and cannot be named
    // here. A row without a schedule gives null like a day outside the range, so callers need no
    // check of their own.
    if (!row.info || day < first || day > last) {
        return nullptr;
    }
    auto it = row.days.find(day.DayNumber());
    return it == row.days.end() ? nullptr : it->second;
}

// The Sundays of the calendar weeks that hold first..last.
std::vector<os::DateTime> WeekStarts(const os::DateTime& first, const os::DateTime& last) {
    std::vector<os::DateTime> out;
    if (!first.IsValid() || !last.IsValid()) {
        return out;
    }
    // Going back by the day of the week lands on Sunday: from a Wednesday, DayOfWeek is 3 and the
    // walk starts three days earlier. A range from Wednesday to the following Monday gives two
    // Sundays, the first of them before the range, so callers must clip each week to the range.
    for (os::DateTime w = first.AddDays(-first.DayOfWeek()); w <= last; w = w.AddDays(7)) {
        out.push_back(w);
    }
    return out;
}

}  // namespace

std::vector<int> HourBlockStarts(int startHour, int endHour) {
    std::vector<int> out;
    // Hours 8 to 18 give the blocks 8 and 14. The last block may reach past endHour, and the
    // writers fill its remaining columns with blanks.
    for (int b = startHour; b < endHour; b += 6) {
        out.push_back(b);
    }
    return out;
}

int HourBlockEnd(int b, int endHour) {
    // A block whose six hours all lie below endHour ends six hours on. For hours 8 to 18, block 8
    // has 13 < 18 and ends at 14, while block 14 has 19 < 18 false and 19 >= 24 false, so it ends
    // at 18.
    if (b + 5 < endHour) {
        return b + 6;
    }
    return b + 5 >= 24 ? 24 : endHour;
}

ChartExportInput ExportInputOf(const CTimeChartModel& chart, const std::string& workFolder) {
    ChartExportInput in;
    // The list holds plain pointers, so the panel items must outlive the export that uses this
    // input.
    in.rows = chart.Rows().Items();
    in.viewMode = chart.ViewMode();
    const ChartState& s = chart.State();
    // Any scale other than SCALE_DAILY is exported as hourly.
    in.daily = s.scaleType == SCALE_DAILY;
    in.currentDate = s.CurrentDate();
    in.rangeStart = s.RangeStart();
    in.rangeEnd = s.RangeEnd();
    in.startHour = s.startHour;
    in.endHour = s.endHour;
    in.exportFolder = os::JoinPath(workFolder, "export");
    return in;
}

std::string TimeChartExports::PathOf(const char* name) const {
    return os::JoinPath(m_in.exportFolder, name);
}

bool TimeChartExports::Begin(ExportFile& out, const std::string& path) {
    CreateFolderPath(m_in.exportFolder);
    // The sink is set before Open so that a failure to open the file also reaches Report.
    out.SetErrorSink(&m_failure);
    if (!out.Open(path)) {
        return false;
    }
    // Cached rows point into schedule data that the reloads below may replace, so they are dropped
    // first and LookUp builds them again. This runs only once the file is open, so a failed open
    // costs no reload.
    m_rows.clear();
    m_doc.ReloadAllScheduleInfos();
    m_doc.ReloadAllTimetableInfos();
    m_doc.DropMissingAssignments();
    return true;
}

bool TimeChartExports::Commit(ExportFile& out, const std::string& path) {
    if (!out.Commit()) {
        return false;
    }
    // Only the first path is kept: after ExportTimeChartXml has written both documents, Report
    // names the first of them.
    if (m_written.empty()) {
        m_written = path;
    }
    return true;
}

bool TimeChartExports::CommitAndOpen(ExportFile& out, const std::string& path) {
    if (!Commit(out, path)) {
        return false;
    }
    // The launcher gets the path only after the commit, so the desktop never shows a file that
    // failed halfway.
    m_launcher.Open(path);
    return true;
}

void TimeChartExports::Report(MainWindow& main) const {
    // A failure takes precedence over a written file. When one of two documents fails and the
    // other succeeds, the operator is told of the failure.
    if (!m_failure.reason.empty()) {
        prompt::Request failure{0, "The time chart cannot be exported.", {}};
        failure.reason = m_failure.reason;
        failure.reasonArgs = m_failure.args;
        main.ShowFailure(failure);
    } else if (!m_written.empty()) {
        main.SetStatusPaneText(kStatusPaneGroup,
                               prompt::FormatText(Translate("Exported to %s"), {m_written}));
    }
}

TimeChartExports::Row* TimeChartExports::LookUp(size_t index) {
    // The document stays as it is while one export runs, so a row is looked
    // up once, not once per week or hour block.
    if (m_rows.size() != m_in.rows.size()) {
        m_rows.assign(m_in.rows.size(), Row{});
    }
    Row& row = m_rows[index];
    // A set item marks the row as already looked up. A row whose panel was not found keeps a null
    // panel and gives null again without another search.
    if (row.item) {
        return row.panel ? &row : nullptr;
    }
    row.item = m_in.rows[index];
    row.panel = m_doc.FindPanel(row.item);
    if (!row.panel) {
        return nullptr;
    }
    const CPanelStatus& p = *row.panel;
    // In the schedule view a requested schedule replaces the current one. Other views export the
    // file in DataRequestResult and leave requested false, so their names never get the confirmed
    // mark.
    if (m_in.viewMode == VIEWMODE_SCHEDULE) {
        row.requested = p.Schedule.State == SCHEDULE_STATE_REQUESTED;
        row.file = row.requested ? p.Schedule.RequestedFile : p.Schedule.File;
    } else {
        row.file = p.DataRequestResult;
    }
    m_doc.ReloadScheduleInfo(row.file);
    row.info = m_doc.FindScheduleInfo(row.file);
    if (row.info) {
        for (const CScheduleDayEntry& e : row.info->Days) {
            // Default entries belong to no date, and an impossible date such as February 30 has no
            // day number, so neither may enter the map.
            if (!e.IsDefault && os::IsValidCivilDate(e.Year, e.Month, e.Day)) {
                // EntryOn searches with DateTime::DayNumber, so DaysFromCivil must count days from
                // the same origin.
                row.days.emplace(os::DaysFromCivil(e.Year, e.Month, e.Day), &e);  // first wins
            }
        }
    }
    return &row;
}

const CTimetableInfo* TimeChartExports::TimetableOf(Row& row) {
    // The separate flag lets a null result be remembered too; testing the pointer alone would
    // repeat the search in every hour block for a row without a timetable.
    if (!row.timetableKnown) {
        row.timetable = row.info ? m_doc.GetTimetableAt(row.file, m_in.currentDate) : nullptr;
        row.timetableKnown = true;
    }
    return row.timetable;
}

// Rows are visited in the order of m_in.rows. A missing record ends the walk at once, and the
// caller must then return without committing, since the output is incomplete.
template <typename F>
bool TimeChartExports::ForEachRow(ExportFile& out, F&& f) {
    for (size_t r = 0; r < m_in.rows.size(); ++r) {
        Row* row = LookUp(r);
        if (!row) {
            out.Fail("A panel of the chart has no status record; %s stays as it was.");
            return false;
        }
        f(*row);
    }
    return true;
}

namespace {

// The schedule name of a row in the daily formats; `html` joins the
// "already confirmed" mark with a line break.
template <typename Row>
std::string ScheduleNameText(const Row& row, int viewMode, bool html) {
    // Only names from the data are escaped. The translated texts are inserted as they are, so a
    // catalog entry must already be valid in both XML and HTML.
    const auto esc = html ? EscapeHtmlText : EscapeXmlText;
    if (viewMode == VIEWMODE_SCHEDULE) {
        // This comes before the test of row.info, so a requested schedule shows its name even when
        // its file was not found.
        if (row.requested) {
            return esc(row.panel->Schedule.RequestedName) + (html ? "<BR>" : "") +
                   Translate(kAlreadyConfirmed);
        }
        // The name comes from the panel's status record; row.info only decides whether a schedule
        // counts as assigned.
        return row.info ? esc(row.panel->Schedule.Name) : Text(IDS_NOT_ASSIGNED);
    }
    return row.info ? esc(row.info->Name) : Translate(kNotRetrieved);
}

// The timetable name of a row in the hourly formats, the same way.
std::string TimetableNameText(const CTimetableInfo* tt, bool requested, bool html) {
    // Without a timetable the result is the N/A text alone, even for a requested schedule.
    if (!tt) {
        // The manager's other "N/A" texts stay "N/A" in Japanese.
        return TranslateInContext("export", kNoTimetable);
    }
    const std::string name = html ? EscapeHtmlText(tt->Name) : EscapeXmlText(tt->Name);
    return requested ? name + (html ? "<BR>" : "") + Translate(kAlreadyConfirmed) : name;
}

std::string TimetableLine(const CScheduleDayEntry* entry, const os::DateTime& day, bool inRange) {
    // There are three cases: a day with an entry gets its date and timetable name, a day in the
    // range without one gets its date and no name, and a day outside gets blank attributes. The
    // last keeps seven elements in each week.
    if (entry) {
        return "<timetable " + DayAttributes(os::DateTime(entry->Year, entry->Month, entry->Day)) +
               ">" + EscapeXmlText(entry->TimetableName) + "</timetable>";
    }
    if (inRange) {
        return "<timetable " + DayAttributes(day) + "></timetable>";
    }
    return "<timetable year=\"\" month=\"\" day=\"\" dayofweek=\"\"></timetable>";
}

}  // namespace

bool TimeChartExports::WriteHourlyTimeChartXml() {
    const std::string path = PathOf("timechart.xml");
    ExportFile out(ExportCharset::ShiftJis);
    if (!Begin(out, path)) {
        return false;
    }
    const int end = m_in.endHour;
    out.Line(kShiftJisXmlDeclaration);
    out.Line(Translate(kHourlyStylesheet));
    out.Line("<lumelle_export>");
    out.Line("<day " + DayAttributes(m_in.currentDate) + " from_hour=\"" + Num(m_in.startHour) +
             "\" to_hour=\"" + Num(end) + "\">");
    for (int b : HourBlockStarts(m_in.startHour, end)) {
        out.Line("<hourblock " + DayAttributes(m_in.currentDate) + " from_hour=\"" + Num(b) +
                 "\" to_hour=\"" + Num(HourBlockEnd(b, end)) + "\">");
        out.Line("<hourinfo>");
        // Every block has six hour elements, blank where the chart has no hour. For hours 8 to 18,
        // block 14 names 14 to 17 and leaves two blank, so the columns line up between blocks.
        for (int h = b; h < b + 6; ++h) {
            out.Line(h < end && h < 24 ? "<hour hour=\"" + Num(h) + "\"/>" : "<hour hour=\"\"/>");
        }
        out.Line("</hourinfo>");
        out.Line("<timetabledata>");
        const bool whole = ForEachRow(out, [&](Row& row) {
            const CTimetableInfo* tt = TimetableOf(row);
            out.Line("<panel>");
            out.Line("<name>" + EscapeXmlText(row.item->Name) + "</name>");
            out.Line("<timetablename>" + TimetableNameText(tt, row.requested, false) +
                     "</timetablename>");
            for (int h = b; h < b + 6; ++h) {
                // Hours past the end keep their place with a blank element, in step with the
                // hourinfo list above.
                if (h >= end) {
                    out.Line("<programdata hour=\"\"/>");
                } else if (!tt) {
                    out.Write("<programdata hour=\"" + Num(h) + "\"></programdata>");
                } else {
                    std::string line = "<programdata hour=\"" + Num(h) + "\">";
                    // Hour 9 asks for minutes 540 to 599. A program running over the hour is
                    // written again in each hour it touches, every time with its full start and
                    // end.
                    for (const CTimetableItem* p : ProgramsBetween(tt, h * 60, h * 60 + 59)) {
                        line += ProgramElement(*p);
                    }
                    out.Line(line + "</programdata>");
                }
            }
            out.Line("</panel>");
        });
        // Leaving without a commit drops the partial output and keeps the previous timechart.xml.
        if (!whole) {
            return false;
        }
        out.Line("</timetabledata>");
        out.Line("</hourblock>");
    }
    out.Line("</day>");
    out.Line("</lumelle_export>");
    return CommitAndOpen(out, path);
}

bool TimeChartExports::WriteHourlyTimeChartStyledXml() {
    const std::string path = PathOf("_timechart.xml");
    ExportFile out(ExportCharset::ShiftJis);
    if (!Begin(out, path)) {
        return false;
    }
    out.Line(kShiftJisXmlDeclaration);
    out.Line("<?xml-stylesheet type=\"text/xsl\" href=\"stylesheets/timechart_hourly.xsl\"?>");
    out.Line("<lumelle_export>");
    out.Line("<day " + DayAttributes(m_in.currentDate) + " from_hour=\"" + Num(m_in.startHour) +
             "\" to_hour=\"" + Num(m_in.endHour) + "\">");
    out.Line("<timetabledata>");
    const bool whole = ForEachRow(out, [&](Row& row) {
        const CTimetableInfo* tt = TimetableOf(row);
        out.Line("<panel>");
        out.Line("<name>" + EscapeXmlText(row.item->Name) + "</name>");
        out.Line("<timetablename>" + TimetableNameText(tt, row.requested, false) +
                 "</timetablename>");
        out.Line("<programdata>");
        // This format has no hour blocks, so a single query covers the chart's hours and each
        // program appears once. Hours 8 to 18 ask for minutes 480 to 1079; a program that began
        // before 8:00 but is still running is included with its real start.
        for (const CTimetableItem* p :
             ProgramsBetween(tt, m_in.startHour * 60, m_in.endHour * 60 - 1)) {
            out.Line(ProgramElement(*p));
        }
        out.Line("</programdata>");
        out.Line("</panel>");
    });
    if (!whole) {
        return false;
    }
    out.Line("</timetabledata>");
    out.Line("</day>");
    out.Line("</lumelle_export>");
    return Commit(out, path);
}

bool TimeChartExports::WriteDailyTimeChartXml() {
    const std::string path = PathOf("timechart.xml");
    ExportFile out(ExportCharset::ShiftJis);
    if (!Begin(out, path)) {
        return false;
    }
    const os::DateTime& first = m_in.rangeStart;
    const os::DateTime& last = m_in.rangeEnd;
    out.Line(kShiftJisXmlDeclaration);
    out.Line(Translate(kDailyStylesheet));
    out.Line("<lumelle_export>");
    out.Line(SpanAttributes("span", first, last));
    for (const os::DateTime& w : WeekStarts(first, last)) {
        const os::DateTime weekEnd = w.AddDays(6);
        // The week element carries the dates clipped to the range, while the loops below still
        // walk all seven days from Sunday.
        out.Line(SpanAttributes("week", std::max(w, first), std::min(weekEnd, last)));
        out.Line("<weekinfo>");
        for (int i = 0; i < 7; ++i) {
            const os::DateTime d = w.AddDays(i);
            out.Line(d < first || d > last ? "<day year=\"\" month=\"\" day=\"\" dayofweek=\"\"/>"
                                           : "<day " + DayAttributes(d) + "/>");
        }
        out.Line("</weekinfo>");
        out.Line("<scheduledata>");
        const bool whole = ForEachRow(out, [&](const Row& row) {
            out.Line("<panel>");
            out.Line("<name>" + EscapeXmlText(row.item->Name) + "</name>");
            out.Line("<schedulename>" + ScheduleNameText(row, m_in.viewMode, false) +
                     "</schedulename>");
            for (int i = 0; i < 7; ++i) {
                const os::DateTime d = w.AddDays(i);
                // The entry is already null for days outside the range, so the last argument is
                // what tells an empty day in the range from a blank column.
                out.Line(TimetableLine(EntryOn(row, d, first, last), d, !(d < first || d > last)));
            }
            out.Line("</panel>");
        });
        if (!whole) {
            return false;
        }
        out.Line("</scheduledata>");
        out.Line("</week>");
    }
    out.Line("</span>");
    out.Line("</lumelle_export>");
    return CommitAndOpen(out, path);
}

bool TimeChartExports::WriteDailyTimeChartStyledXml() {
    const std::string path = PathOf("_timechart.xml");
    ExportFile out(ExportCharset::ShiftJis);
    if (!Begin(out, path)) {
        return false;
    }
    const os::DateTime& first = m_in.rangeStart;
    const os::DateTime& last = m_in.rangeEnd;
    out.Line(kShiftJisXmlDeclaration);
    out.Line("<?xml-stylesheet type=\"text/xsl\" href=\"stylesheets/timechart_daily.xsl\"?>");
    out.Line("<lumelle_export>");
    out.Line(SpanAttributes("span", first, last));
    out.Line("<scheduledata>");
    const bool whole = ForEachRow(out, [&](const Row& row) {
        out.Line("<panel>");
        out.Line("<name>" + EscapeXmlText(row.item->Name) + "</name>");
        out.Line("<schedulename>" + ScheduleNameText(row, m_in.viewMode, false) +
                 "</schedulename>");
        out.Line("<timetabledata>");
        // With an invalid end there are no days to walk, and each panel gets an empty
        // timetabledata element.
        if (first.IsValid() && last.IsValid()) {
            // The days run straight through the range without week grouping, so none lies outside
            // and inRange is always true.
            for (os::DateTime d = first; d <= last; d = d.AddDays(1)) {
                out.Line(TimetableLine(EntryOn(row, d, first, last), d, true));
            }
        }
        out.Line("</timetabledata>");
        out.Line("</panel>");
    });
    if (!whole) {
        return false;
    }
    out.Line("</scheduledata>");
    out.Line("</span>");
    out.Line("</lumelle_export>");
    return Commit(out, path);
}

namespace {

// The page's character set is the one its META line declares.
ExportCharset PageCharset(const std::string& meta) {
    // Lower case makes the search match any spelling such as Shift_JIS. The English META line
    // names ISO-8859-1 and so gives Latin1.
    const std::string lower = os::AsciiLower(meta);
    return lower.find("sjis") != std::string::npos || lower.find("shift_jis") != std::string::npos
               ? ExportCharset::ShiftJis
               : ExportCharset::Latin1;
}

// Title and meta are written unescaped, so text from the data would have to be escaped by the
// caller. The BODY opened here is closed by PageTail.
void PageHead(ExportFile& out, const std::string& meta, const std::string& title, const char* css) {
    out.Line("<HTML>");
    out.Line("<HEADER>");
    out.Line(meta);
    out.Line("<TITLE>" + title + "</TITLE>");
    out.Line(std::string("<link rel='stylesheet' type='text/css' href='stylesheets/") + css + "'>");
    out.Line("</HEADER>");
    out.Line("<BODY>");
    out.Write("<H3>" + title + "</H3>");
}

void PageTail(ExportFile& out) {
    out.Line("</BODY>");
    out.Line("</HTML>");
}

std::string Formatted(const char* english, const std::vector<std::string>& args) {
    return prompt::FormatText(Translate(english), args);
}

}  // namespace

bool TimeChartExports::WriteDailyTimeChartHtml() {
    const std::string path = PathOf("timechart.htm");
    // The META line is translated before the file object exists because its constructor needs the
    // character set.
    const std::string meta = Translate(kMeta);
    ExportFile out(PageCharset(meta));
    if (!Begin(out, path)) {
        return false;
    }
    const os::DateTime& first = m_in.rangeStart;
    const os::DateTime& last = m_in.rangeEnd;
    const DateNumbers f = NumbersOf(first), l = NumbersOf(last);
    PageHead(out, meta,
             Formatted(kDailyTitle, {Num(f.y), Num(f.m), Num(f.d), Num(l.y), Num(l.m), Num(l.d)}),
             "timechart_daily_layouted.css");
    for (const os::DateTime& w : WeekStarts(first, last)) {
        // The heading shows the clipped dates: in a range starting on Wednesday, the first week is
        // headed Wednesday to Saturday although the table has all seven columns.
        const os::DateTime a = std::max(w, first), z = std::min(w.AddDays(6), last);
        const DateNumbers an = NumbersOf(a), zn = NumbersOf(z);
        out.Line(Formatted(kWeekHeading, {Num(an.y), Num(an.m), Num(an.d), DayName(a), Num(zn.y),
                                          Num(zn.m), Num(zn.d), DayName(z)}));
        out.Line("<TABLE>");
        std::string header = "<TR><TD class='pnl'>" + Text(IDS_PANEL_NAME) +
                             "</TD><TD class='sch'>" + Translate(kScheduleName) + "</TD>";
        for (int i = 0; i < 7; ++i) {
            const os::DateTime d = w.AddDays(i);
            if (d < first || d > last) {
                header += "<TD class='ttnull'></TD>";
                continue;
            }
            // The column number can stand for the weekday because w is always a Sunday: column 0
            // is Sunday in red and column 6 Saturday in blue.
            const char* font = i == 0 ? "<FONT color='red'>" : i == 6 ? "<FONT color='blue'>" : "";
            // The closing FONT tag is written only when font is not empty, so the five days
            // between get no stray tag.
            header += std::string("<TD class='tt'>") + font + Num(d.Month()) + "/" + Num(d.Day()) +
                      "<BR>(" + kDayNames[i] + ")" + (*font ? "</FONT>" : "") + "</TD>";
        }
        out.Line(header + "</TR>");
        const bool whole = ForEachRow(out, [&](const Row& row) {
            std::string line = "<TR><TD class='pnlcell'>" + EscapeHtmlText(row.item->Name) +
                               "</TD><TD class='schcell'>" +
                               ScheduleNameText(row, m_in.viewMode, true) + "</TD>";
            for (int i = 0; i < 7; ++i) {
                // Days outside the range give null here and so an empty cell, which keeps the row
                // as wide as the header.
                const CScheduleDayEntry* e = EntryOn(row, w.AddDays(i), first, last);
                line +=
                    "<TD class='ttcell'>" + (e ? EscapeHtmlText(e->TimetableName) : "") + "</TD>";
            }
            out.Line(line + "</TR>");
        });
        if (!whole) {
            return false;
        }
        out.Line("</TABLE><BR><BR>");
    }
    PageTail(out);
    return CommitAndOpen(out, path);
}

bool TimeChartExports::WriteHourlyTimeChartHtml() {
    const std::string path = PathOf("timechart.htm");
    const std::string meta = Translate(kMeta);
    ExportFile out(PageCharset(meta));
    if (!Begin(out, path)) {
        return false;
    }
    const int end = m_in.endHour;
    const DateNumbers c = NumbersOf(m_in.currentDate);
    PageHead(out, meta, Formatted(kHourlyTitle, {Num(c.y), Num(c.m), Num(c.d)}),
             "timechart_hourly_layouted.css");
    for (int b : HourBlockStarts(m_in.startHour, end)) {
        out.Line(Formatted(kBlockHeading, {Num(c.y), Num(c.m), Num(c.d), DayName(m_in.currentDate),
                                           Num(b), Num(HourBlockEnd(b, end))}));
        out.Line("<TABLE>");
        std::string header = "<TR><TD class='pnl'>" + Text(IDS_PANEL_NAME) +
                             "</TD><TD class='tt'>" + Translate(kTimetableName) + "</TD>";
        for (int h = b; h < b + 6; ++h) {
            // Six header cells are written for every block, so a short last block ends in empty
            // ones.
            header += h < end && h < 24
                          ? "<TD class='pg'>" + Formatted(kHourCaption, {Num(h)}) + "</TD>"
                          : std::string("<TD class=''></TD>");
        }
        out.Line(header + "</TR>");
        const bool whole = ForEachRow(out, [&](Row& row) {
            const CTimetableInfo* tt = TimetableOf(row);
            std::string line = "<TR><TD class='pnlcell'>" + EscapeHtmlText(row.item->Name) +
                               "</TD><TD class='ttcell'>" +
                               TimetableNameText(tt, row.requested, true) + "</TD>";
            for (int h = b; h < b + 6; ++h) {
                // The test for a missing timetable comes first, so such a row gets six plain empty
                // cells, including the hours past the end; the pgnull class appears only in rows
                // with a timetable.
                if (!tt) {
                    line += "<TD class='pgcell'></TD>";
                } else if (h >= end) {
                    line += "<TD class='pgnull'></TD>";
                } else {
                    line += "<TD class='pgcell'>";
                    bool firstProgram = true;
                    for (const CTimetableItem* p : ProgramsBetween(tt, h * 60, h * 60 + 59)) {
                        char span[64];
                        // The buffer holds four numbers of full int width with their punctuation;
                        // the program name is added outside it.
                        snprintf(span, sizeof span, "(%d:%02d - %d:%02d)", p->StartHour,
                                 p->StartMinute, p->EndHour, p->EndMinute);
                        // The leading break goes between programs only, so the first one starts at
                        // the top of its cell.
                        line += (firstProgram ? "" : "<BR>") + EscapeHtmlText(p->ProgramName) +
                                "<BR>" + span;
                        firstProgram = false;
                    }
                    line += "</TD>";
                }
            }
            out.Line(line + "</TR>");
        });
        if (!whole) {
            return false;
        }
        out.Line("</TABLE><BR><BR>");
    }
    PageTail(out);
    return CommitAndOpen(out, path);
}

bool TimeChartExports::ExportTimeChartXml() {
    if (m_in.daily) {
        // The result is not used, so the styled document is written even when this one fails. The
        // failure stays in m_failure, and Report can show it although the method returns true.
        WriteDailyTimeChartXml();
        return WriteDailyTimeChartStyledXml();
    }
    // Each writer calls Begin itself, so the schedules are read again for the second document and
    // the two can differ if the data changes in between.
    WriteHourlyTimeChartXml();
    return WriteHourlyTimeChartStyledXml();
}

bool TimeChartExports::ExportTimeChartXmlStyled() {
    return m_in.daily ? WriteDailyTimeChartStyledXml() : WriteHourlyTimeChartStyledXml();
}

bool TimeChartExports::ExportTimeChartHtml() {
    return m_in.daily ? WriteDailyTimeChartHtml() : WriteHourlyTimeChartHtml();
}

}  // namespace timechart
