// The exports and reports: exact bytes against golden files for a small
// document, the rules that decide their texts, the character sets, and
// what a failure leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "manager/timechart/core/exportfile.h"
#include "os/fileio.h"
#include "tests/manager/timechart/export_fixture.h"

namespace tctest {
namespace {

// Splits at CRLF only, so a lone LF stays inside its line. A CRLF at the very end adds no empty
// last entry: "a\r\nb\r\n" gives {"a", "b"}. Empty lines in between are kept, so an index counts
// written lines and tests can address a line by its position.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl = text.find("\r\n"); nl != std::string::npos; nl = text.find("\r\n", start)) {
        out.push_back(text.substr(start, nl - start));
        start = nl + 2;
    }
    if (start < text.size()) {
        out.push_back(text.substr(start));
    }
    return out;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- the sink ---

TEST(ExportFileTest, CharacterSetsAndLineEnds) {
    testsupport::TempFolder dir;
    struct Case {
        ExportCharset charset;
        // The input is UTF-8, the output the raw bytes of the charset. A character the charset
        // lacks becomes a decimal reference: U+FF5E is 65374, so it is written as &#65374;. In the
        // last case the literal is broken after \x01 because the hex escape would otherwise take
        // the following b as a third digit.
        std::string in, out;
    } cases[] = {
        {ExportCharset::ShiftJis, "a\nb", "a\r\nb"},
        // Full-width colon and parenthesis are in Shift_JIS; the wave dash
        // form U+FF5E, a circled digit and U+FFFD are not.
        {ExportCharset::ShiftJis, "\uFF1A\uFF08", "\x81\x46\x81\x69"},
        {ExportCharset::ShiftJis, "\uFF5E\u2460\uFFFD", "&#65374;&#9312;&#65533;"},
        // Shift_JIS readers take 0x5C and 0x7E for the yen sign and overline.
        {ExportCharset::ShiftJis, "C:\\~", "C:&#92;&#126;"},
        {ExportCharset::Latin1, "caf\u00E9 \uFF08x\uFF09", "caf\xE9 &#65288;x&#65289;"},
        {ExportCharset::Utf8, "\u65E5\\~", "\u65E5\\~"},
        // Controls and broken UTF-8 become U+FFFD; TAB and CR stay.
        {ExportCharset::Utf8,
         "a\x01"
         "b\tc\r\xC3(\xFF",
         "a\uFFFDb\tc\r\uFFFD(\uFFFD"},
    };
    // The cases share one path, so from the second one on Commit also has to replace a file that
    // is already there. In the broken UTF-8 case 0xC3 starts a two-byte character, but the
    // parenthesis cannot continue it: only the lead byte is replaced and the parenthesis survives.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        const std::string path = dir.Path() + "/out.txt";
        ExportFile out(c.charset);
        ASSERT_TRUE(out.Open(path));
        out.Write(c.in);
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(ReadFile(path), c.out) << c.in;
    }
}

// Covers two ways to give up after a good Open, an explicit Fail and an object destroyed without
// Commit, and then an Open that fails itself. The inner scopes matter: each ExportFile must be
// destroyed before the folder is looked at.
TEST(ExportFileTest, FailureKeepsThePreviousFileAndLeavesNoTemporary) {
    testsupport::TempFolder dir;
    const std::string path = dir.Path() + "/report.xml";
    testsupport::WriteFile(path, "old");
    {
        ExportFile out(ExportCharset::Utf8);
        ASSERT_TRUE(out.Open(path));
        out.Line("half");
        // The write before this succeeded, so only the recorded failure can make Commit return
        // false. Callers can therefore go on writing and check once at the end.
        out.Fail("a row's panel has no status record");
        EXPECT_FALSE(out.Commit());
    }
    {
        ExportFile out(ExportCharset::Utf8);  // dropped without Commit
        ASSERT_TRUE(out.Open(path));
        out.Line("half");
    }
    EXPECT_EQ(ReadFile(path), "old");
    std::vector<std::string> files;
    os::ListFilesBelow(dir.Path(), files);
    // Comparing the whole listing finds a leftover temporary under any name, which a check for one
    // expected name would miss.
    EXPECT_EQ(files, std::vector<std::string>{"report.xml"});

    // The first failure is the one the operator reads.
    ExportFailure why;
    ExportFile missing(ExportCharset::Utf8);
    // The sink has to be set before Open, because Open is the call that fails here.
    missing.SetErrorSink(&why);
    EXPECT_FALSE(missing.Open(dir.Path() + "/no/such/folder/x.xml"));
    // Commit after a failed Open must fail too, and must not overwrite the reason that Open has
    // already stored in the sink.
    EXPECT_FALSE(missing.Commit());
    EXPECT_EQ(why.reason, "Cannot create %s: %s");
    // The reason stays a template with its arguments kept apart. Only the path is compared; the
    // second argument is just counted. The size check is an ASSERT because the next line indexes
    // the vector.
    ASSERT_EQ(why.args.size(), 2u);
    EXPECT_EQ(why.args[0], dir.Path() + "/no/such/folder/x.xml");
}

// A plain open for writing would follow the link and overwrite the file it points to. The test
// therefore checks three things: the link's target keeps its text, the link itself is gone, and a
// regular file with the new line stands in its place.
TEST(ExportFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    testsupport::TempFolder dir;
    const std::string victim = dir.Path() + "/victim.txt";
    const std::string path = dir.Path() + "/report.csv";
    testsupport::WriteFile(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    ExportFile out(ExportCharset::Utf8);
    ASSERT_TRUE(out.Open(path));
    out.Line("new");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_FALSE(os::IsSymlink(path));
    EXPECT_EQ(ReadFile(path), "new\r\n");
}

// --- status exports ---

TEST_F(ExportTest, StatusExportsMatchTheirGoldenFiles) {
    // One object writes the ten files in turn, so anything an export left behind in it would show
    // up in a later golden comparison.
    StatusExports s = Status();
    struct Case {
        const char* golden;
        // The exports share one signature, so a pointer to member lets a new export join the test
        // with one table line.
        bool (StatusExports::*write)(const std::string&);
    } cases[] = {
        {"status-schedule.xml", &StatusExports::ExportScheduleStatusXml},
        {"status-program.xml", &StatusExports::ExportProgramStatusXml},
        {"status-telop.xml", &StatusExports::ExportTelopStatusXml},
        {"status-updater.xml", &StatusExports::ExportUpdaterStatusXml},
        {"status-panelstatus.xml", &StatusExports::ExportPanelStatusXml},
        {"status-basicinfo.xml", &StatusExports::ExportBasicInfoXml},
        {"status-schedule.htm", &StatusExports::ExportScheduleStatusHtml},
        {"status-program.htm", &StatusExports::ExportProgramStatusHtml},
        {"status-panelstatus.htm", &StatusExports::ExportPanelStatusHtml},
        {"panelalert.csv", &StatusExports::WritePanelAlertSummary},
    };
    for (const Case& c : cases) {
        const std::string path = Out(c.golden);
        ASSERT_TRUE((s.*c.write)(path)) << c.golden;
        ExpectGolden(path, c.golden);
        // Equal bytes do not prove well-formed XML, since a golden file could hold the same broken
        // markup. Parsing is a second check that does not depend on it. The HTML and CSV files are
        // compared by their bytes only.
        if (Contains(c.golden, ".xml")) {
            xmlDocPtr parsed = ParseXml(path);
            // EXPECT is enough here: xmlFreeDoc accepts a null pointer, and the loop goes on to
            // the remaining files.
            EXPECT_NE(parsed, nullptr) << c.golden;
            xmlFreeDoc(parsed);
        }
    }
}

// The assigned condition counts only when the flags are 0. From then on the flags decide, with
// finished ahead of error: 1|8|16 is 25 and still gives FINISHED, while 1|16 is 17 and gives
// ERROR. Flag 2 without flag 1 has no word, even when something is assigned.
TEST(StatusWordTest, FromFlagsAndTheAssignedCondition) {
    struct Case {
        int flags;
        bool assigned;
        const char* word;
    } cases[] = {
        {0, false, "CLEARED"},    {0, true, "ASSIGNED"},          {2, true, ""},
        {1, false, "RESERVED"},   {1 | 4, false, "DISTRIBUTING"}, {1 | 8 | 16, false, "FINISHED"},
        {1 | 16, false, "ERROR"}, {1 | 32, false, "CANCELED"},
    };
    for (const Case& c : cases) {
        // STREQ compares the characters, not the pointers. It also tells an empty string from
        // null, so the case without a word must return "".
        EXPECT_STREQ(DistributionStatusWord(c.flags, c.assigned), c.word) << c.flags;
    }
}

TEST_F(ExportTest, StatusRulesOfTheDistributionKinds) {
    CPanelStatus& push = StatusOf("push01");
    push.Schedule.State = SCHEDULE_STATE_REQUESTED;  // state 2, flags 0: cleared
    push.Schedule.RequestDate = os::DateTime(1999, 12, 31, 23, 0, 0);
    StatusOf("host4").Interrupt.Name = "Named";  // a name without file: cleared
    StatusExports s = Status();
    ASSERT_TRUE(s.ExportScheduleStatusXml(Out("s.xml")));
    ASSERT_TRUE(s.ExportProgramStatusXml(Out("p.xml")));
    ASSERT_TRUE(s.ExportUpdaterStatusXml(Out("u.xml")));
    // The checks below use fixed line positions, so an element added or removed ahead of them in
    // the file shifts both.
    const std::vector<std::string> sched = Lines(ReadFile(Out("s.xml")));
    EXPECT_EQ(sched[8], "\t\t<STATUS>CLEARED</STATUS>");
    EXPECT_EQ(sched[11], "\t\t\t<PHASE1></PHASE1>") << "a date before 2000 is empty";
    const std::string program = ReadFile(Out("p.xml"));
    // Matching across the line end ties the status to the element just before it. Searching for
    // the status alone could be satisfied by another panel's entry.
    EXPECT_TRUE(Contains(program, "<PROGRAMNAME>Named</PROGRAMNAME>\r\n\t\t<STATUS>CLEARED"));
    EXPECT_TRUE(Contains(program, "<STATUS>FINISHED</STATUS>\r\n\t\t<MESSAGE>disk &lt;full&gt;"))
        << "the message of an error, also when finished";
    EXPECT_TRUE(
        Contains(ReadFile(Out("u.xml")), "<UPDATERNAME></UPDATERNAME>\r\n\t\t<STATUS>ASSIGNED"))
        << "kind 5 has no file";
}

TEST_F(ExportTest, AnEmptyDocumentGivesTheFrameOnly) {
    CMarvikDocModel empty;
    ExportDocumentOps ops{empty};
    StatusExports s(ops, viewers, empty.GeneralSettings);
    ASSERT_TRUE(s.ExportBasicInfoXml(Out("b.xml")));
    EXPECT_EQ(ReadFile(Out("b.xml")),
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<BASICINFO>\r\n</BASICINFO>\r\n");
    ASSERT_TRUE(s.WritePanelAlertSummary(Out("a.csv")));
    // Two leading lines are written even without panels: the panel count, here 0, and a second
    // line of numbers. The panel lines follow them, which is why AlertSummaryLines starts counting
    // at index 2.
    EXPECT_EQ(ReadFile(Out("a.csv")), "0,\r\n0,5,0,1,1,0,\r\n");
    ASSERT_TRUE(s.ExportPanelStatusHtml(Out("p.htm")));
    const std::vector<std::string> lines = Lines(ReadFile(Out("p.htm")));
    // This guard must be an ASSERT: with fewer than four lines the unsigned subtraction below
    // would wrap around and index far outside the vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "\t</TR>") << "the header row, no data row";
}

// The same name takes different forms in XML and in HTML text. The apostrophe is the telling
// character: &apos; in XML, unchanged in HTML text, and &#39; inside an attribute value.
TEST_F(ExportTest, NamesAreEscapedForTheirPlace) {
    StatusExports s = Status();
    ASSERT_TRUE(s.ExportScheduleStatusXml(Out("s.xml")));
    ASSERT_TRUE(s.ExportScheduleStatusHtml(Out("s.htm")));
    ASSERT_TRUE(s.ExportPanelStatusHtml(Out("p.htm")));
    EXPECT_TRUE(Contains(ReadFile(Out("s.xml")), "<NAME>A&amp;B&lt;&apos;&quot;&gt;</NAME>"));
    EXPECT_TRUE(
        Contains(ReadFile(Out("s.htm")), "<font color='#FFFFFF'>A&amp;B&lt;'&quot;&gt;</font>"))
        << "the apostrophe stays in HTML text";
    // The src value stands between apostrophes, so a raw one would end it right after "cap". The
    // numeric form is used because HTML 4 does not define &apos;.
    EXPECT_TRUE(Contains(ReadFile(Out("p.htm")), "src='/work/panelwatch/push01-1/cap&#39;1.jpg'"))
        << "but not inside the apostrophes of src";
}

TEST_F(ExportTest, PhaseTextsOfTheScheduleReport) {
    // Finished and error are set together on purpose: finished has to win, as it does in
    // StatusWordTest. The end date set on the next line is the time the completed text shows.
    StatusOf("push01").Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_FINISHED | DIST_FLAG_ERROR;
    StatusOf("push01").Schedule.EndDate = os::DateTime(2024, 3, 2, 9, 0, 0);
    StatusExports s = Status();
    ASSERT_TRUE(s.ExportScheduleStatusHtml(Out("s.htm")));
    std::string html = ReadFile(Out("s.htm"));
    EXPECT_TRUE(Contains(
        html, "<font color='#0000C0'>The distribution completed at : <BR>2024/03/02 09:00</font>"))
        << "flags 8|16 count as completed";
    EXPECT_TRUE(Contains(html, "Publish (waiting access from viewers) : <BR>2024/03/02 08:00"));
    // The record is changed after the exporter was built, and the second export must show the
    // change. The exports thus read the status records at each call and not a copy taken earlier.
    // With the start date cleared, the waiting remark goes but the time of 08:00 stays.
    StatusOf("@viewer1").Schedule.StartDate = os::DateTime::NoDate();
    ASSERT_TRUE(s.ExportScheduleStatusHtml(Out("s.htm")));
    html = ReadFile(Out("s.htm"));
    EXPECT_TRUE(Contains(html, ">Publish : <BR>2024/03/02 08:00")) << "no phase date 3";
}

TEST_F(ExportTest, JapaneseAndOutsideCharactersComeBackThroughTheParser) {
    // U+FF5E is not in Shift_JIS and can only travel as a reference. The control character is not
    // allowed in XML 1.0 even as a reference, so it has to become U+FFFD or the parser would
    // refuse the document.
    StatusOf("10.0.0.3").OnAirProgram = "\u756A\u7D44\uFF5E\x01";  // with a control
    StatusExports s = Status();
    ASSERT_TRUE(s.ExportPanelStatusXml(Out("p.xml")));
    xmlDocPtr parsed = ParseXml(Out("p.xml"));
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> names, programs;
    for (xmlNodePtr panel = xmlDocGetRootElement(parsed)->children; panel; panel = panel->next) {
        for (xmlNodePtr n = panel->children; n; n = n->next) {
            // The line ends and tabs between elements are text nodes of their own in libxml2, and
            // they are skipped here. In the outer loop such nodes have no children, so the inner
            // loop simply does not run for them.
            if (n->type != XML_ELEMENT_NODE) {
                continue;
            }
            // libxml2 returns a newly allocated UTF-8 copy with the references resolved. It must
            // be released with xmlFree, which happens below after both vectors have made their own
            // copies.
            xmlChar* text = xmlNodeGetContent(n);
            if (xmlStrEqual(n->name, BAD_CAST "NAME")) {
                names.push_back(reinterpret_cast<char*>(text));
            }
            if (xmlStrEqual(n->name, BAD_CAST "STATUS")) {
                programs.push_back(reinterpret_cast<char*>(text));
            }
            xmlFree(text);
        }
    }
    // The document is freed before the first assertion on the results, because a failing ASSERT
    // returns from the test at once. The vectors own their strings and do not need the tree any
    // more.
    xmlFreeDoc(parsed);
    // The two lists run in step as long as a panel has one NAME and one STATUS, so index 2 means
    // the same panel in both.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[2], "\u65E5\u672C\u8A9E\u30D1\u30CD\u30EB\u2460");
    EXPECT_EQ(names[1], "A&B<'\">");
    EXPECT_TRUE(Contains(programs[2], "\u756A\u7D44\uFF5E\uFFFD"));
}

TEST_F(ExportTest, AlertSummaryLines) {
    StatusOf("10.0.0.3").PanelModel = "LCD";  // any other model counts one monitor
    StatusExports s = Status();
    ASSERT_TRUE(s.WritePanelAlertSummary(Out("a.csv")));
    const std::vector<std::string> lines = Lines(ReadFile(Out("a.csv")));
    ASSERT_EQ(lines.size(), 2u + 4 * 8) << "the record no panel claims is left out";
    EXPECT_EQ(lines[0], "4,");
    // The comma inside a field is written with a backslash before it, so that it is not taken for
    // the end of the field.
    EXPECT_EQ(lines[2], "push01,Lobby,,7,00:11:22:33:44:55,a\\,b,line1 line2,,");
    EXPECT_EQ(lines[4], "0.0.0.0,1900/01/01 00:00:00,1900/01/01 00:00:00,0,");
    EXPECT_EQ(lines[12], "192.168.0.5,2024/03/02 09:05:00,2024/03/02 10:00:00,3,");
    EXPECT_EQ(lines[16], "1: ON<BR>2: OFF<BR>,");
    EXPECT_EQ(lines[17], "OS<BR>CPU<BR>RAM,");
    // Only the leading field, the monitor count, is compared, so the rest of this line can change
    // without touching the test.
    EXPECT_EQ(lines[2 + 2 * 8 + 5].substr(0, 2), "1,");
    EXPECT_EQ(lines[2 + 3 * 8 + 5].substr(0, 2), "0,") << "no texts: no monitor";
}

// --- time chart exports ---

struct ChartCase {
    const char* golden;
    // Handed to Chart() unchanged. It affects the texts: for a missing schedule,
    // DailyWeeksFromSundayToSaturday expects "Not assigned" with 1 and "Not retrieved" with 9.
    int mode;
    bool daily;
    // The start hour is included and the end hour is not: 9 to 17 has the slots 9 to 16. The daily
    // cases carry the full day, 0 to 24.
    int startHour, endHour;
    os::DateTime from, to;  // current day (hourly) or range (daily)
    bool (TimeChartExports::*write)();
    // The exporter picks the file name itself, so the table states where to look. The styled
    // documents have a leading underscore and do not overwrite the plain ones.
    const char* file;
};

TEST_F(ExportTest, TimeChartExportsMatchTheirGoldenFiles) {
    const os::DateTime mar2(2024, 3, 2), jun1(2011, 6, 1), jun7(2011, 6, 7);
    // The two ranges differ in how they meet the week. June 1, 2011 is a Wednesday, so June 1 to 7
    // falls into two partial weeks, while June 5 to 11 is exactly one week from Sunday to
    // Saturday.
    const os::DateTime jun5(2011, 6, 5), jun11(2011, 6, 11);
    const ChartCase cases[] = {
        {"hourly-0-24.xml", 1, false, 0, 24, mar2, mar2, &TimeChartExports::WriteHourlyTimeChartXml,
         "timechart.xml"},
        {"hourly-9-17.xml", 1, false, 9, 17, mar2, mar2, &TimeChartExports::WriteHourlyTimeChartXml,
         "timechart.xml"},
        {"hourly-0-24-styled.xml", 1, false, 0, 24, mar2, mar2,
         &TimeChartExports::WriteHourlyTimeChartStyledXml, "_timechart.xml"},
        {"hourly-9-17-styled.xml", 1, false, 9, 17, mar2, mar2,
         &TimeChartExports::WriteHourlyTimeChartStyledXml, "_timechart.xml"},
        {"daily-0601-0607.xml", 1, true, 0, 24, jun1, jun7,
         &TimeChartExports::WriteDailyTimeChartXml, "timechart.xml"},
        {"daily-0605-0611.xml", 1, true, 0, 24, jun5, jun11,
         &TimeChartExports::WriteDailyTimeChartXml, "timechart.xml"},
        {"daily-0601-0607-styled.xml", 1, true, 0, 24, jun1, jun7,
         &TimeChartExports::WriteDailyTimeChartStyledXml, "_timechart.xml"},
        {"daily-0605-0611-styled.xml", 1, true, 0, 24, jun5, jun11,
         &TimeChartExports::WriteDailyTimeChartStyledXml, "_timechart.xml"},
        {"daily-0601-0607.htm", 1, true, 0, 24, jun1, jun7,
         &TimeChartExports::WriteDailyTimeChartHtml, "timechart.htm"},
        {"hourly-9-17.htm", 1, false, 9, 17, mar2, mar2,
         &TimeChartExports::WriteHourlyTimeChartHtml, "timechart.htm"},
        {"mode9-daily-0601-0607.xml", 9, true, 0, 24, jun1, jun7,
         &TimeChartExports::WriteDailyTimeChartXml, "timechart.xml"},
        {"mode9-hourly-9-17.htm", 9, false, 9, 17, mar2, mar2,
         &TimeChartExports::WriteHourlyTimeChartHtml, "timechart.htm"},
    };
    for (const ChartCase& c : cases) {
        SCOPED_TRACE(c.golden);
        chart.State().startHour = c.startHour;
        chart.State().endHour = c.endHour;
        // The cases share the fixture's chart, so both the current day and the range are set for
        // hourly and daily cases alike. Nothing is then carried over from the case before.
        chart.State().SetCurrentDate(c.from);
        chart.State().SetRangeStart(c.from);
        chart.State().SetRangeEnd(c.to);
        TimeChartExports exports = Chart(c.mode, c.daily);
        // The recorder keeps adding up, so it is emptied right before the export to see the calls
        // of this one only.
        exportOps.calls.clear();
        ASSERT_TRUE((exports.*c.write)()) << c.golden;
        // The exact list fixes the order as well as the number: schedules and timetables are
        // loaded once each, and what was loaded is dropped once, after both.
        EXPECT_EQ(exportOps.calls, (std::vector<std::string>{"schedules", "timetables", "drop"}));
        ExpectGolden(Out(c.file), c.golden);
        if (Contains(c.file, ".xml")) {
            xmlDocPtr parsed = ParseXml(Out(c.file));
            EXPECT_NE(parsed, nullptr) << c.golden;
            xmlFreeDoc(parsed);
        }
    }
}

// Blocks are counted from the start hour, not from fixed hours of the clock, and the last one is
// cut at the end hour. For 9 to 17 the starts are 9 and 15, and the second block ends at 17
// because 15 + 6 = 21 lies beyond it. An empty or reversed range has no block.
TEST(HourBlockTest, BlocksOfSixHours) {
    struct Case {
        int start, end;
        std::vector<int> starts, ends;
    } cases[] = {
        {0, 24, {0, 6, 12, 18}, {6, 12, 18, 24}},
        {9, 17, {9, 15}, {15, 17}},
        {20, 24, {20}, {24}},
        {12, 12, {}, {}},
        {17, 9, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HourBlockStarts(c.start, c.end), c.starts) << c.start << "-" << c.end;
        std::vector<int> ends;
        for (int b : c.starts) {
            ends.push_back(HourBlockEnd(b, c.end));
        }
        EXPECT_EQ(ends, c.ends) << c.start << "-" << c.end;
    }
}

TEST_F(ExportTest, HourlyDocumentsInDetail) {
    chart.State().SetCurrentDate(os::DateTime(2024, 3, 2));
    chart.State().startHour = 9;
    chart.State().endHour = 17;
    ASSERT_TRUE(Chart(1, false).WriteHourlyTimeChartXml());
    const std::string xml = ReadFile(Out("timechart.xml"));
    // The range 9 to 17 splits into 9 to 15 and 15 to 17. The second block has only two real hours
    // and is filled up with four empty entries, so that a block has six columns whatever its
    // length.
    EXPECT_TRUE(Contains(xml,
                         "from_hour=\"15\" to_hour=\"17\">\r\n<hourinfo>\r\n<hour hour=\"15\"/>\r\n"
                         "<hour hour=\"16\"/>\r\n<hour hour=\"\"/>\r\n<hour hour=\"\"/>\r\n"
                         "<hour hour=\"\"/>\r\n<hour hour=\"\"/>\r\n</hourinfo>"));
    EXPECT_TRUE(
        Contains(xml,
                 "<timetablename>N/A</timetablename>\r\n<programdata hour=\"9\"></programdata>"
                 "<programdata hour=\"10\"></programdata>"))
        << "a row without timetable runs its empty slots together";
    EXPECT_TRUE(Contains(xml, "<timetablename>Evening[Already confirmed]</timetablename>"));
    // Minutes are padded to two digits and hours are not. Weather runs on until 10:15, yet it is
    // listed under hour 9 with its full end time, not cut at the end of the slot.
    EXPECT_TRUE(
        Contains(xml,
                 "<programdata hour=\"9\"><program from_hour=\"9\" from_min=\"00\" "
                 "to_hour=\"9\" to_min=\"30\">News</program><program from_hour=\"9\" "
                 "from_min=\"30\" to_hour=\"10\" to_min=\"15\">Weather</program></programdata>"))
        << "ordered by start";
    // The slot of hour 11 opens with a program that began at 10:59. A slot therefore also lists
    // what is still running from before, with its real start time.
    EXPECT_TRUE(Contains(xml, "<programdata hour=\"11\"><program from_hour=\"10\" from_min=\"59\""))
        << "a program spanning the hour";

    chart.State().startHour = 17;
    chart.State().endHour = 9;
    // A reversed range is no failure: the file is written but holds no block, in line with
    // HourBlockStarts(17, 9) being empty.
    ASSERT_TRUE(Chart(1, false).WriteHourlyTimeChartXml());
    EXPECT_FALSE(Contains(ReadFile(Out("timechart.xml")), "<hourblock"));
}

// Weekdays count from 1 for Sunday to 7 for Saturday. The range starts on a Wednesday, 4, so its
// first week ends after four days on June 4, and the second runs from Sunday, June 5 to Tuesday,
// 3.
TEST_F(ExportTest, DailyWeeksFromSundayToSaturday) {
    chart.State().SetRangeStart(os::DateTime(2011, 6, 1));
    chart.State().SetRangeEnd(os::DateTime(2011, 6, 7));
    ASSERT_TRUE(Chart(1, true).WriteDailyTimeChartXml());
    const std::string xml = ReadFile(Out("timechart.xml"));
    EXPECT_TRUE(
        Contains(xml,
                 "<week from_year=\"2011\" from_month=\"6\" from_day=\"1\" from_dayofweek=\"4\" "
                 "to_year=\"2011\" to_month=\"6\" to_day=\"4\" to_dayofweek=\"7\">"));
    EXPECT_TRUE(
        Contains(xml,
                 "<week from_year=\"2011\" from_month=\"6\" from_day=\"5\" from_dayofweek=\"1\" "
                 "to_year=\"2011\" to_month=\"6\" to_day=\"7\" to_dayofweek=\"3\">"));
    // The first week has no date for its Sunday, so its list opens with an empty day. This keeps
    // the days that follow in their weekday columns.
    EXPECT_TRUE(
        Contains(xml, "<weekinfo>\r\n<day year=\"\" month=\"\" day=\"\" dayofweek=\"\"/>\r\n"));
    EXPECT_TRUE(Contains(xml, ">Weekday</timetable>")) << "the first of two entries";
    EXPECT_FALSE(Contains(xml, "Second"));
    EXPECT_FALSE(Contains(xml, "Later")) << "an entry outside the range";
    EXPECT_TRUE(Contains(xml, "<schedulename>Sent[Already confirmed]</schedulename>"));
    // Shift_JIS bytes of the full-width parentheses.
    EXPECT_TRUE(Contains(xml, "<schedulename>\x81\x69Not assigned\x81\x6A</schedulename>"));
    ASSERT_TRUE(Chart(9, true).WriteDailyTimeChartXml());
    EXPECT_TRUE(
        Contains(ReadFile(Out("timechart.xml")), "<schedulename>\x81\x69Not retrieved\x81\x6A"));
}

TEST_F(ExportTest, HtmlPagesInDetail) {
    chart.State().SetCurrentDate(os::DateTime(2024, 3, 2));
    chart.State().startHour = 9;
    chart.State().endHour = 17;
    ASSERT_TRUE(Chart(1, false).WriteHourlyTimeChartHtml());
    const std::string hourly = ReadFile(Out("timechart.htm"));
    // The block from 15 to 17 fills two of the six columns. The header row is completed with four
    // empty cells, and the check further down expects four pgnull cells at the end of a data row
    // to match.
    EXPECT_TRUE(Contains(hourly,
                         "<TD class='pg'>16 o'clock ~</TD><TD class=''></TD><TD class=''></TD>"
                         "<TD class=''></TD><TD class=''></TD></TR>"));
    EXPECT_TRUE(Contains(
        hourly, "<TD class='pgcell'>News<BR>(9:00 - 9:30)<BR>Weather<BR>(9:30 - 10:15)</TD>"));
    EXPECT_TRUE(Contains(hourly,
                         "<TD class='pgnull'></TD><TD class='pgnull'></TD><TD class='pgnull'>"
                         "</TD><TD class='pgnull'></TD></TR>"));
    // The page puts a line break before the confirmation mark, where the XML document joins the
    // two directly.
    EXPECT_TRUE(Contains(hourly, "<TD class='ttcell'>Evening<BR>[Already confirmed]</TD>"));
    EXPECT_TRUE(Contains(
        hourly, "<H3>Schedule Distribution Plan (2024/3/2)</H3>2024/3/2 (SAT) 9Hour ~ 15Hour\r\n"))
        << "the first heading continues the H3 line";
    // The English page declares ISO-8859-1, so what that set lacks is a reference.
    chart.State().SetRangeStart(os::DateTime(2011, 6, 1));
    chart.State().SetRangeEnd(os::DateTime(2011, 6, 7));
    ASSERT_TRUE(Chart(1, true).WriteDailyTimeChartHtml());
    const std::string daily = ReadFile(Out("timechart.htm"));
    EXPECT_TRUE(Contains(daily, "charset=ISO-8859-1"));
    // These are U+FF08 and U+FF09, the same full-width parentheses that the Shift_JIS document
    // holds as bytes. The sink picks the form by charset.
    EXPECT_TRUE(Contains(daily, "&#65288;Not assigned&#65289;"));
    EXPECT_TRUE(Contains(daily, "<TD class='tt'><FONT color='red'>6/5<BR>(SUN)</FONT></TD>"));
    EXPECT_TRUE(Contains(daily, "<TD class='ttnull'></TD>"));
}

TEST_F(ExportTest, OnlyTheViewedDocumentsAreOpened) {
    chart.State().SetCurrentDate(os::DateTime(2024, 3, 2));
    // This one call writes the plain and the styled document, but only the plain one is handed to
    // the launcher.
    ASSERT_TRUE(Chart(1, false).ExportTimeChartXml());
    EXPECT_TRUE(os::PathExists(Out("_timechart.xml")));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{Out("timechart.xml")});
    ASSERT_TRUE(Chart(1, false).ExportTimeChartHtml());
    EXPECT_EQ(launcher.opened.back(), Out("timechart.htm"));
    launcher.opened.clear();
    // The plain file is left from the first export. It has to go, or its absence at the end would
    // prove nothing about the styled export.
    unlink(Out("timechart.xml").c_str());
    ASSERT_TRUE(Chart(1, true).ExportTimeChartXmlStyled());
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_FALSE(os::PathExists(Out("timechart.xml")));
}

// The operator sees where the file went, or why there is none.
TEST_F(ExportTest, TheStatusBarTellsTheWrittenFileOrWhyNot) {
    chart.State().SetCurrentDate(os::DateTime(2024, 3, 2));
    // The exporter is kept in a variable because Report tells the outcome of the export made on
    // the same object; a fresh one from Chart() would know nothing of it.
    TimeChartExports written = Chart(1, false);
    ASSERT_TRUE(written.ExportTimeChartXml());
    written.Report(main);
    EXPECT_EQ(main.panes[kStatusPaneGroup], "Exported to " + Out("timechart.xml"));
    EXPECT_TRUE(main.failures.empty());

    // A folder where the file should be: it cannot be replaced.
    mkdir(Out("timechart.htm").c_str(), 0755);
    // Removes the text of the first report, so that the final check shows the failed export wrote
    // nothing to the status bar.
    main.panes.clear();
    TimeChartExports refused = Chart(1, true);
    EXPECT_FALSE(refused.ExportTimeChartHtml());
    refused.Report(main);
    ASSERT_EQ(main.failures.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The text
    // after the colon is left open and is printed if the test fails.
    EXPECT_EQ(
        main.failures[0].rfind(
            "The time chart cannot be exported. Cannot replace " + Out("timechart.htm") + ": ", 0),
        0u)
        << main.failures[0];
    EXPECT_TRUE(main.panes.empty());
}

// The desktop's opener that cannot open the file says why, from its own
// thread: the reason first and the file once, or, where the opener itself is
// missing, the file and then the opener.
TEST(ProcessLauncherTest, AnOpenerThatCannotOpenTellsWhy) {
    testsupport::TempFolder dir;
    const std::string page = dir / "page.htm";
    // PATH holds only the temporary folder, so a real xdg-open of the machine cannot be found. The
    // script still runs, since it names its shell by full path and exit is built into it.
    testsupport::ScopedVariable path("PATH", dir.Path().c_str());
    const struct {
        int exitCode;  // of the stand-in xdg-open; -1: none there
        std::string line;
    } cases[] = {
        {-1, page + " cannot be opened. Not installed: xdg-open"},
        {2, "Not found: " + page},
        {3, "No program to open it is installed: " + page},
        {4, "The program that opens it failed: " + page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        // The case without an opener has to come first: once a script is written it stays in the
        // folder, and the later cases only overwrite it with another exit code.
        if (c.exitCode >= 0) {
            testsupport::WriteFile(dir / "xdg-open",
                                   "#!/bin/sh\nexit " + std::to_string(c.exitCode) + "\n");
            chmod((dir / "xdg-open").c_str(), 0755);
        }
        // The callback uses these three by reference from another thread. They are declared before
        // the launcher, so they are destroyed after it.
        std::mutex lock;
        std::condition_variable told;
        std::vector<std::string> lines;
        ProcessLauncher launcher;
        launcher.openFailed = [&](const prompt::Request& failure) {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(prompt::LineOf(failure));
            told.notify_all();
        };
        // Open returns true even when no opener is installed. The failure comes later and only
        // through the callback, so the return value alone does not tell whether the page was
        // shown.
        EXPECT_TRUE(launcher.Open(page));
        std::unique_lock<std::mutex> hold(lock);
        // The predicate covers a callback that ran before the wait began, whose notification would
        // otherwise be lost. The limit of ten seconds turns a missing callback into a failure
        // instead of a hang.
        EXPECT_TRUE(told.wait_for(hold, std::chrono::seconds(10), [&] { return !lines.empty(); }));
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST_F(ExportTest, ARowWithoutStatusRecordKeepsThePreviousFile) {
    testsupport::WriteFile(Out("timechart.xml"), "previous");
    // The host key matches no status record, so the row makes the export fail while it is being
    // built and not when the file is opened.
    CPanelItem stranger;
    stranger.HostKey = "nobody";
    chart.AddPanelRow(&stranger);
    chart.State().SetCurrentDate(os::DateTime(2024, 3, 2));
    EXPECT_FALSE(Chart(1, false).WriteHourlyTimeChartXml());
    EXPECT_EQ(ReadFile(Out("timechart.xml")), "previous");
    EXPECT_TRUE(launcher.opened.empty());
    // The row was added with the address of a local variable, so the rows are removed before that
    // variable goes out of scope.
    chart.DeleteAllRows();
}

}  // namespace
}  // namespace tctest
