/*
 * Lets one watcher run and makes a later start pass its return time on and end. OnInit reads the
 * time from the arguments, then takes the named mutex: the first holder creates the frame, while a
 * later start looks for the running window and sends it the number. Returning false from OnInit
 * ends the program without a main loop and without OnExit.
 */
#include "inputwatch/ui/tapwellapp.h"

#include <wx/msgdlg.h>

#include <chrono>
#include <thread>

#include "inputwatch/core/returntime.h"
#include "inputwatch/core/tapwelltexts.h"
#include "inputwatch/core/watcher.h"
#include "inputwatch/ui/mainframe.h"
#include "inputwatch/ui/modedialog.h"
#include "inputwatch/ui/uitext.h"
#include "os/messages.h"
#include "shared/gui/programstart.h"

wxIMPLEMENT_APP_NO_MAIN(CTapwellApp);

namespace {

constexpr const char* kInstanceMutex = "Global\\QVX_TAPWELL";
// A first instance may still be starting when the second one looks for it.
constexpr int kFindFirstMs = 5000;
constexpr int kHandOverMs = 60000;

// OnInit returns false for a failure as well as for a second start; this flag tells the two apart
// afterwards.
bool g_secondStart = false;

}  // namespace

bool CTapwellApp::EndedAsSecondStart() {
    return g_secondStart;
}

bool CTapwellApp::FindRunningInstance(os::WindowInfo& window) {
    const std::string caption = Tr(tapwell::kTitle).utf8_string();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kFindFirstMs);
    // Looks at least once, then every 20 ms until the deadline. The steady clock keeps the wait
    // right when the system time is changed.
    while (!os::FindWindow(tapwell::kTapwellClass, caption, &window)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool CTapwellApp::OnInit() {
    InitWindowProgram("Tapwell");
    SetAppDisplayName(Tr(tapwell::kTitle));

    // The whole argument text is the return time.
    wxString commandLine;
    // argv[0] is the program itself. The others are joined by one space, so the arguments 1 and 30
    // become "1 30".
    for (int i = 1; i < argc; ++i) {
        commandLine += (i > 1 ? " " : "") + argv[i];
    }
    unsigned returnTime =
        tapwell::CapReturnTime(tapwell::ParseReturnTime(commandLine.utf8_string()));

    switch (m_instance.Take(kInstanceMutex)) {
        case os::SingleInstance::kFailed:
            wxMessageBox(Tr(tapwell::kCannotCreateMutex), Tr(tapwell::kTitle),
                         wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
            return false;
        case os::SingleInstance::kOtherRunning:
            g_secondStart = true;
            // The range is tested before the search, so a start without a usable time ends at once
            // and does not wait for the window.
            if (os::WindowInfo first; returnTime >= 1 && returnTime <= tapwell::kMaxReturnTime &&
                                      FindRunningInstance(first)) {
                os::LRESULT result = 0;
                os::SendCopyDataToWindow(first, returnTime, std::string(), kHandOverMs, &result);
            }
            return false;
        case os::SingleInstance::kFirst:
            break;
    }

    auto* frame = new CMainFrame(returnTime);
    if (!frame->Create()) {
        // A frame that could not be created is still owned here and must be deleted by hand.
        delete frame;
        return false;
    }
    SetTopWindow(frame);
    return true;
}

int CTapwellApp::OnExit() {
    m_instance.Release();
    return wxApp::OnExit();
}

wxDialog* CTapwellApp::AboutBox() const {
    return m_about;
}

void CTapwellApp::OnAppAbout() {
    // ShowModal runs its own event loop, so the command can arrive again while the box is open.
    // m_about marks that case; it points to a local object and must be cleared before this method
    // returns.
    if (m_about) {
        m_about->Raise();
        return;
    }
    CAboutDlg about(nullptr, OemProductLine());
    m_about = &about;
    about.ShowModal();
    m_about = nullptr;
}
