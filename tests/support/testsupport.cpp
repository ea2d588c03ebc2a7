/*
 * Gives test programs a private, throwaway world and the means to observe what the code under test
 * does in it. The process environment first sweeps away folders of ended runs, then makes its own,
 * tagged with its pid, and points the home, temp and runtime variables at them. It leaves the
 * runtime folder in g_processRuntime, where scoped environments created later nest theirs. The
 * remaining helpers catch log and stderr output, run code without root rights or in helper
 * programs, and read back files, process figures and symbol tables. Most things changed for a test
 * are undone by destructors, so object lifetime sets the order.
 */
#include "tests/support/testsupport.h"
#include "tests/support/runhelper.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "os/logsink.h"
#include "os/process.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace testsupport {

namespace {

void RemoveTree(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is unlinked below and its target is
    // never entered or emptied.
    if (lstat(path.c_str(), &st) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // A test may have taken its own folder's permissions away; without read, write and search
        // rights its entries could be neither listed nor removed.
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") {
                    RemoveTree(path + "/" + name);
                }
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string MakeFreshFolder(const std::string& base, const std::string& stem) {
    std::string templ = base + "/" + stem + "-XXXXXX";
    // mkdtemp replaces the six X's inside templ's own buffer and creates the folder with mode
    // 0700, so templ holds the real name afterwards.
    if (!mkdtemp(templ.data())) {
        throw std::runtime_error("mkdtemp failed in " + base);
    }
    return templ;
}

std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
}

// Where a test program's own folder goes: $LUMELLE_TEST_SCRATCH, made when
// missing, else $TMPDIR or /tmp.
std::string ScratchBase() {
    const char* scratch = std::getenv("LUMELLE_TEST_SCRATCH");
    if (!scratch || !*scratch) {
        return TempBase();
    }
    CreateFolderPath(scratch);
    return scratch;
}

// The program's file name, so a folder left by a crash says whose it is.
std::string ProgramStem(const char* programName) {
    const std::string path = programName ? programName : "test";
    return path.substr(path.rfind('/') + 1);
}

// Runtime folders sit in /tmp, not below TMPDIR, so socket paths in them
// always fit.
constexpr const char* kRuntimeBase = "/tmp";
constexpr const char* kRuntimeStem = "lumelle-run";

// "<stem>-<pid>": the start of this process's folder names, whose pid tells
// a later process whether the owner has ended.
std::string OwnStem(const std::string& stem) {
    return stem + "-" + std::to_string(::getpid());
}

// The process environment's runtime folder, where the scoped ones nest.
std::string g_processRuntime;

}  // namespace

void RemoveFoldersOfEndedProcesses(const std::string& base, const std::string& stem) {
    const std::string prefix = stem + "-";
    for (const std::string& name : ListFolder(base)) {
        // <stem>-<pid>-XXXXXX, as MakeFreshFolder names them.
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // With the stem "lumelle-run", the name "lumelle-run-4711-a1B2c3" has a 12-character
        // prefix, its next dash at 16 and the digits "4711"; 23 - 16 = 7 is that dash plus
        // mkdtemp's six characters. Without a second dash, substr merely takes the rest and the
        // npos test below rejects the name. At most nine digits are accepted, so the number fits a
        // pid_t.
        const size_t dash = name.find('-', prefix.size());
        const std::string digits = name.substr(prefix.size(), dash - prefix.size());
        if (dash == std::string::npos || name.size() - dash != 7 || digits.empty() ||
            digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = pid_t(std::stol(digits));
        struct stat st {};
        const std::string path = base + "/" + name;
        // Only real directories of this user qualify, and this process's own folders are left
        // alone even if it already has some.
        if (pid <= 0 || pid == ::getpid() || ::lstat(path.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
            continue;
        }
        // Signal 0 delivers nothing and only asks whether the pid exists. ESRCH alone proves the
        // owner has ended; EPERM, for one, means it is alive under another user, so the folder
        // stays. A pid since reused by another process also keeps the folder until a later sweep.
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            RemoveTree(path);
        }
    }
}

namespace {

// The sink is a plain function without an object, so the lines live here, shared by every
// ErrorLogLines; the mutex allows logging on one thread while another reads.
std::mutex g_errorLinesMutex;
std::vector<std::string> g_errorLines;

void KeepErrorLine(os::LogLevel level, const std::string& message) {
    if (level == os::LogLevel::kError) {
        std::lock_guard<std::mutex> guard(g_errorLinesMutex);
        g_errorLines.push_back(message);
    }
}

}  // namespace

// Binding with port 0, left by the zeroed addr, makes the kernel pick a free port, which
// getsockname then reads back. The socket is closed before returning so that the caller can bind
// the port; the number is not reserved meanwhile. 0 means that binding failed.
int UnusedPort(const char* address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    socklen_t length = sizeof addr;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    ::close(fd);
    return bound ? ntohs(addr.sin_port) : 0;
}

// Old lines are dropped before the sink goes in, so Lines() starts empty. Because the store and
// the sink are process-wide, keep one such object at a time: a second one clears the first one's
// lines, and the end of either removes the sink.
ErrorLogLines::ErrorLogLines() {
    Clear();
    os::SetLogSink(&KeepErrorLine);
}

ErrorLogLines::~ErrorLogLines() {
    os::SetLogSink(nullptr);
}

std::vector<std::string> ErrorLogLines::Lines() const {
    std::lock_guard<std::mutex> guard(g_errorLinesMutex);
    return g_errorLines;
}

void ErrorLogLines::Clear() {
    std::lock_guard<std::mutex> guard(g_errorLinesMutex);
    g_errorLines.clear();
}

StderrCapture::StderrCapture() : m_path(m_folder / "stderr.txt") {
    // Text still buffered from before the capture must reach the real stderr, not the file.
    std::fflush(stderr);
    const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    // The saved descriptor is close-on-exec, but the copy dup2 puts on stderr is not, so programs
    // started during the capture write into the file too. m_saved >= 0 marks a capture in
    // progress.
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0) {
        ::dup2(file, STDERR_FILENO);
    }
    ::close(file);
}

StderrCapture::~StderrCapture() {
    Restore();
}

// Ends the capture: the file is complete only after Restore has flushed into it, and the echo
// below must go to the real stderr so the test's log still shows the text. Later calls return and
// echo the same text again.
std::string StderrCapture::Text() {
    Restore();
    const std::string text = ReadFile(m_path);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return text;
}

void StderrCapture::Restore() {
    if (m_saved >= 0) {
        // Flushed while stderr still points at the file, or the last captured text would come out
        // on the real stderr instead.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Makes a second call do nothing, as when the destructor follows Text().
        m_saved = -1;
    }
}

TempFolder::TempFolder() : TempFolder(TempBase()) {}

TempFolder::TempFolder(const std::string& base, const std::string& stem)
    : m_path(MakeFreshFolder(base, stem)) {}

TempFolder::~TempFolder() {
    RemoveTree(m_path);
}

std::string TempFolder::operator/(std::string_view name) const {
    return m_path + "/" + std::string(name);
}

void WriteFile(const std::string& path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

// A file that cannot be opened gives "", the same as an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets tests compare the list directly. A folder that
    // cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

// The key must include the colon: for "VmRSS:" and a line "VmRSS:   1234 kB", atol skips the
// blanks and stops after 1234. Without the colon it would meet ':' first and give 0. -1 means no
// line starts with the key.
long ProcessStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) {
            return std::atol(line.c_str() + length);
        }
    }
    return -1;
}

void ResetResidentPeak() {
    // Freed heap memory is handed back first, because the peak restarts from what is resident at
    // the moment of the write below.
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

// Runs body in a forked child and passes its result back as the exit status, so only 0 to 255
// survive and body must not return kStillPrivileged itself. What body changes in memory stays in
// the child. The child leaves by _exit, which skips the exit handlers and stdio buffers inherited
// from the parent. -1 means that fork or waitpid failed or a signal killed the child.
int RunUnprivileged(int (*body)(void* context), void* context) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // Groups go before the user id: once setuid has given up root, the process may no longer
        // change them.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kStillPrivileged);
        }
        // Dropped for good: root cannot be taken back.
        if (::geteuid() == 0 || ::getuid() == 0 || ::setuid(0) == 0) {
            ::_exit(kStillPrivileged);
        }
        ::_exit(body(context));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Placed directly in /tmp because TestProcessEnvironment points TMPDIR below a mkdtemp folder of
// mode 0700, which the unprivileged user could not pass through. The new folder has that mode too,
// so under root it must change owner.
UnprivilegedFolder::UnprivilegedFolder() : m_folder("/tmp", "lumelle-unprivileged") {
    if (::geteuid() == 0 && ::chown(m_folder.Path().c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("chown failed on " + m_folder.Path());
    }
}

// The child is reaped before its pid is returned; as a zombie it would still answer kill(pid, 0)
// and count as running.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

bool MakeJapaneseLocale(const std::string& folder) {
    // The folder stands in single quotes for the shell, so its path must not contain one.
    const std::string command =
        "localedef -i ja_JP -f UTF-8 '" + folder + "/ja_JP.UTF-8' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string BinaryDir() {
    const char* dir = std::getenv("LUMELLE_TEST_BINARY_DIR");
    if (dir && *dir) {
        return dir;
    }
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, size_t(n)) : std::string();
    return self.substr(0, self.rfind('/'));
}

std::string HelperPath(const std::string& name) {
    return BinaryDir() + "/" + name;
}

int RunHelper(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{HelperPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    os::SpawnOptions wait;
    wait.wait = true;
    int status = -1;
    // A failed start gives -1 whatever status holds.
    return os::SpawnProcess(argv, wait, &status) < 0 ? -1 : status;
}

// Inside a test program the folder nests in the process's runtime folder and goes with it.
// Otherwise it sits in /tmp under a stem with the pid, such as lumelle-run-4711, which a later
// sweep can recognise.
ScopedTestEnvironment::ScopedTestEnvironment()
    : m_runtimeRoot(g_processRuntime.empty() ? kRuntimeBase : g_processRuntime,
                    g_processRuntime.empty() ? OwnStem(kRuntimeStem) : "env") {
    mkdir(m_runtime.c_str(), 0700);
    mkdir(m_dataHome.c_str(), 0700);
    ResetDataFolderCacheForTest();
}

ScopedTestEnvironment::~ScopedTestEnvironment() {
    ResetDataFolderCacheForTest();
}

namespace {

// The base of a test program's own folder. A test process that was killed
// left its folders behind: those of the program's ended processes, and the
// runtime folders of every ended one, are removed first.
std::string SweptScratchBase(const std::string& program) {
    // Runs while m_root is being initialised, so the sweep is over before this process makes its
    // folder there, and TMPDIR still has the value the program was started with.
    const std::string base = ScratchBase();
    RemoveFoldersOfEndedProcesses(base, program);
    RemoveFoldersOfEndedProcesses(kRuntimeBase, kRuntimeStem);
    return base;
}

}  // namespace

TestProcessEnvironment::TestProcessEnvironment(const char* programName)
    : m_root(SweptScratchBase(ProgramStem(programName)), OwnStem(ProgramStem(programName))),
      m_runtime(kRuntimeBase, OwnStem(kRuntimeStem)) {
    g_processRuntime = m_runtime.Path();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, folder] : folders) {
        const std::string path = m_root / folder;
        CreateFolderPath(path);
        setenv(variable, path.c_str(), 1);
    }
    setenv("LUMELLE_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed for this value to
    // count.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

// Scoped environments made after this fall back to /tmp. The variables set by the constructor keep
// their values.
TestProcessEnvironment::~TestProcessEnvironment() {
    g_processRuntime.clear();
}

std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    os::ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> DayLogLinesFrom(const std::string& marker) {
    std::string folder;
    GetDataFolder(folder, os::MAX_PATH, true);  // the log's, made on first use
    theLog().Trace("(read)");                   // makes sure the day file's path is known
    std::vector<std::string> lines;
    for (const std::string& line : TextLines(ReadFile(theLog().CurrentFilePath()))) {
        if (const size_t at = line.find(marker); at != std::string::npos) {
            // Whatever precedes the marker is cut off, so tests need not know how a log line
            // begins.
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

// Walks the section headers of a 64-bit ELF file in memory. Only the minimum size is checked, so
// path must name such a file; a missing or shorter one gives an empty set.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    const std::string image = ReadFile(path);
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) {
        return names;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(image.data());
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) {
            continue;
        }
        // A symbol table's sh_link is the index of the section holding its names, and st_name is
        // an offset into that section.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        // Entry 0 is the reserved null symbol. A table of 240 bytes has 240 / 24 = 10 entries, of
        // which 1 to 9 are looked at.
        for (size_t s = 1; s < count; ++s) {
            const int bind = ELF64_ST_BIND(symbols[s].st_info);
            // SHN_UNDEF marks symbols the file imports from elsewhere; local ones are left out as
            // well.
            if (symbols[s].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK)) {
                names.insert(
                    reinterpret_cast<const char*>(base + strings.sh_offset + symbols[s].st_name));
            }
        }
    }
    return names;
}

std::string CrashHandlerSanitizerOptions() {
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string options = old && *old ? std::string(old) + ":" : std::string();
    // The additions come last because the sanitizer lets a later setting win: an inherited
    // detect_leaks=1 is overridden by the detect_leaks=0 at the end. With its signal handling off,
    // the program's own crash handlers get the signals.
    return options +
           "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:"
           "allow_user_segv_handler=1:detect_leaks=0";
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    // Kept apart from the value so that the destructor can tell a variable that was unset from one
    // that was empty.
    m_had = old != nullptr;
    // Copied now, since the pointer from getenv may no longer be valid once the variable is
    // changed below.
    m_old = old ? old : "";
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedVariable::~ScopedVariable() {
    if (m_had) {
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace testsupport
