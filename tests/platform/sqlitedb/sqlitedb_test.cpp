#include "sqlitedb/sqlitedb.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

class SqliteDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(tmp / "store.db",
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            1000));
        ASSERT_TRUE(db.Exec("CREATE TABLE t(v TEXT)"));
    }
    int64_t Rows() {
        sqlitedb::Stmt count(db, "SELECT COUNT(*) FROM t");
        return count.Step() == SQLITE_ROW ? count.ColumnInt(0) : -1;
    }
    bool Insert(const char* value) {
        sqlitedb::Stmt insert(db, "INSERT INTO t VALUES(?1)");
        return insert.Ok() && insert.Text(1, value).Run();
    }

    testsupport::TempFolder tmp;
    sqlitedb::Db db{"[test] "};
};

TEST_F(SqliteDbTest, AChangeStaysOnlyWhenCommitted) {
    struct Case {
        const char* name;
        bool commit;
        int64_t rows;
    } cases[] = {{"left without commit", false, 0}, {"committed", true, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(db.Exec("DELETE FROM t"));
        {
            sqlitedb::Transaction transaction(db);
            ASSERT_TRUE(transaction.Begin()) << c.name;
            ASSERT_TRUE(Insert("x")) << c.name;
            if (c.commit) {
                EXPECT_TRUE(transaction.Commit()) << c.name;
            }
        }
        EXPECT_EQ(Rows(), c.rows) << c.name;
        // The connection is free for the next transaction either way.
        sqlitedb::Transaction next(db);
        EXPECT_TRUE(next.Begin()) << c.name;
    }
}

TEST_F(SqliteDbTest, ABusyStoreFailsAtBeginAndValuesAreBound) {
    sqlitedb::Db other{"[other] "};
    ASSERT_TRUE(other.Open(tmp / "store.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, 0));
    sqlitedb::Transaction holder(db);
    ASSERT_TRUE(holder.Begin());
    sqlitedb::Transaction second(other);
    EXPECT_FALSE(second.Begin());
    EXPECT_FALSE(second.Commit()) << "nothing to commit";
    // A quote in a value is data, never SQL.
    ASSERT_TRUE(Insert("a'); DROP TABLE t; --"));
    ASSERT_TRUE(holder.Commit());
    sqlitedb::Stmt read(db, "SELECT v FROM t");
    ASSERT_EQ(read.Step(), SQLITE_ROW);
    EXPECT_EQ(read.ColumnText(0), "a'); DROP TABLE t; --");
}

// Only what the integrity check finds wrong, or a file that is no
// database, is damage; a lock another connection holds past the busy
// time-out says nothing of the file.
TEST_F(SqliteDbTest, TheIntegrityCheckTellsDamageFromALock) {
    const std::string damaged = tmp / "damaged.db";
    testsupport::WriteFile(damaged, testsupport::ReadFile(DAMAGED_STORE));
    const std::string foreign = tmp / "foreign.db";
    testsupport::WriteFile(foreign, std::string(4096, 'x'));
    sqlitedb::Db holder{"[holder] "};
    ASSERT_TRUE(holder.Open(tmp / "store.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, 0));
    ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE"));
    struct Case {
        std::string path;
        bool damaged;
        bool busy;
    } cases[] = {
        {damaged, true, false},
        {foreign, true, false},
        {tmp / "store.db", false, true},
        {tmp / "sound.db", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sqlitedb::Db checked{"[checked] "};
        ASSERT_TRUE(checked.Open(
            c.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, 50));
        const sqlitedb::IntegrityReport report = checked.CheckIntegrity(5);
        EXPECT_EQ(report.Damaged(), c.damaged) << report.errorText;
        EXPECT_EQ(report.Busy(), c.busy) << report.errorText;
    }
}

TEST_F(SqliteDbTest, AStatementThatCannotBePreparedStepsToMisuse) {
    sqlitedb::Stmt bad(db, "SELECT FROM nowhere");
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Step(), SQLITE_MISUSE);
    EXPECT_FALSE(bad.Run());
}

}  // namespace
