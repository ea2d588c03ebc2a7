#include "qvxdist/qvxdist.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/storelock.h"
#include "tests/support/testsupport.h"

namespace {

class QvxDistTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Opened()); }
    void TearDown() override { os::SetClockForTest({}); }

    // Adds one reserve record for the host on a side; its identifier.
    static int32_t AddReserve(int pull, const std::string& host) {
        QVXDIST_RESERVE_DATA r{};
        EXPECT_TRUE(qvxdist::SetText(r.HostKey, host, "host key"));
        EXPECT_EQ(QVXDIST_AddReserveArray(pull, &r, 1), 1);
        return r.Id;
    }

    static std::vector<QVXDIST_RESERVE_DATA> FetchReserve(int pull, int max) {
        std::vector<QVXDIST_RESERVE_DATA> records(size_t(max), QVXDIST_RESERVE_DATA{});
        const int n = QVXDIST_GetChangedReserveArray(pull, records.data(), max);
        records.resize(size_t(n));
        return records;
    }

    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
};

std::vector<std::string> g_errors;

TEST(QvxDistText, HostKeysAndPathsThatDoNotFitAreRefusedAndLoggedNeverCut) {
    g_errors.clear();
    os::SetLogSink([](os::LogLevel level, const std::string& message) {
        if (level == os::LogLevel::kError)
            g_errors.push_back(message);
    });
    char field[32];
    std::memset(field, 'x', sizeof field);
    EXPECT_TRUE(qvxdist::SetText(field, std::string(31, 'a'), "host key"));
    EXPECT_EQ(qvxdist::GetText(field), std::string(31, 'a'));
    EXPECT_TRUE(g_errors.empty());
    EXPECT_FALSE(qvxdist::SetText(field, std::string(32, 'b'), "host key"));
    EXPECT_EQ(qvxdist::GetText(field), std::string(31, 'a')) << "a refused text leaves the field";
    os::SetLogSink(nullptr);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("host key does not fit its field of 32 bytes"), std::string::npos)
        << g_errors[0];
}

TEST(QvxDistText, CutTextsEndOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::string expected;  // in a field of 8 bytes (7 and the terminator)
    } cases[] = {
        {"abcdefghij", "abcdefg"},
        {"abcdef\xC3\xA9", "abcdef"},                      // 2-byte character across the limit
        {"ab\xE6\x97\xA5\xE6\x9C\xAC", "ab\xE6\x97\xA5"},  // 日本: the second does not fit
        {"abcdefg", "abcdefg"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        char field[8];
        qvxdist::SetTextCut(field, c.text);
        EXPECT_EQ(qvxdist::GetText(field), c.expected) << c.text;
    }
}

TEST_F(QvxDistTest, AddWritesEachElementItsOwnIdentifierPerTypeAndSide) {
    std::vector<QVXDIST_RESERVE_DATA> pull(2, QVXDIST_RESERVE_DATA{});
    ASSERT_TRUE(qvxdist::SetText(pull[0].HostKey, "@viewer-a", "host key"));
    ASSERT_TRUE(qvxdist::SetText(pull[1].HostKey, "@viewer-b", "host key"));
    pull[1].Status = 99;  // whatever the caller left, a new entry waits
    ASSERT_EQ(QVXDIST_AddReserveArray(1, pull.data(), 2), 1);
    EXPECT_GT(pull[0].Id, 0);
    EXPECT_NE(pull[0].Id, pull[1].Id);

    QVXDIST_RESERVE_DATA found{};
    ASSERT_EQ(QVXDIST_FindReserveData(1, pull[1].Id, &found), 1);
    EXPECT_EQ(qvxdist::GetText(found.HostKey), "@viewer-b");
    EXPECT_EQ(found.Status, QVXDIST_STATUS_WAITING);
    EXPECT_EQ(QVXDIST_FindReserveData(0, pull[1].Id, &found), 0) << "sides are kept apart";
    EXPECT_EQ(QVXDIST_FindInterruptData(1, pull[1].Id, nullptr), 0);

    QVXDIST_COMMAND_DATA command{};
    command.CommandClass = 3;
    command.Value = 1;
    ASSERT_TRUE(qvxdist::SetText(command.CommandText, "power on", "command text"));
    ASSERT_TRUE(qvxdist::SetText(command.ResultFolder, std::string(519, 'f'), "folder"));
    ASSERT_TRUE(qvxdist::SetText(command.HostKey, std::string(31, 'h'), "host key"));
    ASSERT_EQ(QVXDIST_AddCommandArray(0, &command, 1), 1);
    QVXDIST_COMMAND_DATA back{};
    ASSERT_EQ(QVXDIST_FindCommandData(0, command.Id, &back), 1);
    EXPECT_EQ(std::memcmp(&back, &command, sizeof back), 0) << "every byte is kept";

    EXPECT_EQ(QVXDIST_AddInterruptArray(0, nullptr, 0), 1) << "an empty side succeeds";
}

TEST_F(QvxDistTest, IdentifiersAreNeverReusedAcrossSidesAfterDeleteOrRestart) {
    const int32_t pull = AddReserve(1, "@v");
    const int32_t first = AddReserve(0, "host1");
    EXPECT_NE(first, pull) << "a panel that changes side never meets its old identifier";
    ASSERT_EQ(QVXDIST_DeleteReserveArray(0, &first, 1), 1);
    const int32_t second = AddReserve(0, "host1");
    EXPECT_GT(second, first);
    ASSERT_EQ(QVXDIST_DeleteReserveArray(0, &second, 1), 1);
    QVXDIST_Uninitialize();
    ASSERT_EQ(QVXDIST_Initialize(1), 1);
    EXPECT_GT(AddReserve(0, "host1"), second);
}

// A store edited by hand or damaged: its count of identifiers lies behind
// its entries, or below zero.
TEST_F(QvxDistTest, ADamagedIdentifierCountNeverHandsOutOneInUseOrBelowOne) {
    const int32_t kept = AddReserve(1, "@v");
    AddReserve(0, "host1");
    QVXDIST_Uninitialize();
    for (const char* count : {"-7", "0"}) {
        SCOPED_TRACE(count);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(qvxdist::StorePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (std::string("UPDATE last_ids SET last_id = ") + count).c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        const int32_t added = AddReserve(0, "host2");
        EXPECT_GT(added, kept + 1);
        QVXDIST_RESERVE_DATA r{};
        ASSERT_EQ(QVXDIST_FindReserveData(1, kept, &r), 1);
        EXPECT_STREQ(r.HostKey, "@v") << "the entry in use keeps its identifier to itself";
        QVXDIST_Uninitialize();
    }
}

TEST_F(QvxDistTest, AStoreWhoseTablesHaveAnotherShapeRefusesCallsWithoutCrashing) {
    QVXDIST_Uninitialize();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((qvxdist::StorePath() + suffix).c_str());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(qvxdist::StorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE entries(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(QVXDIST_Initialize(1), 1);
    QVXDIST_RESERVE_DATA r{};
    ASSERT_TRUE(qvxdist::SetText(r.HostKey, "host1", "host key"));
    EXPECT_EQ(QVXDIST_AddReserveArray(0, &r, 1), 0);
    EXPECT_EQ(QVXDIST_FindReserveData(0, 1, &r), 0);
    EXPECT_EQ(QVXDIST_EnumReserveData(0, 1, &r), 0);
}

// Collects the ERROR lines of the store for the scope of the object.
class ErrorLines {
public:
    ErrorLines() {
        g_errors.clear();
        os::SetLogSink([](os::LogLevel level, const std::string& message) {
            if (level == os::LogLevel::kError)
                g_errors.push_back(message);
        });
    }
    ~ErrorLines() { os::SetLogSink(nullptr); }
    const std::vector<std::string>& Lines() const { return g_errors; }
};

// A store whose table holds rows out of order and whose unique index misses
// a row takes an add it cannot find again: it is refused when it opens,
// said so once in the log, and left byte for byte as it was, its side files
// not made; no later call opens it again.
TEST_F(QvxDistTest, ADamagedStoreIsRefusedOnceForTheRunAndKeptAsItWas) {
    const std::string path = qvxdist::StorePath();
    const std::string damaged = testsupport::ReadFile(DAMAGED_STORE);
    QVXDIST_Uninitialize();
    for (const char* suffix : {"-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    testsupport::WriteFile(path, damaged);
    ErrorLines errors;
    EXPECT_EQ(QVXDIST_Initialize(1), 0);
    EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);
    QVXDIST_RESERVE_DATA r{};
    ASSERT_TRUE(qvxdist::SetText(r.HostKey, "host1", "host key"));
    for (int i = 0; i < 40; ++i) {
        QVXDIST_RESERVE_DATA found{};
        EXPECT_EQ(
            i % 2 ? QVXDIST_FindReserveData(1, 1, &found) : QVXDIST_EnumReserveData(0, 1, &found),
            0);
    }
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(1, nullptr, 0), 0);
    EXPECT_EQ(QVXDIST_AddReserveArray(1, &r, 1), 0);
    EXPECT_EQ(r.Id, 0);
    EXPECT_EQ(QVXDIST_Initialize(1), 0) << "refused for the run";
    EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);

    EXPECT_EQ(testsupport::ReadFile(path), damaged) << "kept for inspection";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(os::PathExists(path + suffix)) << suffix;
    }
    ASSERT_EQ(errors.Lines().size(), 1u) << "one line, not one per call";
    EXPECT_NE(errors.Lines()[0].find("is damaged and is not used"), std::string::npos)
        << errors.Lines()[0];
    EXPECT_NE(errors.Lines()[0].find("Rowid 3 out of order"), std::string::npos)
        << errors.Lines()[0];

    // Moved aside, it is another file: the next call starts an empty store.
    ASSERT_EQ(std::rename(path.c_str(), (path + ".damaged").c_str()), 0);
    EXPECT_EQ(QVXDIST_AddReserveArray(1, &r, 1), 1);
    EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kNone);
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), damaged);
}

// A damaged store in WAL mode, its last writes still in the log beside it:
// looking at it must not move the log into the file nor remove it.
TEST_F(QvxDistTest, ADamagedStoreWithItsLogBesideItKeepsBoth) {
    const std::string path = qvxdist::StorePath();
    QVXDIST_Uninitialize();
    for (const char* suffix : {"-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    testsupport::WriteFile(path, testsupport::ReadFile(DAMAGED_STORE));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "CREATE TABLE later(x); INSERT INTO later VALUES(1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Left as a program that ended without closing leaves it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_close(db);
    }
    const std::string file = testsupport::ReadFile(path);
    const std::string log = testsupport::ReadFile(path + "-wal");
    ASSERT_FALSE(log.empty());
    ErrorLines errors;
    EXPECT_EQ(QVXDIST_Initialize(1), 0);
    EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);
    EXPECT_TRUE(testsupport::ReadFile(path) == file) << "the log was moved into the file";
    EXPECT_TRUE(testsupport::ReadFile(path + "-wal") == log) << "the log was changed or removed";
}

// Runs sql on the store as a program that then ends without closing it:
// its writes stay in the log beside the file, with the log's index.
void WriteAndLeaveLog(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_close(db);
}

// A new store of many entries, closed; the path of its file.
std::string StoreOfManyEntries() {
    const std::string path = qvxdist::StorePath();
    QVXDIST_Uninitialize();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    std::vector<QVXDIST_RESERVE_DATA> records(400, QVXDIST_RESERVE_DATA{});
    for (QVXDIST_RESERVE_DATA& r : records) {
        qvxdist::SetText(r.HostKey, "host1", "host key");
        qvxdist::SetTextCut(r.RequestedName, std::string(255, 'n'));
    }
    EXPECT_EQ(QVXDIST_AddReserveArray(0, records.data(), int(records.size())), 1);
    QVXDIST_Uninitialize();
    return path;
}

// A store in WAL mode cut to half, alone or with the log and index of a
// writer that was killed: the check that refuses it leaves no file of its
// own beside it, and the file and the side files it found stay byte for
// byte.
TEST_F(QvxDistTest, ARefusedStoreLeavesNothingBesideItAndWhatItFoundAsItWas) {
    for (const bool killedWriter : {false, true}) {
        SCOPED_TRACE(killedWriter ? "with a killed writer's log" : "alone");
        const std::string path = StoreOfManyEntries();
        if (killedWriter) {
            WriteAndLeaveLog(path, "UPDATE entries SET status = 1 WHERE id % 9 = 0");
        }
        ASSERT_EQ(truncate(path.c_str(), os::FileSize(path) / 2), 0);
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::vector<std::string> files = testsupport::ListFolder(folder);
        std::vector<std::string> bytes;
        for (const std::string& name : files) {
            bytes.push_back(testsupport::ReadFile(folder + "/" + name));
        }
        ErrorLines errors;
        EXPECT_EQ(QVXDIST_Initialize(1), 0);
        EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);
        EXPECT_EQ(QVXDIST_Initialize(1), 0) << "refused for the run";
        ASSERT_EQ(errors.Lines().size(), 1u) << "checked once";
        EXPECT_NE(errors.Lines()[0].find("is damaged and is not used"), std::string::npos)
            << errors.Lines()[0];
        ASSERT_EQ(testsupport::ListFolder(folder), files) << "a side file was made or removed";
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_TRUE(testsupport::ReadFile(folder + "/" + files[i]) == bytes[i]) << files[i];
        }
    }
}

// The log of a writer that was killed holds good copies of every page that
// is damaged in the file: the store is sound as SQLite reads it, and opens.
TEST_F(QvxDistTest, AStoreWhoseDamagedPagesHaveGoodCopiesInItsLogOpens) {
    const std::string path = StoreOfManyEntries();
    QVXDIST_RESERVE_DATA first{};
    {
        fakes::ScopedStore reopened;
        ASSERT_EQ(QVXDIST_EnumReserveData(0, 1, &first), 1);
    }
    WriteAndLeaveLog(path, "VACUUM");  // every page goes into the log
    std::string file = testsupport::ReadFile(path);
    const size_t pageSize = 4096;
    ASSERT_GT(file.size(), 4 * pageSize);
    // The header of the first page stays: it says the store keeps a log.
    std::fill(file.begin() + pageSize, file.end(), '\xA5');
    testsupport::WriteFile(path, file);
    {
        // Without its log the file is damaged.
        testsupport::TempFolder alone;
        testsupport::WriteFile(alone / "copy.db", file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((alone / "copy.db").c_str(), &db), SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "SELECT COUNT(*) FROM entries", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(QVXDIST_Initialize(1), 1);
    QVXDIST_RESERVE_DATA found{};
    ASSERT_EQ(QVXDIST_FindReserveData(0, first.Id, &found), 1);
    EXPECT_EQ(std::memcmp(&found, &first, sizeof found), 0);
}

// An empty file where the store stood (a crash right after it was made
// leaves one too) is a new store, and the log says what was lost; an empty
// file beside a log that holds writes is damaged, and the log is kept.
TEST_F(QvxDistTest, AnEmptyStoreFileStartsANewStoreWithALogLineUnlessALogHoldsWrites) {
    for (const bool withLog : {false, true}) {
        SCOPED_TRACE(withLog ? "with a log" : "alone");
        const std::string path = StoreOfManyEntries();
        std::string log;
        if (withLog) {
            WriteAndLeaveLog(path, "DELETE FROM entries WHERE id = 1");
            log = testsupport::ReadFile(path + "-wal");
            ASSERT_FALSE(log.empty());
        }
        testsupport::WriteFile(path, "");
        ErrorLines errors;
        ASSERT_EQ(QVXDIST_Initialize(1), withLog ? 0 : 1);
        ASSERT_EQ(errors.Lines().size(), 1u);
        if (withLog) {
            EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);
            EXPECT_NE(errors.Lines()[0].find("is empty (0 bytes) while its write-ahead log"),
                      std::string::npos)
                << errors.Lines()[0];
            EXPECT_TRUE(testsupport::ReadFile(path + "-wal") == log);
            EXPECT_EQ(testsupport::ReadFile(path), "");
        } else {
            EXPECT_NE(errors.Lines()[0].find("\"" + path +
                                             "\" was empty (0 bytes); a new store is started"),
                      std::string::npos)
                << errors.Lines()[0];
            EXPECT_EQ(AddReserve(0, "host1"), 1) << "identifiers start again";
        }
        QVXDIST_Uninitialize();
    }
}

// A schema that runs code of its own is no store of ours (a trigger that
// empties the entries would lose every add), nor is one with a table wider
// than any of ours, which every connection would read in full: both are
// refused before any row is read.
TEST_F(QvxDistTest, AStoreWhoseSchemaRunsCodeOrIsTooWideIsRefused) {
    std::string wide = "CREATE TABLE wide(c0";
    for (int i = 1; i < 40; ++i) {
        wide += ", c" + std::to_string(i);
    }
    wide += ")";
    const struct {
        std::string schema;
        const char* named;
    } cases[] = {
        {"CREATE TRIGGER lose AFTER INSERT ON entries BEGIN DELETE FROM entries; END",
         "the schema has a trigger \"lose\""},
        {wide, "too many columns on wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const std::string path = StoreOfManyEntries();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string before = testsupport::ReadFile(path);
        ErrorLines errors;
        EXPECT_EQ(QVXDIST_Initialize(1), 0);
        EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kDamaged);
        ASSERT_EQ(errors.Lines().size(), 1u);
        EXPECT_NE(errors.Lines()[0].find(c.named), std::string::npos) << errors.Lines()[0];
        EXPECT_TRUE(testsupport::ReadFile(path) == before);
    }
}

// A sound store that another program holds locked past the busy time-out
// is in use, not damaged: it is said so in those words, left as it was,
// and the first call after the lock is gone uses it.
TEST_F(QvxDistTest, AStoreLockedByAnotherConnectionIsInUseNotDamagedAndTriedAgain) {
    const int32_t kept = AddReserve(0, "host1");
    QVXDIST_Uninitialize();
    const std::string path = qvxdist::StorePath();
    // Read before the lock is taken: closing any descriptor of the file
    // would drop this process's lock on it.
    const std::string before = testsupport::ReadFile(path);
    testsupport::StoreLock other(path);
    ASSERT_TRUE(other.Held());
    qvxdist::SetBusyTimeoutForTest(200);
    {
        ErrorLines errors;
        EXPECT_EQ(QVXDIST_Initialize(1), 0);
        EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kBusy);
        QVXDIST_RESERVE_DATA r{};
        EXPECT_EQ(QVXDIST_FindReserveData(0, kept, &r), 0) << "still locked";
        ASSERT_EQ(errors.Lines().size(), 2u) << "one line per try";
        for (const std::string& line : errors.Lines()) {
            EXPECT_NE(line.find("is in use: another program held it locked for longer than 200 ms"),
                      std::string::npos)
                << line;
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        }
    }
    other.Release();
    EXPECT_EQ(testsupport::ReadFile(path), before);
    QVXDIST_RESERVE_DATA r{};
    EXPECT_EQ(QVXDIST_FindReserveData(0, kept, &r), 1) << "a lock passes";
    EXPECT_EQ(qvxdist::GetText(r.HostKey), "host1");
    EXPECT_EQ(qvxdist::StoreOpenFailure(), qvxdist::OpenFailure::kNone);
    qvxdist::SetBusyTimeoutForTest(0);
}

TEST_F(QvxDistTest, AnArrayWithAnUnterminatedTextIsRefusedWhole) {
    std::vector<QVXDIST_INTERRUPT_DATA> records(2, QVXDIST_INTERRUPT_DATA{});
    std::memset(records[1].Package, 'p', sizeof records[1].Package);
    EXPECT_EQ(QVXDIST_AddInterruptArray(0, records.data(), 2), 0);
    EXPECT_EQ(records[0].Id, 0);
    QVXDIST_INTERRUPT_DATA any{};
    EXPECT_EQ(QVXDIST_EnumInterruptData(0, 1, &any), 0) << "nothing of the array was added";
}

TEST_F(QvxDistTest, ChangedListIsPerSideAndAFetchRemovesOnlyWhatItReturns) {
    const int32_t a = AddReserve(1, "@a");
    const int32_t b = AddReserve(1, "@b");
    const int32_t c = AddReserve(1, "@c");
    const int32_t push = AddReserve(0, "host");
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(1, nullptr, 0), 0) << "adding is no change";

    for (int32_t id : {b, a, c}) {
        ASSERT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_RESERVE, 1, id, QVXDIST_STATUS_WAITING,
                                       QVXDIST_STATUS_COMMUNICATING, nullptr),
                  1);
    }
    // A second change of b keeps its place and gives its latest record.
    ASSERT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_RESERVE, 1, b, QVXDIST_STATUS_COMMUNICATING,
                                   QVXDIST_STATUS_SUCCESS, nullptr),
              1);
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(1, nullptr, 0), 3);
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(0, nullptr, 0), 0);

    auto first = FetchReserve(1, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Id, b);
    EXPECT_EQ(first[0].Status, QVXDIST_STATUS_SUCCESS);
    EXPECT_EQ(first[1].Id, a);
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(1, nullptr, 0), 1);
    auto rest = FetchReserve(1, 5);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].Id, c);
    EXPECT_TRUE(FetchReserve(1, 5).empty());

    // A deleted entry takes its pending notice with it.
    ASSERT_EQ(QVXDIST_ForceCancelReserveData(0, push), 1);
    ASSERT_EQ(QVXDIST_DeleteReserveArray(0, &push, 1), 1);
    EXPECT_EQ(QVXDIST_GetChangedReserveArray(0, nullptr, 0), 0);
}

TEST_F(QvxDistTest, GetAllChangedTakesBothSidesPullFirst) {
    const int32_t push = AddReserve(0, "host");
    const int32_t pull = AddReserve(1, "@v");
    QVXDIST_ForceCancelReserveData(0, push);
    QVXDIST_ForceCancelReserveData(1, pull);
    EXPECT_EQ(QVXDIST_GetAllChangedReserveArray(nullptr, 0), 2);
    QVXDIST_RESERVE_DATA records[3]{};
    ASSERT_EQ(QVXDIST_GetAllChangedReserveArray(records, 3), 2);
    EXPECT_EQ(qvxdist::GetText(records[0].HostKey), "@v");
    EXPECT_EQ(qvxdist::GetText(records[1].HostKey), "host");
    EXPECT_EQ(QVXDIST_GetAllChangedReserveArray(nullptr, 0), 0);

    // A pull side that fills the array leaves the push side waiting and
    // uncounted in the result.
    QVXDIST_ForceCancelReserveData(0, AddReserve(0, "host2"));
    QVXDIST_ForceCancelReserveData(1, AddReserve(1, "@v2"));
    ASSERT_EQ(QVXDIST_GetAllChangedReserveArray(records, 1), 1);
    EXPECT_EQ(qvxdist::GetText(records[0].HostKey), "@v2");
    EXPECT_EQ(QVXDIST_GetAllChangedReserveArray(nullptr, 0), 1);
}

TEST_F(QvxDistTest, EveryKindKeepsEveryByteOfItsRecord) {
    // Every byte set, texts to their full width, so a record that comes back
    // differs wherever a byte was lost or moved.
    auto roundTrip = [](auto record, auto add, auto find, auto... texts) {
        using R = decltype(record);
        auto* bytes = reinterpret_cast<unsigned char*>(&record);
        for (size_t i = 0; i < sizeof record; ++i)
            bytes[i] = static_cast<unsigned char>(0x21 + i % 90);
        (((record.*texts)[sizeof(record.*texts) - 1] = '\0'), ...);
        ASSERT_EQ(add(1, &record, 1), 1);
        R back{};
        ASSERT_EQ(find(1, record.Id, &back), 1);
        EXPECT_EQ(std::memcmp(&back, &record, sizeof back), 0) << sizeof(R);
    };
    using Rs = QVXDIST_RESERVE_DATA;
    using In = QVXDIST_INTERRUPT_DATA;
    using Cm = QVXDIST_COMMAND_DATA;
    roundTrip(Rs{}, QVXDIST_AddReserveArray, QVXDIST_FindReserveData, &Rs::Tag, &Rs::HostKey,
              &Rs::Message, &Rs::RequestedName, &Rs::Package, &Rs::ContentsFolder);
    roundTrip(In{}, QVXDIST_AddInterruptArray, QVXDIST_FindInterruptData, &In::Tag, &In::HostKey,
              &In::Message, &In::RequestedName, &In::Package, &In::ContentsFolder);
    roundTrip(Cm{}, QVXDIST_AddCommandArray, QVXDIST_FindCommandData, &Cm::Tag, &Cm::HostKey,
              &Cm::Message, &Cm::ResultFolder, &Cm::CommandText);
}

TEST_F(QvxDistTest, CancelTakesOnlyWaitingEntriesAndReportsThemAsCanceled) {
    const int32_t waiting = AddReserve(0, "w");
    const int32_t running = AddReserve(0, "r");
    const int32_t alreadyCanceled = AddReserve(0, "c");
    ASSERT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_RESERVE, 0, running, QVXDIST_STATUS_WAITING,
                                   QVXDIST_STATUS_COMMUNICATING, nullptr),
              1);
    ASSERT_EQ(QVXDIST_ForceCancelReserveData(0, alreadyCanceled), 1);
    FetchReserve(0, 10);

    int32_t ids[] = {waiting, running, alreadyCanceled, 424242};
    EXPECT_EQ(QVXDIST_CancelReserveArray(0, ids, 4), 0);
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(ids[1], running) << "an entry being carried out is refused";
    EXPECT_EQ(ids[2], -1);
    EXPECT_EQ(ids[3], 424242) << "an unknown identifier is not cancelled";

    auto changed = FetchReserve(0, 10);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Id, waiting);
    EXPECT_EQ(changed[0].Status, QVXDIST_STATUS_CANCELED);
    EXPECT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_RESERVE, 0, waiting, QVXDIST_STATUS_WAITING,
                                   QVXDIST_STATUS_COMMUNICATING, nullptr),
              0)
        << "the distributor cannot start a cancelled entry";

    // A forced cancel works whatever the status and is reported too.
    EXPECT_EQ(QVXDIST_ForceCancelReserveData(0, running), 1);
    changed = FetchReserve(0, 10);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Status, QVXDIST_STATUS_CANCELED);
    EXPECT_EQ(QVXDIST_ForceCancelReserveData(0, 99999), 0);
}

TEST_F(QvxDistTest, StatusChangesStampDatesAndKeepMessagesWhole) {
    os::SetClockForTest(
        [] { return os::Clock::from_time_t(os::DateTime(2026, 3, 4, 5, 6, 7).ToTimeT()); });
    QVXDIST_COMMAND_DATA command{};
    command.CommandClass = 1;
    ASSERT_EQ(QVXDIST_AddCommandArray(1, &command, 1), 1);
    ASSERT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_COMMAND, 1, command.Id, QVXDIST_STATUS_WAITING,
                                   QVXDIST_STATUS_COMMUNICATING, nullptr),
              1);
    os::SetClockForTest(
        [] { return os::Clock::from_time_t(os::DateTime(2026, 3, 4, 5, 9, 0).ToTimeT()); });
    const std::string message = std::string(254, 'e') + "\xE6\x97\xA5";  // 257 bytes
    ASSERT_EQ(
        QVXDIST_ChangeStatus(QVXDIST_TYPE_COMMAND, 1, command.Id, QVXDIST_STATUS_COMMUNICATING,
                             QVXDIST_STATUS_ERROR, message.c_str()),
        1);
    ASSERT_EQ(QVXDIST_SetCommandViewerAnswered(1, command.Id, 1), 1);
    QVXDIST_COMMAND_DATA got{};
    ASSERT_EQ(QVXDIST_GetChangedCommandArray(1, &got, 1), 1);
    EXPECT_EQ(got.Status, QVXDIST_STATUS_ERROR);
    EXPECT_EQ(got.StartDate.Minute, 6u);
    EXPECT_EQ(got.StartDate.Second, 7u);
    EXPECT_EQ(got.EndDate.Year, 2026u);
    EXPECT_EQ(got.EndDate.Minute, 9u);
    EXPECT_EQ(qvxdist::GetText(got.Message), std::string(254, 'e'));
    EXPECT_EQ(got.ViewerAnswered, 1u);
    EXPECT_EQ(std::string(qvxdist::StatusName(got.Status)), "ERROR");
    EXPECT_EQ(std::string(qvxdist::StatusName(12)), "OTHER");
}

TEST_F(QvxDistTest, EnumWalksASideFromOneInIdentifierOrder) {
    const int32_t a = AddReserve(1, "@a");
    AddReserve(0, "push");
    const int32_t b = AddReserve(1, "@b");
    QVXDIST_RESERVE_DATA r{};
    EXPECT_EQ(QVXDIST_EnumReserveData(1, 0, &r), 0);
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 1, &r), 1);
    EXPECT_EQ(r.Id, a);
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 2, &r), 1);
    EXPECT_EQ(r.Id, b);
    EXPECT_EQ(QVXDIST_EnumReserveData(1, 3, &r), 0);

    // A walk continues where the last step ended; any other index, side or
    // type counts from the start again.
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 1, &r), 1);
    QVXDIST_INTERRUPT_DATA i{};
    EXPECT_EQ(QVXDIST_EnumInterruptData(1, 2, &i), 0);
    ASSERT_EQ(QVXDIST_EnumReserveData(0, 1, &r), 1);
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 2, &r), 1);
    EXPECT_EQ(r.Id, b);
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 2, &r), 1);
    EXPECT_EQ(r.Id, b) << "the same index again";
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 1, &r), 1);
    EXPECT_EQ(r.Id, a);

    // After a deletion the indexes count what is left.
    const int32_t c = AddReserve(1, "@c");
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 1, &r), 1);
    ASSERT_EQ(QVXDIST_DeleteReserveArray(1, &a, 1), 1);
    ASSERT_EQ(QVXDIST_EnumReserveData(1, 2, &r), 1);
    EXPECT_EQ(r.Id, c);
}

TEST_F(QvxDistTest, DeleteCommandDataTellsWhetherTheEntryExisted) {
    QVXDIST_COMMAND_DATA command{};
    ASSERT_EQ(QVXDIST_AddCommandArray(0, &command, 1), 1);
    EXPECT_EQ(QVXDIST_DeleteCommandData(1, command.Id), 0) << "other side";
    EXPECT_EQ(QVXDIST_DeleteCommandData(0, command.Id), 1);
    EXPECT_EQ(QVXDIST_DeleteCommandData(0, command.Id), 0);
}

TEST_F(QvxDistTest, ProcessesAddingAtOnceGetDistinctIdentifiers) {
    constexpr int kPerProcess = 300;
    std::vector<std::pair<pid_t, FILE*>> children;
    for (int i = 0; i < 2; ++i) {
        const std::string cmd = testsupport::HelperPath("qvxdist_test_helper") + " add 1 " +
                                std::to_string(kPerProcess) + " 3";
        FILE* out = popen(cmd.c_str(), "r");
        ASSERT_NE(out, nullptr);
        children.emplace_back(0, out);
    }
    std::set<int32_t> ids;
    for (int i = 0; i < kPerProcess; ++i)
        ids.insert(AddReserve(1, "@here"));
    for (auto& [pid, out] : children) {
        int id = 0;
        int n = 0;
        while (std::fscanf(out, "%d", &id) == 1) {
            ids.insert(id);
            ++n;
        }
        EXPECT_EQ(pclose(out), 0);
        EXPECT_EQ(n, kPerProcess);
    }
    EXPECT_EQ(ids.size(), size_t(3 * kPerProcess));
}

}  // namespace
