/*
 * Tests the store of tenants, the repair that rebuilds a tenant's databases from its CSV tables,
 * and the command line tool on top of them. The fixture gives each test a data folder of its own,
 * and the paths of the store and of the tenant folders are derived from it. Tests change the store
 * through the library or, to get rows and schema the library would refuse to write, through SQL
 * run directly on the file. The tool runs as a child process and is expected to work on the same
 * data folder, so both sides see the same tenants.
 */
#include "qvxmarvik/qvxmarvik.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/fileio.h"
#include "os/process.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A private data folder for the tenant store.
class TenantStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is remembered within the process, so without this reset a test could go on
        // using the folder of the test before it. m_env already exists at this point, as members
        // are constructed before SetUp runs.
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(m_data, os::MAX_PATH_LONG, true));
    }
    void TearDown() override { ResetDataFolderCacheForTest(); }

    std::string Store() const { return m_data + "/MarvikTenants.db"; }
    std::string TenantFolder(const std::string& id) const { return m_data + "/GroupData/" + id; }
    std::string Tables(const std::string& id) const { return TenantFolder(id) + "/Data/ETC"; }

    // Runs SQL on a database file; the first column of each row is returned.
    static std::vector<std::string> Query(const std::string& db, const std::string& sql) {
        // The open flags lack SQLITE_OPEN_CREATE, so a missing database fails the test here and is
        // not silently created empty.
        std::vector<std::string> rows;
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
            << db;
        sqlite3_exec(
            handle, sql.c_str(),
            [](void* out, int, char** values, char**) {
                // A NULL column arrives as a null pointer, from which no std::string may be built;
                // it is returned as an empty text.
                static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(handle);
        return rows;
    }

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
};

// Builds one line of Hosts.csv. The key appears twice, in the display name and as a field of its
// own: key pc-1 with password secret starts "2,Panel pc-1,pc-1,001122334455,ftp,secret,21". An
// empty password leaves its field empty, so the number of fields stays the same.
std::string HostLine(const std::string& key, const std::string& password) {
    return "2,Panel " + key + "," + key + ",001122334455,ftp," + password +
           ",21,0,1,8,0,0,20,0,0,c1,c2,c3,,x,y,0,0,0,0,\r\n";
}

TEST_F(TenantStoreTest, TenantsAddedAreListedInOrderAndFoundByExactId) {
    EXPECT_EQ(QVXMV_Configuration_Initialize(), 1);
    // A null folder selects the default one below GroupData, which the call also has to create
    // together with its Data/ETC subfolder.
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("shop1", "Shop 1", nullptr));
    testsupport::TempFolder elsewhere;
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("店舗2", "Store 2", elsewhere.Path().c_str()));
    EXPECT_FALSE(QVXMV_TenantDB_AddTenant("shop1", "again", nullptr));
    EXPECT_TRUE(os::IsFolder(Tables("shop1")));

    QVXMV_TENANT_DATA* list = nullptr;
    // The library allocates the list and the caller must give it back with
    // QVXMV_TenantDB_FreeTenantData, which also has to accept null.
    ASSERT_EQ(QVXMV_TenantDB_EnumTenants(&list), 2);
    EXPECT_STREQ(list[0].TenantId, "shop1");
    EXPECT_EQ(list[0].TenantNo, 1);
    EXPECT_STREQ(list[1].TenantName, "Store 2");
    EXPECT_EQ(std::string(list[1].DataFolder), elsewhere.Path());
    QVXMV_TenantDB_FreeTenantData(list);
    QVXMV_TenantDB_FreeTenantData(nullptr);

    QVXMV_TENANT_DATA t{};
    ASSERT_TRUE(QVXMV_TenantDB_GetTenant(&t, "shop1"));
    EXPECT_EQ(std::string(t.DataFolder), TenantFolder("shop1"));
    // Neither another case nor a mere prefix of an ID may match.
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "SHOP1"));
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "shop"));
}

TEST_F(TenantStoreTest, AnIdThatIsNotOneFolderNameIsNeitherStoredNorUsed) {
    // Joined to the GroupData path, none of these names a direct subfolder: "" and "." give
    // GroupData itself, ".." gives the data folder above it, and the others contain a slash.
    for (const char* id : {"", ".", "..", "a/b", "/abs", "../up"}) {
        EXPECT_FALSE(QVXMV_TenantDB_AddTenant(id, "x", nullptr)) << id;
    }
    // One byte more than the longest ID allowed, 255.
    EXPECT_FALSE(QVXMV_TenantDB_AddTenant(std::string(256, 'a').c_str(), "x", nullptr));
    EXPECT_FALSE(QVXMV_TenantDB_AddTenant("ok", "x", "relative/folder"));

    // Rows written by hand with the sqlite3 shell get the same checks.
    ASSERT_TRUE(QVXMV_Configuration_Initialize());
    // The first row has a usable folder but a bad ID, the second a good ID but no folder, and only
    // the third can be used. The store must have been initialized before, because Query does not
    // create it.
    Query(Store(),
          "INSERT INTO tenant(tenant_id, name, data_folder) VALUES('..', 'up', '/tmp');"
          "INSERT INTO tenant(tenant_id, name, data_folder) VALUES('nofolder', 'n', '');"
          "INSERT INTO tenant(tenant_id, name, data_folder) VALUES('good', 'g', '/srv/g');");
    QVXMV_TENANT_DATA* list = nullptr;
    // Listing and fetching differ: the two unusable rows are still listed, so that they can be
    // noticed, but the folder '/tmp' is blanked and QVXMV_TenantDB_GetTenant refuses both.
    ASSERT_EQ(QVXMV_TenantDB_EnumTenants(&list), 3);
    EXPECT_STREQ(list[0].TenantId, "..");
    EXPECT_STREQ(list[0].DataFolder, "");
    QVXMV_TenantDB_FreeTenantData(list);
    QVXMV_TENANT_DATA t{};
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, ".."));
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "nofolder"));
    EXPECT_TRUE(QVXMV_TenantDB_GetTenant(&t, "good"));
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, nullptr));
}

// Texts of hand-written rows may hold a zero byte. Cut there, the first row
// would be tenant shop1 with another folder, listed before the real one,
// and the third would have a folder it was not given: such IDs and folders
// are refused, and the log names the row. A name is only shown: it is read
// up to the zero byte and the tenant stays usable.
TEST_F(TenantStoreTest, AZeroByteRefusesARowsIdOrFolderButCutsItsName) {
    ASSERT_TRUE(QVXMV_Configuration_Initialize());
    // The rows get the numbers 1 to 5 in this order, and the log lines expected below name them by
    // it. For the last ID, hex() writes two digits per byte, so 150 zero bytes become 300
    // characters, above the limit of 255.
    Query(Store(),
          "INSERT INTO tenant(tenant_id, name, data_folder)"
          " VALUES(CAST(X'73686f70310078' AS TEXT), 'Evil', '/srv/evil');"  // "shop1\0x"
          "INSERT INTO tenant(tenant_id, name, data_folder) VALUES('shop1', 'Shop 1', '/srv/s1');"
          "INSERT INTO tenant(tenant_id, name, data_folder)"
          " VALUES('cut', 'c', CAST(X'2f7372762f63002f78' AS TEXT));"  // "/srv/c\0/x"
          "INSERT INTO tenant(tenant_id, name, data_folder)"
          " VALUES('named', CAST(X'4e616d65006f6666' AS TEXT), '/srv/n');"  // "Name\0off"
          "INSERT INTO tenant(tenant_id, name, data_folder)"
          " VALUES(replace(hex(zeroblob(150)), '0', 'a'), 'long', '/srv/l');");  // 300 bytes
    testsupport::ErrorLogLines errors;
    QVXMV_TENANT_DATA* list = nullptr;
    ASSERT_EQ(QVXMV_TenantDB_EnumTenants(&list), 3) << "the ID with a zero byte is left out";
    EXPECT_STREQ(list[0].TenantId, "shop1");
    EXPECT_STREQ(list[0].DataFolder, "/srv/s1");
    // Listed by ID only, as rows that cannot describe a usable tenant are.
    EXPECT_STREQ(list[1].TenantId, "cut");
    EXPECT_STREQ(list[1].DataFolder, "");
    EXPECT_STREQ(list[2].TenantId, "named");
    EXPECT_STREQ(list[2].TenantName, "Name");
    EXPECT_STREQ(list[2].DataFolder, "/srv/n");
    QVXMV_TenantDB_FreeTenantData(list);
    // Only rows 1 and 5 are reported here; the bad folder of row 3 is logged when that tenant is
    // fetched. In the message the zero byte is written as \x00 and the long ID is shortened to its
    // first 64 characters.
    EXPECT_EQ(errors.Lines(),
              (std::vector<std::string>{
                  "[QVXMarvik] the tenant row 1 (ID \"shop1\\x00x\") is left out: its ID is "
                  "longer than 255 bytes or holds a zero byte",
                  "[QVXMarvik] the tenant row 5 (ID \"" + std::string(64, 'a') +
                      "...\") is left out: its ID is longer than 255 bytes or holds a zero byte"}));

    QVXMV_TENANT_DATA t{};
    // Row 1 would also answer to shop1 if its ID were cut at the zero byte. The name "Shop 1"
    // proves that row 2 was found.
    ASSERT_TRUE(QVXMV_TenantDB_GetTenant(&t, "shop1"));
    EXPECT_STREQ(t.TenantName, "Shop 1");
    ASSERT_TRUE(QVXMV_TenantDB_GetTenant(&t, "named"));
    EXPECT_STREQ(t.TenantName, "Name");
    EXPECT_STREQ(t.DataFolder, "/srv/n");
    // Drops what the calls so far have logged, so that the comparison below sees only the lines of
    // the next one.
    errors.Clear();
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "cut"));
    EXPECT_EQ(errors.Lines(),
              std::vector<std::string>{"[QVXMarvik] the record of the tenant row 3 (ID \"cut\") "
                                       "cannot be read: its folder is longer than 519 bytes or "
                                       "holds a zero byte"});
}

// A store that carries a check, a trigger or an index the store does not
// make (each could keep a call busy for minutes) is not used at all.
TEST_F(TenantStoreTest, AStoreWithSchemaOfItsOwnIsNotUsed) {
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("shop1", "Shop 1", nullptr));
    // SQLite evaluates the expression for each row it indexes. The precision tells printf how
    // often to repeat the character, here 9 times, so the index costs nothing in this test, while
    // a huge number would keep a write busy. It is the presence of the index that counts, not its
    // cost.
    Query(Store(), "CREATE INDEX slow ON tenant(length(printf('%.*c', 9, name)))");
    QVXMV_TENANT_DATA* list = nullptr;
    EXPECT_EQ(QVXMV_TenantDB_EnumTenants(&list), 0);
    QVXMV_TENANT_DATA t{};
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "shop1"));
    EXPECT_FALSE(QVXMV_TenantDB_AddTenant("shop2", "Shop 2", nullptr));
    // Query reads the file without the library's checks, so it can show that the refused shop2 was
    // not written.
    EXPECT_EQ(Query(Store(), "SELECT tenant_id FROM tenant"), std::vector<std::string>{"shop1"})
        << "the store stays as it was";
    // The refusal must not be remembered: once the index is gone, the next call in the same
    // process has to work again.
    Query(Store(), "DROP INDEX slow");
    EXPECT_TRUE(QVXMV_TenantDB_GetTenant(&t, "shop1"));
}

TEST_F(TenantStoreTest, WithoutAStoreThereAreNoTenantsAndNothingIsCreated) {
    // Starts as a non-null pointer, so the null check below proves that the call sets the result
    // even when it finds no tenants.
    QVXMV_TENANT_DATA* list = reinterpret_cast<QVXMV_TENANT_DATA*>(1);
    EXPECT_EQ(QVXMV_TenantDB_EnumTenants(&list), 0);
    EXPECT_EQ(list, nullptr);
    QVXMV_TENANT_DATA t{};
    EXPECT_FALSE(QVXMV_TenantDB_GetTenant(&t, "shop1"));
    EXPECT_FALSE(os::PathExists(Store()));
}

TEST_F(TenantStoreTest, RepairBuildsTheFourDatabasesFromTheTables) {
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("shop1", "Shop 1", nullptr));
    // The third key differs from the first only in case. The panel table keeps all three lines,
    // but panel_status gets two rows, as pc-1 and PC-1 count as one there.
    WriteFile(Tables("shop1") + "/Hosts.csv",
              HostLine("pc-1", "secret") + HostLine("pc-2", "") + HostLine("PC-1", "dup"));
    // The file holds a single backslash before the comma, which keeps the comma inside the name:
    // the group has to come out as "Floor, east", not as two fields.
    WriteFile(Tables("shop1") + "/Groups.csv", "2,Floor\\, east,0,\r\n5,Hall,2,\r\n");
    // A log left by an old database must not be replayed into the new one.
    WriteFile(TenantFolder("shop1") + "/PanelDB.db-wal", "stale");

    ASSERT_EQ(QVXMV_TenantDB_RepairTenant("shop1"), 1);
    const std::string folder = TenantFolder("shop1");
    EXPECT_EQ(Query(folder + "/PanelDB.db", "SELECT host_key FROM panel ORDER BY panel_no"),
              (std::vector<std::string>{"pc-1", "pc-2", "PC-1"}));
    EXPECT_EQ(Query(folder + "/PanelDB.db", "SELECT ftp_password FROM panel WHERE panel_no=1"),
              std::vector<std::string>{"secret"});
    EXPECT_EQ(Query(folder + "/PanelDB.db", "SELECT name FROM panel_group ORDER BY group_id"),
              (std::vector<std::string>{"Floor, east", "Hall"}));
    EXPECT_EQ(Query(folder + "/PanelStatusDB.db", "SELECT count(*) FROM panel_status"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(Query(folder + "/DistributionDB.db", "SELECT count(*) FROM assignment"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(Query(folder + "/CommandDB.db", "SELECT count(*) FROM command"),
              std::vector<std::string>{"0"});
    // WAL mode is stored in the database file itself, so a fresh connection can still read it
    // here.
    for (const char* db : qvxmarvik::kTenantDatabases) {
        EXPECT_EQ(Query(folder + "/" + db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"})
            << db;
    }
    struct stat st {};
    ASSERT_EQ(stat((folder + "/PanelDB.db").c_str(), &st), 0);
    // This database holds FTP passwords in plain text, as the query above shows, so only its owner
    // may read it. The mask removes the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> files;
    os::ListFilesBelow(folder, files);
    for (const std::string& f : files) {
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    }
}

TEST_F(TenantStoreTest, RepairWithoutTablesGivesEmptyDatabases) {
    // No table is written for this tenant. A missing table counts as empty and the repair
    // succeeds, unlike a table that exists but cannot be parsed.
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("empty", "", nullptr));
    ASSERT_EQ(QVXMV_TenantDB_RepairTenant("empty"), 1);
    EXPECT_EQ(Query(TenantFolder("empty") + "/PanelDB.db", "SELECT count(*) FROM panel"),
              std::vector<std::string>{"0"});
}

TEST_F(TenantStoreTest, AnUnreadableTableLeavesTheDatabasesAsTheyWere) {
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("shop1", "Shop 1", nullptr));
    WriteFile(Tables("shop1") + "/Hosts.csv", HostLine("pc-1", "x"));
    ASSERT_EQ(QVXMV_TenantDB_RepairTenant("shop1"), 1);
    // Taken after a successful repair, so that the failing ones below have a real database they
    // could damage.
    const std::string before = ReadFile(TenantFolder("shop1") + "/PanelDB.db");

    for (const char* table : {"/Hosts.csv", "/Groups.csv"}) {
        WriteFile(Tables("shop1") + table, "not,a,table\r\n");
        EXPECT_EQ(QVXMV_TenantDB_RepairTenant("shop1"), 0) << table;
        EXPECT_EQ(ReadFile(TenantFolder("shop1") + "/PanelDB.db"), before) << table;
        // Puts a readable table back before the next round, so that only one table is bad at a
        // time. The character after the slash tells the two apart: 'H' stands for Hosts.csv, and
        // Groups.csv becomes empty.
        WriteFile(Tables("shop1") + table, table[1] == 'H' ? HostLine("pc-1", "x") : "");
    }
    EXPECT_EQ(QVXMV_TenantDB_RepairTenant("nosuch"), 0);
}

// Runs qvxmarvik-tool; its standard output and error are returned through
// out and err.
int Tool(const std::vector<std::string>& args, std::string* out = nullptr,
         std::string* err = nullptr) {
    testsupport::TempFolder dir;
    const std::string outPath = dir / "out.txt";
    const std::string errPath = dir / "err.txt";
    // The shell is needed only for the redirections. The tool's path becomes $0 and the arguments
    // follow as "$@", so one with a space, such as "Shop 1", reaches the tool whole and is not
    // parsed as shell text.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "\"$0\" \"$@\" > '" + outPath + "' 2> '" + errPath + "'",
                                     testsupport::HelperPath("qvxmarvik-tool")};
    argv.insert(argv.end(), args.begin(), args.end());
    os::SpawnOptions options;
    // Without waiting, the output files could be read before the tool has finished writing them,
    // and there would be no exit status.
    options.wait = true;
    int status = -1;
    if (os::SpawnProcess(argv, options, &status) <= 0) {
        return -1;
    }
    if (out) {
        *out = ReadFile(outPath);
    }
    if (err) {
        *err = ReadFile(errPath);
    }
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one; it means that the child
    // did not start or did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TenantStoreTest, TheToolAddsAndListsTenants) {
    EXPECT_EQ(Tool({"add", "shop1", "Shop 1"}), 0);
    testsupport::TempFolder elsewhere;
    EXPECT_EQ(Tool({"add", "shop2", "Shop 2", elsewhere.Path()}), 0);
    // Status 1 means that a known command failed, status 2 that the command itself is not known.
    EXPECT_EQ(Tool({"add", "../x", "bad"}), 1);
    EXPECT_EQ(Tool({"remove", "shop1"}), 2);
    std::string listing;
    ASSERT_EQ(Tool({"list"}, &listing), 0);
    EXPECT_EQ(listing, "1\tshop1\tShop 1\t" + TenantFolder("shop1") + "\n2\tshop2\tShop 2\t" +
                           elsewhere.Path() + "\n");
}

// Scripts tell a store the tool cannot use from one without tenants by the
// status: both list nothing, only the first fails, with its reason.
TEST_F(TenantStoreTest, TheToolFailsOnAStoreItCannotUseAndListsNoTenantsOfASoundOne) {
    // Filled with a mark so that the checks for empty text prove the output was really read back.
    std::string out = "?", err = "?";
    EXPECT_EQ(Tool({"list"}, &out, &err), 0) << "no store yet";
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_FALSE(os::PathExists(Store()));
    ASSERT_TRUE(QVXMV_Configuration_Initialize());
    EXPECT_EQ(Tool({"list"}, &out, &err), 0) << "a store without tenants";
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");

    // One of sql and contents is set. With empty contents a sound store is made first and sql is
    // run on it; otherwise contents replaces the store file.
    struct Case {
        const char* what;
        std::string sql;       // run on a sound store of one tenant, or
        std::string contents;  // the whole file
        const char* reason;
    };
    const Case cases[] = {
        {"a trigger", "CREATE TRIGGER stamp AFTER INSERT ON tenant BEGIN SELECT 1; END", "",
         "trigger \"stamp\""},
        {"a view", "CREATE VIEW names AS SELECT name FROM tenant", "", "view \"names\""},
        {"another table", "CREATE TABLE extra(x)", "", "table \"extra\""},
        {"not a database", "", std::string(4096, 'x'), "not a database"},
    };
    for (const Case& c : cases) {
        // Removes the store of the previous case with its side files, since a leftover -wal file
        // could be applied to the new database. In the first rounds some may not exist, so the
        // result of remove is ignored.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::remove((Store() + suffix).c_str());
        }
        if (c.contents.empty()) {
            ASSERT_TRUE(QVXMV_TenantDB_AddTenant("shop1", "Shop 1", nullptr)) << c.what;
            Query(Store(), c.sql);
        } else {
            WriteFile(Store(), c.contents);
        }
        EXPECT_EQ(Tool({"list"}, &out, &err), 1) << c.what;
        // In the first three cases the store does hold shop1, so empty output shows that nothing
        // is listed before the store is refused.
        EXPECT_EQ(out, "") << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("qvxmarvik-tool: the tenant store cannot be read"), std::string::npos)
            << c.what << ": " << err;
    }
}

}  // namespace
