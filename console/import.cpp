// import_panels: a panel list (Hosts.csv, Groups.csv) made by the other
// editions of the manager replaces a tenant's tables; the tenant's databases
// are then rebuilt from them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "console/internal.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace console {

namespace {

constexpr const char* kHosts = "Hosts.csv";
constexpr const char* kGroups = "Groups.csv";

// The number of panels of a table, read without the database lock: 0 when
// there is no table, -1 when the file is not a panel table.
int CountPanels(const std::string& path) {
    if (!os::PathExists(path)) {
        return 0;
    }
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(path.c_str());
    if (table == 0) {
        return -1;
    }
    const int count = QVXDB_GetHostCount(table);
    QVXDB_CloseHostTable(table);
    return count;
}

bool IsGroupTable(const std::string& path) {
    const QVXDB_HANDLE table = QVXDB_OpenGroupTable(path.c_str());
    if (table == 0) {
        return false;
    }
    QVXDB_CloseGroupTable(table);
    return true;
}

// One of the tenant's tables: its path, its dated backup and the copy of the
// new table waiting beside it.
struct TableFiles {
    std::string path, backup, incoming;
    bool movedOld = false;
    bool placedNew = false;
};

// Brings back what the tenant had: the old table over the new one, or no
// table where there was none.
void Restore(TableFiles& t) {
    if (t.movedOld) {
        ::rename(t.backup.c_str(), t.path.c_str());
    } else if (t.placedNew) {
        ::unlink(t.path.c_str());
    }
}

bool PlaceNew(TableFiles& t) {
    t.placedNew = ::rename(t.incoming.c_str(), t.path.c_str()) == 0;
    return t.placedNew;
}

enum class Failure { kNone, kHosts, kGroups };

// Replaces the tenant's tables. The new tables are first copied beside the
// old ones (the source may be on another file system, or be the tenant's own
// folder); the old ones are then moved to their backups, which are never
// overwritten, and the copies renamed into place. On any failure both tables
// are restored and the copies removed.
Failure ReplaceTables(TableFiles& hosts, TableFiles& groups, const std::string& sourceHosts,
                      const std::string& sourceGroups) {
    Failure failure = Failure::kNone;
    auto stage = [](const std::string& source, TableFiles& t) {
        t.incoming = os::TempPathBeside(t.path);
        return os::CopyFileNoReplace(source, t.incoming) && ::chmod(t.incoming.c_str(), 0600) == 0;
    };
    auto moveOld = [](TableFiles& t) {
        const bool hadOld = os::PathExists(t.path);
        t.movedOld = hadOld && os::MoveFileNoReplace(t.path, t.backup);
        return !hadOld || t.movedOld;
    };
    if (!stage(sourceHosts, hosts)) {
        failure = Failure::kHosts;
    } else if (!sourceGroups.empty() && !stage(sourceGroups, groups)) {
        failure = Failure::kGroups;
    } else if (!moveOld(hosts)) {
        failure = Failure::kHosts;
    } else if (!moveOld(groups)) {
        failure = Failure::kGroups;
    } else if (!PlaceNew(hosts)) {
        failure = Failure::kHosts;
    } else if (!sourceGroups.empty() && !PlaceNew(groups)) {
        failure = Failure::kGroups;
    }
    if (failure != Failure::kNone) {
        Restore(hosts);
        Restore(groups);
    }
    for (TableFiles* t : {&hosts, &groups}) {
        if (!t->incoming.empty()) {
            ::unlink(t->incoming.c_str());
        }
    }
    return failure;
}

bool Fail(Console& c, const Text& line) {
    Say(c, line);
    Say(c, texts::kImportFailed);
    return true;
}

}  // namespace

bool CmdImportPanels(Console& c, const std::string& args) {
    if (os::TrimLine(args).empty()) {
        Say(c, texts::kImportText);
        Say(c, texts::kImportSpecifyTenant);
        Say(c, texts::kImportExample1);
        Say(c, texts::kImportExample2);
        Say(c, texts::kImportNote);
        return true;
    }
    std::string id, source;
    SplitTenantArgs(args, id, source);
    if (ReportBusy(c, true)) {
        Say(c, texts::kImportFailed);
        return true;
    }
    QVXMV_TENANT_DATA tenant{};
    if (!QVXMV_TenantDB_GetTenant(&tenant, id.c_str())) {
        Say(c, texts::kTenantNotFound);
        return true;
    }
    if (!source.empty()) {
        if (!os::PathExists(source)) {
            Say(c, texts::kSourceNotFound);
            return true;
        }
    } else {
        const std::string data = DataFolderOrEmpty();
        if (data.empty()) {
            Say(c, texts::kNoDataFolder);
            return true;
        }
        source = os::JoinPath(data, kPanelTableFolder);
    }
    const std::string sourceHosts = os::JoinPath(source, kHosts);
    if (!os::PathExists(sourceHosts)) {
        Say(c, texts::kNoHostsCsv, source.c_str());
        return true;
    }

    const std::string tables = os::JoinPath(tenant.DataFolder, kPanelTableFolder);
    const std::string stamp = os::DateTime::Now().Format("%Y%m%d%H%M%S");
    TableFiles hosts, groups;
    hosts.path = os::JoinPath(tables, kHosts);
    hosts.backup = os::JoinPath(tables, "Hosts." + stamp + ".csv");
    groups.path = os::JoinPath(tables, kGroups);
    groups.backup = os::JoinPath(tables, "Groups." + stamp + ".csv");
    const int existing = std::max(CountPanels(hosts.path), 0);
    const int incoming = CountPanels(sourceHosts);
    // Tables the database layer cannot read would leave the tenant without
    // databases after the rebuild: they are refused before anything moves.
    if (incoming < 0) {
        return Fail(c, texts::kHostsNotImported);
    }
    std::string sourceGroups = os::JoinPath(source, kGroups);
    if (!os::PathExists(sourceGroups)) {
        sourceGroups.clear();
    } else if (!IsGroupTable(sourceGroups)) {
        return Fail(c, texts::kGroupsNotImported);
    }

    bool inputEnded = false;
    // A "no" ends the command with the failure line; the end of input ends
    // the program.
    auto declined = [&] {
        if (!inputEnded) {
            Say(c, texts::kImportFailed);
        }
        return !inputEnded;
    };
    if (existing > 0) {
        if (!Confirm(c, Format(texts::kAskReplacePanels, id.c_str(), existing), inputEnded)) {
            return declined();
        }
        std::fputs("\n", c.out);
    }
    if (!Confirm(c, Format(texts::kAskImport, id.c_str(), incoming), inputEnded)) {
        return declined();
    }

    CreateFolderPath(tables);
    switch (ReplaceTables(hosts, groups, sourceHosts, sourceGroups)) {
        case Failure::kNone:
            break;
        case Failure::kHosts:
            return Fail(c, texts::kHostsNotImported);
        case Failure::kGroups:
            return Fail(c, texts::kGroupsNotImported);
    }

    std::fputs("\n", c.out);
    Say(c, texts::kNowImporting);
    std::fflush(c.out);
    for (const char* name : qvxmarvik::kTenantDatabases) {
        const std::string db = os::JoinPath(tenant.DataFolder, name);
        // The write-ahead log of a deleted database must not outlive it.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ::unlink((db + suffix).c_str());
        }
    }
    QVXMV_TenantDB_RepairTenant(id.c_str());
    Say(c, texts::kImported);
    return true;
}

}  // namespace console
