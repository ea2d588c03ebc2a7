// The distribution store over SQLite.
//
// Tables:
//   entries(type, side, id, status, record)  one row per entry; `record` is
//                                            the caller's structure as bytes
//   last_ids(type, last_id)                  the last identifier handed out
//                                            for a data type, on either side,
//                                            so identifiers are never reused
//   changed(seq, type, side, id)             the changed lists; seq keeps the
//                                            order of the first change
// Every write runs in one IMMEDIATE transaction, so a batch is added, moved
// or fetched as a whole even while the distributor works in its own process.
#include "qvxdist/qvxdist.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "shared/datafolder.h"
#include "sqlitedb/sqlitedb.h"

namespace {

// How long a call waits for another program's lock on the store.
constexpr int kBusyTimeoutMs = 10000;
std::atomic<int> g_busyTimeoutMs{kBusyTimeoutMs};
constexpr const char* kStoreFileName = "QVXDist.db";
// Lines of the integrity check a damaged store's log line names.
constexpr int kProblemsLogged = 5;
// The most columns a table, statement or result of the store may have.
constexpr int kMaxColumns = 16;

// Where a record type keeps its text fields.
struct TextField {
    size_t offset;
    size_t width;
};

struct TypeInfo {
    size_t size;
    std::vector<TextField> texts;
};

// The text fields named, in record order, with their widths taken from the
// structure itself.
template <class R, size_t... N>
TypeInfo MakeInfo(char (R::*... fields)[N]) {
    static const R probe{};
    const auto* base = reinterpret_cast<const char*>(&probe);
    return {sizeof(R),
            {TextField{size_t(reinterpret_cast<const char*>(&(probe.*fields)) - base), N}...}};
}

// Reserve and interrupt records carry the same texts.
template <class R>
TypeInfo DistributionInfo() {
    return MakeInfo(&R::Tag, &R::HostKey, &R::Message, &R::RequestedName, &R::Package,
                    &R::ContentsFolder);
}

const TypeInfo& InfoOf(int type) {
    using C = QVXDIST_COMMAND_DATA;
    static const TypeInfo reserve = DistributionInfo<QVXDIST_RESERVE_DATA>();
    static const TypeInfo interrupt = DistributionInfo<QVXDIST_INTERRUPT_DATA>();
    static const TypeInfo command =
        MakeInfo(&C::Tag, &C::HostKey, &C::Message, &C::ResultFolder, &C::CommandText);
    switch (type) {
        case QVXDIST_TYPE_RESERVE:
            return reserve;
        case QVXDIST_TYPE_INTERRUPT:
            return interrupt;
        default:
            return command;
    }
}

// Records are stored packed: text fields up to their terminator (a 16-bit
// length, then the bytes), everything else as it is. Most of a record is the
// unused tail of its text fields, so this writes a fraction of the bytes.
constexpr unsigned char kPackVersion = 1;

std::string Pack(const TypeInfo& info, const unsigned char* record) {
    std::string out(1, char(kPackVersion));
    size_t pos = 0;
    for (const TextField& f : info.texts) {
        out.append(reinterpret_cast<const char*>(record + pos), f.offset - pos);
        const size_t n = strnlen(reinterpret_cast<const char*>(record + f.offset), f.width);
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        out.append(reinterpret_cast<const char*>(record + f.offset), n);
        pos = f.offset + f.width;
    }
    out.append(reinterpret_cast<const char*>(record + pos), info.size - pos);
    return out;
}

// False when the data is not a packed record of this type.
bool Unpack(const TypeInfo& info, const unsigned char* data, size_t size, unsigned char* record) {
    if (!data || size < 1 || data[0] != kPackVersion)
        return false;
    std::memset(record, 0, info.size);
    size_t in = 1, pos = 0;
    auto copy = [&](size_t n) {
        if (size - in < n)
            return false;
        std::memcpy(record + pos, data + in, n);
        in += n;
        pos += n;
        return true;
    };
    for (const TextField& f : info.texts) {
        if (!copy(f.offset - pos) || size - in < 2)
            return false;
        const size_t n = size_t(data[in]) | size_t(data[in + 1]) << 8;
        in += 2;
        if (n >= f.width || !copy(n))
            return false;
        pos = f.offset + f.width;
    }
    return copy(info.size - pos) && in == size;
}

// The head shared by the three records.
constexpr size_t kIdOffset = offsetof(QVXDIST_RESERVE_DATA, Id);
constexpr size_t kStatusOffset = offsetof(QVXDIST_RESERVE_DATA, Status);
constexpr size_t kStartOffset = offsetof(QVXDIST_RESERVE_DATA, StartDate);
constexpr size_t kEndOffset = offsetof(QVXDIST_RESERVE_DATA, EndDate);
constexpr size_t kMessageOffset = offsetof(QVXDIST_RESERVE_DATA, Message);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, EndDate) == kEndOffset);
static_assert(offsetof(QVXDIST_COMMAND_DATA, EndDate) == kEndOffset);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, StartDate) == kStartOffset);
static_assert(offsetof(QVXDIST_COMMAND_DATA, StartDate) == kStartOffset);

int Side(int pull) {
    return pull ? 1 : 0;
}

void PutU32(unsigned char* record, size_t offset, uint32_t value) {
    std::memcpy(record + offset, &value, sizeof value);
}

QVXDIST_DATETIME NowStamp() {
    const os::DateTime now = os::DateTime::Now();
    return QVXDIST_DATETIME{uint32_t(now.Year()), uint32_t(now.Month()),  uint32_t(now.Day()),
                            uint32_t(now.Hour()), uint32_t(now.Minute()), uint32_t(now.Second())};
}

using Statement = sqlitedb::Stmt;

// Unpacks a record column; false when it is not a record of the type.
bool ReadRecord(const Statement& s, int column, const TypeInfo& info, void* record) {
    const std::string_view blob = s.ColumnBlob(column);
    return Unpack(info, reinterpret_cast<const unsigned char*>(blob.data()), blob.size(),
                  static_cast<unsigned char*>(record));
}

// Resets the statement when the scope ends, whatever path it takes.
class Use {
public:
    explicit Use(Statement& s) : m_s(s) {}
    ~Use() { m_s.Reset(); }
    Statement* operator->() { return &m_s; }
    Statement& operator*() { return m_s; }

private:
    Statement& m_s;
};

// A store file refused as damaged, as it was then: while the file at its
// path is still that one, unchanged, nothing opens it again. Only looked at,
// never opened, so neither it nor its side files are touched; a file
// restored from a backup or one moved aside is another one.
class RefusedFile {
public:
    RefusedFile() = default;
    explicit RefusedFile(const std::string& path)
        : m_path(path), m_held(stat(path.c_str(), &m_st) == 0) {}

    bool Holds(const std::string& path) const {
        struct stat now {};
        return m_held && path == m_path && stat(path.c_str(), &now) == 0 &&
               now.st_dev == m_st.st_dev && now.st_ino == m_st.st_ino &&
               now.st_size == m_st.st_size && now.st_mtim.tv_sec == m_st.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == m_st.st_mtim.tv_nsec;
    }

private:
    std::string m_path;
    struct stat m_st {};
    bool m_held = false;
};

// A store file may have been edited, damaged or planted: a connection to it
// runs nothing of its schema and reads no table wider than any of ours
// (they have five columns; statements and results have fewer).
void Distrust(sqlitedb::Db& db) {
    db.RunNoSchemaCode();
    db.LimitColumns(kMaxColumns);
}

// The size of a side file beside the store; -1 when there is none.
int64_t SideFileSize(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

class Store {
public:
    ~Store() { Close(); }

    bool Open(const std::string& path) {
        Close();
        m_failure = qvxdist::OpenFailure::kNone;
        if (path.empty()) {
            os::LogError("[QVXDist] no data folder for the store");
            m_failure = qvxdist::OpenFailure::kFailed;
            return false;
        }
        // Damage does not pass: a refused store is not opened, checked and
        // logged again on every call (its log line said all there is).
        if (m_refused.Holds(path)) {
            m_failure = qvxdist::OpenFailure::kDamaged;
            return false;
        }
        const int busyTimeoutMs = g_busyTimeoutMs.load();
        struct stat st {};
        const bool found = stat(path.c_str(), &st) == 0;
        // A crash right after the file was made leaves it empty too, so an
        // empty file is a new store; but its log may hold every entry, and
        // SQLite drops the log of an empty file.
        const bool empty = found && S_ISREG(st.st_mode) && st.st_size == 0;
        if (const int64_t log = empty ? SideFileSize(path + "-wal") : -1; log > 0) {
            return Refuse(path, "it is empty (0 bytes) while its write-ahead log \"" + path +
                                    "-wal\" holds " + std::to_string(log) + " bytes");
        }
        if (found && !empty && !Check(path, busyTimeoutMs)) {
            return false;
        }
        if (!m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                       busyTimeoutMs)) {
            return Unusable(path, m_db.ErrorCode(), std::string(), busyTimeoutMs);
        }
        Distrust(m_db);
        const char* setup =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS entries(type INTEGER NOT NULL, side INTEGER NOT NULL,"
            " id INTEGER NOT NULL, status INTEGER NOT NULL, record BLOB NOT NULL,"
            " UNIQUE(type, side, id));"
            "CREATE TABLE IF NOT EXISTS last_ids(type INTEGER PRIMARY KEY,"
            " last_id INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS changed(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " type INTEGER NOT NULL, side INTEGER NOT NULL, id INTEGER NOT NULL,"
            " UNIQUE(type, side, id));"
            "CREATE INDEX IF NOT EXISTS changed_order ON changed(type, side, seq);";
        if (!m_db.Exec(setup)) {
            return Unusable(path, m_db.ErrorCode(), std::string(), busyTimeoutMs);
        }
        if (empty) {
            os::LogError("[QVXDist] the store \"" + path +
                         "\" was empty (0 bytes); a new store is started: the entries it held "
                         "are gone and identifiers start again from 1");
        }
        m_path = path;
        return true;
    }

    // Forgets a refusal too: what is opened next is checked afresh.
    void Uninitialize() {
        Close();
        m_refused = RefusedFile();
        m_failure = qvxdist::OpenFailure::kNone;
    }

    void Close() {
        m_walk = Walk{};
        m_stmts.clear();
        m_db.Close();
        m_path.clear();
    }

    bool IsOpen() const { return m_db.IsOpen(); }
    // Why the last open failed.
    qvxdist::OpenFailure Failure() const { return m_failure; }

    // The connection, for a transaction around several operations.
    sqlitedb::Db& Connection() { return m_db; }

    // ---- operations

    bool Add(int type, int side, unsigned char* records, int count) {
        const TypeInfo& info = InfoOf(type);
        for (int i = 0; i < count; ++i) {
            const unsigned char* rec = records + size_t(i) * info.size;
            for (const TextField& f : info.texts) {
                if (!std::memchr(rec + f.offset, 0, f.width)) {
                    os::LogError("[QVXDist] record " + std::to_string(i) + " of type " +
                                 std::to_string(type) + " has a text field at offset " +
                                 std::to_string(f.offset) + " without its end; array refused");
                    return false;
                }
            }
        }
        sqlitedb::Transaction transaction(m_db);
        if (!transaction.Begin())
            return false;
        int64_t last = 0;
        {
            Use ins(S("INSERT OR IGNORE INTO last_ids VALUES(?1, 0)"));
            ins->Int(1, type);
            if (ins->Step() != SQLITE_DONE)
                return Fail();
        }
        {
            Use sel(S("SELECT last_id FROM last_ids WHERE type = ?1"));
            sel->Int(1, type);
            if (sel->Step() != SQLITE_ROW)
                return Fail();
            last = sel->ColumnInt(0);
        }
        {
            // A damaged or edited store may count behind its own entries (or
            // below zero); identifiers still go on after every one in use.
            Use sel(S("SELECT MAX(id) FROM entries WHERE type = ?1"));
            sel->Int(1, type);
            if (sel->Step() != SQLITE_ROW)
                return Fail();
            const int64_t used = std::max<int64_t>(sel->ColumnInt(0), 0);
            if (last < used) {
                os::LogError("[QVXDist] the last identifier of type " + std::to_string(type) +
                             " (" + std::to_string(last) + ") lies behind the store's entries; " +
                             "new ones follow " + std::to_string(used));
                last = used;
            }
        }
        if (last + count > INT32_MAX) {
            os::LogError("[QVXDist] identifiers of type " + std::to_string(type) + " used up");
            return Fail();
        }
        std::vector<unsigned char> copy(info.size);
        for (int i = 0; i < count; ++i) {
            unsigned char* rec = records + size_t(i) * info.size;
            const int32_t id = int32_t(last + i + 1);
            std::memcpy(copy.data(), rec, info.size);
            std::memcpy(copy.data() + kIdOffset, &id, sizeof id);
            PutU32(copy.data(), kStatusOffset, QVXDIST_STATUS_WAITING);
            Use put(
                S("INSERT INTO entries(type, side, id, status, record)"
                  " VALUES(?1, ?2, ?3, ?4, ?5)"));
            put->Int(1, type).Int(2, side).Int(3, id).Int(4, QVXDIST_STATUS_WAITING);
            const std::string packed = Pack(info, copy.data());
            put->Blob(5, packed.data(), packed.size());
            if (put->Step() != SQLITE_DONE)
                return Fail();
            // Damage that came after the open can still hide a new row from
            // its index: such a batch is not reported as added.
            if (Status(type, side, id) < 0) {
                os::LogError("[QVXDist] an added entry of type " + std::to_string(type) +
                             " cannot be read back: the store is damaged; the array is not added");
                return false;
            }
        }
        {
            Use upd(S("UPDATE last_ids SET last_id = ?2 WHERE type = ?1"));
            upd->Int(1, type).Int(2, last + count);
            if (upd->Step() != SQLITE_DONE)
                return Fail();
        }
        if (!transaction.Commit())
            return false;
        // Only a committed batch hands its identifiers to the caller.
        for (int i = 0; i < count; ++i) {
            unsigned char* rec = records + size_t(i) * info.size;
            const int32_t id = int32_t(last + i + 1);
            std::memcpy(rec + kIdOffset, &id, sizeof id);
            PutU32(rec, kStatusOffset, QVXDIST_STATUS_WAITING);
        }
        return true;
    }

    // Reads an entry's record; false when it does not exist.
    bool Read(int type, int side, int32_t id, unsigned char* record) {
        Use sel(S("SELECT record FROM entries WHERE type = ?1 AND side = ?2 AND id = ?3"));
        sel->Int(1, type).Int(2, side).Int(3, id);
        if (sel->Step() != SQLITE_ROW)
            return false;
        return ReadRecord(*sel, 0, InfoOf(type), record);
    }

    bool Enum(int type, int side, int index, unsigned char* record) {
        if (index < 1)
            return false;
        // Callers walk the indexes 1, 2, 3...: the next one continues after
        // the identifier read last, instead of skipping index - 1 entries
        // each time (a walk over n entries would cost n * n / 2 steps).
        const bool next = m_walk.type == type && m_walk.side == side && m_walk.index + 1 == index;
        Statement& st =
            next ? S("SELECT id, record FROM entries WHERE type = ?1 AND side = ?2 AND id > ?3"
                     " ORDER BY id LIMIT 1")
                 : S("SELECT id, record FROM entries WHERE type = ?1 AND side = ?2"
                     " ORDER BY id LIMIT 1 OFFSET ?3");
        Use sel(st);
        sel->Int(1, type).Int(2, side).Int(3, next ? m_walk.id : int64_t(index - 1));
        m_walk = Walk{};
        if (sel->Step() != SQLITE_ROW || !ReadRecord(*sel, 1, InfoOf(type), record))
            return false;
        m_walk = Walk{type, side, index, sel->ColumnInt(0)};
        return true;
    }

    // Writes a record back.
    bool WriteRecord(int type, int side, int32_t id, const unsigned char* record) {
        uint32_t status = 0;
        std::memcpy(&status, record + kStatusOffset, sizeof status);
        Use upd(
            S("UPDATE entries SET status = ?4, record = ?5"
              " WHERE type = ?1 AND side = ?2 AND id = ?3"));
        upd->Int(1, type).Int(2, side).Int(3, id).Int(4, status);
        const std::string packed = Pack(InfoOf(type), record);
        upd->Blob(5, packed.data(), packed.size());
        return upd->Step() == SQLITE_DONE;
    }

    // Writes a changed record back and puts it on the changed list.
    bool WriteChanged(int type, int side, int32_t id, const unsigned char* record) {
        if (!WriteRecord(type, side, id, record))
            return false;
        Use mark(S("INSERT OR IGNORE INTO changed(type, side, id) VALUES(?1, ?2, ?3)"));
        mark->Int(1, type).Int(2, side).Int(3, id);
        return mark->Step() == SQLITE_DONE;
    }

    bool Delete(int type, int side, int32_t id, bool* existed = nullptr) {
        // An index counts the entries left: a walk does not go on past a gap.
        m_walk = Walk{};
        {
            Use del(S("DELETE FROM entries WHERE type = ?1 AND side = ?2 AND id = ?3"));
            del->Int(1, type).Int(2, side).Int(3, id);
            if (del->Step() != SQLITE_DONE)
                return false;
        }
        if (existed)
            *existed = m_db.Changes() > 0;
        Use unmark(S("DELETE FROM changed WHERE type = ?1 AND side = ?2 AND id = ?3"));
        unmark->Int(1, type).Int(2, side).Int(3, id);
        return unmark->Step() == SQLITE_DONE;
    }

    int CountChanged(int type, int side) {
        Use sel(S("SELECT COUNT(*) FROM changed WHERE type = ?1 AND side = ?2"));
        sel->Int(1, type).Int(2, side);
        return sel->Step() == SQLITE_ROW ? int(sel->ColumnInt(0)) : 0;
    }

    // Fetches up to max changed records of a side into records and removes
    // them from the changed list; -1 on a store failure.
    int FetchChanged(int type, int side, unsigned char* records, int max) {
        const size_t size = InfoOf(type).size;
        int n = 0;
        std::vector<int64_t> seqs;
        {
            Use sel(
                S("SELECT c.seq, e.record FROM changed c JOIN entries e"
                  " ON e.type = c.type AND e.side = c.side AND e.id = c.id"
                  " WHERE c.type = ?1 AND c.side = ?2 ORDER BY c.seq LIMIT ?3"));
            sel->Int(1, type).Int(2, side).Int(3, max);
            int rc;
            while ((rc = sel->Step()) == SQLITE_ROW) {
                seqs.push_back(sel->ColumnInt(0));
                if (ReadRecord(*sel, 1, InfoOf(type), records + size_t(n) * size))
                    ++n;
            }
            if (rc != SQLITE_DONE)
                return -1;
        }
        for (int64_t seq : seqs) {
            Use del(S("DELETE FROM changed WHERE seq = ?1"));
            del->Int(1, seq);
            if (del->Step() != SQLITE_DONE)
                return -1;
        }
        return n;
    }

    int Status(int type, int side, int32_t id) {
        Use sel(S("SELECT status FROM entries WHERE type = ?1 AND side = ?2 AND id = ?3"));
        sel->Int(1, type).Int(2, side).Int(3, id);
        return sel->Step() == SQLITE_ROW ? int(sel->ColumnInt(0)) : -1;
    }

private:
    // A damaged file can take an add and then not find it (rows out of
    // order, an index that misses rows), so a distribution reported as
    // queued would be lost: such a store is not used at all, and it is left
    // as it is for inspection. Checked before anything is written, on a
    // connection of its own that leaves nothing of itself beside the file:
    // a log made for the check goes with it, while a log found there (the
    // writes of a program that did not close the store) stays byte for
    // byte, to be moved into the file only by the connection that uses the
    // store once it is known sound. A lock held past the time-out or a
    // failed read says nothing of the file: such a store is not called
    // damaged, and a later call tries again. False, said why, when the store
    // cannot be used now.
    bool Check(const std::string& path, int busyTimeoutMs) {
        const bool logFound = SideFileSize(path + "-wal") >= 0;
        sqlitedb::IntegrityReport report;
        for (const bool alone : {true, false}) {
            sqlitedb::Db db{"[QVXDist] "};
            if (!db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                         alone ? 0 : busyTimeoutMs)) {
                return Unusable(path, db.ErrorCode(), std::string(), busyTimeoutMs);
            }
            Distrust(db);
            db.LeaveFilesAtClose(true);
            // Alone with the file, SQLite keeps a log's index in memory
            // rather than in a new "-shm" file. While another program has
            // the store open (the distributor keeps it open) the check
            // cannot be alone: it then shares the side files that program
            // holds, as every user of the store does.
            if (alone) {
                db.Exec("PRAGMA locking_mode=EXCLUSIVE");
            }
            report = db.CheckIntegrity(kProblemsLogged);
            if (alone && report.Busy()) {
                continue;
            }
            if (!logFound) {
                // SQLite keeps a log that another connection uses by now.
                db.LeaveFilesAtClose(false);
            }
            break;
        }
        if (report.Damaged()) {
            std::string list;
            for (const std::string& p : report.problems) {
                list += (list.empty() ? "" : "; ") + p;
            }
            return Refuse(path, list.empty() ? report.errorText : list);
        }
        if (report.error != SQLITE_OK) {
            return Unusable(path, report.error, "it cannot be checked: " + report.errorText,
                            busyTimeoutMs);
        }
        return true;
    }

    // Refuses a damaged store for the run, saying what is wrong; false.
    bool Refuse(const std::string& path, const std::string& what) {
        os::LogError("[QVXDist] the store \"" + path +
                     "\" is damaged and is not used; it is left as it is for inspection: " + what);
        Close();
        m_refused = RefusedFile(path);
        m_failure = qvxdist::OpenFailure::kDamaged;
        return false;
    }

    // Closes a store that cannot be used now and says why in the words of
    // what happened (why: empty when the failure was logged already); false.
    bool Unusable(const std::string& path, int error, const std::string& why, int busyTimeoutMs) {
        Close();
        if (sqlitedb::IsBusy(error)) {
            os::LogError("[QVXDist] the store \"" + path +
                         "\" is in use: another program held it locked for longer than " +
                         std::to_string(busyTimeoutMs) +
                         " ms; it is not opened now and is tried again at the next call");
            m_failure = qvxdist::OpenFailure::kBusy;
        } else {
            if (!why.empty()) {
                os::LogError("[QVXDist] the store \"" + path + "\" is not opened: " + why);
            }
            m_failure = qvxdist::OpenFailure::kFailed;
        }
        return false;
    }

    // Logs a failed step; the caller's transaction rolls back as it ends.
    bool Fail() {
        m_db.LogFailure("store error");
        return false;
    }

    // Prepared statements are cached by their text's address.
    Statement& S(const char* sql) {
        for (auto& [key, stmt] : m_stmts) {
            if (key == sql)
                return *stmt;
        }
        m_stmts.emplace_back(sql, std::make_unique<Statement>(m_db, sql, true));
        return *m_stmts.back().second;
    }

    // Where the last enumeration step ended.
    struct Walk {
        int type = 0;
        int side = 0;
        int index = 0;
        int64_t id = 0;
    };

    sqlitedb::Db m_db{"[QVXDist] "};
    std::string m_path;
    std::vector<std::pair<const char*, std::unique_ptr<Statement>>> m_stmts;
    Walk m_walk;
    RefusedFile m_refused;
    qvxdist::OpenFailure m_failure = qvxdist::OpenFailure::kNone;
};

std::mutex g_mutex;
Store g_store;

// The store, opened on first use; null when it cannot be opened.
Store* Get() {
    if (!g_store.IsOpen() && !g_store.Open(qvxdist::StorePath()))
        return nullptr;
    return &g_store;
}

// Runs write(store) in one write transaction under the store lock and
// commits it when write returns true; whatever else leaves it rolls back.
template <typename Write>
bool InWriteTransaction(Write write) {
    std::lock_guard lock(g_mutex);
    Store* store = Get();
    if (!store)
        return false;
    sqlitedb::Transaction transaction(store->Connection());
    return transaction.Begin() && write(*store) && transaction.Commit();
}

// The data type of each record type.
template <class R>
constexpr int kTypeOf = 0;
template <>
constexpr int kTypeOf<QVXDIST_RESERVE_DATA> = QVXDIST_TYPE_RESERVE;
template <>
constexpr int kTypeOf<QVXDIST_INTERRUPT_DATA> = QVXDIST_TYPE_INTERRUPT;
template <>
constexpr int kTypeOf<QVXDIST_COMMAND_DATA> = QVXDIST_TYPE_COMMAND;

template <class R>
unsigned char* Bytes(R* record) {
    return reinterpret_cast<unsigned char*>(record);
}

template <class R>
int AddArray(int pull, R* records, int count) {
    if (count < 0 || (count > 0 && !records))
        return 0;
    std::lock_guard lock(g_mutex);
    Store* store = Get();
    if (!store)
        return 0;
    if (count == 0)
        return 1;
    return store->Add(kTypeOf<R>, Side(pull), Bytes(records), count) ? 1 : 0;
}

int CancelArray(int type, int pull, int32_t* ids, int count) {
    if (count <= 0 || !ids)
        return 1;
    const int side = Side(pull);
    std::vector<int> cancelled;
    const bool committed = InWriteTransaction([&](Store& store) {
        std::vector<unsigned char> record(InfoOf(type).size);
        for (int i = 0; i < count; ++i) {
            const int status = store.Status(type, side, ids[i]);
            if (status == QVXDIST_STATUS_CANCELED) {
                cancelled.push_back(i);
            } else if (status == QVXDIST_STATUS_WAITING) {
                if (!store.Read(type, side, ids[i], record.data()))
                    continue;
                PutU32(record.data(), kStatusOffset, QVXDIST_STATUS_CANCELED);
                const QVXDIST_DATETIME now = NowStamp();
                std::memcpy(record.data() + kEndOffset, &now, sizeof now);
                if (!store.WriteChanged(type, side, ids[i], record.data()))
                    return false;
                cancelled.push_back(i);
            }
        }
        return true;
    });
    if (!committed)
        return 0;
    for (int i : cancelled)
        ids[i] = -1;
    return int(cancelled.size()) == count ? 1 : 0;
}

int DeleteArray(int type, int pull, const int32_t* ids, int count) {
    if (count <= 0 || !ids)
        return 1;
    const bool committed = InWriteTransaction([&](Store& store) {
        for (int i = 0; i < count; ++i) {
            if (!store.Delete(type, Side(pull), ids[i]))
                return false;
        }
        return true;
    });
    return committed ? 1 : 0;
}

template <class R>
int GetChanged(int pull, R* records, int max) {
    std::lock_guard lock(g_mutex);
    Store* store = Get();
    if (!store)
        return 0;
    if (!records || max <= 0)
        return store->CountChanged(kTypeOf<R>, Side(pull));
    sqlitedb::Transaction transaction(store->Connection());
    if (!transaction.Begin())
        return 0;
    const int n = store->FetchChanged(kTypeOf<R>, Side(pull), Bytes(records), max);
    if (n < 0)
        return 0;
    return transaction.Commit() ? n : 0;
}

template <class R>
int GetAllChanged(R* records, int max) {
    if (!records || max <= 0)
        return GetChanged<R>(1, nullptr, 0) + GetChanged<R>(0, nullptr, 0);
    const int pulled = GetChanged(1, records, max);
    // A full array takes nothing of the push side (a fetch of 0 would count).
    if (pulled == max)
        return pulled;
    return pulled + GetChanged(0, records + pulled, max - pulled);
}

// Copies an entry's record out, leaving the caller's record alone when
// there is none.
template <class R, class Read>
int ReadOut(R* record, Read read) {
    if (!record)
        return 0;
    std::lock_guard lock(g_mutex);
    Store* store = Get();
    R copy;
    if (!store || !read(*store, Bytes(&copy)))
        return 0;
    *record = copy;
    return 1;
}

template <class R>
int Find(int pull, int32_t id, R* record) {
    return ReadOut(record, [&](Store& store, unsigned char* copy) {
        return store.Read(kTypeOf<R>, Side(pull), id, copy);
    });
}

template <class R>
int Enum(int pull, int index, R* record) {
    return ReadOut(record, [&](Store& store, unsigned char* copy) {
        return store.Enum(kTypeOf<R>, Side(pull), index, copy);
    });
}

// Reads, changes and writes back one entry in one transaction. `change`
// returns false to leave the entry alone.
template <typename Change>
int Modify(int type, int pull, int32_t id, bool notice, Change change) {
    if (type < QVXDIST_TYPE_RESERVE || type > QVXDIST_TYPE_COMMAND)
        return 0;
    const int side = Side(pull);
    const bool committed = InWriteTransaction([&](Store& store) {
        std::vector<unsigned char> record(InfoOf(type).size);
        if (!store.Read(type, side, id, record.data()) || !change(record.data()))
            return false;
        return notice ? store.WriteChanged(type, side, id, record.data())
                      : store.WriteRecord(type, side, id, record.data());
    });
    return committed ? 1 : 0;
}

int ForceCancel(int type, int pull, int32_t id) {
    return Modify(type, pull, id, true, [](unsigned char* record) {
        uint32_t status = 0;
        std::memcpy(&status, record + kStatusOffset, sizeof status);
        if (status == QVXDIST_STATUS_CANCELED)
            return false;
        PutU32(record, kStatusOffset, QVXDIST_STATUS_CANCELED);
        const QVXDIST_DATETIME now = NowStamp();
        std::memcpy(record + kEndOffset, &now, sizeof now);
        return true;
    });
}

}  // namespace

// ---- entry points ----------------------------------------------------------

int QVXDIST_Initialize(int /*mode*/) {
    std::lock_guard lock(g_mutex);
    return g_store.Open(qvxdist::StorePath()) ? 1 : 0;
}

void QVXDIST_Uninitialize() {
    std::lock_guard lock(g_mutex);
    g_store.Uninitialize();
}

int QVXDIST_AddReserveArray(int pull, QVXDIST_RESERVE_DATA* records, int count) {
    return AddArray(pull, records, count);
}
int QVXDIST_AddInterruptArray(int pull, QVXDIST_INTERRUPT_DATA* records, int count) {
    return AddArray(pull, records, count);
}
int QVXDIST_AddCommandArray(int pull, QVXDIST_COMMAND_DATA* records, int count) {
    return AddArray(pull, records, count);
}

int QVXDIST_CancelReserveArray(int pull, int32_t* ids, int count) {
    return CancelArray(QVXDIST_TYPE_RESERVE, pull, ids, count);
}
int QVXDIST_CancelInterruptArray(int pull, int32_t* ids, int count) {
    return CancelArray(QVXDIST_TYPE_INTERRUPT, pull, ids, count);
}
int QVXDIST_CancelCommandArray(int pull, int32_t* ids, int count) {
    return CancelArray(QVXDIST_TYPE_COMMAND, pull, ids, count);
}

int QVXDIST_DeleteReserveArray(int pull, const int32_t* ids, int count) {
    return DeleteArray(QVXDIST_TYPE_RESERVE, pull, ids, count);
}
int QVXDIST_DeleteInterruptArray(int pull, const int32_t* ids, int count) {
    return DeleteArray(QVXDIST_TYPE_INTERRUPT, pull, ids, count);
}
int QVXDIST_DeleteCommandArray(int pull, const int32_t* ids, int count) {
    return DeleteArray(QVXDIST_TYPE_COMMAND, pull, ids, count);
}
int QVXDIST_DeleteCommandData(int pull, int32_t id) {
    bool existed = false;
    const bool committed = InWriteTransaction(
        [&](Store& store) { return store.Delete(QVXDIST_TYPE_COMMAND, Side(pull), id, &existed); });
    return committed && existed ? 1 : 0;
}

int QVXDIST_GetChangedReserveArray(int pull, QVXDIST_RESERVE_DATA* records, int max) {
    return GetChanged(pull, records, max);
}
int QVXDIST_GetChangedInterruptArray(int pull, QVXDIST_INTERRUPT_DATA* records, int max) {
    return GetChanged(pull, records, max);
}
int QVXDIST_GetChangedCommandArray(int pull, QVXDIST_COMMAND_DATA* records, int max) {
    return GetChanged(pull, records, max);
}
int QVXDIST_GetAllChangedReserveArray(QVXDIST_RESERVE_DATA* records, int max) {
    return GetAllChanged(records, max);
}
int QVXDIST_GetAllChangedInterruptArray(QVXDIST_INTERRUPT_DATA* records, int max) {
    return GetAllChanged(records, max);
}
int QVXDIST_GetAllChangedCommandArray(QVXDIST_COMMAND_DATA* records, int max) {
    return GetAllChanged(records, max);
}

int QVXDIST_FindReserveData(int pull, int32_t id, QVXDIST_RESERVE_DATA* record) {
    return Find(pull, id, record);
}
int QVXDIST_FindInterruptData(int pull, int32_t id, QVXDIST_INTERRUPT_DATA* record) {
    return Find(pull, id, record);
}
int QVXDIST_FindCommandData(int pull, int32_t id, QVXDIST_COMMAND_DATA* record) {
    return Find(pull, id, record);
}

int QVXDIST_EnumReserveData(int pull, int index, QVXDIST_RESERVE_DATA* record) {
    return Enum(pull, index, record);
}
int QVXDIST_EnumInterruptData(int pull, int index, QVXDIST_INTERRUPT_DATA* record) {
    return Enum(pull, index, record);
}
int QVXDIST_EnumCommandData(int pull, int index, QVXDIST_COMMAND_DATA* record) {
    return Enum(pull, index, record);
}

int QVXDIST_ForceCancelReserveData(int pull, int32_t id) {
    return ForceCancel(QVXDIST_TYPE_RESERVE, pull, id);
}
int QVXDIST_ForceCancelInterruptData(int pull, int32_t id) {
    return ForceCancel(QVXDIST_TYPE_INTERRUPT, pull, id);
}
int QVXDIST_ForceCancelCommandData(int pull, int32_t id) {
    return ForceCancel(QVXDIST_TYPE_COMMAND, pull, id);
}

int QVXDIST_ChangeStatus(int type, int pull, int32_t id, uint32_t from, uint32_t to,
                         const char* message) {
    return Modify(type, pull, id, true, [&](unsigned char* record) {
        uint32_t status = 0;
        std::memcpy(&status, record + kStatusOffset, sizeof status);
        if (status != from)
            return false;
        PutU32(record, kStatusOffset, to);
        const QVXDIST_DATETIME now = NowStamp();
        if (to == QVXDIST_STATUS_COMMUNICATING || to == QVXDIST_STATUS_BOOTING) {
            std::memcpy(record + kStartOffset, &now, sizeof now);
        }
        if (to == QVXDIST_STATUS_SUCCESS || to == QVXDIST_STATUS_ERROR ||
            to == QVXDIST_STATUS_CANCELED) {
            std::memcpy(record + kEndOffset, &now, sizeof now);
        }
        if (message) {
            char(&field)[256] = *reinterpret_cast<char(*)[256]>(record + kMessageOffset);
            qvxdist::SetTextCut(field, message);
        }
        return true;
    });
}

int QVXDIST_SetCommandViewerAnswered(int pull, int32_t id, uint32_t value) {
    return Modify(QVXDIST_TYPE_COMMAND, pull, id, false, [&](unsigned char* record) {
        PutU32(record, offsetof(QVXDIST_COMMAND_DATA, ViewerAnswered), value);
        return true;
    });
}

// ---- helpers ---------------------------------------------------------------

namespace qvxdist {

std::string StorePath() {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, true))
        return std::string();
    return os::JoinPath(folder, kStoreFileName);
}

OpenFailure StoreOpenFailure() {
    std::lock_guard lock(g_mutex);
    return g_store.Failure();
}

void SetBusyTimeoutForTest(int ms) {
    g_busyTimeoutMs = ms > 0 ? ms : kBusyTimeoutMs;
}

const char* StatusName(uint32_t status) {
    static const char* const names[] = {"WAITING", "COMMUNICATING", "SUCCESS", "CANCELED",
                                        "ERROR",   "CANCELING",     "BOOTING", "DELAY4SHUTTING"};
    return status < std::size(names) ? names[status] : "OTHER";
}

void LogRefusedText(const char* what, std::string_view text, size_t width) {
    os::LogError(std::string("[QVXDist] ") + (what ? what : "text") +
                 " does not fit its field of " + std::to_string(width) +
                 " bytes and is refused: " + std::string(text.substr(0, text.find('\0'))));
}

}  // namespace qvxdist
