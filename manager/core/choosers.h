// The schedule and program choosers' data, without windows: the folder
// trees of Data/SchTree and Data/PrgTree (SchTree.csv / PrgTree.csv, one
// line per folder: number, parent number, quoted name), the item list of a
// folder (N.dat, one path per line, each opened through the database
// library), the list's sorting and the program chooser's commit.
//
//   auto folders = marvik::LoadTreeFolders(data, marvik::StoreKind::Schedules);
//   auto items = marvik::LoadChooserItems(data, marvik::StoreKind::Schedules, 0);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/datetime.h"
#include "qvxdb/qvxdb.h"

namespace marvik {

enum class StoreKind { Schedules, Programs };

// "Data/Schedules" or "Data/Programs" of the data folder.
std::string StoreFolder(const std::string& dataFolder, StoreKind kind);
// "Data/SchTree" or "Data/PrgTree".
std::string TreeFolder(const std::string& dataFolder, StoreKind kind);

struct ChooserFolder {
    int number = 0;
    int parent = 0;
    std::string name;
};
// One tree line; false when it does not start with two numbers.
bool ParseTreeLine(std::string_view line, ChooserFolder& out);

// The folders of the tree file in file order. On first use (no tree file)
// the store's items are listed into 0.dat (when there are any) and the tree
// file is created empty.
std::vector<ChooserFolder> LoadTreeFolders(const std::string& dataFolder, StoreKind kind);

// The paths of folder N's N.dat, in one pass: trimmed, empty lines left out,
// '\' read as '/'. A line that names no absolute path inside the kind's
// store folder is left out; one log line of the read gives how many were.
std::vector<std::string> ReadFolderPaths(const std::string& dataFolder, StoreKind kind, int folder);

// One listed schedule or program.
struct ChooserItem {
    std::string name;
    std::string path;
    os::FileTime lastWrite{};
    uint32_t playTime = 0;         // programs
    QVXDB_PROGRAM_INFO program{};  // programs: the record the thumbnail comes from
};
// The items of folder N that the database library opens; others are left out.
std::vector<ChooserItem> LoadChooserItems(const std::string& dataFolder, StoreKind kind,
                                          int folder);

// Columns: 0 name, 1 time (schedules) or duration (programs), 2 time
// (programs). A click on the sorted column reverses it; another column
// starts ascending.
struct ChooserSort {
    int column = 0;
    bool ascending = true;
    void Click(int clicked);
    // Sorts the items (stable) for `kind`'s columns.
    void Apply(StoreKind kind, std::vector<ChooserItem>& items) const;
};

// "01:02:05" for 3725 seconds.
std::string FormatPlayTime(uint32_t seconds);
// The last-write time in local time: schedules "%d/%02d/%02d %02d:%02d:%02d",
// programs "%4d/%02d/%02d %02d:%02d:%02d".
std::string FormatChooserTime(os::FileTime time, StoreKind kind);

// The program chooser's "Assign": the name typed (trimmed) must be 1 to 255
// bytes; the program is the selected row's, the name match serves only
// without a selection (the last row of that name).
struct ProgramCommit {
    bool ok = false;
    int stringId = 0;  // the message when not ok (PromptRequest)
    std::vector<std::string> args;
    std::string name;
    std::string path;
};
constexpr int kProgramNameMax = 255;
ProgramCommit CommitProgram(const std::string& nameEdit, int selected,
                            const std::vector<ChooserItem>& items);

}  // namespace marvik
