// The previewer's core: what the main dialog CPeekerDlg holds and does,
// without windows. It reads the download-information file, keeps the
// preview options, and runs a preview: under the cache lock it downloads the
// preview information, finds the program's unpacked schedule in the cache
// or downloads and unpacks it, finds the program playing at the preview
// time, and starts the player on a worker thread.
//
//   CPeekerCore core(dataFolder, cacheFolder, &cacheLock, prompt);
//   if (!core.ReadDownloadInfo(path)) { core.ReportInvalidDownloadInfo(); ... }
//   core.SetHooks({...});       // the dialog's part of a preview run
//   core.Preview(true);         // button 5; false for button 4
//
// Messages to the operator go through the prompt, on the calling (UI)
// thread. The cache lock is held during Preview only; the player runs
// without it. One preview runs at a time; destruction waits for it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "os/named_mutex.h"
#include "previewer/core/downloadinfo.h"
#include "previewer/core/previewrun.h"
#include "previewer/core/urls.h"
#include "shared/prompt.h"

// Message numbers of the main dialog and the download flow.
constexpr int IDS_INVALID_DOWNLOAD_INFO = 102;
constexpr int IDS_GET_INFO_FAILED = 104;
constexpr int IDS_DOWNLOAD_SCHEDULE_FAILED = 105;
constexpr int IDS_EXTRACT_SCHEDULE_FAILED = 106;
constexpr int IDS_CREATE_THREAD_FAILED = 112;

// Size caps of the two downloads: the preview information is a short XML
// text; a schedule package may carry long videos.
constexpr uint64_t kMaxPreviewInfoBytes = 4ull << 20;
constexpr uint64_t kMaxSchedulePackageBytes = 16ull << 30;

class CPeekerCore {
public:
    // The window's part of a preview; every hook may be left empty.
    struct Hooks {
        // UI thread, before the options are written: take the controls' values.
        std::function<void()> takeControlValues;
        // UI thread, before the player starts: disable and minimise the window.
        std::function<void()> hideForPreview;
        // The preview thread, after the player ended (or could not start) and
        // PreviewConfig.ini is gone, or the UI thread when no thread could be
        // made: enable, restore and raise the window, then, on the UI
        // thread, ReportPlayerNotStarted.
        std::function<void()> previewEnded;
        // Called while a download runs; false cancels it without a message.
        std::function<bool(uint64_t received, uint64_t total)> downloadProgress;
    };

    CPeekerCore(std::string dataFolder, std::string cacheFolder, os::NamedMutex* cacheLock,
                prompt::Prompt& prompt);
    ~CPeekerCore();
    CPeekerCore(const CPeekerCore&) = delete;
    CPeekerCore& operator=(const CPeekerCore&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The screen size the player gets by default (read on the UI thread).
    void SetScreenSize(int width, int height);

    // Reads the file into the fields (kept even when it proves incomplete);
    // true when complete. Of the preview options only the condition
    // date-time changes: it follows a complete file.
    bool ReadDownloadInfo(const std::string& path);
    void ReportInvalidDownloadInfo();
    const std::string& DownloadInfoPath() const { return m_path; }
    const DownloadInfo& Info() const { return m_info; }
    PreviewOptions& Options() { return m_options; }
    const PreviewOptions& Options() const { return m_options; }

    // Buttons 4 (false) and 5 (true: the player gets the stored position).
    bool Preview(bool useStoredPosition);
    bool DownloadPreviewInfo(const std::string& localPath);
    bool DownloadSchedule(const std::string& localPath);
    bool StartPreview(const std::string& programPath, bool useStoredPosition);
    bool IsPreviewRunning() const { return m_runner.IsRunning(); }
    // UI thread, once the preview ended: when the player could not be
    // started, says so, naming the path it was looked for at and why.
    void ReportPlayerNotStarted();
    void WaitForPreview() { m_runner.Wait(); }

    const std::string& CacheFolder() const { return m_cacheFolder; }
    std::string PreviewConfigPath() const;

private:
    bool Download(PeekerPage page, const std::string& localPath);
    bool PrepareAndStart(bool useStoredPosition);
    void ProgramPreviewThreadProc(const std::string& programPath, bool useStoredPosition,
                                  int screenWidth, int screenHeight);
    void Report(int id, const char* text, const DownloadFailure& why = {});

    std::string m_dataFolder;
    std::string m_cacheFolder;
    os::NamedMutex* m_cacheLock;
    prompt::Prompt& m_prompt;
    Hooks m_hooks;
    std::string m_path;
    DownloadInfo m_info;
    std::string m_lastUrl;  // of the last download, for the messages
    PreviewOptions m_options;
    int m_screenWidth = 1920;
    int m_screenHeight = 1080;
    CPreviewRunner m_runner;
    // The player's path when the last preview could not start it; written
    // by the preview thread before previewEnded, read on the UI thread.
    std::mutex m_playerMutex;
    std::string m_playerNotStarted;
};
