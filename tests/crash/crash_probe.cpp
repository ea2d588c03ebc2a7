// A display-side program in miniature: installs the crash handler, then
// crashes the way the first argument says. Built under several program names
// (Tapwell, Newsglass, ...) because the handler names its files and picks
// its program number by the program file's name.
//
//   <probe> <how> [--input-watcher-build] [--time=YYYY/MM/DD hh:mm:ss]
//           [--time-limit=<seconds of the handler>]
//
// how: segv, bus, ill, fpe, abort, stack (overflow), inmalloc (a fault while
// the allocator is busy), threads (several threads crash at once), none.
// Before a fault at a known address the probe prints "fault-address 0x...".
//
// Under AddressSanitizer the test starts probes with handle_segv=0 and the
// other handle_* options off, so the sanitizer keeps out of the way and the
// crash handler's sigaction takes effect.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crash/crashdump.h"
#include "os/datetime.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {

void PrintFaultAddress(const void* address) {
    std::printf("fault-address %p\n", address);
    std::fflush(stdout);
}

[[noreturn]] void CrashSegv() {
    long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    PrintFaultAddress(p);
    *static_cast<volatile int*>(p) = 1;
    std::abort();
}

[[noreturn]] void CrashBus() {
    // A mapping past the end of an empty file.
    int fd = memfd_create("crash-probe", 0);
    long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, size_t(page), PROT_READ, MAP_SHARED, fd, 0);
    PrintFaultAddress(p);
    volatile int v = *static_cast<volatile int*>(p);
    (void)v;
    std::abort();
}

[[noreturn]] void CrashFpe() {
#if defined(__x86_64__)
    int a = 1, d = 0, zero = 0;
    asm volatile("idivl %2" : "+a"(a), "+d"(d) : "r"(zero));
#endif
    raise(SIGFPE);
    std::abort();
}

volatile int g_depthLimit = -1;  // never reached; keeps the compiler from proving the loop

__attribute__((noinline)) int Recurse(int depth) {
    if (depth == g_depthLimit) {
        return 0;
    }
    volatile char pad[512];
    pad[0] = char(depth);
    return Recurse(depth + 1) + pad[0];
}

// The allocator is "busy" from the moment the probe's fault starts inside an
// allocation; an allocation by the handler after that would hang a real
// program, so the probe reports it and ends at once instead.
volatile sig_atomic_t g_faultInAllocator = 0;
volatile sig_atomic_t g_allocatorBusy = 0;
// A page that faults, mapped before the allocator is made busy.
[[maybe_unused]] volatile int* g_trap = nullptr;
[[maybe_unused]] void* volatile g_keep = nullptr;

[[maybe_unused]] void ReportAllocationInHandler() {
    static const char kText[] = "allocation while the allocator was busy\n";
    ssize_t ignored = write(2, kText, sizeof kText - 1);
    (void)ignored;
    _exit(97);
}

#if defined(__SANITIZE_ADDRESS__)
void MallocHook(const volatile void*, size_t) {
    if (g_allocatorBusy) {
        ReportAllocationInHandler();
    }
    if (g_faultInAllocator) {
        g_faultInAllocator = 0;
        g_allocatorBusy = 1;
        *g_trap = 1;
    }
}
void FreeHook(const volatile void*) {
    if (g_allocatorBusy) {
        ReportAllocationInHandler();
    }
}
#endif

int CrashInMalloc() {
#if defined(__SANITIZE_ADDRESS__)
    g_trap = static_cast<volatile int*>(mmap(nullptr, size_t(sysconf(_SC_PAGESIZE)), PROT_NONE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The sanitizer's allocator calls these hooks from inside malloc and free
    // (it takes them only as a pair).
    if (!__sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook)) {
        return 3;
    }
    g_faultInAllocator = 1;
    void* p = std::malloc(64);
    std::printf("%p\n", p);
#else
    // With a second thread running the C library takes its arena locks.
    static std::atomic<bool> started{false};
    std::thread idle([] {
        started = true;
        pause();
    });
    idle.detach();
    while (!started) {
        std::this_thread::yield();
    }
    // Corrupt the list links of a freed chunk; the next allocation of that
    // size walks them while holding the arena lock and faults or aborts
    // there. The chunk must sit between two chunks in use (its size word and
    // the next chunk's address say so), or freeing would merge it and move
    // the links.
    constexpr size_t kSize = 3000;
    char* chunk = nullptr;
    for (int attempt = 0; attempt < 64; ++attempt) {
        chunk = static_cast<char*>(std::malloc(kSize));
        char* next = static_cast<char*>(std::malloc(kSize));
        g_keep = next;
        size_t sizeWord = *reinterpret_cast<volatile size_t*>(reinterpret_cast<uintptr_t>(chunk) -
                                                              sizeof(size_t));
        if ((sizeWord & 1) != 0 && chunk + (sizeWord & ~size_t(7)) == next) {
            break;
        }
    }
    // Through a volatile address, or the compiler drops stores to freed memory.
    volatile uintptr_t links = reinterpret_cast<uintptr_t>(chunk);
    std::free(chunk);
    for (int i = 0; i < 32; ++i) {
        reinterpret_cast<volatile char*>(links)[i] = 0x41;
    }
    g_allocatorBusy = 1;
    void* p = std::malloc(kSize);
    std::printf("%p\n", p);
#endif
    return 4;  // no fault: the probe failed
}

[[noreturn]] void CrashThreads() {
    constexpr int kThreads = 4;
    static pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            pthread_barrier_wait(&barrier);
            raise(SIGSEGV);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s how [--input-watcher-build] [--time=...]\n", argv[0]);
        return 2;
    }
    std::string how = argv[1];
    CCrashDump::Build build = CCrashDump::Build::kFeedViewer;
    os::DateTime time;
    unsigned timeLimit = 0;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--input-watcher-build") {
            build = CCrashDump::Build::kInputWatcher;
        } else if (arg.rfind("--time=", 0) == 0) {
            time = os::DateTime::Parse(arg.substr(7));
        } else if (arg.rfind("--time-limit=", 0) == 0) {
            timeLimit = unsigned(std::atoi(arg.c_str() + 13));
        }
    }
    static CCrashDump crashDump(build);
    if (time.IsValid()) {
        CCrashDump::SetCrashTimeForTest(time);
    }
    if (timeLimit > 0) {
        CCrashDump::SetTimeLimitForTest(timeLimit);
    }
    std::printf("armed %d\n", CCrashDump::IsArmed() ? 1 : 0);
    std::fflush(stdout);

    if (how == "segv")
        CrashSegv();
    if (how == "bus")
        CrashBus();
    if (how == "ill")
        __builtin_trap();
    if (how == "fpe")
        CrashFpe();
    if (how == "abort")
        std::abort();
    if (how == "stack")
        return Recurse(0);
    if (how == "inmalloc")
        return CrashInMalloc();
    if (how == "threads")
        CrashThreads();
    return 0;
}
