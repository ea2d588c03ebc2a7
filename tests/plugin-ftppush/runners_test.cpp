// The outside-program runners against the recording fake: what each program
// receives, where it runs, what the exit code makes of the result, and the
// log lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "endpoint/fake_program.h"
#include "log_lines.h"
#include "plugin-ftppush/runners.h"
#include "runner_fixture.h"

using namespace hoistertest;

namespace {

class RunnersTest : public ::testing::Test {
protected:
    // The body runs after the members have been built, so the path and the program folder are
    // ready. The host keeps a pointer to the fixture's log, which therefore has to live as long as
    // the host is used.
    RunnersTest() {
        log.SetPath(logPath.c_str());
        host = RunnerHost{programs.Folder(), &log};
    }
    // The log's lines without their time stamps.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        // A log that was never written to has no file; that counts as no lines and not as an
        // error.
        if (!os::PathExists(logPath)) {
            return lines;
        }
        for (const std::string& line : CrLfLines(testsupport::ReadFile(logPath))) {
            std::string rest;
            // A line without a time stamp fails the test here and is added as an empty string, so
            // the line count stays right.
            EXPECT_TRUE(WithoutStamp(line, rest)) << line;
            lines.push_back(rest);
        }
        return lines;
    }

    // The order matters: logPath is built from env, so env has to be declared before it.
    testsupport::ScopedTestEnvironment env;
    RecorderPrograms programs;
    std::string logPath = env.Root() / "zuna.log";
    CPluginLog log;
    RunnerHost host;
};

}  // namespace

TEST_F(RunnersTest, PackAndUnpackPassEachPathAsOneArgument) {
    // Spaces, double quotes and an apostrophe would each break a path that passed through a shell
    // or was split at quotes.
    const std::string source = "/data/My \"Best\" Schedule/Lobby 1.sch";
    const std::string destination = "/data/out folder/pkg's.zip";
    EXPECT_EQ(RunArchiver(host, PackArguments(source, destination)), 1);
    EXPECT_EQ(RunArchiver(host, UnpackArguments(destination, "/tmp/x y")), 1);

    const auto runs = programs.Runs();
    ASSERT_EQ(runs.size(), 2u);
    const std::string path = programs.Folder() + "/zunaArchive";
    EXPECT_EQ(runs[0].Argv, (std::vector<std::string>{path, "arc", source, destination}));
    EXPECT_EQ(runs[1].Argv,
              (std::vector<std::string>{path, "uarc", destination, "/tmp/x y", "-D"}));
    EXPECT_EQ(runs[0].WorkingFolder, programs.Folder());
    // The logged text puts quotes around the paths but does not escape those inside them, so it
    // cannot be split back into the arguments. The program still gets each path whole, as the
    // argument lists above show.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "Trace: CreateProcess() Succeeded : PATH='" + path +
                      "' PARAMS='zunaArchive arc \"" + source + "\" \"" + destination + "\"'",
                  "Trace: CreateProcess() Succeeded : PATH='" + path +
                      "' PARAMS='zunaArchive uarc \"" + destination + "\" \"/tmp/x y\" -D'"}));
}

TEST_F(RunnersTest, ExitCodesDecideOnlyForTheArchiver) {
    // The same exit code for both programs: the archiver's result becomes 0 with an ERROR line,
    // while the distributor counts as successful once it has started and run.
    programs.SetExitCode(3);
    EXPECT_EQ(RunArchiver(host, PackArguments("a", "b")), 0);
    EXPECT_EQ(RunScheduleDistributor(host, HandOverArguments()), 1);
    const std::string archive = programs.Folder() + "/zunaArchive";
    const std::string skedda = programs.Folder() + "/zunaSkedda";
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"ERROR: CreateProcess() Error [ret=3] : PATH='" + archive +
                                            "' PARAMS='zunaArchive arc \"a\" \"b\"'",
                                        "Trace: CreateProcess() Succeeded : PATH='" + skedda +
                                            "' PARAMS='zunaSkedda -m'"}));
}

TEST_F(RunnersTest, AProgramThatCannotStartIsLogged) {
    // A second folder, left without programs, gives a host whose programs do not exist. Its log is
    // the fixture's, so LogLines() sees the failures.
    RecorderPrograms none(false, false);
    const RunnerHost missing{none.Folder(), &log};
    EXPECT_EQ(RunArchiver(missing, PackArguments("a", "b")), 0);
    EXPECT_EQ(RunScheduleDistributor(missing, HandOverArguments()), 0);
    // The comparison is exact, down to the spelling "Faild" that the runner writes. It differs
    // from the line for a bad exit code, which says Error and gives the code.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"ERROR: CreateProcess() Faild : PATH='" + none.Folder() +
                                            "/zunaArchive' PARAMS='zunaArchive arc \"a\" \"b\"'",
                                        "ERROR: CreateProcess() Faild : PATH='" + none.Folder() +
                                            "/zunaSkedda' PARAMS='zunaSkedda -m'"}));
}

TEST_F(RunnersTest, ArgumentsOf1040CharactersStartNothing) {
    // "arc \"" + source + "\" \"b\"" is 10 characters besides the source;
    // a three-byte character counts as one.
    const std::string fits = std::string(1028, 's') + "字";
    // One character more: a source of 1030 and the 10 others make 1040, which is refused. The
    // source above has 1029 and comes to 1039, the longest text that still runs.
    const std::string tooLong = std::string(1029, 's') + "字";
    // 1039 characters take 1041 bytes, as the last one of the source needs three. A limit counted
    // in bytes would refuse this text, so the successful run below shows that characters are
    // counted.
    ASSERT_EQ(PackArguments(fits, "b").Text.size(), 1039u + 2);
    EXPECT_EQ(RunArchiver(host, PackArguments(fits, "b")), 1);
    EXPECT_EQ(RunArchiver(host, PackArguments(tooLong, "b")), 0);
    // The distributor gets the archiver's arguments here because only their length matters: the
    // limit holds for both runners.
    EXPECT_EQ(RunScheduleDistributor(host, PackArguments(tooLong, "b")), 0);
    EXPECT_EQ(programs.Runs().size(), 1u);
    // The one line comes from the run that fitted; a text that is too long is refused without a
    // log line.
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(RunnersTest, BeforeInitialisationNothingStarts) {
    const RunnerHost empty{"", &log};
    EXPECT_EQ(RunArchiver(empty, PackArguments("a", "b")), 0);
    EXPECT_EQ(RunScheduleDistributor(empty, HandOverArguments()), 0);
    EXPECT_TRUE(programs.Runs().empty());
    // Unlike a program that cannot be started, a host that is not initialised leaves no line in
    // the log.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(RunnersTest, TheRunnerWaitsAndTheChildInheritsNoDescriptor) {
    // A descriptor left inheritable by a careless library.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // Delays the child, so a runner that returned without waiting would find no finished run
    // below. The destructor of RecorderPrograms unsets the variable again.
    setenv(fakes::kRecorderSleepVariable, "300", 1);
    EXPECT_EQ(RunArchiver(host, PackArguments("a", "b")), 1);
    ::close(leaked);
    const auto runs = programs.Runs();
    ASSERT_EQ(runs.size(), 1u) << "the run had ended when the runner returned";
    // The descriptor was opened without O_CLOEXEC and would normally pass to a started program, so
    // the runner has to keep it back itself.
    EXPECT_TRUE(runs[0].InheritedFds.empty()) << runs[0].InheritedFds.size();
}

TEST_F(RunnersTest, OfflineRunsTheDistributorWhileSkeddaIsOpen) {
    // No Skedda is open yet, so the result is 0 and no program runs; the same call gives 1 once
    // the window exists.
    EXPECT_EQ(RunOffline(host), 0);
    EXPECT_TRUE(programs.Runs().empty());

    fakes::FakeProgram skedda;
    ASSERT_TRUE(skedda.Start(kSkeddaClassName, SkeddaCaption()));
    EXPECT_EQ(RunOffline(host), 1);
    const auto runs = programs.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Argv, (std::vector<std::string>{programs.Folder() + "/zunaSkedda", "-m"}));

    // A Skedda showing the other language's caption is not the one looked for.
    skedda.Stop();
    // The first Skedda has to be stopped before this, or the call would still find it and the
    // caption would prove nothing.
    fakes::FakeProgram japanese;
    ASSERT_TRUE(japanese.Start(kSkeddaClassName, "スケジュール配信ツール － Lumelle"));
    EXPECT_EQ(RunOffline(host), 0);
    EXPECT_EQ(programs.Runs().size(), 1u);
}

TEST_F(RunnersTest, OfflineHandsOverTheFirstWindowThatSkeddaOwns) {
    fakes::FakeProgram skedda;
    ASSERT_TRUE(skedda.Start(kSkeddaClassName, SkeddaCaption()));
    // Windows that Skedda does not own, or that tell no position, do not count.
    fakes::FakeProgram unowned, unplaced, first, second;
    // Each window that must be passed over has its own flaw: this one has a position but no owner,
    // so a runner that ignored ownership could hand over 5:6.
    os::EndpointOptions at;
    at.position = os::WindowPosition{5, 6};
    ASSERT_TRUE(unowned.Start("Skedda Dialog A", "", at));
    os::EndpointOptions owned;
    // Skedda must be running already, since its id is what marks the other windows as owned.
    owned.ownerId = skedda.Id();
    // Started before owned gets a position. The same options object is changed and used again
    // below, so moving this line would give the window a place.
    ASSERT_TRUE(unplaced.Start("Skedda Dialog B", "", owned));
    owned.position = os::WindowPosition{120, 80};
    ASSERT_TRUE(first.Start("Skedda Dialog C", "", owned));
    owned.position = os::WindowPosition{300, 200};
    // Also owned and placed, but later both in start order and by class name, so 300:200 must not
    // appear in the arguments.
    ASSERT_TRUE(second.Start("Skedda Dialog D", "", owned));

    EXPECT_EQ(RunOffline(host), 1);
    const auto runs = programs.Runs();
    ASSERT_EQ(runs.size(), 1u) << "only one window is handed over";
    EXPECT_EQ(runs[0].Argv,
              (std::vector<std::string>{programs.Folder() + "/zunaSkedda", "-m", "-p", "120:80"}));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Trace: CreateProcess() Succeeded : PATH='" +
                                                    programs.Folder() +
                                                    "/zunaSkedda' PARAMS='zunaSkedda -m -p "
                                                    "120:80'"}));
}

TEST(SkeddaCaption, FollowsTheLocale) {
    testsupport::ScopedTestEnvironment env;
    // The caption is asked for twice in one process with a different LANG each time, so it has to
    // be worked out at each call; a value kept from the first call would fail the second check.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(SkeddaCaption(), "スケジュール配信ツール － Lumelle");
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(SkeddaCaption(), "Distribution Tool of Schedule - Kolta Orvanta");
}
