/*
 * Builds schedule and interrupt packages from a small store on disk, then unpacks, imports and
 * exports them and compares the files that result. Most tests create a Store, which writes
 * schedules, timetables, programs and content into a temporary folder of its own, so a test may
 * damage these files without touching the next. Archive hooks and progress owners are passed in
 * where a test has to watch, replace or stop part of a build. Tests that need a folder inside the
 * data folder also set up an environment and reset the cached data folder, both before use and at
 * the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "cab/cab.h"
#include "os/fileio.h"
#include "os/process.h"
#include "qvxdb/archive.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Makes one level only and ignores failure, so a parent must be made before its child.
void MakeDir(const std::string& path) {
    mkdir(path.c_str(), 0755);
}

// A small store: one schedule in Schedules, its two timetables in
// Timetables, two programs in Programs (one with a relative content file,
// one naming an absolute one), as the manager's store folders hold them.
struct Store {
    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in the order they are declared.
    TempFolder root;
    std::string schedules = root / "Schedules";
    std::string timetables = root / "Timetables";
    std::string programs = root / "Programs";
    std::string schedule = schedules + "/Spring.lsch";

    Store() {
        MakeDir(schedules);
        MakeDir(timetables);
        MakeDir(programs);
        MakeDir(programs + "/img");
        MakeDir(root / "elsewhere");
        // Weekday.ltt is named for two dates but belongs in a package once. With the default the
        // schedule counts three days.
        WriteFile(schedule,
                  "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\n"
                  "DAY,2026,5,1,Weekday.ltt,\r\nDAY,2026,5,2,Weekday.ltt,\r\n"
                  "DEFAULT,Holiday.ltt,\r\nEND,\r\n");
        // An ITEM that starts with 0 plays a program between two times; one that starts with 1 is
        // a command, here command 3 at 12:00.
        WriteFile(timetables + "/Weekday.ltt",
                  "LUMELLE TIMETABLE,1,\r\nNAME,Weekday,\r\n"
                  "ITEM,0,9,0,0,12,0,0,Morning.lprg,\r\nITEM,1,12,0,0,12,0,0,3,\r\n"
                  "ITEM,0,13,0,0,24,0,0,Evening.lprg,\r\nEND,\r\n");
        WriteFile(timetables + "/Holiday.ltt",
                  "LUMELLE TIMETABLE,1,\r\nNAME,Holiday,\r\n"
                  "ITEM,0,0,0,0,24,0,0,Morning.lprg,\r\nEND,\r\n");
        WriteFile(programs + "/Morning.lprg",
                  "LUMELLE PROGRAM,1,\r\nNAME,Morning,\r\nPLAYTIME,60,\r\n"
                  "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\n"
                  "PLAY,1,img/a.jpg,\r\nEND,\r\n");
        // The sizes 3000 and 5000 come back in Catalog.csv and add up to the 8000 bytes of the
        // progress report. The different letters tell the two files apart after unpacking.
        WriteFile(programs + "/img/a.jpg", std::string(3000, 'a'));
        WriteFile(root / "elsewhere/b.mp4", std::string(5000, 'b'));
        // Evening names its content by the full path of a file outside Programs, which a build
        // from the program store accepts.
        WriteFile(programs + "/Evening.lprg",
                  "LUMELLE PROGRAM,1,\r\nNAME,Evening,\r\nPLAYTIME,30,\r\n"
                  "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,1,\r\n"
                  "PLAY,1," +
                      (root / "elsewhere/b.mp4") + ",\r\nEND,\r\n");
    }

    // The cabinet may lie inside the package folder or elsewhere, so both paths are given. With a
    // hook set, the hook takes the place of the cabinet layer.
    int Build(const std::string& package, const std::string& cab, int withContents,
              QVXDB_ARCHIVE_HOOK hook = nullptr) {
        return QVXDB_BuildSchedulePackage(nullptr, 1, withContents, 0, 0, schedule.c_str(),
                                          timetables.c_str(), programs.c_str(), package.c_str(),
                                          cab.c_str(), 63, hook);
    }
};

std::vector<std::string> MemberNames(const std::string& cabPath) {
    std::vector<cab::Member> members;
    EXPECT_TRUE(cab::ListMembers(cabPath, members));
    std::vector<std::string> names;
    for (const auto& m : members)
        names.push_back(m.name);
    // Sorting frees the comparisons from the order of the members in the cabinet. The order is by
    // byte, so capitals come first: "contents\Catalog.csv" stands before "contents\b.mp4".
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QvxdbPackages, ASchedulePackageHoldsEverythingItPlaysAndACabinetGcabLists) {
    Store store;
    std::string package = store.root / "Work/schedule/ID";
    std::string cabPath = package + "/Schedule.cab";
    // None of the folders Work, schedule and ID exists yet; the build has to create them.
    ASSERT_EQ(store.Build(package, cabPath, 1), QVXDB_BUILD_OK) << QVXDB_GetLastErrorMessage();

    // The relative img/a.jpg keeps its subfolder below contents, while b.mp4, named by an absolute
    // path, is placed directly in it.
    std::vector<std::string> expected = {
        "Evening.lprg",          "Holiday.ltt",     "Morning.lprg",
        "Package.csv",           "Spring.lsch",     "Weekday.ltt",
        "contents\\Catalog.csv", "contents\\b.mp4", "contents\\img\\a.jpg"};
    EXPECT_EQ(MemberNames(cabPath), expected);
    // Catalog.csv: fifth field is the path below "contents" with '\'.
    std::string catalog = ReadFile(package + "/contents/Catalog.csv");
    // The four backslashes of the literal are two in the file: the separator is written doubled in
    // this field.
    EXPECT_EQ(catalog,
              "CONTENT,Morning.lprg,1,3000,img\\\\a.jpg,\r\n"
              "CONTENT,Evening.lprg,1,5000,b.mp4,\r\n");

    std::string listing = store.root / "listing.txt";
    os::SpawnOptions opts;
    // The listing and the exit status are only complete once the shell has ended, so the call must
    // wait.
    opts.wait = true;
    int status = -1;
    // Another program lists the cabinet, so the format is not just checked by the library that
    // wrote it. The shell is needed for the redirection.
    ASSERT_GT(os::SpawnProcess({"/bin/sh", "-c", "gcab -t '" + cabPath + "' > '" + listing + "'"},
                               opts, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(ReadFile(listing).find("contents\\img\\a.jpg"), std::string::npos);

    // What a viewer or the previewer does with it: unpack, find the one
    // schedule, open its timetables and programs beside it.
    std::string out = store.root / "unpacked";
    ASSERT_TRUE(QVXDB_ExtractArchive(cabPath.c_str(), out.c_str(), 0, nullptr));
    QVXDB_SCHEDULE_INFO info{};
    ASSERT_EQ(QVXDB_EnumSchedules(out.c_str(), &info, 1), 1);
    QVXDB_HANDLE s = QVXDB_OpenSchedule(info.Path);
    ASSERT_NE(s, 0u);
    // Two dated days and the default make three.
    EXPECT_EQ(QVXDB_GetScheduleDayCount(s), 3);
    QVXDB_CloseSchedule(s);
    QVXDB_HANDLE p = QVXDB_OpenProgram((out + "/Evening.lprg").c_str());
    ASSERT_NE(p, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_CloseProgram(p);
    // Inside the package the absolute path has become one relative to the program, with a forward
    // slash, although the cabinet's member names use backslashes.
    EXPECT_NE(ReadFile(out + "/Evening.lprg").find("PLAY,1,contents/b.mp4,"), std::string::npos)
        << "content paths point into the package";
    EXPECT_EQ(ReadFile(out + "/contents/b.mp4"), std::string(5000, 'b'));
}

TEST(QvxdbPackages, WithoutContentsTheArchiveLeavesTheContentFilesInTheFolderOnly) {
    Store store;
    std::string package = store.root / "Dist/archive/schedule/ID";
    std::string cabPath = package + "/Schedule_without_Contents.cab";
    ASSERT_EQ(store.Build(package, cabPath, 0), QVXDB_BUILD_OK) << QVXDB_GetLastErrorMessage();
    std::vector<std::string> names = MemberNames(cabPath);
    // The catalog stays in the archive even without the contents, so a receiver can tell which
    // files belong to the programs.
    EXPECT_NE(std::find(names.begin(), names.end(), "contents\\Catalog.csv"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "contents\\img\\a.jpg"), names.end());
    // The content file is still copied into the package folder; it is only left out of the
    // cabinet.
    EXPECT_EQ(ReadFile(package + "/contents/img/a.jpg"), std::string(3000, 'a'));
}

TEST(QvxdbPackages, TheCabinetMayLieInAnotherFolderThatDoesNotExistYet) {
    Store store;
    std::string cabPath = store.root / "Dist/archive/schedule/X/Schedule.cab";
    ASSERT_EQ(store.Build(store.root / "Work/schedule/X", cabPath, 1), QVXDB_BUILD_OK);
    EXPECT_TRUE(cab::CheckArchive(cabPath));
    // 0 means an ordinary cabinet, which is what a build makes without the force flag.
    EXPECT_EQ(QVXDB_IsNewArchiveFormat(cabPath.c_str()), 0);
}

TEST(QvxdbPackages, TheForceFlagMakesTheLargeFormatWhichUnpacksLikeACabinet) {
    Store store;
    // The flag is global to the library and holds for later builds until it is set back.
    QVXDB_SetForceNewArchiveFormat(1);
    EXPECT_EQ(QVXDB_GetForceNewArchiveFormat(), 1);
    std::string package = store.root / "pkg";
    int built = store.Build(package, package + "/Schedule.cab", 1);
    // Set back before the result is asserted. A failed ASSERT leaves the function at once and
    // would leave the flag on for the tests that follow.
    QVXDB_SetForceNewArchiveFormat(0);
    ASSERT_EQ(built, QVXDB_BUILD_OK) << QVXDB_GetLastErrorMessage();
    std::string archive = package + "/Schedule.cab";
    EXPECT_EQ(QVXDB_IsNewArchiveFormat(archive.c_str()), 1);
    std::string out = store.root / "out";
    ASSERT_TRUE(QVXDB_ExtractPackage(archive.c_str(), out.c_str(), 0));
    EXPECT_EQ(ReadFile(out + "/contents/img/a.jpg"), std::string(3000, 'a'));
    // With a null array and no room the call just counts the schedules it finds.
    EXPECT_EQ(QVXDB_EnumSchedules(out.c_str(), nullptr, 0), 1);
    // The archive is written into the very folder it packs, so it has to leave itself out.
    EXPECT_NE(access((out + "/Schedule.cab").c_str(), F_OK), 0) << "the archive is not inside";
}

// The large format holds every file below its folder, as a cabinet does:
// a folder that cannot be read fails the packing and is named. Run as a
// user whom permissions bind (root reads any folder).
TEST(QvxdbPackages, ALargeArchiveIsNotMadeWhenAFolderBelowCannotBeRead) {
    testsupport::UnprivilegedFolder dir;
    const std::string archive = dir / "Schedule.cab";
    // 0: refused and named; 1: made anyway; 2: refused without naming the
    // folder; 3: the tree not made.
    const int outcome = testsupport::RunUnprivileged([&] {
        const std::string src = dir / "pkg";
        const std::string contents = src + "/contents";
        if (mkdir(src.c_str(), 0755) != 0 || mkdir(contents.c_str(), 0755) != 0) {
            return 3;
        }
        WriteFile(src + "/Schedule.lsch", "schedule");
        WriteFile(contents + "/Catalog.csv", "catalog");
        // With mode 0 the folder can be neither listed nor entered, while its parent still shows
        // that it exists.
        if (chmod(contents.c_str(), 0) != 0) {
            return 3;
        }
        const bool made = qvxdb::WriteLargeArchive(archive, src, nullptr);
        // The message is copied at once, before any further call could change it.
        const std::string error = QVXDB_GetLastErrorMessage();
        // The rights are given back on each path from here on, so that the tree can be listed and
        // removed afterwards.
        chmod(contents.c_str(), 0755);
        if (made) {
            return 1;
        }
        return error.find("\"" + contents + "\" cannot be read") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    // Only the source tree may be left, with neither a finished archive nor a partial one beside
    // it.
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"pkg"});
}

TEST(QvxdbPackages, AScheduleThatNamesAMissingPartBuildsNothing) {
    Store store;
    unlink((store.programs + "/img/a.jpg").c_str());
    // The program still names img/a.jpg, so the build must notice that the file is gone, and the
    // message must name it.
    EXPECT_EQ(store.Build(store.root / "p1", store.root / "p1.cab", 1), QVXDB_BUILD_FAILED);
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("a.jpg"), std::string::npos);
    EXPECT_NE(access((store.root / "p1.cab").c_str(), F_OK), 0);
    // The content is put back so that the next build can only fail for its own reason.
    WriteFile(store.programs + "/img/a.jpg", "a");
    // A timetable and a program of one name cannot lie side by side.
    WriteFile(store.timetables + "/Morning.lprg", ReadFile(store.timetables + "/Holiday.ltt"));
    // The default timetable is now a file called Morning.lprg, and it plays the program
    // Morning.lprg. A package keeps timetables and programs in one folder, where the second would
    // overwrite the first.
    WriteFile(store.schedule,
              "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\nDEFAULT,Morning.lprg,\r\nEND,\r\n");
    EXPECT_EQ(store.Build(store.root / "p2", store.root / "p2.cab", 1), QVXDB_BUILD_FAILED);
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("share the name"), std::string::npos);
    // The third case is a schedule whose only timetable does not exist.
    unlink((store.timetables + "/Holiday.ltt").c_str());
    WriteFile(store.schedule, "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\nDEFAULT,Holiday.ltt,\r\nEND,\r\n");
    EXPECT_EQ(store.Build(store.root / "p3", store.root / "p3.cab", 1), QVXDB_BUILD_FAILED);
}

// The hooks are plain function pointers that cannot carry data, so what they record is kept in
// globals. The count is set to 0 at the start of the test that uses it.
int g_hookCalls = 0;
std::string g_hookArgs;
int RecordingHook(const char* source, const char* destination) {
    ++g_hookCalls;
    g_hookArgs = std::string(source) + "|" + destination;
    // A nonzero result tells the library that the hook has done the packing or unpacking; 0, as in
    // FailingHook, makes the build fail.
    return 1;
}
int FailingHook(const char*, const char*) {
    return 0;
}

TEST(QvxdbPackages, APluginHookPacksAndUnpacksInsteadOfTheCabinetLayer) {
    Store store;
    g_hookCalls = 0;
    std::string package = store.root / "pkg";
    ASSERT_EQ(store.Build(package, store.root / "x.cab", 1, &RecordingHook), QVXDB_BUILD_OK);
    EXPECT_EQ(g_hookCalls, 1);
    // The hook is handed the finished package folder as the source and the cabinet's path as the
    // destination.
    EXPECT_EQ(g_hookArgs, package + "|" + (store.root / "x.cab"));
    // The recording hook writes nothing, so a cabinet here would mean that the library had packed
    // as well.
    EXPECT_NE(access((store.root / "x.cab").c_str(), F_OK), 0);
    EXPECT_EQ(store.Build(package, store.root / "x.cab", 1, &FailingHook), QVXDB_BUILD_FAILED);
    // Neither name exists on disk. The call can still succeed because a hook is given the paths as
    // they are and the library opens no archive itself.
    EXPECT_TRUE(QVXDB_ExtractArchive("in.cab", "out", 0, &RecordingHook));
    EXPECT_EQ(g_hookArgs, "in.cab|out");
}

// The peak resident memory a child process gains while it runs `work`, in
// KiB; -1 when the child fails.
long PeakGrowthKb(const std::function<bool()>& work) {
    // VmHWM is the highest resident size a Linux process has reached. It does not fall when memory
    // is freed, so even a short peak during the work is seen.
    auto peakKb = [] { return testsupport::ProcessStatusKb("VmHWM:"); };
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    // The work runs in a child process, so peaks reached by earlier tests do not hide its growth
    // and its memory is gone afterwards.
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const long before = peakKb();
        long growth = work() && before >= 0 ? peakKb() - before : -1;
        ssize_t n = write(fds[1], &growth, sizeof growth);
        // _exit leaves without running destructors or exit handlers. A normal exit could run
        // cleanup that belongs to the parent test program.
        _exit(n == ssize_t(sizeof growth) ? 0 : 1);
    }
    // The parent must close its copy of the writing end. Otherwise the read below would wait for
    // ever if the child died without writing.
    close(fds[1]);
    long growth = -1;
    // Anything but a whole number read from the pipe counts as a failure of the child.
    if (child < 0 || read(fds[0], &growth, sizeof growth) != ssize_t(sizeof growth)) {
        growth = -1;
    }
    close(fds[0]);
    int status = 0;
    if (child > 0) {
        // Collects the ended child so that it does not stay behind as a zombie.
        waitpid(child, &status, 0);
    }
    return growth;
}

// Reports success without packing, which leaves the copying of the content as the work to be
// measured.
int SkipArchive(const char*, const char*) {
    return 1;
}

TEST(QvxdbPackages, ContentIsCopiedWithoutHoldingTheWholeFile) {
    Store store;
    // 160 << 20 bytes are 160 MiB, far more than the growth allowed below.
    constexpr off_t kSize = 160 << 20;
    ASSERT_EQ(truncate((store.programs + "/img/a.jpg").c_str(), kSize), 0);  // sparse
    const std::string package = store.root / "Package";
    const long growthKb = PeakGrowthKb([&] {
        return store.Build(package, store.root / "x.cab", 1, &SkipArchive) == QVXDB_BUILD_OK;
    });
    ASSERT_GE(growthKb, 0) << "the build failed";
    // The limit is in KiB: 40 << 10 is 40960 KiB or 40 MiB, a quarter of the file. A copy that
    // read the whole file into memory would pass it by far.
    EXPECT_LT(growthKb, 40 << 10) << "resident memory grew with the content's size";
    struct stat st {};
    ASSERT_EQ(stat((package + "/contents/img/a.jpg").c_str(), &st), 0);
    // The full size shows that the content was really copied, so the low memory use does not come
    // from skipped work.
    EXPECT_EQ(st.st_size, kSize);
}

TEST(QvxdbPackages, InterruptListsRoundTripAndTheirPackageFolderStartsEmpty) {
    Store store;
    // A null path opens a new, empty list instead of reading a file.
    QVXDB_HANDLE list = QVXDB_OpenInterruptList(nullptr);
    ASSERT_NE(list, 0u);
    // Both this item and the one read back start zeroed, which lets the memcmp below compare the
    // whole structure, including the unused rest of its text fields.
    QVXDB_INTERRUPT_ITEM item{};
    std::strcpy(item.ProgramFile, "Morning.lprg");
    item.StartImmediately = 1;
    item.StartHour = 10;
    item.StartMinute = 30;
    item.Duration = 600;
    item.PowerOnBefore = 1;
    item.InputBefore = 1001;
    item.PowerOffAfter = 1;
    item.InputAfter = 15;
    ASSERT_TRUE(QVXDB_AddInterruptItem(list, -1, &item));
    QVXDB_INTERRUPT_ITEM bad{};
    std::strcpy(bad.ProgramFile, "../x.lprg");
    // A program name that leads out of the programs folder is refused. The count of 1 after
    // reloading confirms that it was not added.
    EXPECT_FALSE(QVXDB_AddInterruptItem(list, -1, &bad));
    std::string listPath = store.root / "Interrupt.csv";
    ASSERT_TRUE(QVXDB_SaveInterruptList(list, listPath.c_str()));
    ASSERT_TRUE(QVXDB_CloseInterruptList(list));

    list = QVXDB_OpenInterruptList(listPath.c_str());
    ASSERT_NE(list, 0u);
    ASSERT_EQ(QVXDB_GetInterruptItemCount(list), 1);
    QVXDB_INTERRUPT_ITEM back{};
    ASSERT_TRUE(QVXDB_GetInterruptItem(list, 0, &back));
    EXPECT_EQ(std::memcmp(&back, &item, sizeof item), 0);
    QVXDB_CloseInterruptList(list);

    // The package folder lies in the work folder, inside the data folder.
    testsupport::ScopedTestEnvironment env;
    // The data folder may have been looked up before this environment existed, so the cached path
    // must go before the folders are made.
    ResetDataFolderCacheForTest();
    const std::string work = env.DefaultDataFolder() + "/Marvik/Work";
    ASSERT_EQ(CreateFolderPath(work + "/interrupt"), os::S_OK);
    std::string package = work + "/interrupt/InterruptPackageDir";
    MakeDir(package);
    // This file stands for the remains of an earlier build. The member list below does not contain
    // it, which shows that the folder was emptied first.
    WriteFile(package + "/left-over.lprg", "from an earlier build");
    std::string cabPath = work + "/interrupt/ID/Interrupt.cab";
    ASSERT_EQ(
        QVXDB_BuildInterruptPackage(nullptr, 1, 1, 0, listPath.c_str(), store.programs.c_str(),
                                    package.c_str(), cabPath.c_str(), 63),
        QVXDB_BUILD_OK)
        << QVXDB_GetLastErrorMessage();
    EXPECT_EQ(MemberNames(cabPath),
              (std::vector<std::string>{"Interrupt.csv", "Morning.lprg", "Package.csv",
                                        "contents\\Catalog.csv", "contents\\img\\a.jpg"}));

    // A package folder outside the data folder is never emptied: the build
    // fails and what the folder held stays.
    WriteFile(store.root / "Programs/mine.txt", "the operator's");
    // The program store itself is given as the package folder. Emptying it would delete the
    // operator's files, so the build must fail before it removes anything.
    EXPECT_EQ(
        QVXDB_BuildInterruptPackage(nullptr, 1, 1, 0, listPath.c_str(), store.programs.c_str(),
                                    store.programs.c_str(), cabPath.c_str(), 63),
        QVXDB_BUILD_FAILED);
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("is not inside the data folder"),
              std::string::npos);
    EXPECT_EQ(ReadFile(store.root / "Programs/mine.txt"), "the operator's");
    ResetDataFolderCacheForTest();
}

// An owner that records every report and says stop at the first report
// matching the phase and the number of files done.
struct StoppingOwner {
    // The member functions of the build give phases 1 and up by name; with 0 here no report
    // matches and the build runs to its end.
    int stopPhase = 0;  // 0: never
    uint64_t stopAfterFiles = 0;
    std::vector<QVXDB_BUILD_PROGRESS> reports;
    // The owner carries the address of this object, so a StoppingOwner must not be copied or moved
    // once it is made: the copy's reports would go to the original.
    QVXDB_BUILD_OWNER owner{&StoppingOwner::Report, this};

    static int Report(void* context, const QVXDB_BUILD_PROGRESS* p) {
        auto* self = static_cast<StoppingOwner*>(context);
        // The report is stored by value, before the decision, so the one that stops the build is
        // also in the list.
        self->reports.push_back(*p);
        // 0 asks the build to stop and 1 lets it go on. Both the phase and the number of finished
        // files must match.
        return !(p->Phase == self->stopPhase && p->FilesDone == self->stopAfterFiles);
    }
};

TEST(QvxdbPackages, ABuildReportsItsProgressAndAStoppedOneLeavesNoPackage) {
    Store store;
    testsupport::ScopedTestEnvironment env;
    ResetDataFolderCacheForTest();
    const std::string work = env.DefaultDataFolder() + "/Marvik";
    ASSERT_EQ(CreateFolderPath(work + "/schedule"), os::S_OK);
    // Package folder and cabinet both lie below the data folder, and the cabinet is inside the
    // package folder, so one path shows whether anything is left.
    auto build = [&](StoppingOwner& owner, const std::string& id) {
        const std::string package = work + "/schedule/" + id;
        return QVXDB_BuildSchedulePackage(&owner.owner, 1, 1, 0, 0, store.schedule.c_str(),
                                          store.timetables.c_str(), store.programs.c_str(),
                                          package.c_str(), (package + "/Schedule.cab").c_str(), 63,
                                          nullptr);
    };

    StoppingOwner whole;
    ASSERT_EQ(build(whole, "whole"), QVXDB_BUILD_OK) << QVXDB_GetLastErrorMessage();
    ASSERT_FALSE(whole.reports.empty());
    // Copying: the two content files, 8000 bytes; then packing every member.
    const QVXDB_BUILD_PROGRESS& first = whole.reports.front();
    EXPECT_EQ(first.Phase, QVXDB_PHASE_COPY);
    EXPECT_EQ(first.FilesTotal, 2u);
    EXPECT_EQ(first.BytesTotal, 8000u);
    const QVXDB_BUILD_PROGRESS& last = whole.reports.back();
    EXPECT_EQ(last.Phase, QVXDB_PHASE_PACK);
    // The nine members are two programs, two timetables, the schedule, Package.csv, Catalog.csv
    // and two content files.
    EXPECT_EQ(last.FilesDone, 9u);
    EXPECT_EQ(last.FilesTotal, 9u);
    EXPECT_EQ(last.BytesDone, last.BytesTotal);

    // The stops come before the first file is done and part of the way through, in both phases:
    // one of two files copied, four of nine packed.
    struct Case {
        int phase;
        uint64_t afterFiles;
    } cases[] = {
        {QVXDB_PHASE_COPY, 0}, {QVXDB_PHASE_COPY, 1}, {QVXDB_PHASE_PACK, 0}, {QVXDB_PHASE_PACK, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " after " << c.afterFiles);
        StoppingOwner owner;
        owner.stopPhase = c.phase;
        owner.stopAfterFiles = c.afterFiles;
        EXPECT_EQ(build(owner, "stopped"), QVXDB_BUILD_CANCELLED);
        // The four rounds use the same folder name, so each also starts from the clean state that
        // the one before had to leave.
        EXPECT_FALSE(os::PathExists(work + "/schedule/stopped"));
        // Nothing is reported once the owner said stop.
        EXPECT_EQ(owner.reports.back().Phase, c.phase);
        EXPECT_EQ(owner.reports.back().FilesDone, c.afterFiles);
    }
    // Earlier finished work beside the stopped build must not be touched.
    EXPECT_EQ(testsupport::ListFolder(work + "/schedule"), std::vector<std::string>{"whole"});
    ResetDataFolderCacheForTest();
}

TEST(QvxdbPackages, HostileArchivesAreRefusedWithNothingWritten) {
    TempFolder dir;
    // A large-format archive whose second member climbs out of the target.
    auto member = [](const std::string& name, const std::string& data, uint64_t size = 0) {
        std::string m;
        uint32_t len = uint32_t(name.size());
        // 0 stands for the true length of the data; another value lets a case state a size that is
        // wrong.
        size = size ? size : data.size();
        m.append(reinterpret_cast<const char*>(&len), 4);
        m += name;
        m.append(reinterpret_cast<const char*>(&size), 8);
        m += data;
        return m;
    };
    // Four zero bytes stand where the next name length would be, and end the list of members. The
    // "truncated" case leaves them out.
    std::string end(4, '\0');
    std::string head = "LMARCH01";
    // Most cases begin with a valid ok.txt. Since that file must not appear either, the archive
    // has to be checked through before the first member is written.
    const std::pair<const char*, std::string> cases[] = {
        {"parent", head + member("ok.txt", "ok") + member("..\\evil.txt", "x") + end},
        {"absolute", head + member("ok.txt", "ok") + member("\\tmp\\evil.txt", "x") + end},
        {"drive", head + member("C:\\evil.txt", "x") + end},
        {"size past the end", head + member("ok.txt", "ok", 1000) + end},
        {"truncated", head + member("ok.txt", "ok")},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        std::string archive = dir / "evil.arc";
        WriteFile(archive, bytes);
        // Each case gets an output folder of its own, so a file left by one cannot be mistaken for
        // the result of another.
        std::string out = dir / ("out-" + std::string(what));
        EXPECT_FALSE(QVXDB_ExtractArchive(archive.c_str(), out.c_str(), 0, nullptr));
        EXPECT_NE(access((out + "/ok.txt").c_str(), F_OK), 0);
        // This is where "..\evil.txt" would land, one level above the output folder.
        EXPECT_NE(access((dir / "evil.txt").c_str(), F_OK), 0);
    }
    // A file with no archive header of either format must be refused as well.
    WriteFile(dir / "text.cab", "not an archive");
    EXPECT_FALSE(
        QVXDB_ExtractArchive((dir / "text.cab").c_str(), (dir / "o2").c_str(), 0, nullptr));
}

TEST(QvxdbPackages, ImportsAnExportedProgramWithItsFiles) {
    Store store;
    std::string preset = store.root / "Preset Data/00000001";
    ASSERT_TRUE(QVXDB_ImportProgram((store.programs + "/Morning.lprg").c_str(), preset.c_str(), 0))
        << QVXDB_GetLastErrorMessage();
    // The folder is opened here, not the .lprg file in it, as a preset is known by its folder.
    QVXDB_HANDLE p = QVXDB_OpenProgram(preset.c_str());
    ASSERT_NE(p, 0u);
    QVXDB_PROGRAM_INFO info{};
    QVXDB_GetProgramInfo(p, &info);
    QVXDB_CloseProgram(p);
    EXPECT_STREQ(info.Name, "Morning");
    // The relative content file has come along and kept its place below the program.
    EXPECT_EQ(ReadFile(preset + "/img/a.jpg"), std::string(3000, 'a'));

    // An archive holding a program imports by unpacking.
    std::string exported = store.root / "Morning.prg";
    ASSERT_TRUE(cab::CreateFromFolder(exported, preset));
    std::string second = store.root / "Preset Data/00000002";
    ASSERT_TRUE(QVXDB_ImportProgram(exported.c_str(), second.c_str(), 0));
    // Only a count is asked for: exactly one program must lie in the unpacked folder.
    EXPECT_EQ(QVXDB_EnumPrograms(second.c_str(), nullptr, 0), 1);

    WriteFile(store.root / "junk.prg", "junk");
    EXPECT_FALSE(QVXDB_ImportProgram((store.root / "junk.prg").c_str(),
                                     (store.root / "Preset Data/3").c_str(), 0));
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()), "");

    // A program naming content by an absolute path is not taken in, neither
    // as a plain file nor out of an archive.
    EXPECT_FALSE(QVXDB_ImportProgram((store.programs + "/Evening.lprg").c_str(),
                                     (store.root / "Preset Data/4").c_str(), 0));
    // Evening.lprg names b.mp4 by its full path. Builds from the store allow that, but an import
    // must not.
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("outside its own folder"),
              std::string::npos);
    MakeDir(store.root / "absolute");
    // The program is archived alone, without its content, so the refusal has to come from the path
    // it names.
    WriteFile(store.root / "absolute/Evening.lprg", ReadFile(store.programs + "/Evening.lprg"));
    std::string absolute = store.root / "Evening.prg";
    ASSERT_TRUE(cab::CreateFromFolder(absolute, store.root / "absolute"));
    EXPECT_FALSE(QVXDB_ImportProgram(absolute.c_str(), (store.root / "Preset Data/5").c_str(), 0));
    EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("outside its own folder"),
              std::string::npos);
}

// A schedule from somewhere else (a package unpacked beside the store, say)
// brings its timetable and program along; that program may not pull a file
// of the server into the package that goes to the panels.
TEST(QvxdbPackages, OnlyTheProgramStoreNamesContentOutsideItsOwnFolder) {
    Store store;
    // Stands for a private file of the server that lies outside the programs folder and the
    // received one.
    WriteFile(store.root / "id_rsa", "PRIVATE KEY");
    const std::string received = store.root / "received";
    MakeDir(received);
    MakeDir(received + "/media");
    WriteFile(received + "/media/clip.mp4", "clip");
    // The link leads from the received folder back to the store's root, so "up/id_rsa" reaches the
    // private file without ".." or a leading slash. The check must therefore look at where a path
    // really ends.
    ASSERT_EQ(symlink(store.root.Path().c_str(), (received + "/up").c_str()), 0);
    const std::string schedule = received + "/Sent.lsch";
    // Sent.ltt and Sent.lprg lie beside the schedule and not in the store folders that the build
    // is also given, so they are found next to the schedule.
    WriteFile(schedule, "LUMELLE SCHEDULE,1,\r\nNAME,Sent,\r\nDEFAULT,Sent.ltt,\r\nEND,\r\n");
    WriteFile(received + "/Sent.ltt",
              "LUMELLE TIMETABLE,1,\r\nNAME,Sent,\r\n"
              "ITEM,0,0,0,0,24,0,0,Sent.lprg,\r\nEND,\r\n");
    // The first case shows that content within the received folder is still accepted, so the two
    // refusals are not due to the rest of the setup.
    const std::pair<std::string, bool> cases[] = {
        {"media/clip.mp4", true},
        {store.root / "id_rsa", false},  // absolute
        {"up/id_rsa", false},            // relative, through a link out of the folder
    };
    int n = 0;
    for (const auto& [data, allowed] : cases) {
        SCOPED_TRACE(data);
        WriteFile(received + "/Sent.lprg",
                  "LUMELLE PROGRAM,1,\r\nNAME,Sent,\r\nPLAYTIME,10,\r\n"
                  "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\nPLAY,1," +
                      data + ",\r\nEND,\r\n");
        // A new folder for each round keeps the files of the allowed build out of the later
        // checks.
        const std::string package = store.root / ("package" + std::to_string(++n));
        const int result = QVXDB_BuildSchedulePackage(
            nullptr, 1, 1, 0, 0, schedule.c_str(), store.timetables.c_str(), store.programs.c_str(),
            package.c_str(), (package + ".cab").c_str(), 63, nullptr);
        EXPECT_EQ(result, allowed ? QVXDB_BUILD_OK : QVXDB_BUILD_FAILED)
            << QVXDB_GetLastErrorMessage();
        if (!allowed) {
            EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()).find("outside the programs folder"),
                      std::string::npos);
        }
        // The folder is searched after failed builds too, since a file copied before the error
        // would still be a leak. Comparing contents finds it under any name.
        std::vector<std::string> files;
        os::ListFilesBelow(package, files);
        for (const std::string& f : files) {
            EXPECT_NE(ReadFile(package + "/" + f), "PRIVATE KEY") << f;
        }
    }
}

TEST(QvxdbXml, DescriptionsForPlugInsUseTheElementsTheyRead) {
    Store store;
    // The name holds three characters that XML reserves, and just one date is listed, which keeps
    // the expected text short.
    WriteFile(store.schedule,
              "LUMELLE SCHEDULE,1,\r\nNAME,Spring <&> sale,\r\n"
              "DAY,2026,5,1,Weekday.ltt,\r\nDEFAULT,Holiday.ltt,\r\nEND,\r\n");
    std::string out = store.root / "schedule.xml";
    ASSERT_TRUE(QVXDB_ExportScheduleXml(store.schedule.c_str(), store.timetables.c_str(),
                                        store.programs.c_str(), 1, 0, out.c_str()))
        << QVXDB_GetLastErrorMessage();
    std::string xml = ReadFile(out);
    EXPECT_NE(xml.find("<NAME>Spring &lt;&amp;&gt; sale</NAME>"), std::string::npos) << xml;
    // Dates and times are padded with zeros: 2026,5,1 becomes 2026/05/01 and 9,0,0 becomes
    // 09:00:00.
    EXPECT_NE(xml.find("<SCHEDULE><TIMETABLELIST><TIMETABLEITEM><DATE>2026/05/01</DATE>"
                       "<PROGRAMLIST><PROGRAMITEM><PROGRAM>Morning.lprg</PROGRAM>"
                       "<TIME_FROM>09:00:00</TIME_FROM><TIME_TO>12:00:00</TIME_TO></PROGRAMITEM>"),
              std::string::npos)
        << xml;
    // The ITEM that starts with 1 goes into a command list of its own, with its start time and the
    // command number 3.
    EXPECT_NE(xml.find("<COMMANDLIST><COMMANDITEM><TIME>12:00:00</TIME><COMMAND>3</COMMAND>"
                       "</COMMANDITEM></COMMANDLIST>"),
              std::string::npos)
        << xml;
    // The programs used are listed in the order in which the timetable plays them.
    EXPECT_NE(xml.find("<ENUM_PROGRAMS><ID>Morning.lprg</ID><ID>Evening.lprg</ID></ENUM_PROGRAMS>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("Holiday"), std::string::npos) << "only dated days are listed";

    std::string programXml = store.root / "program.xml";
    ASSERT_TRUE(
        QVXDB_ExportProgramXml((store.programs + "/Morning.lprg").c_str(), programXml.c_str()));
    xml = ReadFile(programXml);
    size_t pane = xml.find("<PANE0>");
    ASSERT_NE(pane, std::string::npos) << xml;
    // The pane is 1920 wide as well, but find returns the first match, so this holds only when the
    // program's own size is written before the panes.
    EXPECT_LT(xml.find("<W>1920</W>"), pane) << "the program's own size comes first";
    // The path relative to the program has become a full one, so a reader of the XML can open the
    // file from anywhere.
    EXPECT_NE(xml.find("<PLAYITEM><TYPE>1</TYPE><DATAPATH>" + store.programs +
                       "/img/a.jpg</DATAPATH></PLAYITEM>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<MUTE>0</MUTE>"), std::string::npos);

    std::string timetableXml = store.root / "timetable.xml";
    ASSERT_TRUE(QVXDB_ExportTimetableXml((store.timetables + "/Holiday.ltt").c_str(),
                                         store.programs.c_str(), 0, 0, timetableXml.c_str()));
    // The end of the day stays 24:00:00; written as 00:00:00 the item would seem to end when it
    // starts.
    EXPECT_NE(ReadFile(timetableXml).find("<TIME_TO>24:00:00</TIME_TO>"), std::string::npos);

    // The output path still holds the good export from above, and a failed export to it must not
    // delete that file.
    EXPECT_FALSE(
        QVXDB_ExportProgramXml((store.programs + "/none.lprg").c_str(), programXml.c_str()));
    EXPECT_NE(access(programXml.c_str(), F_OK), -1) << "the earlier file stays";
}

}  // namespace
