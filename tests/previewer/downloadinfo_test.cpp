/*
 * Checks ReadDownloadInfo by writing small INI files into temporary folders and looking at both of
 * its results: the return value, which says whether the file is complete, and the fields it fills.
 * Most cases go through one helper that takes the fixture's text with a few keys replaced, so a
 * case differs from a file that reads as complete only in the keys it names. The last two tests
 * call the reader directly, because they need a missing file, raw bytes or padding.
 */
#include "previewer/core/downloadinfo.h"

#include <gtest/gtest.h>

#include "os/profile.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using peekertest::DownloadInfoText;
using testsupport::TempFolder;
using testsupport::WriteFile;

struct Read {
    bool complete;
    DownloadInfo info;
};

Read ReadWith(const std::map<std::string, std::string>& changes) {
    TempFolder folder;
    std::string path = folder / "info.ini";
    WriteFile(path, DownloadInfoText(changes));
    Read r;
    r.complete = ReadDownloadInfo(path, r.info);
    return r;
}

TEST(DownloadInfo, ServerGivesHostAndPort) {
    struct Case {
        const char* server;
        const char* host;
        int port;
        bool complete;
    };
    // The port is read digit by digit up to the first other character, so "443x" gives 443 and
    // nothing after the colon gives 0. A value that is too large is held at 65536, one past the
    // last valid port. 4294967377 is 2^32 + 81, so a 32-bit wrap would pass it off as port 81.
    const Case cases[] = {
        {"web.example", "web.example", 80, true},
        {"web.example:8080", "web.example", 8080, true},
        {"web.example:65535", "web.example", 65535, true},
        {"web.example:443x", "web.example", 443, true},
        {"web.example:", "web.example", 0, false},
        {"web.example:0", "web.example", 0, false},
        {"web.example:65536", "web.example", 65536, false},
        {"web.example:4294967377", "web.example", 65536, false},
        {":8080", "", 8080, false},
        // A host that would change the URL around it.
        {"evil.example/x", "evil.example/x", 80, false},
        {"user@web.example", "user@web.example", 80, false},
        {"web.example?a=b", "web.example?a=b", 80, false},
        {"web.example#frag", "web.example#frag", 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        Read r = ReadWith({{"Server", c.server}});
        EXPECT_EQ(r.info.host, c.host);
        EXPECT_EQ(r.info.port, c.port);
        EXPECT_EQ(r.complete, c.complete);
    }
}

TEST(DownloadInfo, PlayTermIsReadByPosition) {
    struct Case {
        const char* dateTime;
        bool complete;
    };
    const Case cases[] = {
        {"2013/08/29 09:30:00 10:00:00", true},  {"  2013/08/29 \t 09:30:00   10:00:00  ", true},
        {"2013-08-29 09.30.00 10:00:00", true},  // separators are not looked at
        {"2013/08/29 09:30:00", false},          // no end time
        {"2013/8/29 09:30:00 10:00:00", false},  // a 9-character date
        {"2013/08/29 9:30:00 10:00:00", false},  {"2013/08/29 09:30:00 10:00", false},
        {"2013/02/30 09:30:00 10:00:00", false},  // no such day
        {"2013/08/29 25:30:00 10:00:00", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateTime);
        Read r = ReadWith({{"DateTime", c.dateTime}});
        EXPECT_EQ(r.complete, c.complete);
        // Every complete row spells the same date and times, so one set of expected values serves
        // them all.
        if (c.complete) {
            EXPECT_EQ(r.info.previewTime, os::DateTime(2013, 8, 29, 9, 30, 0).ToTimeT());
            EXPECT_EQ(r.info.conditionDateTime, os::DateTime(2013, 8, 29, 9, 30, 0));
            EXPECT_EQ(r.info.playDate.substr(0, 4), "2013");
        }
    }
    // The end time is the third field alone; what follows it is dropped and does not end up in
    // playEnd.
    Read r = ReadWith({{"DateTime", "2013/08/29 09:30:00 10:00:00 and more"}});
    EXPECT_EQ(r.info.playEnd, "10:00:00");
}

TEST(DownloadInfo, IdentifiersAreRequiredAndNamesAreShownAsWritten) {
    for (const char* key : {"SessionID", "TenantID", "PanelID"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ReadWith({{key, ""}}).complete);
    }
    Read r = ReadWith({{"SessionID", ""},
                       {"TenantName", "東京本社"},
                       {"PanelName", "Entrée"},
                       {"ProgramName", "朝の番組"}});
    EXPECT_FALSE(r.complete);
    // Shown fields are filled even for an incomplete file.
    EXPECT_EQ(r.info.tenantName, "東京本社");
    EXPECT_EQ(r.info.panelName, "Entrée");
    EXPECT_EQ(r.info.programName, "朝の番組");
    EXPECT_EQ(r.info.playStart, "13:30:00");
}

TEST(DownloadInfo, MissingOrMalformedFileIsIncomplete) {
    TempFolder folder;
    DownloadInfo info;
    EXPECT_FALSE(ReadDownloadInfo(folder / "none.ini", info));
    const char junk[] = "\0\xff[DOWN\nServer=\x01";
    // The length is passed because the first byte is a zero: built from the bare pointer, the
    // string would be empty. The 1 taken off is the literal's own closing zero.
    WriteFile(folder / "junk.ini", std::string(junk, sizeof junk - 1));
    EXPECT_FALSE(ReadDownloadInfo(folder / "junk.ini", info));
}

TEST(DownloadInfo, AFileIsReadNoFurtherThanTheBound) {
    TempFolder folder;
    DownloadInfo info;
    const std::string text = DownloadInfoText();
    // This padding fills the whole bound by itself. Put after the keys it changes nothing; put
    // between the first line and the keys it pushes every key out of reach, though the file still
    // holds them.
    const std::string past(os::kOutsideProfileBytes, '\n');
    WriteFile(folder / "info.ini", text + past);
    EXPECT_TRUE(ReadDownloadInfo(folder / "info.ini", info)) << "the keys before the bound count";
    const size_t header = text.find('\n') + 1;
    WriteFile(folder / "info.ini", text.substr(0, header) + past + text.substr(header));
    EXPECT_FALSE(ReadDownloadInfo(folder / "info.ini", info)) << "the keys past it are missing";
}

}  // namespace
