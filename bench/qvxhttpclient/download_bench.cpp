// A 200 MB file fetched over loopback from the test server: our download
// call (body to a temporary file, fsync, rename) against the curl program
// writing the same file, alone and followed by an fsync of what it wrote.
// The target folder is the first argument (default: a new folder in /tmp);
// on a tmpfs folder such as /dev/shm the fsync costs nothing, which shows
// the transfer alone. Prints the best of three runs of each, in seconds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace {

const size_t kFileBytes = benchsupport::SmokeOr<size_t>(200u << 20, 1u << 20);
const int kRuns = benchsupport::SmokeOr(3, 1);

double BestSeconds(const std::function<bool()>& run) {
    double best = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(1);
        }
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        if (i == 0 || d.count() < best) {
            best = d.count();
        }
    }
    return best;
}

bool WriteBody(const std::string& path) {
    std::vector<unsigned char> block(1u << 20);
    uint32_t x = 2463534242u;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < kFileBytes; done += block.size()) {
        for (unsigned char& b : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        ok = os::WriteAll(fd, block.data(), block.size());
    }
    return ::close(fd) == 0 && ok;
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    char served[] = "/tmp/download-bench-XXXXXX";
    if (!::mkdtemp(served)) {
        return 1;
    }
    std::string targetDir = argc > 1 ? argv[1] : std::string(served);
    const std::string body = std::string(served) + "/body.bin";
    const std::string target = targetDir + "/fetched-" + std::to_string(::getpid()) + ".bin";
    if (!WriteBody(body)) {
        std::fprintf(stderr, "cannot write %s\n", body.c_str());
        return 1;
    }
    fakes::FakeHttpd server(served);
    if (!server.Start()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const std::string url = server.Url("/body.bin");
    auto ours = [&] {
        QVXHTTP_OPTIONS options;
        options.maxBytes = kFileBytes;
        options.totalTimeoutMs = 0;
        const bool ok =
            QVXHTTP_DownloadFileEx(nullptr, url.c_str(), target.c_str(), &options) == QVXHTTP_OK;
        struct stat st {};
        return ok && ::stat(target.c_str(), &st) == 0 && size_t(st.st_size) == kFileBytes;
    };
    const std::string curl = "curl -s -f -o '" + target + "' '" + url + "'";
    auto theirs = [&] { return std::system(curl.c_str()) == 0; };
    auto theirsSynced = [&] { return theirs() && SyncFile(target); };

    std::printf("%zu MB into %s, best of %d\n", kFileBytes >> 20, targetDir.c_str(), kRuns);
    const double a = BestSeconds(ours);
    std::printf("QVXHTTP_DownloadFileEx (fsync, rename): %.3f s\n", a);
    const double b = BestSeconds(theirs);
    std::printf("curl -o:                                %.3f s\n", b);
    const double c = BestSeconds(theirsSynced);
    std::printf("curl -o, then fsync:                    %.3f s\n", c);
    std::printf("ours / curl: %.2f; ours / (curl + fsync): %.2f\n", a / b, a / c);
    server.Stop();
    ::unlink(target.c_str());
    ::unlink(body.c_str());
    ::rmdir(served);
    return 0;
}
