#include "feededitor/ui/mainframe.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textentry.h>

#include "feededitor/controls/gparam.h"
#include "feededitor/ui/aboutdlg.h"
#include "feededitor/ui/advancedview.h"
#include "feededitor/ui/basicview.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "shared/gui/clientsize.h"

namespace {

const wxSize kFrameSize(800, 530);
// The client area of that window where it was made: less its fixed frame
// (3 pixels a side), caption (19) and menu bar (20). A window manager's frame
// comes around it.
const wxSize kFrameClientSize(794, 485);

feed::Translate CatalogText() {
    return [](const char* english) { return wxGetTranslation(english).utf8_string(); };
}

// A tool button never takes the focus, neither by a click nor by Tab.
class CToolButton : public wxBitmapButton {
public:
    using wxBitmapButton::wxBitmapButton;
    bool AcceptsFocus() const override { return false; }
};

// The edit box with the focus, when it is one.
wxTextEntry* FocusedEntry() {
    return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus());
}

}  // namespace

CMainFrame::CMainFrame(CLog& log, prompt::Prompt& prompt, feed::FeedFolders folders)
    : wxFrame(nullptr, wxID_ANY, "Newsloom", wxPoint(100, 100), kFrameSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      m_log(log),
      m_prompt(prompt),
      m_folders(std::move(folders)),
      m_recent(newsloom::ProfilePath(m_folders)) {
    m_log.SetFilePath(os::JoinPath(m_folders.dataFolder, "Log/Newsloom.log"));
    feed::SetDefaults(m_settings, m_folders);
    m_settings.m_strTitle = wxGetTranslation(newsloom::kUntitled).utf8_string();
    m_settings.m_bModified = 0;

    auto* file = new wxMenu;
    file->Append(wxID_NEW, _("&New\tCtrl+N"));
    file->Append(wxID_OPEN, _("&Open...\tCtrl+O"));
    file->Append(wxID_SAVE, _("&Save\tCtrl+S"));
    file->Append(wxID_SAVEAS, _("Save &As..."));
    file->AppendSeparator();
    file->Append(ID_APP_EXIT, _("E&xit"));
    m_fileMenu = file;
    auto* view = new wxMenu;
    view->AppendRadioItem(ID_VIEW_BASIC, _("&Basic"));
    view->AppendRadioItem(ID_VIEW_ADVANCED, _("&Advanced"));
    view->AppendSeparator();
    view->Append(ID_VIEW_PREVIEW, _("&Preview\tF5"));
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, _("&About Newsloom..."));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(view, _("&View"));
    bar->Append(help, _("&Help"));
    SetMenuBar(bar);
    // Keys of the frame beside the menus': Ctrl+P prints (nothing does) and
    // F6 / Shift+F6 go to the next and previous pane (the frame has one).
    // The frame takes them, as the menus' keys, before the view's controls
    // (OnCharHook).
    std::vector<wxAcceleratorEntry> keys{{wxACCEL_CTRL, 'P', wxID_PRINT},
                                         {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
                                         {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE}};
    SetAcceleratorTable(wxAcceleratorTable(int(keys.size()), keys.data()));
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
            if (std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel()); key) {
                keys.emplace_back(key->GetFlags(), key->GetKeyCode(), item->GetId());
            }
        }
    }
    m_keys = wxAcceleratorTable(int(keys.size()), keys.data());
    RefreshRecentMenu();
    SetSizer(new wxBoxSizer(wxVERTICAL));
    CreateTools();
    m_fixedClient = kFrameClientSize;
    SetFixedClientSize(this, m_fixedClient);
    // The views' sizes are right only once the toolkit has styled the shown
    // window: fitted again then.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && m_view) {
            CallAfter([this] { FitView(); });
        }
    });

    Bind(wxEVT_MENU, &CMainFrame::OnFileNew, this, wxID_NEW);
    Bind(wxEVT_MENU, &CMainFrame::OnFileOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &CMainFrame::OnFileSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &CMainFrame::OnFileSaveAs, this, wxID_SAVEAS);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ID_APP_EXIT);
    Bind(wxEVT_MENU, &CMainFrame::OnViewChange, this, ID_VIEW_BASIC);
    Bind(wxEVT_MENU, &CMainFrame::OnViewChange, this, ID_VIEW_ADVANCED);
    Bind(wxEVT_MENU, &CMainFrame::OnPreview, this, ID_VIEW_PREVIEW);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, wxID_FILE1, wxID_FILE4);
    Bind(wxEVT_MENU, &CMainFrame::OnClipboard, this, wxID_CUT);
    Bind(wxEVT_MENU, &CMainFrame::OnClipboard, this, wxID_COPY);
    Bind(wxEVT_MENU, &CMainFrame::OnClipboard, this, wxID_PASTE);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnClipboardUpdate, this, wxID_CUT);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnClipboardUpdate, this, wxID_COPY);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnClipboardUpdate, this, wxID_PASTE);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_settings.m_strFeedUrl.empty()); },
        ID_VIEW_PREVIEW);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_currentView == e.GetId()); },
        ID_VIEW_BASIC, ID_VIEW_ADVANCED);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);

    chooseFile = [this](bool save) { return DefaultChooseFile(save); };
    askPosition = [this] { return DefaultAskPosition(); };
    ShowView(ID_VIEW_BASIC);
    UpdateTitle();
}

void CMainFrame::CreateTools() {
    // A row of flat picture buttons that looks like GTK's tool bar. The tool
    // bar's own widget classes would take a process that also shows the
    // preview browser past GLib's 2048 interned names, where GLib drops its
    // first name table and the leak-checked builds report it. The buttons
    // never take the focus: Cut, Copy and Paste act on the edit box in use.
    m_tools = new wxPanel(this, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](int id, const wxArtID& art, const wxString& tip) {
        auto* button = new CToolButton(m_tools, id,
                                       wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)),
                                       wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        button->SetToolTip(tip);
        row->Add(button, 0, wxALL, 1);
    };
    add(wxID_NEW, wxART_NEW, _("New"));
    add(wxID_OPEN, wxART_FILE_OPEN, _("Open"));
    add(wxID_SAVE, wxART_FILE_SAVE, _("Save"));
    row->AddSpacer(10);
    add(wxID_CUT, wxART_CUT, _("Cut"));
    add(wxID_COPY, wxART_COPY, _("Copy"));
    add(wxID_PASTE, wxART_PASTE, _("Paste"));
    row->AddSpacer(10);
    add(wxID_ABOUT, wxART_HELP, _("About"));
    m_tools->SetSizer(row);
    // A button runs the command of the same number, as its menu item does.
    m_tools->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        wxCommandEvent command(wxEVT_MENU, event.GetId());
        ProcessWindowEvent(command);
    });
    GetSizer()->Add(m_tools, 0, wxEXPAND);
    GetSizer()->Add(new wxStaticLine(this), 0, wxEXPAND);
}

void CMainFrame::RefreshRecentMenu() {
    for (int id = wxID_FILE1; id <= wxID_FILE4; ++id) {
        if (m_fileMenu->FindItem(id)) {
            m_fileMenu->Destroy(id);
        }
    }
    // The list and its own separator go just above the separator before Exit.
    wxMenuItemList& items = m_fileMenu->GetMenuItems();
    if (items.GetCount() > 2 && items[items.GetCount() - 3]->IsSeparator() &&
        items[items.GetCount() - 2]->IsSeparator()) {
        m_fileMenu->Destroy(items[items.GetCount() - 3]);
    }
    const std::vector<std::string>& paths = m_recent.Paths();
    if (paths.empty()) {
        return;
    }
    size_t at = m_fileMenu->GetMenuItemCount() - 2;  // the separator before Exit
    m_fileMenu->InsertSeparator(at++);
    for (size_t i = 0; i < paths.size(); ++i) {
        wxString path = wxString::FromUTF8(paths[i]);
        path.Replace("&", "&&");
        m_fileMenu->Insert(at++, wxID_FILE1 + static_cast<int>(i),
                           wxString::Format("&%zu %s", i + 1, path));
    }
}

void CMainFrame::Remember(int saveResult) {
    if (saveResult == 1) {
        m_recent.Add(m_settings.m_strPackagePath);
        RefreshRecentMenu();
    }
}

void CMainFrame::ShowView(int command) {
    const int modified = m_settings.m_bModified;
    const std::string switching = m_settings.m_strSwitchInterval;
    const std::string reception = m_settings.m_strReceptionInterval;
    wxWindow* old = m_view;
    m_basic = nullptr;
    m_advanced = nullptr;
    if (command == ID_VIEW_BASIC) {
        m_basic =
            new CBasic(this, m_settings, m_folders, m_log, m_prompt, [this] { UpdateTitle(); });
        m_view = m_basic;
    } else {
        m_advanced =
            new CAdvanced(this, m_settings, m_folders, m_log, m_prompt, [this] { UpdateTitle(); });
        m_view = m_advanced;
    }
    GetSizer()->Add(m_view, 1, wxEXPAND);
    if (old) {
        GetSizer()->Detach(old);
        old->Destroy();
    }
    Layout();
    if (m_basic) {
        m_basic->OnInitialUpdate();
    } else {
        m_advanced->OnInitialUpdate();
    }
    FitView();
    m_currentView = command;
    m_settings.m_bModified = modified;
    m_settings.m_strSwitchInterval = switching;
    m_settings.m_strReceptionInterval = reception;
    UpdateTitle();
}

void CMainFrame::FitView() {
    // The fixed client area was made for smaller controls than this toolkit
    // draws: grown (never shrunk) to what the view needs, so nothing is cut
    // off.
    const wxSize view = m_view->GetBestSize();
    const wxSize need(std::max(view.x, m_tools->GetBestSize().x),
                      view.y + GetClientSize().y - m_view->GetSize().y);
    const wxSize client(std::max(m_fixedClient.x, need.x), std::max(m_fixedClient.y, need.y));
    if (client != m_fixedClient) {
        m_fixedClient = client;
        SetFixedClientSize(this, client);
        Layout();
    }
}

CMainFrame::~CMainFrame() {
    if (m_previewThread.joinable()) {
        m_previewThread.join();
    }
}

bool CMainFrame::AttachEndpoint() {
    os::MessageHandlers handlers;
    handlers.onMessage = [this](uint32_t message, os::WPARAM, os::LPARAM) -> os::LRESULT {
        if (message == os::WM_MYMESSAGE) {
            OnRaise();
            return 1;
        }
        return 0;
    };
    handlers.onCopyData = [this](uintptr_t, const std::string& data) -> os::LRESULT {
        // A dialog may be open on the settings the package replaces, or the
        // preview's worker may be reading them and writing into Temp: the
        // package is taken once they have ended.
        os::RunWhenQuiet(this, os::kHandOverRequest, [this, data] { OnCopyData(data); });
        return 0;
    };
    return m_endpoint.Attach(this, newsloom::kNewsloomClass, "Newsloom", std::move(handlers));
}

void CMainFrame::UpdateTitle() {
    std::string caption = feed::CaptionText(m_settings);
    // A new item's title reads in the user's language.
    if (m_settings.m_strTitle == newsloom::kUntitled) {
        caption.replace(0, m_settings.m_strTitle.size(), _("Untitled").utf8_string());
    }
    SetTitle(wxString::FromUTF8(caption));
}

bool CMainFrame::OpenPackage(const std::string& path) {
    feed::FeedSettings loaded = m_settings;
    loaded.m_strTitle = newsloom::TitleOf(path);
    feed::LoadResult result = feed::LoadPackage(loaded, path, m_folders, m_log);
    if (result == feed::LoadResult::kNotLoaded) {
        prompt::Request r{0, "Cannot Read RSS Config File", {}};
        r.icon = prompt::Icon::Error;
        m_prompt.Ask(r);
        return false;
    }
    m_settings = std::move(loaded);
    ShowView(result == feed::LoadResult::kAdvanced ? ID_VIEW_ADVANCED : ID_VIEW_BASIC);
    m_recent.Add(path);
    RefreshRecentMenu();
    return true;
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= m_recent.Paths().size()) {
        return;
    }
    const std::string path = m_recent.Paths()[index];
    if (!newsloom::AskToSave(m_settings, m_prompt, newsloom::kOpenQuestion,
                             [this] { return SavePackage(); })) {
        return;
    }
    if (!OpenPackage(path)) {
        m_recent.Remove(path);  // moved or deleted since: it would only fail again
        RefreshRecentMenu();
    }
}

void CMainFrame::OnClipboard(wxCommandEvent& event) {
    wxTextEntry* entry = FocusedEntry();
    if (!entry) {
        return;
    }
    switch (event.GetId()) {
        case wxID_CUT:
            entry->Cut();
            break;
        case wxID_COPY:
            entry->Copy();
            break;
        default:
            entry->Paste();
            break;
    }
}

void CMainFrame::OnClipboardUpdate(wxUpdateUIEvent& event) {
    wxTextEntry* entry = FocusedEntry();
    switch (event.GetId()) {
        case wxID_CUT:
            event.Enable(entry && entry->CanCut());
            break;
        case wxID_COPY:
            event.Enable(entry && entry->CanCopy());
            break;
        default:
            event.Enable(entry && entry->CanPaste());
            break;
    }
}

// The toolkit offers a key to the control with the focus before the menus,
// and a list takes some for itself (a list box moves its cursor by Ctrl+N
// and Ctrl+P): the frame's keys run their commands first, from whatever
// control has the focus. A text field keeps the toolkit's order, its own
// editing keys first.
void CMainFrame::OnCharHook(wxKeyEvent& event) {
    event.Skip();
    if (FocusedEntry()) {
        return;
    }
    const int command = m_keys.GetCommand(event);
    if (command == -1) {
        return;
    }
    event.Skip(false);
    // A command its rule greys out does nothing, as its menu item would.
    wxUpdateUIEvent state(command);
    state.SetEventObject(this);
    ProcessWindowEvent(state);
    if (state.GetSetEnabled() && !state.GetEnabled()) {
        return;
    }
    wxCommandEvent run(wxEVT_MENU, command);
    run.SetEventObject(this);
    ProcessWindowEvent(run);
}

void CMainFrame::OnFileNew(wxCommandEvent&) {
    if (!newsloom::AskToSave(m_settings, m_prompt, newsloom::kNewQuestion,
                             [this] { return SavePackage(); })) {
        return;
    }
    feed::SetDefaults(m_settings, m_folders);
    m_settings.m_strPackagePath.clear();
    m_settings.m_strTitle = wxGetTranslation(newsloom::kUntitled).utf8_string();
    m_settings.m_bModified = 0;
    ShowView(m_currentView);
}

void CMainFrame::OnFileOpen(wxCommandEvent&) {
    if (!newsloom::AskToSave(m_settings, m_prompt, newsloom::kOpenQuestion,
                             [this] { return SavePackage(); })) {
        return;
    }
    const std::string path = chooseFile(false);
    if (!path.empty()) {
        OpenPackage(path);
    }
}

int CMainFrame::SavePackage() {
    if (auto missing = feed::CheckBackgroundImages(m_settings, CatalogText())) {
        m_prompt.Ask(*missing);
        return 2;
    }
    // The save dialog every time, also for an item that has its package:
    // the save question's Yes may save it under another name.
    const std::string path = chooseFile(true);
    if (path.empty()) {
        return 2;
    }
    const int result = feed::SavePackage(m_settings, path, m_folders, m_log, m_prompt);
    UpdateTitle();
    Remember(result);
    return result;
}

int CMainFrame::SaveFromView(bool saveAs) {
    newsloom::ViewSave how;
    how.advanced = m_currentView == ID_VIEW_ADVANCED;
    how.saveAs = saveAs;
    how.currentPart = m_advanced ? m_advanced->CurrentPart() : m_settings.m_nSelectedPart;
    const int result = newsloom::SaveFromView(
        m_settings, how, [this] { return chooseFile(true); }, m_folders, m_log, m_prompt,
        CatalogText());
    UpdateTitle();
    Remember(result);
    return result;
}

// Save and Save As are the shown view's own: each writes its kind of item.
void CMainFrame::OnFileSave(wxCommandEvent&) {
    SaveFromView(false);
}

void CMainFrame::OnFileSaveAs(wxCommandEvent&) {
    SaveFromView(true);
}

void CMainFrame::OnViewChange(wxCommandEvent& event) {
    const int requested = event.GetId();
    const bool advanced = requested == ID_VIEW_ADVANCED;
    if (!m_settings.m_strFeedUrl.empty() && m_settings.m_bModified == 1 &&
        advanced != (m_settings.m_bAdvanced == 1)) {
        prompt::Request r{240,
                          "Newsloom \"%s\" has been changed.\nDo you wish to save the change "
                          "before switching/exit Newsloom?",
                          {m_settings.m_strTitle}};
        r.title = "Newsloom";
        r.buttons = prompt::Buttons::YesNoCancel;
        r.icon = prompt::Icon::Question;
        switch (m_prompt.Ask(r)) {
            case prompt::Answer::Yes:
                if (SavePackage() != 1) {
                    return;
                }
                m_settings.m_bModified = 1;
                break;
            case prompt::Answer::No:
                break;
            default:
                return;
        }
    }
    ShowView(requested);
}

void CMainFrame::OnPreview(wxCommandEvent&) {
    if (m_previewRunning) {
        return;
    }
    if (m_previewThread.joinable()) {
        m_previewThread.join();
    }
    m_settings.m_strFeedUrl =
        m_settings.m_bAdvanced == 0 ? m_settings.m_strBasicUrl : m_settings.m_strAdvUrl;
    if (m_settings.m_strFeedUrl.empty()) {
        prompt::Request r{133, "Please specify URL you want to preview.", {}};
        r.icon = prompt::Icon::Warning;
        m_prompt.Ask(r);
        return;
    }
    if (auto missing = feed::CheckBackgroundImages(m_settings, CatalogText())) {
        m_prompt.Ask(*missing);
        return;
    }
    if (!askPosition()) {
        return;
    }
    Disable();
    m_previewRunning = true;
    // The worker reads the settings while the frame is disabled, so nothing
    // changes them meanwhile; a hand-over or a close from outside waits.
    m_previewBusy.emplace();
    m_previewThread = std::thread([this] {
        newsloom::FeedPreviewThreadProc(m_settings, m_folders, m_log, runViewer);
        CallAfter([this] {
            m_previewRunning = false;
            m_previewBusy.reset();
            Enable();
            Raise();
        });
    });
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    CAboutDlg about(this);
    about.ShowModal();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (m_previewRunning && event.CanVeto()) {
        event.Veto();
        return;
    }
    // Asked before anything is removed: the item's images live in Temp, and
    // an editor kept open must still be able to save them.
    if (!newsloom::AskToSaveBeforeClose(m_settings, m_prompt, [this] { return SavePackage(); }) &&
        event.CanVeto()) {
        event.Veto();
        return;
    }
    newsloom::CleanOnClose(m_settings, m_folders, m_log);
    Destroy();
}

void CMainFrame::OnRaise() {
    Show();
    Raise();
    Layout();
}

void CMainFrame::OnCopyData(const std::string& data) {
    std::optional<std::string> path = newsloom::HandedOverPackage(data);
    if (!path) {
        m_log.Trace("A second start handed over no package the editor can open");
        return;
    }
    if (!newsloom::AskToSave(m_settings, m_prompt, newsloom::kOpenQuestion,
                             [this] { return SavePackage(); })) {
        return;
    }
    OpenPackage(*path);
}

std::string CMainFrame::DefaultChooseFile(bool save) {
    const newsloom::PackageDialog proposed =
        newsloom::PackageDialogFor(m_settings, m_folders, save);
    wxFileDialog dialog(
        this, save ? _("Save As") : _("Open"), wxString::FromUTF8(proposed.folder),
        wxString::FromUTF8(proposed.name), wxGetTranslation(proposed.filter),
        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (onFileDialog) {
        onFileDialog(dialog);
    }
    if (dialog.ShowModal() != wxID_OK) {
        return {};
    }
    std::string path = dialog.GetPath().utf8_string();
    if (save && newsloom::TitleOf(path) == path.substr(path.find_last_of('/') + 1)) {
        path += ".tkp";
    }
    return path;
}

bool CMainFrame::DefaultAskPosition() {
    CGParam dialog(this, m_settings, m_prompt);
    return dialog.ShowModal() == wxID_OK;
}
