#include "sqlitedb/sqlitedb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// What a file's schema would run is found from the schema alone, before
// the integrity check reads a row (it would evaluate the expressions); a
// table of another shape is no such thing.
TEST_F(SqliteDbTest, TheCheckNamesWhatTheSchemaWouldRunBeforeReadingARow) {
    struct Case {
        const char* schema;
        const char* problem;  // nullptr: none
    } cases[] = {
        {"CREATE TABLE e(x); CREATE TRIGGER t AFTER INSERT ON e BEGIN DELETE FROM e; END",
         "the schema has a trigger \"t\""},
        {"CREATE VIEW v AS SELECT 1", "the schema has a view \"v\""},
        {"CREATE VIRTUAL TABLE f USING fts5(x)", "the schema has a virtual table \"f\""},
        {"CREATE TABLE e(x, g AS (x * 2))", "the schema has a generated column \"e.g\""},
        {"CREATE TABLE e(x, y DEFAULT (zeroblob(9)))",
         "the schema has a default of the column \"e.y\""},
        {"CREATE TABLE e(x); CREATE INDEX i ON e(length(x))",
         "the schema has an index on an expression \"i\""},
        {"CREATE TABLE e(x); CREATE INDEX i ON e(x) WHERE x > 0",
         "the schema has a partial index \"i\""},
        {"CREATE TABLE e(x CHECK (x > 0), y, UNIQUE(x, y)); CREATE INDEX i ON e(y)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        const std::string path = tmp / "schema.db";
        std::remove(path.c_str());
        sqlitedb::Db maker{"[maker] "};
        ASSERT_TRUE(maker.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0));
        ASSERT_TRUE(maker.Exec(c.schema));
        maker.Close();

        sqlitedb::Db checked{"[checked] "};
        ASSERT_TRUE(checked.Open(path, SQLITE_OPEN_READWRITE, 0));
        checked.RunNoSchemaCode();
        const sqlitedb::IntegrityReport report = checked.CheckIntegrity(5);
        EXPECT_EQ(report.error, SQLITE_OK) << report.errorText;
        if (c.problem) {
            EXPECT_EQ(report.problems, std::vector<std::string>{c.problem});
        } else {
            EXPECT_TRUE(report.problems.empty()) << report.problems[0];
        }
    }
}

// A connection that does not trust its file runs nothing of the schema even
// where it is used: no trigger fires, no CHECK is evaluated, and a view or
// virtual table cannot be read.
TEST_F(SqliteDbTest, AConnectionThatRunsNoSchemaCodeFiresNoTriggerAndChecksNoConstraint) {
    ASSERT_TRUE(
        db.Exec("CREATE TABLE c(x CHECK (x < 0)); CREATE TABLE log(x);"
                "CREATE TRIGGER t AFTER INSERT ON t BEGIN INSERT INTO log VALUES(1); END;"
                "CREATE VIEW v AS SELECT 1; CREATE VIRTUAL TABLE f USING fts5(x)"));
    db.Close();
    ASSERT_TRUE(db.Open(tmp / "store.db", SQLITE_OPEN_READWRITE, 0));
    db.RunNoSchemaCode();
    ASSERT_TRUE(Insert("x"));
    ASSERT_TRUE(db.Exec("INSERT INTO c VALUES(1)"));
    sqlitedb::Stmt log(db, "SELECT COUNT(*) FROM log");
    ASSERT_EQ(log.Step(), SQLITE_ROW);
    EXPECT_EQ(log.ColumnInt(0), 0);
    for (const char* read : {"SELECT * FROM v", "SELECT * FROM f"}) {
        sqlitedb::Stmt st(db, read);
        EXPECT_FALSE(st.Ok()) << read;
    }
}

// A store file edited by hand may carry a trigger or a view; a recursive
// one would keep a read or a write busy for ever. Our connections run
// neither: the write lands without the trigger, the view is refused.
TEST_F(SqliteDbTest, APlantedTriggerOrViewDoesNotRun) {
    const std::string planted = tmp / "planted.db";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(planted.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE t(v TEXT); CREATE TABLE fired(n INTEGER);"
                           "CREATE TRIGGER spin AFTER INSERT ON t BEGIN INSERT INTO fired "
                           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                           "LIMIT 3) SELECT n FROM c; END;"
                           "CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                           "SELECT n + 1 FROM c LIMIT 3) SELECT n FROM c;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    sqlitedb::Db store{"[planted] "};
    ASSERT_TRUE(store.Open(planted, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, 0));
    sqlitedb::Stmt insert(store, "INSERT INTO t VALUES('x')");
    ASSERT_TRUE(insert.Run());
    sqlitedb::Stmt fired(store, "SELECT COUNT(*) FROM fired");
    ASSERT_EQ(fired.Step(), SQLITE_ROW);
    EXPECT_EQ(fired.ColumnInt(0), 0);
    sqlitedb::Stmt view(store, "SELECT n FROM endless");
    EXPECT_FALSE(view.Ok());
}

// Only the objects the store's own statements make are its schema: a check,
// default or index expression added by hand could take minutes per row.
TEST_F(SqliteDbTest, ObjectsTheStoreDoesNotMakeAreNamed) {
    const char* own =
        "CREATE TABLE IF NOT EXISTS s(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " key TEXT NOT NULL UNIQUE, v TEXT NOT NULL DEFAULT '');";
    struct Case {
        const char* name;
        const char* sql;  // made by hand after the store's own statements
        const char* foreign;
    } cases[] = {
        {"the store's own", "", ""},
        {"statistics", "INSERT INTO s(key) VALUES('a'); ANALYZE;", ""},
        {"a trigger", "CREATE TRIGGER x AFTER INSERT ON s BEGIN SELECT 1; END;", "trigger \"x\""},
        {"an index of an expression", "CREATE INDEX e ON s(length(printf('%.*c', 9, v)));",
         "index \"e\""},
        {"a table of its own", "CREATE TABLE extra(a);", "table \"extra\""},
        {"its table made otherwise",
         "DROP TABLE s; CREATE TABLE s(id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL "
         "UNIQUE, v TEXT NOT NULL DEFAULT '' CHECK(length(printf('%.*c', 9, 'x')) > 0));",
         "table \"s\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / (std::string(c.name) + ".db");
        sqlitedb::Db store{"[store] "};
        ASSERT_TRUE(store.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0));
        ASSERT_TRUE(store.Exec(own));
        ASSERT_EQ(sqlite3_exec(store.Get(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(store.ForeignSchemaObject(own), c.foreign);
    }
    EXPECT_EQ(db.ForeignSchemaObject("CREATE TABLE t(v TEXT);"), "");
    EXPECT_EQ(db.ForeignSchemaObject("CREATE TABLE t(v INTEGER);"), "table \"t\"");
}

TEST_F(SqliteDbTest, AStatementThatCannotBePreparedStepsToMisuse) {
    sqlitedb::Stmt bad(db, "SELECT FROM nowhere");
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Step(), SQLITE_MISUSE);
    EXPECT_FALSE(bad.Run());
}

}  // namespace
