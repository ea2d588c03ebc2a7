/*
 * Exercises the console commands that export server and tenant data into a folder, checking the
 * dialogue, the exact set of files copied and what is withheld. The fixture builds tenants and
 * viewer status that mix files to be exported with files marked 'not copied', runs a command with
 * scripted answers, then lists the target folder. Passwords must be emptied in the copies, links
 * must not be followed, and a file that cannot be exported must be named without stopping the
 * rest. Two tests bypass the dialogue and call the copy and file-list functions directly.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/texts.h"
#include "os/profile.h"
#include "tests/console/consoletest.h"

namespace {

using consoletest::ConsoleTest;
using consoletest::HostLine;
using consoletest::Put;
using testsupport::ReadFile;

// Gives paths relative to the folder, at any depth. The tests compare the whole list, so an extra
// file in the export fails them just as a missing one does.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    os::ListFilesBelow(folder, files);
    return files;
}

// The text with every run of digits as one '9': the shape of numbers and times.
std::string Shape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!digit) {
            // Only the first digit of a run writes a '9'. The test for i == 0 comes first so that
            // text[i - 1] is not read before the start of the text.
            out += text[i];
        } else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') {
            out += '9';
        }
    }
    return out;
}

// Returns the permission bits without the file type, or 0 if the path does not exist, so a missing
// file cannot pass a comparison with 0600. lstat looks at a link itself, not at what it points to.
mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveTest : public ConsoleTest {
protected:
    std::string T() const { return m_target.Path(); }

    // A tenant with databases, settings, tables and viewer status.
    std::string AddFullTenant(const std::string& id) {
        // The tenant starts with 0 panels because its Hosts.csv is written below, with passwords
        // whose removal can be checked. PanelDB.db is plain text, which is enough because the
        // export copies it without opening it as a database.
        const std::string folder = AddTenant(id, 0);
        Put(folder + "/PanelDB.db", "db");
        Put(folder + "/Tenant.INI", "[Ftp]\r\nUser=u\r\nFtpPassword=secret\r\n");
        Put(folder + "/notes.txt", "not copied");
        Put(folder + "/Data/ETC/Hosts.csv", HostLine("pc-1", "secret") + HostLine("pc-2", "x"));
        Put(folder + "/Data/ETC/Groups.csv", "1,Hall,0,\r\n");
        Put(folder + "/Data/ETC/readme.txt", "not copied");
        // Not exported, but it does appear in the file list, as do notes.txt and readme.txt: the
        // list describes the tenant's folder, not the export.
        Put(folder + "/Contents/a.jpg", "12345");
        return folder;
    }

    // strata.ini naming a viewer-status folder with the tenant's status.
    std::string AddViewerStatus(const std::string& id) {
        const std::string root = m_status.Path();
        // The save finds the status folder through this key, so a test that does not call this
        // method runs without viewer status unless it writes the key itself.
        os::WriteProfileString("Lumelle", "ViewerStatusTenantFolder", root, m_data + "/strata.ini");
        const std::string s = root + "/" + id;
        // Two kinds of file belong in the export: '.access' files directly in the tenant's status
        // folder, and status.xml in sub-folders whose name starts with '@'. Each of the other
        // files misses one of these conditions.
        Put(s + "/pc-1.access", "a");
        Put(s + "/pc-1.log", "not copied");
        Put(s + "/@pc-1/status.xml", "<x/>");
        Put(s + "/@pc-1/other.txt", "not copied");
        Put(s + "/plain/status.xml", "not copied");
        return s;
    }

    testsupport::TempFolder m_status;
};

TEST_F(SaveTest, ServerInfoCopiesDatabasesSettingsLogsAndTheDistributionStore) {
    Put(m_data + "/QVXDist.db", "dist");
    Put(m_data + "/Marvik.ini",
        "[Install]\r\nDefaultFtpPassword=secret\r\nDefaultFtpUserName=op\r\n");
    // The upper-case extension checks that file masks ignore case.
    Put(m_data + "/UPPER.DB", "upper");
    Put(m_data + "/Data/ETC/Hosts.csv", HostLine("pc-1"));
    Put(m_data + "/Log/Marvik-20260101.log", "log");
    // Only logs directly in the Log folder are exported, so this one must stay behind.
    Put(m_data + "/Log/old/deep.log", "not copied");
    Put(m_data + "/DistDB/store.bin", "bin");
    ::symlink((m_data + "/QVXDist.db").c_str(), (m_data + "/link.db").c_str());

    // 'x' is no valid answer, so the question is repeated; the first 'y' then starts the export
    // and the second opens the folder.
    EXPECT_EQ(Command("save_serverinfo  " + T(), "x\ny\ny\n"),
              "Files will be exported into '" + T() +
                  "'.\nDo you want to export? (y/n)Do you want to export? (y/n)\nNow exporting "
                  "...\nAll files have been exported.\n\nDo you want to open the exported folder? "
                  "(y/n)");
    EXPECT_TRUE(m_result);
    EXPECT_EQ(m_opened, std::vector<std::string>{T()});
    // The list also proves what is absent: link.db, the older log in the sub-folder and the
    // server's own Hosts.csv.
    EXPECT_EQ(
        FilesBelow(T()),
        (std::vector<std::string>{"DistDB/store.bin", "Log/Marvik-20260101.log", "Marvik.ini",
                                  "MarvikTenants.db", "QVXDist.db", "UPPER.DB", "serverinfo.txt"}));
    // Only the value of the password is removed. The key, its neighbours and the line ends stay as
    // they were.
    EXPECT_EQ(ReadFile(T() + "/Marvik.ini"),
              "[Install]\r\nDefaultFtpPassword=\r\nDefaultFtpUserName=op\r\n");
    // Every exported file must be readable and writable by its owner alone, whatever the
    // permissions of its source.
    for (const std::string& f : FilesBelow(T())) {
        EXPECT_EQ(Mode(T() + "/" + f), 0600u) << f;
    }
    // The first check fixes the layout whatever the system's version; the second fixes the one
    // version that is known in advance.
    EXPECT_EQ(Shape(ReadFile(T() + "/serverinfo.txt")),
              "OSVer : 9.9\r\nAppVer : - \r\nUtilVer : 9.9.9.9\r\n");
    EXPECT_NE(ReadFile(T() + "/serverinfo.txt").find("UtilVer : 4.1.2.1\r\n"), std::string::npos);

    // A second save replaces the copies; declining to open opens nothing.
    Put(m_data + "/QVXDist.db", "newer");
    // The folder opened by the first save is still recorded, and would hide whether this one opens
    // anything.
    m_opened.clear();
    Command("save_s " + T(), "y\nn\n");
    EXPECT_EQ(ReadFile(T() + "/QVXDist.db"), "newer");
    EXPECT_TRUE(m_opened.empty());

    // An opener that cannot open the folder: the console says why.
    m_openFailure = {"No program to open it is installed: %s", T()};
    const std::string out = Command("save_s " + T(), "y\ny\n");
    const std::string tail =
        "Do you want to open the exported folder? (y/n)\nThe exported folder "
        "cannot be opened.\nNo program to open it is installed: " +
        T() + "\n";
    // Must stop the test when the output is too short: the unsigned subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(SaveTest, SaveRefusalsWriteNothing) {
    QVXMV_TENANT_DATA* none = nullptr;
    ASSERT_EQ(QVXMV_TenantDB_EnumTenants(&none), 0);
    const std::string missing = T() + "/missing";
    const struct {
        std::string line;
        std::string output;
    } cases[] = {
        {"save_s " + missing, "The specified folder path does not exist.\n"},
        {"save_all " + missing, "The specified folder path does not exist.\n"},
        {"save_t * " + T(), "The specified tenant does not exist.\n"},
        {"save_t shop1 " + T(), "The specified tenant ID does not exist.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Command(c.line), c.output) << c.line;
    }
    AddTenant("shop1", 0);
    EXPECT_EQ(Command("save_tenantinfo shop1"), "The specified folder path does not exist.\n");
    EXPECT_EQ(Command("save_t shop1 " + T(), "n\n"),
              "In '" + T() +
                  "', 'GroupData/shop1' folder will be created and files will be "
                  "exported into it.\nDo you want to export? (y/n)");
    // Declining must leave no trace, so the GroupData folder may be created only after the user
    // has agreed.
    EXPECT_TRUE(FilesBelow(T()).empty());
    EXPECT_FALSE(os::PathExists(T() + "/GroupData"));
}

TEST_F(SaveTest, TenantInfoCopiesTablesWithoutPasswordsAndViewerStatusWithAFileList) {
    const std::string tenant = AddFullTenant("shop1");
    AddViewerStatus("shop1");
    EXPECT_EQ(Command("save_t shop1 " + T(), "y\ny\n"),
              "In '" + T() +
                  "', 'GroupData/shop1' folder will be created and files will be exported into "
                  "it.\nDo you want to export? (y/n)\n - Now exporting data from the tenant ID "
                  "shop1 (Name of shop1) ...\n\nAll files have been exported.\n\nDo you want to "
                  "open the exported folder? (y/n)");
    const std::string out = T() + "/GroupData/shop1";
    // For a single tenant the folder offered is the tenant's own; with '*' it is GroupData.
    EXPECT_EQ(m_opened, std::vector<std::string>{out});
    EXPECT_EQ(FilesBelow(out),
              (std::vector<std::string>{"Data/ETC/Groups.csv", "Data/ETC/Hosts.csv", "PanelDB.db",
                                        "Tenant.INI", "filelist", "publish/@pc-1/status.xml",
                                        "publish/pc-1.access"}));
    // Both panels lose their passwords, while the rest of each line is unchanged.
    EXPECT_EQ(ReadFile(out + "/Data/ETC/Hosts.csv"), HostLine("pc-1", "") + HostLine("pc-2", ""));
    EXPECT_EQ(ReadFile(out + "/Tenant.INI"), "[Ftp]\r\nUser=u\r\nFtpPassword=\r\n");
    EXPECT_EQ(Mode(out + "/Data/ETC/Hosts.csv"), 0600u);
    EXPECT_EQ(Mode(out + "/filelist"), 0600u);

    const std::string list = ReadFile(out + "/filelist");
    // rfind with position 0 tests for a prefix. The 2 bytes of PanelDB.db show as 1 KB because
    // sizes are rounded up.
    EXPECT_EQ(list.rfind("[" + tenant + "]\r\nPanelDB.db\t(Size)1 KB (C)", 0), 0u) << list;
    const size_t at = list.find("a.jpg");
    ASSERT_NE(at, std::string::npos);
    // Takes the whole line of a.jpg with its line end, so that spaces between the three times and
    // the closing CR LF are checked too.
    EXPECT_EQ(Shape(list.substr(at, list.find('\n', at) + 1 - at)),
              "a.jpg\t(Size)9 KB (C)9/9/9 9:9:9 (LA)9/9/9 9:9:9(LW)9/9/9 9:9:9\r\n")
        << list;
    // Files of a folder first, then its sub-folders, each in name order.
    const std::vector<std::string> order = {"[" + tenant + "]",
                                            "PanelDB.db",
                                            "Tenant.INI",
                                            "notes.txt",
                                            "[" + tenant + "/Contents]",
                                            "a.jpg",
                                            "[" + tenant + "/Data]",
                                            "[" + tenant + "/Data/ETC]",
                                            "Groups.csv",
                                            "Hosts.csv",
                                            "readme.txt"};
    // Each search starts behind the previous match, so an item found only earlier in the list
    // fails the test. The closing bracket in the folder names keeps '[tenant]' from matching the
    // heading of a sub-folder.
    size_t from = 0;
    for (const std::string& item : order) {
        const size_t found = list.find(item, from);
        ASSERT_NE(found, std::string::npos) << item << "\n" << list;
        from = found + item.size();
    }
}

// A panel table whose passwords cannot all be emptied is left out of the
// export; the tenant's other files are copied.
TEST_F(SaveTest, APanelTableThatCannotBeCopiedWithoutItsPasswordsIsLeftOut) {
    const struct {
        const char* what;
        std::string hosts;
    } cases[] = {
        {"a line the table cannot read", HostLine("pc-1", "secret") + "not,a,panel\r\n"},
        {"one host key twice, in two cases",
         HostLine("pc-1", "secret") + HostLine("pc-2", "x") + HostLine("PC-1", "secret")},
    };
    const std::string tenant = AddFullTenant("shop1");
    for (const auto& c : cases) {
        Put(tenant + "/Data/ETC/Hosts.csv", c.hosts);
        // A fresh target for each case, since a file exported by an earlier case would spoil the
        // check that it is absent.
        testsupport::TempFolder target;
        Command("save_t shop1 " + target.Path(), "y\nn\n");
        const std::string out = target.Path() + "/GroupData/shop1";
        EXPECT_FALSE(os::PathExists(out + "/Data/ETC/Hosts.csv")) << c.what;
        EXPECT_EQ(ReadFile(out + "/Data/ETC/Groups.csv"), "1,Hall,0,\r\n") << c.what;
    }
}

TEST_F(SaveTest, WithoutViewerStatusThereIsNoPublishFolderAndNoFileList) {
    AddFullTenant("shop1");
    // Three ways to have no status: 0 has no setting at all, 1 names a folder that does not exist,
    // and 2 names a folder that holds only another tenant's status. The order matters, because the
    // setting written by one round stays for the next and variant 0 needs it unset.
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 1) {
            os::WriteProfileString("Lumelle", "ViewerStatusTenantFolder", T() + "/none",
                                   m_data + "/strata.ini");
        } else if (variant == 2) {
            AddViewerStatus("other");
        }
        testsupport::TempFolder target;
        Command("save_t shop1 " + target.Path(), "y\nn\n");
        EXPECT_FALSE(os::PathExists(target.Path() + "/GroupData/shop1/publish")) << variant;
        EXPECT_FALSE(os::PathExists(target.Path() + "/GroupData/shop1/filelist")) << variant;
        EXPECT_TRUE(os::PathExists(target.Path() + "/GroupData/shop1/Data/ETC/Hosts.csv"));
    }
}

TEST_F(SaveTest, AllTenantsAreSavedAndOneThatCannotBeLoadedGetsAnEmptyFolder) {
    AddFullTenant("shop1");
    AddTenant("shop2", 1);
    // Listed by the store but without a usable record.
    testsupport::TempFolder brokenFolder;
    // The tenant is added with a real folder, and its record is then spoilt directly in the store.
    ASSERT_TRUE(QVXMV_TenantDB_AddTenant("broken", "", brokenFolder.Path().c_str()));
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/MarvikTenants.db").c_str(), &store), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(store, "UPDATE tenant SET data_folder='' WHERE tenant_id='broken'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the save runs, so that the command does not share the store with a second open
    // connection.
    sqlite3_close(store);
    // The unusable tenant gets its own message but does not count as a file left out, so the save
    // still closes with 'All files have been exported.'
    EXPECT_EQ(Command("save_tenantinfo * " + T(), "y\ny\n"),
              "'GroupData' folder will be created in '" + T() +
                  "' and files will be exported into it.\nDo you want to export? (y/n)\n - Now "
                  "exporting data from the tenant ID shop1 (Name of shop1) ...\n - Now exporting "
                  "data from the tenant ID shop2 (Name of shop2) ...\n - Data could not be loaded "
                  "from the tenant ID broken.\n\nAll files have been exported.\n\nDo you want to "
                  "open the exported folder? (y/n)");
    EXPECT_EQ(m_opened, std::vector<std::string>{T() + "/GroupData"});
    EXPECT_TRUE(os::IsFolder(T() + "/GroupData/broken"));
    EXPECT_TRUE(FilesBelow(T() + "/GroupData/broken").empty());
    // The one panel that AddTenant created, again with its password emptied.
    EXPECT_EQ(ReadFile(T() + "/GroupData/shop2/Data/ETC/Hosts.csv"), HostLine("pc-1", ""));
}

TEST_F(SaveTest, SaveAllRunsBothSavesAndAsksOnceToOpen) {
    AddFullTenant("shop1");
    // The answers are 'y' to the server export, 'n' to the tenant export and 'y' to opening.
    // Declining the second part does not cancel the first, and neither part asks about opening on
    // its own.
    EXPECT_EQ(Command("save_all " + T(), "y\nn\ny\n"),
              "\n[exporting server configuration information and log files]\n\nFiles will be "
              "exported into '" +
                  T() +
                  "'.\nDo you want to export? (y/n)\nNow exporting ...\nAll files have been "
                  "exported.\n\n\n[exporting tanant DB and log files]\n\n'GroupData' folder will "
                  "be created in '" +
                  T() +
                  "' and files will be exported into it.\nDo you want to export? (y/n)Do you want "
                  "to open the exported folder? (y/n)");
    // The folder opened is the target itself, since it holds the results of both parts.
    EXPECT_EQ(m_opened, std::vector<std::string>{T()});
    EXPECT_TRUE(os::PathExists(T() + "/serverinfo.txt"));
    EXPECT_FALSE(os::PathExists(T() + "/GroupData"));
}

TEST_F(SaveTest, LinksAreNeitherCopiedNorEntered) {
    const std::string tenant = AddFullTenant("shop1");
    const std::string s = AddViewerStatus("shop1");
    testsupport::TempFolder outside;
    Put(outside.Path() + "/secret.xml", "outside");
    Put(outside.Path() + "/secret.access", "outside");
    ::symlink(outside.Path().c_str(), (s + "/@linked").c_str());
    ::symlink((outside.Path() + "/secret.access").c_str(), (s + "/linked.access").c_str());
    ::symlink(tenant.c_str(), (tenant + "/Contents/loop").c_str());
    Command("save_t shop1 " + T(), "y\nn\n");
    const std::string out = T() + "/GroupData/shop1";
    EXPECT_FALSE(os::PathExists(out + "/publish/@linked"));
    EXPECT_FALSE(os::PathExists(out + "/publish/linked.access"));
    const std::string list = ReadFile(out + "/filelist");
    // The link is listed as an entry of its folder but gets no heading of its own. Following it
    // would lead back into Contents again and again.
    EXPECT_NE(list.find("loop\t(Size)"), std::string::npos) << list;
    EXPECT_EQ(list.find("[" + tenant + "/Contents/loop]"), std::string::npos) << list;
}

// What cannot be written in the target is named, one line a file, and the
// rest is saved; each save ends saying that not every file was exported.
TEST_F(SaveTest, WhatCannotBeWrittenInTheTargetIsNamedAndTheRestIsSaved) {
    AddFullTenant("shop1");
    AddViewerStatus("shop1");
    // A folder in place of serverinfo.txt blocks one file of the server save, while a file in
    // place of GroupData blocks the whole tenant save. One command thus covers both a partial and
    // a complete failure.
    ASSERT_EQ(CreateFolderPath(T() + "/serverinfo.txt"), os::S_OK);
    Put(T() + "/GroupData", "a file where the folder should be");
    const std::string out = Command("save_all " + T(), "y\ny\nn\n");
    // Files left out do not turn the command's result into a failure; they show only in its text.
    EXPECT_TRUE(m_result);
    const std::string cannotWrite =
        "' has not been exported: it cannot be written into the "
        "target folder.\n";
    // serverinfo.txt and the file list are generated and have no source, so they are named by
    // their place in the target. Copied files are named by their source.
    EXPECT_NE(out.find("Now exporting ...\n - '" + T() + "/serverinfo.txt" + cannotWrite +
                       "Not every file has been exported.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" - '" + T() + "/GroupData/shop1/filelist" + cannotWrite +
                       "\nNot every file has been exported.\n\nDo you want to open"),
              std::string::npos)
        << out;
    // Only the ends of the paths are compared, because these files come from two places, the
    // tenant's folder and the viewer status. The constant begins with the closing quote, which
    // ties each name to its message.
    for (const char* file : {"/PanelDB.db", "/Tenant.INI", "/Data/ETC/Hosts.csv",
                             "/Data/ETC/Groups.csv", "/pc-1.access", "/@pc-1/status.xml"}) {
        EXPECT_NE(out.find(file + cannotWrite), std::string::npos) << file << "\n" << out;
    }
    EXPECT_EQ(out.find("All files have been exported."), std::string::npos) << out;
    EXPECT_TRUE(os::IsFolder(T() + "/serverinfo.txt"));
    EXPECT_EQ(ReadFile(T() + "/GroupData"), "a file where the folder should be");
    EXPECT_TRUE(os::IsRegularFile(T() + "/MarvikTenants.db")) << "the rest is saved";
}

// Each way a copy fails names the file with its reason, in the user's
// language, and the save closes saying that not every file was exported;
// the other files are still copied.
TEST_F(SaveTest, AFileLeftOutIsNamedWithItsReasonAndTheSaveSaysSo) {
    const std::string tenant = AddFullTenant("shop1");
    Put(m_data + "/Marvik.ini", "[Install]\r\nDefaultFtpPassword=secret\r\n");
    // The cases cover three ways of copying: a panel table and an INI file, whose passwords are
    // emptied, and a file copied as it is.
    const struct {
        const char* what;
        std::string hostsTable;  // the tenant's, when set
        const char* inTheWay;    // a folder made where the copy should go
        const char* command;
        std::string file;  // named as left out
        const char* en;
        const char* ja;
        const char* copied;  // a file of the same save still copied
    } cases[] = {
        {"two panels of one host key",
         HostLine("pc-1", "secret") + HostLine("pc-2", "x") + HostLine("PC-1", "secret"), nullptr,
         "save_t shop1 ", tenant + "/Data/ETC/Hosts.csv", "its passwords cannot be emptied.",
         "パスワードを空にできません。", "GroupData/shop1/Data/ETC/Groups.csv"},
        {"an INI snapshot that cannot be written", "", "Marvik.ini", "save_s ",
         m_data + "/Marvik.ini", "it cannot be written into the target folder.",
         "保存先のフォルダに書き込めません。", "MarvikTenants.db"},
        {"a plain copy that cannot be written", "", "GroupData/shop1/PanelDB.db", "save_t shop1 ",
         tenant + "/PanelDB.db", "it cannot be written into the target folder.",
         "保存先のフォルダに書き込めません。", "GroupData/shop1/Tenant.INI"},
    };
    for (const auto& c : cases) {
        for (const bool japanese : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (japanese ? ", Japanese" : ", English"));
            setenv("LANG", japanese ? "ja_JP.UTF-8" : "C.UTF-8", 1);
            // The table is written afresh in each round, since the first case leaves one that
            // cannot be exported and would add a second file to the messages of later cases.
            Put(tenant + "/Data/ETC/Hosts.csv",
                c.hostsTable.empty() ? HostLine("pc-1", "secret") : c.hostsTable);
            testsupport::TempFolder target;
            if (c.inTheWay) {
                // A folder under the name of the copy blocks just that one file; the folders above
                // it are created along with it.
                ASSERT_EQ(CreateFolderPath(target / c.inTheWay), os::S_OK);
            }
            const std::string out = Command(c.command + target.Path(), "y\nn\n");
            const std::string named =
                japanese ? " - '" + c.file + "'は集積されませんでした: " + c.ja + "\n"
                         : " - '" + c.file + "' has not been exported: " + c.en + "\n";
            EXPECT_NE(out.find(named), std::string::npos) << out;
            EXPECT_NE(out.find(japanese ? "集積できなかったファイルがあります。\n\n集積したフォ"
                                          "ルダを開きますか？ (y/n)"
                                        : "Not every file has been exported.\n\nDo you want to "
                                          "open the exported folder? (y/n)"),
                      std::string::npos)
                << out;
            EXPECT_EQ(out.find(japanese ? "集積が完了しました。" : "All files have been exported."),
                      std::string::npos)
                << out;
            EXPECT_TRUE(os::IsRegularFile(target / c.copied)) << c.copied;
            // Only the file named is left out.
            EXPECT_EQ(out.find(" - '"), out.rfind(" - '" + c.file)) << out;
        }
    }
}

// A source the user cannot read, a file or the folder that holds the files,
// is named as unreadable. Run as a user whom permissions bind (root reads
// every file).
TEST_F(SaveTest, ASourceThatCannotBeReadIsNamedAsUnreadable) {
    testsupport::UnprivilegedFolder dir;
    // 0: named as expected; 1: not; 2: the files were not made.
    const int outcome = testsupport::RunUnprivileged([&] {
        const std::string source = dir / "source";
        const std::string locked = dir / "locked";
        const std::string target = dir / "target";
        for (const std::string& folder : {source, locked, target}) {
            if (::mkdir(folder.c_str(), 0700) != 0) {
                return 2;
            }
        }
        for (const char* name : {"/a.db", "/Hosts.csv", "/b.ini", "/c.db"}) {
            testsupport::WriteFile(source + name, "x");
        }
        testsupport::WriteFile(locked + "/d.db", "x");
        // Permissions are taken away only after all files are written, because d.db could not be
        // created in a locked folder. c.db stays readable to show that the copy goes on past the
        // failures.
        for (const std::string& path :
             {source + "/a.db", source + "/Hosts.csv", source + "/b.ini", locked}) {
            if (::chmod(path.c_str(), 0) != 0) {
                return 2;
            }
        }
        using R = console::LeftOutReason;
        const auto fromSource =
            console::CopyFilesByMasks(source, target, {"*.db", "*.ini", "*.csv"});
        const auto fromLocked = console::CopyFilesByMasks(locked, target, {"*.db"});
        ::chmod(locked.c_str(), 0700);
        const auto is = [](const console::LeftOutFile& f, const std::string& path) {
            return f.path == path && f.reason == R::kCannotRead;
        };
        // The results come in name order, not in the order of the masks: 'Hosts.csv' precedes
        // 'a.db' because capitals sort first. For the locked folder the folder itself is named, as
        // its files cannot be seen. The sizes are tested before the elements are read.
        return fromSource.size() == 3 && is(fromSource[0], source + "/Hosts.csv") &&
                       is(fromSource[1], source + "/a.db") &&
                       is(fromSource[2], source + "/b.ini") && fromLocked.size() == 1 &&
                       is(fromLocked[0], locked) && os::IsRegularFile(target + "/c.db")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(outcome, 0);
}

// The name of a tenant is shown up to a zero byte a hand edit left in it;
// the tenant is found and saved.
TEST_F(SaveTest, ATenantWhoseNameHoldsAZeroByteIsSaved) {
    AddFullTenant("shop1");
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/MarvikTenants.db").c_str(), &store), SQLITE_OK);
    // SQL text passed to sqlite3_exec ends at a zero byte, so the name is given as hexadecimal
    // bytes and cast to text.
    EXPECT_EQ(
        sqlite3_exec(store,
                     "UPDATE tenant SET name=CAST(X'53686f70004f6e65' AS TEXT)"  // "Shop\0One"
                     " WHERE tenant_id='shop1'",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(store);
    // Both ways of reaching the tenant are tried, by its ID and through the list of all tenants.
    for (const std::string id : {"shop1", "*"}) {
        testsupport::TempFolder target;
        const std::string out = Command("save_t " + id + " " + target.Path(), "y\nn\n");
        EXPECT_NE(out.find(" - Now exporting data from the tenant ID shop1 (Shop) ...\n\nAll files "
                           "have been exported.\n"),
                  std::string::npos)
            << out;
        EXPECT_TRUE(os::IsRegularFile(target / "GroupData/shop1/PanelDB.db")) << id;
    }
}

TEST_F(SaveTest, KilobyteTextsAreRoundedUpAndGrouped) {
    const struct {
        size_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {1024 * 1234 + 1, "1,235 KB"}};
    testsupport::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Put(folder.Path() + "/f", std::string(c.bytes, 'x'));
        // The list is written outside the folder it describes, so 'f' is the only file there to be
        // listed.
        ASSERT_TRUE(console::WriteFileList(folder.Path(), T() + "/list"));
        EXPECT_NE(ReadFile(T() + "/list").find(std::string("f\t(Size)") + c.text + " (C)"),
                  std::string::npos)
            << c.bytes;
    }
}

}  // namespace
