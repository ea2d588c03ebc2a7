/*
 * Reads the folder trees and item lists under the data folder, turns them into chooser rows and
 * checks the program name typed. LoadTreeFolders makes the first tree file from the store's
 * contents when there is none. LoadChooserItems takes one folder number, gets its paths from
 * ReadFolderPaths and opens each through the database library; what fails to open drops out, so a
 * list can be shorter than its file. Nothing is kept between calls: the caller holds the rows, and
 * the selected index given to CommitProgram counts in the vector passed with it, in its current
 * sort order.
 */
#include "manager/core/choosers.h"

#include <algorithm>
#include <cstdio>

#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace marvik {

namespace {

const char* StoreName(StoreKind kind) {
    return kind == StoreKind::Schedules ? "Schedules" : "Programs";
}

const char* TreeName(StoreKind kind) {
    return kind == StoreKind::Schedules ? "SchTree" : "PrgTree";
}

std::string TreeFileName(StoreKind kind) {
    return std::string(TreeName(kind)) + ".csv";
}

// Digits accumulate, blanks are skipped, ',' ends the number; anything
// else (the end of the line too) spoils it.
bool ReadNumber(std::string_view line, size_t& pos, int& out) {
    int64_t value = 0;
    bool digits = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c >= '0' && c <= '9') {
            // Capping at every digit keeps the running value far from 64-bit overflow and makes
            // the later cast to int lossless, however long the digit run is.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
            digits = true;
        } else if (c == ' ' || c == '\t') {
            // Blanks are skipped even between digits, so "1 2," reads as 12.
            continue;
        } else if (c == ',') {
            // Leaves pos behind the comma, where the next ReadNumber or the name begins. A comma
            // with no digit before it still fails.
            ++pos;
            out = int(value);
            return digits;
        } else {
            return false;
        }
    }
    // The closing comma is required: "3,0" is refused, while "3,0," gives folder 3, parent 0 and
    // an empty name.
    return false;
}

// The paths of a store's items, one a line.
template <typename Info>
std::string ListStore(const std::string& folder, int (*enumerate)(const char*, Info*, int)) {
    // The first call has no buffer and only asks for the count; the second one fills the records.
    const int n = enumerate(folder.c_str(), nullptr, 0);
    std::string list;
    if (n <= 0) {
        return list;
    }
    std::vector<Info> records(static_cast<size_t>(n));
    // The store may change between the two calls, so the second count is held to 0..n and the loop
    // stays inside the vector.
    const int got = std::clamp(enumerate(folder.c_str(), records.data(), n), 0, n);
    for (int i = 0; i < got; ++i) {
        list += std::string(records[size_t(i)].Path) + "\n";
    }
    return list;
}

// First use: the store's items into 0.dat, then an empty tree file.
void CreateTreeFile(const std::string& dataFolder, StoreKind kind, const std::string& tree) {
    const std::string store = StoreFolder(dataFolder, kind);
    const std::string list = kind == StoreKind::Schedules ? ListStore(store, QVXDB_EnumSchedules)
                                                          : ListStore(store, QVXDB_EnumPrograms);
    if (!list.empty() && !os::WriteFileAtomic(os::JoinPath(tree, "0.dat"), list)) {
        theLog().Error("[Tree] Cannot write " + os::JoinPath(tree, "0.dat"));
    }
    // The tree file is written last because its existence is what LoadTreeFolders tests. If the
    // program stops before this point, the next load does the first-use work again.
    if (!os::WriteFileAtomic(os::JoinPath(tree, TreeFileName(kind)), "")) {
        theLog().Error("[Tree] Cannot write " + os::JoinPath(tree, TreeFileName(kind)));
    }
}

}  // namespace

std::string StoreFolder(const std::string& dataFolder, StoreKind kind) {
    return os::JoinPath(os::JoinPath(dataFolder, "Data"), StoreName(kind));
}

std::string TreeFolder(const std::string& dataFolder, StoreKind kind) {
    return os::JoinPath(os::JoinPath(dataFolder, "Data"), TreeName(kind));
}

bool ParseTreeLine(std::string_view line, ChooserFolder& out) {
    size_t pos = 0;
    ChooserFolder f;
    if (!ReadNumber(line, pos, f.number) || !ReadNumber(line, pos, f.parent)) {
        return false;
    }
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (!quoted) {
            quoted = c == '"';
        } else if (c == '"') {
            if (pos + 1 < line.size() && line[pos + 1] == '"') {
                f.name += '"';
                ++pos;
            } else {
                quoted = false;
            }
        } else {
            f.name += c;
        }
    }
    out = std::move(f);
    return true;
}

std::vector<ChooserFolder> LoadTreeFolders(const std::string& dataFolder, StoreKind kind) {
    std::vector<ChooserFolder> folders;
    const std::string tree = TreeFolder(dataFolder, kind);
    CreateFolderPath(tree);
    if (!os::IsFolder(tree)) {
        return folders;
    }
    const std::string file = os::JoinPath(tree, TreeFileName(kind));
    if (!os::PathExists(file)) {
        CreateTreeFile(dataFolder, kind, tree);
    }
    os::ForEachFileLine(file, [&folders](std::string_view line) {
        ChooserFolder f;
        if (ParseTreeLine(line, f)) {
            folders.push_back(std::move(f));
        }
        // Returning true keeps the reading going, so one bad line costs only that folder.
        return true;
    });
    return folders;
}

std::vector<std::string> ReadFolderPaths(const std::string& dataFolder, StoreKind kind,
                                         int folder) {
    std::vector<std::string> paths;
    char name[32];
    std::snprintf(name, sizeof name, "%d.dat", folder);
    const std::string store = StoreFolder(dataFolder, kind);
    const std::string file = os::JoinPath(TreeFolder(dataFolder, kind), name);
    os::PathsInsideFolder inStore(store);
    size_t refused = 0;
    // One pass: the file is kept by others and may grow while it is read.
    os::ForEachFileLine(file, [&](std::string_view line) {
        std::string path(os::TrimWhiteSpace(line));
        if (path.empty()) {
            return true;
        }
        // Must come before the test below, which looks for a leading '/': a line starting with '\'
        // would otherwise be refused.
        std::replace(path.begin(), path.end(), '\\', '/');
        // Only an absolute path can name an item of the store: anything else
        // is refused before the file system is asked.
        if (path.front() != '/' || !inStore.Contains(path)) {
            // Only counted here, so that a file full of bad lines still gives a single log entry
            // after the loop.
            ++refused;
            return true;
        }
        paths.push_back(std::move(path));
        return true;
    });
    if (refused > 0) {
        theLog().Error("[Tree] Skipped " + std::to_string(refused) +
                       (refused == 1 ? " line of " : " lines of ") + file +
                       (refused == 1 ? " that names" : " that name") + " no path inside " + store);
    }
    return paths;
}

// Rows keep the order of the folder's file, and a path listed twice gives two rows.
std::vector<ChooserItem> LoadChooserItems(const std::string& dataFolder, StoreKind kind,
                                          int folder) {
    std::vector<ChooserItem> items;
    for (const std::string& path : ReadFolderPaths(dataFolder, kind, folder)) {
        ChooserItem item;
        if (kind == StoreKind::Schedules) {
            QVXDB_HANDLE h = QVXDB_OpenSchedule(path.c_str());
            if (!h) {
                continue;
            }
            QVXDB_SCHEDULE_INFO info{};
            const bool read = QVXDB_GetScheduleInfo(h, &info);
            // Closed before the result is looked at, so the handle is released on the failing path
            // too. The program branch does the same.
            QVXDB_CloseSchedule(h);
            if (!read) {
                continue;
            }
            // Name and path come from the library's record, not from the line in the folder's
            // file, so the path may be spelled differently from the one opened.
            item.name = info.Name;
            item.path = info.Path;
            item.lastWrite = info.LastWriteTime;
        } else {
            QVXDB_HANDLE h = QVXDB_OpenProgram(path.c_str());
            if (!h) {
                continue;
            }
            const bool read = QVXDB_GetProgramInfo(h, &item.program);
            QVXDB_CloseProgram(h);
            if (!read) {
                continue;
            }
            item.name = item.program.Name;
            item.path = item.program.Path;
            item.lastWrite = item.program.LastWriteTime;
            item.playTime = item.program.PlayTime;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Changes only the sort state; the rows move when Apply is called afterwards.
void ChooserSort::Click(int clicked) {
    if (clicked == column) {
        ascending = !ascending;
    } else {
        column = clicked;
        ascending = true;
    }
}

void ChooserSort::Apply(StoreKind kind, std::vector<ChooserItem>& items) const {
    // Column 2 means time whichever kind is shown, and column 1 depends on the kind. Any column
    // not caught by these two flags sorts by name.
    const bool byTime = (kind == StoreKind::Schedules && column == 1) || column == 2;
    const bool byDuration = kind == StoreKind::Programs && column == 1;
    auto less = [&](const ChooserItem& a, const ChooserItem& b) {
        if (byTime) {
            return a.lastWrite.Value() < b.lastWrite.Value();
        }
        if (byDuration) {
            return a.playTime < b.playTime;
        }
        // Compares bytes, not by language rules: "Zoo" comes before "apple".
        return a.name < b.name;
    };
    std::stable_sort(items.begin(), items.end(), [&](const ChooserItem& a, const ChooserItem& b) {
        // Descending order swaps the arguments instead of negating the result. Negating would call
        // equal rows "less" than each other, which std::stable_sort does not allow; swapped, equal
        // rows keep their relative order in both directions.
        return ascending ? less(a, b) : less(b, a);
    });
}

std::string FormatPlayTime(uint32_t seconds) {
    char text[32];
    // Hours are not wrapped into days: 90061 seconds give 25 hours, 1501 % 60 = 1 minute and 1
    // second, "25:01:01".
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string FormatChooserTime(os::FileTime time, StoreKind kind) {
    const os::DateTime local = os::DateTime::FromFileTime(time);
    if (!local.IsValid()) {
        return std::string();
    }
    char text[64];
    // The two formats differ only for years below 1000, which "%4d" pads with blanks.
    std::snprintf(text, sizeof text,
                  kind == StoreKind::Schedules ? "%d/%02d/%02d %02d:%02d:%02d"
                                               : "%4d/%02d/%02d %02d:%02d:%02d",
                  local.Year(), local.Month(), local.Day(), local.Hour(), local.Minute(),
                  local.Second());
    return text;
}

ProgramCommit CommitProgram(const std::string& nameEdit, int selected,
                            const std::vector<ChooserItem>& items) {
    ProgramCommit c;
    c.name = std::string(os::TrimWhiteSpace(nameEdit));
    if (c.name.empty()) {
        c.stringId = 127;
        return c;
    }
    // The limit counts bytes, not characters, so a name in UTF-8 with multi-byte characters
    // reaches it sooner. 255 bytes pass; 256 give message 129 with "255" as its argument.
    if (c.name.size() > size_t(kProgramNameMax)) {
        c.stringId = 129;
        c.args = {std::to_string(kProgramNameMax)};
        return c;
    }
    c.ok = true;
    // A negative index means no selection; one past the end is treated alike, and both fall
    // through to the search by name.
    if (selected >= 0 && selected < int(items.size())) {
        // The row the operator chose, even when another has the same name.
        c.path = items[size_t(selected)].path;
        return c;
    }
    for (const ChooserItem& item : items) {
        if (item.name == c.name) {
            c.path = item.path;
        }
    }
    // With no matching row, ok is still true and path stays empty: ok vouches for the name only,
    // not for a program having been found.
    return c;
}

}  // namespace marvik
