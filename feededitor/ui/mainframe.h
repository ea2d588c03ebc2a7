// CMainFrame: the feed editor's one top-level window, of fixed size, with
// the File, View and Help menus (File also lists the four packages opened
// or saved last) and a toolbar (New, Open, Save, the clipboard commands on
// the focused edit box, About). It runs New and Open (each asking whether
// to save first), Save and Save As of the item, the hand-over of a package
// from a second start, closing with its clean-up, and Preview: the position
// dialog, then a worker thread writes the preview package, runs the feed
// viewer and waits for it while the frame stays disabled. Its keys (the
// menus' Ctrl+N, Ctrl+O, Ctrl+S and F5, and its own Ctrl+P, F6 and
// Shift+F6) run their commands, when enabled, from whatever control has the
// focus; a text field keeps its own keys.
//
// Other programs find it as "Lumelle_Newsloom_ClassName": the feed viewer
// posts WM_MYMESSAGE when it is closed with Esc (the frame raises itself),
// a second start sends its package path by copy-data, and a posted WM_CLOSE
// closes the editor; the last two wait while a dialog or the preview runs.
//
//   CMainFrame* frame = new CMainFrame(log, prompt, feed::FeedFolders::FromSystem());
//   frame->AttachEndpoint();
//   frame->Show();
//   frame->OpenPackage("/home/u/Show.tkp");
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <wx/accel.h>
#include <wx/frame.h>

#include "archive/log.h"
#include "feededitor/ui/editorframe.h"
#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"
#include "oswx/window_endpoint.h"
#include "shared/prompt.h"

class CMainFrame : public wxFrame {
public:
    // Menu commands that have no wx stock id (the old command numbers 32772
    // to 32774 lie above the ids wx menus take).
    static constexpr int ID_VIEW_PREVIEW = 2772;
    static constexpr int ID_VIEW_BASIC = 2773;
    static constexpr int ID_VIEW_ADVANCED = 2774;
    // Exit (57665) is not wxID_EXIT: the toolkit would give that stock item
    // its own Ctrl+Q.
    static constexpr int ID_APP_EXIT = 7665;
    // The next-pane and previous-pane commands (57680, 57681) of F6 and
    // Shift+F6; the frame has one pane, so they do nothing.
    static constexpr int ID_NEXT_PANE = 7680;
    static constexpr int ID_PREV_PANE = 7681;

    CMainFrame(CLog& log, prompt::Prompt& prompt, feed::FeedFolders folders);
    ~CMainFrame() override;

    // False when another live editor window holds the class.
    bool AttachEndpoint();
    // Loads a package (the title from its file name); the caption follows.
    // False (after a message) when it could not be read.
    bool OpenPackage(const std::string& path);

    feed::FeedSettings& Settings() { return m_settings; }
    const feed::FeedFolders& Folders() const { return m_folders; }
    int CurrentView() const { return m_currentView; }
    // The Basic view when it is shown, else null.
    class CBasic* BasicView() const {
        return m_basic;
    }
    // The Advanced view when it is shown, else null.
    class CAdvanced* AdvancedView() const {
        return m_advanced;
    }
    bool PreviewRunning() const { return m_previewRunning; }
    const newsloom::RecentFiles& Recent() const { return m_recent; }
    // The row of tool buttons above the view.
    wxWindow* Tools() const { return m_tools; }

    // Seams for tests: the file dialogs (empty: cancelled), the position
    // dialog (true: OK) and the viewer run; onFileDialog sees the real file
    // dialog just before it is shown.
    std::function<std::string(bool save)> chooseFile;
    std::function<void(class wxFileDialog& dialog)> onFileDialog;
    std::function<bool()> askPosition;
    newsloom::RunAndWait runViewer = newsloom::RunProcessAndWait;

    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnViewChange(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // Cut, Copy and Paste of the toolbar, on the edit box with the focus.
    void OnClipboard(wxCommandEvent& event);
    void OnClipboardUpdate(wxUpdateUIEvent& event);
    // A package of the recent-file list (wxID_FILE1 to wxID_FILE4).
    void OnRecentFile(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // The frame's keys (its menus' and its own table's) from any focus.
    void OnCharHook(wxKeyEvent& event);
    // WM_MYMESSAGE: to the top, shown, not moved.
    void OnRaise();
    // A package path from a second start.
    void OnCopyData(const std::string& data);
    // The frame's save, when a question before New, Open, a view switch, a
    // hand-over or closing is answered Yes: the image check, the save
    // dialog, then the package. 1 when saved.
    int SavePackage();
    // Save (in place when the package exists) or Save As of the shown view.
    int SaveFromView(bool saveAs);

private:
    void UpdateTitle();
    void CreateTools();
    // The recent-file entries of the File menu, before Exit.
    void RefreshRecentMenu();
    void Remember(int saveResult);
    // Makes the view of the command afresh, keeping the modified mark and
    // the two intervals as they were.
    void ShowView(int command);
    // The frame's fixed size, grown to what the view shown needs.
    void FitView();
    std::string DefaultChooseFile(bool save);
    bool DefaultAskPosition();

    CLog& m_log;
    prompt::Prompt& m_prompt;
    feed::FeedFolders m_folders;
    feed::FeedSettings m_settings;
    int m_currentView = ID_VIEW_BASIC;
    wxWindow* m_view = nullptr;
    class wxMenu* m_fileMenu = nullptr;
    wxWindow* m_tools = nullptr;
    wxAcceleratorTable m_keys;  // the menus' keys and the frame's own
    wxSize m_fixedClient;       // the client area the frame holds
    newsloom::RecentFiles m_recent;
    class CBasic* m_basic = nullptr;
    class CAdvanced* m_advanced = nullptr;
    os::WindowEndpoint m_endpoint;
    std::thread m_previewThread;
    std::atomic<bool> m_previewRunning{false};
    std::optional<os::BusyScope> m_previewBusy;  // while the preview's worker runs
};
