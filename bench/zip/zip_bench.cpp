// Timed comparison of our zip writer and reader with the common tools, on a
// mixed corpus generated at run time: text (compressible) and packed images
// (random bytes, incompressible), about half each, with a few large entries.
//
//   zip_bench [work folder] [corpus MB]      (defaults: $TMPDIR or /tmp, 200)
//
// Writers: ours (raw deflate level 8), `zip -8`, python's zipfile at level 8.
// Readers: ours and `unzip`, both extracting the archive our writer made.
// Each run happens in a child process, so its peak RSS is its own; the best
// of two runs is reported. MB are 10^6 bytes of uncompressed data.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/zipreader.h"
#include "archive/zipwriter.h"
#include "bench/support/childrun.h"
#include "bench/support/smoke.h"
#include "os/fileio.h"

namespace {

// Generates a corpus in a fresh work folder, packs it with three writers, unpacks our archive with
// two readers and prints a table row for each. The readers depend on the archive left by our
// writer, and the comparison with the corpus depends on our reader's first output folder, so the
// order of the steps in main() matters. Work to be measured is passed as a function that runs in a
// child and reports failure through its exit code. The File list made with the corpus tells our
// writer and the python script what to pack. The last part repeats our own writing and reading on
// a single entry to relate memory to entry size.
struct File {
    std::string name;  // relative to the corpus folder
    uint64_t size;
};

using benchsupport::RunChild;
using Result = benchsupport::ChildResult;

// The bare name is the fallback; execlp() then searches PATH for it, which it doesn't do for a
// name with a slash.
std::string Python() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Writes exactly `size` bytes in pieces of at most 1 MiB, so large files need little memory:
// 3,000,000 bytes go out as 1,048,576 twice and then 902,848. `fill` has to leave at least n bytes
// in the chunk, because n bytes are read from it. A file that can't be opened ends the whole
// program.
void WriteChunked(const std::string& path, uint64_t size,
                  const std::function<void(std::string&, size_t)>& fill) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string chunk;
    for (uint64_t done = 0; done < size;) {
        size_t n = size_t(std::min<uint64_t>(1 << 20, size - done));
        fill(chunk, n);
        std::fwrite(chunk.data(), 1, n, f);
        done += n;
    }
    std::fclose(f);
}

// Text: lines of words drawn from a vocabulary with a skewed frequency, as
// feed and page text is.
std::vector<File> MakeCorpus(const std::string& root, uint64_t totalBytes) {
    // The fixed seed gives the same corpus for the same size in each run with the same standard
    // library, so figures can be compared.
    std::mt19937_64 rng(20261214);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        int len = 2 + int(rng() % 9);
        for (int k = 0; k < len; ++k) {
            w.push_back(char('a' + rng() % 26));
        }
        vocabulary.push_back(w);
    }
    auto text = [&](std::string& out, size_t n) {
        out.clear();
        std::uniform_real_distribution<double> u(0, 1);
        int words = 0;
        while (out.size() < n) {
            double x = u(rng);
            // Cubing x favours the front of the vocabulary: x = 0.5 gives 0.125 * 5000 = 625, so
            // half of the words come from the first 625 entries. As x stays below 1, the index
            // stays below 5000.
            out += vocabulary[size_t(x * x * x * double(vocabulary.size()))];
            out += (++words % 12 == 0) ? '\n' : ' ';
        }
        // The loop stops at or past n; this cuts the last word to hit the size exactly.
        out.resize(n);
    };
    auto random = [&](std::string& out, size_t n) {
        out.resize(n);
        // Fills eight bytes at a time and stops when fewer than eight are left, which keeps the
        // copy inside the string. A tail of up to seven bytes stays as resize() left it.
        for (size_t i = 0; i + 8 <= n; i += 8) {
            uint64_t v = rng();
            std::memcpy(&out[i], &v, 8);
        }
    };
    mkdir((root + "/text").c_str(), 0755);
    mkdir((root + "/images").c_str(), 0755);
    std::vector<File> files;
    const uint64_t half = totalBytes / 2;
    // One large entry of each kind, then many smaller ones.
    const uint64_t textSizes[] = {8000, 64000, 300000, 1000000, 3000000};
    const uint64_t imageSizes[] = {30000, 200000, 800000, 2000000};
    uint64_t done = 0;
    for (int i = 0; done < half; ++i) {
        // The first text takes a third of the half, the others cycle through the sizes, and the
        // last is cut so that the sum is exact. For 2 MB in all, that is 333,333, then 64,000,
        // 300,000 and a 1,000,000 cut to 302,667.
        uint64_t size = i == 0 ? half / 3 : textSizes[i % 5];
        size = std::min(size, half - done);
        File f{"text/article-" + std::to_string(i) + ".txt", size};
        WriteChunked(root + "/" + f.name, size, text);
        files.push_back(f);
        done += size;
    }
    done = 0;
    // Counting up to totalBytes - half, not half, gives the images the odd byte of an uneven
    // total.
    for (int i = 0; done < totalBytes - half; ++i) {
        uint64_t size = i == 0 ? half / 4 : imageSizes[i % 4];
        size = std::min(size, totalBytes - half - done);
        File f{"images/photo-" + std::to_string(i) + ".jpg", size};
        WriteChunked(root + "/" + f.name, size, random);
        files.push_back(f);
        done += size;
    }
    return files;
}

// Runs a program in a child with `folder` as its working directory, so the directory of the
// benchmark itself doesn't change. Taking argv by value gives execvp() the writable strings it
// asks for.
Result RunCommand(const std::string& folder, std::vector<std::string> argv) {
    return RunChild([&] {
        if (chdir(folder.c_str()) != 0) {
            return 126;
        }
        int null = open("/dev/null", O_WRONLY);
        // Drops the program's normal output, which would land in the table; its error messages
        // still show.
        dup2(null, 1);
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp() failed, as on success it doesn't return. 126 and 127 follow the
        // shell's codes for a command that can't be run or isn't found.
        return 127;
    });
}

uint64_t SizeOf(const std::string& path) {
    // A negative size counts as 0. Converted directly, -1 would become a huge unsigned number and
    // spoil the ratio.
    return uint64_t(std::max<int64_t>(0, os::FileSize(path)));
}

// The return value becomes the child's exit code and names the step that failed: 1 for creating, 2
// for adding, 3 for closing.
int WriteOurs(const std::string& corpus, const std::vector<File>& files, const std::string& zip) {
    ZipArchiveHandle* h = CreateZipArchive(zip);
    if (!h) {
        return 1;
    }
    for (const File& f : files) {
        if (AddZipArchiveItem(h, f.name, corpus + "/" + f.name) != kZipOk) {
            return 2;
        }
    }
    return CloseZipArchive(h) == kZipOk ? 0 : 3;
}

int ExtractOurs(const std::string& zip, const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    ZipArchiveHandle* h = OpenZipArchive(zip, folder);
    if (!h) {
        return 2;
    }
    ZipArchiveItem item;
    // Index -1 asks for the archive itself and puts the number of entries in item.index. It is
    // copied out before the loop, which reuses the item.
    GetZipArchiveItem(h, -1, &item);
    const int count = item.index;
    for (int i = 0; i < count; ++i) {
        if (GetZipArchiveItem(h, i, &item) != kZipOk ||
            ExtractZipArchiveItem(h, i, item.name) != kZipOk) {
            return 3;
        }
    }
    return CloseZipArchive(h);
}

void Header(const char* what, const char* ratio) {
    std::printf("| %-26s | %8s | %9s | %6s | %11s |\n", what, "MB/s", "time", ratio, "peak RSS");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(10, '-').c_str(),
                std::string(11, '-').c_str(), std::string(8, '-').c_str(),
                std::string(13, '-').c_str());
}

// The speed is uncompressed data over time: 200 MB in 4 s prints 50.0. An archive of 110 MB then
// has the ratio 0.550; archiveBytes of 0 leaves that column blank, as for the readers. Peak memory
// is in units of 1024 KB, unlike the data's MB.
void Row(const char* what, const Result& r, uint64_t bytes, uint64_t archiveBytes) {
    char ratio[16] = "";
    if (archiveBytes) {
        std::snprintf(ratio, sizeof ratio, "%6.3f", double(archiveBytes) / double(bytes));
    }
    std::printf("| %-26s | %8.1f | %7.2f s | %6s | %8.1f MB |\n", what,
                double(bytes) / 1e6 / r.seconds, r.seconds, ratio, double(r.peakKb) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const uint64_t megabytes =
        argc > 2 ? std::strtoull(argv[2], nullptr, 10) : benchsupport::SmokeOr<uint64_t>(200, 2);
    const uint64_t total = megabytes * 1000000;
    const int repeats = 2;

    std::string work = base + "/zip-bench-XXXXXX";
    // mkdtemp() replaces the X's in place, so `work` holds the real folder name from here on.
    if (!mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string corpus = work + "/corpus";
    mkdir(corpus.c_str(), 0755);
    std::printf("generating a %llu MB corpus in %s\n", (unsigned long long)megabytes, work.c_str());
    const std::vector<File> files = MakeCorpus(corpus, total);
    std::printf("%zu files\n\n", files.size());

    const std::string ours = work + "/ours.zip";
    const std::string zip8 = work + "/zip8.zip";
    const std::string py8 = work + "/python8.zip";
    std::string listing;
    for (const File& f : files) {
        listing += f.name + "\n";
    }
    // The script splits its input at white space, which works because the generated names contain
    // none.
    const std::string pyScript =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=8) as z:\n"
        "    for name in sys.stdin.read().split():\n"
        "        z.write(name, name)\n";
    const std::string listPath = work + "/files.txt";
    if (FILE* f = std::fopen(listPath.c_str(), "w")) {
        std::fputs(listing.c_str(), f);
        std::fclose(f);
    }

    Header("writer", "ratio");
    Result r = benchsupport::BestChildRun(repeats, [&] { return WriteOurs(corpus, files, ours); });
    Row("ours (zlib level 8)", r, total, SizeOf(ours));
    r = benchsupport::BestRun(repeats, [&] {
        // zip updates an archive that already exists, so without this the second run would time an
        // update. It happens in the parent, outside the measured child.
        unlink(zip8.c_str());
        return RunCommand(corpus, {"zip", "-q", "-8", "-r", zip8, "text", "images"});
    });
    Row("zip -8", r, total, SizeOf(zip8));
    r = benchsupport::BestRun(repeats, [&] {
        return RunChild([&] {
            // The reopened stdin survives the exec and feeds the name list to the script; the
            // names are relative, hence the change to the corpus folder first.
            if (chdir(corpus.c_str()) != 0 || !freopen(listPath.c_str(), "r", stdin)) {
                return 126;
            }
            std::string py = Python();
            execlp(py.c_str(), py.c_str(), "-c", pyScript.c_str(), py8.c_str(), nullptr);
            return 127;
        });
    });
    Row("python zipfile level 8", r, total, SizeOf(py8));

    std::printf("\n");
    Header("reader (ours.zip)", "");
    int round = 0;
    r = benchsupport::BestRun(repeats, [&] {
        // The counter goes up in the parent, since a change made in the child would be lost. Each
        // run gets a new folder, and the first is out-ours-0, which the comparison below relies
        // on.
        std::string out = work + "/out-ours-" + std::to_string(round++);
        return RunChild([&] { return ExtractOurs(ours, out); });
    });
    Row("ours", r, total, 0);
    r = benchsupport::BestRun(repeats, [&] {
        std::string out = work + "/out-unzip-" + std::to_string(round++);
        return RunCommand(work, {"unzip", "-q", "-o", ours, "-d", out});
    });
    Row("unzip", r, total, 0);

    // What we extracted is what went in.
    Result same = RunCommand(work, {"diff", "-rq", corpus, work + "/out-ours-0"});
    std::printf("\nextracted tree equals the corpus: %s\n", same.status == 0 ? "yes" : "NO");

    // Peak memory against entry size: one entry of 1 MB, then of 32 MB.
    std::printf("\npeak RSS by entry size (ours, one text entry):\n");
    for (uint64_t size : {uint64_t(1000000), uint64_t(32000000)}) {
        const std::string one = work + "/one.zip";
        const std::vector<File> single = {{"text/article-0.txt", size}};
        std::string big = corpus + "/text/article-0.txt";
        // The first text is a sixth of the corpus, so the 32 MB step needs at least 192 MB; a 2 MB
        // smoke run, with 333,333 bytes there, skips both sizes.
        if (SizeOf(big) < size) {
            continue;
        }
        std::string cut = work + "/single";
        mkdir(cut.c_str(), 0755);
        mkdir((cut + "/text").c_str(), 0755);
        // The redirection needs a shell. It also overwrites the file of the smaller size, so the
        // folder can be used for both rounds.
        RunCommand(work, {"sh", "-c",
                          "head -c " + std::to_string(size) + " '" + big + "' > '" + cut +
                              "/text/article-0.txt'"});
        Result w = RunChild([&] { return WriteOurs(cut, single, one); });
        Result x = RunChild([&] { return ExtractOurs(one, work + "/single-out"); });
        std::printf("  %3llu MB entry: write %.1f MB, extract %.1f MB\n",
                    (unsigned long long)(size / 1000000), double(w.peakKb) / 1024,
                    double(x.peakKb) / 1024);
    }

    os::RemoveTree(work, base);
    // Only the comparison decides the exit code; a tool that failed or isn't installed doesn't
    // change it.
    return same.status == 0 ? 0 : 1;
}
