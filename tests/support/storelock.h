// Holds an SQLite file so that no other connection can read or write it, as
// a long write of another program would: a second connection in exclusive
// locking mode inside an open exclusive transaction. Read what the test
// compares before taking the lock: closing any descriptor of the file in
// this process drops the process's lock on it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace testsupport {

class StoreLock {
public:
    explicit StoreLock(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) == SQLITE_OK &&
            sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                         nullptr) == SQLITE_OK) {
            m_held = true;
        }
    }
    ~StoreLock() { Release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool Held() const { return m_held; }
    // Ends the transaction and closes the connection; nothing was written.
    void Release() {
        if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

}  // namespace testsupport
