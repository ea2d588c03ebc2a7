/*
 * Runs the zip writer against real files in a temporary folder and checks the archive it leaves,
 * byte by byte and with outside tools. A test creates an archive handle, adds items one at a time
 * and closes the handle; the finished file is read back only then, because the central directory
 * and end record come with the close. The fixed offsets in the checks follow the published ZIP
 * record layout. Sources are built with known content and times, so expected checksums, sizes and
 * time fields can be worked out independently of the writer. Further tests cover refused or failed
 * adds, folders, time zones, the entry limit and the use of a handle of the wrong kind.
 */
#include "archive/zipwriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "archive/zipreader.h"
#include "tests/archive/zip/zip_test_util.h"
#include "tests/support/testsupport.h"

using namespace ziptest;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The generator is seeded by the caller, so a given seed yields the same bytes on every run, and
// the bytes have no repetition for deflate to exploit.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s) {
        c = char(gen() & 0xFF);
    }
    return s;
}

// Appends whole numbered lines until the size is reached, then cuts the surplus, so the last line
// may end in the middle. The repeated words make the result compress well.
std::string Text(size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        s += "feed item " + std::to_string(i) + " with some repeated words\n";
    }
    s.resize(size);
    return s;
}

// The parameters run modified then accessed, but utimensat wants the access time first, hence the
// swap in the array. A failing ASSERT here only leaves this helper; the calling test carries on
// with the failure recorded.
void SetTimes(const std::string& path, time_t modified, time_t accessed) {
    struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

uint32_t Crc(const std::string& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// timegm reads the fields as UTC whatever TZ holds, so the expected values stay the same while a
// test switches zones. struct tm counts years from 1900 and months from 0: March 2021 becomes 121
// and 2.
time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// Sets TZ for a scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            // Copied at once, since the setenv call in Set may invalidate the pointer that getenv
            // returned.
            m_old = old;
            m_had = true;
        }
        Set(tz);
    }
    ~ScopedTimeZone() { Set(m_had ? m_old.c_str() : nullptr); }
    // Static so that a test can change the zone repeatedly while one guard object remembers the
    // value to restore. A null pointer removes the variable. tzset is needed because localtime_r
    // is not required to notice a changed TZ by itself. The setting applies to the whole process.
    static void Set(const char* tz) {
        if (tz) {
            setenv("TZ", tz, 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string m_old;
    // Tells a TZ that was unset from one set to an empty string; m_old is empty in both cases.
    bool m_had = false;
};

}  // namespace

TEST(ZipWriter, EmptyArchiveIsOnlyTheEndRecord) {
    TempFolder tmp;
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "empty.zip");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(CloseZipArchive(zip), kZipOk);
    std::string expected("\x50\x4B\x05\x06", 4);
    // The end record is 22 bytes: the 4-byte signature, then counts, directory size, offset and
    // comment length, all zero for an empty archive.
    expected.append(18, '\0');
    EXPECT_EQ(ReadFile(tmp / "empty.zip"), expected);
}

TEST(ZipWriter, HeadersCarryTheExactLayout) {
    TempFolder tmp;
    const std::string text = Text(40000);  // more than two 16 KB pieces
    const std::string packed = RandomBytes(1000, 1);
    WriteFile(tmp / "a.txt", text);
    WriteFile(tmp / "b.zip", packed);
    WriteFile(tmp / "c", "read-only");
    ASSERT_EQ(chmod((tmp / "c").c_str(), 0444), 0);
    const time_t modified = Utc(2021, 3, 4, 5, 6, 8);
    const time_t accessed = Utc(2022, 7, 8, 9, 10, 11);
    // The times are set after the files are written, because writing would move the modification
    // time again.
    for (const char* name : {"a.txt", "b.zip", "c"}) {
        SetTimes(tmp / name, modified, accessed);
    }

    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(AddZipArchiveItem(zip, "Css\\a.txt", tmp / "a.txt"), kZipOk);
    EXPECT_EQ(AddZipArchiveItem(zip, "b.ZIP", tmp / "b.zip"), kZipOk);
    EXPECT_EQ(AddZipArchiveItem(zip, "c", tmp / "c"), kZipOk);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    const std::string z = ReadFile(tmp / "out.zip");

    struct tm local {};
    localtime_r(&modified, &local);
    // DOS time is local and packs hours, minutes and two-second steps. In UTC, 05:06:08 gives 5 <<
    // 11 | 6 << 5 | 4 = 0x28C4. The source time has an even second, so the halving loses nothing.
    const uint16_t dosTime =
        uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // DOS years count from 1980 while tm_year counts from 1900, hence the 80. In UTC, 2021-03-04
    // gives 41 << 9 | 3 << 5 | 4 = 0x5264.
    const uint16_t dosDate =
        uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);

    struct Expect {
        std::string name;
        uint16_t flags, method;
        uint32_t crc, size, external;
    };
    // Method 8 is deflate and 0 is stored. The upper half of the external attributes is the Unix
    // mode: 0x8180 is a regular file with 0600, 0x8100 one with 0400, so the 0444 source keeps
    // only its owner bit. The lower half holds DOS attributes: 0x20 is archive, and 0x01 adds
    // read-only for "c".
    const Expect expected[] = {
        {"Css/a.txt", 2, 8, Crc(text), uint32_t(text.size()), 0x81800020},
        {"b.ZIP", 0, 0, Crc(packed), uint32_t(packed.size()), 0x81800020},
        {"c", 2, 8, Crc("read-only"), 9, 0x81000021},
    };
    const std::vector<size_t> central = CentralHeaders(z);
    ASSERT_EQ(central.size(), 3u);
    // Offset where the next local header has to start. It is advanced past each entry's header,
    // name, extra field and data, so a gap or overlap between entries fails the checks.
    size_t local0 = 0;
    for (size_t i = 0; i < 3; ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        const size_t c = central[i];
        // Central header.
        EXPECT_EQ(Get32(z, c), 0x02014B50u);
        EXPECT_EQ(Get16(z, c + 4), 0x0B17);
        EXPECT_EQ(Get16(z, c + 6), 20);
        EXPECT_EQ(Get16(z, c + 8), e.flags);
        EXPECT_EQ(Get16(z, c + 10), e.method);
        EXPECT_EQ(Get16(z, c + 12), dosTime);
        EXPECT_EQ(Get16(z, c + 14), dosDate);
        EXPECT_EQ(Get32(z, c + 16), e.crc);
        EXPECT_EQ(Get32(z, c + 24), e.size);
        EXPECT_EQ(Get16(z, c + 28), e.name.size());
        // The central extra field is 9 bytes: a 4-byte tag and length, one flag byte and the
        // modification time alone.
        EXPECT_EQ(Get16(z, c + 30), 9);
        EXPECT_EQ(Get16(z, c + 32), 0);
        EXPECT_EQ(Get16(z, c + 34), 0);
        EXPECT_EQ(Get16(z, c + 36), 0);
        EXPECT_EQ(Get32(z, c + 38), e.external);
        EXPECT_EQ(Get32(z, c + 42), local0);
        EXPECT_EQ(z.substr(c + 46, e.name.size()), e.name);
        const size_t cx = c + 46 + e.name.size();
        // The length 5 is passed explicitly because the bytes contain a zero that would end a C
        // string. They are the tag "UT", a data length of 5 and the flags 7, which announce three
        // times although the central copy holds just the first.
        EXPECT_EQ(z.substr(cx, 5), std::string("\x55\x54\x05\x00\x07", 5));
        EXPECT_EQ(Get32(z, cx + 5), uint32_t(modified));

        // Local header: the same values, rewritten in place (no descriptor).
        const size_t l = local0;
        // Taken from the central header, since the deflated size is not predicted here. For the
        // stored entry the data comparison below pins it to the source's 1000 bytes.
        const uint32_t compressed = Get32(z, c + 20);
        EXPECT_EQ(Get32(z, l), 0x04034B50u);
        EXPECT_EQ(Get16(z, l + 4), 20);
        EXPECT_EQ(Get16(z, l + 6), e.flags);
        EXPECT_EQ(Get16(z, l + 8), e.method);
        EXPECT_EQ(Get32(z, l + 14), e.crc);
        EXPECT_EQ(Get32(z, l + 18), compressed);
        EXPECT_EQ(Get32(z, l + 22), e.size);
        // The local extra field is longer than the central one: 4 bytes of tag and length plus 13
        // of data, namely the flag byte and three 4-byte times.
        EXPECT_EQ(Get16(z, l + 28), 17);
        const size_t lx = l + 30 + e.name.size();
        EXPECT_EQ(z.substr(lx, 5), std::string("\x55\x54\x0D\x00\x07", 5));
        EXPECT_EQ(Get32(z, lx + 5), uint32_t(modified));
        EXPECT_EQ(Get32(z, lx + 9), uint32_t(accessed));
        if (e.method == 0) {
            EXPECT_EQ(z.substr(lx + 17, compressed), packed);
        }
        local0 = lx + 17 + compressed;  // the next header follows the data directly
    }
    // Without an archive comment the end record is exactly the last 22 bytes.
    const size_t end = z.size() - 22;
    // After the loop the offset stands behind the last entry's data, which must be where the
    // central directory begins. With the size check below, this shows that entries, directory and
    // end record adjoin without gaps.
    EXPECT_EQ(local0, central[0]);
    EXPECT_EQ(Get32(z, end), 0x06054B50u);
    EXPECT_EQ(Get16(z, end + 8), 3);
    EXPECT_EQ(Get16(z, end + 10), 3);
    EXPECT_EQ(Get32(z, end + 12), end - central[0]);
    EXPECT_EQ(Get32(z, end + 16), central[0]);
}

// Only the text after the last dot counts, compared as a whole and without regard to case:
// "a.gz.txt" and "a.zipx" are not stored. A dot in a folder part, as in "dir.zip/f", does not
// count either.
TEST(ZipWriter, StoredSuffixes) {
    const std::pair<const char*, bool> cases[] = {
        {"x.ZIP", true},      {"a.gz", true},      {"a.tgz", true},  {"a.Z", true},
        {"a.z", true},        {"a.LZH", true},     {"b.arj", true},  {"b.arc", true},
        {"b.zoo", true},      {"a.gz.txt", false}, {"noext", false}, {"a.zipx", false},
        {"dir.zip/f", false}, {"a.gzip", false},   {"a.txt", false},
    };
    for (const auto& [name, stored] : cases) {
        EXPECT_EQ(IsZipStoredName(name), stored) << name;
    }
}

TEST(ZipWriter, EmptySourceIsAnEmptyDeflateStream) {
    TempFolder tmp;
    WriteFile(tmp / "empty", "");
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    ASSERT_EQ(AddZipArchiveItem(zip, "empty", tmp / "empty"), kZipOk);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    const std::string z = ReadFile(tmp / "out.zip");
    const size_t c = CentralHeaders(z).at(0);
    EXPECT_EQ(Get16(z, c + 8), 2);
    EXPECT_EQ(Get16(z, c + 10), 8);
    EXPECT_EQ(Get32(z, c + 16), 0u);
    EXPECT_EQ(Get32(z, c + 20), 2u);  // 03 00: one empty final block
    EXPECT_EQ(Get32(z, c + 24), 0u);
    // The data starts at 30 bytes of fixed header + 5 of name + 17 of extra field = 52. The stream
    // is 3 bits of block header and a 7-bit end code, which fill two bytes.
    EXPECT_EQ(z.substr(30 + 5 + 17, 2), std::string("\x03\x00", 2));
}

// The limits are local dates: east of Greenwich a file of local 2050-06-01
// 05:00 is still 2050-05-31 in UTC, west of it a file of local 1965-06-01
// 22:00 already 1965-06-02; both keep their local time of day.
TEST(ZipWriter, UnixTimesAreClampedToLocal1970And2037) {
    // Restores the original TZ when the test ends; the loop switches zones through the static Set.
    ScopedTimeZone restore("UTC0");
    struct Case {
        const char* tz;
        time_t source;   // a local time outside 1970..2037
        time_t clamped;  // the same local time of day on the limit date
    };
    // In POSIX zone strings the sign is reversed: "JST-9" is nine hours ahead of UTC. First case:
    // 2050-05-31 20:00 UTC is 06-01 05:00 local, which is clamped to 2037-12-31 05:00 local, or
    // 2037-12-30 20:00 UTC.
    const Case cases[] = {
        // JST: UTC+9.
        {"JST-9", Utc(2050, 5, 31, 20, 0, 0), Utc(2037, 12, 30, 20, 0, 0)},
        {"JST-9", Utc(1965, 6, 1, 3, 30, 0), Utc(1970, 1, 1, 3, 30, 0)},
        // Local 1970-01-01 05:00 JST lies before the epoch: the epoch it is.
        {"JST-9", Utc(1965, 5, 31, 20, 0, 0), 0},
        // EST: UTC-5.
        {"EST5", Utc(1965, 6, 2, 3, 0, 0), Utc(1970, 1, 2, 3, 0, 0)},
        {"EST5", Utc(2050, 6, 1, 4, 0, 0), Utc(2038, 1, 1, 4, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.source));
        ScopedTimeZone::Set(c.tz);
        TempFolder tmp;
        WriteFile(tmp / "f", "x");
        SetTimes(tmp / "f", c.source, c.source);
        ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
        ASSERT_EQ(AddZipArchiveItem(zip, "f", tmp / "f"), kZipOk);
        ASSERT_EQ(CloseZipArchive(zip), kZipOk);
        const std::string z = ReadFile(tmp / "out.zip");
        // Skips the 46-byte central header, the one-byte name and the 5 bytes in front of the
        // modification time.
        EXPECT_EQ(Get32(z, CentralHeaders(z)[0] + 46 + 1 + 5), uint32_t(c.clamped));
    }
}

// Both sources lie outside the range, so their dates move to the nearest limit while the time of
// day is kept: 1965-06-01 12:30 becomes 1970-01-01 12:30, which is 45000 seconds.
TEST(ZipWriter, UnixTimesAreKeptBetween1970And2037) {
    ScopedTimeZone utc("UTC0");
    TempFolder tmp;
    WriteFile(tmp / "old", "1965");
    WriteFile(tmp / "new", "2050");
    SetTimes(tmp / "old", Utc(1965, 6, 1, 12, 30, 0), Utc(1965, 6, 1, 12, 30, 0));
    SetTimes(tmp / "new", Utc(2050, 6, 1, 8, 0, 0), Utc(2050, 6, 1, 8, 0, 0));
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    ASSERT_EQ(AddZipArchiveItem(zip, "old", tmp / "old"), kZipOk);
    ASSERT_EQ(AddZipArchiveItem(zip, "new", tmp / "new"), kZipOk);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    const std::string z = ReadFile(tmp / "out.zip");
    const std::vector<size_t> c = CentralHeaders(z);
    EXPECT_EQ(Get32(z, c[0] + 46 + 3 + 5), uint32_t(Utc(1970, 1, 1, 12, 30, 0)));
    EXPECT_EQ(Get32(z, c[1] + 46 + 3 + 5), uint32_t(Utc(2037, 12, 31, 8, 0, 0)));
    // The local block carries the access time clamped the same way.
    EXPECT_EQ(Get32(z, 30 + 3 + 9), uint32_t(Utc(1970, 1, 1, 12, 30, 0)));
}

TEST(ZipWriter, RefusalsLeaveTheArchiveUsable) {
    TempFolder tmp;
    WriteFile(tmp / "good.txt", "good");
    // A sparse source of 4 GiB: no ZIP64, so it must be refused, not cut.
    {
        int fd = open((tmp / "huge").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // One more than 0xFFFFFFFF, the largest size a 32-bit header field can hold. ftruncate
        // sets the length without writing data, so the file takes almost no disk space.
        ASSERT_EQ(ftruncate(fd, off_t(0x100000000LL)), 0);
        close(fd);
    }
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    ASSERT_NE(zip, nullptr);

    // Refused before anything is written.
    EXPECT_EQ(AddZipArchiveItem(zip, std::string(260, 'n'), tmp / "good.txt"), kZipBadArguments);
    EXPECT_EQ(AddZipArchiveItem(zip, "", tmp / "good.txt"), kZipBadArguments);
    // The byte 0xFF cannot occur in UTF-8, so the name is invalid.
    EXPECT_EQ(AddZipArchiveItem(zip, "bad\xFF.txt", tmp / "good.txt"), kZipBadArguments);
    EXPECT_EQ(AddZipArchiveItem(zip, "missing", tmp / "missing"), kZipCannotOpen);
    EXPECT_EQ(AddZipArchiveItem(zip, "huge", tmp / "huge"), kZipIoFailed);
    EXPECT_EQ(AddZipArchiveItem(nullptr, "good.txt", tmp / "good.txt"), kZipBadArguments);
    // Read while the handle is still open: the archive file exists but must not have received a
    // single byte.
    EXPECT_EQ(testsupport::ReadFile(tmp / "out.zip").size(), 0u);

    // A source that cannot be read fails instead of passing as a short file,
    // and takes what it wrote with it.
    EXPECT_EQ(AddZipArchiveItem(zip, "unreadable", "/proc/self/mem"), kZipIoFailed);
    EXPECT_EQ(testsupport::ReadFile(tmp / "out.zip").size(), 0u);
    // 259 bytes is the longest name accepted; the 260-byte one above was refused.
    EXPECT_EQ(AddZipArchiveItem(zip, std::string(259, 'n'), tmp / "good.txt"), kZipOk);
    // The .gz name takes the stored path, whereas the earlier unreadable item was deflated, so
    // both ways of writing have to undo a failed add. This one also follows a good entry, which
    // must survive.
    EXPECT_EQ(AddZipArchiveItem(zip, "unreadable.gz", "/proc/self/mem"), kZipIoFailed);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);

    const std::string z = ReadFile(tmp / "out.zip");
    ASSERT_EQ(CentralHeaders(z).size(), 1u);
    EXPECT_EQ(Get32(z, CentralHeaders(z)[0] + 42), 0u) << "the failed add left nothing before";
    EXPECT_EQ(RunQuiet(Python() + " -m zipfile -t '" + (tmp / "out.zip") + "'"), 0);
    EXPECT_EQ(RunQuiet("unzip -tq '" + (tmp / "out.zip") + "'"), 0);

    // An archive whose only add failed is an empty archive, nothing more.
    zip = CreateZipArchive(tmp / "only-failed.zip");
    EXPECT_EQ(AddZipArchiveItem(zip, "unreadable", "/proc/self/mem"), kZipIoFailed);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    // Just the end record, the same size as an archive to which nothing was added.
    EXPECT_EQ(ReadFile(tmp / "only-failed.zip").size(), 22u);
    EXPECT_EQ(RunQuiet(Python() + " -m zipfile -t '" + (tmp / "only-failed.zip") + "'"), 0);

    EXPECT_EQ(CreateZipArchive(tmp / "no/such/folder.zip"), nullptr);
    EXPECT_EQ(CloseZipArchive(nullptr), kZipBadArguments);
}

TEST(ZipWriter, FoldersBecomeEmptyEntriesThatToolsExtractAsFolders) {
    TempFolder tmp;
    ASSERT_EQ(mkdir((tmp / "Css").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "Images").c_str(), 0755), 0);
    WriteFile(tmp / "Css/style.css", "body {}");
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    // The folder name is given without a slash here and with one for "Images/"; both must end in
    // exactly one in the archive.
    ASSERT_EQ(AddZipArchiveItem(zip, "Css", tmp / "Css"), kZipOk);
    ASSERT_EQ(AddZipArchiveItem(zip, "Css\\style.css", tmp / "Css/style.css"), kZipOk);
    ASSERT_EQ(AddZipArchiveItem(zip, "Images/", tmp / "Images"), kZipOk);
    // The same length is accepted for a file, but a folder's added slash would make it 260.
    EXPECT_EQ(AddZipArchiveItem(zip, std::string(259, 'n'), tmp / "Images"), kZipBadArguments)
        << "no room left for the final '/'";
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);

    const std::string z = ReadFile(tmp / "out.zip");
    const std::vector<size_t> c = CentralHeaders(z);
    ASSERT_EQ(c.size(), 3u);
    // Entries 0 and 2 are the folders; entry 1 is the style sheet.
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_EQ(Get16(z, c[i] + 8), 0) << "flags";
        EXPECT_EQ(Get16(z, c[i] + 10), 0) << "stored";
        EXPECT_EQ(Get32(z, c[i] + 20), 0u);
        EXPECT_EQ(Get32(z, c[i] + 24), 0u);
        // 0x41C0 is the Unix mode of a directory with 0700; the low 0x30 combines the DOS
        // directory and archive bits.
        EXPECT_EQ(Get32(z, c[i] + 38), 0x41C00030u) << "folder, owner may read, write and enter";
    }
    EXPECT_EQ(z.substr(c[0] + 46, 4), "Css/");
    EXPECT_EQ(z.substr(c[2] + 46, 7), "Images/");
    EXPECT_EQ(RunQuiet("unzip -tq '" + (tmp / "out.zip") + "'"), 0);
    ASSERT_EQ(RunQuiet("cd '" + tmp.Path() + "' && unzip -q out.zip -d x"), 0);
    struct stat st {};
    ASSERT_EQ(stat((tmp / "x/Images").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadFile(tmp / "x/Css/style.css"), "body {}");

    // Our reader makes the folders too.
    TempFolder base;
    // Extraction goes to a separate empty folder, because tmp already contains an Images folder
    // that would hide a reader that made none.
    ZipArchiveHandle* reader = OpenZipArchive(tmp / "out.zip", base.Path());
    ASSERT_NE(reader, nullptr);
    ZipArchiveItem item;
    ASSERT_EQ(GetZipArchiveItem(reader, 2, &item), kZipOk);
    EXPECT_EQ(item.attributes & kZipAttrFolder, kZipAttrFolder);
    EXPECT_EQ(ExtractZipArchiveItem(reader, 2, item.name), kZipOk);
    EXPECT_EQ(stat((base / "Images").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    CloseZipArchive(reader);
}

// The output folder may be shared: a link in the archive's place is not
// followed.
TEST(ZipWriter, TheOutputIsNeverOpenedThroughALink) {
    TempFolder tmp;
    WriteFile(tmp / "victim", "keep");
    ASSERT_EQ(symlink((tmp / "victim").c_str(), (tmp / "out.zip").c_str()), 0);
    EXPECT_EQ(CreateZipArchive(tmp / "out.zip"), nullptr);
    // The content is checked as well as the null handle, since opening through the link could have
    // truncated the target before the refusal.
    EXPECT_EQ(ReadFile(tmp / "victim"), "keep");
}

TEST(ZipWriter, HandleKindsAreChecked) {
    TempFolder tmp;
    WriteFile(tmp / "a.txt", "a");
    ZipArchiveHandle* writer = CreateZipArchive(tmp / "a.zip");
    ASSERT_EQ(AddZipArchiveItem(writer, "a.txt", tmp / "a.txt"), kZipOk);
    ZipArchiveItem item;
    // An entry was added first, so index 0 exists and the refusal can only come from the kind of
    // handle.
    EXPECT_EQ(GetZipArchiveItem(writer, 0, &item), kZipWrongKind);
    EXPECT_EQ(ExtractZipArchiveItem(writer, 0, "a.txt"), kZipWrongKind);
    EXPECT_EQ(CloseZipReader(writer), kZipWrongKind);
    // The refused CloseZipReader must have left the writer open and intact, otherwise this close
    // could not succeed.
    ASSERT_EQ(CloseZipArchive(writer), kZipOk);

    ZipArchiveHandle* reader = OpenZipArchive(tmp / "a.zip", tmp.Path());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(AddZipArchiveItem(reader, "a.txt", tmp / "a.txt"), kZipWrongKind);
    EXPECT_EQ(CloseZipWriter(reader), kZipWrongKind);
    // CloseZipArchive accepts both kinds of handle, unlike the two specific close functions.
    EXPECT_EQ(CloseZipArchive(reader), kZipOk);
}

TEST(ZipWriter, OutputWriteFailureIsReported) {
    TempFolder tmp;
    WriteFile(tmp / "a.txt", Text(1000));
    // /dev/full can be opened, but every write to it fails as if the disk were full. Creation
    // therefore succeeds, and both the add and the close must report the failure.
    ZipArchiveHandle* zip = CreateZipArchive("/dev/full");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(AddZipArchiveItem(zip, "a.txt", tmp / "a.txt"), kZipIoFailed);
    EXPECT_EQ(CloseZipArchive(zip), kZipIoFailed);
}

TEST(ZipWriter, ArchivesPassPythonAndUnzipChecks) {
    TempFolder tmp;
    WriteFile(tmp / "text", Text(200000));
    WriteFile(tmp / "random", RandomBytes(50000, 2));
    WriteFile(tmp / "empty", "");
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "out.zip");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(AddZipArchiveItem(zip, "feed.txt", tmp / "text"), kZipOk);
    // The same random bytes go in under two suffixes; the .gz one is stored as is.
    EXPECT_EQ(AddZipArchiveItem(zip, "img/photo.gz", tmp / "random"), kZipOk);
    EXPECT_EQ(AddZipArchiveItem(zip, "img/photo.jpg", tmp / "random"), kZipOk);
    EXPECT_EQ(AddZipArchiveItem(zip, "empty", tmp / "empty"), kZipOk);
    // Covers a non-ASCII name together with a backslash, which must come out as a folder and a
    // file when extracted.
    EXPECT_EQ(AddZipArchiveItem(zip, "日本語\\ニュース.txt", tmp / "text"), kZipOk);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    EXPECT_EQ(RunQuiet(Python() + " -m zipfile -t '" + (tmp / "out.zip") + "'"), 0);
    EXPECT_EQ(RunQuiet("unzip -tq '" + (tmp / "out.zip") + "'"), 0);
    // And what they extract is what went in.
    ASSERT_EQ(RunQuiet("cd '" + tmp.Path() + "' && unzip -q out.zip -d x"), 0);
    EXPECT_EQ(ReadFile(tmp / "x/feed.txt"), ReadFile(tmp / "text"));
    EXPECT_EQ(ReadFile(tmp / "x/img/photo.jpg"), ReadFile(tmp / "random"));
    EXPECT_EQ(ReadFile(tmp / "x/日本語/ニュース.txt"), ReadFile(tmp / "text"));
}

TEST(ZipWriter, EntryCountStopsAtTheEndRecordsLimit) {
    TempFolder tmp;
    WriteFile(tmp / "e.gz", "");
    ZipArchiveHandle* zip = CreateZipArchive(tmp / "many.zip");
    // Adds 65,535 entries named 0.gz to 65534.gz. The source is empty and the suffix means stored,
    // so an entry costs only its headers.
    for (int i = 0; i < 0xFFFF; ++i) {
        ASSERT_EQ(AddZipArchiveItem(zip, std::to_string(i) + ".gz", tmp / "e.gz"), kZipOk);
    }
    // A 16-bit count would wrap to 0: the 65,536th entry is refused instead.
    EXPECT_EQ(AddZipArchiveItem(zip, "one-too-many.gz", tmp / "e.gz"), kZipIoFailed);
    ASSERT_EQ(CloseZipArchive(zip), kZipOk);
    const std::string z = ReadFile(tmp / "many.zip");
    // Offset 10 in the end record is the total entry count; the refused entry must not have
    // changed it.
    EXPECT_EQ(Get16(z, z.size() - 22 + 10), 0xFFFF);
}
