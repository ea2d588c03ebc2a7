// What the time chart's core asks of the world around it: the document, the
// clock, the main view and main frame, the refresh timer, the viewer
// database, program starts and the operator's dialogs. The window layer
// implements them over wx and the real document; tests record them.
// Everything here runs on the user-interface thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "manager/core/docsettings.h"
#include "os/datetime.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CPanelItem;
class CPanelStatus;
struct CScheduleInfo;
struct CTimetableInfo;
struct CInterruptOptions;
struct CScheduleOptions;
struct XmlPluginCapabilities;

namespace timechart {

// The operations of the manager's document that the chart calls.
class DocumentOps {
public:
    virtual ~DocumentOps() = default;
    virtual size_t PanelCount() const = 0;
    virtual CPanelStatus* PanelAt(size_t index) const = 0;
    virtual CPanelStatus* FindPanel(CPanelItem* item) = 0;
    virtual XmlPluginCapabilities Capabilities(const CPanelStatus* panel) const = 0;
    // The plug-in lists' sizes: built-in pull kinds, xml kinds, full kinds.
    virtual std::array<int, 3> PluginCounts() const = 0;
    // One-based number of the panel's plug-in in its own list, 0 when none.
    virtual int PullNumber(const CPanelStatus* panel) const = 0;
    virtual int XmlNumber(const CPanelStatus* panel) const = 0;
    virtual int FullNumber(const CPanelStatus* panel) const = 0;
    virtual int ReloadScheduleInfo(const std::string& path) = 0;
    virtual CScheduleInfo* FindScheduleInfo(const std::string& path) const = 0;
    virtual CTimetableInfo* GetTimetableAt(const std::string& schedulePath,
                                           const os::DateTime& date) = 0;
    virtual std::string ViewerInfoDbPath() const = 0;
    virtual int PullWarningMinutes() const = 0;
    // What the time chart's exports do first: every schedule and timetable
    // read again, then the assignments of vanished files dropped.
    virtual void ReloadAllScheduleInfos() {}
    virtual void ReloadAllTimetableInfos() {}
    virtual void DropMissingAssignments() {}
    // The status monitoring settings and the work folder (folders the chart
    // opens must lie inside it).
    virtual const CGeneralSettings& GeneralSettings() const {
        static const CGeneralSettings defaults;
        return defaults;
    }
    virtual std::string WorkFolder() const { return {}; }
};

// DocumentOps over the manager's document model.
class ModelDocumentOps : public DocumentOps {
public:
    explicit ModelDocumentOps(CMarvikDocModel& model) : m_model(model) {}
    size_t PanelCount() const override;
    CPanelStatus* PanelAt(size_t index) const override;
    CPanelStatus* FindPanel(CPanelItem* item) override;
    XmlPluginCapabilities Capabilities(const CPanelStatus* panel) const override;
    std::array<int, 3> PluginCounts() const override;
    int PullNumber(const CPanelStatus* panel) const override;
    int XmlNumber(const CPanelStatus* panel) const override;
    int FullNumber(const CPanelStatus* panel) const override;
    int ReloadScheduleInfo(const std::string& path) override;
    CScheduleInfo* FindScheduleInfo(const std::string& path) const override;
    CTimetableInfo* GetTimetableAt(const std::string& schedulePath,
                                   const os::DateTime& date) override;
    std::string ViewerInfoDbPath() const override;
    int PullWarningMinutes() const override;
    void ReloadAllScheduleInfos() override;
    void ReloadAllTimetableInfos() override;
    void DropMissingAssignments() override;
    const CGeneralSettings& GeneralSettings() const override;
    std::string WorkFolder() const override;
    CMarvikDocModel& Model() { return m_model; }

private:
    CMarvikDocModel& m_model;
};

// Local "now".
class Clock {
public:
    virtual ~Clock() = default;
    virtual os::DateTime Now() const = 0;
};
// The suite's replaceable clock (os::Now).
class SystemClock : public Clock {
public:
    os::DateTime Now() const override { return os::DateTime::Now(); }
};

// The main view and the main frame, as far as the chart calls them.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // The main view's view mode, 1 to 9.
    virtual int ViewMode() const = 0;
    virtual void UpdateButtonStates() = 0;
    // The scale and day moves of the chart header. False when the main view
    // leaves them to the chart, which then sets its own date and scale.
    virtual bool ShowDayInHourlyScale(const os::DateTime& day) = 0;
    virtual bool OnScaleDaily() = 0;
    virtual bool ShowPreviousDay() = 0;
    virtual bool ShowNextDay() = 0;
    // Status-bar panes: 177 group and panel, 178 counts, 179 server state.
    virtual void SetStatusPaneText(int paneId, const std::string& text) = 0;
    // A failure that shows no message box, with its reason, in pane 177
    // (translated there; the log has it too).
    virtual void ShowFailure(const prompt::Request& failure) { (void)failure; }
};

// The chart's periodic refresh timer (7000).
class RefreshTimer {
public:
    virtual ~RefreshTimer() = default;
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
};

// The two lookups of the viewer-information database.
class ViewerInfo {
public:
    virtual ~ViewerInfo() = default;
    // False when the database or the viewer is unknown.
    virtual bool GetIPAddress(const std::string& viewerId, std::array<int, 4>& octets,
                              os::DateTime& updated) = 0;
    virtual bool GetNextAccessTime(const std::string& viewerId, os::DateTime& next,
                                   int& clockOffsetMinutes) = 0;
};
// The lookups on one database file, through one read-only connection
// kept open for the view's life (a paint or sort makes thousands).
class SqliteViewerInfo : public ViewerInfo {
public:
    explicit SqliteViewerInfo(std::string dbPath) : m_reader(std::move(dbPath)) {}
    bool GetIPAddress(const std::string& viewerId, std::array<int, 4>& octets,
                      os::DateTime& updated) override;
    bool GetNextAccessTime(const std::string& viewerId, os::DateTime& next,
                           int& clockOffsetMinutes) override;

private:
    qvxsqlite::ViewerReader m_reader;
};

// Starting programs (argv, never a shell) and opening files with the desktop.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool Spawn(const std::vector<std::string>& argv) = 0;
    virtual bool Open(const std::string& path) = 0;
};
class ProcessLauncher : public Launcher {
public:
    bool Spawn(const std::vector<std::string>& argv) override;
    // The desktop's opener with the path as its one argument. It runs on
    // while the program it started runs: when it could not open the path,
    // `openFailed` is told why, on the opener's own thread.
    bool Open(const std::string& path) override;
    std::function<void(const prompt::Request& failure)> openFailed;
};

// Popups of the main frame: the message, PC status and thumbnail windows.
enum class Popup { Message, PcStatus, Thumbnail };
class Popups {
public:
    virtual ~Popups() = default;
    virtual void PlaceNear(Popup which, int clientX, int clientY) = 0;
    virtual void ShowText(Popup which, const std::string& text, const std::string& title) = 0;
    // The thumbnail popup: the image of a program file, with a caption.
    virtual void ShowImage(Popup which, const std::string& file, const std::string& caption) = 0;
    virtual void Hide(Popup which) = 0;
    virtual bool IsVisible(Popup which) const = 0;
};

// The dialogs the chart's actions open. The first is the terminal-type
// choice: `counts` is the per-type count array, left with only the chosen
// type nonzero on OK and all zero on Cancel.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual bool SelectTerminalType(const std::string& message, std::vector<int>& counts) = 0;
    // "Distribution Settings" of a schedule's re-distribution: merging and
    // distributing differences greyed (the package is not built again).
    // The panels' built-in pull kind and xml kind by their one-based number
    // in their lists, 0 none. False on Cancel.
    virtual bool RedistributionSettings(int pullKind, int xmlKind, CScheduleOptions& options) = 0;
    // The confirms' settings; each answers Cancel unless the manager gives
    // its dialog. "Distribution Settings" of a schedule, offering what the
    // kinds (numbered as above) support.
    virtual bool DistributionSettings(int /*pullKind*/, int /*xmlKind*/,
                                      CScheduleOptions& /*options*/) {
        return false;
    }
    // The same for the panels of a full-kind plug-in: timing, date, hour,
    // minute and merge.
    virtual bool PluginDistributionSettings(CScheduleOptions& /*options*/) { return false; }
    // "Break-in program - Start time and duration Settings".
    virtual bool InterruptSettings(int /*pullKind*/, int /*xmlKind*/,
                                   CInterruptOptions& /*options*/) {
        return false;
    }
    // "Assign Schedule" and "Assign Program", the manager's choosers: the
    // chosen schedule's or program's name and file; Cancel unless given.
    virtual bool ChooseSchedule(std::string& /*name*/, std::string& /*file*/) { return false; }
    virtual bool ChooseProgram(std::string& /*name*/, std::string& /*file*/) { return false; }
};

// The open-file dialog of an assignment: default extension (without the
// dot, "" none), filter as "Text (*.x)|*.x||", first folder ("" the
// dialog's own). The file must exist.
struct FileChoice {
    std::string defaultExtension;
    std::string filter;
    std::string folder;
};

// The choosers the assignments ask the operator through; false on Cancel.
class ContentChoosers {
public:
    virtual ~ContentChoosers() = default;
    // "Assign Schedule" (COpenSchDlg): the schedule's name and file.
    virtual bool ChooseSchedule(std::string& name, std::string& file) = 0;
    // "Assign Program" (CPrgOpenDlg): the program's name and file.
    virtual bool ChooseProgram(std::string& name, std::string& file) = 0;
    virtual bool ChooseFile(const FileChoice& choice, std::string& path) = 0;
};

// What the chart's core asks of its windows.
class ChartWindow {
public:
    virtual ~ChartWindow() = default;
    // Lists placed and their chart column sized anew.
    virtual void Relayout() = 0;
    // Repaint the rows (without erasing) or one row.
    virtual void InvalidateRows() = 0;
    virtual void InvalidateRow(size_t row) = 0;
    // Repaint the chart header (after a day selection or a sort).
    virtual void InvalidateHeader() = 0;
    // Queues one of the view's private messages (WM_CANCEL_FILE ...).
    virtual void PostMessage(int message, long wParam, long lParam) = 0;
};

}  // namespace timechart
