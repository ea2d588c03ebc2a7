// Small SQLite helpers shared by the store and the repair.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qvxmarvik {

constexpr int kBusyTimeoutMs = 10000;

void LogSqlFailure(const std::string& what, sqlite3* db);

// One connection, closed with the object.
class Db {
public:
    Db() = default;
    ~Db() { Close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool Open(const std::string& path, bool create);
    void Close();
    // Runs statements without results; failures are logged.
    bool Exec(const char* sql);
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement; parameters are bound, never formatted in.
class Stmt {
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Stmt& Text(int index, const char* text);
    Stmt& Int(int index, int64_t value);
    // sqlite3_step's result.
    int Step();
    // Steps a write to its end and resets for the next binding.
    bool Run();
    std::string ColumnText(int column) const;
    int64_t ColumnInt(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace qvxmarvik
