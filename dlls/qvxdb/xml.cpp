// XML descriptions of schedules, timetables and programs for plug-ins: plain
// pairs of tags without attributes, in the element names the plug-ins read.
#include <cstdio>
#include <set>

#include "os/fileio.h"
#include "qvxdb/store.h"
#include "shared/filefuncs.h"

namespace qvxdb {

std::string ProgramFileInFolder(const std::string& folder);

namespace {

// The exporters put this before their root element and end the text with one more line break;
// everything between is written without breaks or indentation.
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Only the text is escaped. The name goes in as it is, so it must be a valid tag name.
std::string Element(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + EscapeXmlText(text) + "</" + name + ">";
}

// Starts an element that holds other elements. Nothing tracks nesting, so the caller must add the
// matching Close itself.
std::string Open(const char* name) {
    return std::string("<") + name + ">";
}

std::string Close(const char* name) {
    return std::string("</") + name + ">";
}

std::string Hms(int32_t h, int32_t m, int32_t s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

// The program and command lists of one timetable; program file names are
// collected into programs.
std::string TimetableLists(const TimetableFile& t, std::vector<std::string>& programs) {
    // A timetable keeps programs and commands mixed in one list, so both outputs grow side by side
    // in a single pass. Each keeps the order of the timetable, and a list without entries still
    // appears as an empty pair of tags.
    std::string programList = Open("PROGRAMLIST");
    std::string commandList = Open("COMMANDLIST");
    for (const QVXDB_TIMETABLE_ITEM& item : t.items) {
        std::string file = FieldText(item.ProgramFile, sizeof item.ProgramFile);
        if (item.Kind == QVXDB_ITEM_COMMAND) {
            // A command's code is stored in the ProgramFile field, hence file as its text. It
            // happens at one moment, so only the start time is written.
            commandList +=
                Open("COMMANDITEM") +
                Element("TIME", Hms(item.StartHour, item.StartMinute, item.StartSecond)) +
                Element("COMMAND", file) + Close("COMMANDITEM");
        } else {
            programList +=
                Open("PROGRAMITEM") + Element("PROGRAM", file) +
                Element("TIME_FROM", Hms(item.StartHour, item.StartMinute, item.StartSecond)) +
                Element("TIME_TO", Hms(item.EndHour, item.EndMinute, item.EndSecond)) +
                Close("PROGRAMITEM");
            // Repeats are kept here; EnumPrograms drops them once all timetables have been
            // gathered.
            programs.push_back(file);
        }
    }
    return programList + Close("PROGRAMLIST") + commandList + Close("COMMANDLIST");
}

// Lists each program once, in order of first appearance: a, b, a gives a, b. The set only answers
// whether a name was seen; writing from it would sort the names.
std::string EnumPrograms(const std::vector<std::string>& programs) {
    std::string out = Open("ENUM_PROGRAMS");
    std::set<std::string> seen;
    for (const std::string& p : programs) {
        if (seen.insert(p).second)
            out += Element("ID", p);
    }
    return out + Close("ENUM_PROGRAMS");
}

// The last step of all three exporters, giving their return value: 1 when written, 0 with the
// error message set. A null or empty output path counts as a failed write.
int Write(const char* outputPath, const std::string& xml, const std::string& what) {
    if (!outputPath || !*outputPath || !os::WriteFileAtomic(outputPath, xml)) {
        Fail("The description of " + what + " cannot be written to \"" +
             (outputPath ? outputPath : "") + "\".");
        return 0;
    }
    return 1;
}

}  // namespace
}  // namespace qvxdb

using namespace qvxdb;

// value1 and value2 are the plug-in's own; the description does not depend
// on them.
int QVXDB_ExportScheduleXml(const char* schedulePath, const char* timetablesFolder,
                            const char* /*programsFolder*/, int /*value1*/, int /*value2*/,
                            const char* outputPath) {
    // Cleared first, so that after this call the last error can only stem from it.
    ClearError();
    ScheduleFile schedule;
    std::string error;
    if (!schedulePath || !ReadSchedule(schedulePath, schedule, error)) {
        Fail(std::string("The schedule \"") + (schedulePath ? schedulePath : "") +
             "\" cannot be described: " + error + ".");
        return 0;
    }
    // Shared by all days of the loop below, so a program played on several dates gets a single ID
    // in the closing list.
    std::vector<std::string> programs;
    std::string list = Open("TIMETABLELIST");
    for (const QVXDB_SCHEDULE_DAY& day : schedule.days) {
        if (day.IsDefault)
            continue;  // the description lists dated days only
        std::string name = FieldText(day.TimetableFile, sizeof day.TimetableFile);
        TimetableFile timetable;
        // The schedule stores only a name for each timetable, so its path is worked out from the
        // given folder and the schedule's own. A null folder becomes an empty string, since a
        // std::string cannot be built from null.
        std::string path =
            Locate(timetablesFolder ? timetablesFolder : "", FolderOf(schedule.path), name);
        if (!ReadTimetable(path, timetable, error)) {
            // One unreadable timetable ends the whole export. Nothing has been written by then, so
            // an earlier description at the output path stays as it was.
            Fail("The timetable \"" + path + "\" cannot be described: " + error + ".");
            return 0;
        }
        char date[32];
        // Dates use slashes and padded numbers here: 2024, 5, 1 becomes "2024/05/01".
        std::snprintf(date, sizeof date, "%04d/%02d/%02d", day.Year, day.Month, day.Day);
        list += Open("TIMETABLEITEM") + Element("DATE", date) +
                TimetableLists(timetable, programs) + Close("TIMETABLEITEM");
    }
    list += Close("TIMETABLELIST");
    std::string xml = kXmlHead + Open("SCHEDULEDATA") + Element("NAME", schedule.name) +
                      Open("SCHEDULE") + list + Close("SCHEDULE") + EnumPrograms(programs) +
                      Close("SCHEDULEDATA") + "\r\n";
    return Write(outputPath, xml, "the schedule");
}

// Writes the same lists that a schedule's description holds for each day, but for one timetable
// and without a date.
int QVXDB_ExportTimetableXml(const char* timetablePath, const char* /*programsFolder*/,
                             int /*value1*/, int /*value2*/, const char* outputPath) {
    ClearError();
    TimetableFile timetable;
    std::string error;
    if (!timetablePath || !ReadTimetable(timetablePath, timetable, error)) {
        Fail(std::string("The timetable \"") + (timetablePath ? timetablePath : "") +
             "\" cannot be described: " + error + ".");
        return 0;
    }
    std::vector<std::string> programs;
    std::string lists = TimetableLists(timetable, programs);
    std::string xml = kXmlHead + Open("TIMETABLEDATA") + Element("NAME", timetable.name) + lists +
                      EnumPrograms(programs) + Close("TIMETABLEDATA") + "\r\n";
    return Write(outputPath, xml, "the timetable");
}

int QVXDB_ExportProgramXml(const char* programPath, const char* outputPath) {
    ClearError();
    std::string path = programPath ? programPath : "";
    // The caller may name the program's folder instead of its file. If no file is found there, the
    // empty path is refused below like a program that cannot be read.
    if (os::IsFolder(path))
        path = ProgramFileInFolder(path);
    ProgramFile program;
    std::string error;
    if (path.empty() || !ReadProgram(path, program, error)) {
        Fail(std::string("The program \"") + (programPath ? programPath : "") +
             "\" cannot be described: " + error + ".");
        return 0;
    }
    // The program's own position and size come before every frame: readers
    // take the first X, Y, W and H of the text.
    std::string xml =
        kXmlHead + Open("PROGRAMDATA") + Element("NAME", program.name) +
        Element("X", std::to_string(program.x)) + Element("Y", std::to_string(program.y)) +
        Element("W", std::to_string(program.w)) + Element("H", std::to_string(program.h)) +
        Element("PLAYTIME", std::to_string(program.playTime));
    std::string folder = FolderOf(program.path);
    for (size_t n = 0; n < program.panes.size(); ++n) {
        const Pane& pane = program.panes[n];
        // The pane's position in the list is part of the tag name, counted from zero: the first is
        // PANE0, the second PANE1.
        std::string tag = "PANE" + std::to_string(n);
        std::string body =
            Element("ENABLE", std::to_string(pane.enable)) + Element("X", std::to_string(pane.x)) +
            Element("Y", std::to_string(pane.y)) + Element("W", std::to_string(pane.w)) +
            Element("H", std::to_string(pane.h)) + Element("MUTE", std::to_string(pane.mute)) +
            Open("PLAYLIST");
        for (const PlayItem& item : pane.items) {
            std::string data = item.dataPath;
            // Relative file paths are taken from the program's own folder and written out in full,
            // because the reader of the description does not know that folder: "media/a.mp4" in
            // "/data/p" becomes "/data/p/media/a.mp4". Other item types hold data that is not a
            // file path and stay untouched. The empty check must precede the look at the first
            // character.
            if (item.type == kPlayFile && !data.empty() && data[0] != '/')
                data = os::JoinPath(folder, data);
            body += Open("PLAYITEM") + Element("TYPE", std::to_string(item.type)) +
                    Element("DATAPATH", data) + Close("PLAYITEM");
        }
        body += Close("PLAYLIST");
        xml += Open(tag.c_str()) + body + Close(tag.c_str());
    }
    xml += Close("PROGRAMDATA") + "\r\n";
    return Write(outputPath, xml, "the program");
}
