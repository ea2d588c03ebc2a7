/*
 * Calls the exported QVXCOM functions against a fake viewer program that answers on several
 * loopback addresses, with one behaviour per address. The program is started once for the suite,
 * and before each test the settings file is written anew and the live viewer's status files are
 * removed. Results are checked from the return value, from the error text or log, and from what
 * the viewer stored or wrote in its journal. The journal belongs to another process and can lag
 * behind a call, so the tests wait for a line instead of reading it at once. The viewers that the
 * power test switches have addresses used by no other test, because their state lasts for the
 * whole suite.
 */
#include "qvxcom/qvxcom.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cab/cab.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "qvxcom/internal.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"
#include "viewer/fake_viewer.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr const char* kLive = "127.0.0.2";
constexpr const char* kNoLogin = "127.0.0.3";
constexpr const char* kReadOnly = "127.0.0.4";
constexpr const char* kSlow = "127.0.0.5";
constexpr const char* kSleeping = "127.0.0.6";
constexpr const char* kPowered = "127.0.0.7";
constexpr const char* kRebooted = "127.0.0.8";
// Off until the power test wakes it; kSleeping stays off for the others.
constexpr const char* kWoken = "127.0.0.9";
// The tests search error texts, log lines and the journal for this password, so it must not be a
// word that could turn up there by chance.
constexpr const char* kPassword = "Pw-0f-viewer";

// The steady clock does not jump when the system time is set, so the time limits checked with it
// hold.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A UDP socket on 127.0.0.1 that stands in for the network's broadcast.
class UdpListener {
public:
    // The port is left at 0 in the zeroed address, so bind takes a free one and getsockname reads
    // back which. A test writes that number into QVXCom.ini to steer the packet here.
    UdpListener() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~UdpListener() { ::close(m_fd); }
    int Port() const { return m_port; }
    // The next datagram within the wait, or "" when none came.
    std::string Receive(int waitMs) {
        pollfd p{m_fd, POLLIN, 0};
        // poll gives 0 when the wait runs out and -1 on an error. Both are told to the caller as
        // "nothing came".
        if (::poll(&p, 1, waitMs) <= 0) {
            return std::string();
        }
        char buffer[512];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // A datagram without content also comes back as "", so a caller cannot tell it from
        // silence.
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace

// One fake_viewer process with a viewer per behaviour, shared by the tests.
class QvxComTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The environment must exist before the cache is reset. The next lookup then finds the
        // data folder inside it, and the settings written later land there.
        s_env = new testsupport::ScopedTestEnvironment();
        ResetDataFolderCacheForTest();
        CreateFolderPath(s_env->DefaultDataFolder());
        s_fake = new fakes::FakeViewer(s_env->Root() / "viewers");
        s_fake->Add(kLive, "0011223344A1");
        s_fake->Add(kNoLogin).refuseLogin = true;
        s_fake->Add(kReadOnly).refuseUpload = true;
        // The delay is longer than the ResponseTimeout of 1 second and the FetchTimeout of 2
        // seconds that the timeout tests write into QVXCom.ini.
        s_fake->Add(kSlow).delayMs = 2500;
        s_fake->Add(kSleeping, "0011223344A6").on = false;
        s_fake->Add(kPowered, "0011223344A7");
        s_fake->Add(kRebooted, "0011223344A8");
        s_fake->Add(kWoken, "0011223344AA").on = false;
        ASSERT_TRUE(s_fake->Start(300, 500));
    }
    static void TearDownTestSuite() {
        // The fake viewer goes first, because its folders lie below the root of the environment.
        delete s_fake;
        delete s_env;
        // Without this reset a later suite in the same program could still be given the folder of
        // the environment just deleted.
        ResetDataFolderCacheForTest();
    }
    // The viewers are shared: each test starts with the settings and the
    // live viewer's status files as the suite began, whichever ran before.
    void SetUp() override {
        // Fake() dereferences this pointer, so a suite that was not set up must stop here.
        ASSERT_NE(s_fake, nullptr);
        // Several tests replace QVXCom.ini with settings of their own. Writing it again keeps
        // those from reaching the next test.
        Fake().WriteQvxComIni(DataFolder());
        for (const char* name : {"Capture.jpg", "OnAirProgram.ini", "PanelStatus.ini"}) {
            // The result of remove is ignored, since a file that is not there is the wanted state
            // too.
            std::remove((Fake().Root(kLive) + "/Status/" + name).c_str());
        }
    }

    static fakes::FakeViewer& Fake() { return *s_fake; }
    static std::string DataFolder() { return s_env->DefaultDataFolder(); }
    static std::string Local(const std::string& name) { return s_env->Root() / name; }
    static int Port() { return s_fake->Port(); }

    // Every echo, fetch and send the tests make uses the fake's logins.
    static int Echo(const char* host, int timeout = 1, int tries = 2) {
        return QVXCOM_Echo(host, timeout, tries);
    }

    static testsupport::ScopedTestEnvironment* s_env;
    static fakes::FakeViewer* s_fake;
};

testsupport::ScopedTestEnvironment* QvxComTest::s_env = nullptr;
// Stays null until SetUpTestSuite has run, which is what the assertion in SetUp looks at.
fakes::FakeViewer* QvxComTest::s_fake = nullptr;

TEST_F(QvxComTest, OnePowerOnPacketReachesALoopbackListener) {
    UdpListener listener;
    // Replaces the fixture's settings, so that the packet goes to the listener's address and port.
    WriteFile(DataFolder() + "/QVXCom.ini",
              "[PowerOn]\r\nTarget=127.0.0.1\r\nPort=" + std::to_string(listener.Port()) + "\r\n");
    ASSERT_EQ(QVXCOM_PowerOn("Group", "Panel", kLive, "0011aabbccdd"), 1)
        << QVXCOM_GetErrorMessage();
    const std::string packet = listener.Receive(2000);
    // Six bytes of 0xFF and sixteen times the six-byte address: 6 + 16 * 6 = 102.
    ASSERT_EQ(packet.size(), 102u);
    std::string expected(6, '\xFF');
    for (int i = 0; i < 16; ++i) {
        // The length 6 is needed because the address begins with a zero byte, at which a plain C
        // string would end.
        expected += std::string("\x00\x11\xAA\xBB\xCC\xDD", 6);
    }
    EXPECT_EQ(packet, expected);
    // The second Receive has to wait its full 200 ms, as only silence shows that nothing more was
    // sent.
    EXPECT_EQ(listener.Receive(200), "") << "one packet, not a burst";

    // A MAC that is not twelve hexadecimal digits sends nothing.
    for (const char* bad : {"00-11-AA-BB-CC-DD", "0011AABBCCD", "", "0011AABBCCDX"}) {
        // The first entry has the right digits but uses separators, which are refused too.
        EXPECT_EQ(QVXCOM_PowerOn("Group", "Panel", kLive, bad), 0) << bad;
        EXPECT_NE(std::string(QVXCOM_GetErrorMessage()).find("12 hexadecimal digits"),
                  std::string::npos);
    }
    // One wait at the end covers the whole loop, since a packet sent by any of the calls would be
    // queued in the socket.
    EXPECT_EQ(listener.Receive(200), "");
}

TEST_F(QvxComTest, EchoTellsALiveViewerFromASwitchedOffOneInTime) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Echo(kLive), 1) << QVXCOM_GetErrorMessage();
    // A call that succeeds must leave the message empty, so a caller can read it without seeing an
    // older failure.
    EXPECT_EQ(std::string(QVXCOM_GetErrorMessage()), "");

    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Echo(kSleeping, 1, 3), 0);
    // Three tries of one second each may take 3 seconds; the extra second is slack for a busy
    // machine.
    EXPECT_LT(SecondsSince(start), 1 * 3 + 1.0);
    EXPECT_NE(std::string(QVXCOM_GetErrorMessage()).find(kSleeping), std::string::npos)
        << QVXCOM_GetErrorMessage();

    // Host keys that are no host never reach the network.
    EXPECT_EQ(Echo("@viewer01"), 0);
    EXPECT_NE(std::string(QVXCOM_GetErrorMessage()).find("not a host name"), std::string::npos);
}

TEST_F(QvxComTest, IcmpEchoReachesLoopback) {
    // The argument selects the address family: false is used with the IPv4 address, true with
    // "::1" below. Whether such sockets are allowed depends on the machine, so their absence skips
    // the test and does not fail it.
    if (!qvxcom::CanOpenIcmpSocket(false)) {
        GTEST_SKIP() << "this machine gives no ICMP socket (ping_group_range, no CAP_NET_RAW)";
    }
    // The loopback address answers ICMP from the kernel, so the fake viewer has no part in this
    // test.
    WriteFile(DataFolder() + "/QVXCom.ini", "[Echo]\r\nMethod=icmp\r\n");
    EXPECT_EQ(QVXCOM_Echo("127.0.0.1", 1, 2), 1) << QVXCOM_GetErrorMessage();
    if (qvxcom::CanOpenIcmpSocket(true)) {
        EXPECT_EQ(QVXCOM_Echo("::1", 1, 2), 1) << QVXCOM_GetErrorMessage();
    }
}

// What the settings window tells the user the echo does here.
TEST_F(QvxComTest, TheEchoTellsWhetherItUsesIcmpOrWhichTcpPort) {
    WriteFile(DataFolder() + "/QVXCom.ini", "[Echo]\r\nMethod=tcp\r\nPort=2121\r\n");
    EXPECT_EQ(QVXCOM_EchoTcpPort(), 2121);
    WriteFile(DataFolder() + "/QVXCom.ini", "[Echo]\r\nMethod=icmp\r\n");
    // 0 means that ICMP is used. When the machine gives no ICMP socket the echo falls back to TCP,
    // and without a Port key the port is 21.
    EXPECT_EQ(QVXCOM_EchoTcpPort(), qvxcom::CanOpenIcmpSocket(false) ? 0 : 21);
}

TEST_F(QvxComTest, FetchesWriteTheWholeFileOrLeaveTheOldOneAlone) {
    const std::string program = "[On Air]\r\nProgram=Morning news\r\n";
    Fake().PutStatusFile(kLive, "OnAirProgram.ini", program);
    Fake().PutStatusFile(kLive, "PanelStatus.ini", "[Panel Control]\r\nModel=NONE\r\n");
    const std::string folder = Local("cache");
    CreateFolderPath(folder);
    ASSERT_EQ(QVXCOM_GetOnAirProgram((folder + "/OnAirProgram.ini").c_str(), kLive, "viewer",
                                     kPassword, Port(), 0),
              1)
        << QVXCOM_GetErrorMessage();
    // The text must arrive byte for byte, including its CR LF line ends.
    EXPECT_EQ(ReadFile(folder + "/OnAirProgram.ini"), program);
    ASSERT_EQ(QVXCOM_GetPanelStatus((folder + "/PanelStatus.ini").c_str(), kLive, "viewer",
                                    kPassword, Port(), 0),
              1);
    // The journal shows the path on the viewer: the file is fetched from the Status folder,
    // whatever the local path is.
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kLive) + " SENT Status/PanelStatus.ini"));

    // A missing file, a refused login and a slow viewer leave the local
    // file as it was and nothing beside it.
    const std::string capture = folder + "/Capture.jpg";
    // Known content in the target makes a truncated, replaced or deleted file visible after the
    // failures below.
    WriteFile(capture, "old");
    struct Failure {
        const char* host;
        const char* password;
        const char* reason;
    };
    // The first case relies on SetUp having removed Capture.jpg from the live viewer. "onnect"
    // leaves out the first letter so that either spelling of "connect" matches.
    const Failure failures[] = {
        {kLive, kPassword, "Status/Capture.jpg"},  // not on the viewer
        {kLive, "wrong-pass", "refused the login"}, {kNoLogin, kPassword, "refused the login"},
        {kSleeping, kPassword, "onnect"},           {"@viewer01", kPassword, "not a host name"},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(QVXCOM_GetScreenCapture(capture.c_str(), f.host, "viewer", f.password, Port(), 0),
                  0)
            << f.host;
        const std::string error = QVXCOM_GetErrorMessage();
        EXPECT_NE(error.find(f.reason), std::string::npos) << error;
        // Searching for the password of the case, not for kPassword, also covers the mistyped
        // "wrong-pass".
        EXPECT_EQ(error.find(f.password), std::string::npos) << error;
    }
    // The viewer behind kSlow waits 2.5 seconds, so with these limits the fetch must give up
    // before the answer comes.
    WriteFile(DataFolder() + "/QVXCom.ini",
              "[Echo]\r\nMethod=tcp\r\n[FTP]\r\nResponseTimeout=1\r\nFetchTimeout=2\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QVXCOM_GetScreenCapture(capture.c_str(), kSlow, "viewer", kPassword, Port(), 0), 0);
    // The limit lies well above the configured 2 seconds, so that a loaded machine does not fail
    // the test, yet a fetch without a working timeout would.
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(ReadFile(capture), "old");
    // Listing the whole folder also catches a temporary file that a failed fetch left beside the
    // target.
    EXPECT_EQ(testsupport::ListFolder(folder),
              (std::vector<std::string>{"Capture.jpg", "OnAirProgram.ini", "PanelStatus.ini"}));
}

TEST_F(QvxComTest, AnOversizedCaptureIsRefusedWhole) {
    // The second argument adds a line to the usual settings; here it caps a capture at 1000 bytes.
    Fake().WriteQvxComIni(DataFolder(), "MaxCaptureBytes=1000\r\n");
    const std::string folder = Local("oversized");
    CreateFolderPath(folder);
    // The first capture is exactly as large as the cap, so the limit must be inclusive.
    Fake().PutStatusFile(kLive, "Capture.jpg", std::string(1000, 'j'));
    EXPECT_EQ(QVXCOM_GetScreenCapture((folder + "/Capture.jpg").c_str(), kLive, "viewer", kPassword,
                                      Port(), 0),
              1)
        << "exactly the cap is fine: " << QVXCOM_GetErrorMessage();
    // 200 times the cap. The viewer does have this file, so the failure must come from the size
    // check.
    Fake().PutStatusFile(kLive, "Capture.jpg", std::string(200000, 'j'));
    EXPECT_EQ(QVXCOM_GetScreenCapture((folder + "/Capture.jpg").c_str(), kLive, "viewer", kPassword,
                                      Port(), 0),
              0);
    EXPECT_NE(std::string(QVXCOM_GetErrorMessage()).find("larger than 1000 bytes"),
              std::string::npos)
        << QVXCOM_GetErrorMessage();
    // The 1000 bytes are those of the first fetch. Neither a cut-off part of the large capture nor
    // an empty file may take their place.
    EXPECT_EQ(ReadFile(folder + "/Capture.jpg").size(), 1000u);
    EXPECT_EQ(testsupport::ListFolder(folder), std::vector<std::string>{"Capture.jpg"});
}

TEST_F(QvxComTest, SendsTellARefusedLoginFromOtherFailures) {
    const std::string package = Local("Pkg 1.cab");
    WriteFile(package, std::string(300000, 'p'));
    // Only the host and the local file vary between the sends, so a different result comes from
    // one of these two.
    auto send = [&](const char* host, const std::string& path) {
        return QVXCOM_SendPackage("Title", path.c_str(), 0, "Group", "Panel", host, "viewer",
                                  kPassword, Port(), 0, ":");
    };
    ASSERT_EQ(send(kLive, package), QVXCOM_SEND_OK) << QVXCOM_GetErrorMessage();
    EXPECT_EQ(ReadFile(Fake().Root(kLive) + "/Packages/Pkg 1.cab"), ReadFile(package));
    // The upload goes to a hidden ".part" name and is renamed when complete, so a half-sent
    // package never carries the final name on the viewer.
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kLive) +
                                      " RENAMED Packages/.Pkg 1.cab.part -> Packages/Pkg 1.cab"));

    // A refused login has a result code of its own; a refused file, a dead host, a missing local
    // file and a bad host name all share QVXCOM_SEND_FAILED.
    EXPECT_EQ(send(kNoLogin, package), QVXCOM_SEND_AUTHORITY_ERROR);
    EXPECT_EQ(send(kReadOnly, package), QVXCOM_SEND_FAILED);
    // The refused upload must not leave a file under the final name either.
    EXPECT_FALSE(os::PathExists(Fake().Root(kReadOnly) + "/Packages/Pkg 1.cab"));
    EXPECT_EQ(send(kSleeping, package), QVXCOM_SEND_FAILED);
    EXPECT_EQ(send(kLive, Local("missing.cab")), QVXCOM_SEND_FAILED);
    EXPECT_EQ(send("@viewer01", package), QVXCOM_SEND_FAILED);
    EXPECT_EQ(std::string(QVXCOM_GetErrorMessage()).find(kPassword), std::string::npos);
}

// The common failures of a request end in a short reason the programs can
// translate; libcurl's own account goes to the log, once and without the
// password.
TEST_F(QvxComTest, ACommonFailureEndsInItsReasonAndLogsLibcurlsDetail) {
    testsupport::ErrorLogLines log;
    // Short limits let the slow viewer fail by timeout within a few seconds.
    WriteFile(DataFolder() + "/QVXCom.ini",
              "[Echo]\r\nMethod=tcp\r\n[FTP]\r\nResponseTimeout=1\r\nFetchTimeout=2\r\n");
    // The code selects the libcurl text expected in the log, while the reason is the text the
    // caller sees.
    const struct {
        const char* host;
        CURLcode code;
        const char* reason;
    } cases[] = {
        {kSleeping, CURLE_COULDNT_CONNECT, "cannot connect to the viewer PC."},
        {kNoLogin, CURLE_LOGIN_DENIED, "the viewer PC refused the login."},
        {kReadOnly, CURLE_UPLOAD_FAILED, "the viewer PC refused the file."},
        {kSlow, CURLE_OPERATION_TIMEDOUT, "the viewer PC did not answer in time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // Without clearing, the lines of the earlier hosts would break the count of one below.
        log.Clear();
        EXPECT_EQ(QVXCOM_PowerOff("Group", "Panel", c.host, "viewer", kPassword, Port(), 0), 0);
        const std::string failed =
            "Storing Control/PowerOff.req on " + std::string(c.host) + " failed: ";
        // The comparison is for equality, so any libcurl text added to the message would fail it.
        EXPECT_EQ(QVXCOM_GetErrorMessage(), failed + c.reason);
        const std::vector<std::string> logged = log.Lines();
        ASSERT_EQ(logged.size(), 1u);
        const std::string& line = logged[0];
        // rfind with position 0 looks at the start of the line only, so this checks that the line
        // begins with the same words as the message.
        EXPECT_EQ(line.rfind(failed, 0), 0u) << line;
        const std::string libcurl = curl_easy_strerror(c.code);
        const size_t first = line.find(libcurl);
        EXPECT_NE(first, std::string::npos) << line;
        // The search goes on one character after the first match, so a second copy anywhere later
        // in the line is found.
        EXPECT_EQ(line.find(libcurl, first + 1), std::string::npos) << "said twice: " << line;
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(QvxComTest, ASentScheduleArrivesAsOneCabinetWithItsRequest) {
    const std::string schedule = Local("Spring");
    // The schedule has a file at its top and one in a subfolder, so a packing that skipped
    // subfolders would show as one member and not two.
    CreateFolderPath(schedule + "/programs");
    WriteFile(schedule + "/Spring.lsch", "LUMELLE SCHEDULE,1,\r\nEND,\r\n");
    WriteFile(schedule + "/programs/a.lprg", "program");
    const std::string temp = Local("Temp");
    // The first argument, 4, names the working folder DiffSend/4 below the temp folder, and 77
    // comes back as the Value of the request.
    ASSERT_EQ(QVXCOM_SendSchedule(4, "Title", temp.c_str(), 77, (schedule + "/Spring.lsch").c_str(),
                                  schedule.c_str(), schedule.c_str(), "Group", "Panel", kLive,
                                  "viewer", kPassword, Port(), 0, ":"),
              1)
        << QVXCOM_GetErrorMessage();
    std::vector<cab::Member> members;
    ASSERT_TRUE(cab::ListMembers(Fake().Root(kLive) + "/Schedules/Spring.cab", members));
    ASSERT_EQ(members.size(), 2u);
    const std::string request = Fake().Root(kLive) + "/Control/Schedule.req";
    // The request is an ini file that names both the cabinet and the schedule file, which tells
    // the viewer what was sent and what to open.
    EXPECT_EQ(os::GetProfileString("Request", "Command", "", request), "Schedule");
    EXPECT_EQ(os::GetProfileInt("Request", "Value", 0, request), 77);
    EXPECT_EQ(os::GetProfileString("Request", "Package", "", request), "Spring.cab");
    EXPECT_EQ(os::GetProfileString("Request", "Schedule", "", request), "Spring.lsch");
    // The cabinet and the request are still in the working folder after the send, and nothing else
    // is.
    EXPECT_EQ(testsupport::ListFolder(temp + "/DiffSend/4"),
              (std::vector<std::string>{"Schedule.req", "Spring.cab"}));

    EXPECT_EQ(QVXCOM_SendSchedule(5, "Title", temp.c_str(), 1, "x.lsch", schedule.c_str(),
                                  schedule.c_str(), "Group", "Panel", kNoLogin, "viewer", kPassword,
                                  Port(), 0, ":"),
              0);
}

TEST_F(QvxComTest, PowerCommandsThroughTheArraySwitchViewersOffAndOn) {
    // The record starts zeroed, so a Result or ResultText found later was filled in by the call.
    auto record = [](const char* host, const char* mac) {
        QVXCOM_POWER_CONTROL_DATA r{};
        QVXCOM_SetText(r.GroupName, "Group");
        QVXCOM_SetText(r.PanelName, host);
        QVXCOM_SetText(r.Host, host);
        QVXCOM_SetText(r.MacAddress, mac);
        QVXCOM_SetText(r.FtpUser, "viewer");
        QVXCOM_SetText(r.FtpPassword, kPassword);
        r.FtpPort = Port();
        QVXCOM_SetText(r.TerminalKind, ":");
        return r;
    };
    ASSERT_EQ(Echo(kPowered), 1);
    // One record succeeds, one has a bad host key and one is refused at login. A failure must stay
    // with its own record and not stop the others.
    QVXCOM_POWER_CONTROL_DATA off[] = {record(kPowered, "0011223344A7"),
                                       record("@viewer01", "0011223344A9"), record(kNoLogin, "")};
    // The return value counts the records that succeeded, here one of three.
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_OFF, off, 3), 1);
    EXPECT_EQ(off[0].Result, 1);
    // A success fills the text too, so a caller can show a line for either outcome.
    EXPECT_STRNE(off[0].ResultText, "");
    EXPECT_EQ(off[1].Result, 0);
    EXPECT_NE(std::string(off[1].ResultText).find("not a host name"), std::string::npos);
    EXPECT_EQ(off[2].Result, 0);
    EXPECT_STREQ(off[2].ResultText,
                 "Storing Control/PowerOff.req on 127.0.0.3 failed: the viewer PC refused the "
                 "login.");
    // Storing the request and switching off are separate steps on the viewer. The echo below would
    // be a race without this wait.
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kPowered) + " OFF"));
    EXPECT_EQ(Echo(kPowered), 0) << "a viewer that is off does not answer";

    // The address is given in lower case, while the journal line below has it in upper case: the
    // case of the digits makes no difference.
    QVXCOM_POWER_CONTROL_DATA on[] = {record(kPowered, "0011223344a7"),
                                      record(kWoken, "0011223344AA"), record(kLive, "not-a-mac")};
    // Two records have a valid address; the third is refused before anything can be sent.
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_ON, on, 3), 2);
    EXPECT_EQ(on[2].Result, 0);
    EXPECT_TRUE(Fake().WaitForJournal("WAKE 0011223344A7 " + std::string(kPowered)));
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kPowered) + " ON"));
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kWoken) + " ON"));
    // The journal lines just waited for show that both viewers are on, so these echoes need no
    // retry loop.
    EXPECT_EQ(Echo(kPowered), 1) << QVXCOM_GetErrorMessage();
    EXPECT_EQ(Echo(kWoken), 1);

    // Reboot: off, then on again by itself.
    QVXCOM_POWER_CONTROL_DATA reboot[] = {record(kRebooted, "")};
    // The call returns once the request is stored. Going off and coming back on happen later, so
    // both are awaited in the journal.
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_REBOOT, reboot, 1), 1);
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kRebooted) + " OFF"));
    EXPECT_TRUE(Fake().WaitForJournal(std::string(kRebooted) + " ON"));

    // More records than run at once: every one is filled.
    std::vector<QVXCOM_POWER_CONTROL_DATA> many(20, record(kLive, "0011223344A1"));
    // One bad record in the middle shows whether results end up at the right index. If they were
    // filled in order of completion, another entry could hold the failure.
    many[13] = record(kLive, "bad");
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_ON, many.data(), 20), 19);
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(many[i].Result, i == 13 ? 0 : 1) << i;
        EXPECT_STRNE(many[i].ResultText, "") << i;
    }
    // A command that is not known and an array that is null both count no success and must return,
    // not crash.
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, 9, many.data(), 1), 0);
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_ON, nullptr, 3), 0);
}

TEST_F(QvxComTest, NoErrorTextOrJournalLineHoldsThePassword) {
    // What the viewers saw of every test so far, and of a fetch and a few
    // failures more.
    const std::string local = Local("pw-check.ini");
    Fake().PutStatusFile(kLive, "OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
    EXPECT_EQ(QVXCOM_GetOnAirProgram(local.c_str(), kLive, "viewer", kPassword, Port(), 0), 1)
        << QVXCOM_GetErrorMessage();
    QVXCOM_GetOnAirProgram(local.c_str(), kNoLogin, "viewer", kPassword, Port(), 0);
    EXPECT_EQ(std::string(QVXCOM_GetErrorMessage()).find(kPassword), std::string::npos);
    QVXCOM_PowerOff("Group", "Panel", kReadOnly, "viewer", kPassword, Port(), 0);
    EXPECT_EQ(std::string(QVXCOM_GetErrorMessage()).find(kPassword), std::string::npos);
    // These waits prove that passwords were sent and that the journal notes them masked. Without
    // such lines the search below would pass on an empty journal.
    ASSERT_TRUE(Fake().WaitForJournal(std::string(kLive) + " CMD PASS ****"));
    ASSERT_TRUE(Fake().WaitForJournal(std::string(kReadOnly) + " CMD PASS ****"));
    // The journal belongs to the shared viewer process, so it also holds the lines of the tests
    // that ran earlier in this process.
    const std::vector<std::string> journal = Fake().Journal();
    for (const std::string& line : journal) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(QvxComTest, TheLastErrorBelongsToTheThreadThatFailed) {
    // This leaves an error in the main thread, which must outlive the work of the other thread.
    EXPECT_EQ(Echo("@here"), 0);
    std::string other;
    std::thread([&] {
        QVXCOM_Echo(kLive, 1, 1);
        // The message is copied inside the thread, since it is the one kept for that thread that
        // counts.
        other = QVXCOM_GetErrorMessage();
    }).join();
    EXPECT_EQ(other, "");
    // The successful echo in the other thread would have cleared this text if both threads shared
    // one message.
    EXPECT_NE(std::string(QVXCOM_GetErrorMessage()).find("@here"), std::string::npos);
}
