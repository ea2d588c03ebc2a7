// Fuzzes the rebuild of a tenant's databases from imported panel lists: the
// input is split at its first NUL byte into a Hosts.csv and a Groups.csv
// (none when there is no NUL). A table the database layer reads must give a
// panel database with one row per panel; one it refuses must leave the
// databases of the previous input as they were.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_tables;
std::string g_panelDb;

int Panels(const std::string& hosts) {
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(hosts.c_str());
    if (table == 0) {
        return -1;
    }
    const int n = QVXDB_GetHostCount(table);
    QVXDB_CloseHostTable(table);
    return n;
}

int PanelRows() {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(g_panelDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "SELECT count(*) FROM panel",
            [](void* out, int, char** v, char**) {
                *static_cast<int*>(out) = std::atoi(v[0]);
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace

// The tenant lives on the memory file system of the fuzz folder: the
// repair syncs every database it writes, which on a disk can take a second.
// Refused tables are the common case here; the quiet log keeps their lines
// from burying libFuzzer's report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("tenant_repair");
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH_LONG, true) ||
        !QVXMV_TenantDB_AddTenant("t", "t", nullptr)) {
        Die("no tenant");
    }
    g_tables = data + "/GroupData/t/Data/ETC";
    g_panelDb = data + "/GroupData/t/PanelDB.db";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string hosts = g_tables + "/Hosts.csv";
    const std::string groups = g_tables + "/Groups.csv";
    os::WriteFileAtomic(hosts, input.substr(0, split));
    ::unlink(groups.c_str());
    if (split != std::string::npos) {
        os::WriteFileAtomic(groups, input.substr(split + 1));
    }
    const int before = PanelRows();
    const int panels = Panels(hosts);
    const bool repaired = QVXMV_TenantDB_RepairTenant("t") != 0;
    if (panels < 0 && repaired) {
        Die("a refused panel table was repaired from");
    }
    if (repaired && PanelRows() != panels) {
        Die("the panel database does not hold one row per panel");
    }
    if (!repaired && PanelRows() != before) {
        Die("a failed repair changed the panel database");
    }
    return 0;
}
