/*
 * Decides whether a start shows the main dialog, hands its file to a running instance or ends, and
 * cleans up at exit. Start opens the cache lock, claims the single instance and creates the
 * dialog; ExitInstance gives these up and cleans the cache. It relies on the folder path set at
 * the beginning of Start, so Start has to come first, whatever its outcome.
 */
#include "previewer/ui/peekerapp.h"

#include <sys/stat.h>

#include <wx/app.h>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "previewer/core/cache.h"
#include "previewer/ui/peekerdlg.h"

namespace {

// How long a second start waits for the first instance to take its file.
constexpr int kHandOverTimeoutMs = 10000;

void Tell(prompt::Prompt& prompt, const char* text) {
    prompt::Request request{0, text, {}};
    request.icon = prompt::Icon::Error;
    prompt.Ask(request);
}

}  // namespace

bool HasDownloadInfoArgument(int argc, char** argv, std::string& path, std::string* why) {
    // The path is set before the checks, so after a failure it is either empty or the name that
    // was not found.
    path = argc > 1 && argv[1] ? argv[1] : "";
    if (path.empty()) {
        if (why) {
            *why = "no download-information file was given";
        }
        return false;
    }
    if (!os::PathExists(path)) {
        if (why) {
            *why = "the download-information file " + path + " does not exist";
        }
        return false;
    }
    return true;
}

CPeekerStartup::CPeekerStartup(std::string dataFolder, prompt::Prompt& prompt)
    : m_dataFolder(std::move(dataFolder)), m_prompt(prompt) {}

CPeekerStartup::~CPeekerStartup() = default;

CPeekerStartup::Outcome CPeekerStartup::Start(const std::string& path) {
    m_cacheFolder = os::JoinPath(m_dataFolder, kPreviewCacheFolder);
    mkdir(m_cacheFolder.c_str(), 0775);  // an existing folder or a failure is not reported
    m_cacheLock = std::make_unique<os::NamedMutex>(kPreviewCacheMutex);
    if (!m_cacheLock->IsOpen()) {
        m_cacheLock.reset();  // previews are then refused silently
    }

    // The instance is claimed before any window is made, so a second start ends without creating a
    // dialog of its own.
    switch (m_instance.Take(kPeekerInstanceMutex)) {
        case os::SingleInstance::kFailed:
            Tell(m_prompt, "Cannot Create Mutex Handle");
            return kEnded;
        case os::SingleInstance::kOtherRunning:
            if (os::FindWindowByClass(kPeekerWindowClass)) {
                os::LRESULT result = 0;
                // The first instance runs in a folder of its own.
                std::string data = os::AbsolutePath(path);
                // The receiving dialog cuts the data at the first NUL.
                data.push_back('\0');
                os::SendCopyData(kPeekerWindowClass, 0, data, kHandOverTimeoutMs, &result);
                os::ActivateWindowByClass(kPeekerWindowClass);
            }
            // A second start counts as handed over even when no window was found or the send did
            // not succeed; the result is not examined.
            return kHandedOver;
        case os::SingleInstance::kFirst:
            break;
    }

    auto* dialog = new CPeekerDlg(path, m_dataFolder, m_cacheFolder, m_cacheLock.get(), m_prompt);
    // The endpoint carries the window class that a second start looks for, so it is attached
    // before the dialog is shown. On failure the window goes through Destroy, as wx top-level
    // windows do, not through delete.
    if (!dialog->AttachEndpoint()) {
        dialog->Destroy();
        Tell(m_prompt, "Failed to register class");
        return kEnded;
    }
    // The dialog has reported the unusable file itself, so no message is added here.
    if (!dialog->OnInitDialog()) {
        dialog->Destroy();
        return kEnded;
    }
    m_dialog = dialog;
    dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child controls propagate to the dialog as well; without this test the
        // first child destroyed would clear m_dialog too early.
        if (event.GetEventObject() == dialog) {
            m_dialog = nullptr;
        }
    });
    dialog->Show();
    return kShown;
}

void CPeekerStartup::ExitInstance() {
    // A new instance may start while this one still cleans.
    m_instance.Release();
    CacheLimits limits = ReadCacheLimits(os::JoinPath(m_dataFolder, "HTTPSetup.ini"));
    // The lock pointer is null when the lock could not be opened. The lock is let go after the
    // cleaning, which uses it.
    CleanPreviewCache(m_cacheFolder, m_cacheLock.get(), limits, os::Clock::to_time_t(os::Now()));
    m_cacheLock.reset();
}
