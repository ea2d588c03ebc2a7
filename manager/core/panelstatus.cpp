/*
 * Gives each status record a serial for its lifetime, sets its sections to the idle state and
 * frees the capture image it owns. The constructor runs all seven section resets, the same ones
 * that later drop a request, so a new and a reset section agree in the fields they cover. Item and
 * FromSerial go through the serial registries and return null once the object is gone.
 */
#include "manager/core/panelstatus.h"

#include <utility>

#include "manager/core/panelitem.h"
#include "manager/core/serialregistry.h"
#include "shared/imagekit.h"

CHttpPullStandardPlugin* PullOwnerMarker() {
    // Only ever tested for non-null.
    return reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{1});
}

// Must stay above kPullOwnerMarked: globals of one file are initialized in order, and this
// constructor sets PullPlugin to null, which would wipe a marker written earlier.
CPanelStatus thePullOwner;
CPanelStatus thePushOwner;

namespace {
// Marked here as well as by the document, so that a queue used before any
// document exists still sends these entries to the right side.
const bool kPullOwnerMarked = (thePullOwner.PullPlugin = PullOwnerMarker(), true);
}  // namespace

CPanelStatus::CPanelStatus() : m_serial(SerialRegistry<CPanelStatus>::Instance().Add(this)) {
    ResetSchedule();
    ResetInterrupt();
    ResetTelop();
    ResetUpdater();
    ResetWatch();
    ResetControl();
    ResetDataRequest();
}

CPanelStatus::CPanelStatus(std::string hostKey) : CPanelStatus() {
    HostKey = std::move(hostKey);
}

CPanelStatus::~CPanelStatus() {
    SetCaptureImage(0);
    SerialRegistry<CPanelStatus>::Instance().Remove(m_serial);
}

CPanelStatus* CPanelStatus::FromSerial(uint64_t serial) {
    return SerialRegistry<CPanelStatus>::Instance().Find(serial);
}

CPanelItem* CPanelStatus::Item() const {
    return CPanelItem::FromSerial(ItemSerial);
}

void CPanelStatus::SetCaptureImage(IKHandle image) {
    // Setting the same handle again must not free it, as it stays in use.
    if (CaptureImage != 0 && CaptureImage != image) {
        ImageKitFreeMemory(CaptureImage);
    }
    CaptureImage = image;
}

void CPanelStatus::ResetSchedule() {
    Schedule.RequestId = -1;
    Schedule.RequestDate = os::DateTime::NoDate();
    Schedule.DistributeDate = os::DateTime::NoDate();
    Schedule.StartDate = os::DateTime::NoDate();
    Schedule.EndDate = os::DateTime::NoDate();
    Schedule.Message.clear();
    Schedule.PackageId.clear();
    Schedule.Flags = 0;
    ScheduleCancelTries = 0;
}

namespace {

// cancelTries comes separately because each counter lies in CPanelStatus, outside its
// CDistSection. File, Name and RequestedName are left alone.
void ResetDistSection(CDistSection& section, int& cancelTries) {
    section.RequestId = -1;
    section.RequestDate = os::DateTime::NoDate();
    section.StartDate = os::DateTime::NoDate();
    section.EndDate = os::DateTime::NoDate();
    section.Message.clear();
    section.PackageId.clear();
    section.Flags = 0;
    cancelTries = 0;
}

}  // namespace

void CPanelStatus::ResetInterrupt() {
    ResetDistSection(Interrupt, InterruptCancelTries);
}

void CPanelStatus::ResetTelop() {
    ResetDistSection(Telop, TelopCancelTries);
}

void CPanelStatus::ResetUpdater() {
    ResetDistSection(Updater, UpdaterCancelTries);
}

// LastWatchDate, WatchResultValid and the viewer report are kept, so the panel filter's
// acknowledgment test still answers from the last watch.
void CPanelStatus::ResetWatch() {
    WatchRequestId = -1;
    WatchState = COMMAND_STATE_NONE;
    WatchFlags = 0;
    WatchCancelTries = 0;
    WatchMessage.clear();
    WatchName.clear();
    WatchTitle.clear();
    WatchRequestDate = os::DateTime::NoDate();
    WatchStartDate = os::DateTime::NoDate();
    WatchEndDate = os::DateTime::NoDate();
    LogRequestItems = 0;
}

void CPanelStatus::ResetControl() {
    ControlRequestId = -1;
    ControlState = COMMAND_STATE_NONE;
    ControlMessage.clear();
    ControlName.clear();
    ControlCancelTries = 0;
}

void CPanelStatus::ResetDataRequest() {
    DataRequestId = -1;
    DataRequestState = COMMAND_STATE_NONE;
    DataRequestMessage.clear();
    DataRequestCancelTries = 0;
}

bool IsStopCommandFile(const std::string& file) {
    // front() and back() are undefined on an empty string, hence the first test.
    return !file.empty() && file.front() == '%' && file.back() == '%';
}
