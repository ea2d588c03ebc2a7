/*
 * Drives the console's panel import against a throwaway tenant and compares the dialogue and the
 * files left behind with exact expectations. The fixture gives the tenant 'shop1' two panels and
 * one group, and a separate source folder three panels and another group, so old and new tables
 * can be told apart by content. Tests pass a command with its answers, one per line, to Command,
 * then read back the tables, their backups and the rebuilt panel database. Because the clock
 * stands still, backup names are known in advance and a clash of names can be provoked at will.
 */
#include <sqlite3.h>

#include "console/texts.h"
#include "os/datetime.h"
#include "tests/console/consoletest.h"

namespace {

using consoletest::ConsoleTest;
using consoletest::Hosts;
using consoletest::Put;
using testsupport::ReadFile;

const std::string kGroups = "3,Hall,0,\r\n";

class ImportTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // One fixed second for every backup name.
        os::SetClockForTest(
            [] { return os::Clock::from_time_t(os::DateTime(2026, 3, 14, 9, 26, 53).ToTimeT()); });
        // AddTenant returns the tenant's folder, not its ID. The 2 is the number of panels it
        // starts with, which is why later tests expect Hosts(2) as the old table and '2 panels
        // already exist' in the question.
        m_tenant = AddTenant("shop1", 2);
        m_tables = m_tenant + "/Data/ETC";
        // This row has to differ from kGroups, or a replaced group table would look the same as a
        // kept one.
        Put(m_tables + "/Groups.csv", "1,Old group,0,\r\n");
        m_source = m_sourceFolder.Path();
        Put(m_source + "/Hosts.csv", Hosts(3));
        Put(m_source + "/Groups.csv", kGroups);
    }
    void TearDown() override {
        // Without this the fixed second would stay in force for tests that run later in the same
        // process.
        os::SetClockForTest(nullptr);
        ConsoleTest::TearDown();
    }

    std::vector<std::string> TableFiles() {
        std::vector<std::string> files;
        os::ListFilesBelow(m_tables, files);
        return files;
    }

    // Returns the number of rows, or -1 when the database cannot be opened or the query fails.
    // Opening read-only makes a missing file an error, so the check itself cannot leave a new
    // database in the tenant's folder.
    static int PanelRows(const std::string& db) {
        sqlite3* handle = nullptr;
        int rows = -1;
        if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // count(*) gives exactly one row, so the callback runs once and v[0] is not null.
            sqlite3_exec(
                handle, "SELECT count(*) FROM panel",
                [](void* out, int, char** v, char**) {
                    *static_cast<int*>(out) = std::atoi(v[0]);
                    return 0;
                },
                &rows, nullptr);
        }
        // SQLite can hand back a handle even when opening fails, so the close is not tied to
        // success; closing a null handle does nothing.
        sqlite3_close(handle);
        return rows;
    }

    testsupport::TempFolder m_sourceFolder;
    std::string m_tenant, m_tables, m_source;
};

// The text for 2 old and 3 new panels. It ends without a line break because the cursor waits
// behind the question: a successful import adds the break before 'Now importing', while a failure
// message follows directly.
const std::string kBothQuestions =
    "In the tenant 'shop1', 2 panels already exist.\nIf you import panel list data, all existing "
    "panels in the tenant will be removed. Do you continue to import panel list data? (y/n)\n"
    "Do you want to import panel list data into the tenant 'shop1'? 3 panels will be imported. "
    "(y/n)";

TEST_F(ImportTest, TheNewTablesReplaceTheOldOnesWhichAreKeptAsBackupsAndTheDatabasesAreRebuilt) {
    EXPECT_EQ(Command("import_panels shop1 " + m_source, "y\ny\n"),
              kBothQuestions + "\nNow importing panels...\nPanel list data has been imported.\n");
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(3));
    EXPECT_EQ(ReadFile(m_tables + "/Groups.csv"), kGroups);
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.20260314092653.csv"), Hosts(2));
    EXPECT_EQ(ReadFile(m_tables + "/Groups.20260314092653.csv"), "1,Old group,0,\r\n");
    // Two tables and two backups; a leftover temporary copy would make it five.
    EXPECT_EQ(TableFiles().size(), 4u);
    EXPECT_EQ(PanelRows(m_tenant + "/PanelDB.db"), 3);
    for (const char* db : qvxmarvik::kTenantDatabases) {
        EXPECT_TRUE(os::IsRegularFile(m_tenant + "/" + db)) << db;
    }
}

TEST_F(ImportTest, ASecondImportInTheSameSecondIsRefusedAndKeepsTheFirstBackup) {
    Command("import_p shop1 " + m_source, "y\ny\n");
    // Five panels make the refused table distinguishable from the 3 imported first and the 2 in
    // the backup.
    Put(m_source + "/Hosts.csv", Hosts(5));
    EXPECT_EQ(
        Command("import_p shop1 " + m_source, "y\ny\n"),
        "In the tenant 'shop1', 3 panels already exist.\nIf you import panel list data, all "
        "existing panels in the tenant will be removed. Do you continue to import panel list "
        "data? (y/n)\nDo you want to import panel list data into the tenant 'shop1'? 5 panels "
        "will be imported. (y/n)Hosts.csv could not be imported.\nThis import operation "
        "failed.\n");
    // The first backup holds the only copy of the original table, so a clash of names must not
    // overwrite it.
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.20260314092653.csv"), Hosts(2));
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(3));
    EXPECT_EQ(ReadFile(m_tables + "/Groups.csv"), kGroups);
    EXPECT_EQ(TableFiles().size(), 4u) << "no copy is left behind";
    EXPECT_EQ(PanelRows(m_tenant + "/PanelDB.db"), 3);
}

TEST_F(ImportTest, AGroupsBackupThatCannotBeMadeRestoresBothTables) {
    // Only the name of the groups backup is taken. The hosts table is handled first, so its
    // replacement has to be undone when the groups step fails.
    Put(m_tables + "/Groups.20260314092653.csv", "older backup");
    EXPECT_EQ(
        Command("import_p shop1 " + m_source, "y\ny\n"),
        kBothQuestions + "Groups.csv could not be imported.\nThis import operation failed.\n");
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(2));
    EXPECT_EQ(ReadFile(m_tables + "/Groups.csv"), "1,Old group,0,\r\n");
    EXPECT_EQ(ReadFile(m_tables + "/Groups.20260314092653.csv"), "older backup");
    // Hosts.csv, Groups.csv and the older backup: the hosts backup made on the way must be gone
    // again.
    EXPECT_EQ(TableFiles().size(), 3u);
    EXPECT_FALSE(os::PathExists(m_tenant + "/PanelDB.db")) << "the databases are not touched";
}

TEST_F(ImportTest, RefusalsChangeNothing) {
    const std::string file = m_source + "/Hosts.csv";
    const struct {
        std::string line;
        std::string output;
        std::string sourceHosts;  // written first when not empty
    } cases[] = {
        {"import_p nosuch " + m_source, "The specified tenant ID does not exist.\n", ""},
        {"import_p ../shop1 " + m_source, "The specified tenant ID does not exist.\n", ""},
        {"import_p shop1 " + m_source + "/missing",
         "The specified panel list data folder does not exist.\n", ""},
        {"import_p shop1 " + file,
         "'Hosts.csv' (KOVA panel list file) does not exist in '" + file +
             "'.\nPlease specify the folder path which includes 'Host.csv'.\n",
         ""},
        {"import_p shop1 " + m_source,
         "Hosts.csv could not be imported.\nThis import operation failed.\n", "a,b\r\n"},
        {"import_p shop1 " + m_source, kBothQuestions + "This import operation failed.\n", ""},
    };
    const std::vector<std::string> before = TableFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (!c.sourceHosts.empty()) {
            Put(file, c.sourceHosts);
        }
        EXPECT_EQ(Command(c.line, "y\nn\n"), c.output) << c.line;
        // Puts the good source table back, so that the unreadable one written for one case does
        // not decide the outcome of the next.
        Put(file, Hosts(3));
        EXPECT_EQ(TableFiles(), before);
        EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(2));
    }
    // A group numbered 0 makes the whole table unusable. Both answers would be 'y', yet no
    // question appears, so the source tables are checked before the user is asked.
    Put(m_source + "/Groups.csv", "0,zero is no group,0,\r\n");
    EXPECT_EQ(Command("import_p shop1 " + m_source, "y\ny\n"),
              "Groups.csv could not be imported.\nThis import operation failed.\n");
    EXPECT_EQ(TableFiles(), before);
}

TEST_F(ImportTest, ATenantWithoutPanelsIsAskedOnlyWhetherToImport) {
    const std::string empty = AddTenant("shop2", 0);
    // The groups table is optional in the source: the import below succeeds and creates no
    // Groups.csv in the tenant.
    std::remove((m_source + "/Groups.csv").c_str());
    // 'yes' is not taken as an answer and the question is put again; 'Y' counts as 'y'.
    EXPECT_EQ(Command("import_p shop2 " + m_source, "yes\nY\n"),
              "Do you want to import panel list data into the tenant 'shop2'? 3 panels will be "
              "imported. (y/n)Do you want to import panel list data into the tenant 'shop2'? 3 "
              "panels will be imported. (y/n)\nNow importing panels...\nPanel list data has been "
              "imported.\n");
    EXPECT_EQ(ReadFile(empty + "/Data/ETC/Hosts.csv"), Hosts(3));
    EXPECT_FALSE(os::PathExists(empty + "/Data/ETC/Groups.csv"));
    EXPECT_EQ(PanelRows(empty + "/PanelDB.db"), 3);
}

TEST_F(ImportTest, WithoutAFolderTheServersOwnTablesAreImported) {
    // Four panels, unlike the 3 in m_source, prove which folder was read. The extra spaces in the
    // command must not count as an empty argument.
    Put(m_data + "/Data/ETC/Hosts.csv", Hosts(4));
    EXPECT_NE(Command("import_panels   shop1", "y\ny\n").find("4 panels will be imported"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(4));
}

TEST_F(ImportTest, ATenantsOwnTablesCanBeImportedAgain) {
    // Source and destination are the same folder here, so the tables must still be readable after
    // the originals have been moved aside as backups.
    EXPECT_NE(Command("import_p shop1 " + m_tables, "y\ny\n").find("has been imported"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.csv"), Hosts(2));
    EXPECT_EQ(ReadFile(m_tables + "/Hosts.20260314092653.csv"), Hosts(2));
    EXPECT_EQ(PanelRows(m_tenant + "/PanelDB.db"), 2);
}

TEST_F(ImportTest, JapaneseQuestionsAndResults) {
    // The language of the dialogue follows LANG at the time of the command; the answers stay 'y'
    // and 'n'.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(Command("import_p shop1 " + m_source, "y\ny\n"),
              "運用グループ'shop1'にはすでにパネルが[2台]"
              "登録されています。\nパネルのインポートを行うとこれらの"
              "パネルは削除されます。よろしいですか？ (y/n)\n運用グループ'shop1'にLumelle "
              "ネットワーク版 / "
              "Lumelle Proのパネル登録データ[3台]をインポートします。よろしいですか？ (y/n)\n"
              "パネルのインポートを実行しています...\nインポートが完了しました。\n");
}

}  // namespace
