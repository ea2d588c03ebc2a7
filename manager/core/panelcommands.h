// CPanelCommands: the commands the manager sends to viewer PCs through the
// distributor's command store: the status watch, the retrieval of log and
// setting files, the retrieval of the viewer's own schedule, PC control and
// monitor control. Each builder refuses while the panel's section still
// holds a running command, deletes an ended one in the store, marks the
// section requested and queues the record; the caller flushes the command
// Add list once after its loop and repaints. The program object
// CMarvikProgram owns the one instance (Commands()).
//
//   CPanelCommands commands(model, status);
//   for (CPanelStatus* p : selected) commands.RequestPanelWatch(p);
//   model.RequestQueue.FlushAddCommand(0);
//
// Results come back through CDistributionStatus; the files they bring are
// read by CViewerFiles. Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qvxdist/qvxdist.h"

class CMarvikDocModel;
class CPanelStatus;
class CDistributionStatus;

// Item bits of a status watch (the kind of a class-1 record).
constexpr uint32_t WATCH_ITEM_CAPTURE = 0x08;
constexpr uint32_t WATCH_ITEM_PANEL_STATUS = 0x20;
constexpr uint32_t WATCH_ITEM_PROGRAM = 0x40;
constexpr uint32_t WATCH_ITEM_FILE_VERSION = 0x100;
constexpr uint32_t WATCH_ITEM_PC_INFO = 0x200;

// Item bits of a log and setting files request.
constexpr uint32_t LOG_ITEM_LUMELLE_LOG = 0x400;
constexpr uint32_t LOG_ITEM_DISPLAY_CONTROL_LOG = 0x800;
constexpr uint32_t LOG_ITEM_SETTINGS = 0x1000;
constexpr uint32_t LOG_ITEM_CONTENT_LIST = 0x2000;
constexpr uint32_t LOG_ITEM_NETWORK = 0x4000;
constexpr uint32_t LOG_ITEM_DIRECTX = 0x8000;
constexpr uint32_t LOG_ITEM_EVENT_LOG = 0x10000;
// The combinations the time chart offers.
constexpr uint32_t LOG_ITEMS_LOGS = 0x10C00;
constexpr uint32_t LOG_ITEMS_ALL = 0x1FC00;

// Command classes and PC control codes.
constexpr uint32_t COMMAND_CLASS_FETCH = 1;
constexpr uint32_t COMMAND_CLASS_CONTROL = 3;
constexpr uint32_t FETCH_KIND_SCHEDULE = 1;
constexpr int PC_CONTROL_POWER_ON = 0;
constexpr int PC_CONTROL_POWER_OFF = 1;
constexpr int PC_CONTROL_REBOOT = 2;
constexpr int PC_CONTROL_MONITOR = 3;
constexpr int PC_CONTROL_PAUSE = 5;
constexpr int PC_CONTROL_SET_CLOCK = 6;

// The input number that stands for the TV tuner.
constexpr int MONITOR_INPUT_TV = 1001;

// Whether a held command with this status still runs (WAITING,
// COMMUNICATING, CANCELING, BOOTING, DELAY4SHUTTING and the unnamed 8 to 12).
bool IsCommandRunning(uint32_t status);

// The monitor command text that switches to an input ("input 2"; the TV
// tuner's number gives "input TV1").
std::string MonitorInputCommand(int input);

class CPanelCommands {
public:
    CPanelCommands(CMarvikDocModel& doc, CDistributionStatus& status);

    // Each returns 1 when the command was queued and 0 when the panel's
    // previous command still runs (or the panel is null, or a text does not
    // fit the record; logged).
    int RequestPanelWatch(CPanelStatus* panel);
    int RequestLogFiles(CPanelStatus* panel, uint32_t items, const std::string& label);
    int RequestViewerFiles(CPanelStatus* panel);
    // The value counts with PC_CONTROL_PAUSE only (1 pause, 0 restart).
    int AddPcControlCommand(CPanelStatus* panel, int code, const std::string& label, int value);
    int AddPanelControlCommand(CPanelStatus* panel, const std::string& command,
                               const std::string& label);

    // The status watch's item bits for the panel: those whose setting is on
    // and, for a panel with an xml-kind plug-in, that the plug-in supports
    // (the file version goes with PANELSCHEDULE).
    uint32_t WatchItems(const CPanelStatus& panel) const;

private:
    // Step 2 of every builder on the section's identifier: false while the
    // held command runs; otherwise an ended one is deleted and id := -1.
    // With testFound a held entry the store no longer has is simply let go.
    bool ReleaseHeld(CPanelStatus& panel, int& id, bool testFound);
    std::unique_ptr<QVXDIST_COMMAND_DATA> NewRecord(const CPanelStatus& panel,
                                                    uint32_t commandClass, uint32_t kind,
                                                    const std::string& resultFolder) const;
    int AddControl(CPanelStatus& panel, int code, const std::string& label, int value,
                   const std::string& text);

    CMarvikDocModel& m_doc;
    CDistributionStatus& m_status;
};
