/*
 * Checks the preview cache against real folders and packages on disk: reading an ID from XML,
 * finding and numbering folders, unpacking a package, and cleaning by age and size. Tests that
 * need a cache folder share the PreviewCache fixture, which makes one inside a data folder of its
 * own; the others work on temporary files or plain lists. A cached folder carries its ID in a
 * CacheID file, and the modification time of that file stands for the folder's last use, so the
 * tests set the time after writing the file.
 */
#include "previewer/core/cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cab/cab.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ListFolder;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The assertion returns from this helper only: a failure is recorded, but the calling test goes
// on.
void SetModified(const std::string& path, time_t when) {
    // The first entry is the access time, the second the modification time, both on a whole
    // second.
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The cache in a data folder of its own (the cache deletes only inside it).
class PreviewCache : public ::testing::Test {
protected:
    // The reset comes first so that GetDataFolder works the folder out anew under env, which
    // exists before SetUp runs. The mkdir must return 0, so a cache folder left from elsewhere
    // fails the test instead of mixing its content in.
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        cache = data + "/" + kPreviewCacheFolder;
        ASSERT_EQ(mkdir(cache.c_str(), 0775), 0);
    }
    // Runs while env still exists, so that the next test in this process does not start with this
    // one's folder.
    void TearDown() override { ResetDataFolderCacheForTest(); }

    // A cached program folder of `bytes` bytes, last used at `when` (or
    // without a CacheID file when `when` is 0).
    std::string AddFolder(const std::string& name, const std::string& id, time_t when,
                          size_t bytes = 10) {
        std::string folder = cache + "/" + name;
        mkdir(folder.c_str(), 0775);
        WriteFile(folder + "/content.bin", std::string(bytes, 'c'));
        if (when != 0) {
            EXPECT_TRUE(WriteCacheID(folder, id));
            // Has to follow WriteCacheID, because writing the file sets its time to the present.
            SetModified(folder + "/" + kCacheIdFile, when);
        }
        return folder;
    }

    // Declared first, so it is set up before the other members and undone after them.
    testsupport::ScopedTestEnvironment env;
    std::string data;
    std::string cache;
    os::NamedMutex lock{kPreviewCacheMutex};
};

// Each line is judged by itself. In the third case line one has only the opening tag and line two
// only the closing one, so the ID comes from line three.
TEST(CacheId, IsTakenFromTheFirstLineHoldingBothTags) {
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        std::string id;
    };
    // The pair of 518 and 519 characters pins the longest accepted ID. Surrounding blanks are cut
    // off before the test for emptiness, which is why two spaces count as no ID.
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?>\n<Preview><CacheID>c-42</CacheID></Preview>\n", true,
         "c-42"},
        {"crlf", "<Preview>\r\n  <CacheID>abc</CacheID>\r\n</Preview>\r\n", true, "abc"},
        {"opening tag alone is passed over",
         "<CacheID>\nbroken</CacheID>\n<CacheID>second</CacheID>\n", true, "second"},
        {"longest ID", "<CacheID>" + std::string(518, 'x') + "</CacheID>", true,
         std::string(518, 'x')},
        {"too long", "<CacheID>" + std::string(519, 'x') + "</CacheID>", false, ""},
        {"blanks around", "<CacheID> abc\t</CacheID>", true, "abc"},
        {"empty", "<CacheID>  </CacheID>", false, ""},
        {"carriage return inside", "<CacheID>a\rb</CacheID>", false, ""},
        {"quoted", "<CacheID>\"abc\"</CacheID>", false, ""},
        {"closing before opening", "</CacheID>x<CacheID>", false, ""},
        {"no element", "<Preview><Other>1</Other></Preview>", false, ""},
        {"empty file", "", false, ""},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "DlInfo.xml", c.xml);
        // A start value that no case expects shows when a read reports success without storing an
        // ID.
        std::string id = "unchanged";
        EXPECT_EQ(ReadCacheID(folder / "DlInfo.xml", id), c.ok);
        if (c.ok) {
            EXPECT_EQ(id, c.id);
        }
    }
    std::string id;
    EXPECT_FALSE(ReadCacheID(folder / "missing.xml", id));
}

TEST_F(PreviewCache, FolderIsFoundByItsCacheIdWhateverTheSectionCase) {
    // A folder with another ID comes first by number, so the search has to go on past a mismatch.
    AddFolder("00000000", "other", 1000);
    std::string written = AddFolder("00000001", "abc", 1000);  // [Download]
    mkdir((cache + "/00000002").c_str(), 0775);
    // Written by hand because WriteCacheID produces the section as [Download], and this folder
    // needs the other case.
    WriteFile(cache + "/00000002/CacheID", "[DOWNLOAD]\r\nCacheID=XYZ\r\n");
    WriteFile(cache + "/DlInfo.xml", "<CacheID>abc</CacheID>");

    std::string found;
    ASSERT_TRUE(FindCacheFolder(cache, "abc", found));
    EXPECT_EQ(found, written);
    EXPECT_EQ(ReadFile(written + "/CacheID"), "[Download]\r\nCacheID=abc\r\n");
    ASSERT_TRUE(FindCacheFolder(cache, "XYZ", found));
    EXPECT_EQ(found, cache + "/00000002");
    EXPECT_FALSE(FindCacheFolder(cache, "ABC", found));  // IDs compare exactly
    EXPECT_FALSE(FindCacheFolder(cache, "missing", found));
}

// The link's target has a valid label with the wanted ID, so being a link is the one reason to
// refuse it.
TEST_F(PreviewCache, LinkedFolderIsNotACacheFolder) {
    TempFolder outside;
    WriteFile(outside / "CacheID", "[Download]\r\nCacheID=abc\r\n");
    ASSERT_EQ(symlink(outside.Path().c_str(), (cache + "/00000000").c_str()), 0);
    std::string found;
    EXPECT_FALSE(FindCacheFolder(cache, "abc", found));
}

// With 0 and 2 in use the gap at 1 is filled. Once a plain file occupies 1 as well, the next free
// number is 3.
TEST_F(PreviewCache, NewFolderTakesTheFirstFreeNumber) {
    std::string name;
    ASSERT_TRUE(MakeCacheFolderName(cache, name));
    EXPECT_EQ(name, cache + "/00000000");
    AddFolder("00000000", "a", 1000);
    AddFolder("00000002", "b", 1000);
    ASSERT_TRUE(MakeCacheFolderName(cache, name));
    EXPECT_EQ(name, cache + "/00000001");
    WriteFile(cache + "/00000001", "a file takes the name too");
    ASSERT_TRUE(MakeCacheFolderName(cache, name));
    EXPECT_EQ(name, cache + "/00000003");
}

TEST_F(PreviewCache, PackageIsUnpackedAndLabelled) {
    TempFolder store;
    peekertest::ScheduleStore schedule(store.Path());
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large format" : "cabinet");
        std::string package = cache + "/Schedule.cab";
        ASSERT_TRUE(schedule.Pack(package, large));
        // Each format gets its own folder, so the second round cannot pass on files left by the
        // first.
        std::string folder = cache + (large ? "/00000001" : "/00000000");
        ASSERT_TRUE(ExtractSchedule(package, folder, large ? "id-large" : "id-cab"));
        EXPECT_TRUE(os::IsRegularFile(folder + "/Web.lsch"));
        EXPECT_TRUE(os::IsRegularFile(folder + "/Evening.lprg"));
        std::string found;
        // Finding the folder by ID shows that the extraction wrote the CacheID file itself.
        EXPECT_TRUE(FindCacheFolder(cache, large ? "id-large" : "id-cab", found));
        EXPECT_EQ(found, folder);
    }
}

TEST_F(PreviewCache, BadPackageLeavesNoFolder) {
    TempFolder store;
    peekertest::ScheduleStore schedule(store.Path());
    std::string good = store / "good.cab";
    ASSERT_TRUE(schedule.Pack(good));
    const std::string bytes = ReadFile(good);

    std::string statedLarger = bytes;  // a truncated download states more than the file holds
    // The cabinet header keeps its total size in four bytes from offset 8, lowest byte first. For
    // a file of 5000 bytes the stated 6000 is 0x1770, stored as 70 17 00 00.
    uint32_t stated = uint32_t(bytes.size() + 1000);
    for (int i = 0; i < 4; ++i) {
        statedLarger[8 + i] = char((stated >> (8 * i)) & 0xFF);
    }
    TempFolder two;
    // The store supplies one schedule in the folder, and the copy under a second name makes two,
    // so the cabinet is sound but ambiguous.
    peekertest::ScheduleStore first(two.Path());
    WriteFile(two / "Second.lsch", ReadFile(first.schedule));
    std::string twoSchedules = store / "two.cab";
    ASSERT_TRUE(cab::CreateFromFolder(twoSchedules, two.Path()));
    TempFolder none;
    WriteFile(none / "readme.txt", "no schedule here");
    std::string noSchedule = store / "none.cab";
    ASSERT_TRUE(cab::CreateFromFolder(noSchedule, none.Path()));
    TempFolder hostile;
    std::string parentMember = store / "parent.cab";
    peekertest::WriteCabinetWithParentMember(hostile.Path(), parentMember);

    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"header states more than the file", statedLarger},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"not a cabinet", "MSCF but nothing else"},
        {"two schedules", ReadFile(twoSchedules)},
        {"no schedule", ReadFile(noSchedule)},
        {"member with a parent part", ReadFile(parentMember)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string package = cache + "/Schedule.cab";
        WriteFile(package, c.content);
        EXPECT_FALSE(ExtractSchedule(package, cache + "/00000000", "id"));
        // The package stays and the target folder is gone. A member that climbed one level out of
        // that folder would land in the cache folder and show up in this list.
        EXPECT_EQ(ListFolder(cache), std::vector<std::string>{"Schedule.cab"});
    }
}

TEST(CabinetHeader, StatedSizeMustEqualTheFileSize) {
    TempFolder folder;
    std::string header(36, '\0');
    // A 36-byte header and 64 bytes of filling make 100, the number put at offset 8; the three
    // bytes above it stay zero.
    header.replace(0, 4, "MSCF");
    header[8] = char(100);
    WriteFile(folder / "a.cab", header + std::string(64, 'x'));
    EXPECT_TRUE(CabinetSizeMatches(folder / "a.cab", 100));
    EXPECT_FALSE(CabinetSizeMatches(folder / "a.cab", 101));
    // The low 32 bits of this size are again 100, so a comparison cut to 32 bits would wrongly
    // match.
    EXPECT_FALSE(CabinetSizeMatches(folder / "a.cab", 100 + (uint64_t(1) << 32)));
    WriteFile(folder / "short.cab", header.substr(0, 20));
    EXPECT_FALSE(CabinetSizeMatches(folder / "short.cab", 20));
}

// Entries with equal times keep the order in which they were inserted, so b stays before c.
TEST(CacheList, KeepsOldestFirstAndMarksPastTheSizeLimit) {
    std::vector<PreviewCacheEntry> list;
    for (auto [path, time] : {std::pair{"b", 5}, {"a", 3}, {"c", 5}, {"old", 1}}) {
        InsertByLastUse(list, {path, time, 100, false});
    }
    std::vector<std::string> order;
    for (const auto& e : list) {
        order.push_back(e.path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"old", "a", "b", "c"}));

    // Counting from the newest, c makes 100 and b 200; a would make 300, over 250, so a and the
    // older entry are marked.
    MarkOverSizeLimit(list, 250);  // the two newest fit, the rest go
    std::vector<bool> marked;
    for (const auto& e : list) {
        marked.push_back(e.remove);
    }
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false}));
}

TEST_F(PreviewCache, CleaningDropsExpiredFoldersAndPlainFiles) {
    // A fixed present keeps the ages exact whatever the machine's clock says; 86400 is one day in
    // seconds.
    const time_t now = 1800000000;
    AddFolder("00000000", "old", now - 11 * 86400);
    AddFolder("00000001", "recent", now - 9 * 86400);
    AddFolder("00000002", "", 0);  // no CacheID: last used in 2000
    WriteFile(cache + "/DlInfo.xml", "x");
    WriteFile(cache + "/Schedule.cab", "x");
    TempFolder outside;
    WriteFile(outside / "keep.txt", "keep");
    // Cleaning has to remove this link without following it: the link disappears from the cache
    // while the file behind it survives.
    ASSERT_EQ(symlink(outside.Path().c_str(), (cache + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (cache + "/00000001/link").c_str()), 0);

    CleanPreviewCache(cache, &lock, CacheLimits{}, now);
    EXPECT_EQ(ListFolder(cache), std::vector<std::string>{"00000001"});
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
}

// The limit of 1 MB holds one folder of 600 KB but not two. The newest, b, stays; c would bring
// the total to 1200 KB, so it goes, and so does the older a.
TEST_F(PreviewCache, CleaningKeepsTheNewestFoldersWithinTheSizeLimit) {
    const time_t now = 1800000000;
    AddFolder("00000000", "a", now - 300, 600 * 1024);
    AddFolder("00000001", "b", now - 100, 600 * 1024);
    AddFolder("00000002", "c", now - 200, 600 * 1024);
    WriteFile(data + "/HTTPSetup.ini", "[Peeker]\r\nCacheMax=1\r\n");
    CleanPreviewCache(cache, &lock, ReadCacheLimits(data + "/HTTPSetup.ini"), now);
    EXPECT_EQ(ListFolder(cache), std::vector<std::string>{"00000001"});
}

TEST_F(PreviewCache, NothingIsCleanedWithoutTheLock) {
    // A folder without a CacheID file counts as expired, so only the absent lock keeps it here.
    AddFolder("00000000", "", 0);
    CleanPreviewCache(cache, nullptr, CacheLimits{}, 1800000000);
    EXPECT_EQ(ListFolder(cache), std::vector<std::string>{"00000000"});
}

TEST(CacheSettings, DefaultsAndValues) {
    TempFolder folder;
    // A settings file that does not exist gives the defaults rather than an error.
    CacheLimits none = ReadCacheLimits(folder / "none.ini");
    EXPECT_EQ(none.expireDays, 10u);
    EXPECT_EQ(none.maxMegabytes, 2048u);
    WriteFile(folder / "HTTPSetup.ini", "[Peeker]\r\nCacheExpire=3\r\nCacheMax=500\r\n");
    CacheLimits set = ReadCacheLimits(folder / "HTTPSetup.ini");
    EXPECT_EQ(set.expireDays, 3u);
    EXPECT_EQ(set.maxMegabytes, 500u);
}

}  // namespace
