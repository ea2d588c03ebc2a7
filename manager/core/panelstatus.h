// CPanelStatus: everything the manager knows about one panel beyond the
// database's panel table: what is assigned to it and how far each of its
// distributions and commands got, in seven sections (schedule, interrupt,
// telop, updater, watch, control, data request).
//
// Records are owned by the document model (CMarvikDocModel) and live from the
// rebuild that first sees their panel until a rebuild no longer finds it; look
// them up through CMarvikDocModel::FindPanel rather than keeping pointers
// across user actions. Used on the user-interface thread only.
//
// Conventions shared with the state files: "no date" is 1900-01-01 00:00:00
// (os::DateTime::NoDate()), a request ID of -1 means none, and a panel is a
// pull panel exactly when PullPlugin is non-null.
#pragma once

#include <cstdint>
#include <string>

#include "imagekit/imagekit.h"
#include "os/datetime.h"

class CPanelItem;
class CFullPlugin;
class CXmlPlugin;
class CHttpPullStandardPlugin;

// Section flags (Flags of the schedule, interrupt, telop and updater sections
// and WatchFlags). Only ever added to while a request lives; a reset clears
// them.
constexpr int DIST_FLAG_REQUESTED = 0x01;
constexpr int DIST_FLAG_SCHEDULED = 0x02;
constexpr int DIST_FLAG_STARTED = 0x04;
constexpr int DIST_FLAG_FINISHED = 0x08;
constexpr int DIST_FLAG_ERROR = 0x10;
constexpr int DIST_FLAG_CANCELED = 0x20;
constexpr int DIST_FLAGS_ENDED = 0x38;

// CScheduleSection::State.
constexpr int SCHEDULE_STATE_NONE = 0;
constexpr int SCHEDULE_STATE_ASSIGNED = 1;
constexpr int SCHEDULE_STATE_REQUESTED = 2;

// The schedule section. File is the key of the schedule's CScheduleInfo.
struct CScheduleSection {
    std::string File;
    std::string RequestedFile;  // the schedule file inside the package folder
    std::string Name;
    std::string RequestedName;  // copy of Name made at request time
    int State = SCHEDULE_STATE_NONE;
    std::string PackageId;
    int RequestId = -1;
    os::DateTime RequestDate = os::DateTime::NoDate();     // queued
    os::DateTime DistributeDate = os::DateTime::NoDate();  // distribution time asked for
    os::DateTime StartDate = os::DateTime::NoDate();       // communication started
    os::DateTime EndDate = os::DateTime::NoDate();         // ended
    int Flags = 0;
    std::string Message;  // text of the last failure
};

// The interrupt, telop and updater sections.
struct CDistSection {
    std::string File;  // assigned break-in program, scroll message or updater file
    std::string Name;
    std::string RequestedName;
    std::string PackageId;
    int RequestId = -1;
    os::DateTime RequestDate = os::DateTime::NoDate();
    os::DateTime StartDate = os::DateTime::NoDate();
    os::DateTime EndDate = os::DateTime::NoDate();
    int Flags = 0;
    std::string Message;
};

// WatchState, ControlState and DataRequestState values.
constexpr int COMMAND_STATE_NONE = 0;
constexpr int COMMAND_STATE_RUNNING = 1;
constexpr int COMMAND_STATE_FINISHED = 8;
constexpr int COMMAND_STATE_FAILED = 16;

class CPanelStatus {
public:
    // A record with nothing assigned and no request: every date reset, every
    // request ID -1, every flag 0.
    CPanelStatus();
    explicit CPanelStatus(std::string hostKey);
    // Frees the loaded capture image.
    ~CPanelStatus();
    // A record owns its capture image, so it is never copied.
    CPanelStatus(const CPanelStatus&) = delete;
    CPanelStatus& operator=(const CPanelStatus&) = delete;

    // Section resets: the request and its history go, the assignment stays.
    void ResetSchedule();
    void ResetInterrupt();
    void ResetTelop();
    void ResetUpdater();
    void ResetWatch();
    void ResetControl();
    void ResetDataRequest();

    bool IsPull() const { return PullPlugin != nullptr; }
    // A number no other record of this process ever carries. The request
    // queue names its owners by it, so a record freed between a queued
    // request and its flush is found gone instead of written through.
    uint64_t Serial() const { return m_serial; }
    // The record with that serial while it lives, else null.
    static CPanelStatus* FromSerial(uint64_t serial);
    // The panel's tree item while it is linked and lives, else null.
    CPanelItem* Item() const;
    // Replaces the loaded capture image, freeing the old one through the
    // imaging kit; 0 clears it.
    void SetCaptureImage(IKHandle image);

    // Head.
    int Stale = 0;            // 1 while waiting to be matched during a rebuild
    uint64_t ItemSerial = 0;  // its tree item's CPanelItem::Serial(); 0 while stale
    std::string HostKey;
    CFullPlugin* FullPlugin = nullptr;
    CXmlPlugin* XmlPlugin = nullptr;
    CHttpPullStandardPlugin* PullPlugin = nullptr;  // non-null: a pull panel
    os::DateTime NextAccessTime = os::DateTime::NoDate();
    int NextAccessValue = 0;

    // Schedule section.
    CScheduleSection Schedule;
    int ScheduleWithoutContents = 0;
    int ScheduleCancelTries = 0;

    // Interrupt section.
    CDistSection Interrupt;
    int InterruptWithoutContents = 0;
    int InterruptCancelTries = 0;

    // Telop section.
    CDistSection Telop;
    int TelopCancelTries = 0;

    // Updater section.
    CDistSection Updater;
    int UpdaterKind = 0;
    int UpdaterCancelTries = 0;

    // Watch section: status watch and log-file retrieval.
    int AutoWatch = 0;
    int CaptureScreen = 0;
    int WatchSlot = -1;  // result sub-folder 0 or 1 of the last watch; -1 before the first
    std::string WatchFolder;
    std::string FilesFolder;
    int WatchRequestId = -1;
    int WatchState = COMMAND_STATE_NONE;
    std::string WatchMessage;
    std::string WatchName;
    int WatchCancelTries = 0;
    std::string WatchTitle;
    int WatchFlags = 0;
    os::DateTime WatchRequestDate = os::DateTime::NoDate();
    os::DateTime WatchStartDate = os::DateTime::NoDate();
    os::DateTime WatchEndDate = os::DateTime::NoDate();
    os::DateTime LastWatchDate = os::DateTime::NoDate();
    int WatchResultValid = 0;
    // The latest viewer report.
    std::string OnAirProgram;
    std::string CaptureFile;
    IKHandle CaptureImage = 0;  // owned; change through SetCaptureImage
    std::string PanelPower;
    std::string PanelModel;
    std::string PanelResolution;
    std::string PanelInput;
    std::string PanelSignal;
    int PanelCount = 0;
    std::string PanelStatusText;
    std::string PanelStatusError;
    std::string MemoryTotal;
    std::string CpuUsage;
    std::string DataFolderTotal;
    std::string DataFolderFree;
    std::string SystemInfoText;
    std::string FileVersion;  // the viewer software's, as it reported it
    os::DateTime ReportDate = os::DateTime::NoDate();
    os::DateTime LogsDate = os::DateTime::NoDate();
    int LogRequestState = 0;  // 1 running, 16 ended
    int LogRequestItems = 0;  // item bits of the running log-files request

    // Control section (pull panels' monitor and PC control commands).
    int ControlRequestId = -1;
    int ControlState = COMMAND_STATE_NONE;
    os::DateTime ControlDate = os::DateTime::NoDate();
    std::string ControlMessage;
    std::string ControlName;
    int ControlCancelTries = 0;

    // Data-request section (files or the viewer's own schedule).
    std::string DataRequestFolder;
    std::string DataRequestResult;
    int DataRequestId = -1;
    int DataRequestState = COMMAND_STATE_NONE;
    os::DateTime DataRequestDate = os::DateTime::NoDate();
    std::string DataRequestMessage;
    int DataRequestCancelTries = 0;
    // Sort texts that the time chart's header sets and its row sort reads.
    std::string SortAddressText;
    std::string SortUpdateText;

private:
    uint64_t m_serial;
};

// Stand-in owners of queued deletions of request IDs that no panel holds:
// thePullOwner sends its entries to the pull side (its PullPlugin is the
// marker PullOwnerMarker(), never dereferenced), thePushOwner to the push side.
extern CPanelStatus thePullOwner;
extern CPanelStatus thePushOwner;
CHttpPullStandardPlugin* PullOwnerMarker();

// Whether an interrupt or telop section's File is a stop command
// ("%PROGRAM_STOP%", "%TELOP_STOP%": first and last character '%').
bool IsStopCommandFile(const std::string& file);
