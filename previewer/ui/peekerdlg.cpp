/*
 * Shows what is to be previewed, collects the preview options and starts previews through m_core.
 * The options live in m_core.Options(): switches and setting dialogs write there, and the core
 * calls back through hooks to fetch remaining control values, report download progress, and hide
 * or restore the dialog. The owner constructs the dialog, calls AttachEndpoint, then OnInitDialog,
 * and shows it if both succeed. Files handed over by a second start arrive through the endpoint
 * and replace the shown information once the dialog is quiet.
 */
#include "previewer/ui/peekerdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "os/fileio.h"
#include "previewer/core/monitor.h"
#include "previewer/ui/conditiondlg.h"
#include "previewer/ui/monitordlg.h"
#include "shared/datafolder.h"
#include "shared/gui/clientsize.h"

namespace {

// Downloads that finish sooner show no progress window.
constexpr long long kProgressDelayMs = 500;
// Limits window updates to one per 100 ms, however often the download reports.
constexpr long long kProgressStepMs = 100;

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

wxTextCtrl* ReadOnlyEdit(wxWindow* parent, int id, int width = -1) {
    return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(width, -1),
                          wxTE_READONLY);
}

}  // namespace

// Closes the download progress window before a message is shown, so the
// message is not hidden behind it.
class CPeekerDlg::MessagePrompt : public prompt::Prompt {
public:
    explicit MessagePrompt(CPeekerDlg& dialog) : m_dialog(dialog) {}
    // The core gets this wrapper instead of m_prompt, so its messages close the progress window
    // without the core knowing of one.
    prompt::Answer Ask(const prompt::Request& request) override {
        m_dialog.EndProgress();
        return m_dialog.m_prompt.Ask(request);
    }

private:
    CPeekerDlg& m_dialog;
};

// m_core is built from *m_messages, and members are initialized in the order of their declaration,
// so m_messages has to stay declared before m_core. The hooks capture this, which ties the core's
// callbacks to the dialog's lifetime; the destructor takes care of that.
CPeekerDlg::CPeekerDlg(const std::string& path, const std::string& dataFolder,
                       const std::string& cacheFolder, os::NamedMutex* cacheLock,
                       prompt::Prompt& prompt)
    : wxDialog(nullptr, wxID_ANY, _("Preview Program"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_prompt(prompt),
      m_messages(std::make_unique<MessagePrompt>(*this)),
      m_core(dataFolder, cacheFolder, cacheLock, *m_messages),
      m_path(path) {
    BuildLayout();
    CPeekerCore::Hooks hooks;
    hooks.takeControlValues = [this] {
        EndProgress();
        TakeControlValues();
    };
    hooks.hideForPreview = [this] { HideForPreview(); };
    // CallAfter queues the call for the event loop, so the windows are touched on the GUI thread
    // whichever thread reports the end.
    hooks.previewEnded = [this] { CallAfter([this] { ShowAfterPreview(); }); };
    hooks.downloadProgress = [this](uint64_t received, uint64_t total) {
        return DownloadProgress(received, total);
    };
    m_core.SetHooks(std::move(hooks));
    // The dialog is shown modeless, so closing has to destroy it; the default handling of a
    // wxDialog would treat it as a Cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

CPeekerDlg::~CPeekerDlg() {
    // Detached first, so that no new file arrives while the dialog is going away. The wait comes
    // next because a running preview still calls hooks that use this object.
    m_endpoint.Detach();
    m_core.WaitForPreview();
}

void CPeekerDlg::BuildLayout() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("It previews the program after downloading the schedule data "
                                "from the server.")),
             0, wxALL, 10);

    auto* program = new wxStaticBoxSizer(wxVERTICAL, this, _("Program to play"));
    wxWindow* pbox = program->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // Fills the first column of the two-column grid; each call has to be followed by one Add for
    // the second column, or the rows shift.
    auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(pbox, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label(_("Tenant name :"));
    m_tenantName = ReadOnlyEdit(pbox, IDC_TENANT_NAME);
    grid->Add(m_tenantName, 1, wxEXPAND);
    label(_("Panel name :"));
    m_panelName = ReadOnlyEdit(pbox, IDC_PANEL_NAME);
    grid->Add(m_panelName, 1, wxEXPAND);
    label(_("Play term :"));
    auto* term = new wxBoxSizer(wxHORIZONTAL);
    m_playDate = ReadOnlyEdit(pbox, IDC_PLAY_DATE, 110);
    m_playStart = ReadOnlyEdit(pbox, IDC_PLAY_START, 90);
    m_playEnd = ReadOnlyEdit(pbox, IDC_PLAY_END, 90);
    term->Add(m_playDate, 0, wxRIGHT, 6);
    term->Add(m_playStart, 0, wxRIGHT, 6);
    term->Add(new wxStaticText(pbox, wxID_ANY, _("to")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    term->Add(m_playEnd, 0);
    grid->Add(term, 0);
    label(_("Program name :"));
    m_programName = ReadOnlyEdit(pbox, IDC_PROGRAM_NAME);
    grid->Add(m_programName, 1, wxEXPAND);
    program->Add(grid, 1, wxEXPAND | wxALL, 6);
    top->Add(program, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    m_settingGroup = new wxStaticBoxSizer(
        new wxStaticBox(this, IDC_SETTING_GROUP, _("Preview program setting")), wxVERTICAL);
    wxWindow* sbox = m_settingGroup->GetStaticBox();
    m_afterSwitch = new wxCheckBox(sbox, IDC_AFTER_SWITCH, _("Preview some time &later program."));
    m_settingGroup->Add(m_afterSwitch, 0, wxALL, 6);
    auto* note = new wxStaticText(
        sbox, IDC_AFTER_NOTE,
        _("* The preview will start from beginning of the content file at the time you "
          "specified.\n* The actual content file played on the viewer PC may differ from the "
          "content file shown."));
    m_settingGroup->Add(note, 0, wxLEFT | wxRIGHT, 24);
    auto* after = new wxBoxSizer(wxHORIZONTAL);
    // The three arguments are hour, minute and second, so the control starts at midnight;
    // OnInitDialog then sets the time from the options.
    m_afterTime = new wxTimePickerCtrl(sbox, IDC_AFTER_TIME, wxDateTime(0, 0, 0));
    m_afterLater = new wxStaticText(sbox, IDC_AFTER_LATER, _("later"));
    after->Add(m_afterTime, 0, wxRIGHT, 6);
    after->Add(m_afterLater, 0, wxALIGN_CENTER_VERTICAL);
    m_settingGroup->Add(after, 0, wxLEFT | wxTOP, 24);
    m_conditionSwitch =
        new wxCheckBox(sbox, IDC_CONDITION_SWITCH, _("Preview program with play &conditions."));
    m_settingGroup->Add(m_conditionSwitch, 0, wxALL, 6);
    m_conditionSetting = new wxButton(sbox, IDC_CONDITION_SETTING, _("Play condition &setting"));
    m_settingGroup->Add(m_conditionSetting, 0, wxLEFT, 24);
    m_bezelSwitch = new wxCheckBox(sbox, IDC_BEZEL_SWITCH,
                                   _("Preview program with &bezel position for multi monitor."));
    m_settingGroup->Add(m_bezelSwitch, 0, wxALL, 6);
    m_monitorSetting = new wxButton(sbox, IDC_MONITOR_SETTING, _("&Monitor setting"));
    m_settingGroup->Add(m_monitorSetting, 0, wxLEFT | wxBOTTOM, 24);
    top->Add(m_settingGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_previewSetting = new wxButton(this, IDC_PREVIEW_SETTING, _("Preview setting >>"));
    // Apart from the preview buttons also where their texts set the width.
    buttons->Add(m_previewSetting, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    auto* original = new wxButton(this, IDC_PREVIEW_ORIGINAL, _("Preview (Original size)"));
    auto* fit = new wxButton(this, IDC_PREVIEW_FIT, _("Preview (Fit screen)"));
    auto* close = new wxButton(this, IDC_CLOSE, _("Close"));
    buttons->Add(original, 0, wxRIGHT, 6);
    buttons->Add(fit, 0, wxRIGHT, 6);
    buttons->Add(close, 0);
    // Enter starts the fit-screen preview, and Escape acts as the Close button through the next
    // line.
    fit->SetDefault();
    SetEscapeId(IDC_CLOSE);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // The size is not fitted here: ShowPreviewSettings sets it. The setting group is still visible
    // at this point, which the width taken at the end of this method depends on.
    SetSizer(top);

    m_previewSetting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviewSetting(); });
    original->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviewOriginalSize(); });
    fit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviewFitScreen(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDialog(); });
    // The switches share one handler, which reads all three again instead of asking which one
    // changed.
    for (wxCheckBox* box : {m_afterSwitch, m_conditionSwitch, m_bezelSwitch}) {
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSwitchChanged(); });
    }
    m_conditionSetting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayConditionSetting(); });
    m_monitorSetting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMonitorSetting(); });

    // The expanded size sets the width in both states.
    m_expandedWidth = GetSizer()->ComputeFittingClientSize(this).x;
}

// Called directly by the startup, not by wx. False means that the file was unusable and the user
// has been told; the caller then destroys the dialog.
bool CPeekerDlg::OnInitDialog() {
    std::string iniPath, programFolder;
    GetProgramIniPath(iniPath, os::MAX_PATH_LONG);
    GetModuleFolder(programFolder, os::MAX_PATH_LONG);
    CModelTable table;
    MultiMonitorSettings monitors =
        LoadMultiMonitorSettings(iniPath, os::JoinPath(programFolder, kModelTableFile), table);
    // A reference into the core, so the stored monitor counts apply to previews even if the
    // monitor dialog is not opened.
    PreviewOptions& options = m_core.Options();
    options.horizontal = monitors.horizontal;
    options.vertical = monitors.vertical;
    options.bezelWidth = monitors.bezelWidth;
    m_afterTime->SetTime(options.afterHour, options.afterMinute, options.afterSecond);
    EnableSettingControls();

    if (!m_core.ReadDownloadInfo(m_path)) {
        m_core.ReportInvalidDownloadInfo();
        return false;
    }
    // Starts collapsed; the width still matches the expanded state.
    ShowPreviewSettings(false);
    ShowValues();
    FindWindow(IDC_PREVIEW_FIT)->SetFocus();
    return true;
}

bool CPeekerDlg::AttachEndpoint() {
    os::MessageHandlers handlers;
    handlers.onCopyData = [this](uintptr_t, const std::string& data) -> os::LRESULT {
        // The sender appends a NUL, and the path is what stands before it. Without one, find gives
        // npos and the whole data is taken.
        return OnCopyData(data.substr(0, data.find('\0')));
    };
    return m_endpoint.Attach(this, kPeekerWindowClass, GetTitle().utf8_string(),
                             std::move(handlers));
}

// Answers 0 for a refused path and 1 for an accepted one. Accepted means queued, not read: the
// file may still turn out unusable in TakeDownloadInfo. The lambda copies the path because it can
// run after this call has returned.
long CPeekerDlg::OnCopyData(const std::string& path) {
    // Only a file the sender could name on this machine is taken.
    if (!os::IsRegularFile(path)) {
        return 0;
    }
    // A setting dialog, a message or a preview's downloads may be running
    // with the values and options the file replaces (and an incomplete file
    // ends this dialog, their parent): it is taken once they have ended.
    os::RunWhenQuiet(this, os::kHandOverRequest, [this, path] { TakeDownloadInfo(path); });
    return 1;
}

// Replaces the shown information with that of another file. An unusable file ends the dialog after
// the message, as it would at the start.
void CPeekerDlg::TakeDownloadInfo(const std::string& path) {
    m_path = path;
    if (m_core.ReadDownloadInfo(path)) {
        ShowValues();
        return;
    }
    // The sender may still wait for its answer: the message comes after it.
    CallAfter([this] {
        m_core.ReportInvalidDownloadInfo();
        CloseDialog();
    });
}

// Copies from the core to the controls. Neither ChangeValue nor a check box's SetValue sends an
// event, so nothing is written back to the options from here.
void CPeekerDlg::ShowValues() {
    const DownloadInfo& info = m_core.Info();
    m_tenantName->ChangeValue(FromUtf8(info.tenantName));
    m_panelName->ChangeValue(FromUtf8(info.panelName));
    m_playDate->ChangeValue(FromUtf8(info.playDate));
    m_playStart->ChangeValue(FromUtf8(info.playStart));
    m_playEnd->ChangeValue(FromUtf8(info.playEnd));
    m_programName->ChangeValue(FromUtf8(info.programName));
    const PreviewOptions& options = m_core.Options();
    m_afterSwitch->SetValue(options.afterTimeEnabled);
    m_conditionSwitch->SetValue(options.conditionEnabled);
    m_bezelSwitch->SetValue(options.bezelEnabled);
}

void CPeekerDlg::ShowPreviewSettings(bool expanded) {
    m_expanded = expanded;
    m_previewSetting->SetLabel(expanded ? _("Preview setting <<") : _("Preview setting >>"));
    GetSizer()->Show(m_settingGroup, expanded, true);
    wxSize client = GetSizer()->ComputeFittingClientSize(this);
    // Keeps the dialog from changing width when the group is toggled: with 520 expanded and 430
    // needed when collapsed, both states use 520.
    client.x = std::max(client.x, m_expandedWidth);
    SetClientSizeAtLeast(this, client);
    Layout();
}

void CPeekerDlg::OnPreviewSetting() {
    ShowPreviewSettings(!m_expanded);
}

void CPeekerDlg::OnSwitchChanged() {
    PreviewOptions& options = m_core.Options();
    options.afterTimeEnabled = m_afterSwitch->GetValue();
    options.conditionEnabled = m_conditionSwitch->GetValue();
    options.bezelEnabled = m_bezelSwitch->GetValue();
    // Has to follow the assignments, since it reads the options and not the check boxes.
    EnableSettingControls();
}

void CPeekerDlg::EnableSettingControls() {
    const PreviewOptions& options = m_core.Options();
    m_afterTime->Enable(options.afterTimeEnabled);
    m_afterLater->Enable(options.afterTimeEnabled);
    m_conditionSetting->Enable(options.conditionEnabled);
    m_monitorSetting->Enable(options.bezelEnabled);
}

// Run by the core through its hook. The later time has no change handler, so after OnInitDialog
// this is where an edit of it reaches the options; the condition and monitor values were stored
// when their dialogs closed.
void CPeekerDlg::TakeControlValues() {
    PreviewOptions& options = m_core.Options();
    options.afterTimeEnabled = m_afterSwitch->GetValue();
    options.conditionEnabled = m_conditionSwitch->GetValue();
    options.bezelEnabled = m_bezelSwitch->GetValue();
    m_afterTime->GetTime(&options.afterHour, &options.afterMinute, &options.afterSecond);
}

bool CPeekerDlg::OnPreviewOriginalSize() {
    return RunPreview(false);
}

bool CPeekerDlg::OnPreviewFitScreen() {
    return RunPreview(true);
}

// Both preview buttons end here; the flag tells the core whether to use the stored window
// position. The result says whether the preview started, not how it ended.
bool CPeekerDlg::RunPreview(bool useStoredPosition) {
    wxSize screen = wxGetDisplaySize();
    // Measured for each preview, so a change of resolution since the last one is taken into
    // account.
    m_core.SetScreenSize(screen.x, screen.y);
    // The progress window lets events in while the downloads run: a second
    // start's file and a close wait until the preview has started or failed.
    os::BusyScope busy;
    bool started = m_core.Preview(useStoredPosition);
    // Closes the progress window on success and failure alike, and resets the times so that the
    // next preview has its own delay.
    EndProgress();
    return started;
}

// ShowAfterPreview undoes these steps: the pointer position is noted for it, and disabling keeps
// the dialog from taking input while the player runs.
void CPeekerDlg::HideForPreview() {
    m_mouseBeforePreview = wxGetMousePosition();
    Disable();
    Iconize(true);
}

void CPeekerDlg::ShowAfterPreview() {
    Enable();
    if (IsIconized()) {
        Iconize(false);
    }
    Raise();
    // WarpPointer takes coordinates relative to the window, while the noted position is on the
    // screen: a pointer at 900,500 with the dialog at 300,200 gives 600,300.
    WarpPointer(m_mouseBeforePreview.x - GetScreenPosition().x,
                m_mouseBeforePreview.y - GetScreenPosition().y);
    // Comes last so that a message appears over the restored dialog, not behind a minimized one.
    m_core.ReportPlayerNotStarted();
}

// Returns false once the user has cancelled, which Pulse and Update report; true lets the download
// go on. With the first report at 0 ms, reports up to 499 ms show nothing, and one at 500 ms
// creates the window. The start time stays until EndProgress, so downloads following each other
// without it share one delay and one window.
bool CPeekerDlg::DownloadProgress(uint64_t received, uint64_t total) {
    long long now = wxGetLocalTimeMillis().GetValue();
    if (m_progressStartMs == 0) {
        m_progressStartMs = now;
    }
    if (!m_progress) {
        if (now - m_progressStartMs < kProgressDelayMs) {
            return true;
        }
        m_progress =
            std::make_unique<wxProgressDialog>(_("Preview Program"), _("Downloading..."), 100, this,
                                               wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    }
    // EndProgress leaves m_progressShownMs at 0, so a new window gets its first update at once.
    if (now - m_progressShownMs < kProgressStepMs) {
        return true;
    }
    m_progressShownMs = now;
    // An unknown size gives no percentage, and also must not reach the division below.
    if (total == 0) {
        return m_progress->Pulse();
    }
    // 3 of 4 MB shows 75. The cap at 99 matters because reaching the maximum of 100 would make
    // wxPD_AUTO_HIDE close the window, while another download may follow.
    return m_progress->Update(int(std::min<uint64_t>(received * 100 / total, 99)));
}

// May be called with no window open, as happens after a quick download; it then just clears the
// times.
void CPeekerDlg::EndProgress() {
    m_progress.reset();
    m_progressStartMs = 0;
    m_progressShownMs = 0;
}

void CPeekerDlg::OnPlayConditionSetting() {
    PreviewOptions& options = m_core.Options();
    CDynamicConditionDlg dialog(this);
    // Both halves start from the one stored value, replacing the current time set by the dialog's
    // constructor. A value that is not valid yet is shown as the current time.
    dialog.m_date = options.conditionDateTime;
    dialog.m_time = options.conditionDateTime;
    dialog.m_panelName = options.panelName;
    dialog.m_groupName = options.groupName;
    dialog.m_comment1 = options.comment1;
    dialog.m_comment2 = options.comment2;
    dialog.m_comment3 = options.comment3;
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // Takes the date from the first value and the time from the second. Cancel has returned above,
    // so the options then keep what they had.
    options.conditionDateTime = CDynamicConditionDlg::Combine(dialog.m_date, dialog.m_time);
    options.panelName = dialog.m_panelName;
    options.groupName = dialog.m_groupName;
    options.comment1 = dialog.m_comment1;
    options.comment2 = dialog.m_comment2;
    options.comment3 = dialog.m_comment3;
}

void CPeekerDlg::OnMonitorSetting() {
    CMultiMonitorConfigDlg dialog(this, false);
    // The answer needs no check: after Cancel, Settings() holds what was loaded from the file, and
    // after OK the edited values.
    dialog.ShowModal();
    PreviewOptions& options = m_core.Options();
    options.horizontal = dialog.Settings().horizontal;
    options.vertical = dialog.Settings().vertical;
    options.bezelWidth = dialog.Settings().bezelWidth;
}

void CPeekerDlg::CloseDialog() {
    // Leads to the close handler bound in the constructor, which calls Destroy; wx deletes the
    // window later, so the button handler that called this can still return.
    Close(true);
}
