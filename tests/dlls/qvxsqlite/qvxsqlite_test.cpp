/*
 * Drives the viewer database library both through its C-style QVXSQLITE calls and through the
 * ViewerReader class. Tests in the fixture start from a freshly migrated database in a temporary
 * folder of their own, while the two "Missing" tests start with no file at all. Writes go through
 * the library, and results come back through its getters, through the reader, or through Query,
 * which copies a raw table result into strings. Direct SQLite connections appear where a test has
 * to act as another program using the same file.
 */
#include "qvxsqlite/qvxsqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/datetime.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::TempFolder;

// The rows of a table query as texts, row 0 the column names.
struct Table {
    bool ok = false;
    // Counts data rows without the header, so a successful query leaves rows + 1 entries in cells
    // and the first viewer is cells[1]. After a failed query cells stays empty, so check ok and
    // rows before indexing.
    int rows = 0;
    int cols = 0;
    std::vector<std::vector<std::string>> cells;
};

// Copies everything out of the library's table, so the caller has nothing to free. A null
// condition selects the whole table.
Table Query(const std::string& db, const char* columns, const char* condition) {
    Table t;
    char** raw = nullptr;
    t.ok =
        QVXSQLITE_GetViewerInfoTable(db.c_str(), &raw, &t.rows, &t.cols, columns, condition) != 0;
    if (t.ok) {
        // The bound is inclusive because the header occupies row 0 of the flat array. With 2 rows
        // and 3 columns there are 9 texts, and column 1 of the last row is raw[2 * 3 + 1], that is
        // raw[7].
        for (int r = 0; r <= t.rows; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < t.cols; ++c)
                row.push_back(raw[r * t.cols + c]);
            t.cells.push_back(row);
        }
        QVXSQLITE_FreeViewerInfoTable(raw);
    }
    return t;
}

// The condition the acceptance dialog writes: the ID as a quoted literal in
// which every quote is doubled.
std::string ConditionFor(const std::string& id) {
    std::string lit;
    // For @o'brien the result is viewerid='@o''brien', which SQL reads back as the single original
    // quote.
    for (char c : id) {
        lit += c;
        if (c == '\'')
            lit += '\'';
    }
    return "viewerid='" + lit + "'";
}

class ViewerInfo : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a database
    // that was not migrated.
    void SetUp() override { ASSERT_TRUE(QVXSQLITE_MigrateDB(db.c_str())); }
    TempFolder dir;
    // Must stay declared after dir, since its initializer uses it and members are initialized in
    // declaration order.
    std::string db = dir / "ViewerInfo.db";
};

TEST_F(ViewerInfo, TheDatabaseIsPrivateAndMigratesTwiceWithoutHarm) {
    struct stat st {};
    ASSERT_EQ(stat(db.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A row has to exist before the second migration, otherwise a migration that emptied the table
    // would go unnoticed.
    ASSERT_TRUE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@a", "2", "", "", "", ""));
    EXPECT_TRUE(QVXSQLITE_MigrateDB(db.c_str()));
    EXPECT_EQ(Query(db, "viewerid", nullptr).rows, 1) << "migrating again keeps the rows";
}

TEST_F(ViewerInfo, TheMigratedFileKeepsTheSharedJournalMode) {
    // Other programs open the file with no pragma of their own: the mode must
    // be stored in the file itself.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    // The text belongs to the statement, so it is compared before this call. The statement goes
    // before the connection, because sqlite3_close refuses to close while one is still open.
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(ViewerInfo, AViewerIdHoldingQuotesAndSqlReadsOnlyItsOwnRow) {
    // Pasted in without doubling its quotes, "@a' OR '1'='1" would match every row. "@a" is also
    // the beginning of that ID, so a lookup that stopped at the first quote would find the wrong
    // viewer.
    const std::vector<std::string> ids = {
        "@plain", "@o'brien", "@a' OR '1'='1", "@x'); DROP TABLE viewerinfo;--", "@''", "@a"};
    for (size_t i = 0; i < ids.size(); ++i) {
        // The quotes around the address and the user name are part of the values. The account is
        // expected back with them, so the library must store them as plain characters.
        ASSERT_TRUE(QVXSQLITE_SetRequestForAcceptance(
            db.c_str(), ids[i].c_str(), "1", ("'00AA0000000" + std::to_string(i) + "'").c_str(),
            "'user'", "secret", "21"));
    }
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        std::string cond = ConditionFor(id);
        Table t =
            Query(db, "viewerid,disttype,macaddr,ftpaccount,ftppassword,ftpport", cond.c_str());
        ASSERT_TRUE(t.ok);
        // Fatal on purpose, as the lines below index cells[1].
        ASSERT_EQ(t.rows, 1);
        EXPECT_EQ(t.cols, 6);
        EXPECT_EQ(t.cells[0][0], "viewerid");
        EXPECT_EQ(t.cells[1][0], id);
        EXPECT_EQ(t.cells[1][3], "'user'");
    }
    EXPECT_EQ(Query(db, "viewerid", nullptr).rows, int(ids.size())) << "no statement ran twice";
}

TEST_F(ViewerInfo, OnlyKnownColumnsAndTheSuitesConditionFormsAreAccepted) {
    ASSERT_TRUE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@a", "2", "", "", "", ""));
    // Expressions, subqueries, the star, an empty list and an empty name between two commas are
    // all refused, not only unknown names.
    const char* badColumns[] = {"viewerid,sql", "viewerid,(SELECT 1)", "*", "",
                                "viewerid,,request"};
    for (const char* columns : badColumns) {
        EXPECT_FALSE(Query(db, columns, nullptr).ok) << columns;
    }
    // These cover a condition without a column, text following a complete comparison, an unclosed
    // literal, an unknown column, a missing operator or value, and malformed or overflowing
    // numbers.
    const char* badConditions[] = {"1=1",
                                   "request=1 OR 1=1",
                                   "viewerid='a' OR 'x'='x'",
                                   "viewerid='@a",
                                   "nosuch=1",
                                   "request=",
                                   "request=1;DELETE FROM viewerinfo",
                                   "request",
                                   "request=9999999999999999999",  // past 64 bits: refused
                                   "request=-9223372036854775809",
                                   "request=+1",
                                   "request=-"};
    for (const char* cond : badConditions) {
        EXPECT_FALSE(Query(db, "viewerid", cond).ok) << cond;
    }
    // The two ends of the signed 64-bit range are still valid, while one below the lower end is
    // refused above. The only row has request 1, so neither matches: an empty result still counts
    // as success.
    EXPECT_TRUE(Query(db, "viewerid", "request=9223372036854775807").ok);
    EXPECT_TRUE(Query(db, "viewerid", "request=-9223372036854775808").ok);
    // Blanks around column names, the operator and the value are tolerated.
    Table t = Query(db, " viewerid , request ", " request = 1 ");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.rows, 1);
    EXPECT_EQ(t.cells[1][1], "1");
    // The row is still there, so the DELETE appended to one of the conditions was not run.
    EXPECT_EQ(Query(db, "viewerid", nullptr).rows, 1);
}

TEST_F(ViewerInfo, RequestsAreListedUntilTheirFlagIsReset) {
    QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@a", "2", "", "", "", "");
    QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@b", "1", "", "", "", "");
    EXPECT_EQ(Query(db, "viewerid", "request=1").rows, 2);
    // Resetting takes the viewer off the request list but keeps its row, which is why one row is
    // left at the end after only @b is deleted.
    EXPECT_TRUE(QVXSQLITE_ResetRequestFlag(db.c_str(), "@a"));
    Table t = Query(db, "viewerid,reqtime", "request=1");
    ASSERT_EQ(t.rows, 1);
    EXPECT_EQ(t.cells[1][0], "@b");
    // Four year digits, five two-digit parts and five separators make 4 + 10 + 5 = 19 characters,
    // and index 4 is the separator right after the year.
    EXPECT_EQ(t.cells[1][1].size(), 19u) << "a date with '-' between its parts and the time";
    EXPECT_EQ(t.cells[1][1][4], '-');
    EXPECT_FALSE(QVXSQLITE_ResetRequestFlag(db.c_str(), "@nobody"));
    EXPECT_TRUE(QVXSQLITE_DeleteViewerInfo(db.c_str(), "@b"));
    EXPECT_EQ(Query(db, "viewerid", nullptr).rows, 1);
}

TEST_F(ViewerInfo, NextAccessTimesAddressesAndProtocolsAreKeptPerViewer) {
    int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1, extra = -1;
    // Fails because @a has no row yet. The address update that follows creates one, and from then
    // on the same call succeeds even though no access time was set.
    EXPECT_FALSE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
    ASSERT_TRUE(QVXSQLITE_UpdateIPAddress(db.c_str(), "@a", "192.168.10.7"));
    ASSERT_TRUE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
    // Callers have to tell an unset time by its year, since the return value is true in this case
    // too.
    EXPECT_LT(y, 2000) << "no time set yet";
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), "@a", 2026, 12, 14, 9, 5, 0, 3));
    ASSERT_TRUE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, extra}),
              std::vector<int>({2026, 12, 14, 9, 5, 0, 3}));

    int o1, o2, o3, o4;
    ASSERT_TRUE(QVXSQLITE_GetIPAddressByViewerID(db.c_str(), "@a", &o1, &o2, &o3, &o4, &y, &mo, &d,
                                                 &h, &mi, &s));
    EXPECT_EQ(std::vector<int>({o1, o2, o3, o4}), std::vector<int>({192, 168, 10, 7}));
    // The six time values returned with the address tell when it was stored, so the year comes
    // from the current clock.
    EXPECT_GE(y, 2000);
    // An octet above 255 and trailing characters are both refused.
    EXPECT_FALSE(QVXSQLITE_UpdateIPAddress(db.c_str(), "@a", "300.1.1.1"));
    EXPECT_FALSE(QVXSQLITE_UpdateIPAddress(db.c_str(), "@a", "1.2.3.4'"));

    char protocol[16];
    ASSERT_TRUE(QVXSQLITE_UpdateProtocol(db.c_str(), "@a", "https"));
    ASSERT_TRUE(QVXSQLITE_GetProtocolByViewerID(db.c_str(), "@a", protocol, sizeof protocol));
    EXPECT_STREQ(protocol, "https");
    // "https" takes 6 bytes with its terminator, so a buffer of 5 is refused rather than given a
    // shortened text.
    EXPECT_FALSE(QVXSQLITE_GetProtocolByViewerID(db.c_str(), "@a", protocol, 5)) << "no room";
    EXPECT_FALSE(QVXSQLITE_GetProtocolByViewerID(db.c_str(), "@b", protocol, sizeof protocol));
}

TEST_F(ViewerInfo, NextAccessReadsFollowADatabaseReplacedOnDisk) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, extra = 0;
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), "@a", 2026, 1, 1, 8, 0, 0, 0));
    ASSERT_TRUE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
    EXPECT_EQ(h, 8);
    // Another database moved into its place, as a restore would do it.
    const std::string other = dir / "other.db";
    ASSERT_TRUE(QVXSQLITE_MigrateDB(other.c_str()));
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(other.c_str(), "@a", 2026, 1, 1, 17, 0, 0, 0));
    // The path now names a different file. A connection kept open from the earlier read would
    // still see the old one and return hour 8, so the library has to notice the change.
    ASSERT_EQ(::rename(other.c_str(), db.c_str()), 0);
    // A write-ahead log belongs to its own database file, so the old side files must not stay
    // beside the new one. Results are ignored because either file may not exist.
    for (const char* suffix : {"-wal", "-shm"}) {
        ::unlink((db + suffix).c_str());
        ::rename((other + suffix).c_str(), (db + suffix).c_str());
    }
    ASSERT_TRUE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
    EXPECT_EQ(h, 17);
    ASSERT_EQ(::unlink(db.c_str()), 0);
    EXPECT_FALSE(
        QVXSQLITE_GetNextAccessTimeByViewerID(db.c_str(), "@a", &y, &mo, &d, &h, &mi, &s, &extra));
}

TEST_F(ViewerInfo, OldRowsAreDroppedByTheirLastChange) {
    const time_t start = 1800000000;
    os::SetClockForTest([&] { return os::Clock::from_time_t(start); });
    QVXSQLITE_UpdateIPAddress(db.c_str(), "@old", "10.0.0.1");
    // At deletion time @old is 15 days old and @new is 0, on either side of the 14-day limit.
    os::SetClockForTest([&] { return os::Clock::from_time_t(start + 15 * 86400); });
    QVXSQLITE_UpdateIPAddress(db.c_str(), "@new", "10.0.0.2");
    EXPECT_TRUE(QVXSQLITE_DeleteOldViewerInfo(db.c_str(), 14));
    // Comes before the assertions, since a failing ASSERT_EQ returns at once and would leave later
    // tests with a clock that refers to this test's locals.
    os::SetClockForTest(nullptr);
    Table t = Query(db, "viewerid", nullptr);
    ASSERT_EQ(t.rows, 1);
    EXPECT_EQ(t.cells[1][0], "@new");
}

// The manager's kept reader: one connection over many lookups.
TEST_F(ViewerInfo, TheKeptReaderFindsEachViewerAndOnlyItsOwnRow) {
    const std::vector<std::string> ids = {"@plain", "@o'brien", "@a' OR '1'='1", "@''"};
    // Address, hour and offset all depend on the index, so values taken from another viewer's row
    // would show. The offsets run -5, 5, 15, 25 and so include a negative one.
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string address = "10.0.0." + std::to_string(i + 1);
        ASSERT_TRUE(QVXSQLITE_UpdateIPAddress(db.c_str(), ids[i].c_str(), address.c_str()));
        ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), ids[i].c_str(), 2024, 5, 1,
                                                   int(i) + 1, 5, 0, int(i) * 10 - 5));
    }
    qvxsqlite::ViewerReader reader(db);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        int octets[4] = {}, updated[6] = {}, next[6] = {}, offset = 0;
        ASSERT_TRUE(reader.GetIPAddress(ids[i], octets, updated));
        EXPECT_EQ(octets[3], int(i) + 1);
        EXPECT_GE(updated[0], 2000);
        ASSERT_TRUE(reader.GetNextAccessTime(ids[i], next, offset));
        EXPECT_EQ((std::vector<int>(next, next + 6)),
                  (std::vector<int>{2024, 5, 1, int(i) + 1, 5, 0}));
        EXPECT_EQ(offset, int(i) * 10 - 5);
    }
    int octets[4] = {}, time[6] = {}, offset = 0;
    EXPECT_FALSE(reader.GetIPAddress("@unknown", octets, time));
    EXPECT_FALSE(reader.GetNextAccessTime("@unknown", time, offset));
    EXPECT_FALSE(reader.GetNextAccessTime("", time, offset));
    // A viewer that asked for acceptance but never reported an address.
    ASSERT_TRUE(
        QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@new", "1", "00AA00000000", "u", "p", "21"));
    // The row exists here, unlike for @unknown, but a row without an address also counts as not
    // found.
    EXPECT_FALSE(reader.GetIPAddress("@new", octets, time));
    // The reader holds no read transaction between lookups: a writer can
    // still check the whole log back into the database.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    int logFrames = -1, checkpointed = -1;
    // Truncating the log needs every reader to be off it. A transaction left open by the reader
    // would make this return SQLITE_BUSY instead of SQLITE_OK.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                        &checkpointed),
              SQLITE_OK);
    sqlite3_close(writer);
}

TEST(ViewerReaderMissing, AMissingFileOrTableIsNotFoundUntilTheDatabaseAppears) {
    TempFolder dir;
    const std::string db = dir / "ViewerInfo.db";
    // Built before the file exists and kept through every step, so each lookup has to cope with
    // whatever is at the path by then.
    qvxsqlite::ViewerReader reader(db);
    int octets[4] = {}, time[6] = {}, offset = 0;
    EXPECT_FALSE(reader.GetIPAddress("@a", octets, time));
    EXPECT_FALSE(reader.GetNextAccessTime("@a", time, offset));
    EXPECT_NE(access(db.c_str(), F_OK), 0) << "a read-only reader creates nothing";

    // A database of someone else's without the viewer table.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(reader.GetIPAddress("@a", octets, time));
    EXPECT_FALSE(reader.GetNextAccessTime("@a", time, offset));

    // The suite's database put in its place is read from the next lookup.
    ASSERT_EQ(::unlink(db.c_str()), 0);
    // Creates a new file under the old name, so the reader must let go of the one it had open
    // before.
    ASSERT_TRUE(QVXSQLITE_MigrateDB(db.c_str()));
    ASSERT_TRUE(QVXSQLITE_UpdateIPAddress(db.c_str(), "@a", "192.168.0.5"));
    ASSERT_TRUE(reader.GetIPAddress("@a", octets, time));
    EXPECT_EQ((std::vector<int>(octets, octets + 4)), (std::vector<int>{192, 168, 0, 5}));
    ASSERT_EQ(::unlink(db.c_str()), 0);
    EXPECT_FALSE(reader.GetIPAddress("@a", octets, time));
}

TEST(ViewerInfoMissing, CallsOnAMissingDatabaseFailAndCreateNothing) {
    TempFolder dir;
    std::string db = dir / "ViewerInfo.db";
    EXPECT_FALSE(Query(db, "viewerid", nullptr).ok);
    EXPECT_FALSE(QVXSQLITE_ResetRequestFlag(db.c_str(), "@a"));
    EXPECT_FALSE(QVXSQLITE_DeleteOldViewerInfo(db.c_str(), 14));
    // The reset and the cleanup are writing calls, yet they must not create the database either.
    EXPECT_NE(access(db.c_str(), F_OK), 0);
}

}  // namespace
