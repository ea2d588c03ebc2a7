#include "crash/crashdump.h"

#include <fcntl.h>
#include <limits.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "crash/crashreport.h"
#include "crash/crashsafe.h"
#include "lumelle_version.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/process.h"
#include "os/profile.h"
#include "os/program_path.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"

extern char** environ;

namespace {

using crash::CrashTime;
using crash::FixedText;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

constexpr const char* kSection = "General";
constexpr const char* kCadenzaClass = os::kCadenzaWindow.className;
constexpr int kMaxHistoryLines = 300;
// Room for any data folder the programs accept.
constexpr size_t kDataFolderBuffer = os::MAX_PATH_LONG;
constexpr size_t kProgramPathLimit = 1040;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr const char* kDefaultRebootCommand = "systemctl reboot";

const char* const kLogSnapshots[] = {"Showbox.log", "Swapwise.log", "Cadenza.log",
                                     "Porter.log",  "Ticko.log",    "RunningLog.csv"};
const char* const kIniSnapshots[] = {"CZsetup.ini", "FTPSetup.ini", "Knobwork.ini",
                                     "QuovexControl.ini", "Tapwell.ini"};

// Everything the handler reads, filled by the constructor.
struct Prepared {
    bool armed = false;
    char dataFolder[kDataFolderBuffer] = {};
    char logFolder[kDataFolderBuffer + 8] = {};
    char iniPath[kDataFolderBuffer + 32] = {};
    char programPath[kProgramPathLimit + 1] = {};
    char programName[256] = {};  // file name without extension
    int programCode = 0;
    int version[4] = {};
    int relay = 0;
    bool logSnapshot = false;
    bool iniSnapshot = false;
    bool rebootEnabled = false;
    os::PreparedEndpoint cadenza;
    bool cadenzaReady = false;
    char rebootProgram[PATH_MAX] = {};
    char rebootArgText[4096] = {};
    char* rebootArgv[64] = {};
    crash::LocalTimeTable clock;
    bool fixedTime = false;
    CrashTime fixed;
    unsigned timeLimitSeconds = 30;
};

Prepared g;
bool g_constructed = false;

// The thread that is writing a crash's evidence (0: none). A second crashing
// thread waits; a fault inside the handler's own steps skips that step.
std::atomic<pid_t> g_owner{0};
sigjmp_buf g_recovery;
volatile sig_atomic_t g_recoveryArmed = 0;
// The signal of the crash being handled, for the time limit's end.
volatile sig_atomic_t g_crashSignal = 0;

// Paths of one crash, built in place.
char s_path[2048];
char s_source[2048];
char s_line[2048];

pid_t CurrentThreadId() {
    return pid_t(::syscall(SYS_gettid));
}

// The reboot command is run as this user: only a settings file that no
// other user could have written may name it (the data folder is shared by a
// group, so group write is allowed; write by anyone is not).
bool MayConfigureCommands(const std::string& ini) {
    struct stat st {};
    return ::stat(ini.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) == 0 &&
           (st.st_uid == ::geteuid() || st.st_uid == 0);
}

// Splits the configured reboot command and finds its program now: the
// handler can only execve a full path.
void PrepareRebootCommand(const std::string& command) {
    g.rebootProgram[0] = '\0';
    g.rebootArgv[0] = nullptr;
    std::vector<std::string> argv = os::SplitCommandLine(command);
    if (argv.empty() || argv.size() >= sizeof g.rebootArgv / sizeof g.rebootArgv[0]) {
        return;
    }
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        // PATH unset: the folders reboot commands live in as well.
        program = os::FindProgram(program, "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    }
    if (program.empty() ||
        !crash::CopyString(g.rebootProgram, sizeof g.rebootProgram, program.c_str())) {
        g.rebootProgram[0] = '\0';
        return;
    }
    size_t used = 0;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (used + argv[i].size() + 1 > sizeof g.rebootArgText) {
            g.rebootProgram[0] = '\0';
            g.rebootArgv[0] = nullptr;
            return;
        }
        char* slot = g.rebootArgText + used;
        crash::CopyString(slot, argv[i].size() + 1, argv[i].c_str());
        g.rebootArgv[i] = slot;
        used += argv[i].size() + 1;
    }
    g.rebootArgv[argv.size()] = nullptr;
}

// Runs one step of the handler; a fault inside it ends only that step.
template <class Step>
void Guarded(Step&& step) {
    if (sigsetjmp(g_recovery, 1) == 0) {
        g_recoveryArmed = 1;
        step();
    }
    g_recoveryArmed = 0;
}

void AppendStamp(FixedText& text, const CrashTime& t) {
    text.AppendDecimal(t.year, 4).AppendDecimal(t.month, 2).AppendDecimal(t.day, 2);
    text.AppendChar('-');
    text.AppendDecimal(t.hour, 2).AppendDecimal(t.minute, 2).AppendDecimal(t.second, 2);
}

void WriteDump(int signal, siginfo_t* info, void* ucontext, const CrashTime& t) {
    FixedText path(s_path, sizeof s_path);
    path.Append(g.logFolder).AppendChar('/').Append(g.programName).Append("-Ver.");
    for (int i = 0; i < 4; ++i) {
        path.AppendDecimal(g.version[i]).Append(i < 3 ? "." : "-");
    }
    AppendStamp(path, t);
    path.Append("-Crashed.dmp");
    if (path.Overflowed()) {
        return;
    }
    int fd = ::open(s_path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;  // no Log folder: no dump
    }
    crash::ReportHeader header;
    header.programPath = g.programPath;
    for (int i = 0; i < 4; ++i) {
        header.version[i] = g.version[i];
    }
    header.time = t;
    header.pid = ::getpid();
    header.tid = CurrentThreadId();
    crash::WriteCrashReport(fd, header, signal, info, ucontext);
    ::fsync(fd);
    ::close(fd);
}

// Copies `name` from `folder` (when it exists) to the Log folder as
// <stem>-YYYYMMDD-hhmmss-Crashed<extension>.
void CopyToSnapshot(const char* folder, const char* name, const CrashTime& t, bool blankSecrets) {
    if (!crash::FindFileIgnoringCase(folder, name, s_source, sizeof s_source)) {
        return;
    }
    size_t length = crash::StringLength(name);
    size_t dot = length;
    for (size_t i = length; i > 0; --i) {
        if (name[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    }
    FixedText target(s_path, sizeof s_path);
    target.Append(g.logFolder).AppendChar('/').Append(name, dot).AppendChar('-');
    AppendStamp(target, t);
    target.Append("-Crashed").Append(name + dot);
    if (target.Overflowed()) {
        return;
    }
    crash::CopySnapshot(s_source, s_path, blankSecrets);
}

void WriteLogSnapshots(const CrashTime& t) {
    for (const char* name : kLogSnapshots) {
        CopyToSnapshot(g.logFolder, name, t, false);
    }
    char playLog[64];
    FixedText name(playLog, sizeof playLog);
    name.Append("PlayLog-").AppendDecimal(t.year, 4).AppendDecimal(t.month, 2);
    name.AppendDecimal(t.day, 2).Append(".csv");
    CopyToSnapshot(g.logFolder, playLog, t, false);
}

void WriteIniSnapshots(const CrashTime& t) {
    for (const char* name : kIniSnapshots) {
        CopyToSnapshot(g.dataFolder, name, t, true);
    }
}

// Holds the Log folder's lock while the history is rewritten, so that two
// programs crashing together both keep their line. Bounded: a stuck holder
// delays a crash by two seconds at most.
int LockLogFolder() {
    int fd = ::open(g.logFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            break;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return fd;
}

void AppendCrashHistory(const CrashTime& t) {
    FixedText line(s_line, sizeof s_line);
    line.AppendDecimal(t.year, 4).AppendChar('/').AppendDecimal(t.month, 2).AppendChar('/');
    line.AppendDecimal(t.day, 2).AppendChar(' ').AppendDecimal(t.hour, 2).AppendChar(':');
    line.AppendDecimal(t.minute, 2).AppendChar(':').AppendDecimal(t.second, 2).AppendChar(',');
    line.Append(g.programName).AppendChar(',');
    AppendStamp(line, t);
    line.Append("-Crashed\r\n");
    FixedText path(s_path, sizeof s_path);
    path.Append(g.logFolder).Append("/CrashDump.log");
    if (line.Overflowed() || path.Overflowed()) {
        return;
    }
    int lock = LockLogFolder();
    if (lock < 0) {
        return;  // no Log folder
    }
    crash::AppendHistoryLine(s_path, line.Text(), line.Length(), kMaxHistoryLines);
    ::close(lock);
}

void RelayCrashToCadenza(int value) {
    if (g.cadenzaReady) {
        os::PostMessageSignalSafe(g.cadenza, os::CrashRelayMessage(uint32_t(value)), 0, 0);
    }
}

void ReportCrashedProgram() {
    if (g.cadenzaReady && g.programCode != 0) {
        os::PostMessageSignalSafe(g.cadenza, os::WM_PROGRAM_CRASHED, 0, g.programCode);
    }
}

void RebootAfterCrash() {
    crash::CountDownProfileInt(g.iniPath, kSection, "reboot", 0);
    // _Fork, unlike fork, runs no atfork handlers and takes no malloc lock.
    pid_t child = ::_Fork();
    if (child < 0) {
        return;
    }
    if (child > 0) {
        // Give the command time to hand the reboot over before this process
        // goes; a command that hangs delays the end by ten seconds at most.
        for (int waited = 0; waited < 1000; ++waited) {
            if (::waitpid(child, nullptr, WNOHANG) != 0) {
                return;
            }
            struct timespec pause = {0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        return;
    }
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd) {
            ::close(fd);
        }
    }
    ::execve(g.rebootProgram, g.rebootArgv, environ);
    ::_exit(127);
}

void CrashDumpFilter(int signal, siginfo_t* info, void* ucontext) {
    CrashTime t = g.fixed;
    if (!g.fixedTime) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        t = g.clock.ToLocal(now.tv_sec);
    }
    Guarded([&] { WriteDump(signal, info, ucontext, t); });
    if (g.logSnapshot) {
        Guarded([&] { WriteLogSnapshots(t); });
    }
    if (g.iniSnapshot) {
        Guarded([&] { WriteIniSnapshots(t); });
    }
    Guarded([&] { AppendCrashHistory(t); });
    if (g.relay != 0) {
        Guarded([&] { RelayCrashToCadenza(g.relay); });
    }
    Guarded([&] { ReportCrashedProgram(); });
    if (g.rebootEnabled) {
        Guarded([&] { RebootAfterCrash(); });
    }
}

// Installs `handler` for the signal and lets this thread receive it.
void Receive(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the process by the signal's default action, so that the exit status
// (and a core file, where enabled) shows the crash.
void EndWithSignal(int signal) {
    Receive(signal, SIG_DFL);
    ::syscall(SYS_tgkill, ::getpid(), CurrentThreadId(), signal);
    // A fault raised by the hardware comes back on return with the default
    // action in place; abort() raises again by itself.
}

// The handler's time is up (a step blocked: backtrace() on a lock the crash
// left taken, a file that never opens): end the process the way the crash
// would have, without the remaining evidence.
void OnHandlerTimeLimit(int) {
    EndWithSignal(g_crashSignal);
    ::_exit(128 + g_crashSignal);
}

// Armed when the handler starts, so that neither a blocked step nor a second
// crashing thread waiting for the first keeps the process alive for ever.
void ArmTimeLimit(int signal) {
    g_crashSignal = signal;
    Receive(SIGALRM, OnHandlerTimeLimit);
    ::alarm(g.timeLimitSeconds);
}

void CrashSignalHandler(int signal, siginfo_t* info, void* ucontext) {
    pid_t self = CurrentThreadId();
    pid_t expected = 0;
    if (!g_owner.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            if (g_recoveryArmed) {
                g_recoveryArmed = 0;
                siglongjmp(g_recovery, 1);
            }
            EndWithSignal(signal);
            return;
        }
        // Another thread is writing the evidence; the process ends with it
        // (or with its time limit).
        for (;;) {
            ::pause();
        }
    }
    ArmTimeLimit(signal);
    CrashDumpFilter(signal, info, ucontext);
    EndWithSignal(signal);
}

bool InstallAlternateStack() {
    void* stack =
        ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) {
        return false;
    }
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    return ::sigaltstack(&ss, nullptr) == 0;
}

}  // namespace

CCrashDump::CCrashDump(Build build) {
    if (g_constructed) {
        return;  // one handler per process
    }
    g_constructed = true;

    const std::string dataFolder = FindDataFolder();
    if (dataFolder.empty() || dataFolder.size() >= kDataFolderBuffer) {
        return;
    }
    std::string ini = dataFolder + "/CrashDump.ini";
    if (!os::IsRegularFile(ini)) {
        return;
    }
    const os::Profile settings(ini);
    // "dumplevel" chose the Windows minidump's contents; here it only
    // switches the handler off when negative.
    if (settings.GetInt(kSection, "dumplevel", -1) < 0) {
        return;
    }
    // "exceptiondialog" switches off a Windows fault dialog; Linux shows none.
    if (settings.GetInt(kSection, "reboot", 0) != 0 && MayConfigureCommands(ini)) {
        PrepareRebootCommand(settings.GetString(kSection, "reboot_command", kDefaultRebootCommand));
        g.rebootEnabled = EnableShutdownPrivilege();
    }
    g.relay = settings.GetInt(kSection, "relay_to_cadenza", 0);
    g.logSnapshot = settings.GetInt(kSection, "log_snapshot", 0) != 0;
    g.iniSnapshot = settings.GetInt(kSection, "ini_snapshot", 0) != 0;

    crash::CopyString(g.dataFolder, sizeof g.dataFolder, dataFolder.c_str());
    crash::CopyString(g.logFolder, sizeof g.logFolder, (dataFolder + "/Log").c_str());
    crash::CopyString(g.iniPath, sizeof g.iniPath, ini.c_str());

    std::string program = os::GetModulePath();
    crash::CopyString(g.programPath, sizeof g.programPath, program.c_str());
    std::string file = program.substr(program.rfind('/') + 1);
    g.programCode = crash::CrashedProgramCode(file.c_str(), build == Build::kInputWatcher);
    size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        file.erase(dot);
    }
    crash::CopyString(g.programName, sizeof g.programName, file.c_str());
    g.version[0] = LUMELLE_VERSION_MAJOR;
    g.version[1] = LUMELLE_VERSION_MINOR;
    g.version[2] = LUMELLE_VERSION_PATCH;
    g.version[3] = LUMELLE_VERSION_BUILD;

    g.cadenzaReady = os::PrepareEndpoint(kCadenzaClass, g.cadenza);
    g.clock.Prepare(::time(nullptr));
    crash::PrepareCrashReport();

    InstallAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = CrashSignalHandler;
    // SA_NODEFER and the crash signals left out of the mask: a fault inside
    // one of the handler's steps comes back to the handler, which skips the
    // step instead of hanging.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigfillset(&action.sa_mask);
    for (int s : kSignals) {
        sigdelset(&action.sa_mask, s);
    }
    for (int s : kSignals) {
        ::sigaction(s, &action, nullptr);
    }
    g.armed = true;
}

CCrashDump::~CCrashDump() = default;

bool CCrashDump::IsArmed() {
    return g.armed;
}

void CCrashDump::SetCrashTimeForTest(const os::DateTime& time) {
    g.fixed =
        CrashTime{time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(), time.Second()};
    g.fixedTime = time.IsValid();
}

void CCrashDump::SetTimeLimitForTest(unsigned seconds) {
    g.timeLimitSeconds = seconds;
}

bool CCrashDump::EnableShutdownPrivilege() {
    return g.rebootProgram[0] != '\0' && g.rebootArgv[0] != nullptr &&
           ::access(g.rebootProgram, X_OK) == 0;
}
