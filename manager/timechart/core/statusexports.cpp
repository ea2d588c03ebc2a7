/*
 * Writes the panels' state to files: XML and HTML reports in Shift-JIS, and a UTF-8 summary of
 * comma-separated records. Each export opens an ExportFile, writes a head, visits the document's
 * panels through ForEachPanel, writes a tail and returns the result of Commit. The four
 * distribution kinds share one writer for XML, and two of them share one for HTML; ViewOf hides
 * their different fields behind a SectionView. ExportStatusXml and ExportStatusHtml pick the
 * export for a report kind.
 */
#include "manager/timechart/core/statusexports.h"

#include <array>
#include <cstdio>

#include "manager/core/docsettings.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/exportfile.h"
#include "manager/timechart/core/texts.h"
#include "shared/filefuncs.h"

namespace timechart {
namespace {

// Texts of the HTML reports, in English; the catalog gives the Japanese.
constexpr const char* kTitleSchedule = "Schedule distribution status";                  // 522
constexpr const char* kTitleProgram = "Break-in program distribution status";           // 358
constexpr const char* kTitlePanelStatus = "Status Monitoring";                          // 578
constexpr const char* kCaptionHost = "Hostname or IP address";                          // 523
constexpr const char* kCaptionViewerId = "(Viewer ID)";                                 // 524
constexpr const char* kCaptionType = "Distribution Type";                               // 236
constexpr const char* kCaptionSchedule = "Assigned Schedule";                           // 116
constexpr const char* kCaptionProgram = "Program data to be distributed";               // 359
constexpr const char* kCaptionPhase[4] = {"Phase 1", "Phase 2", "Phase 3", "Phase 4"};  // 368-371
constexpr const char* kCaptionInformation = "Distribution Information";                 // 367
constexpr const char* kCaptionSchedulePlan = "Distribution Schedule";                   // 316
constexpr const char* kCaptionStart = "Distribution Start";                             // 372
constexpr const char* kCaptionCompleted = "Distribution completed";                     // 138
constexpr const char* kCaptionLastModified = "Last modified";                           // 336
constexpr const char* kCaptionPanelStatus = "Panel Status";                             // 379
constexpr const char* kCaptionProgramOnAir = "Current Program";                         // 350
constexpr const char* kCaptionScreenshot = "Screenshot";                                // 351
constexpr const char* kCaptionPcInfo = "PC system information";                         // 352
constexpr const char* kCaptionFileVersion = "File Version";                             // 353
constexpr const char* kModelName = "Model Name : ";                                     // 355
constexpr const char* kPower = "Power : ";                                              // 356
constexpr const char* kInputSource = "Input source : ";                                 // 357
// The phase texts are date formats: PhaseText translates them first and then fills in the %
// fields, so a translation has to keep those fields.
constexpr const char* kPhaseDistributed = "Distributed : <BR>%Y/%m/%d %H:%M";           // 572
constexpr const char* kPhaseStarted = "The distribution started at : <BR>%Y/%m/%d %H:%M";    // 573
// Holds no date fields, because DistributionHtml appends the date itself.
constexpr const char* kPhaseCompleted = "The distribution completed at : ";                  // 574
constexpr const char* kPhaseReserved = "The distribution reserved at : <BR>%Y/%m/%d %H:%M";  // 575
constexpr const char* kPhasePublishWaiting =
    "Publish (waiting access from viewers) : <BR>%Y/%m/%d %H:%M";                             // 576
constexpr const char* kPhasePublish = "Publish : <BR>%Y/%m/%d %H:%M";                         // 577
constexpr const char* kPhaseFixWaiting = "Fix (Waiting for access)\uFF1A<BR>%Y/%m/%d %H:%M";  // 360

// Borrows from the panel it was made of: the pointers hold only as long as that panel exists and
// is not replaced. Entries of `phases` from phaseCount on are null and must not be read.
struct SectionView {
    const std::string* name;
    int flags;
    const std::string* message;
    std::array<const os::DateTime*, 4> phases;
    int phaseCount;
    bool assigned;  // the ASSIGNED condition of the kind
};

// Maps the section number to the panel's fields: 0 schedule, 1 interrupt, 2 telop, anything else
// updater. Only the schedule has four phases, since it has a distribute date between the request
// and the start.
SectionView ViewOf(const CPanelStatus& p, int section) {
    switch (section) {
        case 0:
            return {&p.Schedule.Name,
                    p.Schedule.Flags,
                    &p.Schedule.Message,
                    {&p.Schedule.RequestDate, &p.Schedule.DistributeDate, &p.Schedule.StartDate,
                     &p.Schedule.EndDate},
                    4,
                    p.Schedule.State == SCHEDULE_STATE_ASSIGNED};
        // Three dates are listed for an array of four, so the last pointer is null; phaseCount 3
        // keeps the loops away from it.
        case 1:
            return {&p.Interrupt.Name,
                    p.Interrupt.Flags,
                    &p.Interrupt.Message,
                    {&p.Interrupt.RequestDate, &p.Interrupt.StartDate, &p.Interrupt.EndDate},
                    3,
                    !p.Interrupt.File.empty()};
        case 2:
            return {&p.Telop.Name,
                    p.Telop.Flags,
                    &p.Telop.Message,
                    {&p.Telop.RequestDate, &p.Telop.StartDate, &p.Telop.EndDate},
                    3,
                    !p.Telop.File.empty()};
        default:
            // An updater of kind 5 counts as assigned even without a file.
            return {&p.Updater.Name,
                    p.Updater.Flags,
                    &p.Updater.Message,
                    {&p.Updater.RequestDate, &p.Updater.StartDate, &p.Updater.EndDate},
                    3,
                    !p.Updater.File.empty() || p.UpdaterKind == 5};
    }
}

// Indexed by the same number as ViewOf's cases. Both tables and the switch must keep one order, or
// a report would carry the data of one kind under the name of another.
const char* const kRootNames[] = {"SCHEDULE", "PROGRAM", "TELOP", "UPDATER"};
const char* const kNameElements[] = {"SCHEDULENAME", "PROGRAMNAME", "TELOPNAME", "UPDATERNAME"};

// Returns a reference, so the text for a missing item has to be static; a local string would be
// gone when the caller reads it.
const std::string& ItemText(const CPanelItem* item, std::string CPanelItem::*field) {
    static const std::string empty;
    return item ? item->*field : empty;
}

// Does no escaping, so the caller passes text that is already escaped. An empty text still writes
// the element, for example <GROUP></GROUP>, which keeps the structure the same for every panel.
std::string Element(const char* name, const std::string& escaped) {
    return std::string("<") + name + ">" + escaped + "</" + name + ">";
}

// Opens the XML frame and writes the head of one panel, up to TYPE.
void PanelHead(ExportFile& out, const CPanelStatus& p) {
    // PANEL is left open here; each caller adds its own elements and the closing tag.
    out.Line("\t<PANEL>");
    out.Line("\t\t" + Element("HOSTNAME", EscapeXmlText(p.HostKey)));
    // May be null for a panel without an item; GroupPathOf and ItemText then give empty texts.
    const CPanelItem* item = p.Item();
    out.Line("\t\t" + Element("GROUP", EscapeXmlText(GroupPathOf(item))));
    out.Line("\t\t" + Element("NAME", EscapeXmlText(ItemText(item, &CPanelItem::Name))));
    out.Line(std::string("\t\t<TYPE>") + PanelTypeWord(p) + "</TYPE>");
}

// Walks the document's panel array, skipping empty entries.
template <typename F>
void ForEachPanel(DocumentOps& doc, F&& f) {
    // The count is taken once, so the callback must not add or remove panels. A `return` inside a
    // callback skips only the current panel.
    const size_t n = doc.PanelCount();
    for (size_t i = 0; i < n; ++i) {
        if (const CPanelStatus* p = doc.PanelAt(i)) {
            f(*p);
        }
    }
}

// HTML report helpers.
void HeaderCell(ExportFile& out, const std::string& caption, bool narrow = false) {
    // The caption goes in as markup, because Caption2 puts a <BR> in it.
    out.Line(std::string("\t\t<th bgcolor='#333333' nowrap") + (narrow ? " width=18%" : "") +
             "><font color='#FFFFFF'>" + caption + "</font></th>");
}

std::string Caption2(const char* first, const char* second) {
    return Translate(first) + "<BR>" + Translate(second);
}

// Leaves the header row open after the three common columns. The caller adds its own header cells
// and must close the row before the first panel.
void HtmlHead(ExportFile& out, const char* title) {
    out.Line("<HTML>");
    out.Line("<BODY>");
    out.Line("<H2>" + Translate(title) +
             "</H2><TABLE cellpadding=5 cellspacing=0 border=1 bordercolor='#CCCCCC'>");
    out.Line("\t<TR>");
    HeaderCell(out, Text(IDS_PANEL_NAME));
    HeaderCell(out, Caption2(kCaptionHost, kCaptionViewerId));
    HeaderCell(out, Translate(kCaptionType));
}

void HtmlTail(ExportFile& out) {
    out.Line("</TABLE>");
    out.Line("</BODY>");
    out.Line("</HTML>");
}

// Opens the row and fills the three columns that HtmlHead announced, in the same order; the caller
// adds the rest and closes the row.
void HtmlRowHead(ExportFile& out, const CPanelStatus& p) {
    out.Line("\t<TR>");
    // The name cell's background tells pull panels from the others.
    out.Line(std::string("\t\t<TD bgcolor='") + (p.IsPull() ? "#996666" : "#666699") +
             "' align='center' nowrap><font color='#FFFFFF'>" +
             EscapeHtmlText(ItemText(p.Item(), &CPanelItem::Name)) + "</font></TD>");
    out.Line("\t\t<TD align='center' nowrap>" + EscapeHtmlText(p.HostKey) + "</TD>");
    out.Line(std::string("\t\t<TD align='center' nowrap>") + PanelTypeWord(p) + "\t\t</TD>");
}

// `opening` is the complete TD tag with its attributes. `content` is written as it is, so panel
// texts must be escaped before the call.
void Cell(ExportFile& out, const std::string& opening, const std::string& content) {
    out.Line(opening + content + "\t\t</TD>");
}

// A date through a translated strftime-style format, or "-".
std::string PhaseText(const char* format, const os::DateTime& date) {
    // ExportDate returns an empty text for a date that is not set, which is what turns into "-".
    const std::string text = ExportDate(date, Translate(format).c_str());
    return text.empty() ? std::string("-") : text;
}

// Inside an attribute in apostrophes the apostrophe must be escaped too.
std::string EscapeHtmlAttribute(const std::string& text) {
    std::string out;
    // The apostrophe is replaced after the general escape; in the other order the & of &#39; could
    // be escaped a second time. The text a'b becomes a&#39;b.
    for (char c : EscapeHtmlText(text)) {
        if (c == '\'') {
            out += "&#39;";
        } else {
            out += c;
        }
    }
    return out;
}

// Every field is followed by a comma, the last one too: the numbers 1 and 60 give "1,60,". A
// reader must expect the empty field at the end of a record.
void CsvText(std::string& line, const std::string& text) {
    std::string field;
    EscapeCsvField(field, text);
    line += field;
    line += ',';
}
void CsvNumber(std::string& line, long long value) {
    line += std::to_string(value);
    line += ',';
}
// Goes through FormatDateTime, so the year limit of ExportDate is not applied here.
void CsvDate(std::string& line, const os::DateTime& date) {
    std::string text;
    FormatDateTime(date, text);
    line += text;
    line += ',';
}
// CR removed, LF as "<BR>", then escaped.
void CsvBlock(std::string& line, const std::string& text) {
    // Keeps a text of several lines within one record: a, CR, LF, b becomes a<BR>b.
    std::string joined;
    for (char c : text) {
        if (c == '\n') {
            joined += "<BR>";
        } else if (c != '\r') {
            joined += c;
        }
    }
    CsvText(line, joined);
}

}  // namespace

// The pull test comes first, so a panel that also has one of the other two plugin marks is still
// reported as PULL.
const char* PanelTypeWord(const CPanelStatus& panel) {
    if (panel.PullPlugin) {
        return "PULL";
    }
    return panel.XmlPlugin || panel.FullPlugin ? "PLUGIN" : "PUSH";
}

// The order of the tests is the rule: finished beats error, error beats canceled, canceled beats
// started. Requested, started and error together give ERROR; add finished and the word is
// FINISHED. Flags that are set without the requested bit give an empty word, and `assigned`
// matters only when no flag is set.
const char* DistributionStatusWord(int flags, bool assigned) {
    if (flags == 0) {
        return assigned ? "ASSIGNED" : "CLEARED";
    }
    if (!(flags & DIST_FLAG_REQUESTED)) {
        return "";
    }
    if (flags & DIST_FLAG_FINISHED) {
        return "FINISHED";
    }
    if (flags & DIST_FLAG_ERROR) {
        return "ERROR";
    }
    if (flags & DIST_FLAG_CANCELED) {
        return "CANCELED";
    }
    return flags & DIST_FLAG_STARTED ? "DISTRIBUTING" : "RESERVED";
}

// Puts one slash in front: A/B becomes /A/B. A panel without an item or outside any group gets an
// empty text, not a lone slash.
std::string GroupPathOf(const CPanelItem* item) {
    return item && !item->GroupPath.empty() ? "/" + item->GroupPath : std::string();
}

// Years before 2000 count as "no date", so a valid date in 1999 gives an empty text. Validity is
// tested before the year is read.
std::string ExportDate(const os::DateTime& date, const char* format) {
    return date.IsValid() && date.Year() >= 2000 ? date.Format(format) : std::string();
}

// Writes one PANEL element per panel for the given kind. False means that the file could not be
// opened or that Commit failed.
bool StatusExports::DistributionXml(Section section, const std::string& path) {
    const int s = static_cast<int>(section);
    ExportFile out(ExportCharset::ShiftJis);
    if (!out.Open(path)) {
        return false;
    }
    out.Line(kShiftJisXmlDeclaration);
    out.Line(std::string("<") + kRootNames[s] + ">");
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        const SectionView v = ViewOf(p, s);
        PanelHead(out, p);
        out.Line("\t\t" + Element(kNameElements[s], EscapeXmlText(*v.name)));
        out.Line(std::string("\t\t<STATUS>") + DistributionStatusWord(v.flags, v.assigned) +
                 "</STATUS>");
        // The message depends on the error bit alone, so it can stand beside a status word other
        // than ERROR, for example FINISHED.
        out.Line("\t\t" +
                 Element("MESSAGE", v.flags & DIST_FLAG_ERROR ? EscapeXmlText(*v.message) : ""));
        out.Line("\t\t<PROGRESS>");
        // Writes PHASE1 to PHASE4 for the schedule and PHASE1 to PHASE3 for the others. A date
        // that is not set leaves its element empty, so the number still tells which phase it is.
        for (int i = 0; i < v.phaseCount; ++i) {
            const std::string tag = "PHASE" + std::to_string(i + 1);
            out.Line("\t\t\t" + Element(tag.c_str(), ExportDate(*v.phases[i])));
        }
        out.Line("\t\t</PROGRESS>");
        out.Line("\t</PANEL>");
    });
    out.Line(std::string("</") + kRootNames[s] + ">");
    return out.Commit();
}

bool StatusExports::ExportScheduleStatusXml(const std::string& path) {
    return DistributionXml(Section::Schedule, path);
}
bool StatusExports::ExportProgramStatusXml(const std::string& path) {
    return DistributionXml(Section::Program, path);
}
bool StatusExports::ExportTelopStatusXml(const std::string& path) {
    return DistributionXml(Section::Telop, path);
}
bool StatusExports::ExportUpdaterStatusXml(const std::string& path) {
    return DistributionXml(Section::Updater, path);
}

// Writes the watch results as they are stored, whether or not the panel has ever been checked; a
// reader tells the difference by the LASTUPDATE attribute.
bool StatusExports::ExportPanelStatusXml(const std::string& path) {
    ExportFile out(ExportCharset::ShiftJis);
    if (!out.Open(path)) {
        return false;
    }
    out.Line(kShiftJisXmlDeclaration);
    out.Line("<PANELSTATUS>");
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        PanelHead(out, p);
        const std::string last = ExportDate(p.LastWatchDate);
        // The attribute is left out entirely when there is no date, instead of being written
        // empty.
        out.Line(last.empty() ? "\t\t<STATUS>" : "\t\t<STATUS LASTUPDATE='" + last + "'>");
        out.Line("\t\t\t<VIEWER>");
        out.Line("\t\t\t\t" + Element("PROGRAM", EscapeXmlText(p.OnAirProgram)));
        out.Line("\t\t\t\t" + Element("SCREENSHOT", EscapeXmlText(p.CaptureFile)));
        out.Line("\t\t\t</VIEWER>");
        out.Line("\t\t\t<MONITOR>");
        out.Line("\t\t\t\t" + Element("MODELNAME", EscapeXmlText(p.PanelModel)));
        out.Line("\t\t\t\t" + Element("POWER", EscapeXmlText(p.PanelPower)));
        out.Line("\t\t\t\t" + Element("INPUT", EscapeXmlText(p.PanelInput)));
        out.Line("\t\t\t</MONITOR>");
        out.Line("\t\t\t<PC>");
        out.Line("\t\t\t\t" + Element("CPUUSAGE", EscapeXmlText(p.CpuUsage)));
        out.Line("\t\t\t\t" + Element("HDDLEFT", EscapeXmlText(p.DataFolderFree)));
        out.Line("\t\t\t</PC>");
        out.Line("\t\t\t<APPINFO>");
        out.Line("\t\t\t\t" + Element("VERSION", EscapeXmlText(p.FileVersion)));
        out.Line("\t\t\t</APPINFO>");
        out.Line("\t\t</STATUS>");
        out.Line("\t</PANEL>");
    });
    out.Line("</PANELSTATUS>");
    return out.Commit();
}

bool StatusExports::ExportBasicInfoXml(const std::string& path) {
    ExportFile out(ExportCharset::ShiftJis);
    if (!out.Open(path)) {
        return false;
    }
    out.Line(kShiftJisXmlDeclaration);
    out.Line("<BASICINFO>");
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        PanelHead(out, p);
        // Only host keys that begin with @ are looked up in the viewer information; other panels
        // get no VIEWERACCESS element. The empty test guards the access to the first character.
        if (!p.HostKey.empty() && p.HostKey[0] == '@') {
            std::array<int, 4> o{};
            os::DateTime updated;
            std::string address, next;
            std::string head = "\t\t<VIEWERACCESS>";
            // For an unknown viewer the plain tag and two empty elements are written. The next
            // access time is asked for only when the address was found.
            if (m_viewers.GetIPAddress(p.HostKey, o, updated)) {
                char text[80];
                snprintf(text, sizeof text,
                         "\t\t<VIEWERACCESS LASTACCESS='%04d/%02d/%02d %02d:%02d'>", updated.Year(),
                         updated.Month(), updated.Day(), updated.Hour(), updated.Minute());
                // Copied into the string before the buffer is used again for the address and the
                // next access time.
                head = text;
                snprintf(text, sizeof text, "%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
                address = text;
                os::DateTime when;
                // The lookup needs somewhere to put the offset; this report does not write it.
                int offset = 0;
                if (m_viewers.GetNextAccessTime(p.HostKey, when, offset)) {
                    snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", when.Year(),
                             when.Month(), when.Day(), when.Hour(), when.Minute());
                    next = text;
                }
            }
            out.Line(head);
            out.Line("\t\t\t" + Element("IPADDRESS", address));
            out.Line("\t\t\t" + Element("NEXTACCESS", next));
            out.Line("\t\t</VIEWERACCESS>");
        }
        out.Line("\t</PANEL>");
    });
    out.Line("</BASICINFO>");
    return out.Commit();
}

// Serves the schedule (four phases) and the break-in programs (three). The header cells, the date
// formats and the dates in ViewOf all go by phase index, so a change to one of them has to be made
// in the others.
bool StatusExports::DistributionHtml(Section section, const std::string& path) {
    const bool schedule = section == Section::Schedule;
    ExportFile out(ExportCharset::ShiftJis);
    if (!out.Open(path)) {
        return false;
    }
    HtmlHead(out, schedule ? kTitleSchedule : kTitleProgram);
    HeaderCell(out, Translate(schedule ? kCaptionSchedule : kCaptionProgram));
    // Second line of each phase caption. The fourth entry is reached only for the schedule; for
    // programs the completion caption is already the third.
    const char* phaseSeconds[4] = {kCaptionInformation,
                                   schedule ? kCaptionSchedulePlan : kCaptionStart,
                                   schedule ? kCaptionStart : kCaptionCompleted, kCaptionCompleted};
    const int phases = schedule ? 4 : 3;
    for (int i = 0; i < phases; ++i) {
        HeaderCell(out, Caption2(kCaptionPhase[i], phaseSeconds[i]), true);
    }
    out.Line("\t</TR>");
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        const SectionView v = ViewOf(p, static_cast<int>(section));
        // Confirmed means that the distribution was requested; it decides the grey background of
        // the name and phase cells.
        const bool confirmed = v.flags != 0 && (v.flags & DIST_FLAG_REQUESTED);
        // Follows the order in DistributionStatusWord: an error bit beside the finished bit does
        // not count as failed.
        const bool failed =
            confirmed && !(v.flags & DIST_FLAG_FINISHED) && (v.flags & DIST_FLAG_ERROR);
        HtmlRowHead(out, p);
        Cell(out,
             std::string("\t\t<TD bgcolor='") + (confirmed ? "#dddddd" : "#DADCE6") +
                 "' align='center' nowrap>",
             v.name->empty() ? Text(IDS_NOT_ASSIGNED) : EscapeHtmlText(*v.name));
        const std::string phaseOpen = std::string("\t\t<TD bgcolor='") +
                                      (confirmed ? "#dddddd" : "#FFFFFF") +
                                      "' align='center' nowrap>";
        // Covers every phase but the last, which is built separately below. For programs the third
        // entry stays unset, and the loop stops before it: with 3 phases, i takes 0 and 1.
        const char* formats[3];
        if (schedule) {
            formats[0] = kPhaseDistributed;
            formats[1] = !p.IsPull()                                ? kPhaseReserved
                         : ExportDate(p.Schedule.StartDate).empty() ? kPhasePublish
                                                                    : kPhasePublishWaiting;
            formats[2] = kPhaseStarted;
        } else {
            // A pull panel fetches the data itself, so its first phase says that the access is
            // still awaited instead of "distributed".
            formats[0] = p.IsPull() ? kPhaseFixWaiting : kPhaseDistributed;
            formats[1] = kPhaseStarted;
        }
        for (int i = 0; i + 1 < phases; ++i) {
            Cell(out, phaseOpen, PhaseText(formats[i], *v.phases[i]));
        }
        // The last phase shows the completion, or the error message in its place. Both need an end
        // date: without one the cell stays "-", whatever the flags say.
        const os::DateTime& last = *v.phases[phases - 1];
        std::string content = "-";
        const std::string date = ExportDate(last);
        if (!date.empty()) {
            content = failed ? "<font color='#FF000000'>" + EscapeHtmlText(*v.message) + "<BR>" +
                                   date + "</font>"
                             : "<font color='#0000C0'>" + Translate(kPhaseCompleted) + "<BR>" +
                                   date + "</font>";
        }
        // Leaves out nowrap, unlike the other phase cells, so that a long message can wrap.
        Cell(out,
             std::string("\t\t<TD bgcolor='") + (confirmed ? "#dddddd" : "#FFFFFF") +
                 "' align='center'>",
             content);
        out.Line("\t</TR>");
    });
    HtmlTail(out);
    return out.Commit();
}

bool StatusExports::ExportScheduleStatusHtml(const std::string& path) {
    return DistributionHtml(Section::Schedule, path);
}
bool StatusExports::ExportProgramStatusHtml(const std::string& path) {
    return DistributionHtml(Section::Program, path);
}

// Follows a gate per panel: without a usable last check date each result column shows "-", even if
// older texts are stored. With a date, each column still needs its own text.
bool StatusExports::ExportPanelStatusHtml(const std::string& path) {
    ExportFile out(ExportCharset::ShiftJis);
    if (!out.Open(path)) {
        return false;
    }
    HtmlHead(out, kTitlePanelStatus);
    for (const char* caption : {kCaptionLastModified, kCaptionPanelStatus, kCaptionProgramOnAir,
                                kCaptionScreenshot, kCaptionPcInfo, kCaptionFileVersion}) {
        HeaderCell(out, Translate(caption));
    }
    out.Line("\t</TR>");
    // Green marks a cell with a result, pale yellow one without.
    const std::string green = "\t\t<TD bgcolor='#c8ffc8' align='center'>";
    const std::string none = "\t\t<TD bgcolor='#ffffe6' align='center'>";
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        HtmlRowHead(out, p);
        // The same year limit as in the XML reports applies, as ExportDate makes the decision.
        const bool results = !ExportDate(p.LastWatchDate).empty();
        Cell(out, "\t\t<TD align='center' nowrap>",
             results ? p.LastWatchDate.Format("%Y/%m/%d<BR>%H:%M") : std::string("-"));
        // The model name decides for the whole cell; power and input are written beside it even
        // when they are empty.
        if (results && !p.PanelModel.empty()) {
            Cell(out, green,
                 Translate(kModelName) + EscapeHtmlText(p.PanelModel) + "<BR>" + Translate(kPower) +
                     EscapeHtmlText(p.PanelPower) + "<BR>" + Translate(kInputSource) +
                     EscapeHtmlText(p.PanelInput) + "<BR>");
        } else {
            Cell(out, none, "-");
        }
        if (results && !p.OnAirProgram.empty()) {
            Cell(out, green, EscapeHtmlText(p.OnAirProgram));
        } else {
            Cell(out, none, "-");
        }
        if (results && !p.CaptureFile.empty()) {
            // The path stands in an attribute in apostrophes, so it needs EscapeHtmlAttribute;
            // with EscapeHtmlText alone an apostrophe in a file name could end the attribute
            // early.
            Cell(out, green,
                 "\t\t<img height=120 src='" + EscapeHtmlAttribute(p.CaptureFile) + "'>");
        } else {
            Cell(out, none, "-");
        }
        // The CPU usage decides for both values; the free disk space is not tested on its own.
        if (results && !p.CpuUsage.empty()) {
            Cell(out, green,
                 "CPU Usage\uFF1A" + EscapeHtmlText(p.CpuUsage) + "<BR>HDD(DATA)\uFF1A" +
                     EscapeHtmlText(p.DataFolderFree));
        } else {
            Cell(out, none, "-");
        }
        if (results && !p.FileVersion.empty()) {
            Cell(out, "\t\t<TD bgcolor='#c8ffc8' align='center' nowrap>",
                 EscapeHtmlText(p.FileVersion));
        } else {
            Cell(out, none, "-");
        }
        out.Line("\t</TR>");
    });
    HtmlTail(out);
    return out.Commit();
}

// Writes records that a reader can tell apart only by position: the number of panels, the watch
// settings, then eight records for each panel. Three panels give 2 + 3 * 8 = 26 records. Adding,
// dropping or moving a record or a field shifts everything after it.
bool StatusExports::WritePanelAlertSummary(const std::string& path) {
    ExportFile out(ExportCharset::Utf8);
    if (!out.Open(path)) {
        return false;
    }
    size_t present = 0;
    // The comparison adds 1 or 0. It must be the same test as in the loop below, or the count
    // would not match the panels that follow.
    ForEachPanel(m_doc, [&](const CPanelStatus& p) { present += p.Stale == 0; });
    std::string line;
    CsvNumber(line, static_cast<long long>(present));
    out.Line(line);
    line.clear();
    // Written without names, so the order of this list is part of the format.
    for (int value :
         {m_settings.AutoWatch, m_settings.WatchInterval, m_settings.RetrievePanelStatus,
          m_settings.RetrieveProgram, m_settings.RetrieveFileVersion, m_settings.RetrievePcInfo}) {
        CsvNumber(line, value);
    }
    out.Line(line);
    ForEachPanel(m_doc, [&](const CPanelStatus& p) {
        // Leaves only this panel out; the walk goes on with the next one.
        if (p.Stale != 0) {
            return;
        }
        const CPanelItem* item = p.Item();
        std::string a;  // registration
        CsvText(a, p.HostKey);
        CsvText(a, ItemText(item, &CPanelItem::Name));
        CsvText(a, ItemText(item, &CPanelItem::PluginId));
        // A panel without an item gets group 0 and empty texts, so the record keeps its eight
        // fields.
        CsvNumber(a, item ? item->GroupId : 0);
        CsvText(a, ItemText(item, &CPanelItem::MacAddress));
        CsvText(a, ItemText(item, &CPanelItem::Comment1));
        CsvText(a, ItemText(item, &CPanelItem::Comment2));
        CsvText(a, ItemText(item, &CPanelItem::Comment3));
        out.Line(a);

        std::string b;  // schedule distribution
        CsvNumber(b, p.Schedule.State);
        CsvNumber(b, p.Schedule.Flags);
        CsvText(b, p.Schedule.Name);
        CsvDate(b, p.Schedule.RequestDate);
        CsvDate(b, p.Schedule.DistributeDate);
        CsvDate(b, p.Schedule.StartDate);
        CsvDate(b, p.Schedule.EndDate);
        CsvText(b, p.Schedule.Message);
        out.Line(b);

        std::string c;  // viewer access
        // These defaults stay for a panel whose host key does not begin with @ and for a viewer
        // whose lookup fails, so the record has four fields in every case.
        std::string address = "0.0.0.0";
        os::DateTime updated = os::DateTime::NoDate(), next = os::DateTime::NoDate();
        int offset = 0;
        if (!p.HostKey.empty() && p.HostKey[0] == '@') {
            std::array<int, 4> o{};
            os::DateTime when;
            if (m_viewers.GetIPAddress(p.HostKey, o, when)) {
                char text[32];
                snprintf(text, sizeof text, "%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
                address = text;
                // Rebuilt with 0 seconds: the record keeps the access times to the minute.
                updated = os::DateTime(when.Year(), when.Month(), when.Day(), when.Hour(),
                                       when.Minute(), 0);
            }
            int viewerOffset = 0;
            // Asked independently of the address, unlike in ExportBasicInfoXml: a viewer without a
            // known address can still have a next access time. The offset is taken over only on
            // success and otherwise stays 0.
            if (m_viewers.GetNextAccessTime(p.HostKey, when, viewerOffset)) {
                next = os::DateTime(when.Year(), when.Month(), when.Day(), when.Hour(),
                                    when.Minute(), 0);
                offset = viewerOffset;
            }
        }
        CsvText(c, address);
        CsvDate(c, updated);
        CsvDate(c, next);
        CsvNumber(c, offset);
        out.Line(c);

        std::string d;  // status-watch request
        CsvNumber(d, p.AutoWatch);
        CsvNumber(d, p.CaptureScreen);
        CsvNumber(d, p.WatchState);
        CsvText(d, p.WatchTitle);
        CsvDate(d, p.WatchRequestDate);
        CsvDate(d, p.WatchStartDate);
        CsvDate(d, p.WatchEndDate);
        CsvText(d, p.WatchMessage);
        out.Line(d);

        std::string e;  // status-watch results
        CsvDate(e, p.LastWatchDate);
        CsvText(e, p.CaptureFile);
        CsvNumber(e, p.WatchResultValid);
        CsvText(e, p.OnAirProgram);
        CsvText(e, p.FileVersion);
        out.Line(e);

        std::string f;  // monitor state
        // When no monitor count is stored, the texts decide between 1 and 0. A model of "UNKNOWN"
        // alone gives 0; together with any power or input text it gives 1.
        int monitors = p.PanelCount;
        if (monitors == 0) {
            monitors = !p.PanelPower.empty() || !p.PanelInput.empty() ||
                               (!p.PanelModel.empty() && p.PanelModel != "UNKNOWN")
                           ? 1
                           : 0;
        }
        CsvNumber(f, monitors);
        CsvText(f, p.PanelPower);
        CsvText(f, p.PanelModel);
        CsvText(f, p.PanelInput);
        CsvText(f, p.PanelSignal);
        CsvText(f, p.PanelResolution);
        CsvText(f, p.PanelStatusError);
        out.Line(f);

        std::string g;
        // The two free texts get a record each, and an empty text still writes its record;
        // skipping it would break the count of eight.
        CsvBlock(g, p.PanelStatusText);
        out.Line(g);
        std::string h;
        CsvBlock(h, p.SystemInfoText);
        out.Line(h);
    });
    return out.Commit();
}

// There is no default case, so a compiler can warn when a report kind is added and not handled. A
// value outside the enumeration ends in the final false.
bool StatusExports::ExportStatusXml(requests::ReportKind kind, const std::string& path) {
    switch (kind) {
        case requests::ReportKind::Schedule:
            return ExportScheduleStatusXml(path);
        case requests::ReportKind::Program:
            return ExportProgramStatusXml(path);
        case requests::ReportKind::Telop:
            return ExportTelopStatusXml(path);
        case requests::ReportKind::Updater:
            return ExportUpdaterStatusXml(path);
        case requests::ReportKind::PanelStatus:
            return ExportPanelStatusXml(path);
        case requests::ReportKind::BasicInfo:
            return ExportBasicInfoXml(path);
    }
    return false;
}

// Only these three kinds have an HTML report. For the others the answer is false, and no file is
// opened.
bool StatusExports::ExportStatusHtml(requests::ReportKind kind, const std::string& path) {
    switch (kind) {
        case requests::ReportKind::Schedule:
            return ExportScheduleStatusHtml(path);
        case requests::ReportKind::Program:
            return ExportProgramStatusHtml(path);
        case requests::ReportKind::PanelStatus:
            return ExportPanelStatusHtml(path);
        default:
            return false;
    }
}

}  // namespace timechart
