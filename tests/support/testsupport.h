// Small helpers for tests: a temporary folder removed at the end, a private
// runtime folder, files written and read in one call, and the path of a
// helper program built beside the tests.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), or under `base` with a name that
// starts with `stem`, deleted with its contents when the object goes away.
class TempFolder {
public:
    TempFolder();
    explicit TempFolder(const std::string& base, const std::string& stem = "lumelle-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(std::string_view name) const;

private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view data);
std::string ReadFile(const std::string& path);
// The lines of a text (logs, recorded arguments) without their LF or CR LF.
std::vector<std::string> TextLines(std::string_view text);
// The lines of the process's day log (theLog) that hold `marker`, each from
// the marker on, in order; the log's folder is made when missing.
std::vector<std::string> DayLogLinesFrom(const std::string& marker);
// The names in a folder (without "." and ".."), sorted; none when it is missing.
std::vector<std::string> ListFolder(const std::string& folder);
// The names of the defined global symbols in the dynamic symbol table of an
// ELF file (a module, or a program that exports names to its modules).
std::set<std::string> DefinedDynamicSymbols(const std::string& path);

// What this process writes to its standard error (the toolkit's and the
// drawing libraries' own warnings among it) while the object lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Ends the capture: what was written, which goes on to the real
    // standard error too.
    std::string Text();

private:
    void Restore();

    TempFolder m_folder;
    std::string m_path;
    int m_saved = -1;
};

// A TCP port of the IPv4 address that nothing listens on (0 when none can
// be had): a peer there refuses at once.
int UnusedPort(const char* address);

// The error lines of the platform log (os::LogError) while the object lives,
// in order, from any thread; the log goes back to standard error as it ends.
class ErrorLogLines {
public:
    ErrorLogLines();
    ~ErrorLogLines();
    ErrorLogLines(const ErrorLogLines&) = delete;
    ErrorLogLines& operator=(const ErrorLogLines&) = delete;
    std::vector<std::string> Lines() const;
    void Clear();
};

// ASAN_OPTIONS for a child whose own crash handler is under test: this
// process's options, then the sanitizer leaves SIGSEGV, SIGABRT and the
// other crash signals to the program, as in a build without it, and checks
// no leaks of a process that ends by crashing.
std::string CrashHandlerSanitizerOptions();

// Sets an environment variable of this process (and so of the children it
// starts meanwhile), or removes it when value is null, for the scope of the
// object; then restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// ASAN_OPTIONS set to CrashHandlerSanitizerOptions() for the scope of the
// object.
class ScopedCrashHandlerSanitizer {
public:
    ScopedCrashHandlerSanitizer() = default;

private:
    ScopedVariable m_options{"ASAN_OPTIONS", CrashHandlerSanitizerOptions().c_str()};
};

// Removes the folders "<stem>-<pid>-XXXXXX" in base (a TempFolder's names)
// whose process has ended; those of running processes, of other users and
// other names stay.
void RemoveFoldersOfEndedProcesses(const std::string& base, const std::string& stem);

// A line of this process's /proc/self/status in kilobytes ("VmHWM:",
// "VmRSS:"); -1 when it is missing.
long ProcessStatusKb(const char* key);
// Starts a new peak of this process's resident memory: freed memory goes
// back to the system, and the kernel takes the resident size now as the
// peak so far (VmHWM).
void ResetResidentPeak();

// The number of a process that no longer runs: a child that has ended and
// been waited for.
pid_t EndedProcess();

// Runs body in a child process as a user whom file permissions bind: root
// reads every folder, so a process running as root forks a child that
// drops to nobody (user and group 65534, no supplementary groups) before
// body runs; another user's child runs as that user. Returns the child's
// exit status: body's result, kStillPrivileged when the child could still
// act as root, or -1 when no child ran or it ended by a signal. What body
// uses must be open to that user: see UnprivilegedFolder.
constexpr int kStillPrivileged = 125;
int RunUnprivileged(int (*body)(void* context), void* context);
template <class Body>
int RunUnprivileged(Body&& body) {
    using B = std::remove_reference_t<Body>;
    return RunUnprivileged([](void* c) { return (*static_cast<B*>(c))(); }, &body);
}

// A TempFolder under /tmp (open to every user on the way there) that the
// user of RunUnprivileged's child owns, so the child can work in it.
class UnprivilegedFolder {
public:
    UnprivilegedFolder();
    const std::string& Path() const { return m_folder.Path(); }
    std::string operator/(std::string_view name) const { return m_folder / name; }

private:
    TempFolder m_folder;
};

// Makes the locale ja_JP.UTF-8 in `folder`, for LOCPATH: the machine may
// have none but C installed. False where localedef cannot make it.
bool MakeJapaneseLocale(const std::string& folder);

// Folder of the test programs (and the helper programs built with them).
std::string BinaryDir();
std::string HelperPath(const std::string& name);

// Points LUMELLE_RUNTIME_DIR (and XDG_DATA_HOME) of this process, and so of
// its children, at sub-folders of a TempFolder for the scope of the object.
// The runtime folder is a short folder of its own inside the test process's
// runtime folder (see TestProcessEnvironment; without one, under /tmp), so
// socket paths in it always fit. The data folder the process found is
// forgotten as the object comes and as it goes, so neither this scope nor
// the test after it uses another's (removed) folder.
class ScopedTestEnvironment {
public:
    ScopedTestEnvironment();
    ~ScopedTestEnvironment();
    ScopedTestEnvironment(const ScopedTestEnvironment&) = delete;
    ScopedTestEnvironment& operator=(const ScopedTestEnvironment&) = delete;
    const std::string& RuntimeFolder() const { return m_runtime; }
    const std::string& DataHome() const { return m_dataHome; }
    // <data home>/Kolta/Orvanta, the default data folder of an English locale.
    std::string DefaultDataFolder() const { return m_dataHome + "/Kolta/Orvanta"; }
    const TempFolder& Root() const { return m_root; }

private:
    TempFolder m_root;
    TempFolder m_runtimeRoot;
    std::string m_runtime = m_runtimeRoot / "run";
    std::string m_dataHome = m_root / "data";
    ScopedVariable m_runtimeVariable{"LUMELLE_RUNTIME_DIR", m_runtime.c_str()};
    ScopedVariable m_dataVariable{"XDG_DATA_HOME", m_dataHome.c_str()};
    ScopedVariable m_lang{"LANG", "C.UTF-8"};
    ScopedVariable m_lcAll{"LC_ALL", nullptr};
    ScopedVariable m_lcMessages{"LC_MESSAGES", nullptr};
};

// What every test process runs in, set up by the tests' main before
// anything else: HOME, the XDG data, config and cache folders and TMPDIR in
// a fresh folder below $LUMELLE_TEST_SCRATCH (the build tree, set by ctest;
// else $TMPDIR or /tmp), LUMELLE_RUNTIME_DIR and XDG_RUNTIME_DIR in a short
// fresh folder under /tmp, and a plain English locale. Both are removed when
// the object goes away, so a test run leaves the user's folders untouched
// and parallel test processes never share a folder. Their names hold the
// process ID: a new test process first removes the folders of ended ones,
// which a killed test process could not.
class TestProcessEnvironment {
public:
    explicit TestProcessEnvironment(const char* programName);
    ~TestProcessEnvironment();
    TestProcessEnvironment(const TestProcessEnvironment&) = delete;
    TestProcessEnvironment& operator=(const TestProcessEnvironment&) = delete;

private:
    TempFolder m_root;
    TempFolder m_runtime;
};

}  // namespace testsupport
