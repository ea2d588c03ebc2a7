#include "sqlitedb/sqlitedb.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "os/logsink.h"

namespace sqlitedb {

namespace {

// type, name, table and SQL of every object of a schema; the SQL is empty
// for what SQLite makes itself (the index of a UNIQUE column).
using SchemaObject = std::array<std::string, 4>;

bool ReadSchema(sqlite3* db, std::vector<SchemaObject>& objects) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        SchemaObject& o = objects.emplace_back();
        for (int i = 0; i < 4; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            o[size_t(i)] = text ? text : "";
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The objects a store's statements make, as SQLite writes them into a file:
// made once on an empty database in memory and kept. Null when the
// statements fail.
const std::vector<SchemaObject>* OwnSchema(const char* sql) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<SchemaObject>> schemas;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = schemas.find(sql); it != schemas.end()) {
        return &it->second;
    }
    sqlite3* own = nullptr;
    std::vector<SchemaObject> made;
    const bool ok =
        sqlite3_open_v2(":memory:", &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(own, sql, nullptr, nullptr, nullptr) == SQLITE_OK && ReadSchema(own, made);
    sqlite3_close(own);
    return ok ? &schemas.emplace(sql, std::move(made)).first->second : nullptr;
}

}  // namespace

bool Db::Open(const std::string& path, int flags, int busyTimeoutMs) {
    Close();
    m_openError = SQLITE_OK;
    if (const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr); rc != SQLITE_OK) {
        LogFailure("cannot open \"" + path + "\"");
        Close();
        m_openError = rc & 0xFF;
        return false;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // Our stores hold tables and indexes only. A file edited by hand or
    // planted may add a trigger or a view that never ends (a recursive query
    // runs on every read or write), or schema that calls functions with side
    // effects: none of it runs on our connections.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return true;
}

void Db::Close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Db::Exec(const char* sql) {
    char* error = nullptr;
    if (!m_db || sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        os::LogError(m_prefix + sql + ": " + (error ? error : "failed"));
        sqlite3_free(error);
        return false;
    }
    return true;
}

int Db::Changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Db::LogFailure(const std::string& what) const {
    // Without a connection SQLite had no memory for one.
    os::LogError(m_prefix + what + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory"));
}

int Db::ErrorCode() const {
    return m_db ? sqlite3_extended_errcode(m_db) & 0xFF : m_openError;
}

void Db::LeaveFilesAtClose(bool on) {
    if (!m_db) {
        return;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 1 : 0, nullptr);
    int persist = on ? 1 : 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
}

void Db::RunNoSchemaCode() {
    if (!m_db) {
        return;
    }
    // Open has turned off triggers and views already. Without its module a
    // virtual table cannot be read or written.
    sqlite3_drop_modules(m_db, nullptr);
    sqlite3_exec(m_db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
}

void Db::LimitColumns(int columns) {
    if (m_db) {
        sqlite3_limit(m_db, SQLITE_LIMIT_COLUMN, columns);
    }
}

namespace {

// What of a schema runs code, from its description alone: the two columns
// of each row are a kind of object and its name.
constexpr const char* kSchemaCode[] = {
    "SELECT CASE WHEN type = 'table' THEN 'a virtual table' ELSE 'a ' || type END, name"
    " FROM sqlite_master WHERE type NOT IN ('table', 'index') OR rootpage < 1",
    // Only asked once the first found nothing: a virtual table's columns
    // cannot be listed without its module.
    "SELECT CASE WHEN c.hidden IN (2, 3) THEN 'a generated column'"
    " ELSE 'a default of the column' END, m.name || '.' || c.name"
    " FROM sqlite_master m, pragma_table_xinfo(m.name) c"
    " WHERE m.type = 'table' AND (c.hidden IN (2, 3) OR c.dflt_value IS NOT NULL)",
    "SELECT CASE WHEN l.partial THEN 'a partial index' ELSE 'an index on an expression' END,"
    " l.name FROM sqlite_master m, pragma_index_list(m.name) l WHERE m.type = 'table' AND"
    " (l.partial OR EXISTS (SELECT 1 FROM pragma_index_xinfo(l.name) x WHERE x.cid = -2))",
};

// Runs one query of kSchemaCode into the report; false when it failed.
bool FindSchemaCode(sqlite3* db, const char* sql, int max, IntegrityReport& report) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (int(report.problems.size()) < max) {
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            report.problems.push_back(std::string("the schema has ") + (kind ? kind : "") + " \"" +
                                      (name ? name : "") + "\"");
        }
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
        report.error = rc & 0xFF;
        report.errorText = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

}  // namespace

std::string Db::ForeignSchemaObject(const char* ownSchema) const {
    std::vector<SchemaObject> found;
    if (!m_db || !ReadSchema(m_db, found)) {
        return std::string();
    }
    const std::vector<SchemaObject>* made = OwnSchema(ownSchema);
    if (!made) {
        os::LogError(m_prefix + "the store's own schema cannot be made");
        return std::string();
    }
    for (const SchemaObject& o : found) {
        const bool statistics = o[0] == "table" && o[1].rfind("sqlite_stat", 0) == 0;
        if (!statistics && std::find(made->begin(), made->end(), o) == made->end()) {
            return o[0] + " \"" + o[1] + "\"";
        }
    }
    return std::string();
}

IntegrityReport Db::CheckIntegrity(int max) const {
    IntegrityReport report;
    if (!m_db) {
        report.error = SQLITE_MISUSE;
        report.errorText = "no connection";
        return report;
    }
    for (const char* sql : kSchemaCode) {
        if (!FindSchemaCode(m_db, sql, max, report) || !report.problems.empty()) {
            return report;
        }
    }
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(max) + ")";
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        report.error = ErrorCode();
        report.errorText = sqlite3_errmsg(m_db);
        return report;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // A row may hold several lines, the first naming the schema.
        const auto* rows = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string_view text = rows ? rows : "";
        while (!text.empty()) {
            const size_t end = std::min(text.find('\n'), text.size());
            const std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (line != "ok" && line.rfind("*** in database", 0) != 0) {
                report.problems.emplace_back(line);
            }
        }
    }
    if (rc != SQLITE_DONE) {
        report.error = rc & 0xFF;
        report.errorText = sqlite3_errmsg(m_db);
    }
    sqlite3_finalize(st);
    return report;
}

Stmt::Stmt(Db& db, std::string_view sql, bool persistent) : m_db(db) {
    if (!db.Get() || sqlite3_prepare_v3(db.Get(), sql.data(), int(sql.size()),
                                        persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
                                        nullptr) != SQLITE_OK) {
        db.LogFailure("cannot prepare a statement");
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(m_stmt);
}

Stmt& Stmt::Text(int index, const char* text) {
    return Text(index, std::string_view(text ? text : ""));
}

Stmt& Stmt::Text(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::Int(int index, int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Stmt& Stmt::Blob(int index, const void* data, size_t size) {
    sqlite3_bind_blob(m_stmt, index, data, int(size), SQLITE_TRANSIENT);
    return *this;
}

int Stmt::Step() {
    if (!m_stmt) {
        return SQLITE_MISUSE;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_db.LogFailure("a statement failed");
    }
    return rc;
}

bool Stmt::Run() {
    const int rc = Step();
    sqlite3_reset(m_stmt);
    return rc == SQLITE_DONE;
}

void Stmt::Reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

std::string Stmt::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int64_t Stmt::ColumnInt(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::string_view Stmt::ColumnBlob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, size_t(size)) : std::string_view();
}

bool Transaction::Begin() {
    m_open = m_db.Exec("BEGIN IMMEDIATE");
    return m_open;
}

bool Transaction::Commit() {
    if (!m_open) {
        return false;
    }
    if (!m_db.Exec("COMMIT")) {
        Rollback();
        return false;
    }
    m_open = false;
    return true;
}

void Transaction::Rollback() {
    if (m_open) {
        sqlite3_exec(m_db.Get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
    }
}

}  // namespace sqlitedb
