/*
 * Carries out a preview from the first download to the end of the player. Preview takes the cache
 * lock, and PrepareAndStart then fetches the information, finds or unpacks the schedule, chooses
 * the program and starts the player; the first step that fails ends the run. StartPreview writes
 * the options to a configuration file and hands ProgramPreviewThreadProc to the runner. The worker
 * thread shows no message itself: it leaves the path of a player that did not start under a mutex,
 * for ReportPlayerNotStarted to pick up.
 */
#include "previewer/core/peeker.h"

#include <unistd.h>

#include "os/fileio.h"
#include "previewer/core/cache.h"
#include "previewer/core/lookup.h"
#include "qvxhttpclient/qvxhttpclient.h"
#include "shared/datafolder.h"
#include "shared/runprocess.h"

namespace {

constexpr char kHttpSetupFile[] = "HTTPSetup.ini";

}  // namespace

CPeekerCore::CPeekerCore(std::string dataFolder, std::string cacheFolder, os::NamedMutex* cacheLock,
                         prompt::Prompt& prompt)
    : m_dataFolder(std::move(dataFolder)),
      m_cacheFolder(std::move(cacheFolder)),
      m_cacheLock(cacheLock),
      m_prompt(prompt) {}

// The wait has to come before the members go: the worker uses this object, and m_playerMutex,
// declared after m_runner, would be destroyed while the worker may still need it.
CPeekerCore::~CPeekerCore() {
    m_runner.Wait();
}

void CPeekerCore::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

bool CPeekerCore::ReadDownloadInfo(const std::string& path) {
    m_path = path;
    // The leading :: calls the free function; without it the member of the same name would be
    // found.
    if (!::ReadDownloadInfo(path, m_info)) {
        return false;
    }
    m_options.conditionDateTime = m_info.conditionDateTime;
    return true;
}

void CPeekerCore::ReportInvalidDownloadInfo() {
    Report(IDS_INVALID_DOWNLOAD_INFO, "Program information data is invalid. It cannot preview.");
}

void CPeekerCore::Report(int id, const char* text, const DownloadFailure& why) {
    prompt::Request request{id, text, {}};
    request.icon = prompt::Icon::Warning;
    request.reason = why.reason;
    request.reasonArgs = why.args;
    m_prompt.Ask(request);
}

std::string CPeekerCore::PreviewConfigPath() const {
    return os::JoinPath(m_dataFolder, kPreviewConfigFile);
}

bool CPeekerCore::Download(PeekerPage page, const std::string& localPath) {
    ServerSetup setup = ReadServerSetup(os::JoinPath(m_dataFolder, kHttpSetupFile), m_info.port);
    std::string url = BuildDownloadUrl(m_info, setup, page);
    QVXHTTP_OPTIONS options;
    if (page == PeekerPage::kPreviewInfo) {
        options.maxBytes = kMaxPreviewInfoBytes;
    } else {
        options.maxBytes = kMaxSchedulePackageBytes;
        options.totalTimeoutMs = 0;  // a large package may take long; a stall still ends it
    }
    options.progress = m_hooks.downloadProgress;
    // An empty address is treated as a download that failed with QVXHTTP_E_URL, so it is reported
    // like other failures.
    int result = url.empty()
                     ? QVXHTTP_E_URL
                     : QVXHTTP_DownloadFileEx(nullptr, url.c_str(), localPath.c_str(), &options);
    // Kept on success too, because PrepareAndStart names the address when the answer holds no
    // cache ID.
    m_lastUrl = url;
    if (result == QVXHTTP_OK) {
        return true;
    }
    if (result != QVXHTTP_E_CANCELLED) {
        // The message keeps its text; its second line names the server and
        // what failed.
        const DownloadFailure why =
            DescribeDownloadFailure(result, options.httpStatus, url, localPath);
        if (page == PeekerPage::kPreviewInfo) {
            Report(IDS_GET_INFO_FAILED, "Failed to get program information data.", why);
        } else {
            Report(IDS_DOWNLOAD_SCHEDULE_FAILED, "Failed to download schedule data.", why);
        }
    }
    return false;
}

bool CPeekerCore::DownloadPreviewInfo(const std::string& localPath) {
    return Download(PeekerPage::kPreviewInfo, localPath);
}

bool CPeekerCore::DownloadSchedule(const std::string& localPath) {
    return Download(PeekerPage::kSchedule, localPath);
}

// True means that the worker thread was started, not that the player came up. A lock that is null,
// not open or not acquired gives false without a message.
bool CPeekerCore::Preview(bool useStoredPosition) {
    if (!m_cacheLock || !m_cacheLock->IsOpen() ||
        m_cacheLock->Wait(-1) != os::NamedMutex::kAcquired) {
        return false;
    }
    bool result = PrepareAndStart(useStoredPosition);
    m_cacheLock->Release();
    return result;
}

bool CPeekerCore::PrepareAndStart(bool useStoredPosition) {
    // Leftovers of an earlier run are removed first, so that they cannot be taken for this run's
    // downloads.
    const std::string infoPath = os::JoinPath(m_cacheFolder, kPreviewInfoFile);
    const std::string packagePath = os::JoinPath(m_cacheFolder, kSchedulePackageFile);
    ::unlink(infoPath.c_str());
    ::unlink(packagePath.c_str());

    if (!DownloadPreviewInfo(infoPath)) {
        return false;
    }
    std::string cacheId;
    if (!ReadCacheID(infoPath, cacheId)) {
        Report(IDS_GET_INFO_FAILED, "Failed to get program information data.",
               {"The server's answer holds no cache ID: %s", {ShownUrl(m_lastUrl)}});
        return false;
    }
    std::string folder;
    // Both branches leave the path of an unpacked schedule in folder; a hit spares the second
    // download.
    if (FindCacheFolder(m_cacheFolder, cacheId, folder)) {
        WriteCacheID(folder, cacheId);
    } else {
        if (!DownloadSchedule(packagePath)) {
            return false;
        }
        if (!MakeCacheFolderName(m_cacheFolder, folder) ||
            !ExtractSchedule(packagePath, folder, cacheId)) {
            Report(IDS_EXTRACT_SCHEDULE_FAILED, "Failed to extract schedule data.");
            return false;
        }
    }
    std::string program;
    // FindPreviewProgram has already told the operator what failed, so nothing is reported here.
    if (!FindPreviewProgram(folder, m_info.previewTime, m_prompt, program)) {
        return false;
    }
    return StartPreview(program, useStoredPosition);
}

bool CPeekerCore::StartPreview(const std::string& programPath, bool useStoredPosition) {
    // Checked before the hooks and the file, so that a refused start does not overwrite the
    // configuration of the running player.
    if (m_runner.IsRunning()) {
        Report(IDS_CREATE_THREAD_FAILED, "Failed to create thread.");
        return false;
    }
    // The hook may change m_options through Options(), so it has to run before they are written.
    if (m_hooks.takeControlValues) {
        m_hooks.takeControlValues();
    }
    WritePreviewConfig(PreviewConfigPath(), m_options);
    if (m_hooks.hideForPreview) {
        m_hooks.hideForPreview();
    }
    int width = m_screenWidth;
    int height = m_screenHeight;
    // The path and the sizes are captured by value because the worker can outlive this call.
    bool started = m_runner.Start(
        [this, programPath, useStoredPosition, width, height] {
            ProgramPreviewThreadProc(programPath, useStoredPosition, width, height);
        },
        m_hooks.previewEnded);
    if (!started) {
        ::unlink(PreviewConfigPath().c_str());
        // The runner calls previewEnded only from a thread it has started, so it is called here to
        // undo hideForPreview before the message appears.
        if (m_hooks.previewEnded) {
            m_hooks.previewEnded();
        }
        Report(IDS_CREATE_THREAD_FAILED, "Failed to create thread.");
        return false;
    }
    return true;
}

void CPeekerCore::ProgramPreviewThreadProc(const std::string& programPath, bool useStoredPosition,
                                           int screenWidth, int screenHeight) {
    std::string iniPath;
    GetProgramIniPath(iniPath, os::MAX_PATH_LONG);
    PreviewPos position = ReadPreviewPos(iniPath, screenWidth, screenHeight);
    std::string programFolder;
    GetModuleFolder(programFolder, os::MAX_PATH_LONG);
    std::vector<std::string> argv =
        BuildShowboxArgv(os::JoinPath(programFolder, kPlayerProgram), PreviewConfigPath(),
                         useStoredPosition ? &position : nullptr, programPath);
    // A player that cannot start ends the preview at once; the window then
    // says why, not leaving the operator to wonder why nothing played.
    if (!RunProcess(argv, true)) {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        m_playerNotStarted = argv[0];
    }
    ::unlink(PreviewConfigPath().c_str());
}

void CPeekerCore::ReportPlayerNotStarted() {
    std::string player;
    {
        // Swapping empties the stored path, so one failure is reported once, and the lock is gone
        // before the prompt is asked.
        std::lock_guard<std::mutex> lock(m_playerMutex);
        player.swap(m_playerNotStarted);
    }
    if (player.empty()) {
        return;
    }
    prompt::Request request{0, "%s cannot be started.", {kPlayerProgram}};
    request.icon = prompt::Icon::Warning;
    request.reason = WhyNotStarted(player);
    request.reasonArgs = {player};
    m_prompt.Ask(request);
}
