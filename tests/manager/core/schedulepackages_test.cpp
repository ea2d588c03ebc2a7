// Schedule packages and reserve requests: the confirm batch on push, pull,
// xml-kind and full-kind panels with the real database layer, cabinet layer
// and distribution store; the records byte by byte at their offsets; the
// differences-only copy that pull viewers fetch; failures, the 2 GB
// question, a build stopped from its progress window, and re-distribution.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "cab/cab.h"
#include "endpoint/fake_program.h"
#include "os/fileio.h"
#include "tests/manager/core/package_fixture.h"

namespace {

// The fixture supplies the model, the builder, the scripted prompt and the work and distribution
// folders. Id(n) is the package made while model.PackageCounter stood at n, so a test that starts
// with other packages present reads the counter first and works from there. Reserves(0) reads the
// push side of the store and Reserves(1) the pull side.
class SchedulePackages : public PackageFixture {
protected:
    void Assign(const std::vector<std::string>& keys, const std::string& file) {
        for (const std::string& key : keys) {
            CAssignments::AssignSchedule(Panel(key), FileNameOfPath(file), file);
        }
    }
    // ExpectReserve has this same time built in, so records it checks must come from these
    // options. DifferenceOnly stays at its default, which yields whole packages.
    static CScheduleOptions AtSixThirty() {
        CScheduleOptions o;
        o.Timing = 1;
        o.Date = os::DateTime(2026, 4, 1);
        o.Hour = 6;
        o.Minute = 30;
        o.PowerOnBefore = 1;
        return o;
    }
    // Files below a folder, sorted, with '\' as a cabinet names them.
    static std::vector<std::string> Members(const std::string& folder) {
        std::vector<std::string> files;
        os::ListFilesBelow(folder, files);
        // The separators are changed before sorting because '/' sorts before digits and letters
        // while '\' sorts after digits and capitals. Sorting first could give an order that
        // differs from CabinetMembers for the same files.
        for (std::string& f : files) {
            std::replace(f.begin(), f.end(), '/', '\\');
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    static std::vector<std::string> CabinetMembers(const std::string& cabPath) {
        std::vector<cab::Member> members;
        // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in
        // a function that returns a vector.
        EXPECT_TRUE(cab::ListMembers(cabPath, members)) << cabPath;
        std::vector<std::string> names;
        for (const cab::Member& m : members) {
            names.push_back(m.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The reserve record's fields at their offsets.
void ExpectReserve(const QVXDIST_RESERVE_DATA& r, const std::string& host,
                   const std::string& package, const std::string& contents, uint32_t without) {
    // From 376 on the fields checked here lie without gaps: 376 + 4 = 380, 380 + 256 = 636, 636 +
    // 520 = 1156, six integers to 1180, three more to 1192, and 1192 + 520 = 1712. A field that
    // changes its size therefore moves everything behind it, and the first failing offset points
    // at the cause.
    EXPECT_EQ(TextAt(r, 36, 32), host);
    EXPECT_EQ(IntAt(r, 376), 0u);
    EXPECT_EQ(TextAt(r, 380, 256), "Spring.lsch");
    EXPECT_EQ(TextAt(r, 636, 520), package);
    // Year, month, day, hour, minute and second as separate 4-byte integers: the hour, for
    // example, is number 3 and sits at 1156 + 12 = 1168.
    const uint32_t when[] = {2026, 4, 1, 6, 30, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(IntAt(r, 1156 + 4 * i), when[i]) << i;
    }
    EXPECT_EQ(IntAt(r, 1180), 1u);
    EXPECT_EQ(IntAt(r, 1184), 0u);
    EXPECT_EQ(IntAt(r, 1188), 0u);
    // A whole package leaves this text empty and has 0 at 1712. A differences-only package names
    // where its contents are and has 1 there.
    EXPECT_EQ(TextAt(r, 1192, 520), contents);
    EXPECT_EQ(IntAt(r, 1712), without);
}

}  // namespace

TEST_F(SchedulePackages, AConfirmSharesOnePackagePerSideAndQueuesByteExactReserves) {
    fakes::FakeProgram ferrow;
    // The fake program has to be running before the batch, or the notice sent at its end would
    // find no receiver.
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));
    Assign({"10.0.0.1", "10.0.0.2", "@viewer-p"}, schedule);

    const CBatchResult r = schedules.ConfirmScheduleBatch(
        Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}), AtSixThirty());
    EXPECT_EQ(r.Queued, 3);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_TRUE(prompt.Asked().empty());
    // Three panels but two packages: the two push panels share Id(0), and the pull viewer gets
    // Id(1) because its cabinet belongs in the distribution folder.
    EXPECT_EQ(model.PackageCounter, 2) << "one package per side";

    const std::string pushCab = work + "/schedule/" + Id(0) + "/Schedule.cab";
    const std::string pullCab = dist + "/archive/schedule/" + Id(1) + "/Schedule.cab";
    EXPECT_TRUE(os::IsRegularFile(pushCab));
    EXPECT_TRUE(os::IsRegularFile(pullCab));
    EXPECT_TRUE(os::IsRegularFile(work + "/schedule/" + Id(1) + "/Spring.lsch"))
        << "a whole pull package is built in the work folder";

    const auto push = Reserves(0);
    ASSERT_EQ(push.size(), 2u);
    ExpectReserve(push[0], "10.0.0.1", pushCab, "", 0);
    ExpectReserve(push[1], "10.0.0.2", pushCab, "", 0);
    const auto pull = Reserves(1);
    ASSERT_EQ(pull.size(), 1u);
    // A pull record carries the cabinet's path, a bar and the bare file name. A push record
    // carries the path alone.
    ExpectReserve(pull[0], "@viewer-p", pullCab + "|Schedule.cab", "", 0);

    // What Schedule.csv keeps, read back by another document.
    CMarvikDocModel reread;
    // A second model that knows only the work folder can get its values from nowhere but the saved
    // file, so the checks below do not pass on what the first model still holds in memory.
    reread.SetWorkFolder(work);
    ASSERT_TRUE(reread.LoadScheduleCsv());
    // The ids are taken from the records in the store, which ties each panel's saved RequestId to
    // the record that was really queued for it.
    const std::pair<std::string, int32_t> expected[] = {
        {"10.0.0.1", push[0].Id}, {"10.0.0.2", push[1].Id}, {"@viewer-p", pull[0].Id}};
    for (const auto& [key, id] : expected) {
        SCOPED_TRACE(key);
        const CScheduleSection& s = reread.FindPanel(key)->Schedule;
        EXPECT_EQ(s.State, SCHEDULE_STATE_REQUESTED);
        EXPECT_EQ(s.Flags, 3);
        EXPECT_EQ(s.RequestId, id);
        const std::string packageId = key[0] == '@' ? Id(1) : Id(0);
        EXPECT_EQ(s.PackageId, packageId);
        // The requested file is the copy inside the package's work folder, for the pull viewer as
        // well, and not the schedule file that was assigned.
        EXPECT_EQ(s.RequestedFile, work + "/schedule/" + packageId + "/Spring.lsch");
        EXPECT_EQ(s.DistributeDate, os::DateTime(2026, 4, 1, 6, 30, 0));
    }

    // `Ferrow` hears of the batch once.
    ASSERT_TRUE(ferrow.WaitForCount(1, 5000));
    // WaitForCount can return as soon as the first notice is in. The pause gives a surplus second
    // one time to arrive, without which the count of 1 would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ferrow.Count(), 1u);

    // A new batch builds anew: the list lives for one batch only.
    CAssignments::RearmSchedule(Panel("10.0.0.1"));  // flags 3: still running, no change
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.State, SCHEDULE_STATE_REQUESTED);
    // Once the finished bit is set, rearming makes the panel ready to be confirmed again. The
    // following batch then builds Id(2) although Id(0) holds the same schedule.
    Panel("10.0.0.1")->Schedule.Flags |= DIST_FLAG_FINISHED;
    CAssignments::RearmSchedule(Panel("10.0.0.1"));
    schedules.ConfirmScheduleBatch(Panels({"10.0.0.1"}), AtSixThirty());
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.PackageId, Id(2));
}

TEST_F(SchedulePackages, DifferencesOnlyPackagesNameTheirContentsAndPullViewersGetAUrlMap) {
    // Both rounds run in one fixture, so packages and records of the first are still there in the
    // second: ids 0 and 1 belong to the first round, 2 and 3 to the second. That is why the
    // counter and the record counts are read before each batch.
    for (const int merge : {0, 1}) {
        SCOPED_TRACE(merge ? "merge" : "no merge");
        const int first = model.PackageCounter;
        Assign({"10.0.0.1", "@viewer-p"}, schedule);
        // In the second round these panels have already been requested once. The reset comes after
        // the assignment and leaves it in place, as the two queued panels show.
        for (CPanelStatus* p : Panels({"10.0.0.1", "@viewer-p"})) {
            p->ResetSchedule();
        }
        CScheduleOptions o = AtSixThirty();
        o.DifferenceOnly = 1;
        o.Merge = merge;
        const size_t pushBefore = Reserves(0).size();
        const size_t pullBefore = Reserves(1).size();
        EXPECT_EQ(schedules.ConfirmScheduleBatch(Panels({"10.0.0.1", "@viewer-p"}), o).Queued, 2);

        // Push: the record names the package folder, not a cabinet.
        const std::string pushFolder = work + "/schedule/" + Id(first);
        EXPECT_TRUE(os::IsRegularFile(pushFolder + "/Schedule.cab"));
        const auto push = Reserves(0);
        // The exact count is what makes push.back() the record of this round; without it a batch
        // that queued nothing would be checked against the previous round's record.
        ASSERT_EQ(push.size(), pushBefore + 1);
        ExpectReserve(push.back(), "10.0.0.1", "", pushFolder, 1);
        EXPECT_EQ(os::PathExists(pushFolder + "/PS"), merge == 1);

        // Pull: the content files renamed beside Catalog.csv and UrlMap.csv...
        const std::string package = dist + "/archive/schedule/" + Id(first + 1);
        const std::string cabPath = package + "/Schedule_without_Contents.cab";
        // New names are numbered in file order, and a name that a content file already bears is
        // avoided. The second file, a.jpg, would become _0002.jpg, but the package has a file of
        // that name, so it becomes _0002_2.jpg; the real _0002.jpg becomes _0003.jpg. The
        // backslash in img\a.jpg is doubled in the CSV text.
        EXPECT_EQ(testsupport::ReadFile(package + "/contents/UrlMap.csv"),
                  "contents/_0001.jpg,img\\\\a.jpg\r\n"
                  "contents/_0002_2.jpg,a.jpg\r\n"
                  "contents/_0003.jpg,_0002.jpg\r\n");
        // Each content file is one byte value repeated to its own length, so a mix-up in the
        // renaming shows both in the letter and in the size.
        EXPECT_EQ(testsupport::ReadFile(package + "/contents/_0001.jpg"), std::string(3000, 'i'));
        EXPECT_EQ(testsupport::ReadFile(package + "/contents/_0002_2.jpg"), std::string(2000, 'a'));
        EXPECT_EQ(testsupport::ReadFile(package + "/contents/_0003.jpg"), std::string(1000, '2'));
        // ...and a copy without them in the work folder, of which the cabinet
        // is made, exactly.
        const std::string copy = work + "/schedule/" + Id(first + 1);
        const std::vector<std::string> copied = Members(copy);
        EXPECT_EQ(copied, (std::vector<std::string>{"Morning.lprg", "Package.csv", "Spring.lsch",
                                                    "Weekday.ltt", "contents\\Catalog.csv",
                                                    "contents\\UrlMap.csv"}));
        // Comparing the cabinet with the list taken from the folder catches a member that is
        // missing as well as one too many, such as a content file that slipped in.
        EXPECT_EQ(CabinetMembers(cabPath), copied);
        EXPECT_EQ(testsupport::ReadFile(copy + "/contents/UrlMap.csv"),
                  testsupport::ReadFile(package + "/contents/UrlMap.csv"));
        const auto pull = Reserves(1);
        ASSERT_EQ(pull.size(), pullBefore + 1);
        // For a pull viewer both text fields are filled, the first with the bar form and the
        // second with the plain cabinet path. The push record above leaves the first empty and
        // names a folder in the second.
        ExpectReserve(pull.back(), "@viewer-p", cabPath + "|Schedule_without_Contents.cab", cabPath,
                      1);
        EXPECT_EQ(os::PathExists(package + "/PS"), merge == 1);
        // With merge on, PS goes into the package in the distribution folder but must stay out of
        // the copy, since the cabinet is made of exactly what the copy holds.
        EXPECT_FALSE(os::PathExists(copy + "/PS"));
    }
}

TEST_F(SchedulePackages, AFailedBuildIsReportedOnceAndLaterPanelsWithItsScheduleAreSkipped) {
    CPackageApi api = CPackageBuilder::DatabaseApi();
    int builds = 0;
    api.BuildSchedulePackage = [&](auto...) {
        ++builds;
        return QVXDB_BUILD_FAILED;
    };
    builder.SetApi(api);
    Assign({"10.0.0.1", "10.0.0.2"}, schedule);

    const CBatchResult r =
        schedules.ConfirmScheduleBatch(Panels({"10.0.0.1", "10.0.0.2"}), AtSixThirty());
    // The failure is remembered for the batch: the second panel with the same schedule is counted
    // as skipped without another build and without a second message.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Skipped, 1);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{510});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Package of assigned schedule Spring.lsch was not able to create.\n"
              "Please check the content of schedule.");
    // Both panels keep their assignment with no flags set, so the operator can correct the
    // schedule and confirm again without assigning anew.
    for (CPanelStatus* p : Panels({"10.0.0.1", "10.0.0.2"})) {
        EXPECT_EQ(p->Schedule.State, SCHEDULE_STATE_ASSIGNED);
        EXPECT_EQ(p->Schedule.Flags, 0);
        EXPECT_EQ(p->Schedule.File, schedule) << "the assignment stays";
    }
    EXPECT_TRUE(Reserves(0).empty());
}

// The cabinet of a pull viewer's package without contents is the
// manager's own: one that cannot be made (a folder of the copy that cannot
// be read) fails the panel as a failed build does, and nothing goes out.
TEST_F(SchedulePackages, ACabinetThatCannotBeMadeFailsThePanelAndNothingIsQueued) {
    CPackageApi api = CPackageBuilder::DatabaseApi();
    std::vector<std::string> packed;
    // The hook notes each folder it is asked to pack and then reports failure. The build itself
    // stays the real one, so the failure comes after the package has been built.
    api.CreateCabinet = [&](const std::string&, const std::string& folder) {
        packed.push_back(folder);
        return false;
    };
    builder.SetApi(api);
    Assign({"@viewer-p"}, schedule);
    CScheduleOptions o = AtSixThirty();
    o.DifferenceOnly = 1;
    const int first = model.PackageCounter;
    const size_t before = Reserves(1).size();

    const CBatchResult r = schedules.ConfirmScheduleBatch(Panels({"@viewer-p"}), o);
    // Only the copy in the work folder passes through CreateCabinet here, and it is tried once.
    EXPECT_EQ(packed, std::vector<std::string>{work + "/schedule/" + Id(first)});
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Queued, 0);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{510});
    EXPECT_EQ(Reserves(1).size(), before);
    const CPanelStatus* p = Panel("@viewer-p");
    EXPECT_EQ(p->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(p->Schedule.Flags, 0);
    // The panel must not keep the id of a package that never went out.
    EXPECT_EQ(p->Schedule.PackageId, "");
}

TEST_F(SchedulePackages, NoAtThe2GbQuestionEndsTheBatchAndWhatCameBeforeIsStillSent) {
    CPackageApi api = CPackageBuilder::DatabaseApi();
    api.IsNewArchiveFormat = [&](const char* cab) {
        return std::string(cab).find(Id(1)) != std::string::npos ? 1 : 0;
    };
    builder.SetApi(api);
    Assign({"10.0.0.1"}, summer);
    Assign({"10.0.0.2", "@viewer-p"}, schedule);
    // Answers are used up in the order they are pushed: No for the size question, then Ok for the
    // notice that the distribution was canceled.
    prompt.Push(prompt::Answer::No);
    prompt.Push(prompt::Answer::Ok);

    const CBatchResult r = schedules.ConfirmScheduleBatch(
        Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}), AtSixThirty());
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Queued, 1);
    ASSERT_EQ(prompt.Asked().size(), 2u);
    EXPECT_EQ(prompt.Asked()[0].text,
              "Total size of the data you send is larger than 2GB.\n"
              "If the version of KOVA Viewer is 4.2 or before, this distribution will fail.\n"
              "Do you want to continue?");
    EXPECT_EQ(prompt.Asked()[0].buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(prompt.Asked()[1].text, "Distribution has been canceled.");
    ASSERT_EQ(Reserves(0).size(), 1u);
    EXPECT_EQ(TextAt(Reserves(0)[0], 36, 32), "10.0.0.1");
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.Flags, 0);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Flags, 0) << "never reached";
    EXPECT_TRUE(Reserves(1).empty());
}

TEST_F(SchedulePackages, WithoutContentsThe2GbQuestionFollowsTheFolderSizeUnlessForced) {
    struct Case {
        uint64_t size;
        // The limit is 2^31 bytes: 2147483647 passes silently and 2147483648 asks. With the new
        // format forced, the same size no longer raises the question.
        int forced;
        bool asked;
    } cases[] = {{2147483647ull, 0, false}, {2147483648ull, 0, true}, {2147483648ull, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " forced " << c.forced);
        CPackageApi api = CPackageBuilder::DatabaseApi();
        api.FolderTreeSize = [&](const std::string&) { return c.size; };
        api.GetForceNewArchiveFormat = [&] { return c.forced; };
        builder.SetApi(api);
        // A prompt of its own for each case keeps the number of questions separate from the cases
        // before. Its Yes is used only where a question is expected.
        testsupport::ScriptedPrompt answers{prompt::Answer::Yes};
        model.SetPrompt(&answers);
        Assign({"10.0.0.1"}, schedule);
        Panel("10.0.0.1")->ResetSchedule();
        CScheduleOptions o = AtSixThirty();
        o.DifferenceOnly = 1;
        EXPECT_EQ(schedules.ConfirmScheduleBatch(Panels({"10.0.0.1"}), o).Queued, 1);
        EXPECT_EQ(answers.Asked().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(answers.Asked()[0].text,
                      "Total size of the data you send might be larger than 2GB.\n"
                      "In that case, if the version of KOVA Viewer is 4.2 or before, this "
                      "distribution will fail.\n"
                      "Do you want to continue?");
        }
        // The fixture's prompt goes back in before the local one is destroyed at the end of the
        // round; otherwise the model would keep a pointer to a dead object.
        model.SetPrompt(&prompt);
    }
}

TEST_F(SchedulePackages, AFullKindPanelHandsItsPackageToThePluginAndQueuesNothing) {
    Assign({"full-1"}, schedule);
    CFullPlugin* plugin = model.FullPlugins.GetAtOneBased(1);
    ASSERT_NE(plugin, nullptr);
    CScheduleOptions o;  // now: 2026-03-02 09:05
    o.DifferenceOnly = 1;
    // The numbers are written without leading zeros: month 3, not 03, and minute 5, not 05. The
    // plug-in calls checked further down must carry this exact text.
    const std::string settings =
        "<YEAR>2026</YEAR><MONTH>3</MONTH><DAY>2</DAY><HOUR>9</HOUR><MINUTE>5</MINUTE>"
        "<ADDMODE>0</ADDMODE><DIFFCOPY>1</DIFFCOPY>";
    EXPECT_EQ(PluginScheduleSettingsText(o), settings);

    // The panel counts as queued although neither side of the store gets a record: here the
    // hand-over to the plug-in takes the place of the request.
    EXPECT_EQ(schedules.ConfirmPluginScheduleBatch(plugin, Panels({"full-1"}), o).Queued, 1);
    // This is a reference, so the checks after the refused batch and after the orphan plug-in read
    // the section as it stands by then.
    const CScheduleSection& s = Panel("full-1")->Schedule;
    EXPECT_EQ(s.State, SCHEDULE_STATE_REQUESTED);
    EXPECT_EQ(s.Flags, DIST_FLAG_REQUESTED);
    EXPECT_EQ(s.PackageId, Id(0));
    const std::string package = work + "/schedule/" + Id(0);
    EXPECT_TRUE(os::IsRegularFile(package + "/Schedule.cab"));
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
    std::vector<std::string> calls = TextLines(PluginProgramFolder::Calls(fullFolder));
    calls.erase(calls.begin(), calls.begin() + 2);  // OnInitPlugin, OnQueryPluginInfo
    // The fake's check also asks the host for the schedule's description.
    calls.erase(
        std::remove_if(calls.begin(), calls.end(),
                       [](const std::string& c) { return c.rfind("schedule -> ", 0) == 0; }),
        calls.end());
    // The whole list is compared, so the order counts too: start, the check of the package, the
    // assignment of the panel, end. All four get the same settings text.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "OnScheduleAssignStart " + settings,
                  "OnCheckScheduleValidation " + settings + " Spring.lsch Spring.lsch " + package,
                  "OnScheduleAssigned " + settings + " Till|full-1|0|| Spring.lsch " +
                      "Spring.lsch " + package,
                  "OnScheduleAssignEnd " + settings}));

    // The plug-in refusing the assignment ends the batch like a cancel; the
    // package stays listed.
    testsupport::WriteFile(fullFolder + "/fake.cfg", "assigned=0\n");
    // The error bit has the same effect as the finished bit in the first test: it lets
    // RearmSchedule make a requested panel ready for the next batch.
    Panel("full-1")->Schedule.Flags |= DIST_FLAG_ERROR;
    CAssignments::RearmSchedule(Panel("full-1"));
    const CBatchResult refused =
        schedules.ConfirmPluginScheduleBatch(plugin, Panels({"full-1"}), o);
    EXPECT_TRUE(refused.Cancelled);
    EXPECT_EQ(s.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(s.Flags, 0);

    // A panel whose plug-in is not in the list: 0 and still assigned.
    CFullPlugin orphan;
    Panel("full-1")->FullPlugin = &orphan;
    EXPECT_EQ(schedules.DistributePluginSchedule(Panel("full-1"), settings, 0, 1), kBuildFailed);
    EXPECT_EQ(s.State, SCHEDULE_STATE_ASSIGNED);
    // The orphan is a local object, so the panel gets its real plug-in back before the orphan goes
    // out of scope.
    Panel("full-1")->FullPlugin = plugin;
}

TEST_F(SchedulePackages, PanelsShareAPackageOnlyWithTheirSideAndPlugIn) {
    Assign({"10.0.0.1", "@viewer-p", "xml-1", "10.0.0.2"}, schedule);
    EXPECT_EQ(schedules
                  .ConfirmScheduleBatch(Panels({"10.0.0.1", "@viewer-p", "xml-1", "10.0.0.2"}),
                                        AtSixThirty())
                  .Queued,
              4);
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.PackageId, Id(0));
    EXPECT_EQ(Panel("@viewer-p")->Schedule.PackageId, Id(1));
    EXPECT_EQ(Panel("xml-1")->Schedule.PackageId, Id(2));
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.PackageId, Id(0));
    // The xml-kind panel's own package went through its plug-in's check and
    // packer.
    const std::string package = work + "/schedule/" + Id(2);
    const std::vector<std::string> calls = TextLines(PluginProgramFolder::Calls(xmlFolder));
    // An xml-kind plug-in gets no settings text with the check, hence "(null)". The full-kind
    // plug-in in the test above gets the complete text.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "OnCheckScheduleValidation (null) Spring.lsch Spring.lsch " + package),
              calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "OnPackage " + package + " " + package + "/Schedule.cab"),
              calls.end());
}

TEST_F(SchedulePackages, TheSameFileSharesAPackageWhateverItsSpellingAndAnotherFileDoesNot) {
    const std::string linked = data + "/Data/Schedules/Linked.lsch";
    // A hard link is a second name for one and the same file, so comparing path strings would
    // wrongly build two packages.
    ASSERT_EQ(::link(schedule.c_str(), linked.c_str()), 0);
    const std::string lower = data + "/Data/Schedules/spring.lsch";
    // The opposite case: a separate file with the same bytes whose name differs only in the first
    // letter's case. Neither equal contents nor a comparison that ignores case may make it share
    // Id(0).
    ASSERT_TRUE(os::CopyFileNoReplace(schedule, lower));
    CAssignments::AssignSchedule(Panel("10.0.0.1"), "Spring", schedule);
    CAssignments::AssignSchedule(Panel("10.0.0.2"), "Spring", linked);
    // The third panel is not part of the fixture's set. It is added and the lists are rebuilt
    // before Panel() looks it up.
    AddPanel("Side", "10.0.0.3", "");
    Rebuild();
    CAssignments::AssignSchedule(Panel("10.0.0.3"), "spring", lower);
    schedules.ConfirmScheduleBatch(Panels({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), AtSixThirty());
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.PackageId, Id(0));
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.PackageId, Id(0));
    EXPECT_EQ(Panel("10.0.0.3")->Schedule.PackageId, Id(1));
}

TEST_F(SchedulePackages, ABuildStoppedFromItsProgressWindowLeavesNoPackageAndEndsTheBatch) {
    struct Case {
        const char* panel;
        int phase;
        uint64_t afterFiles;
    } cases[] = {{"10.0.0.1", QVXDB_PHASE_COPY, 1}, {"@viewer-p", QVXDB_PHASE_PACK, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        RecordingProgress progress;
        progress.stopPhase = c.phase;
        progress.stopAfterFiles = c.afterFiles;
        builder.SetProgress(&progress);
        Assign({c.panel, "10.0.0.2"}, schedule);
        // Read anew in every round, so the folder looked for below is the right one whatever the
        // earlier stopped build did to the counter.
        const int counter = model.PackageCounter;
        const CBatchResult r =
            schedules.ConfirmScheduleBatch(Panels({c.panel, "10.0.0.2"}), AtSixThirty());
        EXPECT_TRUE(r.Cancelled);
        EXPECT_EQ(r.Queued, 0);
        // A stop is the operator's own decision, so no message follows; a failed build would show
        // message 510.
        EXPECT_TRUE(prompt.Asked().empty());
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"start Spring.lsch", "end"}));
        ASSERT_FALSE(progress.reports.empty());
        // The totals are known from the first report on: three content files of 3000, 2000 and
        // 1000 bytes make 6000.
        EXPECT_EQ(progress.reports.front().FilesTotal, 3u);
        EXPECT_EQ(progress.reports.front().BytesTotal, 6000u);
        const std::string id = Id(counter);
        EXPECT_FALSE(os::PathExists(work + "/schedule/" + id));
        EXPECT_FALSE(os::PathExists(dist + "/archive/schedule/" + id));
        EXPECT_EQ(Panel(c.panel)->Schedule.State, SCHEDULE_STATE_ASSIGNED);
        EXPECT_EQ(Panel(c.panel)->Schedule.Flags, 0);
        EXPECT_EQ(Panel("10.0.0.2")->Schedule.Flags, 0) << "not reached";
        // The progress object lives for one round only, so the builder must let go of it before it
        // is destroyed.
        builder.SetProgress(nullptr);
    }
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
}

TEST_F(SchedulePackages, ReDistributionSendsTheBuiltPackageAgainOrShowsThatItIsGone) {
    Assign({"@viewer-p"}, schedule);
    CScheduleOptions o = AtSixThirty();
    o.DifferenceOnly = 1;
    schedules.ConfirmScheduleBatch(Panels({"@viewer-p"}), o);
    CPanelStatus& p = *Panel("@viewer-p");
    const std::string cabPath =
        dist + "/archive/schedule/" + Id(0) + "/Schedule_without_Contents.cab";
    // The outcome of a failed distribution is set by hand: the flags, the message and both dates.
    // The second batch has to clear every one of them.
    p.Schedule.Flags |= DIST_FLAG_STARTED | DIST_FLAG_ERROR;
    p.Schedule.Message = "Disk full";
    p.Schedule.StartDate = os::DateTime(2026, 3, 2, 9, 10, 0);
    p.Schedule.EndDate = os::DateTime(2026, 3, 2, 9, 11, 0);

    const CBatchResult r = schedules.RedistributeScheduleBatch(
        Panels({"@viewer-p", "10.0.0.1"}), CScheduleOptions());  // 10.0.0.1 never failed
    EXPECT_EQ(r.Queued, 1);
    EXPECT_EQ(r.Skipped, 1);
    const auto pull = Reserves(1);
    ASSERT_EQ(pull.size(), 2u);
    EXPECT_EQ(TextAt(pull[1], 636, 520), cabPath + "|Schedule_without_Contents.cab");
    // The options passed here do not ask for differences only, yet the record has 1: this follows
    // from the package that was built, not from the new options.
    EXPECT_EQ(IntAt(pull[1], 1712), 1u);
    EXPECT_EQ(p.Schedule.RequestId, pull[1].Id);
    EXPECT_EQ(p.Schedule.Flags, 3);
    EXPECT_EQ(p.Schedule.Message, "");
    EXPECT_EQ(p.Schedule.StartDate, os::DateTime::NoDate());
    EXPECT_EQ(p.Schedule.EndDate, os::DateTime::NoDate());
    // The id is unchanged, so the existing package was sent again and no new one was built.
    EXPECT_EQ(p.Schedule.PackageId, Id(0));
    EXPECT_TRUE(prompt.Asked().empty());

    // The package removed meanwhile: nothing is queued, the section shows
    // the failure and the operator is told which schedule it was (the name
    // distributed, not one assigned since).
    ASSERT_EQ(::unlink(cabPath.c_str()), 0);
    // A cancelled distribution may be sent again just like a failed one, so this bit is enough for
    // the panel not to be skipped.
    p.Schedule.Flags |= DIST_FLAG_CANCELED;
    p.Schedule.Name = "Summer.lsch";
    EXPECT_EQ(schedules.RedistributeScheduleBatch(Panels({"@viewer-p"}), o).Failed, 1);
    EXPECT_EQ(Reserves(1).size(), 2u);
    EXPECT_NE(p.Schedule.Flags & DIST_FLAG_ERROR, 0);
    EXPECT_EQ(p.Schedule.Message, "The package of this distribution no longer exists.");
    EXPECT_NE(DayLogErrors().find("the package " + Id(0) + " no longer exists"), std::string::npos);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{510});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Package of assigned schedule Spring.lsch was not able to create.\n"
              "Please check the content of schedule.");
}

TEST_F(SchedulePackages, AnyBuildResultButFailureAndCancelCountsAsBuilt) {
    CPackageApi api = CPackageBuilder::DatabaseApi();
    // The real build runs and only its result is replaced. The package is therefore complete, and
    // what is tested is how the caller reads a value it does not know.
    api.BuildSchedulePackage = [](auto... args) {
        QVXDB_BuildSchedulePackage(args...);
        return 7;
    };
    builder.SetApi(api);
    Assign({"@viewer-p"}, schedule);
    CScheduleOptions o = AtSixThirty();
    o.DifferenceOnly = 1;
    EXPECT_EQ(schedules.ConfirmScheduleBatch(Panels({"@viewer-p"}), o).Queued, 1);
    // The copy without contents was made all the same.
    EXPECT_TRUE(os::IsRegularFile(work + "/schedule/" + Id(0) + "/contents/UrlMap.csv"));
    EXPECT_EQ(
        CabinetMembers(dist + "/archive/schedule/" + Id(0) + "/Schedule_without_Contents.cab"),
        Members(work + "/schedule/" + Id(0)));
}

TEST_F(SchedulePackages, BadInputFailsThePanelWithALogLineAndWritesNothingElsewhere) {
    // A package path too long for the request is refused, never cut.
    model.HttpdSettings.DistributionFolder = dist + "/" + std::string(480, 'd');
    Assign({"@viewer-p"}, schedule);
    EXPECT_EQ(schedules.ConfirmScheduleBatch(Panels({"@viewer-p"}), AtSixThirty()).Failed, 1);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{510});
    EXPECT_NE(DayLogErrors().find("is too long"), std::string::npos);
    // The refusal comes before any folder is created, so not even the distribution folder itself
    // exists.
    EXPECT_FALSE(os::PathExists(dist));
    EXPECT_TRUE(Reserves(1).empty());

    // A pull panel without a distribution folder.
    assignments.ClearBuiltSchedulePackages();
    model.HttpdSettings.DistributionFolder.clear();
    EXPECT_EQ(schedules.DistributeSchedule(Panel("@viewer-p"), AtSixThirty()), kBuildFailed);
    EXPECT_NE(DayLogErrors().find("no distribution folder"), std::string::npos);
    EXPECT_FALSE(os::PathExists(data + "/www"));
    model.HttpdSettings.DistributionFolder = dist;

    // A schedule file that vanished after it was assigned.
    const std::string gone = data + "/Data/Schedules/Gone.lsch";
    ASSERT_TRUE(os::CopyFileNoReplace(schedule, gone));
    Assign({"10.0.0.1"}, gone);
    // The file goes only after the assignment, so the path the panel keeps is well formed but
    // leads nowhere when the package is built.
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    EXPECT_EQ(schedules.DistributeSchedule(Panel("10.0.0.1"), AtSixThirty()), kBuildFailed);
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.State, SCHEDULE_STATE_ASSIGNED);

    // A store that refuses the push side: the panel is assigned again.
    CMessageQueue::DistApi api = CMessageQueue::StoreApi();
    // Push records are refused with 0 and pull records go on to the real store. One batch thus
    // shows that a refusal on one side puts back only that side's panel.
    api.AddReserveArray = [](int pull, QVXDIST_RESERVE_DATA* records, int count) {
        return pull ? QVXDIST_AddReserveArray(pull, records, count) : 0;
    };
    model.RequestQueue.SetDistApi(api);
    Assign({"10.0.0.2", "@viewer-p"}, schedule);
    schedules.ConfirmScheduleBatch(Panels({"10.0.0.2", "@viewer-p"}), AtSixThirty());
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.Flags, 0);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.State, SCHEDULE_STATE_REQUESTED);
    EXPECT_TRUE(Reserves(0).empty());
    model.RequestQueue.SetDistApi(CMessageQueue::StoreApi());
}
