/*
 * Starts the manager's windows and closes them again. OnInit makes the program object and hands it
 * this application as its start site; the program calls back through that interface for the
 * imaging kit, the splash and the document with its frame. The splash and frame pointers set by
 * those callbacks then decide which window a message box opens over. The folder getters build
 * their paths from two roots, the data folder and the program's own, and keep the result. OnExit
 * undoes the start in a fixed order, since the document refers to the program object.
 */
#include "manager/ui/marvikapp.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/propdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/hostprompt.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/panes.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/splashwnd.h"
#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"
#include "shared/imagekit.h"
#include "shared/runprocess.h"

wxIMPLEMENT_APP_NO_MAIN(CMarvikApp);

namespace {

// How the last OnInit's start ended; none before it ran.
std::optional<CMarvikProgram::StartResult> g_startResult;

// Held in a function so that SetFolderLauncher and OpenFolder reach the same object, made on first
// use. Until it is replaced, a folder goes to the desktop's handler through xdg-open.
std::function<void(const std::string&)>& FolderLauncher() {
    static std::function<void(const std::string&)> launcher = [](const std::string& folder) {
        RunProcess({"xdg-open", folder}, false);
    };
    return launcher;
}

// The About box: the version page, and under a Japanese locale the plug-in
// page. Ctrl with a letter on the version page opens one of the manager's
// folders.
class CVersionDialog : public wxPropertySheetDialog {
public:
    CVersionDialog(wxWindow* parent, AboutFolders folders) : m_folders(std::move(folders)) {
        Create(parent, 248, _("Version Information"));
        CreateButtons(wxCLOSE);
        m_versionPage = new wxPanel(GetBookCtrl(), wxID_ANY);
        std::string version, copyright;
        GetModuleFileVersion(nullptr, version);
        // A version that reads 1,2,0,5 is shown as 1.2.0.5.
        std::replace(version.begin(), version.end(), ',', '.');
        GetModuleLegalCopyright(nullptr, copyright);
        std::string product = GetOemString(205);
        auto* top = new wxBoxSizer(wxVERTICAL);
        wxString name = product.empty() ? marvik::MainCaption() : wxString::FromUTF8(product);
        top->Add(new wxStaticText(m_versionPage, 1078,
                                  name + " " + _("Version ") + wxString::FromUTF8(version)),
                 0, wxALL, 16);
        top->Add(new wxStaticText(m_versionPage, wxID_ANY, wxString::FromUTF8(copyright)), 0,
                 wxLEFT | wxRIGHT | wxBOTTOM, 16);
        m_versionPage->SetSizer(top);
        GetBookCtrl()->AddPage(m_versionPage, _("Version Information"));
        SetEscapeId(wxID_CLOSE);
        // The character hook sees a key before the focused control does, so the shortcuts work
        // wherever the focus stands in the dialog.
        Bind(wxEVT_CHAR_HOOK, &CVersionDialog::OnCharHook, this);
    }

private:
    void OnCharHook(wxKeyEvent& event) {
        if (event.ControlDown() && GetBookCtrl()->GetCurrentPage() == m_versionPage) {
            const std::string folder = m_folders.ForKey(event.GetKeyCode());
            if (!folder.empty()) {
                CMarvikApp::OpenFolder(folder);
            }
        }
        // Skipped even after a folder was opened, so that Escape and other keys keep their usual
        // handling.
        event.Skip();
    }

    AboutFolders m_folders;
    // Owned by the book control; kept here to tell whether the version page is the one in front.
    wxPanel* m_versionPage;
};

}  // namespace

int CMarvikApp::ExitStatus(int result) {
    // An empty g_startResult equals no enumerator, so without a start `result` passes through. A
    // failed load counts as a failure although OnInit answered true for it and the loop ran:
    // whatever the loop returned is replaced.
    if (g_startResult == CMarvikProgram::StartResult::kSecondStart) {
        return 0;
    }
    if (g_startResult && *g_startResult != CMarvikProgram::StartResult::kStarted) {
        return EXIT_FAILURE;
    }
    return result;
}

void CMarvikApp::SetFolderLauncher(std::function<void(const std::string&)> launcher) {
    FolderLauncher() = std::move(launcher);
}

void CMarvikApp::OpenFolder(const std::string& folder) {
    FolderLauncher()(folder);
}

std::string CMarvikApp::DataFolder() {
    std::string folder;
    GetDataFolder(folder, os::MAX_PATH_LONG, false);
    return folder;
}

std::string CMarvikApp::ProgramFolder() {
    std::string folder;
    GetModuleFolder(folder, os::MAX_PATH_LONG);
    return folder;
}

std::string CMarvikApp::GetPluginsFolder() {
    static const std::string path = os::JoinPath(ProgramFolder(), "plugins");
    return path;
}

std::string CMarvikApp::GetFerrowPath() {
    static const std::string path = os::JoinPath(ProgramFolder(), "Ferrow");
    return path;
}

std::string CMarvikApp::GetProgramsFolder() {
    static const std::string path = [this] {
        // With no data folder the empty answer is cached too, so later calls go on returning it
        // for the life of the process.
        std::string data = DataFolder();
        if (data.empty()) {
            return std::string();
        }
        std::string folder = os::JoinPath(data, "Data/Programs");
        CreateFolderPath(folder);
        return folder;
    }();
    return path;
}

std::string CMarvikApp::GetTimetablesFolder() {
    // Names the folder without creating it, unlike the getters of the programs and temp folders.
    static const std::string path = os::JoinPath(DataFolder(), "Data/Timetables");
    return path;
}

std::string CMarvikApp::GetSchedulesFolder() {
    static const std::string path = os::JoinPath(DataFolder(), "Data/Schedules");
    return path;
}

std::string CMarvikApp::GetTempFolder() {
    static const std::string path = [this] {
        std::string folder = os::JoinPath(DataFolder(), "Temp");
        CreateFolderPath(folder);
        return folder;
    }();
    return path;
}

std::string CMarvikApp::GetWorkFolder() {
    // The empty string marks the path as not yet worked out; the folders are created on that first
    // call and not again.
    if (m_workFolder.empty()) {
        m_workFolder = os::JoinPath(DataFolder(), "Marvik");
        marvik::CreateWorkFolders(m_workFolder);
    }
    return m_workFolder;
}

std::string CMarvikApp::GetTrashFolder() {
    static const std::string path = [this] {
        // Going through GetWorkFolder makes the work folders first.
        std::string folder = os::JoinPath(GetWorkFolder(), "_TRASH");
        CreateFolderPath(folder);
        return folder;
    }();
    return path;
}

bool CMarvikApp::OnInit() {
    InitWindowProgram("Marvik");
    SetAppDisplayName(marvik::MainCaption());

    m_program = std::make_unique<CMarvikProgram>();
    const std::string data = DataFolder();
    // The second path is the one GetWorkFolder answers, but built without creating the folders as
    // that getter does.
    const CMarvikProgram::StartOptions options{data, os::JoinPath(data, "Marvik"), GetFerrowPath(),
                                               marvik::kInstanceMutex, marvik::kMainWndClass};
    const CMarvikProgram::StartResult result = m_program->Start(*this, options);
    // Kept before returning, because ExitStatus reads it once wx has finished. When OnInit answers
    // false, wx neither enters its loop nor calls OnExit.
    g_startResult = result;
    // A load that ended the start has posted the main window's close: the
    // loop runs it through the normal closing.
    return result == CMarvikProgram::StartResult::kStarted ||
           result == CMarvikProgram::StartResult::kLoadFailed;
}

void CMarvikApp::ReportStoreFailure(const prompt::Request& why) {
    WxPrompt(nullptr, marvik::MainCaption()).Ask(why);
}

bool CMarvikApp::BindImageKit() {
    LoadImageKit();
    if (!IsImageKitLoaded()) {
        wxMessageBox(_("ImageKit6 library is not found."), marvik::MainCaption(),
                     wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

marvik::CLoadSplash* CMarvikApp::ShowSplash() {
    m_splash = new CSplashWnd;
    // A splash that cannot be made shows no error here: the pointer goes back to null, which is
    // returned, and PromptOwner then falls back on the frame.
    if (!m_splash->Create()) {
        m_splash->Destroy();
        m_splash = nullptr;
    }
    return m_splash;
}

marvik::CInitialLoadSite* CMarvikApp::CreateWindows() {
    m_docManager = new wxDocManager;
    // The template belongs to the document manager and makes the document and the view from their
    // class information, which is why both classes need wx's dynamic class macros.
    auto* docTemplate = new wxDocTemplate(m_docManager, "Marvik", "*.marvik", "", "marvik",
                                          "CMarvikDoc", "CMarvikView", CLASSINFO(CMarvikDoc),
                                          CLASSINFO(CMarvikView), wxTEMPLATE_INVISIBLE);
    auto* doc = wxDynamicCast(docTemplate->CreateDocument(wxEmptyString, wxDOC_NEW | wxDOC_SILENT),
                              CMarvikDoc);
    if (!doc) {
        return nullptr;
    }
    doc->UseProgram(*m_program);
    // Static, so the pointer handed to the model stays good after this call. It takes a function
    // rather than a window, since the right owner changes from the splash to the frame as the
    // start goes on.
    static WxPrompt prompt([this] { return PromptOwner(); }, marvik::MainCaption());
    m_program->Model().SetPrompt(&prompt);
    // A plug-in's box has no owner window once the manager runs: it may come
    // while no window of ours is in front. During the start it belongs over
    // the splash like the manager's own.
    static WxPrompt pluginPrompt(
        [this]() -> wxWindow* { return m_frame && m_frame->IsShown() ? nullptr : m_splash; },
        marvik::MainCaption());
    marvik::SetPluginPrompt(&pluginPrompt);

    m_frame = new CMainFrame(m_docManager, doc);
    if (!m_frame->Create()) {
        return nullptr;
    }
    // Has to come before CreateView: CMarvikView::OnCreate looks for the frame as the
    // application's top window and refuses without it.
    SetTopWindow(m_frame);
    if (!docTemplate->CreateView(doc, 0)) {
        return nullptr;
    }
    return m_frame;
}

wxWindow* CMarvikApp::PromptOwner() const {
    if (m_frame && m_frame->IsShown()) {
        return m_frame;
    }
    // The main window is hidden until the load is done: a box without a
    // shown owner would open behind the splash, out of the operator's sight.
    if (m_splash) {
        return m_splash;
    }
    // The frame is still hidden here, or null when there is none; a box then opens without an
    // owner.
    return m_frame;
}

void CMarvikApp::ShowMainWindow() {
    m_frame->RestoreWindowLayout();
    m_frame->Raise();
    const prompt::Request& ferrowFailure = m_program->FerrowFailure();
    if (!ferrowFailure.text.empty()) {
        // After the first tab's selection, which empties the pane.
        CMainFrame* frame = m_frame;
        // Queued on the frame, so it runs in a later pass of the event loop; the request is
        // captured by copy and does not depend on the program object by then.
        frame->CallAfter([frame, ferrowFailure] { frame->ShowDistributorMissing(ferrowFailure); });
    }
}

void CMarvikApp::CloseSplash() {
    if (m_splash) {
        m_splash->Destroy();
        m_splash = nullptr;
    }
}

int CMarvikApp::OnExit() {
    m_program->Stop();
    FreeImageKit();
    // Deletes the document too, which reaches the program by a plain pointer; the program object
    // therefore has to live until after this.
    delete m_docManager;
    m_docManager = nullptr;
    // The document is gone; the data and plug-ins go after it.
    m_program.reset();
    return wxApp::OnExit();
}

std::string AboutFolders::ForKey(int key) const {
    switch (key) {
        case 'A':
            return program;
        case 'D':
            return data;
        case 'L':
            // An empty root gives an empty answer, which the dialog takes as nothing to open.
            return data.empty() ? std::string() : os::JoinPath(data, "Log");
        case 'M':
            return work.empty() ? std::string() : work + "/";
        case 'P':
            return programs;
        case 'S':
            return schedules;
        case 'T':
            return timetables;
        default:
            return {};
    }
}

std::unique_ptr<wxPropertySheetDialog> CreateAboutBox(wxWindow* parent, CMarvikDocModel* model,
                                                      AboutFolders folders) {
    auto dialog = std::make_unique<CVersionDialog>(parent, std::move(folders));
    if (model) {
        AddPluginInfoPage(*dialog, *model, &CMarvikApp::OpenFolder);
    }
    // Comes after the pages are added, since the dialog is sized to what its book holds by then.
    dialog->LayoutDialog();
    return dialog;
}

void CMarvikApp::OnAppAbout() {
    AboutFolders folders;
    folders.program = ProgramFolder();
    folders.data = DataFolder();
    // On first use this getter and the programs one create their folders, so opening the box can
    // make them.
    folders.work = GetWorkFolder();
    folders.programs = GetProgramsFolder();
    folders.schedules = GetSchedulesFolder();
    folders.timetables = GetTimetablesFolder();
    // Without a frame or a document the model is null and the box gets no plug-in page.
    const std::unique_ptr<wxPropertySheetDialog> dialog = CreateAboutBox(
        m_frame, m_frame && m_frame->Doc() ? &m_frame->Doc()->Model() : nullptr, folders);
    dialog->ShowModal();
}
