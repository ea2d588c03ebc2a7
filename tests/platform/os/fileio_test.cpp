#include "os/fileio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(FileIo, AtomicWriteReplacesKeepsModeAndLeavesNoTemporary) {
    testsupport::TempFolder tmp;
    std::string f = tmp / "state.csv";
    ASSERT_TRUE(os::WriteFileAtomic(f, "one", 0600));
    ASSERT_TRUE(os::WriteFileAtomic(f, "two"));
    EXPECT_EQ(ReadFile(f), "two");
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(os::WriteFileAtomic(tmp / "missing/x", "data"));
    std::vector<std::string> files;
    os::ListFilesBelow(tmp.Path(), files);
    EXPECT_EQ(files, std::vector<std::string>{"state.csv"});
}

TEST(FileIo, AtomicWriteWithOrWithoutSyncReplacesWholeOrNotAtAll) {
    for (os::WriteSync sync : {os::WriteSync::kDurable, os::WriteSync::kNoSync}) {
        SCOPED_TRACE(sync == os::WriteSync::kDurable ? "durable" : "no sync");
        testsupport::TempFolder tmp;
        const std::string f = tmp / "PanelInfo.ini";
        ASSERT_TRUE(os::WriteFileAtomic(f, "old", 0640, sync));
        struct stat before {};
        ASSERT_EQ(stat(f.c_str(), &before), 0);
        ASSERT_TRUE(os::WriteFileAtomic(f, "new and longer", std::nullopt, sync));
        EXPECT_EQ(ReadFile(f), "new and longer");
        struct stat after {};
        ASSERT_EQ(stat(f.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
        EXPECT_EQ(after.st_mode & 0777, 0640u);

        // A target the rename cannot replace keeps what it was, and the
        // temporary goes.
        const std::string folder = tmp / "folder";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        WriteFile(folder + "/inside", "kept");
        EXPECT_FALSE(os::WriteFileAtomic(folder, "data", std::nullopt, sync));
        EXPECT_EQ(ReadFile(folder + "/inside"), "kept");
        std::vector<std::string> files;
        os::ListFilesBelow(tmp.Path(), files);
        EXPECT_EQ(files, (std::vector<std::string>{"PanelInfo.ini", "folder/inside"}));
    }
}

// A process that starts a save of `path` (its temporary written, not yet
// renamed) and then waits to be killed, as a save cut short by kill -9.
pid_t StartSaveAndHang(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const std::string temp = os::TempPathBeside(path);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool ok = fd >= 0 && os::WriteAll(fd, "Password=half", 13);
        char c = ok ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 'n';
    const bool started = child > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    return started ? child : -1;
}

void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    os::ListFilesBelow(folder, files);
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StaleTemporaries, TheNextWriterRemovesThoseOfKilledSavesOnly) {
    testsupport::TempFolder tmp;
    const std::string hosts = tmp / "Hosts.csv";
    ASSERT_TRUE(os::WriteFileAtomic(hosts, "old"));
    const pid_t killed = StartSaveAndHang(hosts);
    const pid_t running = StartSaveAndHang(hosts);
    const pid_t otherFile = StartSaveAndHang(tmp / "Groups.csv");
    ASSERT_GT(killed, 0);
    ASSERT_GT(running, 0);
    ASSERT_GT(otherFile, 0);
    KillAndReap(killed);
    KillAndReap(otherFile);
    // Names that only look like temporaries, and this process's own.
    const std::string own = hosts + ".tmp-" + std::to_string(getpid()) + "-999999";
    for (const std::string& name : {own, hosts + ".tmp-x-1", hosts + ".tmp-0-1", hosts + ".tmp-"}) {
        WriteFile(name, "keep");
    }
    const auto hasTemp = [&](const std::string& file, pid_t pid) {
        const std::string prefix = file + ".tmp-" + std::to_string(pid) + "-";
        const std::vector<std::string> files = FilesIn(tmp.Path());
        return std::any_of(files.begin(), files.end(),
                           [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
    };
    ASSERT_TRUE(hasTemp("Hosts.csv", killed));
    ASSERT_EQ(FilesIn(tmp.Path()).size(), 8u);

    ASSERT_TRUE(os::WriteFileAtomic(hosts, "new"));
    EXPECT_FALSE(hasTemp("Hosts.csv", killed));
    EXPECT_TRUE(hasTemp("Hosts.csv", running));
    EXPECT_TRUE(hasTemp("Groups.csv", otherFile)) << "another file's writer";
    EXPECT_EQ(FilesIn(tmp.Path()).size(), 7u);
    EXPECT_EQ(ReadFile(hosts), "new");

    // Once the saver is killed too, the next save of the file takes its
    // temporary as well.
    KillAndReap(running);
    ASSERT_TRUE(os::WriteFileAtomic(hosts, "newer"));
    EXPECT_FALSE(hasTemp("Hosts.csv", running));
    EXPECT_EQ(FilesIn(tmp.Path()).size(), 6u);
}

TEST(StaleTemporaries, EveryNameAKilledWriterLeavesGoesAndOnlyADeadWritersOnes) {
    testsupport::TempFolder tmp;
    const std::string db = tmp / "PanelDB.db";
    const pid_t dead = testsupport::EndedProcess();
    ASSERT_GT(dead, 0);
    ASSERT_NE(kill(dead, 0), 0);
    const pid_t live = getppid();  // runs as long as this test does
    const auto names = [&](pid_t pid) {
        const std::string p = ".tmp-" + std::to_string(pid) + "-";
        return std::vector<std::string>{
            "PanelDB.db" + p + "0",
            "PanelDB.db" + p + "0" + p + "1",  // a temporary of a temporary
            "PanelDB.db" + p + "3-wal",        // a database built in a temporary
            "PanelDB.db" + p + "3-shm",       "PanelDB.db" + p + "3-journal",
        };
    };
    const std::string d = ".tmp-" + std::to_string(dead) + "-";
    const std::vector<std::string> lookalikes = {
        "PanelDB.db" + d + "3-walx",
        "PanelDB.db" + d + "3-",
        "PanelDB.db" + d + "-wal",
        "PanelDB.db" + d + "0.tmp-",
        "PanelDB.db" + d + "0.tmp-" + std::to_string(live) + "-1",
        "PanelDB.db" + d + "0.bak",
    };
    std::vector<std::string> kept = names(live);
    kept.insert(kept.end(), lookalikes.begin(), lookalikes.end());
    for (const std::string& name : names(dead)) {
        WriteFile(tmp / name, "stale");
    }
    for (const std::string& name : kept) {
        WriteFile(tmp / name, "keep");
    }
    ASSERT_TRUE(os::WriteFileAtomic(db, "new"));
    kept.push_back("PanelDB.db");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(tmp.Path()), kept);
}

// A process that ran before under this one's number may have left
// temporaries of that number, the very names this process is about to take:
// a save passes over them (they stay: this process cannot tell them from
// its own saves under way), and each save still leaves nothing of its own.
TEST(StaleTemporaries, ASaveTakesTheNextNameWhenAnEarlierProcessOfThisNumberLeftOne) {
    testsupport::TempFolder tmp;
    const std::string file = tmp / "Schedule.csv";
    // The number this process's next temporary gets.
    const std::string probe = os::TempPathBeside(tmp / "probe");
    const unsigned long long next = std::stoull(probe.substr(probe.rfind('-') + 1)) + 1;
    const std::string own = file + ".tmp-" + std::to_string(getpid()) + "-";
    const std::vector<std::string> left = {
        own + std::to_string(next),
        own + std::to_string(next + 1) + "-journal",
        own + std::to_string(next + 2) + ".tmp-" + std::to_string(getpid()) + "-0",
    };
    for (const std::string& name : left) {
        WriteFile(name, "left");
    }
    for (const char* data : {"first", "second"}) {
        ASSERT_TRUE(os::WriteFileAtomic(file, data)) << data;
        EXPECT_EQ(ReadFile(file), data);
    }
    for (const std::string& name : left) {
        EXPECT_EQ(ReadFile(name), "left") << name;
    }
    EXPECT_EQ(FilesIn(tmp.Path()).size(), left.size() + 1);
}

TEST(FileIo, FileLinesAreWalkedAcrossReadPieces) {
    testsupport::TempFolder tmp;
    // Lines and CR LF pairs that straddle the 64 KiB pieces the file is read in.
    const std::string longLine(65535, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"CR LF, LF and a last line without either", "a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"a final LF ends the last line", "a\n", {"a"}},
        {"a lone CR stays inside a line", "a\rb\r\n", {"a\rb"}},
        {"CR LF split between pieces", longLine + "\r\nnext", {longLine, "next"}},
        {"line split between pieces", "ab" + longLine + "cd\n", {"ab" + longLine + "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(tmp / "lines.csv", c.text);
        std::vector<std::string> seen;
        ASSERT_TRUE(os::ForEachFileLine(tmp / "lines.csv", [&](std::string_view line) {
            seen.emplace_back(line);
            return true;
        }));
        EXPECT_EQ(seen, c.lines);
    }
    WriteFile(tmp / "lines.csv", "a\nb\nc\n");
    int calls = 0;
    EXPECT_TRUE(
        os::ForEachFileLine(tmp / "lines.csv", [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "a false answer stops the walk";
    EXPECT_FALSE(os::ForEachFileLine(tmp / "missing.csv", [](std::string_view) { return true; }));
    EXPECT_FALSE(os::ForEachFileLine(tmp.Path(), [](std::string_view) { return true; }));
}

TEST(FileIo, ABoundedReadKeepsTheWholeLinesWithinTheBoundAndLogsACutFile) {
    testsupport::TempFolder tmp;
    testsupport::ErrorLogLines log;
    // Pieces of 64 KiB are read: the bound falls inside, at and past one.
    const std::string piece(65535, 'x');
    struct Case {
        const char* what;
        std::string text;
        size_t bound;
        std::string kept;  // what is read when it is cut
    };
    const Case cases[] = {
        {"under the bound", "a=1\r\nb=2\r\n", 64, ""},
        {"at the bound", "a=1\r\nb=2\r\n", 10, ""},
        {"a line cut by the bound is dropped", "a=1\r\nb=22\r\n", 9, "a=1\r\n"},
        {"a bound after a line end keeps the line", "a=1\r\nb=22\r\n", 5, "a=1\r\n"},
        {"a CR LF cut between its bytes", "a=1\r\nb=22\r\n", 4, ""},
        {"no line end within the bound", "abcdef\n", 3, ""},
        {"a bound of nothing", "a\n", 0, ""},
        {"line ends past a piece", piece + "\n" + std::string(100000, '\n'), 70000,
         piece + "\n" + std::string(70000 - 65536, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp / "PanelStatus.ini";
        WriteFile(path, c.text);
        log.Clear();
        std::string out = "old";
        bool cut = false;
        ASSERT_TRUE(os::ReadFileBounded(path, c.bound, out, &cut));
        EXPECT_EQ(cut, c.text.size() > c.bound);
        if (!cut) {
            EXPECT_EQ(out, c.text);
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        EXPECT_EQ(out, c.kept);
        const std::vector<std::string> errors = log.Lines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path + " holds " + std::to_string(c.text.size()) + " bytes"),
                  std::string::npos)
            << errors[0];
    }
    std::string out = "old";
    EXPECT_FALSE(os::ReadFileBounded(tmp / "missing.ini", 10, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(os::ReadFileBounded(tmp.Path(), 10, out)) << "a folder is no file";
}

TEST(FileIo, MoveNeverReplacesTheTarget) {
    testsupport::TempFolder tmp;
    WriteFile(tmp / "a", "A");
    WriteFile(tmp / "b", "B");
    EXPECT_FALSE(os::MoveFileNoReplace(tmp / "a", tmp / "b"));
    EXPECT_EQ(ReadFile(tmp / "b"), "B");
    EXPECT_TRUE(os::MoveFileNoReplace(tmp / "a", tmp / "c"));
    EXPECT_FALSE(os::PathExists(tmp / "a"));
    EXPECT_EQ(ReadFile(tmp / "c"), "A");
}

TEST(FileIo, CopyOverReplacesTheTargetAndAStoppedCopyLeavesItAsItWas) {
    testsupport::TempFolder tmp;
    WriteFile(tmp / "big", std::string(200000, 'x'));
    WriteFile(tmp / "target", "old");
    uint64_t seen = 0;
    EXPECT_FALSE(os::CopyFileOver(tmp / "big", tmp / "target", [&](uint64_t n) {
        seen += n;
        return seen < 100000;  // stop in the middle of the file
    }));
    EXPECT_EQ(ReadFile(tmp / "target"), "old");
    std::vector<std::string> files;
    os::ListFilesBelow(tmp.Path(), files);
    EXPECT_EQ(files, (std::vector<std::string>{"big", "target"}));

    seen = 0;
    ASSERT_TRUE(os::CopyFileOver(tmp / "big", tmp / "target", [&](uint64_t n) {
        seen += n;
        return true;
    }));
    EXPECT_EQ(seen, 200000u);
    EXPECT_EQ(ReadFile(tmp / "target"), std::string(200000, 'x'));
}

TEST(FileIo, JoinPath) {
    EXPECT_EQ(os::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(os::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(os::JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(os::JoinPath("", "b"), "b");
}

// What a second start hands over: relative paths against its own folder.
TEST(FileIo, AbsolutePath) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(os::AbsolutePath("x/Show.tkp"), std::string(cwd) + "/x/Show.tkp");
    EXPECT_EQ(os::AbsolutePath("../Show.tkp"), std::string(cwd) + "/../Show.tkp");
    EXPECT_EQ(os::AbsolutePath("/srv/Show.tkp"), "/srv/Show.tkp");
    EXPECT_EQ(os::AbsolutePath(""), "");
}

// A name that could reach outside the folder it is joined to is no bare name.
TEST(FileIo, BareFileNames) {
    for (std::string_view good : {"a.db", "..a", "a..", ".hidden", "a b"}) {
        EXPECT_TRUE(os::IsBareFileName(good)) << good;
    }
    using namespace std::string_view_literals;
    for (std::string_view bad : {""sv, "."sv, ".."sv, "a/b"sv, "/a"sv, "..\\a"sv, "a\0b"sv}) {
        EXPECT_FALSE(os::IsBareFileName(bad)) << bad;
    }
}

// The walk and the removals never follow a link: what a link points at, in
// or outside the tree, is neither listed nor removed.
TEST(FileIo, WalkAndRemovalStayInsideTheTree) {
    testsupport::TempFolder tmp;
    const std::string outside = tmp / "outside";
    const std::string tree = tmp / "tree";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    WriteFile(outside + "/keep.txt", "K");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/b/c").c_str(), 0755), 0);
    WriteFile(tree + "/z.txt", "");
    WriteFile(tree + "/a.txt", "");
    WriteFile(tree + "/b/c/d.txt", "");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/b/folder-link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/file-link").c_str()), 0);

    std::vector<std::string> files;
    os::ListFilesBelow(tree, files);
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b/c/d.txt", "z.txt"}));
    files.clear();
    EXPECT_TRUE(os::ListFilesIn(tree, files));
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "z.txt"})) << "one folder only";

    EXPECT_TRUE(os::RemoveFolderContents(tree, tmp.Path()));
    EXPECT_TRUE(os::IsFolder(tree));
    files.clear();
    os::ListFilesBelow(tmp.Path(), files);
    EXPECT_EQ(files, std::vector<std::string>{"outside/keep.txt"});

    // A link given as the tree itself is removed, not its target's contents.
    ASSERT_EQ(symlink(outside.c_str(), (tmp / "link").c_str()), 0);
    EXPECT_TRUE(os::RemoveTree(tmp / "link", tmp.Path()));
    EXPECT_TRUE(os::RemoveTree(tree, tmp.Path()));
    EXPECT_FALSE(os::IsSymlink(tmp / "link"));
    EXPECT_FALSE(os::PathExists(tree));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "K");
}

// No caller can empty or remove a folder outside the root it names.
TEST(FileIo, RemovalsRefuseAnythingOutsideTheirRoot) {
    testsupport::TempFolder tmp;
    const std::string root = tmp / "root";
    const std::string other = tmp / "other";
    for (const std::string& folder : {root, root + "/inner", other}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFile(folder + "/keep.txt", "K");
    }
    ASSERT_EQ(symlink(other.c_str(), (root + "/link-out").c_str()), 0);
    struct Case {
        std::string path, root;
    };
    const Case refused[] = {
        {other, root},                        // beside the root
        {root, root},                         // the root itself
        {root + "/../other", root},           // climbs out by name
        {root + "/link-out/keep.txt", root},  // climbs out through a link
        {tmp.Path(), root},                   // a parent of the root
        {"/", root},                          // the file system
        {"/tmp", "/"},                        // short, under the root of everything
        {root + "/inner", "/"},               // a root of "/" guards nothing
        {root + "/inner", tmp / "missing"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(os::RemoveFolderContents(c.path, c.root)) << c.path << " in " << c.root;
        EXPECT_FALSE(os::RemoveTree(c.path, c.root)) << c.path << " in " << c.root;
    }
    for (const std::string& folder : {root, root + "/inner", other}) {
        EXPECT_EQ(ReadFile(folder + "/keep.txt"), "K") << folder;
    }
    EXPECT_TRUE(os::RemoveFolderContents(root + "/inner", root));
    EXPECT_TRUE(os::IsFolder(root + "/inner"));
    EXPECT_FALSE(os::PathExists(root + "/inner/keep.txt"));
    // A link inside the root is removed itself; its target stays whole.
    EXPECT_TRUE(os::RemoveTree(root + "/link-out", root));
    EXPECT_FALSE(os::IsSymlink(root + "/link-out"));
    EXPECT_EQ(ReadFile(other + "/keep.txt"), "K");
}

// The check of many paths against one folder answers as the check of each
// path alone, through links in and out, relative links, links to files,
// dangling links and loops, and answers again from what it resolved.
TEST(FileIo, PathsInsideAFolderAnswerAsEachPathAlone) {
    testsupport::TempFolder tmp;
    const std::string store = tmp / "data/store";
    const std::string other = tmp / "other";
    for (const std::string& folder :
         {tmp / "data", store, store + "/sub", store + "/late", other}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    WriteFile(store + "/item", "");
    WriteFile(other + "/item", "");
    const std::pair<std::string, std::string> links[] = {
        {store, tmp / "alias"},              // another name of the store
        {tmp / "data", tmp / "data-alias"},  // of its parent
        {"../other", store + "/out"},        // relative, out of the store
        {"sub", store + "/in"},              // relative, inside
        {store + "/item", store + "/file"},  // to a file
        {tmp / "missing", store + "/dangling"},
        {store + "/loop", store + "/loop"},
        {other, store + "/late-out"},
    };
    for (const auto& [target, link] : links) {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    }
    const std::string paths[] = {
        store + "/a.sch",
        store + "/sub/a.sch",
        store + "/missing/a.sch",
        store + "/item/a.sch",
        store + "/file/a.sch",
        store + "/out/a.sch",
        store + "/in/a.sch",
        store + "/dangling/a.sch",
        store + "/loop/a.sch",
        store + "/../store/a.sch",
        store + "/sub/../../other/a.sch",
        store,
        store + "/",
        tmp / "alias/a.sch",
        tmp / "alias/sub/a.sch",
        tmp / "data-alias/store/in/a.sch",
        tmp / "data-alias/other/a.sch",
        other + "/a.sch",
        "/",
        "/a.sch",
        "relative/a.sch",
    };
    os::PathsInsideFolder inStore(store);
    for (int round = 0; round < 2; ++round) {
        for (const std::string& path : paths) {
            EXPECT_EQ(inStore.Contains(path), os::IsPathInsideFolder(path, store)) << path;
        }
    }
    EXPECT_TRUE(inStore.Contains(tmp / "alias/sub/b.sch"));
    EXPECT_FALSE(inStore.Contains(tmp / "alias/out/b.sch"));
    // Past many missing names the folder answers from one listing: what it
    // holds is still followed.
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(inStore.Contains(store + "/gone" + std::to_string(i) + "/a.sch")) << i;
    }
    EXPECT_TRUE(inStore.Contains(store + "/late/a.sch"));
    EXPECT_FALSE(inStore.Contains(store + "/late-out/a.sch"));
    // Read up to its zero byte this would be a path outside.
    EXPECT_FALSE(inStore.Contains(other + std::string("\0/../data/store/a.sch", 21)));
    EXPECT_FALSE(os::PathsInsideFolder(tmp / "missing").Contains(tmp / "missing/a.sch"));
}
