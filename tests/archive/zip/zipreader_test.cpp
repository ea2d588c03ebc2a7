/*
 * Exercises the zip reader from opening to extraction, on archives from the project's own writer,
 * python's zipfile and Info-ZIP's zip. The usual path is an archive path from MakeArchive or
 * Fixtures, an OpenedZip that pairs the handle with a base folder, a query by index, an extraction
 * by the same index and then a look at the files on disk. Fault tests overwrite header fields of a
 * valid archive in memory and write the result out as a new archive, so their offsets depend on
 * the header layout our writer produces. Refusals are judged by the result code and, where files
 * could appear, often by listing folders too.
 */
#include "archive/zipreader.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "archive/zipwriter.h"
#include "tests/archive/zip/zip_test_util.h"
#include "tests/support/testsupport.h"

using namespace ziptest;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes an archive with our writer from (name, content) pairs.
std::string MakeArchive(const TempFolder& tmp, const std::string& zipName, const Entries& entries) {
    const std::string path = tmp / zipName;
    ZipArchiveHandle* zip = CreateZipArchive(path);
    int n = 0;
    for (const auto& [name, content] : entries) {
        // The content goes through a numbered file, source-0, source-1 and so on, so an entry name
        // such as "evil/x.txt" needs no matching folder on disk. These files stay in tmp beside
        // the archive.
        const std::string source = tmp / ("source-" + std::to_string(n++));
        WriteFile(source, content);
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
        // compile only in functions returning void. Entries are added in list order, and the tests
        // rely on that order for their indexes.
        EXPECT_EQ(AddZipArchiveItem(zip, name, source), kZipOk);
    }
    EXPECT_EQ(CloseZipArchive(zip), kZipOk);
    return path;
}

// Names directly inside the folder, not of its subfolders. A folder that cannot be opened gives an
// empty set too, so an empty result does not prove that the folder exists.
std::set<std::string> ListFolder(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            // Copied at once, since the next readdir may overwrite the entry it returned.
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.insert(n);
            }
        }
        closedir(d);
    }
    return names;
}

// The number of entries: index -1 asks about the archive as a whole, and the reader puts the count
// into the index field of the item.
int Count(ZipArchiveHandle* zip) {
    ZipArchiveItem item;
    EXPECT_EQ(GetZipArchiveItem(zip, -1, &item), kZipOk);
    return item.index;
}

// An archive opened with a fresh base folder for its extractions; closed at
// the end of the scope unless closed before.
struct OpenedZip {
    // The handle is null when opening fails, and callers must check it before use. The initializer
    // reads base, so base has to be declared before zip: members are built in declaration order,
    // whatever the order of an initializer list.
    explicit OpenedZip(const std::string& path) : zip(OpenZipArchive(path, base.Path())) {}
    // This body runs before the members are destroyed, so the archive is closed while base still
    // exists. The result is dropped here; a test that cares about it calls Close.
    ~OpenedZip() {
        if (zip) {
            CloseZipArchive(zip);
        }
    }
    // Clears the member before closing, so the destructor finds null and does not close the same
    // handle twice.
    ZipResult Close() { return CloseZipArchive(std::exchange(zip, nullptr)); }

    TempFolder base;
    ZipArchiveHandle* zip;
};

// Repetitive but not constant text of exactly the given size, the same on each call. The numbers
// run 0, 919, 838 and so on (i * 7919 modulo 1000), and resize cuts the last line wherever the
// size falls.
std::string Text(size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        s += "headline " + std::to_string(i * 7919 % 1000) + " of the ticker\n";
    }
    s.resize(size);
    return s;
}

}  // namespace

TEST(ZipReader, ReadsArchivesOfOtherTools) {
    const std::string& fx = Fixtures();
    for (const char* archive :
         {"py_basic.zip", "py_stored.zip", "py_stream.zip", "zip_made.zip", "zip_prepended.zip"}) {
        SCOPED_TRACE(archive);
        OpenedZip opened(fx + "/" + archive);
        ZipArchiveHandle* zip = opened.zip;
        ASSERT_NE(zip, nullptr);
        const int count = Count(zip);
        EXPECT_EQ(count, 4);
        std::set<std::string> names;
        for (int i = 0; i < count; ++i) {
            ZipArchiveItem item;
            ASSERT_EQ(GetZipArchiveItem(zip, i, &item), kZipOk);
            // A query for one entry returns its own index, unlike the query with -1, which returns
            // the count in that field.
            EXPECT_EQ(item.index, i);
            names.insert(item.name);
            EXPECT_EQ(ExtractZipArchiveItem(zip, i, item.name), kZipOk) << item.name;
        }
        // Compared as sets, because the tools need not store the entries in the same order.
        EXPECT_EQ(names, (std::set<std::string>{"Css/", "Css/style.css", "hello.txt", "data.bin"}));
        for (const char* file : {"hello.txt", "data.bin", "Css/style.css"}) {
            // The fixture script leaves the source files under src, so the extracted bytes are
            // compared with the originals and not with another reading of the archive.
            EXPECT_EQ(ReadFile(opened.base / file), ReadFile(fx + "/src/" + file)) << file;
        }
        // Closed by hand to check the result, which the destructor would ignore.
        EXPECT_EQ(opened.Close(), kZipOk);
    }
}

TEST(ZipReader, EndRecordIsSearchedInTheLast64K) {
    const std::string& fx = Fixtures();
    TempFolder tmp;
    // Only the four signature bytes of an end record, without the 18 bytes that complete its fixed
    // part.
    WriteFile(tmp / "tiny", "PK\x05\x06");
    WriteFile(tmp / "garbage", std::string(5000, 'g'));
    ZipArchiveHandle* empty = CreateZipArchive(tmp / "empty.zip");
    ASSERT_EQ(CloseZipArchive(empty), kZipOk);
    // The end record takes 22 bytes plus the comment. With a comment of 65513 bytes it starts
    // 65535 bytes before the end of the file and is found; with 65514 it starts 65536 bytes before
    // the end, one byte too far.
    const std::pair<std::string, bool> cases[] = {
        {fx + "/py_comment_1000.zip", true},
        {fx + "/py_comment_65513.zip", true},  // the longest comment that still fits
        {fx + "/py_comment_65514.zip", false},
        {fx + "/py_comment_65535.zip", false},
        {tmp / "empty.zip", false},  // its end record is at the first byte
        {tmp / "tiny", false},
        {tmp / "garbage", false},
        {tmp / "missing.zip", false},
    };
    for (const auto& [path, opens] : cases) {
        // Most of these cases give a null handle, which the destructor of OpenedZip skips.
        OpenedZip opened(path);
        EXPECT_EQ(opened.zip != nullptr, opens) << path;
        if (opened.zip) {
            EXPECT_EQ(Count(opened.zip), 1);
            EXPECT_EQ(ExtractZipArchiveItem(opened.zip, 0, "a.txt"), kZipOk);
            EXPECT_EQ(ReadFile(opened.base / "a.txt"), "comment test");
        }
    }
}

TEST(ZipReader, TraversalNamesAreRefusedWithNothingCreated) {
    const std::string& fx = Fixtures();
    TempFolder root;
    // The base lies one level down, so that a target climbing out with ".." would land in root,
    // where the listing at the end would show it.
    ASSERT_EQ(mkdir((root / "base").c_str(), 0755), 0);
    ZipArchiveHandle* zip = OpenZipArchive(fx + "/py_names.zip", root / "base");
    ASSERT_NE(zip, nullptr);
    std::set<std::string> accepted;
    for (int i = 0; i < Count(zip); ++i) {
        ZipArchiveItem item;
        ASSERT_EQ(GetZipArchiveItem(zip, i, &item), kZipOk);
        // Two dots inside a longer name are ordinary characters. Only these two names of the
        // archive may be extracted; the rest must be refused, whichever way they try to leave the
        // base folder.
        const bool safe = item.name == "a..b.txt" || item.name == "dir/a..b";
        EXPECT_EQ(ExtractZipArchiveItem(zip, i, item.name), safe ? kZipOk : kZipBadArguments)
            << item.name;
        // The target path is checked as well as the name.
        EXPECT_EQ(ExtractZipArchiveItem(zip, i, "../" + std::to_string(i)), kZipBadArguments);
        EXPECT_EQ(ExtractZipArchiveItem(zip, i, root / "abs"), kZipBadArguments);
    }
    EXPECT_EQ(ReadFile(root / "base/dir/a..b"), "dir/a..b");
    // Only the folder needed by the accepted "dir/a..b" was made: a refused name must not leave
    // behind even the folders on its way.
    EXPECT_EQ(ListFolder(root / "base"), (std::set<std::string>{"a..b.txt", "dir"}));
    EXPECT_EQ(ListFolder(root.Path()), std::set<std::string>{"base"});
    CloseZipArchive(zip);
}

TEST(ZipReader, LinksBelowTheBaseFolderAreNeverFollowed) {
    TempFolder root;
    const std::string base = root / "base";
    const std::string outside = root / "outside";
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    WriteFile(outside + "/target.txt", "keep");
    WriteFile(outside + "/hard.txt", "keep too");
    ASSERT_EQ(symlink(outside.c_str(), (base + "/evil").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (base + "/link.txt").c_str()), 0);
    // A hard link shares its file with the name outside, and lstat shows it as a regular file.
    // Truncating and rewriting it in place would therefore change outside/hard.txt as well.
    ASSERT_EQ(link((outside + "/hard.txt").c_str(), (base + "/hard.txt").c_str()), 0);

    TempFolder tmp;
    const std::string path = MakeArchive(
        tmp, "links.zip",
        {{"evil/x.txt", "x"}, {"evil/sub/y.txt", "y"}, {"link.txt", "z"}, {"hard.txt", "new"}});
    ZipArchiveHandle* zip = OpenZipArchive(path, base);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 0, "evil/x.txt"), kZipBadArguments);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 1, "evil/sub/y.txt"), kZipBadArguments);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 2, "link.txt"), kZipBadArguments);
    // A hard link is replaced, not written through.
    EXPECT_EQ(ExtractZipArchiveItem(zip, 3, "hard.txt"), kZipOk);
    CloseZipArchive(zip);

    // No x.txt and no sub here: the linked folder "evil" was refused before a file or subfolder
    // could be made through it.
    EXPECT_EQ(ListFolder(outside), (std::set<std::string>{"target.txt", "hard.txt"}));
    EXPECT_EQ(ReadFile(outside + "/target.txt"), "keep");
    // Read together with the next check: the outside name keeps the old bytes while the name in
    // the base has the new ones, so the two no longer share a file.
    EXPECT_EQ(ReadFile(outside + "/hard.txt"), "keep too");
    EXPECT_EQ(ReadFile(base + "/hard.txt"), "new");
    EXPECT_TRUE(ListFolder(outside + "/sub").empty());
}

TEST(ZipReader, FolderEntriesAndNestedTargetsCreateFolders) {
    const std::string& fx = Fixtures();
    OpenedZip opened(fx + "/py_basic.zip");
    ZipArchiveHandle* zip = opened.zip;
    const TempFolder& base = opened.base;
    ASSERT_NE(zip, nullptr);
    ZipArchiveItem item;
    ASSERT_EQ(GetZipArchiveItem(zip, 0, &item), kZipOk);
    ASSERT_EQ(item.name, "Css/");
    EXPECT_EQ(item.attributes & kZipAttrFolder, kZipAttrFolder);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 0, item.name), kZipOk);
    struct stat st {};
    ASSERT_EQ(stat((base / "Css").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A file entry goes wherever the caller says, folders made on the way.
    EXPECT_EQ(ExtractZipArchiveItem(zip, 1, "deep\\er/hello copy.txt"), kZipOk);
    // The target was given as "deep\er/hello copy.txt"; finding the file in deep/er shows that a
    // backslash separates folders just as a slash does.
    EXPECT_EQ(ReadFile(base / "deep/er/hello copy.txt"), ReadFile(fx + "/src/hello.txt"));
    // Entry 1 is a file, but this target ends in a separator and leaves no file name to create,
    // even though the folder deep exists by now.
    EXPECT_EQ(ExtractZipArchiveItem(zip, 1, "deep/"), kZipCannotOpen);
}

TEST(ZipReader, ANameEndingInASeparatorIsAFolder) {
    OpenedZip opened(Fixtures() + "/py_dirnames.zip");
    ZipArchiveHandle* zip = opened.zip;
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(Count(zip), 3);
    for (int i = 0; i < 3; ++i) {
        ZipArchiveItem item;
        ASSERT_EQ(GetZipArchiveItem(zip, i, &item), kZipOk);
        // The first two entries are folders and the third is a plain file, which must not get the
        // folder attribute.
        EXPECT_EQ(item.attributes & kZipAttrFolder, i < 2 ? kZipAttrFolder : 0u) << item.name;
        EXPECT_EQ(ExtractZipArchiveItem(zip, i, item.name), kZipOk) << item.name;
    }
    struct stat st {};
    ASSERT_EQ(stat((opened.base / "nested/deeper").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadFile(opened.base / "plain/f.txt"), "file");
}

// The base folder is the reader's own: neither the current directory at
// opening nor a later change of it (another thread's) moves extractions.
TEST(ZipReader, ExtractionsGoBelowTheBaseFolderNamedAtOpening) {
    TempFolder tmp, elsewhere, later;
    const std::string path = MakeArchive(tmp, "a.zip", {{"dir/a.txt", "A"}, {"b.txt", "B"}});
    // One folder is current while the archives are opened and another while they are extracted, so
    // output that followed the current directory would show up in one of the two. The guards are
    // undone in reverse: moved returns to elsewhere, then cwd to the folder the test started in.
    ScopedCurrentFolder cwd(elsewhere.Path());
    TempFolder base1, base2;
    ZipArchiveHandle* one = OpenZipArchive(path, base1.Path());
    ZipArchiveHandle* two = OpenZipArchive(path, base2.Path());
    ASSERT_TRUE(one && two);
    ScopedCurrentFolder moved(later.Path());
    // Each thread works on its own handle. The lambda holds references to locals, so the join must
    // come before the checks and before the handles are closed.
    std::thread other([&] { EXPECT_EQ(ExtractZipArchiveItem(two, 0, "dir/a.txt"), kZipOk); });
    EXPECT_EQ(ExtractZipArchiveItem(one, 1, "b.txt"), kZipOk);
    other.join();
    EXPECT_EQ(ReadFile(base1 / "b.txt"), "B");
    EXPECT_EQ(ReadFile(base2 / "dir/a.txt"), "A");
    EXPECT_TRUE(ListFolder(elsewhere.Path()).empty());
    EXPECT_TRUE(ListFolder(later.Path()).empty());
    CloseZipArchive(one);
    CloseZipArchive(two);

    // Without a base folder a reader lists but extracts nothing.
    ZipArchiveHandle* listing = OpenZipArchive(path, "");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(Count(listing), 2);
    EXPECT_EQ(ExtractZipArchiveItem(listing, 1, "b.txt"), kZipBadArguments);
    EXPECT_TRUE(ListFolder(later.Path()).empty());
    CloseZipArchive(listing);
    // A base folder that does not exist makes opening fail, unlike the empty base above, which
    // still allows listing.
    EXPECT_EQ(OpenZipArchive(path, tmp / "missing"), nullptr);
}

// An entry whose data cannot be read at all leaves no empty file behind.
TEST(ZipReader, EntriesThatCannotBeReadLeaveNoFile) {
    TempFolder tmp;
    const std::string good = ReadFile(MakeArchive(tmp, "good.zip", {{"a.txt", Text(5000)}}));
    // Patches overwrite fields without changing the length, so an offset taken from the good
    // archive also holds for each patched copy.
    const size_t central = CentralHeaders(good)[0];
    // The field set in the local and the central header (flags or method).
    struct Case {
        const char* what;
        size_t localAt, centralAt;
        uint16_t value;
        ZipResult extract;
    };
    // In the flag word bit 0 marks an encrypted entry and bit 6 strong encryption. The words lie
    // two bytes further on in the central header, which has an extra version field in front: flags
    // at 6 and 8, method at 8 and 10.
    const Case cases[] = {
        {"encrypted", 6, 8, 2 | 1, kZipIoFailed},
        {"strongly encrypted", 6, 8, 2 | 1 | 0x40, kZipIoFailed},
        {"unknown method", 8, 10, 12, kZipBadLocalHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string z = good;
        // Both headers get the same value. If they disagreed, the entry could be refused for the
        // mismatch and the value itself would not be tested.
        Set16(z, c.localAt, c.value);
        Set16(z, central + c.centralAt, c.value);
        WriteFile(tmp / "patched.zip", z);
        OpenedZip opened(tmp / "patched.zip");
        ASSERT_NE(opened.zip, nullptr);
        EXPECT_EQ(ExtractZipArchiveItem(opened.zip, 0, "a.txt"), c.extract);
        EXPECT_TRUE(ListFolder(opened.base.Path()).empty());
    }
}

TEST(ZipReader, IndexesOutsideTheListAreRefused) {
    TempFolder tmp;
    const std::string path = MakeArchive(tmp, "two.zip", {{"a", "1"}, {"b", "2"}});
    ZipArchiveHandle* zip = OpenZipArchive(path, tmp.Path());
    ASSERT_NE(zip, nullptr);
    ZipArchiveItem item;
    // Filled in beforehand so that the query with -1 has to clear the name and not just leave it
    // alone.
    item.name = "stale";
    ASSERT_EQ(GetZipArchiveItem(zip, -1, &item), kZipOk);
    EXPECT_EQ(item.index, 2);
    EXPECT_EQ(item.name, "");
    EXPECT_EQ(item.uncompressedSize, 0);
    EXPECT_EQ(GetZipArchiveItem(zip, 2, &item), kZipBadArguments);
    EXPECT_EQ(GetZipArchiveItem(zip, -2, &item), kZipBadArguments);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 2, "x"), kZipBadArguments);
    // -1 has a meaning only for the query; extraction refuses it like other indexes out of range.
    EXPECT_EQ(ExtractZipArchiveItem(zip, -1, "x"), kZipBadArguments);
    EXPECT_EQ(GetZipArchiveItem(nullptr, 0, &item), kZipBadArguments);
    // Going back and forth between entries finds each again.
    for (int i : {1, 0, 1, 1, 0}) {
        ASSERT_EQ(GetZipArchiveItem(zip, i, &item), kZipOk);
        EXPECT_EQ(item.name, i == 0 ? "a" : "b");
    }
    CloseZipArchive(zip);
}

TEST(ZipReader, LongNameBeforeASecondEntry) {
    OpenedZip opened(Fixtures() + "/py_longname.zip");
    ZipArchiveHandle* zip = opened.zip;
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(Count(zip), 2);
    ZipArchiveItem item;
    ASSERT_EQ(GetZipArchiveItem(zip, 0, &item), kZipOk);
    EXPECT_EQ(item.name, std::string(259, 'n'));
    // The second entry must come out whole after the long name, which shows that the step from one
    // central header to the next uses the full name length.
    ASSERT_EQ(GetZipArchiveItem(zip, 1, &item), kZipOk);
    EXPECT_EQ(item.name, "second.txt");
    EXPECT_EQ(ExtractZipArchiveItem(zip, 1, item.name), kZipOk);
    EXPECT_EQ(ReadFile(opened.base / "second.txt"), "second entry");
}

TEST(ZipReader, AttributesFollowTheExternalAttributes) {
    // The upper 16 bits hold the Unix mode and the low byte the Windows attributes. Each result
    // has 0x80 set and keeps the low bits; 0x01 is added when the owner's write bit is missing,
    // and 0x10 when the mode says folder. So 0x81A40000, mode 0100644, gives 0x80, while
    // 0x41ED0000, mode 040755, gives 0x90.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x00000000, 0x81},                      // no Unix mode: read-only
        {0x81800020, 0xA0},                      // what our writer gives a writable file
        {0x81000021, 0xA1}, {0x81A40000, 0x80},  // -rw-r--r--
        {0x41ED0000, 0x90},                      // drwxr-xr-x
        {0x00000010, 0x91},                      // a Windows folder without Unix mode
        {0x01800006, 0x86},                      // hidden and system kept
        {0x81800001, 0x81},                      // Windows read-only wins over the Unix write bit
    };
    for (const auto& [external, attributes] : cases) {
        EXPECT_EQ(ZipItemAttributes(external), attributes) << std::hex << external;
    }
}

TEST(ZipReader, TimesComeFromTheTimestampBlockElseTheDosFields) {
    const std::string& fx = Fixtures();
    TempFolder tmp;
    WriteFile(tmp / "src", "dated");
    const time_t modified = 1600000000;  // 2020-09-13 12:26:40 UTC
    const time_t accessed = 1610000000;
    // utimensat takes the access time first and the modification time second. The two differ here
    // so that a mix-up would be noticed.
    struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src").c_str(), times, 0), 0);
    ZipArchiveHandle* writer = CreateZipArchive(tmp / "ours.zip");
    ASSERT_EQ(AddZipArchiveItem(writer, "dated.txt", tmp / "src"), kZipOk);
    ASSERT_EQ(CloseZipArchive(writer), kZipOk);

    TempFolder base;
    struct Case {
        std::string archive, name;
        time_t modified, accessed;
    };
    // 2010-05-06 07:08:10 as written, read without any time-zone conversion.
    const time_t dos = 1273129690;
    // Our writer stores both times in the timestamp block. The DOS fields hold a single time,
    // which then has to serve for modification and access alike.
    const Case cases[] = {{tmp / "ours.zip", "dated.txt", modified, accessed},
                          {fx + "/py_nomode.zip", "ro.txt", dos, dos}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ZipArchiveHandle* zip = OpenZipArchive(c.archive, base.Path());
        ASSERT_NE(zip, nullptr);
        ZipArchiveItem item;
        ASSERT_EQ(GetZipArchiveItem(zip, 0, &item), kZipOk);
        EXPECT_EQ(os::UnixFromFileTime(item.modificationTime), c.modified);
        EXPECT_EQ(os::UnixFromFileTime(item.accessTime), c.accessed);
        ASSERT_EQ(ExtractZipArchiveItem(zip, 0, c.name), kZipOk);
        struct stat st {};
        // The file is not opened between extraction and this stat, because reading it could move
        // the access time.
        ASSERT_EQ(stat((base / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, c.modified) << c.name;
        EXPECT_EQ(st.st_atime, c.accessed) << c.name;
        CloseZipArchive(zip);
    }
}

TEST(ZipReader, ReExtractingOverAReadOnlyFileWorks) {
    OpenedZip opened(Fixtures() + "/py_nomode.zip");
    ZipArchiveHandle* zip = opened.zip;
    ASSERT_NE(zip, nullptr);
    ZipArchiveItem item;
    ASSERT_EQ(GetZipArchiveItem(zip, 0, &item), kZipOk);
    EXPECT_EQ(item.attributes, kZipAttrNormal | kZipAttrReadOnly);
    EXPECT_EQ(ExtractZipArchiveItem(zip, 0, "ro.txt"), kZipOk);
    struct stat st {};
    ASSERT_EQ(stat((opened.base / "ro.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The file now has mode 0444, which an ordinary user cannot open for writing, so this second
    // extraction must get past the existing file in some other way than simply writing into it.
    EXPECT_EQ(ExtractZipArchiveItem(zip, 0, "ro.txt"), kZipOk);
    EXPECT_EQ(ReadFile(opened.base / "ro.txt"), "no unix mode");
}

// Patches of a valid archive (entry 0 deflated text, entry 1 stored) and what
// getting and extracting the entry then give.
TEST(ZipReader, DamagedEntriesAreReported) {
    TempFolder tmp;
    const std::string text = Text(20000);
    const std::string stored = "stored bytes of a packed image";
    const std::string good =
        ReadFile(MakeArchive(tmp, "good.zip", {{"a.txt", text}, {"b.gz", stored}}));
    const std::vector<size_t> central = CentralHeaders(good);
    const size_t local0 = 0;
    // The central header stores the offset of its local header at byte 42.
    const size_t local1 = Get32(good, central[1] + 42);
    // Start of the compressed data of entry 0: 30 bytes of fixed local header, 5 for the name
    // "a.txt" and 17 of extra field, so byte 52. A change to the extra field our writer adds must
    // be carried over here.
    const size_t data0 = local0 + 30 + 5 + 17;

    using Patch = std::function<void(std::string&)>;
    // Makes a patch that shifts one field in both headers, so they still agree and the fault shows
    // only against the data. The field counts from the CRC, at 16 in the central and 14 in the
    // local header: 0 is the CRC, 4 the compressed size, 8 the uncompressed size. bothSizes(0, 8,
    // 1) thus turns 20000 into 20001 at offsets 24 and 22.
    auto bothSizes = [&](int entry, size_t field, int32_t delta) {
        // Captures by value, since the patch runs long after the parameters of bothSizes are gone.
        return Patch([=](std::string& z) {
            const size_t c = central[entry];
            const size_t l = entry == 0 ? local0 : local1;
            Set32(z, c + 16 + field, uint32_t(int64_t(Get32(z, c + 16 + field)) + delta));
            Set32(z, l + 14 + field, uint32_t(int64_t(Get32(z, l + 14 + field)) + delta));
        });
    };
    struct Case {
        const char* what;
        int entry;
        Patch patch;
        ZipResult get, extract;
        bool completeContent;  // the extracted file still holds all the data
    };
    // Faults in the local header are reported by the query already; faults in the data appear only
    // on extraction. The byte 0x07 at the start of the deflate stream sets the final-block bit and
    // the reserved block type 3, which no valid stream has. A wrong CRC, or a declared size of
    // 20001 for 20000 bytes, is noticed only after all the data is written, hence the complete
    // content despite the failure.
    const Case cases[] = {
        {"local method differs", 0, [&](std::string& z) { Set16(z, local0 + 8, 0); },
         kZipBadLocalHeader, kZipBadLocalHeader, false},
        {"local name length differs", 1, [&](std::string& z) { Set16(z, local1 + 26, 3); },
         kZipBadLocalHeader, kZipBadLocalHeader, false},
        {"local size differs", 0, [&](std::string& z) { Set32(z, local0 + 22, 1); },
         kZipBadLocalHeader, kZipBadLocalHeader, false},
        {"local signature broken", 1, [&](std::string& z) { z[local1] = 'X'; }, kZipBadLocalHeader,
         kZipBadLocalHeader, false},
        {"local extra field past the end", 1,
         [&](std::string& z) { Set16(z, local1 + 28, 0xFFFF); }, kZipBadExtraField,
         kZipBadExtraField, false},
        {"damaged deflate stream", 0, [&](std::string& z) { z[data0] = 0x07; }, kZipOk,
         kZipIoFailed, false},
        {"inflated data shorter than declared", 0, bothSizes(0, 8, 1), kZipOk, kZipIoFailed, true},
        {"inflated data longer than declared", 0, bothSizes(0, 8, -1), kZipOk, kZipIoFailed, false},
        {"deflate stream cut short", 0, bothSizes(0, 4, -100), kZipOk, kZipIoFailed, false},
        {"stored data longer than declared", 1, bothSizes(1, 8, -1), kZipOk, kZipIoFailed, false},
        {"stored CRC mismatch", 1, bothSizes(1, 0, 1), kZipOk, kZipIoFailed, true},
        {"deflated CRC mismatch", 0, bothSizes(0, 0, 1), kZipOk, kZipIoFailed, true},
        {"unpatched", 0, [](std::string&) {}, kZipOk, kZipOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string z = good;
        c.patch(z);
        WriteFile(tmp / "patched.zip", z);
        OpenedZip opened(tmp / "patched.zip");
        ZipArchiveHandle* zip = opened.zip;
        ASSERT_NE(zip, nullptr);
        ZipArchiveItem item;
        EXPECT_EQ(GetZipArchiveItem(zip, c.entry, &item), c.get);
        // Extracted even when the query failed: the caller may ignore that result, and the damage
        // must be reported here too.
        EXPECT_EQ(ExtractZipArchiveItem(zip, c.entry, "out"), c.extract);
        const std::string& content = c.entry == 0 ? text : stored;
        const std::string written = ReadFile(opened.base / "out");
        if (c.completeContent) {
            EXPECT_EQ(written, content);
        }
        // Never more than the central header declares.
        EXPECT_LE(written.size(), Get32(z, central[c.entry] + 24));
        // The other entry is not affected.
        EXPECT_EQ(ExtractZipArchiveItem(zip, 1 - c.entry, "other"), kZipOk);
    }
}

TEST(ZipReader, RoundTripOfOurOwnArchives) {
    TempFolder tmp;
    std::string random(70000, '\0');
    // A fixed seed gives the same bytes on each run. The top byte of the state is used because the
    // low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (char& ch : random) {
        x = x * 1103515245 + 12345;
        ch = char(x >> 24);
    }
    // Covers long compressible text, noise that deflate cannot shrink, and an entry with no data
    // at all.
    const Entries entries = {{"feed/config.txt", Text(300000)},
                             {"images/photo.jpg", random},
                             {"images/packed.zip", random},
                             {"empty.txt", ""}};
    OpenedZip opened(MakeArchive(tmp, "ours.zip", entries));
    ZipArchiveHandle* zip = opened.zip;
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(Count(zip), int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        ZipArchiveItem item;
        ASSERT_EQ(GetZipArchiveItem(zip, i, &item), kZipOk);
        // The entries come back in the order they were added, so one index serves both the archive
        // and the list.
        EXPECT_EQ(item.name, entries[i].first);
        EXPECT_EQ(item.uncompressedSize, int32_t(entries[i].second.size()));
        EXPECT_EQ(item.attributes, kZipAttrNormal | kZipAttrArchive);
        ASSERT_EQ(ExtractZipArchiveItem(zip, i, item.name), kZipOk);
        EXPECT_EQ(ReadFile(opened.base / entries[i].first), entries[i].second);
    }
}
