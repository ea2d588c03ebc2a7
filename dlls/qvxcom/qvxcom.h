// Our communication library with the viewer PCs: echo, the three status
// fetches, power on, power off and reboot, and the sends of packages and
// schedules, as the status monitor and the reservation scheduler call them.
// The protocol is ours and is written down in PROTOCOL.md beside this file:
// FTP through libcurl for files and requests, a Wake-on-LAN packet for power
// on, ICMP echo (or a TCP connect) for echo. Settings: "QVXCom.ini" in the
// data folder (PROTOCOL.md), read at each call.
//
// Calling protocol:
// - texts are UTF-8; results are nonzero for success (SendPackage: 0);
// - after a failure QVXCOM_GetErrorMessage gives the reason, per thread, so
//   a power command on the UI thread never reads the watch thread's text;
//   error texts never hold the FTP password;
// - a failed FTP transfer's text ends in a short fixed reason (cannot
//   connect, no answer in time, login refused, file refused, ...;
//   qvxcom::kTransferReasons) that a program may translate; libcurl's own
//   account goes to the platform log (os/logsink.h) as one error line;
// - every call works without QVXCOM_Initialize and from any thread; each
//   call blocks until it is done (see PROTOCOL.md for the time-outs).
//
//   if (!QVXCOM_Echo(host, 2, 3)) log.Error(QVXCOM_GetErrorMessage());
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Kinds of QVXCOM_PowerControlArray.
constexpr int QVXCOM_POWER_ON = 1;
constexpr int QVXCOM_REBOOT = 2;
constexpr int QVXCOM_POWER_OFF = 3;

// Results of QVXCOM_SendPackage.
constexpr int QVXCOM_SEND_OK = 0;
constexpr int QVXCOM_SEND_AUTHORITY_ERROR = 1;  // login refused: the caller cancels
constexpr int QVXCOM_SEND_FAILED = 2;           // anything else: worth retrying

// One panel of a power command; texts are zero-terminated, cut to fit at a
// character boundary (QVXCOM_SetText).
struct QVXCOM_POWER_CONTROL_DATA {
    char GroupName[256];
    char PanelName[256];
    char Host[32];
    char MacAddress[16];
    char FtpUser[32];
    char FtpPassword[32];
    int32_t FtpPort;
    int32_t Next;            // the host record's integer after the FTP port, passed on
    char TerminalKind[256];  // "<plug-in ID>:<text after it>"
    int32_t Result;          // 0 on input; nonzero = sent
    char ResultText[256];    // empty on input; may hold CR and LF
};
static_assert(sizeof(QVXCOM_POWER_CONTROL_DATA) == 1148);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, GroupName) == 0);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, PanelName) == 256);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, Host) == 512);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, MacAddress) == 544);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, FtpUser) == 560);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, FtpPassword) == 592);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, FtpPort) == 624);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, Next) == 628);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, TerminalKind) == 632);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, Result) == 888);
static_assert(offsetof(QVXCOM_POWER_CONTROL_DATA, ResultText) == 892);

// Copies text into a fixed field of `size` bytes: at most size - 1 bytes,
// cut at a character boundary, and a terminating zero.
void QVXCOM_SetTextField(char* field, size_t size, const char* text);
template <size_t N>
void QVXCOM_SetText(char (&field)[N], const char* text) {
    QVXCOM_SetTextField(field, N, text);
}
// The text of a fixed field: up to its first zero, never past its end.
template <size_t N>
std::string QVXCOM_GetText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Text of the calling thread's last failure; valid until its next call.
const char* QVXCOM_GetErrorMessage();
// Sets up the transfer library once; optional. Returns 1.
int QVXCOM_Initialize(int reserved);

// Nonzero when the viewer PC answered within `timeoutSeconds` on one of
// `retries` tries.
int QVXCOM_Echo(const char* host, int timeoutSeconds, int retries);
// How QVXCOM_Echo reaches viewer PCs from this process with the settings of
// now: 0 by ICMP echo, else the TCP port it connects to instead (set so in
// QVXCom.ini, or no ICMP socket can be had).
int QVXCOM_EchoTcpPort();

// Fetch the viewer's on-air program information (an INI file with [On Air]
// Program), its current screen (JPEG) or its panel status (an INI file)
// into localPath. Nonzero when the file was written; on failure localPath
// is left as it was and no partial file remains.
int QVXCOM_GetOnAirProgram(const char* localPath, const char* host, const char* ftpUser,
                           const char* ftpPassword, int ftpPort, int next);
int QVXCOM_GetScreenCapture(const char* localPath, const char* host, const char* ftpUser,
                            const char* ftpPassword, int ftpPort, int next);
int QVXCOM_GetPanelStatus(const char* localPath, const char* host, const char* ftpUser,
                          const char* ftpPassword, int ftpPort, int next);

// Sends a Wake-on-LAN packet for the MAC address (exactly 12 hexadecimal
// digits). Nonzero when sent.
int QVXCOM_PowerOn(const char* groupName, const char* panelName, const char* host,
                   const char* macAddress);
// Asks the viewer PC to switch itself off. Nonzero when the request was
// stored on the viewer PC.
int QVXCOM_PowerOff(const char* groupName, const char* panelName, const char* host,
                    const char* ftpUser, const char* ftpPassword, int ftpPort, int next);
// Power on, reboot or power off for `count` panels, at most 8 at once; fills
// every record's Result and ResultText and returns the number of panels
// reached. `owner` is not used.
int QVXCOM_PowerControlArray(void* owner, int kind, QVXCOM_POWER_CONTROL_DATA* records, int count);

// Stores the package file on the viewer PC. QVXCOM_SEND_OK, _AUTHORITY_ERROR
// or _FAILED.
int QVXCOM_SendPackage(const char* title, const char* packagePath, int reserved,
                       const char* groupName, const char* panelName, const char* host,
                       const char* ftpUser, const char* ftpPassword, int ftpPort, int next,
                       const char* terminalKind);
// Stores a schedule (the folder that holds it, or a package file) on the
// viewer PC and asks it to take the schedule. Work files go to
// <tempFolder>/DiffSend/<index>. Nonzero when sent.
int QVXCOM_SendSchedule(int index, const char* title, const char* tempFolder, int scheduleValue,
                        const char* scheduleFile, const char* packagePath, const char* packagePath2,
                        const char* groupName, const char* panelName, const char* host,
                        const char* ftpUser, const char* ftpPassword, int ftpPort, int next,
                        const char* terminalKind);

namespace qvxcom {

// The short reasons that end a failed FTP transfer's error text ("Storing x
// on y failed: <reason>"), fixed English a program may translate.
inline constexpr const char* kCannotConnect = "cannot connect to the viewer PC.";
inline constexpr const char* kNoAnswerInTime = "the viewer PC did not answer in time.";
inline constexpr const char* kLoginRefused = "the viewer PC refused the login.";
inline constexpr const char* kFileRefused = "the viewer PC refused the file.";
inline constexpr const char* kFileMissing = "the file is not on the viewer PC.";
inline constexpr const char* kTransferFailed = "the transfer failed (details in the log).";
inline constexpr const char* kTransferReasons[] = {
    kCannotConnect, kNoAnswerInTime, kLoginRefused, kFileRefused, kFileMissing, kTransferFailed};

}  // namespace qvxcom
