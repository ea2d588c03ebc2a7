// What the package builders share: the renaming of content files with
// UrlMap.csv (and the catalogs it refuses), the folder copy without
// contents, package IDs that never name an existing folder, the built-
// package lists, and pull viewers' next access times.
#include <sys/stat.h>
#include <unistd.h>

#include "os/fileio.h"
#include "qvxsqlite/qvxsqlite.h"
#include "tests/manager/core/package_fixture.h"

namespace {

// Each test runs on its own new fixture object, so the model's package counter and built-package
// lists start over; the ID test below depends on that when it expects -000 first.
class PackageBuilder : public PackageFixture {};

}  // namespace

TEST_F(PackageBuilder, ContentFilesAreRenamedByCatalogLineAndMappedOnlyWhenMoved) {
    // Four backslashes in these literals are two in the file: catalog and map both write a folder
    // separator doubled. The path is the fifth field, so a line ending after the fourth is short.
    struct Case {
        const char* what;
        std::vector<std::string> files;  // below contents, '/' between folders
        std::string catalog;
        // 1 also covers catalogs with skipped lines; -1 refuses the whole catalog. In the refused
        // cases whose first line is good, a.jpg still has its old name afterwards, so every line
        // must be checked before the first file is moved.
        int result;
        std::string urlMap;  // "-" when none is written
        std::vector<std::string> after;
    } cases[] = {
        {"a sub-folder file and a taken name",
         {"img/a.jpg", "a.jpg", "_0002.jpg"},
         "CONTENT,p,1,1,img\\\\a.jpg,\r\nCONTENT,p,1,1,a.jpg,\r\n",
         1,
         "contents/_0001.jpg,img\\\\a.jpg\r\ncontents/_0002_2.jpg,a.jpg\r\n",
         {"Catalog.csv", "UrlMap.csv", "_0001.jpg", "_0002.jpg", "_0002_2.jpg"}},
        {"blank lines keep their numbers",
         {"a.jpg", "b.PNG", "README"},
         "\r\nCONTENT,p,1,1,a.jpg,\r\n  \r\nCONTENT,p,1,1,b.PNG,\nCONTENT,p,1,1,README,\r\n",
         1,
         "contents/_0002.jpg,a.jpg\r\ncontents/_0004.PNG,b.PNG\r\ncontents/_0005,README\r\n",
         {"Catalog.csv", "UrlMap.csv", "_0002.jpg", "_0004.PNG", "_0005"}},
        {"a file that is missing is left out of the map",
         {"b.jpg"},
         "CONTENT,p,1,1,a.jpg,\r\nCONTENT,p,1,1,b.jpg,\r\n",
         1,
         "contents/_0002.jpg,b.jpg\r\n",
         {"Catalog.csv", "UrlMap.csv", "_0002.jpg"}},
        {"a line naming a folder is left out of the map",
         {"img/a.jpg"},
         "CONTENT,p,1,1,img,\r\nCONTENT,p,1,1,img\\\\a.jpg,\r\n",
         1,
         "contents/_0002.jpg,img\\\\a.jpg\r\n",
         {"Catalog.csv", "UrlMap.csv", "_0002.jpg"}},
        {"a short line refuses the catalog",
         {"a.jpg"},
         "CONTENT,p,1,1,a.jpg,\r\nCONTENT,p,1,\r\n",
         -1,
         "-",
         {"Catalog.csv", "a.jpg"}},
        {"a path out of the folder refuses the catalog",
         {"a.jpg"},
         "CONTENT,p,1,1,a.jpg,\r\nCONTENT,p,1,1,..\\\\..\\\\Schedule.cab,\r\n",
         -1,
         "-",
         {"Catalog.csv", "a.jpg"}},
        {"an absolute path refuses the catalog",
         {"a.jpg"},
         "CONTENT,p,1,1,\\\\etc\\\\passwd,\r\n",
         -1,
         "-",
         {"Catalog.csv", "a.jpg"}},
        {"a drive path refuses the catalog",
         {"a.jpg"},
         "CONTENT,p,1,1,C:\\\\a.jpg,\r\n",
         -1,
         "-",
         {"Catalog.csv", "a.jpg"}},
        {"a link out of the folder refuses the catalog",
         {"a.jpg"},
         "CONTENT,p,1,1,out\\\\secret.txt,\r\n",
         -1,
         "-",
         {"Catalog.csv", "a.jpg", "out"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A numbered folder per case keeps the files of one from showing up in the listing of the
        // next.
        const std::string package = data + "/case" + std::to_string(n++);
        const std::string contents = package + "/contents";
        CreateFolderPath(contents);
        for (const std::string& f : c.files) {
            const std::string path = contents + "/" + f;
            CreateFolderPath(path.substr(0, path.rfind('/')));
            testsupport::WriteFile(path, f);
        }
        // The bait lies beside contents, not in it. The link made below points contents/out at the
        // package folder, so out\\secret.txt has no ".." in it and yet resolves to this file.
        testsupport::WriteFile(package + "/secret.txt", "outside");
        if (c.catalog.find("out\\\\") != std::string::npos) {
            ASSERT_EQ(::symlink(package.c_str(), (contents + "/out").c_str()), 0);
        }
        testsupport::WriteFile(contents + "/Catalog.csv", c.catalog);

        EXPECT_EQ(
            builder.CopyContentsToPackage(contents + "/Catalog.csv", contents + "/UrlMap.csv"),
            c.result);
        if (c.urlMap == "-") {
            EXPECT_FALSE(os::PathExists(contents + "/UrlMap.csv"));
        } else {
            EXPECT_EQ(testsupport::ReadFile(contents + "/UrlMap.csv"), c.urlMap);
        }
        std::vector<std::string> after = testsupport::ListFolder(contents);
        // Moving img/a.jpg out may leave its folder behind; the comparison is about files, so img
        // is dropped from the listing.
        after.erase(std::remove(after.begin(), after.end(), "img"), after.end());
        EXPECT_EQ(after, c.after);
        // A rename that followed the link or the ".." would have moved or changed this file.
        EXPECT_EQ(testsupport::ReadFile(package + "/secret.txt"), "outside");
    }
    EXPECT_NE(DayLogErrors().find("outside the contents folder"), std::string::npos);
    // No catalog: nothing to do.
    EXPECT_EQ(builder.CopyContentsToPackage(data + "/none/Catalog.csv", data + "/none/UrlMap.csv"),
              1);
    EXPECT_FALSE(os::PathExists(data + "/none"));
}

// The source has contents folders at the top, one level down and with a capital C; none may
// arrive, so the name is matched at each depth and without regard to case.
TEST_F(PackageBuilder, TheFolderCopyLeavesContentsOutAndNeverOverwrites) {
    const std::string from = data + "/from";
    for (const char* f : {"a.lsch", "sub/b.ltt", "sub/contents/c.jpg", "Contents/d.jpg",
                          "contents/Catalog.csv", "sub/deeper/e.lprg"}) {
        const std::string path = from + "/" + f;
        CreateFolderPath(path.substr(0, path.rfind('/')));
        testsupport::WriteFile(path, f);
    }
    const std::string to = data + "/to";
    CreateFolderPath(to);
    // Same name as a source file but other text, so an overwrite would show.
    testsupport::WriteFile(to + "/a.lsch", "kept");
    CopyFolderTree(from, to);
    std::vector<std::string> files;
    os::ListFilesBelow(to, files);
    EXPECT_EQ(files, (std::vector<std::string>{"a.lsch", "sub/b.ltt", "sub/deeper/e.lprg"}));
    EXPECT_EQ(testsupport::ReadFile(to + "/a.lsch"), "kept");
}

TEST_F(PackageBuilder, PackageIdsCountUpAndSkipFoldersThatExist) {
    EXPECT_EQ(builder.NewPackageId(), Id(0));
    // A clock set back since an earlier run: the next IDs are taken.
    CreateFolderPath(work + "/schedule/" + Id(1));
    // The two taken IDs lie under different roots and package kinds, one in the work folder and
    // one in the distribution archive, so the search has to look in both. Counter 1 and 2 are
    // passed over, 3 is given out, and the counter is left at 4.
    CreateFolderPath(dist + "/archive/telop/" + Id(2));
    EXPECT_EQ(builder.NewPackageId(), Id(3));
    EXPECT_EQ(model.PackageCounter, 4);
    // Three digits are a minimum width, not a limit: past 999 the number grows instead of wrapping
    // round to an ID already used.
    model.PackageCounter = 1000;
    EXPECT_EQ(builder.NewPackageId(), "20260302090500-1000");
}

// An entry is found by its path or command text together with its owner, so one schedule can be
// built for push and failed for pull at the same time.
TEST_F(PackageBuilder, BuiltPackagesAreFoundBySideAndPlugInAndEmptiedWithTheDocument) {
    CBuiltPackageList& list = model.BuiltSchedulePackages;
    const CBuiltPackageOwner push = BuiltPackageOwnerOf(*Panel("10.0.0.1"));
    const CBuiltPackageOwner pull = BuiltPackageOwnerOf(*Panel("@viewer-p"));
    const CBuiltPackageOwner xml = BuiltPackageOwnerOf(*Panel("xml-1"));
    EXPECT_EQ(xml.PluginId, "FAKE-XML");
    list.Add(schedule, push, "A", "a.cab");
    // A failure is stored as an entry of its own: Find returns it, and callers must ask IsFailure
    // before using the package. A null result means nothing was recorded for that owner.
    list.AddFailure(schedule, pull);
    list.Add("%PROGRAM_STOP%", push, "", "x");
    ASSERT_NE(list.Find(schedule, push), nullptr);
    EXPECT_EQ(list.Find(schedule, push)->PackageId, "A");
    ASSERT_NE(list.Find(schedule, pull), nullptr);
    EXPECT_TRUE(list.Find(schedule, pull)->IsFailure());
    EXPECT_EQ(list.Find(schedule, xml), nullptr);
    EXPECT_NE(list.Find("%PROGRAM_STOP%", push), nullptr) << "no file: the text decides";
    // Command texts are compared with case, so the lower-case spelling is another key.
    EXPECT_EQ(list.Find("%program_stop%", push), nullptr);
    model.FreeAllData();
    EXPECT_EQ(list.GetCount(), 0u);
}

// The return value tells whether a record was read, not whether it holds a usable time: the 1999
// record gives 1 with NoDate.
TEST_F(PackageBuilder, PullPanelsTakeTheirNextAccessTimeFromTheViewerDatabase) {
    CPanelStatus* pull = Panel("@viewer-p");
    EXPECT_EQ(model.GetNextAccessTime(pull), 0) << "no database yet";
    const std::string db = model.ViewerInfoDbPath();
    ASSERT_TRUE(QVXSQLITE_MigrateDB(db.c_str()));
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), "@viewer-p", 1999, 12, 31, 23, 0, 0, 3));
    EXPECT_EQ(model.GetNextAccessTime(pull), 1);
    EXPECT_EQ(pull->NextAccessTime, os::DateTime::NoDate()) << "before 2000: no time";
    // The stored value 3 is dropped along with the unusable date; the valid record below keeps its
    // -4.
    EXPECT_EQ(pull->NextAccessValue, 0);
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), "@viewer-p", 2026, 3, 2, 10, 15, 0, -4));
    EXPECT_EQ(model.GetNextAccessTime(pull), 1);
    EXPECT_EQ(pull->NextAccessTime, os::DateTime(2026, 3, 2, 10, 15, 0));
    EXPECT_EQ(pull->NextAccessValue, -4);
    EXPECT_EQ(model.GetNextAccessTime(Panel("10.0.0.1")), 0) << "push panels are not asked";
    EXPECT_EQ(model.GetNextAccessTime(nullptr), 0);

    // A queued request of a pull panel reads it afresh.
    ASSERT_TRUE(QVXSQLITE_UpdateNextAccessTime(db.c_str(), "@viewer-p", 2026, 3, 2, 11, 0, 0, 0));
    CAssignments::AssignTelop(pull, "Alert", telop);
    // The panel still holds 10:15 from the read above while the database now says 11:00, so the
    // later time can only come from a new read during this call.
    interrupts.ConfirmTelopBatch({pull});
    EXPECT_EQ(pull->NextAccessTime, os::DateTime(2026, 3, 2, 11, 0, 0));
}
