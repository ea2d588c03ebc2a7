#include "cab/cab.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libgcab.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#include "craftedcab.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "os/process.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Writes a cabinet whose members have exactly the given names, bypassing
// every check of our own layer (what a hostile sender could send).
void WriteRawCabinet(const std::string& cabPath,
                     const std::vector<std::pair<std::string, std::string>>& members) {
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    for (const auto& [name, data] : members) {
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        GCabFile* file = gcab_file_new_with_bytes(name.c_str(), bytes);
        ASSERT_TRUE(gcab_folder_add_file(folder, file, FALSE, nullptr, nullptr));
        g_object_unref(file);
        g_bytes_unref(bytes);
    }
    GCabCabinet* cabinet = gcab_cabinet_new();
    ASSERT_TRUE(gcab_cabinet_add_folder(cabinet, folder, nullptr));
    GFile* out = g_file_new_for_path(cabPath.c_str());
    GFileOutputStream* stream =
        g_file_replace(out, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(stream), nullptr, nullptr,
                                          nullptr, nullptr));
    g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, nullptr);
    g_object_unref(stream);
    g_object_unref(out);
    g_object_unref(cabinet);
    g_object_unref(folder);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    std::string cmd = "cd '" + folder + "' && find . -mindepth 1 | sort";
    FILE* p = popen(cmd.c_str(), "r");
    char line[1024];
    while (p && fgets(line, sizeof line, p)) {
        std::string s = line;
        s.erase(s.find_last_not_of("\n") + 1);
        out.push_back(s);
    }
    if (p)
        pclose(p);
    return out;
}

TEST(Cab, PacksAFolderTreeWithBackslashNamesThatGcabLists) {
    TempFolder dir;
    std::string src = dir / "pkg";
    mkdir(src.c_str(), 0755);
    mkdir((src + "/contents").c_str(), 0755);
    mkdir((src + "/contents/img").c_str(), 0755);
    WriteFile(src + "/Schedule.lsch", "schedule");
    WriteFile(src + "/contents/Catalog.csv", "catalog");
    WriteFile(src + "/contents/img/a b.jpg", std::string(100000, 'x'));
    symlink("/etc/passwd", (src + "/link").c_str());
    // The cabinet lies inside the folder it packs.
    std::string cabPath = src + "/Schedule.cab";
    ASSERT_TRUE(cab::CreateFromFolder(cabPath, src));

    std::vector<cab::Member> members;
    ASSERT_TRUE(cab::ListMembers(cabPath, members));
    std::vector<std::string> names;
    for (const auto& m : members)
        names.push_back(m.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Schedule.lsch", "contents\\Catalog.csv",
                                               "contents\\img\\a b.jpg"}));

    std::string listing = dir / "listing.txt";
    int status = -1;
    os::SpawnOptions opts;
    opts.wait = true;
    std::string script = "gcab -t '" + cabPath + "' > '" + listing + "'";
    ASSERT_GT(os::SpawnProcess({"/bin/sh", "-c", script}, opts, &status), 0);
    EXPECT_EQ(status, 0);
    std::string text = ReadFile(listing);
    EXPECT_NE(text.find("contents\\img\\a b.jpg"), std::string::npos) << text;
    EXPECT_EQ(text.find("link"), std::string::npos) << "links are not packed";

    EXPECT_TRUE(cab::CheckArchive(cabPath));
    std::string out = dir / "out";
    ASSERT_TRUE(cab::Extract(cabPath, out));
    EXPECT_EQ(ReadFile(out + "/contents/img/a b.jpg"), std::string(100000, 'x'));
    EXPECT_EQ(ReadFile(out + "/Schedule.lsch"), "schedule");
    EXPECT_EQ(Entries(out),
              (std::vector<std::string>{"./Schedule.lsch", "./contents", "./contents/Catalog.csv",
                                        "./contents/img", "./contents/img/a b.jpg"}));
}

// A package whose contents folder, or a file in it, cannot be read: packing
// it must fail with a log line naming what cannot be read, not make a
// cabinet without the catalog. Run as a user whom permissions bind (root
// reads any folder).
TEST(Cab, AFolderOrFileBelowThatCannotBeReadFailsThePackingAndIsNamed) {
    testsupport::UnprivilegedFolder dir;
    const std::string src = dir / "pkg";
    const std::string contents = src + "/contents";
    const std::string cabPath = dir / "Schedule.cab";
    const struct {
        std::string closed;
        mode_t mode;
    } cases[] = {
        {contents, 0},                   // not listed at all
        {contents, 0600},                // listed but not searched
        {contents + "/Catalog.csv", 0},  // listed, not readable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed + " " + std::to_string(c.mode));
        // 0: refused, named, the old cabinet kept; 1: packed anyway;
        // 2: refused without naming what cannot be read; 3: the tree not made.
        const int outcome = testsupport::RunUnprivileged([&] {
            static std::vector<std::string> errors;
            os::SetLogSink([](os::LogLevel level, const std::string& message) {
                if (level == os::LogLevel::kError) {
                    errors.push_back(message);
                }
            });
            if (mkdir(src.c_str(), 0755) != 0 || mkdir(contents.c_str(), 0755) != 0) {
                return 3;
            }
            WriteFile(src + "/Schedule.lsch", "schedule");
            WriteFile(contents + "/Catalog.csv", "catalog");
            WriteFile(contents + "/UrlMap.csv", "map");
            WriteFile(cabPath, "an older cabinet");
            if (chmod(c.closed.c_str(), c.mode) != 0) {
                return 3;
            }
            const bool packed = cab::CreateFromFolder(cabPath, src);
            chmod(c.closed.c_str(), 0755);
            if (packed) {
                return 1;
            }
            return errors.size() == 1 && errors[0].find("\"" + contents) != std::string::npos &&
                           errors[0].find("cannot be read") != std::string::npos &&
                           errors[0].find("cannot be written") == std::string::npos
                       ? 0
                       : 2;
        });
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(ReadFile(cabPath), "an older cabinet");
        EXPECT_EQ(Entries(dir.Path()),
                  (std::vector<std::string>{"./Schedule.cab", "./pkg", "./pkg/Schedule.lsch",
                                            "./pkg/contents", "./pkg/contents/Catalog.csv",
                                            "./pkg/contents/UrlMap.csv"}))
            << "no temporary cabinet left";
        ASSERT_TRUE(os::RemoveTree(src, dir.Path()));
    }
}

TEST(Cab, AFilterLeavesMembersOut) {
    TempFolder dir;
    mkdir((dir / "src").c_str(), 0755);
    mkdir((dir / "src/contents").c_str(), 0755);
    WriteFile(dir / "src/keep.txt", "k");
    WriteFile(dir / "src/contents/big.bin", "b");
    ASSERT_TRUE(cab::CreateFromFolder(dir / "x.cab", dir / "src", [](const std::string& m) {
        return m.rfind("contents\\", 0) != 0;
    }));
    std::vector<cab::Member> members;
    ASSERT_TRUE(cab::ListMembers(dir / "x.cab", members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "keep.txt");
}

TEST(Cab, PackingReportsEachMemberAndStopsWhenProgressSaysSo) {
    TempFolder dir;
    mkdir((dir / "src").c_str(), 0755);
    WriteFile(dir / "src/a.bin", std::string(70000, 'a'));
    WriteFile(dir / "src/b.bin", std::string(80000, 'b'));
    WriteFile(dir / "src/c.bin", std::string(90000, 'c'));
    std::vector<uint64_t> sizes;
    bool cancelled = true;
    ASSERT_TRUE(cab::CreateFromFolder(
        dir / "all.cab", dir / "src", nullptr,
        [&](uint64_t size) {
            sizes.push_back(size);
            return true;
        },
        &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(sizes, (std::vector<uint64_t>{70000, 80000, 90000}));

    // Stopped after the first member: no cabinet, not even a temporary one.
    WriteFile(dir / "old.cab", "an older cabinet");
    sizes.clear();
    EXPECT_FALSE(cab::CreateFromFolder(
        dir / "old.cab", dir / "src", nullptr,
        [&](uint64_t size) {
            sizes.push_back(size);
            return false;
        },
        &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_EQ(ReadFile(dir / "old.cab"), "an older cabinet");
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{"./all.cab", "./old.cab", "./src", "./src/a.bin",
                                        "./src/b.bin", "./src/c.bin"}));
}

TEST(Cab, HostileMemberNamesRefuseTheWholeCabinetWithNothingWritten) {
    const char* hostile[] = {
        "..\\x.txt", "a\\..\\..\\b.txt", "C:\\x.txt", "\\x.txt", "/x.txt", "a\\\\b.txt",
        "..",        "a/../../b.txt",    "c:x.txt",   "."};
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        TempFolder dir;
        std::string cabPath = dir / "evil.cab";
        WriteRawCabinet(cabPath, {{"fine.txt", "fine"}, {name, "evil"}});
        std::string out = dir / "deep/out";
        mkdir((dir / "deep").c_str(), 0755);
        EXPECT_FALSE(cab::Extract(cabPath, out));
        EXPECT_FALSE(cab::CheckArchive(cabPath));
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"./deep", "./evil.cab"}));
    }
    for (const char* fine : {"a..b.txt", "dir\\a..b", "x\\y\\z.txt"}) {
        EXPECT_TRUE(cab::IsSafeMemberName(fine)) << fine;
    }
}

TEST(Cab, NeverWritesThroughALinkInTheTargetFolder) {
    TempFolder dir;
    std::string outside = dir / "outside";
    mkdir(outside.c_str(), 0755);
    WriteFile(outside + "/victim.txt", "original");
    std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    symlink((outside + "/victim.txt").c_str(), (out + "/victim.txt").c_str());
    symlink(outside.c_str(), (out + "/sub").c_str());

    WriteRawCabinet(dir / "a.cab", {{"victim.txt", "new"}});
    ASSERT_TRUE(cab::Extract(dir / "a.cab", out));
    EXPECT_EQ(ReadFile(outside + "/victim.txt"), "original");
    EXPECT_EQ(ReadFile(out + "/victim.txt"), "new") << "the link is replaced by the file";

    WriteRawCabinet(dir / "b.cab", {{"sub\\planted.txt", "x"}});
    EXPECT_FALSE(cab::Extract(dir / "b.cab", out));
    EXPECT_NE(access((outside + "/planted.txt").c_str(), F_OK), 0);
}

TEST(Cab, DamagedOrForeignFilesAreNotCabinets) {
    TempFolder dir;
    mkdir((dir / "src").c_str(), 0755);
    WriteFile(dir / "src/a.txt", std::string(50000, 'a'));
    ASSERT_TRUE(cab::CreateFromFolder(dir / "good.cab", dir / "src"));
    std::string good = ReadFile(dir / "good.cab");
    WriteFile(dir / "cut.cab", good.substr(0, good.size() / 2));
    WriteFile(dir / "text.cab", "hello, not a cabinet");
    EXPECT_TRUE(cab::HasCabinetSignature(dir / "good.cab"));
    EXPECT_FALSE(cab::HasCabinetSignature(dir / "text.cab"));
    for (const char* name : {"cut.cab", "text.cab", "missing.cab"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(cab::CheckArchive(dir / name));
        EXPECT_FALSE(cab::Extract(dir / name, dir / "out"));
    }
    EXPECT_FALSE(cab::CreateFromFolder(dir / "x.cab", dir / "no-such-folder"));
}

// Rewrites the file table of a cabinet in place: each member's range in its
// folder's data (what a hostile sender can set freely).
void PatchFileTable(const std::string& cabPath,
                    const std::function<void(size_t member, uint32_t& offset, uint32_t& size)>& f) {
    std::string bytes = ReadFile(cabPath);
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    size_t at = le32(16);
    const uint16_t files = uint16_t(uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8);
    for (size_t i = 0; i < files; ++i) {
        uint32_t size = le32(at);
        uint32_t offset = le32(at + 4);
        f(i, offset, size);
        std::memcpy(bytes.data() + at, &size, 4);
        std::memcpy(bytes.data() + at + 4, &offset, 4);
        at = bytes.find('\0', at + 16) + 1;
    }
    WriteFile(cabPath, bytes);
}

std::vector<std::pair<std::string, std::string>> Zeros(int members, size_t bytes) {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < members; ++i) {
        list.emplace_back("m" + std::to_string(i) + ".bin", std::string(bytes, '\0'));
    }
    return list;
}

std::vector<std::string>& LoggedLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Cabinets that unpack to far more than they hold: refused with a log line
// before anything is written, the target folder included.
class CabinetSizeCap : public testing::Test {
protected:
    CabinetSizeCap() {
        LoggedLines().clear();
        os::SetLogSink(
            [](os::LogLevel, const std::string& line) { LoggedLines().push_back(line); });
        ResetDataFolderCacheForTest();
        GetDataFolder(data, 4096, true);
    }
    ~CabinetSizeCap() override {
        os::SetLogSink(nullptr);
        ResetDataFolderCacheForTest();
    }
    bool Logged(const std::string& text) const {
        return std::any_of(LoggedLines().begin(), LoggedLines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    testsupport::ScopedTestEnvironment env;
    std::string data;
    TempFolder dir;
};

TEST_F(CabinetSizeCap, MembersThatShareTheirDataAreRefused) {
    // 32 members of 64 KiB made to name the whole 2 MiB of data each: a
    // cabinet of a few kilobytes that would write 64 MiB and decode its
    // data 32 times.
    const std::string cabPath = dir / "shared.cab";
    WriteRawCabinet(cabPath, Zeros(32, 64 << 10));
    PatchFileTable(cabPath, [](size_t, uint32_t& offset, uint32_t& size) {
        offset = 0;
        size = 2 << 20;
    });
    ASSERT_LT(ReadFile(cabPath).size(), 64u << 10);
    EXPECT_FALSE(cab::CheckArchive(cabPath));
    EXPECT_FALSE(cab::Extract(cabPath, dir / "out"));
    EXPECT_FALSE(os::PathExists(dir / "out"));
    EXPECT_TRUE(Logged("is refused: its members overlap in its data"));
}

TEST_F(CabinetSizeCap, CabinetIniBoundsEachMemberAndTheWhole) {
    struct Case {
        const char* name;
        const char* settings;  // Cabinet.ini, none when null
        std::vector<std::pair<std::string, std::string>> members;
        std::function<void(size_t, uint32_t&, uint32_t&)> patch;
        const char* logged;  // null: it unpacks
    };
    const Case cases[] = {
        {"a member over MaxFileMB", "[Unpack]\r\nMaxFileMB=1\r\n", Zeros(1, 4 << 20), nullptr,
         "would unpack to 4194304 bytes, over the limit of 1048576 bytes ([Unpack] MaxFileMB in "
         "Cabinet.ini)"},
        {"members over MaxTotalMB", "[Unpack]\r\nMaxTotalMB=3\r\n", Zeros(4, 1 << 20), nullptr,
         "its members would unpack to 4194304 bytes, over the limit of 3145728 bytes ([Unpack] "
         "MaxTotalMB in Cabinet.ini)"},
        {"a member far into its data", "[Unpack]\r\nMaxTotalMB=1\r\n", Zeros(1, 1000),
         [](size_t, uint32_t& offset, uint32_t&) { offset = 3 << 20; },
         "its data would unpack to 3146728 bytes, over the limit of 1048576 bytes"},
        {"the defaults", nullptr, Zeros(4, 1 << 20), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines().clear();
        ::unlink((data + "/Cabinet.ini").c_str());
        if (c.settings) {
            WriteFile(data + "/Cabinet.ini", c.settings);
        }
        const std::string cabPath = dir / "big.cab";
        WriteRawCabinet(cabPath, c.members);
        if (c.patch) {
            PatchFileTable(cabPath, c.patch);
        }
        const std::string out = dir / "out";
        EXPECT_EQ(cab::CheckArchive(cabPath), c.logged == nullptr);
        EXPECT_EQ(cab::Extract(cabPath, out), c.logged == nullptr);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged));
            EXPECT_FALSE(os::PathExists(out));
        } else {
            EXPECT_EQ(Entries(out).size(), c.members.size());
        }
        os::RemoveTree(out, dir.Path());
    }
}

// Many folders may claim the same data blocks, and folders may hold no
// member: the header check follows only the folders with members, reads each
// block header once and refuses runs that overlap, so it never reads more
// than one block header per 8 bytes of the file.
TEST_F(CabinetSizeCap, TheHeaderCheckReadsEachDataBlockAtMostOnce) {
    using craftedcab::Shape;
    using craftedcab::SharedRun;
    struct Case {
        const char* name;
        Shape shape;
        const char* logged;  // null: the check passes
        uint64_t reads;      // block headers read
    };
    const Case cases[] = {
        {"256 folders claim one run of 65,535 blocks, half of them hold a member",
         SharedRun(256, 65535, 128), "the data blocks of its folders overlap", 0},
        {"256 folders claim one run, one holds a member", SharedRun(256, 65535, 1), nullptr, 65535},
        {"4,096 folders claim one run of 4,096 blocks, none holds a member",
         SharedRun(4096, 4096, 0), nullptr, 0},
        {"a run starts inside another", Shape{150, {{0, 100}, {50, 100}}, {0, 1}},
         "the data blocks of its folders overlap", 50},
        {"runs one after the other", Shape{200, {{0, 100}, {100, 100}}, {1, 0}}, nullptr, 200},
        {"a run claims more blocks than the file holds", Shape{100, {{0, 200}}, {0}},
         "its data is cut off or does not hold its members", 100},
        {"a folder without members claims part of another's run",
         Shape{100, {{0, 100}, {0, 50}}, {0}}, nullptr, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines().clear();
        const std::string cabPath = dir / "crafted.cab";
        const std::string bytes = craftedcab::Write(c.shape);
        WriteFile(cabPath, bytes);
        EXPECT_EQ(cab::CheckArchive(cabPath), c.logged == nullptr);
        EXPECT_EQ(cab::BlockHeadersReadByLastCheck(), c.reads);
        EXPECT_LE(cab::BlockHeadersReadByLastCheck(), bytes.size() / 8);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged));
        }
    }
}

}  // namespace

namespace {

// Members that cannot all take their places: refused, or failed, with the
// target folder exactly as it was and no temporary folder left beside it.
TEST(Cab, AnUnpackThatCannotFinishLeavesTheTargetAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        bool checkPasses;  // the headers alone cannot tell
    };
    const Case cases[] = {
        {"a member is a file where another needs a folder",
         {{"d1.txt", "one"}, {"xa", "file"}, {"xa\\yy", "inside"}},
         false},
        {"the same the other way round",
         {{"xa\\yy", "inside"}, {"d1.txt", "one"}, {"xa", "file"}},
         false},
        {"a member where the target holds a folder", {{"d1.txt", "one"}, {"old", "file"}}, true},
        {"names that sort between a folder's and its members'",
         {{"xa", "file"}, {"xa b", "b"}, {"xa.txt", "t"}, {"xa\\yy", "inside"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string cabPath = dir / "clash.cab";
        WriteRawCabinet(cabPath, c.members);
        const std::string out = dir / "out";
        mkdir(out.c_str(), 0755);
        mkdir((out + "/old").c_str(), 0755);
        WriteFile(out + "/old/kept.txt", "kept");
        EXPECT_EQ(cab::CheckArchive(cabPath), c.checkPasses);
        EXPECT_FALSE(cab::Extract(cabPath, out));
        EXPECT_EQ(
            Entries(dir.Path()),
            (std::vector<std::string>{"./clash.cab", "./out", "./out/old", "./out/old/kept.txt"}));
    }
    EXPECT_TRUE(cab::IsSafeMemberName("xa\\yy"));
}

// Empty members come out as empty files, also those at the offset of a
// member that ends in a later data block (which libgcab would reach by
// decoding the folder again).
TEST(Cab, EmptyMembersAreUnpackedBesideTheMembersAtTheirOffset) {
    TempFolder dir;
    std::vector<craftedcab::StoredMember> members = craftedcab::EmptyMembersBesideEach(3);
    members.push_back({"sub\\empty", 6, 0});
    WriteFile(dir / "e.cab", craftedcab::WriteStored(members, 6, 1));
    const std::string out = dir / "out";
    ASSERT_TRUE(cab::Extract(dir / "e.cab", out));
    for (const craftedcab::StoredMember& m : members) {
        std::string name = m.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        EXPECT_EQ(ReadFile(out + "/" + name), std::string(m.size, 'x')) << name;
    }
    EXPECT_EQ(Entries(out).size(), members.size() + 1);
}

TEST(Cab, UnpackingIntoAFolderWithOtherFilesAddsAndReplacesOnly) {
    TempFolder dir;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    mkdir((out + "/sub").c_str(), 0755);
    WriteFile(out + "/own.txt", "own");
    WriteFile(out + "/sub/a.txt", "old a");
    WriteRawCabinet(dir / "a.cab", {{"sub\\a.txt", "new a"}, {"sub\\deep\\b.txt", "b"}});
    ASSERT_TRUE(cab::Extract(dir / "a.cab", out));
    EXPECT_EQ(ReadFile(out + "/sub/a.txt"), "new a");
    EXPECT_EQ(
        Entries(dir.Path()),
        (std::vector<std::string>{"./a.cab", "./out", "./out/own.txt", "./out/sub",
                                  "./out/sub/a.txt", "./out/sub/deep", "./out/sub/deep/b.txt"}));
}

}  // namespace

namespace {

// What an unpack cut short by kill -9 leaves: a process makes its stage
// beside the target, fills it and dies without removing it.
bool UnpackKilledAfterStaging(const std::string& target) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string stage = cab::MakeStageBeside(target);
        if (!stage.empty()) {
            WriteFile(stage + "/0", std::string(4096, 'x'));
        }
        _exit(stage.empty() ? 1 : 0);
    }
    int status = -1;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The next unpack beside a target removes the stages of writers that are
// gone, its own target's and others', and only those: a stage named for a
// running process stays, as does one of the older form (no writer named)
// until it has been untouched for a day.
TEST(Cab, TheNextUnpackRemovesTheStagesOfKilledUnpacks) {
    TempFolder dir;
    const std::string out = dir / "out";
    // The second killed unpack already removes the first one's stage.
    ASSERT_TRUE(UnpackKilledAfterStaging(out));
    ASSERT_TRUE(UnpackKilledAfterStaging(dir / "other"));
    const std::vector<std::string> left = testsupport::ListFolder(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".other.unpack-", 0), 0u) << left[0];

    const std::string dead = std::to_string(testsupport::EndedProcess());
    const std::string own = std::to_string(getpid());
    const std::string live = std::to_string(getppid());
    const std::vector<std::string> removed = {
        ".out.unpack-" + dead + "-Ab12Cd",
        ".out.unpack-" + own + "-Ab12Cd",  // left by an earlier process of this number
        ".out.unpack-OldOne",              // the older form, untouched for two days
    };
    const std::vector<std::string> kept = {
        ".out.unpack-" + live + "-Ab12Cd", ".out.unpack-Recent",
        ".out.unpack-" + dead + "-Ab12C",  // not a stage's name
    };
    for (const std::string& name : removed) {
        ASSERT_EQ(mkdir((dir / name).c_str(), 0700), 0) << name;
        WriteFile(dir / (name + "/0"), "stale");
    }
    for (const std::string& name : kept) {
        ASSERT_EQ(mkdir((dir / name).c_str(), 0700), 0) << name;
    }
    const struct timeval twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0},
                                          {time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(utimes((dir / ".out.unpack-OldOne").c_str(), twoDaysAgo), 0);

    WriteRawCabinet(dir / "a.cab", {{"a.txt", "a"}});
    ASSERT_TRUE(cab::Extract(dir / "a.cab", out));
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"a.cab", "out"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), expected);
    EXPECT_EQ(ReadFile(out + "/a.txt"), "a");
}

// A missing or empty target takes the whole tree with one rename (a crash
// leaves it as it was or complete); an empty one keeps its mode.
TEST(Cab, AnEmptyOrMissingTargetTakesTheWholeTreeAtOnce) {
    TempFolder dir;
    WriteRawCabinet(dir / "a.cab", {{"a.txt", "a"}, {"sub\\b.txt", "b"}});
    const std::string empty = dir / "empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    ASSERT_EQ(chmod(empty.c_str(), 0751), 0);
    struct stat before {};
    ASSERT_EQ(stat(empty.c_str(), &before), 0);
    for (const std::string& target : {empty, dir / "missing"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(cab::Extract(dir / "a.cab", target));
        EXPECT_EQ(ReadFile(target + "/sub/b.txt"), "b");
    }
    struct stat after {};
    ASSERT_EQ(stat(empty.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the tree was renamed into its place";
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()),
              (std::vector<std::string>{"a.cab", "empty", "missing"}));
}

// A target that is a link unpacks where the link points, on another file
// system too (a stage beside the link would make every rename fail with
// EXDEV): here /dev/shm where it is a file system of its own. The link
// stays a link and no stage is left on either side.
TEST(Cab, ALinkedTargetUnpacksWhereItPoints) {
    TempFolder dir;
    const bool shm = os::IsFolder("/dev/shm") && access("/dev/shm", W_OK) == 0;
    if (shm) {
        // Outside the test's own folder: what a killed run left goes first.
        testsupport::RemoveFoldersOfEndedProcesses("/dev/shm", "cab-linked");
    }
    TempFolder elsewhere(shm ? "/dev/shm" : dir.Path(), "cab-linked");
    WriteRawCabinet(dir / "a.cab", {{"a.txt", "a"}, {"sub\\b.txt", "b"}});
    struct stat here {};
    struct stat there {};
    ASSERT_EQ(stat(dir.Path().c_str(), &here), 0);
    ASSERT_EQ(stat(elsewhere.Path().c_str(), &there), 0);
    std::cout << "[ INFO ] the linked folder is on "
              << (here.st_dev == there.st_dev ? "the same" : "another") << " file system\n";
    struct Case {
        const char* what;
        const char* name;     // of the link in dir and of its folder elsewhere
        bool filled;          // the target holds a file already
        const char* spelled;  // the link as the caller names it
    };
    const Case cases[] = {
        {"an empty folder", "empty", false, "empty"},
        {"a folder with files", "full", true, "full/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = elsewhere / c.name;
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        if (c.filled) {
            WriteFile(target + "/own.txt", "own");
        }
        ASSERT_EQ(symlink(target.c_str(), (dir / c.name).c_str()), 0);
        ASSERT_TRUE(cab::Extract(dir / "a.cab", dir / c.spelled));
        EXPECT_TRUE(os::IsSymlink(dir / c.name));
        EXPECT_EQ(ReadFile(target + "/sub/b.txt"), "b");
        EXPECT_EQ(os::PathExists(target + "/own.txt"), c.filled);
    }
    EXPECT_EQ(testsupport::ListFolder(dir.Path()),
              (std::vector<std::string>{"a.cab", "empty", "full"}));
    EXPECT_EQ(testsupport::ListFolder(elsewhere.Path()),
              (std::vector<std::string>{"empty", "full"}));
}

// A target that is a mount point: beside it is another file system, so the
// stage goes inside it. Shown in a mount namespace of a child of its own
// (root, or a user namespace, needed; skipped without).
TEST(Cab, AMountPointUnpacksThroughAStageInsideIt) {
    TempFolder dir;
    WriteRawCabinet(dir / "a.cab", {{"a.txt", "a"}, {"sub\\b.txt", "b"}});
    const std::string mountPoint = dir / "mnt";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m") != 0) {
            _exit(2);
        }
        WriteFile(mountPoint + "/own.txt", "own");
        const bool ok =
            cab::Extract(dir / "a.cab", mountPoint) && ReadFile(mountPoint + "/sub/b.txt") == "b" &&
            testsupport::ListFolder(mountPoint) ==
                std::vector<std::string>{"a.txt", "own.txt", "sub"} &&
            testsupport::ListFolder(dir.Path()) == std::vector<std::string>{"a.cab", "mnt"};
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "no mount namespace for this test";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
