// The preview run: the options the player reads from "PreviewConfig.ini" in
// the data folder, the player's argument vector, and the worker thread that
// runs the player ("Showbox" beside the previewer) and waits for it.
//
// PreviewConfig.ini exists only while a preview runs: it is written before
// the player starts and deleted once it has ended.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/datetime.h"

constexpr char kPreviewConfigFile[] = "PreviewConfig.ini";
constexpr char kPlayerProgram[] = "Showbox";

// What the dialog's switches and setting dialogs hold.
struct PreviewOptions {
    bool afterTimeEnabled = false;
    int afterHour = 0, afterMinute = 0, afterSecond = 0;  // the "later" time of day
    bool conditionEnabled = false;
    os::DateTime conditionDateTime;
    std::string panelName, groupName, comment1, comment2, comment3;
    bool bezelEnabled = false;
    int horizontal = 1, vertical = 1, bezelWidth = 1;
};

// Writes the whole file at once ([AfterTime], [Condition], [Bezel], keys in
// their fixed order); line breaks inside a text become blanks.
bool WritePreviewConfig(const std::string& path, const PreviewOptions& options);

// "Peeker.ini" [PreviewPos]: Left (0), Top (Left's value), Width and Height
// (the screen's size).
struct PreviewPos {
    int left = 0, top = 0, width = 0, height = 0;
};
PreviewPos ReadPreviewPos(const std::string& iniPath, int screenWidth, int screenHeight);

// player /preview /config <config> [/xpos L /ypos T /width W /height H]
//   /timetablename _webprev <program>
std::vector<std::string> BuildShowboxArgv(const std::string& player, const std::string& config,
                                          const PreviewPos* position, const std::string& program);

// One preview thread at a time. The owner asks IsRunning before starting a
// new one; destruction waits for a running thread.
class CPreviewRunner {
public:
    CPreviewRunner() = default;
    ~CPreviewRunner() { Wait(); }
    CPreviewRunner(const CPreviewRunner&) = delete;
    CPreviewRunner& operator=(const CPreviewRunner&) = delete;

    bool IsRunning() const;
    // Runs body on a new thread, after joining an ended one; once body has
    // returned the runner counts as idle and then `after` runs on that
    // thread. False while one runs, or when no thread can be made.
    bool Start(std::function<void()> body, std::function<void()> after = {});
    // Waits for the thread, if any, without a time limit.
    void Wait();

private:
    mutable std::mutex m_mutex;
    std::thread m_thread;
    bool m_running = false;
};
