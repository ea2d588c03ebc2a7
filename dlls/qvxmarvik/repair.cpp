// Rebuilding a tenant's databases from its panel and group tables.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "os/fileio.h"
#include "os/logsink.h"
#include "qvxdb/qvxdb.h"
#include "qvxmarvik/internal.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"

namespace qvxmarvik {
namespace {

// The tenant's tables, open in the database layer while the databases are
// built; records are fetched one at a time. A handle of 0 is a missing
// table, which counts as empty.
class Tables {
public:
    // Written out because declaring the deleted copy constructor below suppresses the implicit
    // default one.
    Tables() = default;
    // Closes whatever Open got open, so a table set whose second file was refused still gives back
    // the first handle.
    ~Tables() {
        if (m_hosts) {
            QVXDB_CloseHostTable(m_hosts);
        }
        if (m_groups) {
            QVXDB_CloseGroupTable(m_groups);
        }
    }
    // A copy would hold the same handles, and both destructors would close them.
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // False when a table exists but the database layer cannot read it.
    bool Open(const std::string& folder) {
        // The hosts come first: when they are refused, the groups are not opened and their handle
        // stays 0.
        return OpenOne(os::JoinPath(folder, "Hosts.csv"), QVXDB_OpenHostTable, m_hosts) &&
               OpenOne(os::JoinPath(folder, "Groups.csv"), QVXDB_OpenGroupTable, m_groups);
    }

    // Calls f with each record in table order; false when a record cannot be
    // read or f returns false.
    template <class F>
    bool EachHost(F f) const {
        return Each<QVXDB_HOST_DATA>(m_hosts, QVXDB_GetHostCount, QVXDB_GetHost, f);
    }
    template <class F>
    bool EachGroup(F f) const {
        return Each<QVXDB_GROUP_DATA>(m_groups, QVXDB_GetGroupCount, QVXDB_GetGroup, f);
    }

private:
    static bool OpenOne(const std::string& path, QVXDB_HANDLE (*open)(const char*),
                        QVXDB_HANDLE& handle) {
        // The file is looked for before it is opened, so that 0 after an actual open can only mean
        // a refusal. A missing file returns true and leaves the handle at 0.
        if (!os::PathExists(path)) {
            return true;
        }
        // The database layer logs why it refuses a table.
        handle = open(path.c_str());
        return handle != 0;
    }

    template <class Record, class F>
    static bool Each(QVXDB_HANDLE table, int (*count)(QVXDB_HANDLE),
                     int (*get)(QVXDB_HANDLE, int, Record*), F& f) {
        // Handle 0 never reaches the database layer: a missing table has 0 records here and the
        // walk succeeds without calling f.
        const int n = table ? count(table) : 0;
        for (int i = 0; i < n; ++i) {
            // Made anew for each record, so no field carries over from the one before.
            Record record{};
            if (!get(table, i, &record) || !f(record)) {
                return false;
            }
        }
        // A negative count skips the loop and comes out as a failure here, while a count of 0 is a
        // success.
        return n >= 0;
    }

    QVXDB_HANDLE m_hosts = 0;
    QVXDB_HANDLE m_groups = 0;
};

// Runs inside the transaction that Rebuild has begun, so a false return from here leaves no
// half-filled database behind.
bool BuildPanelDb(Db& db, const Tables& t) {
    // The group ID is a primary key and the inserts are plain, so a repeated group ID fails the
    // build. The index on host_key is not unique: a repeated host key gets a panel row for each
    // record.
    if (!db.Exec("CREATE TABLE panel_group(group_id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                 " parent_id INTEGER NOT NULL);"
                 "CREATE TABLE panel(panel_no INTEGER PRIMARY KEY, group_id INTEGER NOT NULL,"
                 " name TEXT NOT NULL, host_key TEXT NOT NULL, mac_address TEXT NOT NULL,"
                 " ftp_user TEXT NOT NULL, ftp_password TEXT NOT NULL, ftp_port INTEGER NOT NULL,"
                 " reserved INTEGER NOT NULL, power_control INTEGER NOT NULL,"
                 " power_on_hour INTEGER NOT NULL, power_on_minute INTEGER NOT NULL,"
                 " power_on_second INTEGER NOT NULL, power_off_hour INTEGER NOT NULL,"
                 " power_off_minute INTEGER NOT NULL, power_off_second INTEGER NOT NULL,"
                 " comment1 TEXT NOT NULL, comment2 TEXT NOT NULL, comment3 TEXT NOT NULL,"
                 " plugin_id TEXT NOT NULL, custom1 TEXT NOT NULL, custom2 TEXT NOT NULL,"
                 " clock_sync INTEGER NOT NULL, clock_sync_hour INTEGER NOT NULL,"
                 " clock_sync_minute INTEGER NOT NULL, clock_sync_second INTEGER NOT NULL);"
                 "CREATE INDEX panel_host_key ON panel(host_key COLLATE NOCASE);")) {
        return false;
    }
    Stmt group(db, "INSERT INTO panel_group VALUES(?1, ?2, ?3)");
    if (!group.Ok() || !t.EachGroup([&](const QVXDB_GROUP_DATA& g) {
            return group.Int(1, g.GroupId).Text(2, g.Name).Int(3, g.ParentId).Run();
        })) {
        return false;
    }
    Stmt panel(db,
               "INSERT INTO panel VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13,"
               " ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26)");
    if (!panel.Ok()) {
        return false;
    }
    // Panel numbers are positions in the host table: the first record gets 1, the second 2.
    // Reordering Hosts.csv therefore renumbers the panels at the next rebuild.
    int64_t no = 0;
    return t.EachHost([&](const QVXDB_HOST_DATA& h) {
        // The INSERT names no columns, so the parameter numbers must follow the column order of
        // CREATE TABLE. A column added to panel needs its placeholder and its binding at the same
        // position.
        panel.Int(1, ++no).Int(2, h.GroupId).Text(3, h.Name).Text(4, h.HostKey);
        panel.Text(5, h.MacAddress).Text(6, h.FtpUser).Text(7, h.FtpPassword).Int(8, h.FtpPort);
        panel.Int(9, h.Reserved).Int(10, h.PowerControl).Int(11, h.PowerOnHour);
        panel.Int(12, h.PowerOnMinute).Int(13, h.PowerOnSecond).Int(14, h.PowerOffHour);
        panel.Int(15, h.PowerOffMinute).Int(16, h.PowerOffSecond).Text(17, h.Comment1);
        panel.Text(18, h.Comment2).Text(19, h.Comment3).Text(20, h.PluginId);
        panel.Text(21, h.Custom1).Text(22, h.Custom2).Int(23, h.ClockSync);
        panel.Int(24, h.ClockSyncHour).Int(25, h.ClockSyncMinute).Int(26, h.ClockSyncSecond);
        return panel.Run();
    });
}

// One row per panel (a repeated host key counts once), from a statement
// whose only parameter is the key.
bool AddPanelRows(Db& db, const Tables& t, const char* sql) {
    Stmt row(db, sql);
    return row.Ok() &&
           t.EachHost([&](const QVXDB_HOST_DATA& h) { return row.Text(1, h.HostKey).Run(); });
}

// With the NOCASE primary key, OR IGNORE drops a key that differs only in ASCII case: "PC1"
// followed by "pc1" leaves one row, "PC1". The other columns take their defaults, with power at
// -1.
bool BuildPanelStatusDb(Db& db, const Tables& t) {
    return db.Exec(
               "CREATE TABLE panel_status(host_key TEXT PRIMARY KEY COLLATE NOCASE,"
               " power INTEGER NOT NULL DEFAULT -1, status TEXT NOT NULL DEFAULT '',"
               " updated TEXT NOT NULL DEFAULT '');") &&
           AddPanelRows(db, t, "INSERT OR IGNORE INTO panel_status(host_key) VALUES(?1)");
}

// Each panel gets an assignment row with empty texts; the request table starts without rows.
bool BuildDistributionDb(Db& db, const Tables& t) {
    return db.Exec(
               "CREATE TABLE assignment(host_key TEXT PRIMARY KEY COLLATE NOCASE,"
               " schedule TEXT NOT NULL DEFAULT '', interrupt TEXT NOT NULL DEFAULT '',"
               " telop TEXT NOT NULL DEFAULT '', updater TEXT NOT NULL DEFAULT '');"
               "CREATE TABLE request(request_id INTEGER PRIMARY KEY AUTOINCREMENT,"
               " host_key TEXT NOT NULL, kind INTEGER NOT NULL, package TEXT NOT NULL,"
               " status INTEGER NOT NULL, requested TEXT NOT NULL);") &&
           AddPanelRows(db, t, "INSERT OR IGNORE INTO assignment(host_key) VALUES(?1)");
}

// Takes the tables only to fit the common fill signature; the command table starts without rows.
bool BuildCommandDb(Db& db, const Tables&) {
    return db.Exec(
        "CREATE TABLE command(command_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " host_key TEXT NOT NULL, command TEXT NOT NULL, status INTEGER NOT NULL,"
        " requested TEXT NOT NULL);");
}

// The empty suffix stands for the database itself. Results are ignored because the side files are
// often not there.
void RemoveWithSideFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        ::unlink((path + suffix).c_str());
    }
}

// Builds one database beside its final name in one transaction and renames
// it into place. The panel database holds FTP passwords: mode 0600.
bool Rebuild(const std::string& target, mode_t mode, const Tables& tables,
             const std::function<bool(Db&, const Tables&)>& fill) {
    // Being in the target's folder keeps the later rename within one file system, where it
    // replaces the name in one step.
    const std::string temp = os::TempPathBeside(target);
    // The file is made here because the mode has to hold from the start, and because Open is told
    // below not to create. O_EXCL refuses a name that is already taken.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        os::LogError("[QVXMarvik] cannot create \"" + temp + "\"");
        return false;
    }
    ::close(fd);
    // The inner scope ends the transaction and then the connection before the rename. Closing the
    // last connection moves the write-ahead log into the database file, so the one renamed file
    // holds everything.
    bool ok;
    {
        Db db;
        sqlitedb::Transaction transaction(db);
        // The journal mode comes before Begin, as SQLite cannot switch to WAL inside a
        // transaction. The version is set within it and is committed together with the rows.
        ok = db.Open(temp, false) && db.Exec("PRAGMA journal_mode=WAL;") && transaction.Begin() &&
             fill(db, tables) && db.Exec("PRAGMA user_version=1;") && transaction.Commit();
        if (!ok) {
            db.LogFailure("cannot build \"" + target + "\"");
        }
    }
    if (ok) {
        // A write-ahead log left by the old file would be replayed into the
        // new one: it goes with it.
        RemoveWithSideFiles(target);
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        // Reached when the build failed and also when only the rename did.
        RemoveWithSideFiles(temp);
    }
    return ok;
}

}  // namespace
}  // namespace qvxmarvik

using namespace qvxmarvik;

// Finds the tenant's folder, opens both tables and only then touches a database, so a refused
// table returns with all four as they were.
int QVXMV_TenantDB_RepairTenant(const char* tenantId) {
    QVXMV_TENANT_DATA tenant{};
    if (!QVXMV_TenantDB_GetTenant(&tenant, tenantId)) {
        os::LogError(std::string("[QVXMarvik] no tenant \"") + (tenantId ? tenantId : "") +
                     "\" to repair");
        return 0;
    }
    const std::string folder = tenant.DataFolder;
    Tables t;
    if (!t.Open(os::JoinPath(folder, kPanelTableFolder))) {
        return 0;
    }
    // The pairing rests on the order of kTenantDatabases: a change there must be made here too, or
    // a fill function would write into a database of another name.
    const struct {
        const char* name;
        mode_t mode;
        bool (*fill)(Db&, const Tables&);
    } builds[] = {
        {kTenantDatabases[0], 0666, BuildCommandDb},
        {kTenantDatabases[1], 0666, BuildDistributionDb},
        {kTenantDatabases[2], 0600, BuildPanelDb},
        {kTenantDatabases[3], 0666, BuildPanelStatusDb},
    };
    bool ok = true;
    for (const auto& b : builds) {
        // Rebuild stands left of the &&, so a failure does not keep the remaining databases from
        // being built; the result is still 0 if one of them failed.
        ok = Rebuild(os::JoinPath(folder, b.name), b.mode, t, b.fill) && ok;
    }
    return ok ? 1 : 0;
}
