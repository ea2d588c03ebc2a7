// The calls of the communication library; see qvxcom.h and PROTOCOL.md.
#include "qvxcom/qvxcom.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "cab/cab.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "qvxcom/ftp.h"
#include "qvxcom/internal.h"
#include "shared/filefuncs.h"

namespace {

using qvxcom::FtpClient;
using qvxcom::FtpTarget;
using qvxcom::SetLastError;

// Folders of the viewer PC, below its FTP login folder.
constexpr const char* kStatusFolder = "Status";
constexpr const char* kControlFolder = "Control";
constexpr const char* kPackageFolder = "Packages";
constexpr const char* kScheduleFolder = "Schedules";

// How many panels a power command reaches at once.
constexpr int kMaxParallelPanels = 8;

// A null pointer becomes an empty string, since building a std::string from null is undefined. The
// exported calls pass their C string arguments through here before using them as strings.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

FtpTarget Target(const char* host, const char* user, const char* password, int port) {
    return FtpTarget{Text(host), Text(user), Text(password), port};
}

// Trailing slashes go first, so "/data/plans/" gives "plans" rather than an empty name. A lone "/"
// is kept by the size check and then yields an empty string, as does empty input; IsSafeRemoteName
// refuses such a name later.
std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The request file a program on the viewer PC acts on.
std::string RequestText(const char* command, const std::vector<std::string>& extra = {}) {
    // Each line ends in CRLF, the extra ones included, and extra lines are copied unescaped. A
    // caller must therefore make sure that they hold no line breaks of their own.
    std::string text = "[Request]\r\nCommand=";
    text += command;
    text += "\r\nTime=" + os::DateTime::Now().Format() + "\r\n";
    for (const std::string& line : extra) {
        text += line + "\r\n";
    }
    return text;
}

// Shared body of the three status fetches, returning 1 or 0. The client lives only for this call,
// so its error text is copied into the thread's last error before returning.
int Fetch(const char* localPath, const char* host, const char* user, const char* password, int port,
          const char* remoteName, bool capture) {
    qvxcom::ClearLastError();
    if (!localPath || !*localPath) {
        SetLastError("No local file was given for the fetch from " + Text(host) + ".");
        return 0;
    }
    const qvxcom::Settings settings = qvxcom::LoadSettings();
    FtpClient client(Target(host, user, password, port), settings);
    // The remote name is joined to the status folder, giving for example "Status/Capture.jpg". The
    // size cap depends on the kind: with the default settings 16 << 20 = 16777216 bytes for a
    // capture and 1 << 20 = 1048576 for a status file.
    if (!client.Fetch(std::string(kStatusFolder) + "/" + remoteName, localPath,
                      capture ? settings.maxCaptureBytes : settings.maxStatusBytes)) {
        SetLastError(client.Error());
        return 0;
    }
    return 1;
}

// Stores one request file in the viewer's Control folder.
bool StoreRequest(const FtpTarget& target, const qvxcom::Settings& settings, const char* name,
                  const std::string& text, bool* loginRefused = nullptr) {
    FtpClient client(target, settings);
    // The text goes straight to its final name, without the temporary name and rename that
    // packages get.
    if (!client.StoreData(kControlFolder, name, text, false)) {
        SetLastError(client.Error());
        if (loginRefused) {
            *loginRefused = client.LoginRefused();
        }
        return false;
    }
    return true;
}

// One record of a power command; the record's result fields are filled.
bool ControlOne(int kind, QVXCOM_POWER_CONTROL_DATA& record, const qvxcom::Settings& settings) {
    // The last error belongs to the calling thread, and one worker handles several records in
    // turn. Clearing it here keeps the failure of an earlier record out of this one's result.
    qvxcom::ClearLastError();
    const std::string host = QVXCOM_GetText(record.Host);
    bool done = false;
    const char* doneText = "";
    if (kind == QVXCOM_POWER_ON) {
        // Power-on needs only the MAC address of the record; where the packet goes comes from the
        // settings, not from the record's host.
        done = qvxcom::SendMagicPacket(QVXCOM_GetText(record.MacAddress), settings);
        doneText = "The power-on packet was sent.";
    } else if (kind == QVXCOM_REBOOT || kind == QVXCOM_POWER_OFF) {
        const FtpTarget target{host, QVXCOM_GetText(record.FtpUser),
                               QVXCOM_GetText(record.FtpPassword), record.FtpPort};
        const bool reboot = kind == QVXCOM_REBOOT;
        done = StoreRequest(target, settings, reboot ? "Reboot.req" : "PowerOff.req",
                            RequestText(reboot ? "Reboot" : "PowerOff"));
        doneText = reboot ? "The reboot request was stored on the viewer PC."
                          : "The power-off request was stored on the viewer PC.";
    } else {
        SetLastError("Unknown power control " + std::to_string(kind) + ".");
    }
    record.Result = done ? 1 : 0;
    // The error text has to be copied on this same thread and before the next record, because the
    // caller's thread cannot read a worker's last error.
    QVXCOM_SetText(record.ResultText, done ? doneText : qvxcom::LastError().c_str());
    return done;
}

}  // namespace

int QVXCOM_Initialize(int) {
    // Settings are read at each call and the transfer library is set up on
    // first use; starting it here only moves that cost to start-up.
    qvxcom::ClearLastError();
    qvxcom::InitializeTransfers();
    return 1;
}

int QVXCOM_Echo(const char* host, int timeoutSeconds, int retries) {
    qvxcom::ClearLastError();
    return qvxcom::Echo(Text(host), timeoutSeconds, retries, qvxcom::LoadSettings()) ? 1 : 0;
}

// Returns the port that an echo would connect to by TCP, or 0 when ICMP is to be used. TCP applies
// if the settings ask for it or if no ICMP socket can be opened; only the IPv4 family is tried
// here.
int QVXCOM_EchoTcpPort() {
    const qvxcom::Settings settings = qvxcom::LoadSettings();
    return settings.echoByTcp || !qvxcom::CanOpenIcmpSocket(false) ? settings.echoPort : 0;
}

int QVXCOM_GetOnAirProgram(const char* localPath, const char* host, const char* ftpUser,
                           const char* ftpPassword, int ftpPort, int) {
    return Fetch(localPath, host, ftpUser, ftpPassword, ftpPort, "OnAirProgram.ini", false);
}

int QVXCOM_GetScreenCapture(const char* localPath, const char* host, const char* ftpUser,
                            const char* ftpPassword, int ftpPort, int) {
    return Fetch(localPath, host, ftpUser, ftpPassword, ftpPort, "Capture.jpg", true);
}

int QVXCOM_GetPanelStatus(const char* localPath, const char* host, const char* ftpUser,
                          const char* ftpPassword, int ftpPort, int) {
    return Fetch(localPath, host, ftpUser, ftpPassword, ftpPort, "PanelStatus.ini", false);
}

int QVXCOM_PowerOn(const char*, const char*, const char*, const char* macAddress) {
    qvxcom::ClearLastError();
    return qvxcom::SendMagicPacket(Text(macAddress), qvxcom::LoadSettings()) ? 1 : 0;
}

int QVXCOM_PowerOff(const char*, const char*, const char* host, const char* ftpUser,
                    const char* ftpPassword, int ftpPort, int) {
    qvxcom::ClearLastError();
    return StoreRequest(Target(host, ftpUser, ftpPassword, ftpPort), qvxcom::LoadSettings(),
                        "PowerOff.req", RequestText("PowerOff"))
               ? 1
               : 0;
}

// Returns how many records succeeded, not a plain success flag; each record carries its own
// outcome in Result and ResultText.
int QVXCOM_PowerControlArray(void*, int kind, QVXCOM_POWER_CONTROL_DATA* records, int count) {
    qvxcom::ClearLastError();
    if (!records || count <= 0) {
        return 0;
    }
    const qvxcom::Settings settings = qvxcom::LoadSettings();
    // Shared counter that hands out record indexes. fetch_add gives each index to exactly one
    // thread, so the records need no lock. It runs past count, as each thread stops on its first
    // index out of range: 3 records on 3 threads leave it at 6.
    std::atomic<int> next{0};
    std::atomic<int> reached{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (ControlOne(kind, records[i], settings)) {
                reached.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> workers;
    const int threads = std::min(count, kMaxParallelPanels);
    // Starts at 1 because the calling thread takes a share too. With 20 records, min(20, 8) = 8
    // gives 7 workers plus the caller; a single record starts no thread.
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        // The workers hold references to locals of this function, so all must end before it
        // returns. Destroying a thread that is still joinable would also terminate the process.
        worker.join();
    }
    return reached.load();
}

int QVXCOM_SendPackage(const char*, const char* packagePath, int, const char*, const char*,
                       const char* host, const char* ftpUser, const char* ftpPassword, int ftpPort,
                       int, const char*) {
    qvxcom::ClearLastError();
    const std::string path = Text(packagePath);
    if (!os::IsRegularFile(path)) {
        SetLastError("The package file " + path + " cannot be read.");
        return QVXCOM_SEND_FAILED;
    }
    FtpClient client(Target(host, ftpUser, ftpPassword, ftpPort), qvxcom::LoadSettings());
    // The bytes travel under a hidden temporary name, "Packages/.a.cab.part" for "a.cab", and get
    // the final name only after the upload completes, so a broken transfer leaves no partial file
    // under the real name.
    if (client.StoreFile(kPackageFolder, BaseName(path), path, true)) {
        return QVXCOM_SEND_OK;
    }
    SetLastError(client.Error());
    // A refused login has its own result code, so the caller can tell wrong credentials from other
    // failures without reading the error text.
    return client.LoginRefused() ? QVXCOM_SEND_AUTHORITY_ERROR : QVXCOM_SEND_FAILED;
}

int QVXCOM_SendSchedule(int index, const char*, const char* tempFolder, int scheduleValue,
                        const char* scheduleFile, const char* packagePath, const char*, const char*,
                        const char*, const char* host, const char* ftpUser, const char* ftpPassword,
                        int ftpPort, int, const char*) {
    qvxcom::ClearLastError();
    const std::string package = Text(packagePath);
    const std::string temp = Text(tempFolder);
    if (temp.empty()) {
        SetLastError("No Temp folder was given for sending the schedule " + package + ".");
        return 0;
    }
    // Each index has its own work folder, such as DiffSend/3 below the Temp folder, which keeps
    // the cabinet and request file of different indexes apart. Two simultaneous calls with the
    // same index and Temp folder would share these files.
    const std::string work = os::JoinPath(os::JoinPath(temp, "DiffSend"), std::to_string(index));
    if (CreateFolderPath(work) != os::S_OK) {
        SetLastError("The work folder " + work + " cannot be made.");
        return 0;
    }
    // A schedule folder travels as one cabinet; a package file as it is.
    std::string upload = package;
    std::string uploadName = BaseName(package);
    if (os::IsFolder(package)) {
        // A folder "/data/plans" is packed as "plans.cab" in the work folder, and the same name is
        // used for the upload and in the request.
        uploadName += ".cab";
        upload = os::JoinPath(work, uploadName);
        if (!cab::CreateFromFolder(upload, package)) {
            SetLastError("The schedule folder " + package + " cannot be packed.");
            return 0;
        }
    } else if (!os::IsRegularFile(package)) {
        SetLastError("The schedule package " + package + " cannot be read.");
        return 0;
    }
    const std::string scheduleName = BaseName(Text(scheduleFile));
    // Both names also become lines of the request, so refusing control characters keeps a name
    // from adding lines to it. An empty name is refused as well, which makes a null or empty
    // scheduleFile fail here, before any connection is made.
    if (!qvxcom::IsSafeRemoteName(uploadName) || !qvxcom::IsSafeRemoteName(scheduleName)) {
        SetLastError("The schedule " + package + " has a name that cannot be sent.");
        return 0;
    }
    const std::string request =
        RequestText("Schedule", {"Value=" + std::to_string(scheduleValue), "Package=" + uploadName,
                                 "Schedule=" + scheduleName});
    const std::string requestFile = os::JoinPath(work, "Schedule.req");
    if (!os::WriteFileAtomic(requestFile, request)) {
        SetLastError("The work file " + requestFile + " cannot be written.");
        return 0;
    }
    FtpClient client(Target(host, ftpUser, ftpPassword, ftpPort), qvxcom::LoadSettings());
    // The order matters: the request names the package, so it is sent only once the package is
    // stored under its final name. If the first store fails, || skips the second and Error() still
    // describes the first. If the second fails, the package remains on the viewer PC without a new
    // request.
    if (!client.StoreFile(kScheduleFolder, uploadName, upload, true) ||
        !client.StoreFile(kControlFolder, "Schedule.req", requestFile, false)) {
        SetLastError(client.Error());
        return 0;
    }
    return 1;
}
