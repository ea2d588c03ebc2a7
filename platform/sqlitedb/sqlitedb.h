// The SQLite layer of our stores (distribution store, viewer information,
// tenant store): one connection, prepared statements whose values are always
// bound, and a write transaction that is rolled back unless it was
// committed. Failures are logged with the owning store's prefix.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sqlitedb {

// Whether a primary result code says another connection held the file
// locked past the busy time-out: nothing about the file itself.
inline bool IsBusy(int code) {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// What SQLite's integrity check says of a file.
struct IntegrityReport {
    // What the check found wrong, at most the lines asked for.
    std::vector<std::string> problems;
    // When the check could not run to its end: SQLite's primary result code
    // and message; SQLITE_OK when it ran.
    int error = SQLITE_OK;
    std::string errorText;

    // The file is damaged: the check found problems, or the file is no
    // database or its structure cannot be read.
    bool Damaged() const {
        return !problems.empty() || error == SQLITE_CORRUPT || error == SQLITE_NOTADB;
    }
    // Another connection held the file locked past the busy time-out; this
    // says nothing of its state.
    bool Busy() const { return IsBusy(error); }
};

class Db {
public:
    // prefix starts every log line, e.g. "[QVXDist] ".
    explicit Db(std::string logPrefix) : m_prefix(std::move(logPrefix)) {}
    ~Db() { Close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // flags: SQLITE_OPEN_*. A failure is logged and leaves the object closed.
    bool Open(const std::string& path, int flags, int busyTimeoutMs);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Get() const { return m_db; }
    // Runs statements without results; a failure is logged with the SQL.
    bool Exec(const char* sql);
    // Rows the last write changed.
    int Changes() const;
    // "<prefix><what>: <SQLite's last error>".
    void LogFailure(const std::string& what) const;
    // SQLite's primary result code of the last failure: of the connection,
    // or of the Open that failed.
    int ErrorCode() const;
    // For a file that may have been edited, damaged or planted: nothing the
    // file's schema brings runs on this connection. Its triggers do not
    // fire, its views and virtual tables cannot be used, its CHECK
    // constraints are not evaluated (our stores have none of them). Call
    // right after Open.
    void RunNoSchemaCode();
    // A table of more columns than `columns` makes the schema malformed (so
    // the file counts as damaged), and SQLite stops reading its definition
    // there: a planted file of a few kilobytes may define a table of a
    // thousand columns, which every connection would read in full. Call
    // right after Open.
    void LimitColumns(int columns);
    // Checks a file before its rows are trusted, keeping at most `max` lines
    // of what it finds wrong. First the schema: anything in it that SQLite
    // would evaluate as rows are read, written or checked is a problem
    // (triggers, views, virtual tables, generated columns, column defaults,
    // indexes on expressions or with a WHERE clause; none of our stores has
    // one, and an expression may take any time and memory). Only a schema
    // without them goes on to SQLite's integrity check, which would evaluate
    // them. Call RunNoSchemaCode first, so CHECK constraints are left out.
    IntegrityReport CheckIntegrity(int max) const;
    // With `on`, closing moves nothing of a write-ahead log into the file and
    // leaves the log where it is, so a file only looked at stays as it was.
    void LeaveFilesAtClose(bool on);
    // The first object of the file's schema that `ownSchema` (the statements
    // that make the store) does not make, as "<type> \"<name>\"" (a table
    // defined otherwise counts too): a file edited by hand may carry checks,
    // defaults or indexes whose expressions take minutes for each row
    // written. Empty when there is none, or when the schema cannot be read
    // (the store's own statements then fail and say why). SQLite's own
    // tables of statistics are allowed.
    std::string ForeignSchemaObject(const char* ownSchema) const;

private:
    std::string m_prefix;
    sqlite3* m_db = nullptr;
    int m_openError = SQLITE_OK;
};

// One prepared statement of a connection.
class Stmt {
public:
    // persistent: the statement is kept for many uses.
    Stmt(Db& db, std::string_view sql, bool persistent = false);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    // A null text binds "".
    Stmt& Text(int index, const char* text);
    Stmt& Text(int index, std::string_view text);
    Stmt& Int(int index, int64_t value);
    Stmt& Blob(int index, const void* data, size_t size);
    // sqlite3_step's result (SQLITE_MISUSE for a statement never prepared);
    // a failure is logged.
    int Step();
    // Steps a write to its end and resets for the next binding.
    bool Run();
    // Ready for new values: reset, bindings cleared.
    void Reset();
    std::string ColumnText(int column) const;
    int64_t ColumnInt(int column) const;
    std::string_view ColumnBlob(int column) const;

private:
    const Db& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A write transaction taken at once (a busy store fails at Begin, not half
// way through the change). Whatever path leaves the scope before Commit
// rolls it back.
class Transaction {
public:
    explicit Transaction(Db& db) : m_db(db) {}
    ~Transaction() { Rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Begin();
    // A commit that fails is rolled back, leaving the file as it was.
    bool Commit();
    void Rollback();

private:
    Db& m_db;
    bool m_open = false;
};

}  // namespace sqlitedb
