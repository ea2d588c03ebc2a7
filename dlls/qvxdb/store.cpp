/*
 * Reads and writes the text files that hold schedules, timetables, programs and interrupt lists,
 * one CSV entry to a line. A shared line walker checks the header, the size and the closing END,
 * and hands each entry between them to a handler that belongs to the kind of file. The handlers
 * check the field count first, then each value, and append to the caller's structure as the lines
 * come, so after a failed read that structure may be partly filled and must not be used. The first
 * bad line fails the whole file, and its error text names the line. The formatters are the mirror
 * image: they write the same entries with the fields in the order the handlers index them, so a
 * change to one side needs the same change to the other.
 */
#include "qvxdb/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/text.h"

namespace qvxdb {
namespace {

// Store files are small; anything larger is not one of ours.
constexpr int64_t kMaxStoreFile = 64 * 1024 * 1024;

using Fields = std::vector<std::string>;

// The most fields an entry of a store file has (an interrupt ITEM).
constexpr size_t kMostFields = 11;

// Walks the lines of a store file: magic and version first, "END" last; the
// handler gets every line between them. Truncated files lack "END".
bool ReadStoreLines(const std::string& path, const char* magic,
                    const std::function<bool(const Fields&, std::string&)>& handle,
                    std::string& error) {
    // Only the size is asked first, so an oversized file is never read in;
    // ReadWholeFile refuses anything but a regular file.
    int64_t size = os::FileSize(path);
    if (size < 0) {
        error = "the file cannot be read";
        return false;
    }
    // The limit itself is still accepted: a file of exactly 67108864 bytes passes and one byte
    // more is refused.
    if (size > kMaxStoreFile) {
        error = "the file is too large";
        return false;
    }
    std::string text;
    if (!os::ReadWholeFile(path, text)) {
        error = "the file cannot be read";
        return false;
    }
    // A std::string carries a zero byte along unnoticed, while code that takes the same text as a
    // C string stops at it, so the two would see different names.
    if (text.find('\0') != std::string::npos) {
        error = "the file holds a zero byte";
        return false;
    }
    // Line by line, and no line split into more fields than an entry has:
    // a view of every line, or a string of every field, would take many
    // times the file for a file of line ends or of commas.
    Fields f;
    std::string scratch;
    size_t number = 0;  // of the line, from 1
    bool ended = false;
    // The callback returns nothing and so cannot stop the walk; once this is set the remaining
    // lines are passed over, which keeps the first error from being overwritten by a later one.
    bool failed = false;
    os::ForEachLine(text, [&](std::string_view line) {
        ++number;
        if (failed) {
            return;
        }
        // This comes before the test for empty lines, so a blank first line counts as a wrong
        // header and is not skipped. The field count is tested before f[0] and f[1] are compared,
        // since f[1] exists only when the line has two fields.
        if (number == 1) {
            int32_t version = 0;
            if (SplitCsvLine(line, f, scratch, 2) != 2 || f[0] != magic) {
                error = std::string("the file is not a ") + magic + " file";
                failed = true;
            } else if (!ParseI32(f[1], version) || version != kFormatVersion) {
                error = "the file's format version \"" + f[1] + "\" is not known";
                failed = true;
            }
            return;
        }
        if (line.empty()) {
            return;
        }
        // Blank lines after END are let through by the test above; anything else there means the
        // file was not written in one piece or was added to.
        if (ended) {
            error = "line " + std::to_string(number) + " follows the end";
            failed = true;
            return;
        }
        const size_t count = SplitCsvLine(line, f, scratch, kMostFields);
        if (f[0] == "END") {
            ended = true;
            return;
        }
        std::string why;
        // The count is tested before the handler runs, so a handler never sees an entry that was
        // split at the limit. The message subtracts one because f[0] is the entry's name: 12
        // fields are reported as 11 values.
        if (count > kMostFields) {
            why = "\"" + f[0] + "\" has " + std::to_string(count - 1) +
                  " values, more than any entry";
        } else if (handle(f, why)) {
            return;
        }
        error = "line " + std::to_string(number) + ": " + why;
        failed = true;
    });
    if (failed) {
        return false;
    }
    // The callback never ran, so neither the header test nor the failed flag could catch this
    // case.
    if (number == 0) {
        error = "the file is empty";
        return false;
    }
    // A file cut off exactly between two lines would otherwise read as a valid, shorter one.
    if (!ended) {
        error = "the file is truncated (no END line)";
        return false;
    }
    return true;
}

// Takes the count with the entry's name included, while the message leaves the name out: an ITEM
// checked for 9 fields that has 8 reports that it needs 8 values and found 7. Handlers must call
// this before they index past f[0], and rely on || to stop there when it fails.
bool Expect(const Fields& f, size_t count, std::string& why) {
    if (f.size() != count) {
        why = "\"" + f[0] + "\" needs " + std::to_string(count - 1) + " values, found " +
              std::to_string(f.size() - 1);
        return false;
    }
    return true;
}

// Both bounds are inclusive. The number is parsed straight into the caller's variable, so after a
// failure that variable may hold a value outside the range.
bool Int(const std::string& text, int32_t lo, int32_t hi, int32_t& out, std::string& why) {
    if (!ParseI32(text, out) || out < lo || out > hi) {
        why = "\"" + text + "\" is not a number from " + std::to_string(lo) + " to " +
              std::to_string(hi);
        return false;
    }
    return true;
}

// The width is that of a buffer, one byte more than the longest text allowed: 256 admits 255 bytes
// and 520 admits 519. Bytes are counted, not characters, so text outside ASCII reaches the limit
// sooner in UTF-8.
bool Text(const std::string& text, size_t width, std::string& why) {
    if (text.size() > width - 1) {
        why = "a text is longer than " + std::to_string(width - 1) + " bytes";
        return false;
    }
    return true;
}

// The limit of 519 bytes is the same one that Text applies for a width of 520.
bool BareName(const std::string& name, std::string& why) {
    if (!os::IsBareFileName(name) || name.size() > 519) {
        why = "\"" + name + "\" is not a file name inside the folder";
        return false;
    }
    return true;
}

// h, m, s of a time of day; 24:00:00 only when allow24.
bool TimeOfDay(const Fields& f, size_t at, int32_t* hms, bool allow24, std::string& why) {
    // The hour is let up to 24 here and narrowed below, so 24:00:00 can pass as an end while
    // 24:00:01 and 24:30:00 cannot. The fields at, at + 1 and at + 2 must exist, so the caller
    // checks the field count first.
    if (!Int(f[at], 0, 24, hms[0], why) || !Int(f[at + 1], 0, 59, hms[1], why) ||
        !Int(f[at + 2], 0, 59, hms[2], why)) {
        return false;
    }
    if (hms[0] == 24 && (!allow24 || hms[1] != 0 || hms[2] != 0)) {
        why = "a time is past 24:00:00";
        return false;
    }
    return true;
}

// Schedules, timetables and programs: a required NAME, handled here, and a
// path that must fit a record's Path; entry handles every other line.
template <class File, class Entry>
bool ReadNamedStore(const std::string& path, const char* magic, const char* what, File& out,
                    const Entry& entry, std::string& error) {
    // The old contents are dropped before reading, because the handlers append to the lists in
    // out; a structure used twice would otherwise keep the entries of the earlier file.
    out = File{};
    out.path = AbsolutePath(path);
    // A flag and not a test for an empty name, because a NAME entry with an empty value is
    // accepted and counts as present. When NAME appears twice, the later one wins.
    bool named = false;
    bool ok = ReadStoreLines(
        path, magic,
        [&](const Fields& f, std::string& why) {
            if (f[0] != "NAME") {
                return entry(f, why);
            }
            if (!Expect(f, 2, why) || !Text(f[1], 256, why))
                return false;
            out.name = f[1];
            named = true;
            return true;
        },
        error);
    if (!ok) {
        return false;
    }
    if (!named) {
        error = std::string("the ") + what + " has no NAME";
        return false;
    }
    // The limit applies to the absolute path, which can be longer than the one the caller passed
    // in.
    if (out.path.size() > 519) {
        error = "the path is longer than 519 bytes";
        return false;
    }
    return true;
}

// Always returns false, so that a handler can return its result directly and the entry fails the
// file.
bool Unknown(const Fields& f, std::string& why) {
    why = "unknown entry \"" + f[0] + "\"";
    return false;
}

// Takes 64 bits so that both the signed fields and the unsigned play time convert without loss: a
// play time of 3000000000 would turn negative in an int32_t.
std::string Num(int64_t v) {
    return std::to_string(v);
}

std::string Line(const Fields& f) {
    return JoinCsvLine(f) + "\r\n";
}

// The reader accepts only this same version number, so raising kFormatVersion makes files written
// before the change unreadable to it.
std::string Head(const char* magic) {
    return Line({magic, Num(kFormatVersion)});
}

}  // namespace

// Despite the name, an absolute path is accepted too, as long as no ".." stands as a part after a
// slash: "/a/../b" and "/a/.." are refused, "/a/..b" is not. A caller that needs a relative path
// must rule out the leading slash itself, as the THUMBNAIL entry does.
bool IsSafeRelativePath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (path[0] == '/') {
        return path.size() > 1 && path.find("/../") == std::string::npos &&
               !std::string_view(path).ends_with("/..");
    }
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash is noticed: for "a/" the second
    // round starts at 2, the length, finds an empty part and refuses the path. "a//b" fails on its
    // empty middle part in the same way.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

// Each array holds hour, minute and second in that order, as TimeOfDay fills them.
void SetItemSpan(QVXDB_TIMETABLE_ITEM& item, const int32_t* start, const int32_t* end) {
    item.StartHour = start[0];
    item.StartMinute = start[1];
    item.StartSecond = start[2];
    item.EndHour = end[0];
    item.EndMinute = end[1];
    item.EndSecond = end[2];
}

// Looks only at the start of the file and does not check the version, so a file of the right kind
// with another version still matches, and the full read then reports the version.
bool HasMagic(const std::string& path, const char* magic) {
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO that has no writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char buf[64] = {};
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    size_t len = std::strlen(magic);
    // Needs one byte more than the magic, so that the comma compared last was really read; it also
    // keeps a longer name that merely begins with the magic from matching. A failed read gives -1
    // and fails the first test, before memcmp runs.
    return n > ssize_t(len) && std::memcmp(buf, magic, len) == 0 && buf[len] == ',';
}

bool ReadSchedule(const std::string& path, ScheduleFile& out, std::string& error) {
    return ReadNamedStore(
        path, kScheduleMagic, "schedule", out,
        [&](const Fields& f, std::string& why) {
            if (f[0] == "VALUE") {
                if (!Expect(f, 2, why) || !Int(f[1], INT32_MIN, INT32_MAX, out.value, why))
                    return false;
            } else if (f[0] == "DAY") {
                QVXDB_SCHEDULE_DAY d{};
                if (!Expect(f, 5, why) || !Int(f[1], 1, 9999, d.Year, why) ||
                    !Int(f[2], 1, 12, d.Month, why) || !Int(f[3], 1, 31, d.Day, why) ||
                    !BareName(f[4], why)) {
                    return false;
                }
                // The ranges above let through days that their month lacks: 2023/2/30 passes them
                // and is refused here, and 2/29 passes only in a leap year.
                if (!os::IsValidCivilDate(d.Year, d.Month, d.Day)) {
                    why = "the date " + f[1] + "/" + f[2] + "/" + f[3] + " does not exist";
                    return false;
                }
                SetField(d.TimetableFile, sizeof d.TimetableFile, f[4]);
                out.days.push_back(d);
            } else if (f[0] == "DEFAULT") {
                // A default goes into the same list as the dated days, told apart by IsDefault
                // alone; its date stays 0/0/0 from the zero initialisation. Sharing one list keeps
                // the order of the entries when FormatSchedule writes them back.
                QVXDB_SCHEDULE_DAY d{};
                if (!Expect(f, 2, why) || !BareName(f[1], why))
                    return false;
                SetField(d.TimetableFile, sizeof d.TimetableFile, f[1]);
                d.IsDefault = 1;
                out.days.push_back(d);
            } else {
                return Unknown(f, why);
            }
            return true;
        },
        error);
}

bool ReadTimetable(const std::string& path, TimetableFile& out, std::string& error) {
    return ReadNamedStore(
        path, kTimetableMagic, "timetable", out,
        [&](const Fields& f, std::string& why) {
            if (f[0] == "TAG") {
                if (!Expect(f, 2, why) || !Int(f[1], INT32_MIN, INT32_MAX, out.tag, why))
                    return false;
            } else if (f[0] == "ITEM") {
                QVXDB_TIMETABLE_ITEM item{};
                int32_t start[3], end[3];
                // The start takes fields 2 to 4 and the end fields 5 to 7. Only the end may be
                // 24:00:00, so an item that runs to midnight is written as 22,0,0,24,0,0. The two
                // arrays are uninitialised until these calls succeed, so they must not be used
                // before this test.
                if (!Expect(f, 9, why) || !Int(f[1], 0, INT32_MAX, item.Kind, why) ||
                    !TimeOfDay(f, 2, start, false, why) || !TimeOfDay(f, 5, end, true, why)) {
                    return false;
                }
                // A command is free text and is held only to its length; for the other kinds the
                // field names a file and may not lead out of the folder.
                if (item.Kind == QVXDB_ITEM_COMMAND) {
                    if (!Text(f[8], 520, why))
                        return false;
                } else if (!BareName(f[8], why)) {
                    return false;
                }
                SetItemSpan(item, start, end);
                SetField(item.ProgramFile, sizeof item.ProgramFile, f[8]);
                out.items.push_back(item);
            } else {
                return Unknown(f, why);
            }
            return true;
        },
        error);
}

bool ReadProgram(const std::string& path, ProgramFile& out, std::string& error) {
    return ReadNamedStore(
        path, kProgramMagic, "program", out,
        [&](const Fields& f, std::string& why) {
            if (f[0] == "TAG") {
                if (!Expect(f, 2, why) || !Int(f[1], INT32_MIN, INT32_MAX, out.tag, why))
                    return false;
            } else if (f[0] == "PLAYTIME") {
                // Read through a signed variable because Int works on int32_t, which limits the
                // play time to 2147483647 although the field it goes to is unsigned.
                int32_t v = 0;
                if (!Expect(f, 2, why) || !Int(f[1], 0, INT32_MAX, v, why))
                    return false;
                out.playTime = uint32_t(v);
            } else if (f[0] == "SCREEN") {
                if (!Expect(f, 5, why) || !Int(f[1], -100000, 100000, out.x, why) ||
                    !Int(f[2], -100000, 100000, out.y, why) || !Int(f[3], 0, 100000, out.w, why) ||
                    !Int(f[4], 0, 100000, out.h, why)) {
                    return false;
                }
            } else if (f[0] == "THUMBNAIL") {
                if (!Expect(f, 2, why))
                    return false;
                // The first test refuses an empty path, so f[1][0] is looked at only when there is
                // a first character. The second is needed because absolute paths pass the first.
                if (!IsSafeRelativePath(f[1]) || f[1][0] == '/') {
                    why = "the thumbnail \"" + f[1] + "\" is not inside the program's folder";
                    return false;
                }
                out.thumbnail = f[1];
            } else if (f[0] == "PANE") {
                // Filled as a local and appended only when all six values are valid. PLAY entries
                // that follow attach to the last pane in the list, so the order of the lines
                // carries the grouping.
                Pane p;
                if (!Expect(f, 7, why) || !Int(f[1], 0, 1, p.enable, why) ||
                    !Int(f[2], -100000, 100000, p.x, why) ||
                    !Int(f[3], -100000, 100000, p.y, why) || !Int(f[4], 0, 100000, p.w, why) ||
                    !Int(f[5], 0, 100000, p.h, why) || !Int(f[6], 0, 1, p.mute, why)) {
                    return false;
                }
                out.panes.push_back(std::move(p));
            } else if (f[0] == "PLAY") {
                if (!Expect(f, 3, why))
                    return false;
                if (out.panes.empty()) {
                    why = "PLAY before any PANE";
                    return false;
                }
                int32_t type = 0;
                if (!Int(f[1], 0, INT32_MAX, type, why))
                    return false;
                // Only content of type kPlayFile is checked as a path, and an absolute one is
                // allowed there; for other types the text is held to 4095 bytes. The reason that
                // Text gives is replaced by the message below in both cases.
                if (type == kPlayFile ? !IsSafeRelativePath(f[2]) : !Text(f[2], 4096, why)) {
                    why = "the content path \"" + f[2] + "\" is not allowed";
                    return false;
                }
                out.panes.back().items.push_back(PlayItem{type, f[2]});
            } else {
                return Unknown(f, why);
            }
            return true;
        },
        error);
}

// Goes to ReadStoreLines directly because an interrupt list has no NAME, and such a line is
// refused as unknown. A file with just a header and END is a valid, empty list.
bool ReadInterruptList(const std::string& path, InterruptListFile& out, std::string& error) {
    out = InterruptListFile{};
    return ReadStoreLines(
        path, kInterruptMagic,
        [&](const Fields& f, std::string& why) {
            if (f[0] != "ITEM") {
                return Unknown(f, why);
            }
            QVXDB_INTERRUPT_ITEM item{};
            // These 11 fields are the most any entry has; an entry with more needs kMostFields
            // raised too, or the line is refused before it gets here.
            if (!Expect(f, 11, why) || !BareName(f[1], why) ||
                !Int(f[2], 0, 1, item.StartImmediately, why) ||
                !Int(f[3], 0, 23, item.StartHour, why) ||
                !Int(f[4], 0, 59, item.StartMinute, why) ||
                !Int(f[5], 0, 59, item.StartSecond, why) ||
                !Int(f[6], 0, INT32_MAX, item.Duration, why) ||
                !Int(f[7], 0, 1, item.PowerOnBefore, why) ||
                !Int(f[8], 0, INT32_MAX, item.InputBefore, why) ||
                !Int(f[9], 0, 1, item.PowerOffAfter, why) ||
                !Int(f[10], 0, INT32_MAX, item.InputAfter, why)) {
                return false;
            }
            SetField(item.ProgramFile, sizeof item.ProgramFile, f[1]);
            out.items.push_back(item);
            return true;
        },
        error);
}

// Values are written as they stand, without the checks that ReadSchedule makes, so they must
// already be within its ranges for the file to be read back.
std::string FormatSchedule(const ScheduleFile& s) {
    std::string t = Head(kScheduleMagic);
    t += Line({"NAME", s.name});
    t += Line({"VALUE", Num(s.value)});
    for (const auto& d : s.days) {
        std::string file = FieldText(d.TimetableFile, sizeof d.TimetableFile);
        if (d.IsDefault) {
            t += Line({"DEFAULT", file});
        } else {
            t += Line({"DAY", Num(d.Year), Num(d.Month), Num(d.Day), file});
        }
    }
    t += Line({"END"});
    return t;
}

std::string FormatTimetable(const TimetableFile& tt) {
    std::string t = Head(kTimetableMagic);
    t += Line({"NAME", tt.name});
    t += Line({"TAG", Num(tt.tag)});
    for (const auto& i : tt.items) {
        t += Line({"ITEM", Num(i.Kind), Num(i.StartHour), Num(i.StartMinute), Num(i.StartSecond),
                   Num(i.EndHour), Num(i.EndMinute), Num(i.EndSecond),
                   FieldText(i.ProgramFile, sizeof i.ProgramFile)});
    }
    t += Line({"END"});
    return t;
}

std::string FormatProgram(const ProgramFile& p) {
    std::string t = Head(kProgramMagic);
    t += Line({"NAME", p.name});
    t += Line({"TAG", Num(p.tag)});
    t += Line({"PLAYTIME", Num(p.playTime)});
    t += Line({"SCREEN", Num(p.x), Num(p.y), Num(p.w), Num(p.h)});
    // An empty thumbnail is left out and not written as an empty value, since ReadProgram refuses
    // an empty path and with it the whole file.
    if (!p.thumbnail.empty()) {
        t += Line({"THUMBNAIL", p.thumbnail});
    }
    for (const auto& pane : p.panes) {
        t += Line({"PANE", Num(pane.enable), Num(pane.x), Num(pane.y), Num(pane.w), Num(pane.h),
                   Num(pane.mute)});
        // A pane's items must directly follow its PANE line, before the next pane, because the
        // reader gives each PLAY to the latest pane.
        for (const auto& item : pane.items) {
            t += Line({"PLAY", Num(item.type), item.dataPath});
        }
    }
    t += Line({"END"});
    return t;
}

std::string FormatInterruptList(const InterruptListFile& l) {
    std::string t = Head(kInterruptMagic);
    for (const auto& i : l.items) {
        // The program file comes first here, whereas a timetable's ITEM has it last; the order
        // must match the indexes 1 to 10 in ReadInterruptList.
        t += Line({"ITEM", FieldText(i.ProgramFile, sizeof i.ProgramFile), Num(i.StartImmediately),
                   Num(i.StartHour), Num(i.StartMinute), Num(i.StartSecond), Num(i.Duration),
                   Num(i.PowerOnBefore), Num(i.InputBefore), Num(i.PowerOffAfter),
                   Num(i.InputAfter)});
    }
    t += Line({"END"});
    return t;
}

}  // namespace qvxdb
