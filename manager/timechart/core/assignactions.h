// What the time chart assigns, clears, copies and pastes: the contents of
// the selected panels' schedule, break-in program, scroll message and
// viewer update sections. Each operation walks the selected rows from the
// top, skips the panels that cannot take the content (by plug-in kind and
// capability, or because the section is requested), changes the document,
// saves that kind's state file and repaints the chart. The windows only
// route their commands and menu items here.
//
//   AssignActions actions(chart, model, prompt, choosers);
//   actions.AssignSchedule();          // asks for a schedule, then assigns it
//   actions.CopySchedule();            // the selection's common schedule
//   if (actions.CanPasteSchedule()) actions.PasteSchedule();
//
// Used on the user-interface thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "manager/timechart/core/seams.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CPanelStatus;

namespace timechart {

class CTimeChartModel;

// Commands of the system-file assignments (menu 7006) and their kinds.
constexpr int ID_ASSIGN_VIEWER_UPDATE = 32936;     // kind 1
constexpr int ID_ASSIGN_SETTING_FILE = 32937;      // kind 2
constexpr int ID_ASSIGN_MY_CONTENTS = 32939;       // kind 3
constexpr int ID_ASSIGN_PRESET_PROGRAM = 32940;    // kind 4
constexpr int ID_ASSIGN_PANEL_ATTRIBUTES = 32996;  // kind 5

constexpr const char* kProgramStopFile = "%PROGRAM_STOP%";
constexpr const char* kTelopStopFile = "%TELOP_STOP%";
constexpr const char* kPanelAttributesName = "PanelAttributes.ini";

// The system file kind of a command, 0 for any other command.
int SystemFileKindOf(int command);
// Whether a chosen system file of that kind may be distributed: 0 when it
// may, else the number of the message that refuses it (537, 538, 579,
// 580). `name` is the file-name part; names compare without case.
int CheckSystemFileName(int kind, const std::string& name);

// The content a selection holds in common for one kind (file "" when none).
struct CommonContent {
    std::string file;
    std::string name;
    int kind = 0;  // viewer update: system file kind
    bool Filled() const { return !file.empty() || kind == 5; }
};

class AssignActions {
public:
    AssignActions(CTimeChartModel& chart, CMarvikDocModel& model, prompt::Prompt& prompt,
                  ContentChoosers& choosers);

    // --- Assigning ---
    void AssignSchedule();
    void AssignProgram();
    void AssignProgramStop();
    void AssignTelop();
    void AssignTelopStop();
    // A command of menu 7006; any other command does nothing.
    void AssignSystemFile(int command);
    // Whether one selected panel can take a system file of the kind.
    bool CanAssignSystemFile(int kind) const;

    // --- Clearing, after the operator's Yes ---
    void ClearSchedule();
    void ClearProgram();
    void ClearTelop();
    void ClearUpdater();

    // --- Copy and paste: one buffer per kind, kept while the view lives ---
    void CopySchedule() { Copy(Kind::Schedule); }
    void CopyProgram() { Copy(Kind::Program); }
    void CopyTelop() { Copy(Kind::Telop); }
    void CopyUpdater() { Copy(Kind::Updater); }
    bool CanCopySchedule() const { return GetSelectedSchedule().Filled(); }
    bool CanCopyProgram() const { return GetSelectedProgram().Filled(); }
    bool CanCopyTelop() const { return GetSelectedTelop().Filled(); }
    bool CanCopyUpdater() const { return GetSelectedUpdater().Filled(); }
    void PasteSchedule() { Paste(Kind::Schedule); }
    void PasteProgram() { Paste(Kind::Program); }
    void PasteTelop() { Paste(Kind::Telop); }
    void PasteUpdater() { Paste(Kind::Updater); }
    bool CanPasteSchedule() const { return CanPaste(Kind::Schedule); }
    bool CanPasteProgram() const { return CanPaste(Kind::Program); }
    bool CanPasteTelop() const { return CanPaste(Kind::Telop); }
    bool CanPasteUpdater() const { return CanPaste(Kind::Updater); }

    // The view mode's copy and paste (Ctrl+C, Ctrl+V of the main frame);
    // false where the mode has none.
    bool CanCopy(int viewMode) const;
    bool CanPaste(int viewMode) const;
    void Copy(int viewMode);
    void Paste(int viewMode);

    // The common content of the selection per kind.
    CommonContent GetSelectedSchedule() const { return Common(Kind::Schedule); }
    CommonContent GetSelectedProgram() const { return Common(Kind::Program); }
    CommonContent GetSelectedTelop() const { return Common(Kind::Telop); }
    CommonContent GetSelectedUpdater() const { return Common(Kind::Updater); }
    const CommonContent& ScheduleBuffer() const { return m_buffers[size_t(Kind::Schedule)]; }
    const CommonContent& UpdaterBuffer() const { return m_buffers[size_t(Kind::Updater)]; }

private:
    enum class Kind { Schedule, Program, Telop, Updater };
    // The kind a view mode copies and pastes; false for a mode without.
    static bool KindOfViewMode(int viewMode, Kind& kind);
    bool TakesContent(const CPanelStatus& panel, Kind kind, int systemFileKind) const;
    CommonContent Common(Kind kind) const;
    // Stores the content on every eligible selected panel, then saves the
    // kind's state file and repaints; nothing without a selected row.
    void AssignToSelection(Kind kind, const std::string& name, const std::string& file,
                           int systemFileKind);
    void Clear(Kind kind, int question);
    void Copy(Kind kind) { m_buffers[size_t(kind)] = Common(kind); }
    // An empty buffer pastes nothing: it would clear the panels.
    void Paste(Kind kind);
    void PasteScheduleToSelection(const std::string& file, const std::string& name) {
        AssignToSelection(Kind::Schedule, name, file, 0);
    }
    void PasteProgramToSelection(const std::string& file, const std::string& name) {
        AssignToSelection(Kind::Program, name, file, 0);
    }
    void PasteTelopToSelection(const std::string& file, const std::string& name) {
        AssignToSelection(Kind::Telop, name, file, 0);
    }
    void PasteUpdaterToSelection(const std::string& file, const std::string& name, int kind) {
        AssignToSelection(Kind::Updater, name, file, kind);
    }
    bool CanPaste(Kind kind) const;
    void SaveAndRepaint(Kind kind);

    CTimeChartModel& m_chart;
    CMarvikDocModel& m_model;
    prompt::Prompt& m_prompt;
    ContentChoosers& m_choosers;
    std::array<CommonContent, 4> m_buffers;  // by Kind
};

}  // namespace timechart
