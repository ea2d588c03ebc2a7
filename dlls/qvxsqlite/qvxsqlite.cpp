/*
 * Keeps one row per viewer in the SQLite table viewerinfo and serves it through C-style calls and
 * the ViewerReader class. QVXSQLITE_MigrateDB makes the table, so it has to run on a file before
 * the other calls can find rows. Most calls open a Connection of their own; the next access time
 * is read through one SharedReader, and a ViewerReader holds a read-only connection with prepared
 * statements. Writes of values pass through UpdateColumns, which also stamps the updated column
 * that QVXSQLITE_DeleteOldViewerInfo goes by.
 */
#include "qvxsqlite/qvxsqlite.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/datetime.h"
#include "os/logsink.h"
#include "os/text.h"
#include "sqlitedb/sqlitedb.h"

namespace qvxsqlite {

// Also the list of names that callers may use in a table query, through IsColumn. The names must
// be those of the schema in QVXSQLITE_MigrateDB.
const char* const kColumns[] = {"viewerid",   "disttype",    "reqtime",        "macaddr",
                                "ftpaccount", "ftppassword", "ftpport",        "request",
                                "ipaddr",     "accesstime",  "nextaccesstime", "clockoffset",
                                "protocol",   "updated"};
const int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

namespace {

// Has to agree with the user_version that the schema text in QVXSQLITE_MigrateDB writes; were this
// one higher, every migration call would run the schema again.
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kLogPrefix = "QVXSQLITE: ";

void LogFailure(const std::string& what) {
    os::LogError(kLogPrefix + what);
}

using Statement = sqlitedb::Stmt;

// One connection for one call.
class Connection {
public:
    // A failure leaves the object without an open database, so callers test it as a bool before
    // using Get.
    Connection(const char* path, bool create) {
        if (!path || !*path) {
            LogFailure("no database path was given");
            return;
        }
        if (create) {
            // Made here first so that the file never exists with a wider mode.
            int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            // An existing database keeps its content, as neither O_TRUNC nor O_EXCL is given. A
            // failure is not reported here: the open below decides whether there is a connection.
            if (fd >= 0)
                ::close(fd);
        }
        // Without SQLITE_OPEN_CREATE a wrong path is a failure and does not leave a new empty
        // database behind.
        if (!m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, kBusyTimeoutMs)) {
            return;
        }
        if (create) {
            // The journal mode is kept in the file, so it is set once, when
            // the database is made or migrated.
            sqlite3_exec(m_db.Get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        }
    }

    sqlitedb::Db& Get() { return m_db; }
    explicit operator bool() const { return m_db.IsOpen(); }

private:
    sqlitedb::Db m_db{kLogPrefix};
};

// The connection that the frequent reads of a database share, kept open
// between calls: opening a database in WAL mode costs many times a read
// (the shared-memory file, the schema), and the manager reads a pull
// viewer's next access time for every request it queues. Before each use
// the file is compared with the one the connection holds, so a database
// removed or replaced on disk is opened afresh. One read at a time.
class SharedReader {
public:
    // Runs read(db) on a connection to path; 0 when there is none.
    template <typename Read>
    int With(const char* path, Read read) {
        if (!path || !*path) {
            LogFailure("no database path was given");
            return 0;
        }
        // Held until read returns: the connection is opened without SQLite's own mutex, and the
        // path, device and inode must go on describing it.
        std::lock_guard<std::mutex> lock(m_mutex);
        struct stat st {};
        // When the file is gone the old connection is closed as well; otherwise it would go on
        // reading the removed file.
        if (::stat(path, &st) != 0) {
            m_db.Close();
            LogFailure(std::string("\"") + path + "\" cannot be opened");
            return 0;
        }
        // A file renamed over the path has another inode and so leads to a new open. Only one
        // database is held at a time, so calls that alternate between two paths open one on every
        // call.
        if (!m_db.IsOpen() || m_path != path || st.st_dev != m_device || st.st_ino != m_inode) {
            if (!m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, kBusyTimeoutMs)) {
                return 0;
            }
            // These come from the stat made before the open. If the file was replaced between the
            // two, the next call sees a different inode and opens again.
            m_path = path;
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
        return read(m_db);
    }

private:
    std::mutex m_mutex;
    sqlitedb::Db m_db{kLogPrefix};
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Made on first use, which C++ guards against two threads arriving at once, and then shared by the
// whole process.
SharedReader& Reader() {
    static SharedReader reader;
    return reader;
}

// The comparison is exact, upper and lower case included. Names that pass are put into SQL text as
// they are, so this check is what keeps other text out of the statement.
bool IsColumn(std::string_view name) {
    for (int i = 0; i < kColumnCount; ++i) {
        if (name == kColumns[i])
            return true;
    }
    return false;
}

// A condition of the accepted forms, turned into a column and a value.
struct Condition {
    // One of the names in kColumns once ParseCondition has succeeded.
    std::string column;
    // Tells which of text and number holds the value; the other keeps its default.
    bool isText = false;
    std::string text;
    int64_t number = 0;
};

// Takes column = 'text' or column = number. For example "viewerid = 'a''b'" gives the column
// viewerid and the text a'b, and "request=1" gives request and the number 1. After a false return
// out may be partly filled.
bool ParseCondition(std::string_view cond, Condition& out) {
    // The first equals sign divides the two sides; a later one belongs to the value.
    size_t eq = cond.find('=');
    if (eq == std::string_view::npos)
        return false;
    std::string_view column = os::TrimBlanks(cond.substr(0, eq));
    std::string_view value = os::TrimBlanks(cond.substr(eq + 1));
    if (!IsColumn(column) || value.empty())
        return false;
    out.column = std::string(column);
    if (value.front() == '\'') {
        // The size test catches a lone quote, which would otherwise count as both the opening and
        // the closing one.
        if (value.size() < 2 || value.back() != '\'')
            return false;
        std::string_view body = value.substr(1, value.size() - 2);
        std::string text;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\'') {
                // Inside the literal every quote comes doubled.
                if (i + 1 >= body.size() || body[i + 1] != '\'')
                    return false;
                // Steps over the first quote of the pair, so the line below adds the second one,
                // once.
                ++i;
            }
            text += body[i];
        }
        out.isText = true;
        out.text = std::move(text);
        return true;
    }
    // Decimal digits with an optional minus; a number past 64 bits is
    // refused like any other malformed condition.
    const char* end = value.data() + value.size();
    // Parsing must stop exactly at the end: "12x" stops at the x and is refused. A leading plus
    // sign is refused too, since from_chars takes none.
    auto [stop, error] = std::from_chars(value.data(), end, out.number);
    return error == std::errc() && stop == end;
}

// The parts of a stored "YYYY-MM-DD hh:mm:ss"; all 0 when the text is no
// such date (none set, or written by someone else in another form).
void ParseDateTime(const std::string& text, int* parts) {
    // All six parts are written in either case, so a caller never sees what was in the array
    // before.
    const os::DateTime t = os::DateTime::Parse(text);
    const int read[6] = {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
    for (int i = 0; i < 6; ++i) {
        parts[i] = t.IsValid() ? read[i] : 0;
    }
}

// "a.b.c.d" with each part 0..255, as the system's address parser takes it.
bool ParseIPv4(const char* text, int* octets) {
    in_addr address{};
    if (!text || inet_pton(AF_INET, text, &address) != 1) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    for (int i = 0; i < 4; ++i) {
        octets[i] = bytes[i];
    }
    return true;
}

// The form that ParseDateTime expects when the text is read back.
std::string NowText() {
    return os::DateTime::Now().Format("%Y-%m-%d %H:%M:%S");
}

// The unit of the updated column; QVXSQLITE_DeleteOldViewerInfo subtracts whole days from the same
// clock.
int64_t NowSeconds() {
    return int64_t(os::Clock::to_time_t(os::Now()));
}

// Adds the viewer's row when missing.
bool EnsureRow(sqlitedb::Db& db, const char* viewerId) {
    // An existing row is left untouched and the step still ends with SQLITE_DONE, so both cases
    // succeed. The columns not named here take the defaults of the schema.
    Statement st(db, "INSERT OR IGNORE INTO viewerinfo (viewerid, updated) VALUES (?1, ?2)");
    return st.Ok() && st.Text(1, viewerId).Int(2, NowSeconds()).Step() == SQLITE_DONE;
}

bool ValidId(const char* viewerId) {
    if (!viewerId || !*viewerId) {
        LogFailure("no viewer ID was given");
        return false;
    }
    return true;
}

// Writes each value to its pointer where the caller gave one.
template <size_t N>
void CopyOut(const int (&values)[N], int* const (&outs)[N]) {
    // Both arrays share the size N, so a list of pointers that does not match the values in length
    // does not compile.
    for (size_t i = 0; i < N; ++i) {
        if (outs[i])
            *outs[i] = values[i];
    }
}

// Runs sql, which selects by the viewer ID as ?1, and returns read(st) on
// the viewer's row; 0 when the query fails or there is no row.
template <typename Read>
int ReadViewerRow(sqlitedb::Db& db, const char* viewerId, const char* sql, Read read) {
    // The statement lives until read has returned, so read can take the columns straight from it.
    Statement st(db, sql);
    if (!st.Ok())
        return 0;
    st.Text(1, viewerId);
    if (st.Step() != SQLITE_ROW)
        return 0;
    return read(st);
}

// The same on a connection of its own to dbPath.
template <typename Read>
int ReadViewerRow(const char* dbPath, const char* viewerId, const char* sql, Read read) {
    if (!ValidId(viewerId))
        return 0;
    Connection c(dbPath, false);
    if (!c)
        return 0;
    return ReadViewerRow(c.Get(), viewerId, sql, read);
}

// Sets columns of one viewer's row. The assignments must number their parameters from ?3 in the
// order of values, because ?1 and ?2 are taken by the time stamp and the viewer ID. Returns 1 only
// after the commit.
int UpdateColumns(const char* dbPath, const char* viewerId, const std::string& assignments,
                  const std::vector<std::string>& values, bool addRow) {
    if (!ValidId(viewerId))
        return 0;
    Connection c(dbPath, false);
    if (!c)
        return 0;
    // The new row and its values reach the file together, in one commit.
    sqlitedb::Transaction transaction(c.Get());
    // Each return before the commit leaves the transaction uncommitted, so a row added by
    // EnsureRow does not stay without its values.
    if (!transaction.Begin())
        return 0;
    if (addRow && !EnsureRow(c.Get(), viewerId))
        return 0;
    {
        // The braces around the statement end it before the commit. The assignments come from
        // fixed texts in the functions below; what callers supply is only bound.
        Statement st(c.Get(),
                     "UPDATE viewerinfo SET " + assignments + ", updated = ?1 WHERE viewerid = ?2");
        if (!st.Ok())
            return 0;
        st.Int(1, NowSeconds()).Text(2, viewerId);
        // values[0] goes to ?3, values[1] to ?4 and so on. Numbers arrive as text too: the INTEGER
        // affinity of a column such as clockoffset turns "-30" into -30 when it is stored.
        for (size_t i = 0; i < values.size(); ++i)
            st.Text(int(i) + 3, values[i]);
        // No changed row means that the viewer is not in the table, which can happen when addRow
        // is false.
        if (st.Step() != SQLITE_DONE || c.Get().Changes() == 0)
            return 0;
    }
    return transaction.Commit() ? 1 : 0;
}

}  // namespace

struct ViewerReader::Impl {
    std::string path;
    sqlitedb::Db db{kLogPrefix};
    // The two statements belong to db and are prepared anew with each connection. They are
    // declared after it, so they are also destroyed before it.
    std::unique_ptr<Statement> address;
    std::unique_ptr<Statement> next;
    dev_t device = 0;
    ino_t inode = 0;
    bool reported = false;  // the current failure is in the log already

    ~Impl() { Close(); }

    // The statements go before the connection they were prepared on. The device and inode may keep
    // old values, as Ready looks at them only while db is open.
    void Close() {
        address.reset();
        next.reset();
        db.Close();
    }

    // Logs the first of a run of failures and stays quiet until a lookup succeeds, so polling a
    // missing database does not fill the log. The message comes before Close because it may draw
    // on the open connection.
    void Fail(const std::string& what) {
        if (!reported) {
            if (db.IsOpen()) {
                db.LogFailure("\"" + path + "\" " + what);
            } else {
                LogFailure("\"" + path + "\" " + what);
            }
        }
        reported = true;
        Close();
    }

    // The connection to the file as it is now; false when there is none.
    bool Ready() {
        // Checks the file on every lookup, so a database that is made, removed or replaced while
        // the reader exists is noticed without a restart.
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) {
            // Closed before Fail, which then takes its plain message: the last SQLite error of the
            // old connection would have nothing to do with a missing file.
            Close();
            Fail("cannot be found");
            return false;
        }
        if (db.IsOpen() && st.st_dev == device && st.st_ino == inode) {
            return true;
        }
        Close();
        // Lookups only read, so read-only access is enough here, unlike for the connections above.
        if (!db.Open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, kBusyTimeoutMs)) {
            Fail("cannot be opened");
            return false;
        }
        address = std::make_unique<Statement>(
            db, "SELECT ipaddr, accesstime FROM viewerinfo WHERE viewerid = ?1", true);
        next = std::make_unique<Statement>(
            db, "SELECT nextaccesstime, clockoffset FROM viewerinfo WHERE viewerid = ?1", true);
        // Preparing fails when the table is not there. Fail closes the connection, which is what
        // makes the next Ready start over.
        if (!address->Ok() || !next->Ok()) {
            // No viewer table (yet): opened afresh on the next lookup.
            Fail("holds no viewer table");
            return false;
        }
        device = st.st_dev;
        inode = st.st_ino;
        return true;
    }

    // Runs the statement for one viewer; read(stmt) on its row. The
    // statement is reset at once, so no read transaction stays open.
    template <typename Read>
    bool Lookup(std::unique_ptr<Statement> Impl::*which, const std::string& viewerId, Read read) {
        // An empty ID returns before the database is looked at and does not count as a failure, so
        // nothing is logged.
        if (viewerId.empty() || !Ready()) {
            return false;
        }
        // Taken only after Ready, which may have replaced the statements. This is why the caller
        // passes a pointer to the member and not the statement itself.
        Statement& st = *(this->*which);
        // SQLITE_DONE means that the viewer has no row: the lookup worked but found nothing.
        const int rc = st.Text(1, std::string_view(viewerId)).Step();
        const bool found = rc == SQLITE_ROW && read(st);
        // Must come before Fail, which destroys the statement that st refers to.
        st.Reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            Fail("cannot be read");
            return false;
        }
        // A lookup that ran ends the run of failures even if the viewer was not found, so the next
        // failure is logged again.
        reported = false;
        return found;
    }
};

// Opens nothing yet; the first lookup does, so a reader can be made before its database exists.
ViewerReader::ViewerReader(std::string dbPath) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = std::move(dbPath);
}

// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
ViewerReader::~ViewerReader() = default;

// False when the viewer is unknown or has no readable address; octets and time are then left as
// they were. An address without a valid access time gives true with six zeros in time.
bool ViewerReader::GetIPAddress(const std::string& viewerId, int octets[4], int time[6]) {
    return m_impl->Lookup(&Impl::address, viewerId, [&](const Statement& st) {
        if (!ParseIPv4(st.ColumnText(0).c_str(), octets)) {
            return false;  // no address recorded
        }
        ParseDateTime(st.ColumnText(1), time);
        return true;
    });
}

// A viewer whose row has no next access time still gives true, with six zeros in time. Callers
// must look at the parts to tell this from a time that was set.
bool ViewerReader::GetNextAccessTime(const std::string& viewerId, int time[6], int& clockOffset) {
    return m_impl->Lookup(&Impl::next, viewerId, [&](const Statement& st) {
        ParseDateTime(st.ColumnText(0), time);
        clockOffset = int(st.ColumnInt(1));
        return true;
    });
}

}  // namespace qvxsqlite

using namespace qvxsqlite;

// Brings a database to the current schema and creates the file when it is missing. A second call
// finds the version already set and returns 1 without touching the table.
int QVXSQLITE_MigrateDB(const char* dbPath) {
    Connection c(dbPath, true);
    if (!c)
        return 0;
    Statement version(c.Get(), "PRAGMA user_version");
    // A new database reports version 0, so -1 is free to mark a version that could not be read.
    const int current =
        version.Ok() && version.Step() == SQLITE_ROW ? int(version.ColumnInt(0)) : -1;
    if (current < 0)
        return 0;
    // A higher version than the one known here is accepted and left as it is.
    if (current >= kSchemaVersion)
        return 1;
    // Every column but the ID has a default, which lets EnsureRow insert just the ID and the time
    // stamp. IF NOT EXISTS keeps a table that is already there with its rows.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS viewerinfo ("
        " viewerid TEXT PRIMARY KEY NOT NULL,"
        " disttype TEXT NOT NULL DEFAULT '',"
        " reqtime TEXT NOT NULL DEFAULT '',"
        " macaddr TEXT NOT NULL DEFAULT '',"
        " ftpaccount TEXT NOT NULL DEFAULT '',"
        " ftppassword TEXT NOT NULL DEFAULT '',"
        " ftpport TEXT NOT NULL DEFAULT '',"
        " request INTEGER NOT NULL DEFAULT 0,"
        " ipaddr TEXT NOT NULL DEFAULT '',"
        " accesstime TEXT NOT NULL DEFAULT '',"
        " nextaccesstime TEXT NOT NULL DEFAULT '',"
        " clockoffset INTEGER NOT NULL DEFAULT 0,"
        " protocol TEXT NOT NULL DEFAULT '',"
        " updated INTEGER NOT NULL DEFAULT 0);"
        "PRAGMA user_version = 1;";
    // The version is written in the same transaction as the table, so a file never claims version
    // 1 without having it.
    sqlitedb::Transaction transaction(c.Get());
    return transaction.Begin() && c.Get().Exec(schema) && transaction.Commit() ? 1 : 0;
}

// Gives the texts row by row with the column names first; rows does not count that heading. For
// "viewerid, request" and two viewers there are 6 cells with rows 2 and cols 2, and column c of
// viewer r, both from 0, is table[(r + 1) * cols + c].
int QVXSQLITE_GetViewerInfoTable(const char* dbPath, char*** table, int* rows, int* cols,
                                 const char* columns, const char* condition) {
    if (!table || !rows || !cols || !columns) {
        LogFailure("a table query lacks its arguments");
        return 0;
    }
    *table = nullptr;
    *rows = 0;
    *cols = 0;
    std::vector<std::string> names;
    std::string_view list(columns);
    while (true) {
        size_t comma = list.find(',');
        std::string_view name = os::TrimBlanks(list.substr(0, comma));
        // An empty name, as after a trailing comma, is no column either and is refused here.
        if (!IsColumn(name)) {
            LogFailure("the column \"" + std::string(name) + "\" is not known");
            return 0;
        }
        names.emplace_back(name);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    Condition cond;
    // A null condition selects every row.
    if (condition && !ParseCondition(condition, cond)) {
        LogFailure(std::string("the condition \"") + condition + "\" is not accepted");
        return 0;
    }
    // Only names that passed IsColumn enter the SQL text; the value to compare with is bound
    // below.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < names.size(); ++i)
        sql += (i ? ", " : "") + names[i];
    sql += " FROM viewerinfo";
    if (condition)
        sql += " WHERE " + cond.column + " = ?1";
    sql += " ORDER BY rowid";
    Connection c(dbPath, false);
    if (!c)
        return 0;
    Statement st(c.Get(), sql);
    if (!st.Ok())
        return 0;
    if (condition) {
        if (cond.isText)
            st.Text(1, std::string_view(cond.text));
        else
            st.Int(1, cond.number);
    }
    // The heading goes in first, so the viewers' texts start at index names.size().
    std::vector<std::string> cells(names.begin(), names.end());
    int count = 0;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        for (int i = 0; i < int(names.size()); ++i)
            cells.push_back(st.ColumnText(i));
        ++count;
    }
    // Rows read before an error are dropped: the caller gets 0 and a null table, not a part of the
    // result.
    if (rc != SQLITE_DONE)
        return 0;
    // One block: the pointer array followed by the texts, freed at once.
    size_t bytes = cells.size() * sizeof(char*);
    // One byte more for each text, for its terminating zero.
    for (const auto& s : cells)
        bytes += s.size() + 1;
    // Allocated with malloc because QVXSQLITE_FreeViewerInfoTable gives it back with free; the two
    // must change together.
    char** out = static_cast<char**>(std::malloc(bytes));
    if (!out) {
        LogFailure("no memory for the table");
        return 0;
    }
    // The texts start right behind the last pointer. With 6 cells and 8-byte pointers that is 48
    // bytes into the block.
    char* text = reinterpret_cast<char*>(out + cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        out[i] = text;
        std::memcpy(text, cells[i].c_str(), cells[i].size() + 1);
        text += cells[i].size() + 1;
    }
    *table = out;
    *rows = count;
    *cols = int(names.size());
    return 1;
}

// Releases the pointers and the texts together, as they are one block; null is accepted.
void QVXSQLITE_FreeViewerInfoTable(char** table) {
    std::free(table);
}

int QVXSQLITE_DeleteViewerInfo(const char* dbPath, const char* viewerId) {
    if (!ValidId(viewerId))
        return 0;
    Connection c(dbPath, false);
    if (!c)
        return 0;
    Statement st(c.Get(), "DELETE FROM viewerinfo WHERE viewerid = ?1");
    if (!st.Ok())
        return 0;
    st.Text(1, viewerId);
    // A DELETE that matches nothing also ends with SQLITE_DONE, so an unknown viewer counts as
    // success.
    return st.Step() == SQLITE_DONE ? 1 : 0;
}

int QVXSQLITE_DeleteViewerInfoList(const char* dbPath, const char* const* viewerIds, int count) {
    // A count of 0 passes and ends in an empty commit.
    if (!viewerIds || count < 0) {
        LogFailure("no viewer ID list was given");
        return 0;
    }
    Connection c(dbPath, false);
    if (!c)
        return 0;
    // One transaction for the whole list saves a commit for each viewer.
    sqlitedb::Transaction transaction(c.Get());
    if (!transaction.Begin())
        return 0;
    {
        Statement st(c.Get(), "DELETE FROM viewerinfo WHERE viewerid = ?1");
        if (!st.Ok())
            return 0;
        for (int i = 0; i < count; ++i) {
            // Empty and null entries are passed over and do not end the call.
            if (!viewerIds[i] || !*viewerIds[i])
                continue;
            st.Text(1, viewerIds[i]).Run();
        }
    }
    return transaction.Commit() ? 1 : 0;
}

int QVXSQLITE_DeleteOldViewerInfo(const char* dbPath, int days) {
    if (days < 0) {
        LogFailure("a negative number of days");
        return 0;
    }
    Connection c(dbPath, false);
    if (!c)
        return 0;
    // The comparison is strict: a row stamped exactly at the limit stays.
    Statement st(c.Get(), "DELETE FROM viewerinfo WHERE updated < ?1");
    if (!st.Ok())
        return 0;
    // For 7 days the limit lies 604800 seconds back. The product is made in 64 bits, since from
    // 24856 days on it would not fit in an int of 32.
    st.Int(1, NowSeconds() - int64_t(days) * 86400);
    return st.Step() == SQLITE_DONE ? 1 : 0;
}

// Returns 1 for a viewer that has a row, with zeros for a time that was never set. On 0 nothing is
// written. Each output pointer may be null.
int QVXSQLITE_GetNextAccessTimeByViewerID(const char* dbPath, const char* viewerId, int* year,
                                          int* month, int* day, int* hour, int* minute, int* second,
                                          int* clockOffset) {
    if (!ValidId(viewerId))
        return 0;
    // Uses the shared connection and not one of its own; the lock is held until the values are
    // copied out.
    return Reader().With(dbPath, [&](sqlitedb::Db& db) {
        return ReadViewerRow(
            db, viewerId, "SELECT nextaccesstime, clockoffset FROM viewerinfo WHERE viewerid = ?1",
            [&](const Statement& st) {
                int parts[6] = {0, 0, 0, 0, 0, 0};
                ParseDateTime(st.ColumnText(0), parts);
                CopyOut(parts, {year, month, day, hour, minute, second});
                if (clockOffset)
                    *clockOffset = int(st.ColumnInt(1));
                return 1;
            });
    });
}

int QVXSQLITE_UpdateNextAccessTime(const char* dbPath, const char* viewerId, int year, int month,
                                   int day, int hour, int minute, int second, int clockOffset) {
    char text[64];
    // The zero padding gives the stored form: 2024, 3, 5, 7, 8, 9 becomes "2024-03-05 07:08:09".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return UpdateColumns(dbPath, viewerId, "nextaccesstime = ?3, clockoffset = ?4",
                         {text, std::to_string(clockOffset)}, true);
}

int QVXSQLITE_GetIPAddressByViewerID(const char* dbPath, const char* viewerId, int* octet1,
                                     int* octet2, int* octet3, int* octet4, int* year, int* month,
                                     int* day, int* hour, int* minute, int* second) {
    return ReadViewerRow(dbPath, viewerId,
                         "SELECT ipaddr, accesstime FROM viewerinfo WHERE viewerid = ?1",
                         [&](const Statement& st) {
                             int o[4];
                             // Checked before anything is copied, so a viewer without an address
                             // leaves all of the caller's variables unchanged.
                             if (!ParseIPv4(st.ColumnText(0).c_str(), o)) {
                                 return 0;  // no address recorded
                             }
                             CopyOut(o, {octet1, octet2, octet3, octet4});
                             int parts[6] = {0, 0, 0, 0, 0, 0};
                             ParseDateTime(st.ColumnText(1), parts);
                             CopyOut(parts, {year, month, day, hour, minute, second});
                             return 1;
                         });
}

int QVXSQLITE_UpdateIPAddress(const char* dbPath, const char* viewerId, const char* ipAddress) {
    int o[4];
    // Parsed only as a check: the text itself is stored, and the getters can then parse it again.
    // The octets are not used further.
    if (!ParseIPv4(ipAddress, o)) {
        LogFailure(std::string("\"") + (ipAddress ? ipAddress : "") + "\" is not an IPv4 address");
        return 0;
    }
    // The access time is set with the address, so it tells when the address was last reported.
    return UpdateColumns(dbPath, viewerId, "ipaddr = ?3, accesstime = ?4", {ipAddress, NowText()},
                         true);
}

int QVXSQLITE_GetProtocolByViewerID(const char* dbPath, const char* viewerId, char* protocol,
                                    int size) {
    if (!ValidId(viewerId) || !protocol || size <= 0)
        return 0;
    return ReadViewerRow(dbPath, viewerId, "SELECT protocol FROM viewerinfo WHERE viewerid = ?1",
                         [&](const Statement& st) {
                             std::string text = st.ColumnText(0);
                             // The buffer must also hold the terminating zero: "http" needs a size
                             // of at least 5. A text that does not fit gives 0 and leaves the
                             // buffer alone; it is not cut.
                             if (int(text.size()) >= size)
                                 return 0;
                             std::memcpy(protocol, text.c_str(), text.size() + 1);
                             return 1;
                         });
}

int QVXSQLITE_UpdateProtocol(const char* dbPath, const char* viewerId, const char* protocol) {
    // Null is stored as an empty text, the same as the column's default.
    return UpdateColumns(dbPath, viewerId, "protocol = ?3", {protocol ? protocol : ""}, true);
}

int QVXSQLITE_SetRequestForAcceptance(const char* dbPath, const char* viewerId,
                                      const char* distType, const char* macAddress,
                                      const char* ftpAccount, const char* ftpPassword,
                                      const char* ftpPort) {
    // Lets each of the text arguments be null, which is stored as an empty text.
    auto s = [](const char* t) { return std::string(t ? t : ""); };
    // The list below must keep the order of the parameters, from ?3 for the request time to ?8 for
    // the port. The flag and its details reach the row in one commit.
    return UpdateColumns(
        dbPath, viewerId,
        "request = 1, reqtime = ?3, disttype = ?4, macaddr = ?5, "
        "ftpaccount = ?6, ftppassword = ?7, ftpport = ?8",
        {NowText(), s(distType), s(macAddress), s(ftpAccount), s(ftpPassword), s(ftpPort)}, true);
}

int QVXSQLITE_ResetRequestFlag(const char* dbPath, const char* viewerId) {
    // With addRow false an unknown viewer gives 0 and gets no row. Only the flag is cleared: the
    // request time and the FTP fields stay, while updated is stamped as with any other update.
    return UpdateColumns(dbPath, viewerId, "request = 0", {}, false);
}
