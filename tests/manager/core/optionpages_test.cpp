// The Options sheet's rules without windows: the pages' checks, the one
// strata.ini writer, the new distribution folder, the HTTP server's stop and
// start, and the plug-in dialogs' rules.
#include "manager/core/optionpages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "endpoint/fake_program.h"
#include "manager/core/distfolder.h"
#include "manager/core/httpserver.h"
#include "manager/core/panelstatus.h"
#include "os/wm_messages.h"
#include "pluginhost/pluginbase.h"
#include "tests/manager/core/workfolder_fixture.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

// A marker that is only compared with null to make a panel a pull panel. It points at no object
// and must not be dereferenced.
CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});
using Tabs = std::array<int, options::kTabCount>;

}  // namespace

// The check returns the number of the message to show, or 0 when the page is accepted. The tab
// check comes first, so no tabs together with "abc" gives 1169 and not 338. The number is read
// leniently: leading blanks and trailing text are ignored, so " 90min" is 90, and a value too
// large for an int ends at 2147483647.
TEST(OptionPages, GeneralPageRefusesNoTabsAndANonPositiveWarning) {
    const Tabs one{0, 0, 0, 0, 0, 0, 0, 1};
    const Tabs none{};
    struct Case {
        Tabs tabs;
        const char* text;
        int message;
        int minutes;
    } cases[] = {
        {none, "60", 1169, 0},  {one, "0", 338, 0},     {one, "abc", 338, 0},
        {one, "-5", 338, 0},    {one, "", 338, 0},      {one, "45", 0, 45},
        {one, " 90min", 0, 90}, {one, "1440", 0, 1440}, {one, "99999999999", 0, 2147483647},
        {none, "abc", 1169, 0},
    };
    for (const Case& c : cases) {
        // Set to 0 for each case, since a refused page is expected to leave 0 here and a value
        // from the previous round would hide that.
        int minutes = 0;
        EXPECT_EQ(options::CheckGeneralPage(c.tabs, c.text, minutes), c.message) << c.text;
        EXPECT_EQ(minutes, c.minutes) << c.text;
    }
}

// The path matters only when the application is used; an empty path is accepted otherwise. A
// missing file, a file without execute permission and a folder all give message 339.
TEST(OptionPages, WatchPageWantsAnExecutableFileAndAnIntervalInTheList) {
    testsupport::TempFolder dir;
    const std::string program = dir / "viewer";
    const std::string text = dir / "notes.txt";
    testsupport::WriteFile(program, "#!/bin/sh\n");
    testsupport::WriteFile(text, "x");
    // The execute bit is what separates the accepted program from notes.txt. The folder case shows
    // that the bit alone is not enough, as folders normally carry it too.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    struct Case {
        bool useApp;
        std::string path;
        int message;
    } cases[] = {
        {false, "", 0},    {true, "", 339},         {true, dir / "missing", 339},
        {true, text, 339}, {true, dir.Path(), 339}, {true, program, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(options::CheckWatchPage(c.useApp, c.path), c.message) << c.path;
    }
    // The list starts at one minute, so the index is the minutes less one: 5 gives 4 and 60 gives
    // 59. Values outside 1 to 60 fall back to the first entry.
    for (auto [minutes, index] : {std::pair{1, 0}, {5, 4}, {60, 59}, {0, 0}, {61, 0}, {-3, 0}}) {
        EXPECT_EQ(options::WatchIntervalIndex(minutes), index) << minutes;
    }
}

// Leaving the page and starting the server use different rules. Leaving accepts an account that is
// wholly empty and objects only to half of one; a start needs both parts. With both missing, the
// start reports the user name first, as 625.
TEST(OptionPages, AccountChecksOnLeavingAndBeforeAStart) {
    struct Case {
        const char* user;
        const char* password;
        int leave;
        bool focusPassword;
        int start;
    } cases[] = {
        {"op", "", 619, true, 624},
        {"", "pw", 620, false, 625},
        {"", "", 0, false, 625},  // never served without an account
        {"op", "pw", 0, false, 0},
    };
    for (const Case& c : cases) {
        // Only a missing password moves the focus to the password box, so the flag must start as
        // false in each round.
        bool focus = false;
        EXPECT_EQ(options::CheckAccountPair(c.user, c.password, focus), c.leave) << c.user;
        EXPECT_EQ(focus, c.focusPassword) << c.user;
        EXPECT_EQ(options::CheckAccountForStart(c.user, c.password), c.start) << c.user;
    }
    EXPECT_EQ(options::MessageRequest(619).icon, prompt::Icon::Warning);
    EXPECT_EQ(options::MessageRequest(621).buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(std::string(options::MessageText(1169)),
              "You cannot hide all of function switching buttons.");
}

class StrataIni : public WorkFolderTest {};

// Two code paths write strata.ini, the page and the settings save, and their results must be
// identical byte for byte. Otherwise the server's configuration would depend on which one ran
// last.
TEST_F(StrataIni, ThePageAndTheSettingsSaveWriteTheSameFile) {
    const std::string ini = dir / "strata.ini";
    ASSERT_TRUE(WriteStrataIni(dir.Path()));
    // Kept so that the second writer starts from the same content as the first; without putting it
    // back, the save would only rewrite what the page had left.
    const std::string defaults = testsupport::ReadFile(ini);
    CHttpdSettings http;
    http.UserName = "operator";
    http.Password = "s3cret";
    http.Port = 8080;
    http.DistributionFolder = "/srv/publish";
    http.ViewerStatusFolder = "/srv/status";  // set apart from the distribution folder

    ASSERT_TRUE(options::WriteStrataIniKeys(ini, http));
    const std::string byPage = testsupport::ReadFile(ini);

    testsupport::WriteFile(ini, defaults);
    model.HttpdSettings = http;
    // Saving HTTPD.csv also updates strata.ini in the same folder, which is the path compared
    // here.
    ASSERT_TRUE(model.SaveHttpdCsv());
    EXPECT_EQ(testsupport::ReadFile(ini), byPage);

    // The two folders have separate keys, so a viewer status folder set on its own must not be
    // replaced by the distribution folder.
    EXPECT_EQ(os::GetProfileString("Lumelle", "ViewerStatusFolder", "", ini), "/srv/status");
    EXPECT_EQ(os::GetProfileString("Dir1", "Path", "", ini), "/srv/publish");
    EXPECT_EQ(os::GetProfileString("General", "Port", "", ini), "8080");
    EXPECT_EQ(byPage.find("s3cret"), std::string::npos) << "the password is stored encoded";
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    // The file holds the account, so only its owner may read and write it. The mask removes the
    // file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The two callers treat the same failure differently: the page's writer reports it, while the
// settings save still returns true because its own file was written.
TEST_F(StrataIni, AFileThatCannotBeWrittenFailsAndTheSettingsSaveGoesOn) {
    const std::string blocked = dir / "strata.ini";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);  // a folder where the file should be
    EXPECT_FALSE(options::WriteStrataIniKeys(blocked, CHttpdSettings()));
    model.HttpdSettings.UserName = "operator";
    EXPECT_TRUE(model.SaveHttpdCsv()) << "HTTPD.csv is written all the same";
    EXPECT_NE(Read("HTTPD.csv").find("operator"), std::string::npos);
}

class FolderChange : public WorkFolderTest {
protected:
    // Gives every request field its own number, 11 to 17, so that a field missed by the reset or
    // mixed up with another shows in the checks. The pull argument only decides whether the
    // plug-in pointer is set.
    CPanelStatus* Panel(const std::string& key, bool pull) {
        CPanelStatus* p = model.AppendPanel(key);
        p->Stale = 0;
        p->PullPlugin = pull ? kPull : nullptr;
        p->Schedule.Name = "Morning";
        p->Schedule.State = SCHEDULE_STATE_REQUESTED;
        p->Schedule.RequestId = 11;
        p->Schedule.Flags = DIST_FLAG_REQUESTED;
        p->Interrupt.RequestId = 12;
        p->Interrupt.Name = "Alarm";
        p->Telop.RequestId = 13;
        p->Updater.RequestId = 14;
        p->WatchRequestId = 15;
        p->WatchState = COMMAND_STATE_RUNNING;
        p->LogRequestState = 1;
        p->ControlRequestId = 16;
        p->DataRequestId = 17;
        return p;
    }
};

// A new distribution folder makes the requests of pull panels void, while push panels do not
// depend on it. The test therefore compares the push panel's saved lines before and after, and
// checks the pull panel field by field.
TEST_F(FolderChange, ResetsPullPanelsOnlyAndTellsFerrowOnce) {
    testsupport::ScriptedPrompt prompt;
    model.SetPrompt(&prompt);
    // The pointers are used after more panels have been appended, so the test counts on the model
    // keeping its panels in place.
    CPanelStatus* push = Panel("push-1", false);
    CPanelStatus* pull = Panel("@pull-1", true);
    Panel("@pull-2", true);
    const char* stateFiles[] = {"Schedule.csv", "Interrupt.csv", "Telop.csv", "Updater.csv",
                                "Watch.csv"};
    ASSERT_TRUE(model.SaveScheduleCsv() && model.SaveInterruptCsv() && model.SaveTelopCsv() &&
                model.SaveUpdaterCsv() && model.SaveWatchCsv());
    // Gathers every line that mentions the push panel from the five state files. A line is cut
    // from the character after the previous line break, or from 0 on the first line, to the next
    // break.
    auto pushLines = [&] {
        std::string lines;
        for (const char* name : stateFiles) {
            const std::string text = Read(name);
            for (size_t at = text.find("push-1"); at != std::string::npos;
                 at = text.find("push-1", at + 1)) {
                const size_t start =
                    text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
                lines += text.substr(start, text.find('\n', at) - start) + "\n";
            }
        }
        return lines;
    };
    const std::string before = pushLines();
    // An empty text would make the later comparison pass without checking anything.
    ASSERT_NE(before, "");

    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));
    int repaints = 0;
    marvik::ApplyDistributionFolderChange(model, [&] { ++repaints; });

    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{617});
    // Back to assigned and not to empty: the request is gone, but the schedule can be confirmed
    // again for the new folder.
    EXPECT_EQ(pull->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(pull->Schedule.RequestId, -1);
    EXPECT_EQ(pull->Schedule.Name, "Morning") << "the assignment stays";
    for (int id : {pull->Interrupt.RequestId, pull->Telop.RequestId, pull->Updater.RequestId,
                   pull->WatchRequestId, pull->ControlRequestId, pull->DataRequestId}) {
        EXPECT_EQ(id, -1);
    }
    EXPECT_EQ(pull->LogRequestState, 0);
    EXPECT_EQ(push->Schedule.RequestId, 11);
    EXPECT_EQ(push->WatchRequestId, 15);

    // The change is applied in memory, so the files are saved again to give the comparison
    // something new to read.
    ASSERT_TRUE(model.SaveScheduleCsv() && model.SaveInterruptCsv() && model.SaveTelopCsv() &&
                model.SaveUpdaterCsv() && model.SaveWatchCsv());
    EXPECT_EQ(pushLines(), before) << "push panels' state lines byte-identical";

    ASSERT_TRUE(ferrow.WaitForCount(1, 5000));
    // The wait above ends with the first message. The pause gives a second notice time to arrive,
    // so that the count of one means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int folderNotices = 0;
    for (const fakes::ReceivedRecord& r : ferrow.Received()) {
        // Counts posted messages only, with the folder message and both parameters zero; the
        // comparison adds 1 or 0.
        folderNotices += r.kind == fakes::ReceivedRecord::kPost &&
                         r.message == os::WM_DIST_FOLDER_CHANGED && r.wParam == 0 && r.lParam == 0;
    }
    EXPECT_EQ(folderNotices, 1);
}

namespace {

// Plays the HTTP server for CHttpServerControl: the flags say how it behaves, the counters and the
// list say what was asked of it.
struct FakeStrata {
    bool running = false;
    int closesUntilGone = -1;  // -1: never closes
    bool startWorks = true;
    int closes = 0;
    int starts = 0;
    std::vector<int> waits;

    // The functions keep a pointer to this object, so it must stay in place and outlive the
    // control that receives them.
    marvik::CHttpServerControl::Site Site() {
        marvik::CHttpServerControl::Site site;
        site.serverRunning = [this] { return running; };
        site.postClose = [this] {
            // The counter is raised before it is compared, so with 3 the server goes away at the
            // third close request. It starts counting at 1, so -1 is not reached.
            if (++closes == closesUntilGone) {
                running = false;
            }
        };
        site.startServer = [this](std::string& program) {
            // The program's path is set even when the start fails, because the failure message
            // names it.
            program = "/opt/lumelle/StrataManager";
            ++starts;
            running = startWorks;
            return startWorks;
        };
        // Only notes the interval and returns, so the test advances time itself by calling Tick.
        site.wait = [this](int ms) { waits.push_back(ms); };
        return site;
    }
};

}  // namespace

// A run posts a close, waits a second and looks again until the server is gone or the tries are
// used up: 25 for StartNow, 15 for Restart and StopOnly. Each mode has its own message for giving
// up. The account is checked before the first close, so a start that could not succeed does not
// take down a working server; StopOnly needs no account.
TEST(HttpServerControl, StopsAndStartsOnTheTimerWithEachModesMessages) {
    testsupport::ScopedTestEnvironment env;
    using Mode = marvik::CHttpServerControl::Mode;
    using Outcome = marvik::CHttpServerControl::Outcome;
    struct Case {
        const char* what;
        Mode mode;
        bool running;
        int closesUntilGone;
        bool startWorks;
        const char* user;
        int closes;
        int starts;
        std::vector<int> messages;
        Outcome outcome;
    } cases[] = {
        {"absent: started at once",
         Mode::StartNow,
         false,
         -1,
         true,
         "op",
         0,
         1,
         {},
         Outcome::Started},
        {"closes after three", Mode::StartNow, true, 3, true, "op", 3, 1, {}, Outcome::Started},
        {"never closes", Mode::StartNow, true, -1, true, "op", 25, 0, {623}, Outcome::StillRunning},
        {"start fails", Mode::StartNow, false, -1, false, "op", 0, 1, {626}, Outcome::StartFailed},
        {"restart never closes",
         Mode::Restart,
         true,
         -1,
         true,
         "op",
         15,
         0,
         {613},
         Outcome::StillRunning},
        {"restart start fails",
         Mode::Restart,
         false,
         -1,
         false,
         "op",
         0,
         1,
         {614},
         Outcome::StartFailed},
        {"stop for a folder", Mode::StopOnly, true, 2, true, "", 2, 0, {}, Outcome::Stopped},
        {"stop never closes",
         Mode::StopOnly,
         true,
         -1,
         true,
         "op",
         15,
         0,
         {628},
         Outcome::StillRunning},
        {"no account: nothing stopped",
         Mode::Restart,
         true,
         1,
         true,
         "",
         0,
         0,
         {625},
         Outcome::NoAccount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStrata strata;
        strata.running = c.running;
        strata.closesUntilGone = c.closesUntilGone;
        strata.startWorks = c.startWorks;
        testsupport::ScriptedPrompt prompt;
        marvik::CHttpServerControl control(strata.Site(), prompt);
        std::vector<Outcome> outcomes;
        // The password is given only together with a user name, so an empty user stands for no
        // account at all.
        ASSERT_TRUE(control.Start(c.mode, c.user, *c.user ? "pw" : "",
                                  [&](Outcome o) { outcomes.push_back(o); }));
        // The fake clock: every armed wait elapses.
        for (size_t ticks = 0; control.Running() && ticks < 100; ++ticks) {
            // Start arms the first wait and each tick that goes on arms one more. Closing after
            // three requests takes three waits: two ticks post the second and third close, and the
            // third tick finds the server gone and starts it.
            ASSERT_EQ(strata.waits.size(), ticks + 1) << c.what;
            control.Tick();
        }
        EXPECT_FALSE(control.Running()) << c.what;
        EXPECT_EQ(strata.closes, c.closes) << c.what;
        EXPECT_EQ(strata.starts, c.starts) << c.what;
        EXPECT_EQ(prompt.AskedIds(), c.messages) << c.what;
        if (c.outcome == Outcome::StartFailed) {
            // The message says why on a second line.
            ASSERT_EQ(prompt.Asked().size(), 1u);
            EXPECT_EQ(prompt::FormatText(prompt.Asked()[0].reason, prompt.Asked()[0].reasonArgs),
                      "Not installed: /opt/lumelle/StrataManager")
                << c.what;
        }
        // Exactly one outcome must be reported, also for runs that end inside Start before any
        // tick.
        EXPECT_EQ(outcomes, std::vector<Outcome>{c.outcome}) << c.what;
        for (int ms : strata.waits) {
            EXPECT_EQ(ms, 1000);
        }
    }
}

// Start returns after the first close is posted, with the run still waiting for its timer. A
// second start is refused and must not post another close or change the mode.
TEST(HttpServerControl, ARunInProgressIgnoresAnotherStart) {
    FakeStrata strata;
    strata.running = true;
    testsupport::ScriptedPrompt prompt;
    marvik::CHttpServerControl control(strata.Site(), prompt);
    ASSERT_TRUE(control.Start(marvik::CHttpServerControl::Mode::Restart, "op", "pw"));
    EXPECT_FALSE(control.Start(marvik::CHttpServerControl::Mode::StartNow, "op", "pw"));
    EXPECT_EQ(strata.closes, 1);
    EXPECT_EQ(control.ClosesPosted(), 1);
}

class ServerNeeded : public WorkFolderTest {};

// The warning needs both a pull viewer and a stopped server. The first two calls each lack one of
// these and must not prompt, which is checked before the third call does.
TEST_F(ServerNeeded, PullViewersWithoutARunningServerAreToldOnce) {
    testsupport::ScriptedPrompt prompt{prompt::Answer::Ok};
    model.AppendPanel("push-1");
    EXPECT_FALSE(marvik::WarnPullViewersWithoutServer(model, false, prompt)) << "push only";
    model.AppendPanel("@pull-1");
    model.AppendPanel("@pull-2");
    EXPECT_FALSE(marvik::WarnPullViewersWithoutServer(model, true, prompt)) << "server running";
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_TRUE(marvik::WarnPullViewersWithoutServer(model, false, prompt));
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{marvik::kServerNeededMessage})
        << "once, however many pull viewers";
    EXPECT_EQ(prompt.Asked()[0].buttons, prompt::Buttons::Ok);
}

// Gathers the small rules of the plug-in dialogs. The panel check returns a message number, 5005
// for an empty first text and 288 for an empty second one, or 0 when both are filled in.
TEST(PluginDialogs, PanelChecksCustomChoicesAndTerminalTypes) {
    EXPECT_EQ(options::CheckPluginPanel("", "T1"), 5005);
    EXPECT_EQ(options::CheckPluginPanel("Hall", ""), 288);
    EXPECT_EQ(options::CheckPluginPanel("Hall", "T1"), 0);
    // " A ;;B": items A and B; "1" selects B and OK keeps "1".
    const std::vector<std::string> items = SplitPresetItems(" A ;;B");
    ASSERT_EQ(items, (std::vector<std::string>{"A", "B"}));
    // The stored value is an index written as text. With two items, "2" is past the end and gives
    // -1, no choice, while an empty value falls back to the first item.
    for (auto [value, index] : {std::pair{"1", 1}, {"0", 0}, {"2", -1}, {"", 0}, {"-1", -1}}) {
        EXPECT_EQ(options::CustomChoiceIndex(value, items.size()), index) << value;
    }
    EXPECT_EQ(options::CustomChoiceValue(1), "1");
    EXPECT_EQ(options::CustomChoiceValue(-1), "-1");

    // Panels of types 0, 1 and 3: three entries; the second chosen leaves
    // type 1 only; Cancel leaves none.
    const std::vector<std::string> names{"", "Pull", "Xml", "Zuna"};
    // Positions are terminal types and values are how many panels have that type. Type 2 has none
    // and gets no entry, so from there on an entry's position differs from its type: the third
    // entry is type 3.
    std::vector<int> counts{2, 1, 0, 4};
    const auto entries = options::TerminalTypeEntries(counts, names, options::kPushTypeEnglish);
    ASSERT_EQ(entries.size(), 3u);
    // Type 0 has no plug-in name, so its entry takes the push text passed as the last argument.
    EXPECT_EQ(entries[0].text, "Viewer PC(PUSH type distribution)");
    EXPECT_EQ(entries[1].text, "Pull");
    EXPECT_EQ(entries[2].type, 3);
    std::vector<int> ok = counts;
    // Takes the type from the entry and not the entry's position. The chosen type keeps its count
    // and the others become 0; -1 matches no type, so cancelling clears them all.
    options::ChooseTerminalType(ok, entries[1].type);
    EXPECT_EQ(ok, (std::vector<int>{0, 1, 0, 0}));
    std::vector<int> cancel = counts;
    options::ChooseTerminalType(cancel, -1);
    EXPECT_EQ(cancel, (std::vector<int>{0, 0, 0, 0}));

    // The minute goes down to 55 and not up to the next hour, so the hour needs no carry and 23:00
    // stays as it is.
    EXPECT_EQ(options::PreselectTime(10, 58).minute, 55);
    EXPECT_EQ(options::PreselectTime(23, 0).minute, 0);
    EXPECT_EQ(options::PreselectTime(23, 0).hour, 23);
}
