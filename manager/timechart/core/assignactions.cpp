/*
 * Carries out the assign, clear, copy and paste commands of the time chart on the selected panels.
 * An assign command gets a name and a file, from a chooser or from fixed stop values, and hands
 * them to AssignToSelection, which filters each panel through TakesContent, changes the accepted
 * ones and then saves and repaints once. Clearing follows the same pattern after a question. For
 * copying, Common reduces the selection to one shared content, and pasting takes its content from
 * a buffer kept for each kind. The overloads that take a view mode translate it to a kind first
 * and do nothing for views without one.
 */
#include "manager/timechart/core/assignactions.h"

#include "manager/core/assignments.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/panelstatus.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"
#include "os/fileio.h"
#include "os/text.h"
#include "os/wintypes.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace timechart {
namespace {

// A folder of the data folder, made when missing; "" when it still is not
// a folder.
std::string DataSubFolder(const CMarvikDocModel& model, const char* name) {
    const std::string folder = model.DataFolder() + "/" + name;
    if (!os::IsFolder(folder)) {
        CreateFolderPath(folder);
    }
    return os::IsFolder(folder) ? folder : std::string();
}

std::string GetTelopsFolder(const CMarvikDocModel& model) {
    return DataSubFolder(model, "Telops");
}

std::string GetUpdatersFolder(const CMarvikDocModel& model) {
    return DataSubFolder(model, "Updaters");
}

// Unlike the two folders above, the data folder itself is not made here; when it is missing the
// file dialog gets an empty start folder.
std::string GetDataFolderIfPresent(const CMarvikDocModel& model) {
    return os::IsFolder(model.DataFolder()) ? model.DataFolder() : std::string();
}

struct SystemFileKind {
    int command;
    // Passed on to the assignment and compared as a plain number in CheckSystemFileName,
    // TakesContent, CanAssignSystemFile and Common, so a changed number must be changed there too.
    int kind;
    const char* extension;
    const char* filter;
};
// Kind 5 has no extension or filter because it is assigned without a file dialog.
constexpr SystemFileKind kSystemFileKinds[] = {
    {ID_ASSIGN_VIEWER_UPDATE, 1, "upd", "Updater Files (*.upd)|*.upd||"},
    {ID_ASSIGN_SETTING_FILE, 2, "",
     "Configuration Files (*.ini;*.txt;*.xml;*.csv)|*.ini;*.txt;*.xml;*.csv||"},
    {ID_ASSIGN_MY_CONTENTS, 3, "", "All Files (*.*)|*.*||"},
    {ID_ASSIGN_PRESET_PROGRAM, 4, "prg", "Exported Program (*.prg;*.prgx)|*.prg;*.prgx||"},
    {ID_ASSIGN_PANEL_ATTRIBUTES, 5, "", ""},
};

// The result points into the constant table, so it stays valid; null means the command is not a
// system file command.
const SystemFileKind* SystemFileKindOfCommand(int command) {
    for (const SystemFileKind& k : kSystemFileKinds) {
        if (k.command == command) {
            return &k;
        }
    }
    return nullptr;
}

void ShowMessage(prompt::Prompt& prompt, int id) {
    AskText(prompt, id, prompt::Buttons::Ok, prompt::Icon::Warning);
}

}  // namespace

int SystemFileKindOf(int command) {
    const SystemFileKind* entry = SystemFileKindOfCommand(command);
    // No entry of the table uses 0, so it can stand for "not a system file command".
    return entry ? entry->kind : 0;
}

// Returns 0 when the name is accepted, else the id of the message to show. Only kinds 2 and 4 have
// rules; names of the other kinds pass.
int CheckSystemFileName(int kind, const std::string& name) {
    if (kind == 2) {
        if (os::EqualsNoCaseAscii(name, "FTPsetup.ini")) {
            return IDS_FTPSETUP_REFUSED;
        }
        if (os::EqualsNoCaseAscii(name, "SetIniOnce.ini")) {
            return IDS_SETINIONCE_REFUSED;
        }
    } else if (kind == 4) {
        // The two default names are let through first, since they would fail the digit test below.
        if (os::EqualsNoCaseAscii(name, "default.prg") ||
            os::EqualsNoCaseAscii(name, "default.prgx")) {
            return 0;
        }
        const size_t dot = name.find_last_of('.');
        // Cut at the last dot, so "12.3.prg" leaves "12.3", which is refused because of its
        // remaining dot.
        const std::string id = dot == std::string::npos ? name : name.substr(0, dot);
        // Besides refusing bad names this keeps std::stoi from throwing: one to eight digits are
        // at most 99999999, which fits an int.
        if (id.empty() || id.size() > 8 ||
            id.find_first_not_of("0123456789") != std::string::npos) {
            return IDS_PRESET_ID_LENGTH;
        }
        // Leading zeros are allowed: "00000012.prg" gives 12 and passes, while "00000000.prg"
        // gives 0 and is refused.
        if (std::stoi(id) <= 0) {
            return IDS_PRESET_ID_VALUE;
        }
    }
    return 0;
}

AssignActions::AssignActions(CTimeChartModel& chart, CMarvikDocModel& model, prompt::Prompt& prompt,
                             ContentChoosers& choosers)
    : m_chart(chart), m_model(model), m_prompt(prompt), m_choosers(choosers) {}

// Whether the panel's kind takes the content and its section is free.
// `systemFileKind` -1: the viewer update's kind is not looked at.
bool AssignActions::TakesContent(const CPanelStatus& panel, Kind kind, int systemFileKind) const {
    // For a schedule only a pending request counts; neither FullPlugin nor the plugin's
    // capabilities are looked at.
    if (kind == Kind::Schedule) {
        return panel.Schedule.State != SCHEDULE_STATE_REQUESTED;
    }
    if (panel.FullPlugin) {
        return false;
    }
    const CDistSection& section = kind == Kind::Program ? panel.Interrupt
                                  : kind == Kind::Telop ? panel.Telop
                                                        : panel.Updater;
    // A section that has already been requested must not change under the running request, so the
    // panel is passed over.
    if (section.Flags & DIST_FLAG_REQUESTED) {
        return false;
    }
    // Capabilities limit plugin panels only; any other panel that got this far takes every kind.
    if (!panel.XmlPlugin) {
        return true;
    }
    const XmlPluginCapabilities caps = m_chart.Doc().Capabilities(&panel);
    switch (kind) {
        case Kind::Program:
            return caps.Program;
        case Kind::Telop:
            return caps.Telop;
        default:
            // A plugin panel takes the viewer update, kind 1, but no other system file. Clearing
            // and CanPaste pass -1 and need only the capability.
            return caps.Updater && (systemFileKind == -1 || systemFileKind == 1);
    }
}

// Each kind is stored in a CSV of its own, so only the one that changed is written.
void AssignActions::SaveAndRepaint(Kind kind) {
    switch (kind) {
        case Kind::Schedule:
            m_model.SaveScheduleCsv();
            break;
        case Kind::Program:
            m_model.SaveInterruptCsv();
            break;
        case Kind::Telop:
            m_model.SaveTelopCsv();
            break;
        case Kind::Updater:
            m_model.SaveUpdaterCsv();
            break;
    }
    m_chart.RepaintRows();
}

// Panels that cannot take the content are skipped without a message, so a mixed selection is
// assigned as far as it goes.
void AssignActions::AssignToSelection(Kind kind, const std::string& name, const std::string& file,
                                      int systemFileKind) {
    // With nothing selected there is neither a save nor a repaint.
    if (m_chart.Rows().SelectedCount() == 0) {
        return;
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (!TakesContent(*panel, kind, systemFileKind)) {
            continue;
        }
        switch (kind) {
            case Kind::Schedule:
                CAssignments::AssignSchedule(panel, name, file);
                break;
            case Kind::Program:
                CAssignments::AssignInterrupt(panel, name, file);
                break;
            case Kind::Telop:
                CAssignments::AssignTelop(panel, name, file);
                break;
            case Kind::Updater:
                CAssignments::AssignUpdater(panel, name, file, systemFileKind);
                break;
        }
    }
    // Saved even when every selected panel was skipped.
    SaveAndRepaint(kind);
}

void AssignActions::AssignSchedule() {
    std::string name, file;
    if (!m_choosers.ChooseSchedule(name, file) || name.empty() || file.empty()) {
        return;
    }
    // Reloaded before the file is assigned; Paste keeps the same order.
    m_model.ReloadScheduleInfo(file);
    AssignToSelection(Kind::Schedule, name, file, 0);
}

void AssignActions::AssignProgram() {
    std::string name, file;
    if (!m_choosers.ChooseProgram(name, file) || name.empty() || file.empty()) {
        return;
    }
    AssignToSelection(Kind::Program, name, file, 0);
}

void AssignActions::AssignProgramStop() {
    // The stop command is an assignment with a fixed file value, so it passes the same panel
    // checks as a chosen program.
    AssignToSelection(Kind::Program, Text(IDS_PROGRAM_STOP_NAME), kProgramStopFile, 0);
}

void AssignActions::AssignTelop() {
    std::string path;
    FileChoice choice{"tlp", "Telop Files (*.tlp)|*.tlp|", GetTelopsFolder(m_model)};
    if (!m_choosers.ChooseFile(choice, path) || path.empty()) {
        return;
    }
    // The telop's name is the file name taken from the chosen path; the full path is kept as its
    // file.
    AssignToSelection(Kind::Telop, FileNameOfPath(path), path, 0);
}

void AssignActions::AssignTelopStop() {
    AssignToSelection(Kind::Telop, Text(IDS_TELOP_STOP_NAME), kTelopStopFile, 0);
}

// Panel attributes are assigned at once. The other kinds start the dialog in a folder that suits
// them, and the chosen file must exist and pass the name check before it is assigned.
void AssignActions::AssignSystemFile(int command) {
    const SystemFileKind* entry = SystemFileKindOfCommand(command);
    if (!entry) {
        return;
    }
    if (entry->kind == 5) {
        // There is no file behind this kind, so the file stays empty and other code must recognize
        // it by kind 5.
        AssignToSelection(Kind::Updater, kPanelAttributesName, std::string(), 5);
        return;
    }
    std::string folder;
    if (entry->kind == 1) {
        folder = GetUpdatersFolder(m_model);
    } else if (entry->kind == 3) {
        GetMyContentsFolder(folder, os::MAX_PATH_LONG);
    } else {
        folder = GetDataFolderIfPresent(m_model);
    }
    std::string path;
    if (!m_choosers.ChooseFile(FileChoice{entry->extension, entry->filter, folder}, path) ||
        path.empty()) {
        return;
    }
    // Tested before the name, so a missing file is reported as missing whatever it is called.
    if (!os::PathExists(path)) {
        ShowMessage(m_prompt, IDS_FILE_MISSING);
        return;
    }
    const std::string name = FileNameOfPath(path);
    if (const int refusal = CheckSystemFileName(entry->kind, name)) {
        ShowMessage(m_prompt, refusal);
        return;
    }
    AssignToSelection(Kind::Updater, name, path, entry->kind);
}

// One suitable panel in the selection is enough. Pending requests are not looked at here, so
// AssignToSelection may still skip a panel for which this gave true.
bool AssignActions::CanAssignSystemFile(int kind) const {
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (panel->FullPlugin) {
            continue;
        }
        // A kind outside 1 to 5 counts as possible for any panel that is not a full plugin, even
        // one with an XML plugin.
        if (!panel->XmlPlugin || kind < 1 || kind > 5) {
            return true;
        }
        if (kind == 1 && m_chart.Doc().Capabilities(panel).Updater) {
            return true;
        }
    }
    return false;
}

// Asks once for the whole selection, and any answer other than Yes leaves everything as it was.
void AssignActions::Clear(Kind kind, int question) {
    if (m_chart.Rows().SelectedCount() == 0) {
        return;
    }
    if (AskText(m_prompt, question, prompt::Buttons::YesNo, prompt::Icon::Question) !=
        prompt::Answer::Yes) {
        return;
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (kind == Kind::Schedule) {
            // The document leaves a requested schedule as it is.
            CAssignments::ClearScheduleAssignment(panel, 1);
        } else if (TakesContent(*panel, kind, -1)) {
            // The kind was passed as -1 above, so an updater can be cleared on a plugin panel
            // whichever system file kind it holds.
            if (kind == Kind::Program) {
                CAssignments::ClearInterruptAssignment(panel);
            } else if (kind == Kind::Telop) {
                CAssignments::ClearTelopAssignment(panel);
            } else {
                CAssignments::ClearUpdaterAssignment(panel);
            }
        }
    }
    SaveAndRepaint(kind);
}

void AssignActions::ClearSchedule() {
    Clear(Kind::Schedule, IDS_CLEAR_SCHEDULE_QUESTION);
}
void AssignActions::ClearProgram() {
    Clear(Kind::Program, IDS_CLEAR_PROGRAM_QUESTION);
}
void AssignActions::ClearTelop() {
    Clear(Kind::Telop, IDS_CLEAR_TELOP_QUESTION);
}
void AssignActions::ClearUpdater() {
    Clear(Kind::Updater, IDS_CLEAR_UPDATER_QUESTION);
}

// Finds the content that the selected panels share. Panels without content of this kind are
// skipped and do not count as a difference; if none has any, the result is empty.
CommonContent AssignActions::Common(Kind kind) const {
    CommonContent common;
    bool first = true;
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        CommonContent here;
        switch (kind) {
            case Kind::Schedule:
                // A requested schedule can be copied just like one that is only assigned.
                if (panel->Schedule.State != SCHEDULE_STATE_ASSIGNED &&
                    panel->Schedule.State != SCHEDULE_STATE_REQUESTED) {
                    continue;
                }
                here = {panel->Schedule.File, panel->Schedule.Name, 0};
                break;
            case Kind::Program:
            case Kind::Telop: {
                const CDistSection& s = kind == Kind::Program ? panel->Interrupt : panel->Telop;
                if (s.File.empty()) {
                    continue;
                }
                here = {s.File, s.Name, 0};
                break;
            }
            case Kind::Updater:
                // Kind 5 has no file, so an empty file alone does not mean that nothing is
                // assigned.
                if (panel->Updater.File.empty() && panel->UpdaterKind != 5) {
                    continue;
                }
                // The file is blanked for kind 5, so two panels with panel attributes always match
                // on it.
                here = {panel->UpdaterKind == 5 ? std::string() : panel->Updater.File,
                        panel->Updater.Name, panel->UpdaterKind};
                break;
        }
        if (first) {
            common = here;
            first = false;
        } else if (!os::EqualsNoCaseAscii(common.file, here.file) || common.kind != here.kind) {
            // One difference in file or kind ends the search with an empty result. Case is ignored
            // and names are not compared: "A.tlp" and "a.TLP" agree, and the first panel's values
            // are returned.
            return CommonContent{};
        }
    }
    return common;
}

void AssignActions::Paste(Kind kind) {
    // Indexed by the enum's value, so the array needs a place for every Kind.
    const CommonContent& buffer = m_buffers[size_t(kind)];
    if (!buffer.Filled()) {
        return;
    }
    if (kind == Kind::Schedule) {
        m_model.ReloadScheduleInfo(buffer.file);
    }
    switch (kind) {
        case Kind::Schedule:
            PasteScheduleToSelection(buffer.file, buffer.name);
            break;
        case Kind::Program:
            PasteProgramToSelection(buffer.file, buffer.name);
            break;
        case Kind::Telop:
            PasteTelopToSelection(buffer.file, buffer.name);
            break;
        case Kind::Updater:
            PasteUpdaterToSelection(buffer.file, buffer.name, buffer.kind);
            break;
    }
}

// Needs a filled buffer and at least one selected panel that would take the kind.
bool AssignActions::CanPaste(Kind kind) const {
    if (!m_buffers[size_t(kind)].Filled()) {
        return false;
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (TakesContent(*panel, kind, -1)) {
            return true;
        }
    }
    return false;
}

// On false the output is left unset. The callers below declare it without a value, so they must
// test the result before using it.
bool AssignActions::KindOfViewMode(int viewMode, Kind& kind) {
    switch (viewMode) {
        case VIEWMODE_SCHEDULE:
            kind = Kind::Schedule;
            return true;
        case VIEWMODE_INTERRUPT:
            kind = Kind::Program;
            return true;
        case VIEWMODE_TELOP:
            kind = Kind::Telop;
            return true;
        case VIEWMODE_UPDATER:
            kind = Kind::Updater;
            return true;
        default:
            return false;
    }
}

bool AssignActions::CanCopy(int viewMode) const {
    Kind kind;
    // The short-circuit keeps Common from being called with an unset kind.
    return KindOfViewMode(viewMode, kind) && Common(kind).Filled();
}

bool AssignActions::CanPaste(int viewMode) const {
    Kind kind;
    return KindOfViewMode(viewMode, kind) && CanPaste(kind);
}

void AssignActions::Copy(int viewMode) {
    Kind kind;
    if (KindOfViewMode(viewMode, kind)) {
        Copy(kind);
    }
}

void AssignActions::Paste(int viewMode) {
    Kind kind;
    if (KindOfViewMode(viewMode, kind)) {
        Paste(kind);
    }
}

}  // namespace timechart
