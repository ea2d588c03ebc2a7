/*
 * Checks reading and writing of INI-style profiles: which section and key a lookup finds, what
 * bytes a write leaves, and when a write is refused or leaves the file untouched. Tests put raw
 * text into a file of their own temporary folder, run the free functions, an os::Profile or an
 * os::ProfileBatch on it, and compare the answers or the exact bytes. A Profile answers from what
 * it read until Reload, while a batch collects calls and changes the file at Commit. Batches are
 * checked against written-out results and against the same calls made one by one on the same
 * starting text.
 */
#include "os/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "os/logsink.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// One call of a batch: a section's first copies deleted, one entry, or a
// section written whole.
struct Deletion {
    std::string section;
    // Counted from the top of the file among sections whose names match without regard to case; 0
    // deletes nothing.
    size_t copies;
};
using BatchCall = std::variant<Deletion, os::ProfileEntry, os::ProfileSection>;

// Turns the variant into the matching batch call, wrapping a single entry or section in a list of
// one. The calls' own results are dropped, so callers judge the batch by Commit and by the bytes
// in the file.
void AddCall(os::ProfileBatch& batch, const BatchCall& call) {
    if (const auto* d = std::get_if<Deletion>(&call)) {
        batch.DeleteSection(d->section, d->copies);
    } else if (const auto* e = std::get_if<os::ProfileEntry>(&call)) {
        batch.WriteStrings({*e});
    } else {
        batch.WriteSections({std::get<os::ProfileSection>(call)});
    }
}

}  // namespace

class ProfileTest : public ::testing::Test {
protected:
    testsupport::TempFolder tmp;
    // Built from tmp, so it must stay declared after it: members are initialized in the order of
    // declaration. The file does not exist until a test writes it.
    std::string ini = tmp / "test.ini";
};

TEST_F(ProfileTest, ReadingFollowsTheProfileRules) {
    // One text holds the odd shapes together: a byte-order mark before the first line, CRLF and LF
    // mixed, a repeated key, a repeated section in another case, and lines that are neither key
    // nor section.
    WriteFile(ini,
              "\xEF\xBB\xBF; comment\r\n"
              "[General]\r\n"
              "  Name =  Lumelle  \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Empty=\r\n"
              "Number= -42abc\r\n"
              "NotNumber=abc\r\n"
              "Name=second\r\n"
              "garbage line without equals\n"
              "=no key\r\n"
              "[ other ]\n"
              "Key=v\n"
              "[general]\n"
              "Late=1\n"
              "[broken\n"
              "Key2=w\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"General", "Name", "Lumelle"},  // trimmed, first one wins
        {"GENERAL", "name", "Lumelle"},  // case-insensitive
        {"General", "Quoted", "  spaced  "},
        {"General", "Single", "x"},
        {"General", "Empty", ""},
        {"General", "Missing", "default"},
        {"Other", "Key", "v"},  // section name trimmed
        {"Missing", "Key", "default"},
        {"General", "Late", "default"},  // only the first [General] counts
        {"general", "Key2", "default"},  // "[broken" is no section line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::GetProfileString(c.section, c.key, "default", ini), c.expected)
            << c.section << "/" << c.key;
    }
    // The number ends at the first character that does not belong to it, so "-42abc" gives -42.
    // Text without a leading number gives the default, and so does an empty value, although read
    // as a string the same key gives "" and not the default.
    EXPECT_EQ(os::GetProfileInt("General", "Number", 7, ini), -42);
    EXPECT_EQ(os::GetProfileInt("General", "NotNumber", 7, ini), 7);
    EXPECT_EQ(os::GetProfileInt("General", "Empty", 7, ini), 7);
    EXPECT_EQ(os::GetProfileInt("General", "Missing", 7, ini), 7);
    // Names come back trimmed but in the file's own spelling, and the second [general] is listed
    // although lookups never reach it.
    EXPECT_EQ(os::GetProfileSectionNames(ini),
              (std::vector<std::string>{"General", "other", "general"}));
}

TEST_F(ProfileTest, AProfileOfTextReadsLikeOneOfAFile) {
    const std::string text = "\xEF\xBB\xBF[CPU]\r\n Usage = 12 \r\n[DATA_FOLDER]\nTotal='9'\n";
    WriteFile(ini, text);
    const os::Profile fromFile(ini);
    const os::Profile fromText = os::Profile::FromText(text);
    EXPECT_TRUE(fromText.Exists());
    // The file's answers serve as the expected ones, so the two ways of loading cannot drift
    // apart. The pairs cover blanks around the equals sign, a name in another case, quotes around
    // a value and a missing key.
    for (const auto& [section, key] : {std::pair{"CPU", "Usage"}, std::pair{"data_folder", "TOTAL"},
                                       std::pair{"CPU", "Missing"}}) {
        EXPECT_EQ(fromText.GetString(section, key, "-"), fromFile.GetString(section, key, "-"))
            << section << " " << key;
    }
    EXPECT_EQ(fromText.GetInt("CPU", "Usage", 0), 12);
}

TEST_F(ProfileTest, ABoundedProfileReadsTheKeysOfTheWholeLinesWithinItsBound) {
    // The silent sink swallows what is logged while profiles are cut on purpose. Restore resets it
    // in a destructor, so later tests get their log back however this one ends.
    os::SetLogSink([](os::LogLevel, const std::string&) {});
    struct Restore {
        ~Restore() { os::SetLogSink(nullptr); }
    } restore;
    // Lines of 5, 5, 9, 5 and 5 bytes: [S] A=1 B=22222 [T] C=3.
    const std::string text = "[S]\r\nA=1\r\nB=22222\r\n[T]\r\nC=3\r\n";
    struct Case {
        size_t bound;
        const char* a;
        const char* b;
        const char* c;
    };
    const Case cases[] = {
        {29, "1", "22222", "3"},  // nothing cut
        {26, "1", "22222", "-"},  // "C=" cut: missing, not empty
        {21, "1", "22222", "-"},  // "[T" cut: no section
        {15, "1", "-", "-"},      // "B=222" cut: missing, not "222"
        {3, "-", "-", "-"},       // "[S]" cut before its line end
    };
    WriteFile(ini, text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        os::Profile profile(ini, c.bound);
        EXPECT_TRUE(profile.Exists());
        // A bound equal to the size cuts nothing: 29 bytes under a bound of 29 are read whole,
        // while 26 is below 29 and counts as cut.
        EXPECT_EQ(profile.Cut(), c.bound < text.size());
        EXPECT_EQ(profile.GetString("S", "A", "-"), c.a);
        EXPECT_EQ(profile.GetString("S", "B", "-"), c.b);
        EXPECT_EQ(profile.GetString("T", "C", "-"), c.c);
    }
    // The bound holds for a reload too.
    os::Profile profile(ini, 15);
    // This text is 5 + 5 + 5 = 15 bytes and just fits the bound. The next one is 5 + 5 + 9 = 19,
    // so its B line runs past byte 15 and is left out whole, while A, which ends at byte 10, is
    // still read.
    WriteFile(ini, "[S]\r\nA=4\r\nB=5\r\n");
    profile.Reload();
    EXPECT_FALSE(profile.Cut());
    EXPECT_EQ(profile.GetString("S", "B", "-"), "5");
    WriteFile(ini, "[S]\r\nA=4\r\nB=55555\r\n");
    profile.Reload();
    EXPECT_TRUE(profile.Cut());
    EXPECT_EQ(profile.GetString("S", "A", "-"), "4");
    EXPECT_EQ(profile.GetString("S", "B", "-"), "-");
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(os::GetProfileString("A", "B", "d", tmp / "none.ini"), "d");
    EXPECT_EQ(os::GetProfileInt("A", "B", 3, tmp / "none.ini"), 3);
    EXPECT_FALSE(os::HasProfileKey("A", "B", tmp / "none.ini"));
}

TEST_F(ProfileTest, AProfileReadOnceAnswersForTheFileAsReadUntilReloaded) {
    WriteFile(ini, "[General]\r\nName=first\r\nCount=3\r\n[Other]\r\nA=1\r\nB= 'two' \r\n");
    os::Profile profile(ini);
    ASSERT_TRUE(profile.Exists());
    WriteFile(ini, "[General]\r\nName=second\r\n");
    // The file already says "second" here; the answer must come from the text read by the
    // constructor.
    EXPECT_EQ(profile.GetString("general", "NAME", "d"), "first");
    EXPECT_EQ(profile.GetInt("General", "Count", 0), 3);
    EXPECT_TRUE(profile.HasKey("Other", "a"));
    EXPECT_EQ(profile.SectionNames(), (std::vector<std::string>{"General", "Other"}));
    EXPECT_EQ(profile.Section("other"),
              (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "two"}}));

    profile.Reload();
    EXPECT_EQ(profile.GetString("General", "Name", "d"), "second");
    // Count is gone from the new file, so the default 9 shows that Reload drops the old keys and
    // does not merge the new ones into them.
    EXPECT_EQ(profile.GetInt("General", "Count", 9), 9);
    EXPECT_TRUE(profile.Section("Other").empty());

    os::Profile missing(tmp / "none.ini");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetString("A", "B", "d"), "d");
    EXPECT_TRUE(missing.SectionNames().empty());
}

TEST_F(ProfileTest, WritingKeepsOtherLinesAndAppendsWhatIsMissing) {
    WriteFile(ini, "; keep me\n[Log]\nDays=30\n\n[Other]\nA=1\n");
    ASSERT_TRUE(os::WriteProfileInt("log", "days", 7, ini));
    ASSERT_TRUE(os::WriteProfileString("Log", "Level", "high", ini));
    ASSERT_TRUE(os::WriteProfileString("New", "Key", "value with = sign", ini));
    // A changed key takes the caller's spelling, so "Days" becomes "days", and the section header
    // keeps its own. Level goes in before the blank line that ends [Log], the missing section goes
    // to the end, and the LF line ends become CRLF throughout.
    EXPECT_EQ(ReadFile(ini),
              "; keep me\r\n[Log]\r\ndays=7\r\nLevel=high\r\n\r\n[Other]\r\nA=1\r\n"
              "[New]\r\nKey=value with = sign\r\n");
    EXPECT_EQ(os::GetProfileString("New", "Key", "", ini), "value with = sign");
    EXPECT_EQ(os::GetProfileInt("LOG", "Days", 0, ini), 7);
}

TEST_F(ProfileTest, WritingCreatesTheFileAndDeletes) {
    ASSERT_TRUE(os::WriteProfileString("S", "K", "v", ini, 0600));
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    // The mode passed to the write must be the one the newly created file ends up with.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(ini), "[S]\r\nK=v\r\n");
    ASSERT_TRUE(os::WriteProfileString("S", "K2", "w", ini));
    ASSERT_TRUE(os::DeleteProfileKey("S", "K", ini));
    EXPECT_EQ(ReadFile(ini), "[S]\r\nK2=w\r\n");
    ASSERT_TRUE(os::DeleteProfileSection("s", ini));
    // Deleting the last section leaves an empty file, not a missing one.
    EXPECT_EQ(ReadFile(ini), "");
}

TEST_F(ProfileTest, ValuesThatWouldNotReadBackAreRefusedWithoutTouchingTheFile) {
    WriteFile(ini, "[S]\nK=v\n");
    // Written as it stands, the value would end at the line break and "lines" would become a line
    // of its own. In the next call the key "K=x" would read back as key K with the value "x=v".
    EXPECT_FALSE(os::WriteProfileString("S", "K", "two\nlines", ini));
    EXPECT_FALSE(os::WriteProfileString("S", "K=x", "v", ini));
    EXPECT_FALSE(os::WriteProfileString("", "K", "v", ini));
    // Names the reader would trim, or take for a comment or a section.
    const std::pair<const char*, const char*> names[] = {
        {" S", "K"}, {"S\t", "K"}, {"S", " K"}, {"S", "K "}, {"S", ";K"}, {"S", "[K"},
    };
    for (const auto& [section, key] : names) {
        // The value ends in "]" for the sake of the key "[K": the line would be "[K=v]", which the
        // reader takes for a section header.
        EXPECT_FALSE(os::WriteProfileString(section, key, "v]", ini)) << section << "/" << key;
        EXPECT_FALSE(os::WriteProfileStrings(ini, {{section, key, "v"}})) << section << "/" << key;
    }
    // The LF line ends matter here: a rewrite would have turned them into CRLF, so equal bytes
    // show that no write took place.
    EXPECT_EQ(ReadFile(ini), "[S]\nK=v\n");
}

TEST_F(ProfileTest, LongValuesRoundTrip) {
    // Long enough to show a fixed-size line or value buffer, which would return a shortened value.
    std::string big(100000, 'x');
    ASSERT_TRUE(os::WriteProfileString("S", "K", big, ini));
    EXPECT_EQ(os::GetProfileString("S", "K", "", ini), big);
}

TEST_F(ProfileTest, UnreadableFileIsNeverReplaced) {
    std::string folder = tmp / "folder.ini";
    // A folder under the profile's name exists but cannot be read as a file. The writer must not
    // treat that like a missing file and start a new one in its place.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(os::WriteProfileString("S", "K", "v", folder));
    EXPECT_EQ(os::GetProfileString("S", "K", "d", folder), "d");
}

// Each write reads, changes and replaces the file; two writers that interleave
// those steps would each put back a file without the other's key.
TEST_F(ProfileTest, WritersInOtherProcessesAndThreadsLoseNoKey) {
    constexpr int kKeys = 100;
    auto writeKeys = [this](const std::string& prefix) {
        bool ok = true;
        for (int i = 0; i < kKeys; ++i) {
            // The write stands left of && so that it still runs after an earlier one failed; the
            // other way round, the first failure would skip the remaining keys.
            ok = os::WriteProfileInt("S", prefix + std::to_string(i), i, ini) && ok;
        }
        return ok;
    };
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        // The children are forked before this test starts its own threads: fork copies only the
        // calling thread, and a lock held by another one at that moment would stay locked in the
        // child.
        pid_t child = fork();
        if (child == 0) {
            // _exit ends the child here; otherwise it would go on through the rest of the test as
            // a second copy of the parent. The exit status carries the result back.
            _exit(writeKeys(prefix) ? 0 : 1);
        }
        children.push_back(child);
    }
    // Each thread sets its own element, and both are read only after the joins, so no lock is
    // needed.
    bool threadsOk[2] = {false, false};
    std::thread c([&] { threadsOk[0] = writeKeys("C"); });
    std::thread d([&] { threadsOk[1] = writeKeys("D"); });
    c.join();
    d.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(threadsOk[0] && threadsOk[1]);
    // Four writers with distinct prefixes and 100 keys each must leave 400 keys; a lost update
    // would show as a smaller count.
    EXPECT_EQ(os::GetProfileSection("S", ini).size(), size_t(4 * kKeys));
}

TEST_F(ProfileTest, ABatchChangesTheFileInOneReplace) {
    WriteFile(ini, "[Dir1]\r\nPath=/old\r\nUserName=u\r\n[Other]\r\nKeep=1\r\n");
    // Starts out readable for others, so that the 0600 seen later can only come from the mode
    // passed to the batch.
    chmod(ini.c_str(), 0644);
    struct stat before {};
    ASSERT_EQ(stat(ini.c_str(), &before), 0);
    // "dir1" finds the existing [Dir1], where Password is added after the last key; UserName
    // already has its value and stays as it is; [General] is missing and is appended with its key.
    ASSERT_TRUE(os::WriteProfileStrings(ini,
                                        {{"Dir1", "Path", "/new"},
                                         {"dir1", "Password", "XY"},
                                         {"General", "Port", "8080"},
                                         {"Dir1", "UserName", "u"}},
                                        mode_t(0600)));
    EXPECT_EQ(ReadFile(ini),
              "[Dir1]\r\nPath=/new\r\nUserName=u\r\nPassword=XY\r\n[Other]\r\nKeep=1\r\n"
              "[General]\r\nPort=8080\r\n");
    struct stat after {};
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u) << "a file with passwords is never left readable";

    // Nothing changed: the file is not replaced.
    ASSERT_TRUE(os::WriteProfileStrings(ini, {{"Dir1", "Path", "/new"}}, mode_t(0600)));
    struct stat same {};
    ASSERT_EQ(stat(ini.c_str(), &same), 0);
    // A replace puts another file, with another inode number, under the name. The same number
    // therefore shows that the old file was left in place, which equal bytes alone would not.
    EXPECT_EQ(same.st_ino, after.st_ino);

    // One entry that would not read back refuses the whole batch.
    const std::string kept = ReadFile(ini);
    // The first entry is valid by itself; that Path does not become "/x" shows that the entries
    // are checked before the first change is made.
    EXPECT_FALSE(os::WriteProfileStrings(ini, {{"Dir1", "Path", "/x"}, {"Dir1", "K", "a\nb"}}));
    EXPECT_EQ(ReadFile(ini), kept);
}

TEST_F(ProfileTest, AByteOrderMarkSurvivesARewrite) {
    const std::string bom = "\xEF\xBB\xBF";
    WriteFile(ini, bom + "[S]\r\nK=old\r\n");
    ASSERT_TRUE(os::WriteProfileString("S", "K", "new", ini));
    EXPECT_EQ(ReadFile(ini), bom + "[S]\r\nK=new\r\n");

    // With two marks the first line is no section; the value written goes to
    // a section of its own and must still be the one read back after the
    // next write.
    WriteFile(ini, bom + bom + "[S]\r\nK=old\r\n");
    ASSERT_TRUE(os::WriteProfileString("S", "K", "new", ini));
    ASSERT_TRUE(os::WriteProfileString("S", "Other", "1", ini));
    EXPECT_EQ(os::GetProfileString("S", "K", "", ini), "new");
}

TEST_F(ProfileTest, ASectionWrittenWholeDropsWhatItHeldAndKeepsTheRest) {
    WriteFile(ini,
              "; head\r\n[Panel]\r\nName=old\r\nExtra=dropped\r\n; gone too\r\n\r\n"
              "[Other]\r\nKeep=1\r\n");
    // "panel" matches the header [Panel], which keeps its spelling. Extra and the comment inside
    // the section go, the blank line before [Other] stays, and an empty value is written as
    // "GroupName=".
    ASSERT_TRUE(os::WriteProfileSections(
        ini, {{"panel", {{"Name", "A"}, {"HostName", "10.0.0.1"}, {"GroupName", ""}}},
              {"Status", {{"Active", "1"}}}}));
    EXPECT_EQ(ReadFile(ini),
              "; head\r\n[Panel]\r\nName=A\r\nHostName=10.0.0.1\r\nGroupName=\r\n\r\n"
              "[Other]\r\nKeep=1\r\n[Status]\r\nActive=1\r\n");

    // Unchanged sections leave the file alone; an empty list empties one.
    struct stat before {};
    ASSERT_EQ(stat(ini.c_str(), &before), 0);
    ASSERT_TRUE(os::WriteProfileSections(ini, {{"Status", {{"Active", "1"}}}}));
    struct stat same {};
    ASSERT_EQ(stat(ini.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    ASSERT_TRUE(os::WriteProfileSections(ini, {{"Other", {}}}));
    EXPECT_FALSE(os::HasProfileKey("Other", "Keep", ini));
    // The emptied [Other] keeps its header and so still counts, beside Panel and Status.
    EXPECT_EQ(os::GetProfileSectionNames(ini).size(), 3u);

    // A value that would not read back refuses every section.
    const std::string kept = ReadFile(ini);
    EXPECT_FALSE(os::WriteProfileSections(
        ini, {{"Panel", {{"Name", "B"}}}, {"Status", {{"CheckTime", "a\r\nb"}}}}));
    EXPECT_EQ(ReadFile(ini), kept);
}

TEST_F(ProfileTest, SectionsWrittenWithoutSyncKeepTheOtherSectionsAndRefuseAsWithIt) {
    WriteFile(ini, "[Other]\r\nKeep=1\r\n[Panel]\r\nName=old\r\n");
    ASSERT_TRUE(os::WriteProfileSections(ini, {{"Panel", {{"Name", "A"}}}, {"Status", {}}},
                                         std::nullopt, os::WriteSync::kNoSync));
    // A section given without keys and not yet in the file is still created, as a header alone.
    EXPECT_EQ(ReadFile(ini), "[Other]\r\nKeep=1\r\n[Panel]\r\nName=A\r\n[Status]\r\n");
    EXPECT_FALSE(os::WriteProfileSections(ini, {{"Panel", {{"Name", "two\r\nlines"}}}},
                                          std::nullopt, os::WriteSync::kNoSync));
    EXPECT_EQ(os::GetProfileString("Panel", "Name", "", ini), "A");
    // The listing shows that neither the successful write nor the refused one left a temporary
    // file beside the profile.
    EXPECT_EQ(testsupport::ListFolder(tmp.Path()), std::vector<std::string>{"test.ini"});
}

// Files of every shape a batch meets, with the bytes a batch writes into
// each: where a new key goes (after the section's last line that is not
// blank), which copy of a repeated section is changed, the lines that are
// no section or key, and a file left as it was when nothing changed.
TEST_F(ProfileTest, ABatchWritesTheseBytesIntoFilesOfEveryShape) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* shape;
        std::string text;
        // Made in this order on one batch, so a call sees what the earlier ones did. With [A], [a]
        // and [ A ] in the file, k=x goes to the first copy, Deletion{"A", 1} removes that copy,
        // and k=y then lands in [a]. Deletion{"A", 5} takes the two that remain, and the next
        // entry starts a new [A].
        std::vector<BatchCall> calls;
        // The exact file after Commit. Expect CRLF throughout once something changed, even where
        // the text had LF, but the original line ends where nothing did.
        std::string written;
    };
    // Holds k0=0 to k39=39. The last case writes this section whole with k3 alone, so positions
    // remembered for the old keys no longer hold: k39 has to be added as a new line, and K3 has to
    // find the k3 just written.
    std::string longSection = "[L]\r\n";
    for (int k = 0; k < 40; ++k) {
        longSection += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    }
    // Two cases turn on counts and matching. SIZE_MAX + 1 would wrap to 0 if the copies of the two
    // deletions of A were simply added, and then nothing would go; both copies must go, while [B]
    // with 0 copies stays. For " Key = 1 ", setting key to 1 changes nothing, and KEY=3 then
    // rewrites that first line and leaves the second, KEY=2, alone.
    const Case cases[] = {
        {"new keys go before the blank lines that end a section",
         "[A]\r\nk=1\r\n\r\n  \r\n[B]\r\n",
         {os::ProfileEntry{"A", "new", "1"}, os::ProfileEntry{"a", "new2", "2"},
          os::ProfileEntry{"B", "b", "1"}},
         "[A]\r\nk=1\r\nnew=1\r\nnew2=2\r\n\r\n  \r\n[B]\r\nb=1\r\n"},
        {"a comment ends a section's lines; a header alone takes the key after it",
         "[A]\r\nk=1\r\n; c\r\n\r\n[H]\r\n\r\n\r\n",
         {os::ProfileEntry{"A", "n", "2"}, os::ProfileEntry{"H", "k", "1"}},
         "[A]\r\nk=1\r\n; c\r\nn=2\r\n\r\n[H]\r\nk=1\r\n\r\n\r\n"},
        {"the first copy of a repeated section, the next once it is deleted",
         "[A]\r\nk=1\r\n[a]\r\nk=2\r\n[ A ]\r\nk=3\r\n",
         {os::ProfileEntry{"A", "k", "x"}, Deletion{"A", 1}, os::ProfileEntry{"a", "k", "y"},
          Deletion{"A", 5}, os::ProfileEntry{"A", "k", "z"}, os::ProfileEntry{"A", "j", "w"}},
         "[A]\r\nk=z\r\nj=w\r\n"},
        {"lines before the first section stay before it",
         "k=0\r\n; top\r\n\r\n",
         {os::ProfileEntry{"A", "k", "1"}, os::ProfileSection{"A", {{"a", "1"}, {"b", "2"}}},
          os::ProfileEntry{"A", "j", "2"}},
         "k=0\r\n; top\r\n\r\n[A]\r\na=1\r\nb=2\r\nj=2\r\n"},
        {"a section written whole, then keys into it, then emptied",
         "[P]\r\nName=old\r\nX=1\r\n\r\n[Q]\r\n",
         {os::ProfileSection{"P", {{"Name", "A"}}}, os::ProfileEntry{"P", "Host", "h"},
          os::ProfileSection{"p", {}}, os::ProfileEntry{"P", "Name", "B"}},
         "[P]\r\nName=B\r\n\r\n[Q]\r\n"},
        {"key names in any case and with blanks: the first of a name is set",
         "[S]\r\n Key = 1 \r\nKEY=2\r\n",
         {os::ProfileEntry{"S", "key", "1"}, os::ProfileEntry{"S", "KEY", "3"},
          os::ProfileEntry{"s", "Other", "4"}},
         "[S]\r\nKEY=3\r\nKEY=2\r\nOther=4\r\n"},
        {"nothing changed: the file keeps its own line ends",
         "[S]\nk=v\n\n[T]\na=1\nb=2\n",
         {os::ProfileEntry{"S", "k", "v"}, os::ProfileSection{"T", {{"a", "1"}, {"b", "2"}}},
          Deletion{"Missing", 2}},
         "[S]\nk=v\n\n[T]\na=1\nb=2\n"},
        {"runs of deletions in between the other calls",
         "[A]\r\n[B]\r\nx=1\r\n[A]\r\ny=1\r\n[C]\r\n[b]\r\n",
         {Deletion{"A", 1}, Deletion{"b", 1}, Deletion{"A", 1}, os::ProfileEntry{"C", "k", "1"},
          os::ProfileEntry{"B", "z", "2"}, Deletion{"B", 3}, os::ProfileEntry{"B", "z", "3"}},
         "[C]\r\nk=1\r\n[B]\r\nz=3\r\n"},
        {"every copy deleted when the copies asked for add up past the largest count",
         "[A]\r\nk=1\r\n[B]\r\nx=1\r\n[a]\r\nk=2\r\n",
         {Deletion{"A", SIZE_MAX}, Deletion{"a", 1}, Deletion{"B", 0}},
         "[B]\r\nx=1\r\n"},
        {"an empty file",
         "",
         {os::ProfileEntry{"A", "k", "1"}, os::ProfileSection{"B", {}}, Deletion{"A", 1},
          os::ProfileEntry{"A", "k", "2"}, os::ProfileSection{"B", {{"x", "y"}}}},
         "[B]\r\nx=y\r\n[A]\r\nk=2\r\n"},
        {"a byte-order mark, LF line ends and no last line end",
         bom + "[S]\nk=1\n\n[T]\nx=1",
         {os::ProfileEntry{"T", "y", "2"}, os::ProfileEntry{"S", "j", "3"}},
         "\xEF\xBB\xBF[S]\r\nk=1\r\nj=3\r\n\r\n[T]\r\nx=1\r\ny=2\r\n"},
        {"a header with text after it; a section with comments written whole",
         "[ S ] junk\r\nk=1\r\n[P]\r\n; c\r\nk=1\r\n\r\n; after\r\n\r\n[Q]\r\nq=1\r\n",
         {os::ProfileEntry{"S", "k", "2"}, os::ProfileSection{"P", {{"a", "1"}, {"b", "2"}}},
          os::ProfileEntry{"P", "c", "3"}},
         "[ S ] junk\r\nk=2\r\n[P]\r\na=1\r\nb=2\r\nc=3\r\n\r\n[Q]\r\nq=1\r\n"},
        {"a long section: keys set, the section written whole, keys set again",
         longSection + "[M]\r\n",
         {os::ProfileEntry{"L", "k3", "x"}, os::ProfileEntry{"L", "new", "1"},
          os::ProfileSection{"L", {{"k3", "y"}}}, os::ProfileEntry{"L", "k39", "z"},
          os::ProfileEntry{"L", "K3", "w"}},
         "[L]\r\nK3=w\r\nk39=z\r\n[M]\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(ini, c.text);
        os::ProfileBatch batch(ini);
        for (const BatchCall& call : c.calls) {
            AddCall(batch, call);
        }
        // Commit must succeed even when there is nothing to write, as in the case that keeps its
        // LF line ends.
        ASSERT_TRUE(batch.Commit()) << c.shape;
        const std::string out = ReadFile(ini);
        EXPECT_EQ(out, c.written) << c.shape;
    }
}

// Random files and batches: the batch writes the bytes its calls, made one
// by one, write.
TEST_F(ProfileTest, ABatchOfRandomCallsWritesWhatTheCallsOneByOneWrite) {
    // The fixed seed makes a run repeatable, so a failing round comes back on the next run with
    // the same standard library.
    std::mt19937 random(72);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    // The upper end is included: upTo(1) is an even choice and upTo(4) == 0 holds one time in
    // five.
    auto upTo = [&](size_t most) { return std::uniform_int_distribution<size_t>(0, most)(random); };
    // No header names D, although D is among the names used in calls, so calls on D meet a section
    // the starting file does not have.
    const std::vector<std::string> headers{"[A]", "[a]", "[ B ] x", "[C]"};
    // Half-formed lines are mixed in because a batch has to carry them along and must not take
    // them for a key or a section.
    const std::vector<std::string> lines{"k=1", " K = 2 ", "j=3", "; c",  "",
                                         "  ",  "junk",    "=x",  "[open"};
    const std::vector<std::string> names{"A", "a", "B", "b", "C", "D"};
    const std::vector<std::string> keys{"k", "K", "j", "new"};
    const std::vector<std::string> values{"1", "2", "", "x y"};
    for (int round = 0; round < 400; ++round) {
        std::string text = upTo(4) == 0 ? "\xEF\xBB\xBF" : "";
        const std::string end = upTo(1) ? "\r\n" : "\n";
        // Every other file of long sections, whose keys are found through
        // an index.
        const bool longSections = round % 2;
        for (size_t n = upTo(longSections ? 80 : 12); n > 0; --n) {
            // A header comes up about once in 31 lines for long sections and once in 4 otherwise,
            // which gives sections of many keys in the first case and many repeated, short ones in
            // the second.
            text += (upTo(longSections ? 30 : 3) == 0 ? pick(headers) : pick(lines)) + end;
        }
        std::vector<BatchCall> calls;
        for (size_t n = 1 + upTo(7); n > 0; --n) {
            switch (upTo(2)) {
                case 0:
                    // Items in braces are evaluated left to right, so the draws happen in a fixed
                    // order; as arguments of an ordinary function call they could be swapped
                    // between compilers.
                    calls.push_back(Deletion{pick(names), upTo(2)});
                    break;
                case 1:
                    calls.push_back(os::ProfileEntry{pick(names), pick(keys), pick(values)});
                    break;
                default: {
                    os::ProfileSection section{pick(names), {}};
                    // Up to three keys drawn from four names, so a section may hold the same key
                    // twice, or k beside K, and may also be empty.
                    for (size_t k = upTo(3); k > 0; --k) {
                        section.keys.emplace_back(pick(keys), pick(values));
                    }
                    calls.push_back(section);
                }
            }
        }
        WriteFile(ini, text);
        for (const BatchCall& call : calls) {
            if (const auto* d = std::get_if<Deletion>(&call)) {
                // The free function removes one copy per call, so a count is made up by repeating
                // it. Its result is ignored, since fewer copies may exist than are asked for.
                for (size_t copy = 0; copy < d->copies; ++copy) {
                    os::DeleteProfileSection(d->section, ini);
                }
            } else if (const auto* e = std::get_if<os::ProfileEntry>(&call)) {
                ASSERT_TRUE(os::WriteProfileString(e->section, e->key, e->value, ini));
            } else {
                ASSERT_TRUE(os::WriteProfileSections(ini, {std::get<os::ProfileSection>(call)}));
            }
        }
        const std::string oneByOne = ReadFile(ini);

        // Back to the starting text, so both ways begin with the same bytes.
        WriteFile(ini, text);
        os::ProfileBatch batch(ini);
        for (const BatchCall& call : calls) {
            AddCall(batch, call);
        }
        ASSERT_TRUE(batch.Commit());
        // Stops at the first difference and prints the round and its file; later rounds would add
        // little.
        ASSERT_EQ(ReadFile(ini), oneByOne) << "round " << round << " of the file:\n" << text;
    }
}

TEST_F(ProfileTest, ABatchWritesWhatItsCallsOneByOneWouldWrite) {
    const std::string bom = "\xEF\xBB\xBF";
    // Chosen for the two deletions of "A": no copy to delete, exactly two copies, none among
    // repeated [B] sections behind a mark, and three copies, where [ A ] survives and receives k=5
    // from the section written whole.
    const std::string files[] = {
        "",
        "; head\r\n[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n[a]\r\nk=2\r\n",
        bom + "[B]\nx=1\n[B]\ny=2\n[b]\n[C]\nz=3",
        "[A]\r\n[a]\r\n; between\r\n[ A ]\r\nk=3\r\n[B]\r\n",
    };
    const std::vector<os::ProfileEntry> entries = {{"B", "x", "9"}, {"New", "k", "v"}};
    const std::vector<os::ProfileSection> sections = {{"A", {{"k", "5"}}}, {"b", {{"y", "1"}}}};
    for (const std::string& text : files) {
        WriteFile(ini, text);
        os::DeleteProfileSection("A", ini);
        os::DeleteProfileSection("A", ini);
        os::WriteProfileStrings(ini, entries);
        os::WriteProfileSections(ini, sections);
        os::WriteProfileString("C", "z", "\"q\"", ini);
        const std::string oneByOne = ReadFile(ini);

        WriteFile(ini, text);
        os::ProfileBatch batch(ini);
        // The results checked here come before Commit: a call reports at once whether it was
        // accepted.
        EXPECT_TRUE(batch.DeleteSection("A", 2));
        EXPECT_TRUE(batch.WriteStrings(entries));
        // Refused alone: the changes before and after it are made.
        EXPECT_FALSE(batch.WriteStrings({{"B", "x", "1"}, {"B", "y", "two\nlines"}}));
        EXPECT_TRUE(batch.WriteSections(sections));
        EXPECT_TRUE(batch.WriteStrings({{"C", "z", "\"q\""}}));
        ASSERT_TRUE(batch.Commit());
        EXPECT_EQ(ReadFile(ini), oneByOne) << text;
    }

    // A batch that changes nothing leaves the file alone.
    struct stat before {};
    // Works on the file left by the last round above, which already holds z in [C] and a first [B]
    // with y=1 alone. Each call below therefore asks for what is already there, or deletes a
    // section that does not exist.
    ASSERT_EQ(stat(ini.c_str(), &before), 0);
    os::ProfileBatch same(ini);
    same.DeleteSection("Missing", 5);
    same.WriteStrings({{"C", "z", "\"q\""}});
    same.WriteSections({{"b", {{"y", "1"}}}});
    ASSERT_TRUE(same.Commit());
    struct stat after {};
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
