// The schedule status full-kind plug-ins write and read: the rules between
// the plug-in's record and a panel's schedule section, and the manager's
// site that finds the panel by host key and repaints it.
#include "manager/core/pluginstatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "tests/manager/core/recording_chart.h"

namespace {

// Value initialisation zeroes the dates, result and message, so a test sets only the fields its
// mask names.
PluginScheduleStatus Record(uint32_t mask) {
    PluginScheduleStatus s{};
    s.Mask = mask;
    return s;
}

// An invalid date becomes a plain word, so a table row can expect one as text like any other date.
std::string Date(const os::DateTime& d) {
    return d.IsValid() ? d.Format() : "invalid";
}

// The numbers are printed unpadded and unchecked, so a phase whose fields are all -1 reads
// "-1--1--1 -1:-1".
std::string PhaseText(const PluginPhaseDate& d) {
    return std::to_string(d.Year) + "-" + std::to_string(d.Month) + "-" + std::to_string(d.Day) +
           " " + std::to_string(d.Hour) + ":" + std::to_string(d.Minute);
}

}  // namespace

TEST(PluginScheduleStatus, SettingAppliesOnlyTheMaskedFields) {
    struct Case {
        const char* what;
        int flagsBefore;
        uint32_t mask;
        PluginPhaseDate date;  // used for every phase the mask names
        int result;
        int flagsAfter;
        const char* requestDate;
        const char* distributeDate;
        const char* endDate;
    };
    // The date a new section starts with; a row that expects it says the field was not written.
    const char* none = "1900/01/01 00:00:00";
    // Flags are the phase bits 1, 2, 4 and 8 plus 0x10 for an error. Ending turns 0x17 into 0x0F:
    // 8 goes in, 0x10 comes out. A failure turns 0x0F into 0x17, the reverse. A success takes 0x10
    // out but does not set 8, so 0x11 becomes 0x01. An impossible date still sets its flag.
    const Case cases[] = {
        {"requested", 0, 1, {2026, 5, 1, 9, 30}, 0, 0x01, "2026/05/01 09:30:00", none, none},
        {"distribution time, impossible date",
         0x01,
         2,
         {2026, 2, 30, 9, 0},
         0,
         0x03,
         none,
         "invalid",
         none},
        {"started", 0x03, 4, {2026, 5, 1, 10, 0}, 0, 0x07, none, none, none},
        {"ended clears the error",
         0x17,
         8,
         {2026, 5, 1, 11, 5},
         0,
         0x0F,
         none,
         none,
         "2026/05/01 11:05:00"},
        {"failure", 0x0F, 16, {}, 1, 0x17, none, none, none},
        {"success clears the error only", 0x11, 16, {}, 0, 0x01, none, none, none},
        {"nothing asked", 0x05, 0, {2026, 5, 1, 9, 30}, 1, 0x05, none, none, none},
    };
    for (const Case& c : cases) {
        CScheduleSection section;
        section.Flags = c.flagsBefore;
        PluginScheduleStatus s = Record(c.mask);
        // All phases get the date, also those outside the mask, so a date applied without its bit
        // would show up in the comparisons below.
        for (PluginPhaseDate& d : s.Phase) {
            d = c.date;
        }
        s.Result = c.result;
        ApplyPluginScheduleStatus(section, s);
        EXPECT_EQ(section.Flags, c.flagsAfter) << c.what;
        EXPECT_EQ(Date(section.RequestDate), c.requestDate) << c.what;
        EXPECT_EQ(Date(section.DistributeDate), c.distributeDate) << c.what;
        EXPECT_EQ(Date(section.EndDate), c.endDate) << c.what;
        EXPECT_EQ(section.Message, "") << c.what;
    }

    // The message, read within its field.
    CScheduleSection section;
    PluginScheduleStatus s = Record(PLUGIN_STATUS_MESSAGE);
    std::strcpy(s.Message, "cannot reach the terminal");
    ApplyPluginScheduleStatus(section, s);
    EXPECT_EQ(section.Message, "cannot reach the terminal");
    // This fills the field to its last byte and leaves no terminator, so the reader has to stop at
    // the field's size; all 256 bytes count as text.
    std::memset(s.Message, 'm', sizeof s.Message);
    ApplyPluginScheduleStatus(section, s);
    EXPECT_EQ(section.Message, std::string(256, 'm'));
    EXPECT_EQ(section.Flags, 0);
}

TEST(PluginScheduleStatus, ReadingFillsTheWholeRecord) {
    CScheduleSection section;
    PluginScheduleStatus s;
    // Filling the record with junk first makes a field that the read leaves unwritten fail the
    // checks below.
    std::memset(&s, 0x5A, sizeof s);
    ReadPluginScheduleStatus(section, s);
    EXPECT_EQ(s.Mask, 0u);
    for (const PluginPhaseDate& d : s.Phase) {
        EXPECT_EQ(PhaseText(d), "1900-1-1 0:0");
    }
    EXPECT_EQ(s.Result, 0);
    // The explicit length compares the bytes after the first null too.
    EXPECT_EQ(std::string(s.Message, sizeof s.Message), std::string(256, '\0'));

    // Requested and started: those two dates; an invalid one reads as -1s.
    section.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_STARTED;
    // The 15 seconds are lost on the way, since a phase goes down to the minute only.
    section.RequestDate = os::DateTime(2026, 5, 1, 9, 30, 15);
    // This date is valid but its flag is not set, so the second phase must keep the default date.
    section.DistributeDate = os::DateTime(2026, 5, 2, 8, 0);
    section.StartDate = os::DateTime::Invalid();
    ReadPluginScheduleStatus(section, s);
    EXPECT_EQ(s.Mask, 0x05u);
    EXPECT_EQ(PhaseText(s.Phase[0]), "2026-5-1 9:30");
    EXPECT_EQ(PhaseText(s.Phase[1]), "1900-1-1 0:0") << "flag not set";
    EXPECT_EQ(PhaseText(s.Phase[2]), "-1--1--1 -1:-1");
    EXPECT_EQ(PhaseText(s.Phase[3]), "1900-1-1 0:0");

    // Ended in an error: the message is cut to 255 bytes, never inside a
    // character.
    section.Flags = DIST_FLAG_ERROR;
    section.EndDate = os::DateTime(2026, 5, 1, 12, 0);
    section.Message = std::string(300, 'x');
    ReadPluginScheduleStatus(section, s);
    // 0x18 is 8 for the end plus 16 for the result: an error counts as ended although the finished
    // flag is clear.
    EXPECT_EQ(s.Mask, 0x18u);
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(std::string(s.Message), std::string(255, 'x'));
    EXPECT_EQ(PhaseText(s.Phase[3]), "2026-5-1 12:0");
    // 254 bytes and a three-byte character make 257. A cut at 255 would keep one byte of the
    // character, so the whole character goes and 254 bytes remain.
    section.Message = std::string(254, 'x') + "\xe2\x82\xac";  // the euro sign would be split
    ReadPluginScheduleStatus(section, s);
    EXPECT_EQ(std::string(s.Message), std::string(254, 'x'));

    // Succeeded: the result bit with 0 and no message.
    section.Flags = DIST_FLAG_FINISHED;
    // The section still holds the long message from above, so the empty text below shows that a
    // success withholds it.
    ReadPluginScheduleStatus(section, s);
    EXPECT_EQ(s.Mask, 0x18u);
    EXPECT_EQ(s.Result, 0);
    EXPECT_EQ(s.Message[0], '\0');
}

TEST(PluginScheduleStatus, TheSiteFindsThePanelByHostKeyAndRepaintsIt) {
    CMarvikDocModel model;
    RecordingChart chart;
    model.SetChartServices(&chart);
    CPanelStatus* panel = model.AppendPanel("10.0.0.5");
    CPanelStatusSite site(model);

    // Mask 8, then 16 with result 1: error set, finished clear; both read
    // back with the message.
    PluginScheduleStatus s = Record(PLUGIN_STATUS_PHASE4);
    // Phase n belongs to mask bit 1 << n, so index 3 goes with mask 8.
    s.Phase[3] = PluginPhaseDate{2026, 5, 1, 12, 0};
    EXPECT_EQ(site.SetScheduleStatus("10.0.0.5", s), 1);
    s = Record(PLUGIN_STATUS_RESULT | PLUGIN_STATUS_MESSAGE);
    s.Result = 1;
    std::strcpy(s.Message, "refused");
    EXPECT_EQ(site.SetScheduleStatus("10.0.0.5", s), 1);
    EXPECT_EQ(panel->Schedule.Flags, DIST_FLAG_ERROR);
    // A successful set restarts the timer and then redraws the row, so two sets leave four calls
    // in this order.
    EXPECT_EQ(chart.calls,
              (std::vector<std::string>{"RestartRefreshTimer", "RedrawPanelRow 10.0.0.5",
                                        "RestartRefreshTimer", "RedrawPanelRow 10.0.0.5"}));
    PluginScheduleStatus read{};
    EXPECT_EQ(site.GetScheduleStatus("10.0.0.5", read), 1);
    EXPECT_EQ(read.Mask, 0x18u);
    EXPECT_EQ(read.Result, 1);
    EXPECT_EQ(std::string(read.Message), "refused");

    // Unknown key (a panel name is no key): nothing changes, nothing repaints.
    chart.calls.clear();
    // A known fill pattern lets the mask check below show that a failed read wrote nothing there.
    std::memset(&read, 0x33, sizeof read);
    EXPECT_EQ(site.SetScheduleStatus("Front door", s), 0);
    EXPECT_EQ(site.GetScheduleStatus("Front door", read), 0);
    EXPECT_EQ(read.Mask, 0x33333333u) << "the record is untouched";
    EXPECT_TRUE(chart.calls.empty());
}
