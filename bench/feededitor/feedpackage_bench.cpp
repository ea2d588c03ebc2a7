// Timed save and load of a feed package whose theme has an Images folder of
// 50 files, 20 MB in all (random bytes, incompressible as pictures are).
//
//   feedpackage_bench [work folder]      (default: $TMPDIR or /tmp)
//
// Each save and each load runs in a child process. The child prepares
// everything, resets its peak resident size (/proc/self/clear_refs), runs the
// one operation and reports the time and how far the peak rose above the
// resident size it started from. The best of three runs is printed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "archive/log.h"
#include "feedshared/feedpackage.h"
#include "os/fileio.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kImageCount = 50;
constexpr size_t kImageBytes = 400 * 1000;  // 50 x 400 kB = 20 MB

struct Result {
    double seconds = 0;
    long peakRiseKb = 0;
    bool ok = false;
};

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

void MakeTheme(const std::string& data) {
    const std::string theme = data + "/RSSThemes/Big";
    CreateFolderPath(theme + "/Css");
    CreateFolderPath(theme + "/Images");
    WriteFile(theme + "/themes.html", "<html>\n<body>\n</body>\n</html>\n");
    WriteFile(theme + "/Css/style.css", ".HeaderOpa{\nfont-size: 20px;\n}\n");
    WriteFile(theme + "/Css/theme.css", ".HeaderOpa{\nfont-size: 20px;\n}\n");
    std::mt19937_64 rng(32);
    std::string bytes(kImageBytes, '\0');
    for (int i = 0; i < kImageCount; ++i) {
        for (char& c : bytes) {
            c = char(rng());
        }
        WriteFile(theme + "/Images/picture" + std::to_string(i) + ".jpg", bytes);
    }
}

// Runs `operation` in a child and reads back its result through a pipe.
template <typename Operation>
Result InChild(Operation operation) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        Result r = operation();
        (void)!write(pipeFds[1], &r, sizeof r);
        _exit(0);
    }
    close(pipeFds[1]);
    Result r;
    if (read(pipeFds[0], &r, sizeof r) != ssize_t(sizeof r)) {
        r.ok = false;
    }
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

template <typename Run>
Result Measure(Run run) {
    testsupport::ResetResidentPeak();
    const long before = testsupport::ProcessStatusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    Result r;
    r.ok = run();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakRiseKb = testsupport::ProcessStatusKb("VmHWM:") - before;
    return r;
}

Result Best(Result a, const Result& b) {
    if (!a.ok || (b.ok && b.seconds < a.seconds)) {
        a.seconds = b.seconds;
        a.ok = b.ok;
    }
    a.peakRiseKb = std::max(a.peakRiseKb, b.peakRiseKb);
    return a;
}

void Print(const char* what, const Result& r) {
    std::printf("%-6s %s  %.3f s  peak RSS +%.2f MiB over the start\n", what,
                r.ok ? "ok    " : "FAILED", r.seconds, double(r.peakRiseKb) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
    std::string pattern = base + "/feedbench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    feed::FeedFolders folders{root + "/data", root + "/program"};
    CreateFolderPath(folders.programFolder);
    MakeTheme(folders.dataFolder);
    const std::string package = root + "/Big.tkp";
    std::printf("theme Images folder: %d files, %.1f MB\n", kImageCount,
                kImageCount * double(kImageBytes) / 1e6);

    Result save, load;
    for (int run = 0; run < 3; ++run) {
        save = Best(save, InChild([&] {
                        CLog log;
                        log.SetFilePath(root + "/bench.log");
                        feed::FeedSettings s;
                        feed::SetDefaults(s, "Arial", "Arial", folders.programFolder);
                        s.m_strFeedUrl = "http://example.com/rss";
                        s.m_strThemeName = "Big";
                        return Measure([&] {
                            return feed::WritePackage(s, feed::ConfigWriter::kFrame, package,
                                                      folders, log);
                        });
                    }));
        load = Best(load, InChild([&] {
                        CLog log;
                        log.SetFilePath(root + "/bench.log");
                        feed::FeedSettings s;
                        feed::SetDefaults(s, "Arial", "Arial", folders.programFolder);
                        return Measure([&] {
                            return feed::LoadPackage(s, package, folders, log) ==
                                   feed::LoadResult::kBasic;
                        });
                    }));
    }
    std::printf("package: %.1f MB\n", double(os::FileSize(package)) / 1e6);
    Print("save", save);
    Print("load", load);
    os::RemoveTree(root, base);
    return save.ok && load.ok ? 0 : 1;
}
