// The previewer's start and end, apart from the wx application object so a
// test can run them in its own process: the cache folder and its lock, the
// single instance with the hand-over of a second start's file, the main
// dialog, and at exit the instance released before the cache is cleaned.
//
//   CPeekerStartup startup(dataFolder, prompt);
//   switch (startup.Start(path)) { ... kShown: the dialog runs ... }
//   startup.ExitInstance();
#pragma once

#include <memory>
#include <string>

#include "os/named_mutex.h"
#include "os/single_instance.h"
#include "shared/prompt.h"

class CPeekerDlg;

constexpr char kPeekerInstanceMutex[] = "Global\\QVX_PEEKER";

class CPeekerStartup {
public:
    enum Outcome { kShown, kHandedOver, kEnded };

    CPeekerStartup(std::string dataFolder, prompt::Prompt& prompt);
    ~CPeekerStartup();

    // Prepares the cache and the locks and, as the first instance, shows the
    // main dialog on `path` (an existing file or folder). A second instance
    // hands the path to the first one's window and ends.
    Outcome Start(const std::string& path);
    // Releases the instance, cleans the cache (waiting for its lock) and
    // closes the cache lock.
    void ExitInstance();

    CPeekerDlg* Dialog() const { return m_dialog; }
    const std::string& CacheFolder() const { return m_cacheFolder; }

private:
    std::string m_dataFolder;
    prompt::Prompt& m_prompt;
    std::string m_cacheFolder;
    std::unique_ptr<os::NamedMutex> m_cacheLock;  // null when it cannot be opened
    os::SingleInstance m_instance;
    CPeekerDlg* m_dialog = nullptr;  // owned by wx
};

// The same decision a start makes before any window exists: the first
// argument names an existing file or folder. When not, *why (when given)
// says which of the two is missing.
bool HasDownloadInfoArgument(int argc, char** argv, std::string& path, std::string* why = nullptr);
