/*
 * Builds the previewer tests' inputs on disk: the text of a download file, a tree of one schedule
 * with its timetables and programs, cabinets made from such files, and a shell script that takes
 * the player's place. A ScheduleStore writes its whole tree when constructed, so Pack can run at
 * once, and its working folder goes inside the same root. The functions take the target folder
 * from the caller, who must have created it.
 */
#include "tests/previewer/peeker_fixture.h"

#include <sys/stat.h>

#include "cab/cab.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace peekertest {

using testsupport::WriteFile;

std::string DownloadInfoText(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> keys = {
        {"Server", "127.0.0.1:8080"},
        {"SessionID", "S123"},
        {"TenantID", "T1"},
        {"TenantName", "Tenant One"},
        {"PanelID", "P7"},
        {"PanelName", "Lobby"},
        {"ProgramName", "Evening news"},
        {"DateTime", "2026/05/01 13:30:00 14:00:00"},
    };
    for (const auto& [key, value] : changes) {
        // An empty value means removal, so a key with nothing after its "=" cannot be produced
        // here.
        if (value.empty()) {
            keys.erase(key);
        } else {
            keys[key] = value;
        }
    }
    std::string text = "[DOWNLOAD]\r\n";
    // The map is sorted, so the lines come out by key name, DateTime first and TenantName last,
    // not in the order listed above.
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\r\n";
    }
    return text;
}

namespace {

const char kProgram[] =
    "LUMELLE PROGRAM,1,\r\nNAME,%s,\r\nPLAYTIME,60,\r\nSCREEN,0,0,1920,1080,\r\n"
    "PANE,1,0,0,1920,1080,0,\r\nEND,\r\n";

std::string Program(const std::string& name) {
    std::string text = kProgram;
    text.replace(text.find("%s"), 2, name);
    return text;
}

}  // namespace

ScheduleStore::ScheduleStore(const std::string& rootFolder)
    : root(rootFolder), schedule(rootFolder + "/Web.lsch") {
    WriteFile(schedule,
              "LUMELLE SCHEDULE,1,\r\nNAME,Web,\r\nDEFAULT,Other.ltt,\r\n"
              "DAY,2026,5,1,Day.ltt,\r\nEND,\r\n");
    WriteFile(root + "/Day.ltt",
              "LUMELLE TIMETABLE,1,\r\nNAME,Day,\r\nITEM,0,9,0,0,12,0,0,Morning.lprg,\r\n"
              "ITEM,0,13,0,0,24,0,0,Evening.lprg,\r\nEND,\r\n");
    WriteFile(root + "/Other.ltt",
              "LUMELLE TIMETABLE,1,\r\nNAME,Other,\r\nITEM,0,0,0,0,24,0,0,Morning.lprg,\r\n"
              "END,\r\n");
    WriteFile(root + "/Morning.lprg", Program("Morning"));
    WriteFile(root + "/Evening.lprg", Program("Evening"));
}

bool ScheduleStore::Pack(const std::string& cabPath, bool largeFormat) const {
    // The format switch belongs to the library, not to this call, so it is put back to 0 after the
    // build and a later Pack starts from the same state.
    QVXDB_SetForceNewArchiveFormat(largeFormat ? 1 : 0);
    std::string package = root + "/package";
    int rc =
        QVXDB_BuildSchedulePackage(nullptr, 1, 1, 0, 0, schedule.c_str(), root.c_str(),
                                   root.c_str(), package.c_str(), cabPath.c_str(), 63, nullptr);
    QVXDB_SetForceNewArchiveFormat(0);
    os::RemoveTree(package, root);
    return rc == QVXDB_BUILD_OK;
}

void WriteStubPlayer(const std::string& folder) {
    // The argument list is written to argv.tmp and then renamed, so a test waiting for argv.txt
    // does not meet a half-written list. The config copy is made earlier still and is there by
    // then.
    WriteFile(
        folder + "/Showbox",
        "#!/bin/sh\n"
        "dir=$(dirname \"$0\")\n"
        "for a in \"$@\"; do [ \"$prev\" = /config ] && cp \"$a\" \"$dir/config-copy.ini\"; "
        "prev=$a; done\n"
        "printf '%s\\n' \"$@\" > \"$dir/argv.tmp\" && mv \"$dir/argv.tmp\" \"$dir/argv.txt\"\n"
        "while [ -e \"$dir/hold\" ]; do sleep 0.05; done\n");
    chmod((folder + "/Showbox").c_str(), 0755);
}

void WriteCabinetWithParentMember(const std::string& folder, const std::string& cabPath) {
    // Packed as "zz\Web.lsch", then the name's first part is made "..": the
    // member names of a cabinet are not covered by its checksums.
    mkdir((folder + "/zz").c_str(), 0755);
    WriteFile(folder + "/zz/Web.lsch", "LUMELLE SCHEDULE,1,\r\nNAME,Web,\r\nEND,\r\n");
    cab::CreateFromFolder(cabPath, folder);
    std::string bytes = testsupport::ReadFile(cabPath);
    size_t at = bytes.find("zz\\Web.lsch");
    if (at != std::string::npos) {
        // Two bytes replace two bytes, so nothing after the name moves within the cabinet.
        bytes.replace(at, 2, "..");
    }
    WriteFile(cabPath, bytes);
}

}  // namespace peekertest
