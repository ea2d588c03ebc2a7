/*
 * Gathers viewer descriptions, hands them as a JSON file to a Python helper process and waits
 * until that reports its two ports. Viewers are added before Start, which builds the file from the
 * list as it stands then. WriteQvxComIni needs the reported ports and so comes after a successful
 * Start, while the journal functions read the path that the JSON file gave the helper. Stop ends
 * the process; the destructor and a start without a ready line go through it too.
 */
#include "viewer/fake_viewer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

extern char** environ;

namespace fakes {

namespace {

// Quotes the text and escapes quotes and backslashes: a"b becomes "a\"b".
std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

const char* JsonBool(bool value) {
    return value ? "true" : "false";
}

}  // namespace

FakeViewer::FakeViewer(std::string folder) : m_folder(std::move(folder)) {
    CreateFolderPath(m_folder);
}

FakeViewer::~FakeViewer() {
    Stop();
}

// The reference is to the stored entry, so what the caller sets through it before Start ends up in
// the configuration.
ViewerSpec& FakeViewer::Add(const std::string& address, const std::string& mac) {
    ViewerSpec spec;
    spec.address = address;
    spec.mac = mac;
    m_viewers.push_back(spec);
    return m_viewers.back();
}

// With a duplicate address the first one added wins. An unknown address throws instead of
// returning an empty entry.
const ViewerSpec& FakeViewer::Viewer(const std::string& address) const {
    for (const ViewerSpec& v : m_viewers) {
        if (v.address == address) {
            return v;
        }
    }
    throw std::invalid_argument("no viewer " + address);
}

std::string FakeViewer::Root(const std::string& address) const {
    return m_folder + "/root-" + address;
}

void FakeViewer::PutStatusFile(const std::string& address, const std::string& name,
                               const std::string& data) const {
    CreateFolderPath(Root(address) + "/Status");
    testsupport::WriteFile(Root(address) + "/Status/" + name, data);
}

std::string FakeViewer::JournalPath() const {
    return m_folder + "/journal.txt";
}

std::vector<std::string> FakeViewer::Journal() const {
    return ReadLines(JournalPath());
}

bool FakeViewer::WaitForJournal(const std::string& line, int timeoutMs) const {
    return WaitForLine(JournalPath(), line, timeoutMs);
}

bool FakeViewer::Start(int lifetimeSeconds, int rebootMs) {
    // Both ports are given as 0 here; the numbers used later are those in the ready line.
    std::string json =
        "{\"port\": 0, \"wake_port\": 0, \"lifetime\": " + std::to_string(lifetimeSeconds) +
        ", \"reboot_ms\": " + std::to_string(rebootMs) +
        ", \"journal\": " + JsonText(JournalPath()) + ", \"viewers\": [";
    for (size_t i = 0; i < m_viewers.size(); ++i) {
        const ViewerSpec& v = m_viewers[i];
        // An empty version leaves alone a FileVersion.ini that was put there earlier; a set one
        // replaces it.
        if (!v.fileVersion.empty()) {
            PutStatusFile(v.address, "FileVersion.ini",
                          "[Lumelle]\r\nFileVersion=" + v.fileVersion + "\r\n");
        }
        json += std::string(i ? ", " : "") + "{\"address\": " + JsonText(v.address) +
                ", \"mac\": " + JsonText(v.mac) + ", \"user\": " + JsonText(v.user) +
                ", \"password\": " + JsonText(v.password) +
                ", \"root\": " + JsonText(Root(v.address)) + ", \"on\": " + JsonBool(v.on) +
                ", \"refuse_login\": " + JsonBool(v.refuseLogin) +
                ", \"refuse_upload\": " + JsonBool(v.refuseUpload) +
                ", \"delay_ms\": " + std::to_string(v.delayMs) + "}";
    }
    json += "]}\n";
    const std::string config = m_folder + "/config.json";
    testsupport::WriteFile(config, json);

    // Both ends close on exec, but the copy that dup2 makes as the child's standard output stays
    // open. The parent closes its own write end after the spawn, since otherwise a child that dies
    // early would never show as end of file in the read loop.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Keeps descriptors of the test process, such as sockets and open files, from staying open in
    // the helper.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The system's python, which has pyftpdlib; PATH may find another one.
    const std::string python = "/usr/bin/python3";
    const std::string script = testsupport::HelperPath("fake_viewer");
    std::vector<char*> argv = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                               const_cast<char*>(config.c_str()), nullptr};
    const int rc = posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns the error number itself. The pid is unspecified after a failure, so it
    // is reset to keep Stop from signalling some other process.
    if (rc != 0) {
        ::close(fds[0]);
        m_pid = -1;
        return false;
    }
    m_stdout = fds[0];

    // The ready line, within 30 s (a thousand viewers take a moment).
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The line may arrive in pieces, so the time left is worked out anew on each pass and the
    // pieces share one deadline. A timeout, a poll error or end of file leaves the loop, and the
    // parse below then decides.
    while (out.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_stdout, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, size_t(n));
    }
    // Both numbers must be read: "READY port=5000" alone gives 1 and counts as a failed start.
    if (std::sscanf(out.c_str(), "READY port=%d wake=%d", &m_port, &m_wakePort) != 2) {
        std::fprintf(stderr, "fake_viewer did not start: %s\n", out.c_str());
        Stop();
        return false;
    }
    return true;
}

void FakeViewer::Stop() {
    // The guard matters because kill with -1 would signal every process it may reach. Resetting
    // both members makes a second Stop, such as the destructor's, do nothing.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        WaitChildExit(m_pid, 10000);
        m_pid = -1;
    }
    if (m_stdout >= 0) {
        ::close(m_stdout);
        m_stdout = -1;
    }
}

// The extra text follows the [FTP] keys directly, so keys in it belong to that section unless it
// opens one of its own.
void FakeViewer::WriteQvxComIni(const std::string& dataFolder, const std::string& extra) const {
    testsupport::WriteFile(
        dataFolder + "/QVXCom.ini",
        "[Echo]\r\nMethod=tcp\r\nPort=" + std::to_string(m_port) +
            "\r\n[PowerOn]\r\nTarget=127.0.0.1\r\nPort=" + std::to_string(m_wakePort) +
            "\r\n[FTP]\r\nConnectTimeout=5\r\nResponseTimeout=5\r\n"
            "FetchTimeout=10\r\n" +
            extra);
}

}  // namespace fakes
