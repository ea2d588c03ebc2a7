/*
 * Saves and loads the manager's settings files and compares exact bytes, loaded values and file
 * modes. The CSV files live in the work folder and strata.ini in the folder dir; saving HTTPD.csv
 * also writes the keys of strata.ini that follow from it, so several tests check both files after
 * one call. Passwords are stored in both as pairs of letters, which the first two tests cover by
 * themselves. The others run on the fixture's model, often saving first, then overwriting a file
 * with short or odd input and loading it again.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "manager/core/marvikdocmodel.h"
#include "os/profile.h"
#include "tests/manager/core/workfolder_fixture.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class SettingsFiles : public WorkFolderTest {
protected:
    std::string Ini() const { return dir / "strata.ini"; }
    std::string Strata(const char* section, const char* key) {
        return os::GetProfileString(section, key, "<none>", Ini());
    }
    static mode_t Mode(const std::string& path) {
        // The structure starts zeroed, so a file that does not exist is expected to give mode 0
        // and fail a comparison with 0600.
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
};

// Compared byte by byte, so line ends, key order and empty values all count. Directories=5 has to
// agree with the sections Dir0 to Dir4 below it.
const char* const kDefaultStrataIni =
    "[Launcher]\r\nShowDosPrompt=0\r\n"
    "[Lumelle]\r\nViewerStatusFolder=\r\nArchiveURL=/pub/archive/\r\nAutoStart=0\r\n"
    "[General]\r\nDirectories=5\r\nPort=80\r\nDNSLookup=0\r\nThreadPoolSize=10\r\n"
    "Event=/event/event\r\nMinEventConnection=\r\nMaxEventConnection=\r\nDownload=/pub/\r\n"
    "MinDownloadConnection=\r\nMaxDownloadConnection=\r\nUpload=/upload/upload\r\n"
    "MinUploadConnection=\r\nMaxUploadConnection=\r\nKeepAlives=0\r\n"
    "[Mime]\r\nHTM=text/html\r\nHTML=text/html\r\nTXT=text/plain\r\n"
    "[Dir0]\r\nAlias=/\r\nPath=root\r\nDefaultFile=index.html\r\nDirectoryListing=0\r\n"
    "Writable=0\r\nScript=0\r\nUserName=\r\nPassword=\r\n"
    "[Dir1]\r\nAlias=/pub\r\nPath=\r\nDirectoryListing=0\r\nWritable=0\r\nScript=0\r\n"
    "UserName=\r\nPassword=\r\n"
    "[Dir2]\r\nAlias=/viewer\r\nPath=viewer_dummy\r\nDirectoryListing=0\r\nWritable=0\r\n"
    "Script=1\r\nUserName=\r\nPassword=\r\n"
    "[Dir3]\r\nAlias=/event\r\nPath=viewer\r\nDirectoryListing=0\r\nWritable=0\r\nScript=1\r\n"
    "UserName=\r\nPassword=\r\n"
    "[Dir4]\r\nAlias=/upload\r\nPath=viewer\r\nDirectoryListing=0\r\nWritable=0\r\nScript=1\r\n"
    "UserName=\r\nPassword=\r\n";

}  // namespace

TEST(Password, EveryByteRoundTripsAsUpperCaseLetters) {
    std::string all;
    // Byte 0 is left out because the encoder stops at it. The other 255 bytes give two letters
    // each, 510 in all.
    for (int b = 1; b <= 255; ++b) {
        all += char(b);
    }
    std::string encoded, decoded;
    EncodePassword(all, encoded);
    ASSERT_EQ(encoded.size(), 510u);
    for (char c : encoded) {
        EXPECT_TRUE(c >= 'A' && c <= 'Z') << int(c);
    }
    DecodePassword(encoded, decoded);
    EXPECT_EQ(decoded, all);

    // Each byte is also tried alone, so a wrong pair is reported with its own value and not as a
    // difference somewhere in a long string.
    for (int b = 1; b <= 255; ++b) {
        EncodePassword(std::string(1, char(b)), encoded);
        ASSERT_EQ(encoded.size(), 2u);
        DecodePassword(encoded, decoded);
        EXPECT_EQ(decoded, std::string(1, char(b))) << b;
    }
}

TEST(Password, EdgeForms) {
    std::string out;
    EncodePassword("", out);
    EXPECT_EQ(out, "");
    // The two results share their second letter and differ in the first, as the bytes share the
    // high half and differ in the low: the low four bits come first (0 gives A, 7 gives H), then
    // the high four (7 gives R).
    EncodePassword("pw", out);
    EXPECT_EQ(out,
              "AR"
              "HR");  // 'p' = 0x70, 'w' = 0x77
    EncodePassword(std::string(300, 'x'), out);
    EXPECT_EQ(out.size(), 520u);  // at most 260 bytes
    // The length 5 is given explicitly; built from the literal alone, the string would already end
    // at the zero byte and the encoder's own stop would not be tested.
    EncodePassword(std::string("ab\0cd", 5), out);
    EXPECT_EQ(out.size(), 4u);  // stops at the terminator
    DecodePassword("ARHRA", out);
    EXPECT_EQ(out, "pw");  // a last odd letter is ignored
}

TEST_F(SettingsFiles, FtpAccountRoundTripAndMissingPort) {
    // The comma has to be escaped in the CSV line, and the umlaut brings bytes above 127 into the
    // password.
    model.FtpAccount = {"user,1", "pässword", 2121};
    ASSERT_TRUE(model.SaveFtpCsv());
    std::string encoded;
    EncodePassword("pässword", encoded);
    EXPECT_EQ(Read("FTP.csv"), "user\\,1," + encoded + ",2121\r\n");
    EXPECT_EQ(Mode(work + "/FTP.csv"), 0600u);

    CMarvikDocModel loaded;
    Configure(loaded);
    ASSERT_TRUE(loaded.LoadFtpCsv());
    EXPECT_EQ(loaded.FtpAccount.UserName, "user,1");
    EXPECT_EQ(loaded.FtpAccount.Password, "pässword");
    EXPECT_EQ(loaded.FtpAccount.Port, 2121);

    // Only two fields are given. The port becomes 21 and does not stay at the 2121 that the same
    // model loaded just before.
    Write("FTP.csv", "user,ARHR\r\n");
    ASSERT_TRUE(loaded.LoadFtpCsv());
    EXPECT_EQ(loaded.FtpAccount.Password, "pw");
    EXPECT_EQ(loaded.FtpAccount.Port, 21);
}

TEST_F(SettingsFiles, PasswordFilesAreTightenedWhenReplaced) {
    Write("FTP.csv", "u,,21\r\n");
    // The old file is readable by others on purpose: the replacement must not take over its mode.
    chmod((work + "/FTP.csv").c_str(), 0644);
    model.FtpAccount.Password = "secret";
    ASSERT_TRUE(model.SaveFtpCsv());
    EXPECT_EQ(Mode(work + "/FTP.csv"), 0600u);
    ASSERT_TRUE(model.SaveHttpdCsv());
    EXPECT_EQ(Mode(work + "/HTTPD.csv"), 0600u);
    // SaveHttpdCsv writes strata.ini as well, and as the account's password goes in there too, it
    // needs the same narrow mode.
    EXPECT_EQ(Mode(Ini()), 0600u);
}

TEST_F(SettingsFiles, InstallSettingsGiveTheDefaultAccounts) {
    const std::string ini = dir / "Marvik.ini";
    std::string encoded;
    // The install file holds passwords in their encoded form; the model ends up with the plain
    // text.
    EncodePassword("ftp-pw", encoded);
    os::WriteProfileString("Install", "DefaultFtpUserName", "ftpuser", ini);
    os::WriteProfileString("Install", "DefaultFtpPassword", encoded, ini);
    os::WriteProfileString("Install", "DefaultHttpUserName", "webuser", ini);
    EncodePassword("web-pw", encoded);
    os::WriteProfileString("Install", "DefaultHttpPassword", encoded, ini);
    model.ApplyInstallSettings(LoadInstallSettings(ini));
    EXPECT_EQ(model.FtpAccount.UserName, "ftpuser");
    EXPECT_EQ(model.FtpAccount.Password, "ftp-pw");

    // The load returns false because there is no HTTPD.csv, yet it still fills the settings, here
    // with the account from the install file.
    EXPECT_FALSE(model.LoadHttpdCsv());  // first start
    EXPECT_EQ(model.HttpdSettings.UserName, "webuser");
    EXPECT_EQ(model.HttpdSettings.Password, "web-pw");

    const CInstallSettings none = LoadInstallSettings(dir / "absent.ini");
    // The four values are joined so that one comparison shows that each of them is empty.
    EXPECT_EQ(none.DefaultFtpUserName + none.DefaultFtpPassword + none.DefaultHttpUserName +
                  none.DefaultHttpPassword,
              "");
}

TEST_F(SettingsFiles, FirstStartCreatesThePublishFolderAndBothFiles) {
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    EXPECT_FALSE(model.LoadHttpdCsv());

    const std::string publish = dir / "www/publish";
    struct stat st {};
    ASSERT_EQ(stat(publish.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(model.HttpdSettings.DistributionFolder, publish);
    EXPECT_EQ(model.HttpdSettings.Port, 80);
    EXPECT_EQ(model.HttpdSettings.AutoStart, 0);
    // The status folder, the last field, stays empty in the CSV, while strata.ini gets the
    // distribution folder in its place.
    EXPECT_EQ(Read("HTTPD.csv"), "0,,,80," + publish + ",\r\n");
    EXPECT_EQ(Strata("Dir1", "Path"), publish);
    EXPECT_EQ(Strata("Lumelle", "ViewerStatusFolder"), publish);
    EXPECT_EQ(Strata("General", "Port"), "80");
    EXPECT_EQ(Strata("Dir2", "Path"), "viewer_dummy");  // untouched keys stay
}

TEST_F(SettingsFiles, UnreadableHttpdFileIsKeptNotReplaced) {
    // A folder in the file's place: it exists but cannot be read as a file.
    ASSERT_EQ(mkdir((work + "/HTTPD.csv").c_str(), 0755), 0);
    // The result is false as on a first start, so it alone does not separate the two cases. The
    // difference is that here neither the www folder nor strata.ini is created.
    EXPECT_FALSE(model.LoadHttpdCsv());
    struct stat st {};
    ASSERT_EQ(stat((work + "/HTTPD.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(stat((dir / "www").c_str(), &st), 0);
    EXPECT_NE(stat(Ini().c_str(), &st), 0);  // nothing written with defaults
}

TEST_F(SettingsFiles, HttpdLoadTrimsFoldersAndCompletesOnlyEmptyStrataKeys) {
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    // This key has a value before the load and must keep it, while the empty ViewerStatusFolder
    // key is filled in from the CSV.
    os::WriteProfileString("Dir1", "Path", "/srv/kept", Ini());
    std::string encoded;
    EncodePassword("pw", encoded);
    Write("HTTPD.csv", "1,web," + encoded + ",8080,  /srv/dist \t,\r\n");
    ASSERT_TRUE(model.LoadHttpdCsv());
    const CHttpdSettings& h = model.HttpdSettings;
    EXPECT_EQ(h.AutoStart, 1);
    EXPECT_EQ(h.UserName, "web");
    EXPECT_EQ(h.Password, "pw");
    EXPECT_EQ(h.Port, 8080);
    EXPECT_EQ(h.DistributionFolder, "/srv/dist");
    EXPECT_EQ(h.ViewerStatusFolder, "");
    EXPECT_EQ(Strata("Dir1", "Path"), "/srv/kept");
    EXPECT_EQ(Strata("Lumelle", "ViewerStatusFolder"), "/srv/dist");
    EXPECT_EQ(Strata("General", "Port"), "80");  // the load writes no other key

    // The next save writes every key that follows from the settings.
    ASSERT_TRUE(model.SaveHttpdCsv());
    EXPECT_EQ(Read("HTTPD.csv"), "1,web," + encoded + ",8080,/srv/dist,\r\n");
    EXPECT_EQ(Strata("Dir1", "Path"), "/srv/dist");
    EXPECT_EQ(Strata("General", "Port"), "8080");
    // The account goes to these three sections with its password encoded, whereas Dir0 keeps an
    // empty user name.
    for (const char* section : {"Dir1", "Dir3", "Dir4"}) {
        EXPECT_EQ(Strata(section, "UserName"), "web") << section;
        EXPECT_EQ(Strata(section, "Password"), encoded) << section;
    }
    EXPECT_EQ(Strata("Dir0", "UserName"), "");
    EXPECT_EQ(Strata("Lumelle", "AutoStart"), "1");
    EXPECT_EQ(Strata("Lumelle", "ViewerStatusFolder"), "/srv/dist");
    // A status folder of its own takes precedence; the distribution folder stands in only while
    // this setting is empty.
    model.HttpdSettings.ViewerStatusFolder = "/srv/status";
    ASSERT_TRUE(model.SaveHttpdCsv());
    EXPECT_EQ(Strata("Lumelle", "ViewerStatusFolder"), "/srv/status");
}

// The HTTP server may read strata.ini at any moment: one save is one replace,
// and a file readable by others is narrowed before the passwords go in.
TEST_F(SettingsFiles, ASaveReplacesStrataIniOnce) {
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    chmod(Ini().c_str(), 0644);
    // Without IN_NONBLOCK the read loop below would wait forever once the queued events are used
    // up; with it, read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Every replace renames a temporary "strata.ini.tmp-..." of its own name.
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_MOVED_FROM), 0);
    model.HttpdSettings.UserName = "web";
    model.HttpdSettings.Password = "pw";
    model.HttpdSettings.DistributionFolder = "/srv/dist";
    ASSERT_TRUE(model.SaveHttpdCsv());
    int replaces = 0;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            replaces += event->len > 0 && std::string(event->name).rfind("strata.ini", 0) == 0;
            // Events vary in length: a fixed header is followed by len bytes of name, and len
            // includes any padding. Stepping by the header size alone would land inside a name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(Mode(Ini()), 0600u);
    EXPECT_EQ(Strata("Dir4", "UserName"), "web");
}

TEST_F(SettingsFiles, DefaultStrataIniIsWrittenOnceAndNeverReplaced) {
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    EXPECT_EQ(ReadFile(Ini()), kDefaultStrataIni);
    EXPECT_EQ(Mode(Ini()), 0600u);

    WriteFile(Ini(), "[General]\r\nPort=81\r\n");
    // The second call still reports success although it writes nothing: a file that is already
    // there counts as done, even with most keys missing.
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    EXPECT_EQ(ReadFile(Ini()), "[General]\r\nPort=81\r\n");
}

TEST_F(SettingsFiles, TabFile) {
    ASSERT_TRUE(model.SaveTabCsv());
    EXPECT_EQ(Read("Tab.csv"), "1,1,1,1,1,0,0,0\r\n60\r\n");
    struct Case {
        const char* file;
        std::array<int, 8> tabs;
        int warning;
    };
    // Tabs missing from a short row count as hidden, and a warning value that is missing, zero or
    // negative becomes 60. As the cases share one model, the 60 after the first case's 15 shows
    // that the default is set again and not the old value kept.
    const Case cases[] = {
        {"0,1,0,0,0,0,0,1\r\n15\r\n", {0, 1, 0, 0, 0, 0, 0, 1}, 15},
        {"1,0\r\n0\r\n", {1, 0, 0, 0, 0, 0, 0, 0}, 60},
        {"1,1,1,1,1,1,1,1\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 60},
        // No tab visible: the first is shown.
        {"0,0,0,0,0,0,0,0\r\n-3\r\n", {1, 0, 0, 0, 0, 0, 0, 0}, 60},
        {"", {1, 0, 0, 0, 0, 0, 0, 0}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.file)));
        Write("Tab.csv", c.file);
        ASSERT_TRUE(model.LoadTabCsv());
        EXPECT_EQ(model.TabVisible, c.tabs) << c.file;
        EXPECT_EQ(model.PullWarningValue, c.warning) << c.file;
    }
}

TEST_F(SettingsFiles, AppSettingsFile) {
    ASSERT_TRUE(model.SaveAppSettingsCsv(6, 22));
    EXPECT_EQ(Read("AppSettings.csv"), "100,100,1020,550,250,200,\r\n6,22,\r\n");

    // In the layout row the 0 and the empty field leave 1020 and 250 as they were. In the second
    // row 25 is refused, so start stays 8, but 24 is accepted for end.
    Write("AppSettings.csv", "5,6,0,700,,80,\r\n25,24,\r\n");
    int start = 8, end = 20;
    ASSERT_TRUE(model.LoadAppSettingsCsv(start, end));
    EXPECT_EQ(model.WindowLayout, (std::array<int, 6>{5, 6, 1020, 700, 250, 80}));
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 24);

    // The other end of the range: -1 is refused and start stays 8, while 0 is a valid hour and
    // replaces 24.
    Write("AppSettings.csv", "1,1,1,1,1,1,\r\n-1,0\r\n");
    ASSERT_TRUE(model.LoadAppSettingsCsv(start, end));
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 0);
    Write("AppSettings.csv", "1,1,1,1,1,1,\r\n3\r\n");
    ASSERT_TRUE(model.LoadAppSettingsCsv(start, end));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 0);  // a missing field keeps the value

    CMarvikDocModel fresh;
    // The folder does not exist, so there is no file to read and the load reports false.
    fresh.SetWorkFolder(dir / "none");
    EXPECT_FALSE(fresh.LoadAppSettingsCsv(start, end));
}
