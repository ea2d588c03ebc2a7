// CMarvikApp: the manager's application object. It owns the program object
// (manager/core/marvikprogram.h), which runs the start-up, and gives it the
// windows it asks for: the imaging kit's message, the splash, the document
// with its frame and views, the main window shown. It answers where the
// manager's folders and sibling programs are, and shows the About box.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/weakref.h>

#include "manager/core/marvikprogram.h"

class CMainFrame;
class CMarvikDoc;
class CMarvikDocModel;
class CSplashWnd;
class wxDocManager;
class wxPropertySheetDialog;
class wxWindow;

// The folders the About box's version page opens with Ctrl and a letter:
// A the program's, D the data folder, L its Log folder, M the work folder,
// P, S and T the program, schedule and timetable stores.
struct AboutFolders {
    std::string program, data, work, programs, schedules, timetables;
    // The folder of a key code ('A' ...); empty for another key.
    std::string ForKey(int key) const;
};

// The About box as the Help menu shows it (with the plug-in page under a
// Japanese locale when a model is given), not yet shown.
std::unique_ptr<wxPropertySheetDialog> CreateAboutBox(wxWindow* parent, CMarvikDocModel* model,
                                                      AboutFolders folders);

class CMarvikApp : public wxApp, private CMarvikProgram::CStartSite {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnAppAbout();

    // Path getters; computed once.
    std::string GetPluginsFolder();
    std::string GetFerrowPath();
    std::string GetProgramsFolder();
    std::string GetTimetablesFolder();
    std::string GetSchedulesFolder();
    std::string GetTempFolder();
    std::string GetWorkFolder();
    std::string GetTrashFolder();

    // Opens a folder in the file manager; tests replace it.
    static void SetFolderLauncher(std::function<void(const std::string&)> launcher);
    static void OpenFolder(const std::string& folder);

    CMainFrame* MainFrame() const { return m_frame; }
    CSplashWnd* Splash() const { return m_splash; }
    // The process's exit status after wx's loop ended with `result`: 0 for a
    // second start that only activated the first, EXIT_FAILURE for a start
    // that ended early for any other reason (a distribution store damaged,
    // locked or unreadable, the imaging kit, the windows, a load that
    // stopped: plug-ins that cannot be loaded, panels of missing plug-ins
    // the operator would not delete), else `result`.
    static int ExitStatus(int result);

private:
    std::string DataFolder();
    std::string ProgramFolder();
    // The window the manager's message boxes open over.
    wxWindow* PromptOwner() const;

    // CMarvikProgram::CStartSite.
    void ReportStoreFailure(const prompt::Request& why) override;
    bool BindImageKit() override;
    marvik::CLoadSplash* ShowSplash() override;
    marvik::CInitialLoadSite* CreateWindows() override;
    void ShowMainWindow() override;
    void CloseSplash() override;

    std::unique_ptr<CMarvikProgram> m_program;
    wxDocManager* m_docManager = nullptr;
    // Null once the window is gone: the prompt and later calls ask for it.
    wxWeakRef<CMainFrame> m_frame;
    CSplashWnd* m_splash = nullptr;
    std::string m_workFolder;
};

wxDECLARE_APP(CMarvikApp);
