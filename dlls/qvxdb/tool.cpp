// qvxdb-tool: creates and lists the suite's stores and tables from the
// command line, for test fixtures and for operators without an editor.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxdb/store.h"

namespace {

using namespace qvxdb;

// Exit codes of the tool. Work that was tried and did not succeed returns kFailed after its own
// line on stderr, while a bad command line throws UsageError from wherever it is noticed and
// becomes kUsage in main, so a script can tell a refused file or table from a mistyped call.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "Usage: qvxdb-tool <command> <file or folder> [options]\n"
    "\n"
    "Stores:\n"
    "  schedule <file> --name NAME [--value N] [--day YYYY-MM-DD=TIMETABLE]...\n"
    "           [--default TIMETABLE]\n"
    "  timetable <file> --name NAME [--tag N] [--play HH:MM:SS-HH:MM:SS=PROGRAM]...\n"
    "           [--command HH:MM:SS=CODE]...            (CODE 2 power on, 3 power off)\n"
    "  program <file> --name NAME [--tag N] [--playtime SECONDS] [--screen X,Y,W,H]\n"
    "           [--thumbnail FILE] [--pane X,Y,W,H[,MUTE]]... [--file PATH]...\n"
    "           [--item TYPE=DATA]...                   (files and items join the last pane)\n"
    "  show <file>            a schedule, timetable or program\n"
    "  list <folder>          the schedules and programs of a folder\n"
    "\n"
    "Tables (changes hold the database lock):\n"
    "  hosts <Hosts.csv>      list the panels\n"
    "  add-host <Hosts.csv> --key HOSTKEY [--name NAME] [--group ID] [--mac MAC]\n"
    "           [--plugin ID] [--ftp-user USER] [--ftp-port N]\n"
    "  groups <Groups.csv>    the group tree\n"
    "  add-group <Groups.csv> --name NAME [--parent ID]\n"
    "  reserves <Reserve.csv> list the reservations\n"
    "  add-reserve <Reserve.csv> --title TITLE --path PATH --host HOSTKEY\n"
    "           --at \"YYYY-MM-DD HH:MM:SS\" [--power-on-first] [--power-off-after] [--schedule]\n";

// Thrown by the parsing helpers and the commands, and caught in main, which prints the message
// followed by the usage text. An empty message prints the usage text alone.
struct UsageError {
    std::string message;
};

// Options of one command: each "--name value" (or flag) in order.
class Options {
public:
    // Reads argv from index from onward. Names listed in flags stand alone and every other option
    // takes the argument after it, whatever that looks like, so "--name --tag" stores the name
    // "--tag". An argument that is neither an option nor an option's value is refused.
    Options(int argc, char** argv, int from, const std::vector<std::string>& flags) {
        for (int i = from; i < argc; ++i) {
            std::string name = argv[i];
            // With a start position of 0, rfind can only match at the beginning, so this tests for
            // the prefix "--".
            if (name.rfind("--", 0) != 0)
                throw UsageError{"unexpected \"" + name + "\""};
            name = name.substr(2);
            bool isFlag = false;
            for (const auto& f : flags)
                isFlag = isFlag || f == name;
            if (isFlag) {
                m_items.emplace_back(name, "1");
            } else {
                if (i + 1 >= argc)
                    throw UsageError{"--" + name + " needs a value"};
                // The increment steps over the value, so that the loop does not read it as the
                // next option.
                m_items.emplace_back(name, argv[++i]);
            }
        }
    }
    // The raw list in command-line order, repeats included. The store commands walk it because
    // --day, --play, --pane and the like may come several times and their order counts.
    std::vector<std::pair<std::string, std::string>>& Items() { return m_items; }
    // The loop runs to the end instead of stopping at a match, so the last of several equal
    // options wins: "--name A --name B" gives B.
    std::string Get(const std::string& name, const std::string& fallback = "") const {
        std::string value = fallback;
        for (const auto& [n, v] : m_items)
            if (n == name)
                value = v;
        return value;
    }
    bool Has(const std::string& name) const {
        for (const auto& [n, v] : m_items)
            if (n == name)
                return true;
        return false;
    }
    // Only the presence of the option is checked; an empty value such as --name "" passes.
    std::string Required(const std::string& name) const {
        if (!Has(name))
            throw UsageError{"--" + name + " is required"};
        return Get(name);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

// Turns a failed parse into a usage error, so a mistyped number stops the command instead of being
// taken as 0. The text in what opens the message, as in: the tag "x" is not a number.
int32_t Number(const std::string& text, const std::string& what) {
    int32_t v = 0;
    if (!ParseI32(text, v))
        throw UsageError{what + " \"" + text + "\" is not a number"};
    return v;
}

// Splits text at every sep and parses each piece. The result has one number more than there are
// separators, so "0,0,1920,1080" gives four and empty text still hands one empty piece to Number.
// Callers must check the count before they index the result.
std::vector<int32_t> Numbers(const std::string& text, char sep, const std::string& what) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        // The last piece has no separator after it; passing npos as the length takes the rest of
        // the text.
        out.push_back(Number(text.substr(start, at == std::string::npos ? at : at - start), what));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return out;
}

// Cuts at the first separator only, so later ones stay in the second half: "2024-05-01=a=b" gives
// "2024-05-01" and "a=b". Either half may be empty.
std::pair<std::string, std::string> SplitAt(const std::string& text, char sep,
                                            const std::string& what) {
    size_t at = text.find(sep);
    if (at == std::string::npos)
        throw UsageError{what + " \"" + text + "\" lacks '" + sep + "'"};
    return {text.substr(0, at), text.substr(at + 1)};
}

// Fills hms, which must have room for three numbers, with hour, minute and second. Only the count
// and the number format are checked here, not the ranges.
void Time(const std::string& text, int32_t* hms) {
    std::vector<int32_t> v = Numbers(text, ':', "the time");
    if (v.size() != 3)
        throw UsageError{"the time \"" + text + "\" is not HH:MM:SS"};
    for (int i = 0; i < 3; ++i)
        hms[i] = v[size_t(i)];
}

// Writes a store file beside its place, reads it back with the layer's own
// reader, and only then puts it in place.
template <class File>
int WriteChecked(const std::string& path, const std::string& text,
                 bool (*read)(const std::string&, File&, std::string&)) {
    // The temporary file lies beside the target so that the rename below stays within one file
    // system, where it replaces an old file in a single step.
    const std::string temp = os::WriteTempBeside(path, text);
    if (temp.empty()) {
        std::fprintf(stderr, "qvxdb-tool: \"%s\" cannot be written.\n", path.c_str());
        return kFailed;
    }
    File check;
    std::string error;
    // Reading the text back catches values that the formatter would write but the reader refuses.
    // On every failure from here on the temporary file is removed and a file already at path keeps
    // its contents.
    if (!read(temp, check, error)) {
        unlink(temp.c_str());
        std::fprintf(stderr, "qvxdb-tool: the file would not be valid: %s.\n", error.c_str());
        return kFailed;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        std::fprintf(stderr, "qvxdb-tool: \"%s\" cannot be written.\n", path.c_str());
        return kFailed;
    }
    return kOk;
}

// Takes the single options through Required and Get, then walks all options in order to collect
// the days. Everything is parsed before WriteChecked runs, so a usage error leaves no file behind.
int MakeSchedule(const std::string& path, Options& o) {
    ScheduleFile s;
    s.name = o.Required("name");
    s.value = Number(o.Get("value", "0"), "the value");
    for (auto& [name, value] : o.Items()) {
        // Zeroed for each option, so a default entry has IsDefault set and a date of 0-0-0, and a
        // dated one has IsDefault 0.
        QVXDB_SCHEDULE_DAY d{};
        if (name == "day") {
            auto [date, file] = SplitAt(value, '=', "the day");
            std::vector<int32_t> ymd = Numbers(date, '-', "the date");
            if (ymd.size() != 3)
                throw UsageError{"the date \"" + date + "\" is not YYYY-MM-DD"};
            d.Year = ymd[0];
            d.Month = ymd[1];
            d.Day = ymd[2];
            SetField(d.TimetableFile, sizeof d.TimetableFile, file);
        } else if (name == "default") {
            d.IsDefault = 1;
            SetField(d.TimetableFile, sizeof d.TimetableFile, value);
        } else if (name != "name" && name != "value") {
            throw UsageError{"--" + name + " is not an option of schedule"};
        } else {
            // The name and the value were read before the loop; skipping them here keeps them from
            // adding an empty day.
            continue;
        }
        s.days.push_back(d);
    }
    return WriteChecked(path, FormatSchedule(s), &ReadSchedule);
}

// Builds the items in the order of the --play and --command options, which share one list. As in
// MakeSchedule, unknown options are refused before anything is written.
int MakeTimetable(const std::string& path, Options& o) {
    TimetableFile t;
    t.name = o.Required("name");
    t.tag = Number(o.Get("tag", "0"), "the tag");
    for (auto& [name, value] : o.Items()) {
        QVXDB_TIMETABLE_ITEM item{};
        int32_t start[3], end[3];
        if (name == "play") {
            // The file is split off first, so a '-' in its name cannot be mistaken for the one
            // between the times: "09:00:00-10:00:00=spot-1" gives the span "09:00:00-10:00:00" and
            // the file "spot-1".
            auto [span, file] = SplitAt(value, '=', "the item");
            auto [from, to] = SplitAt(span, '-', "the span");
            Time(from, start);
            Time(to, end);
            item.Kind = QVXDB_ITEM_PROGRAM;
            SetField(item.ProgramFile, sizeof item.ProgramFile, file);
        } else if (name == "command") {
            auto [at, code] = SplitAt(value, '=', "the command");
            Time(at, start);
            // A command happens at one moment, so its end equals its start: "08:00:00=2" spans
            // 08:00:00 to 08:00:00. Both are true arrays here, so sizeof covers all three numbers.
            std::memcpy(end, start, sizeof end);
            item.Kind = QVXDB_ITEM_COMMAND;
            // For a command the ProgramFile field carries the code as text instead of a file name;
            // Kind tells readers which of the two it is.
            SetField(item.ProgramFile, sizeof item.ProgramFile, code);
        } else if (name != "name" && name != "tag") {
            throw UsageError{"--" + name + " is not an option of timetable"};
        } else {
            continue;
        }
        // Reached only by the two branches that filled start and end; the others throw or
        // continue.
        SetItemSpan(item, start, end);
        t.items.push_back(item);
    }
    return WriteChecked(path, FormatTimetable(t), &ReadTimetable);
}

// Here the order of the options carries meaning: each --file and --item belongs to the --pane most
// recently given before it, so the loop must walk them as typed.
int MakeProgram(const std::string& path, Options& o) {
    ProgramFile p;
    p.name = o.Required("name");
    p.tag = Number(o.Get("tag", "0"), "the tag");
    p.playTime = uint32_t(Number(o.Get("playtime", "0"), "the play time"));
    p.thumbnail = o.Get("thumbnail");
    // Without --screen the position and size keep the values that ProgramFile starts with.
    if (o.Has("screen")) {
        std::vector<int32_t> v = Numbers(o.Get("screen"), ',', "the screen");
        if (v.size() != 4)
            throw UsageError{"--screen needs X,Y,W,H"};
        p.x = v[0];
        p.y = v[1];
        p.w = v[2];
        p.h = v[3];
    }
    for (auto& [name, value] : o.Items()) {
        if (name == "pane") {
            std::vector<int32_t> v = Numbers(value, ',', "the pane");
            if (v.size() != 4 && v.size() != 5)
                throw UsageError{"--pane needs X,Y,W,H[,MUTE]"};
            Pane pane;
            pane.x = v[0];
            pane.y = v[1];
            pane.w = v[2];
            pane.h = v[3];
            // The fifth number is optional: "0,0,960,540" leaves the pane unmuted and
            // "0,0,960,540,1" sets mute to 1.
            pane.mute = v.size() == 5 ? v[4] : 0;
            p.panes.push_back(pane);
        } else if (name == "file" || name == "item") {
            // Also protects back() below, which must not be called on an empty list.
            if (p.panes.empty())
                throw UsageError{"--" + name + " comes after a --pane"};
            PlayItem item;
            if (name == "file") {
                // The type is not set, so a --file item has the one PlayItem starts with; --item
                // names its type itself.
                item.dataPath = value;
            } else {
                auto [type, data] = SplitAt(value, '=', "the item");
                item.type = Number(type, "the item type");
                item.dataPath = data;
            }
            p.panes.back().items.push_back(item);
        } else if (name != "name" && name != "tag" && name != "playtime" && name != "screen" &&
                   name != "thumbnail") {
            throw UsageError{"--" + name + " is not an option of program"};
        }
    }
    return WriteChecked(path, FormatProgram(p), &ReadProgram);
}

std::string Hms(int32_t h, int32_t m, int32_t s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

// Chooses the reader by the magic found in the file, not by its name. The error text is declared
// before the branches because each of them may jump to the shared message at the end, which prints
// it.
int Show(const std::string& path) {
    std::string error;
    if (HasMagic(path, kScheduleMagic)) {
        ScheduleFile s;
        if (!ReadSchedule(path, s, error))
            goto bad;
        std::printf("schedule \"%s\" value %d\n", s.name.c_str(), s.value);
        for (const auto& d : s.days) {
            if (d.IsDefault)
                std::printf("  default     %s\n", d.TimetableFile);
            else
                std::printf("  %04d-%02d-%02d  %s\n", d.Year, d.Month, d.Day, d.TimetableFile);
        }
        return kOk;
    }
    if (HasMagic(path, kTimetableMagic)) {
        TimetableFile t;
        if (!ReadTimetable(path, t, error))
            goto bad;
        std::printf("timetable \"%s\" tag %d\n", t.name.c_str(), t.tag);
        for (const auto& i : t.items) {
            std::printf("  %s-%s  %s %s\n", Hms(i.StartHour, i.StartMinute, i.StartSecond).c_str(),
                        Hms(i.EndHour, i.EndMinute, i.EndSecond).c_str(),
                        i.Kind == QVXDB_ITEM_COMMAND ? "command" : "program", i.ProgramFile);
        }
        return kOk;
    }
    if (HasMagic(path, kProgramMagic)) {
        ProgramFile p;
        if (!ReadProgram(path, p, error))
            goto bad;
        std::printf("program \"%s\" tag %d, %u s, screen %d,%d %dx%d\n", p.name.c_str(), p.tag,
                    p.playTime, p.x, p.y, p.w, p.h);
        for (size_t n = 0; n < p.panes.size(); ++n) {
            const Pane& pane = p.panes[n];
            std::printf("  pane %zu: %d,%d %dx%d%s\n", n, pane.x, pane.y, pane.w, pane.h,
                        pane.mute ? " muted" : "");
            for (const auto& item : pane.items)
                std::printf("    %d %s\n", item.type, item.dataPath.c_str());
        }
        return kOk;
    }
    // None of the three magics matched, so control falls through to the label with a reason of its
    // own.
    error = "not a schedule, timetable or program";
bad:
    std::fprintf(stderr, "qvxdb-tool: \"%s\": %s.\n", path.c_str(), error.c_str());
    return kFailed;
}

int List(const std::string& folder) {
    // The first call, without a buffer, only asks for the number of entries; the second fills a
    // vector of that size. A count of zero or below gives an empty vector and skips the second
    // call.
    int n = QVXDB_EnumSchedules(folder.c_str(), nullptr, 0);
    std::vector<QVXDB_SCHEDULE_INFO> schedules(size_t(n > 0 ? n : 0));
    if (n > 0)
        n = QVXDB_EnumSchedules(folder.c_str(), schedules.data(), n);
    for (const auto& s : schedules)
        std::printf("schedule  %s  \"%s\"\n", s.Path, s.Name);
    int m = QVXDB_EnumPrograms(folder.c_str(), nullptr, 0);
    std::vector<QVXDB_PROGRAM_INFO> programs(size_t(m > 0 ? m : 0));
    if (m > 0)
        QVXDB_EnumPrograms(folder.c_str(), programs.data(), m);
    for (const auto& p : programs)
        std::printf("program   %s  \"%s\"  %u s\n", p.Path, p.Name, p.PlayTime);
    return kOk;
}

// Opens a table (empty when the file is missing), runs change under the
// database lock and saves.
int ChangeTable(const std::string& path, QVXDB_HANDLE (*open)(const char*),
                int (*save)(QVXDB_HANDLE, const char*), int (*close)(QVXDB_HANDLE),
                const std::function<bool(QVXDB_HANDLE)>& change) {
    // The lock spans opening, changing and saving. Otherwise two programs that take it could both
    // read the old table, and the one saving last would drop the other's row.
    if (!QVXDB_Lock()) {
        std::fprintf(stderr, "qvxdb-tool: %s\n", QVXDB_GetLastErrorMessage());
        return kFailed;
    }
    QVXDB_HANDLE t = open(os::PathExists(path) ? path.c_str() : nullptr);
    // The chain stops at the first failure, so a table whose change was refused is never saved and
    // the file stays as it was.
    bool ok = t != 0 && change(t) && save(t, path.c_str());
    // Copied at once, because closing the table and releasing the lock are further library calls
    // that may replace the last message.
    std::string error = ok ? "" : QVXDB_GetLastErrorMessage();
    if (t)
        close(t);
    QVXDB_Unlock();
    if (!ok) {
        std::fprintf(stderr, "qvxdb-tool: %s\n", error.c_str());
        return kFailed;
    }
    return kOk;
}

// Listing only reads the table and does not take the database lock, which ChangeTable alone
// acquires in this tool.
int Hosts(const std::string& path) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
    if (!t) {
        std::fprintf(stderr, "qvxdb-tool: %s\n", QVXDB_GetLastErrorMessage());
        return kFailed;
    }
    for (int i = 0; i < QVXDB_GetHostCount(t); ++i) {
        QVXDB_HOST_DATA h{};
        QVXDB_GetHost(t, i, &h);
        // The FTP password is never shown.
        std::printf("%-31s  group %-5u  \"%s\"  mac %s  plug-in %s\n", h.HostKey, h.GroupId, h.Name,
                    h.MacAddress[0] ? h.MacAddress : "-", h.PluginId[0] ? h.PluginId : "-");
    }
    QVXDB_CloseHostTable(t);
    return kOk;
}

// Prints a group, then its children one level deeper, then its next sibling. The indexes are rows
// of the table, and a negative one ends a chain, so a group without children returns from the
// recursive call at once.
void PrintGroups(QVXDB_HANDLE t, int first, int depth) {
    // The manager keeps the tree at most ten groups deep; stop well past it.
    if (depth > 64)
        return;
    for (int i = first; i >= 0; i = QVXDB_GetNextSiblingGroup(t, i)) {
        QVXDB_GROUP_DATA g{};
        if (!QVXDB_GetGroup(t, i, &g))
            return;
        // The width applies to an empty string and so yields only the indent: depth 3 gives six
        // spaces.
        std::printf("%*s%u  \"%s\"\n", depth * 2, "", g.GroupId, g.Name);
        PrintGroups(t, QVXDB_GetFirstChildGroup(t, i), depth + 1);
    }
}

int Groups(const std::string& path) {
    QVXDB_HANDLE t = QVXDB_OpenGroupTable(path.c_str());
    if (!t) {
        std::fprintf(stderr, "qvxdb-tool: %s\n", QVXDB_GetLastErrorMessage());
        return kFailed;
    }
    // Asking for the first child of -1 gives the first group of the top level.
    PrintGroups(t, QVXDB_GetFirstChildGroup(t, -1), 0);
    QVXDB_CloseGroupTable(t);
    return kOk;
}

int Reserves(const std::string& path) {
    QVXDB_HANDLE t = QVXDB_OpenReserveTable(path.c_str());
    if (!t) {
        std::fprintf(stderr, "qvxdb-tool: %s\n", QVXDB_GetLastErrorMessage());
        return kFailed;
    }
    for (int i = 0; i < QVXDB_GetReserveCount(t); ++i) {
        QVXDB_RESERVE_DATA r{};
        QVXDB_GetReserve(t, i, &r);
        std::printf("%d  %04d-%02d-%02d %02d:%02d:%02d  %s  \"%s\"  %s%s%s%s\n", r.Id, r.Year,
                    r.Month, r.Day, r.Hour, r.Minute, r.Second, r.Host, r.Title, r.Path,
                    r.ScheduleFlag ? " schedule" : "", r.PowerOnFirst ? " power-on-first" : "",
                    r.PowerOffAfter ? " power-off-after" : "");
    }
    QVXDB_CloseReserveTable(t);
    return kOk;
}

// Refuses text that would not fit together with its terminator, so that a key or path is not
// stored cut short: a field of 32 bytes takes 31. Bytes are counted, so a non-ASCII character in
// UTF-8 uses more than one.
void Checked(char* field, size_t width, const std::string& text, const char* what) {
    if (text.size() > width - 1)
        throw UsageError{std::string(what) + " is longer than " + std::to_string(width - 1) +
                         " bytes"};
    SetField(field, width, text);
}

// Dispatches on the command word; argv[2] is the file or folder for all of them and options start
// at argv[3]. The result is the exit code, and usage errors leave as exceptions.
int Run(int argc, char** argv) {
    if (argc < 3)
        throw UsageError{""};
    std::string command = argv[1];
    std::string target = argv[2];
    if (command == "schedule" || command == "timetable" || command == "program") {
        Options o(argc, argv, 3, {});
        if (command == "schedule")
            return MakeSchedule(target, o);
        if (command == "timetable")
            return MakeTimetable(target, o);
        return MakeProgram(target, o);
    }
    // These commands have no options, so extra arguments are refused rather than silently ignored.
    // An unknown command is let through to get its own message at the end.
    if (argc != 3 && (command == "show" || command == "list" || command == "hosts" ||
                      command == "groups" || command == "reserves"))
        throw UsageError{command + " takes one argument"};
    if (command == "show")
        return Show(target);
    if (command == "list")
        return List(target);
    if (command == "hosts")
        return Hosts(target);
    if (command == "groups")
        return Groups(target);
    if (command == "reserves")
        return Reserves(target);
    if (command == "add-host") {
        Options o(argc, argv, 3, {});
        QVXDB_HOST_DATA h{};
        Checked(h.HostKey, sizeof h.HostKey, o.Required("key"), "the host key");
        // Without --name the host is listed under its key.
        Checked(h.Name, sizeof h.Name, o.Get("name", o.Get("key")), "the name");
        Checked(h.MacAddress, sizeof h.MacAddress, o.Get("mac"), "the MAC address");
        Checked(h.PluginId, sizeof h.PluginId, o.Get("plugin"), "the plug-in ID");
        Checked(h.FtpUser, sizeof h.FtpUser, o.Get("ftp-user"), "the FTP user");
        h.GroupId = uint32_t(Number(o.Get("group", "0"), "the group"));
        h.FtpPort = uint32_t(Number(o.Get("ftp-port", "21"), "the FTP port"));
        // The record is captured by reference, which is sound because ChangeTable runs the lambda
        // before it returns.
        return ChangeTable(target, &QVXDB_OpenHostTable, &QVXDB_SaveHostTable,
                           &QVXDB_CloseHostTable,
                           [&](QVXDB_HANDLE t) { return QVXDB_InsertHost(t, -1, &h) != 0; });
    }
    if (command == "add-group") {
        Options o(argc, argv, 3, {});
        QVXDB_GROUP_DATA g{};
        Checked(g.Name, sizeof g.Name, o.Required("name"), "the name");
        g.ParentId = uint32_t(Number(o.Get("parent", "0"), "the parent"));
        int rc = ChangeTable(target, &QVXDB_OpenGroupTable, &QVXDB_SaveGroupTable,
                             &QVXDB_CloseGroupTable,
                             [&](QVXDB_HANDLE t) { return QVXDB_InsertGroup(t, -1, &g) != 0; });
        // GroupId is zero until QVXDB_InsertGroup fills it in through the pointer. It is printed
        // only after a successful save, so a script that reads it gets the ID of a stored group,
        // usable as --parent of the next one.
        if (rc == kOk)
            std::printf("%u\n", g.GroupId);
        return rc;
    }
    if (command == "add-reserve") {
        // These three options take no value and must be named here, or the parser would swallow
        // the argument that follows them.
        Options o(argc, argv, 3, {"power-on-first", "power-off-after", "schedule"});
        QVXDB_RESERVE_DATA r{};
        Checked(r.Title, sizeof r.Title, o.Required("title"), "the title");
        Checked(r.Path, sizeof r.Path, o.Required("path"), "the path");
        Checked(r.Host, sizeof r.Host, o.Required("host"), "the host key");
        // Date and time arrive as one quoted argument: "2024-05-01 08:30:00" is cut at the space,
        // then the date at '-' and the time at ':'.
        auto [date, time] = SplitAt(o.Required("at"), ' ', "the time");
        std::vector<int32_t> ymd = Numbers(date, '-', "the date");
        int32_t hms[3];
        Time(time, hms);
        if (ymd.size() != 3)
            throw UsageError{"--at needs \"YYYY-MM-DD HH:MM:SS\""};
        r.Year = ymd[0];
        r.Month = ymd[1];
        r.Day = ymd[2];
        r.Hour = hms[0];
        r.Minute = hms[1];
        r.Second = hms[2];
        r.PowerOnFirst = o.Has("power-on-first");
        r.PowerOffAfter = o.Has("power-off-after");
        r.ScheduleFlag = o.Has("schedule");
        int rc = ChangeTable(target, &QVXDB_OpenReserveTable, &QVXDB_SaveReserveTable,
                             &QVXDB_CloseReserveTable,
                             [&](QVXDB_HANDLE t) { return QVXDB_InsertReserve(t, -1, &r) != 0; });
        // As with groups, the number comes from the insert and is shown only once the table has
        // been saved.
        if (rc == kOk)
            std::printf("%d\n", r.Id);
        return rc;
    }
    throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

// The only place that catches UsageError. Both the message and the usage text go to stderr, so
// stdout carries nothing but results.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        if (!e.message.empty())
            std::fprintf(stderr, "qvxdb-tool: %s\n\n", e.message.c_str());
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
}
