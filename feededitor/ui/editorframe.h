// What the feed editor's frame does besides its windows: the save question
// before New, Open, a hand-over and closing; the package a second start
// hands over; the clean-up at close; and the preview run (write the preview
// package, start the feed viewer by argv and wait for it). CMainFrame calls
// these; tests call them without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/log.h"
#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"
#include "os/peer_windows.h"
#include "shared/prompt.h"

namespace newsloom {

inline constexpr const char* kNewsloomClass = os::kNewsloomWindow.className;
inline constexpr const char* kNewsloomMutex = "Global\\KOLTA_LUMELLE_NEWSLOOM";
using feed::kUntitled;

// The texts of one save question: the caption, the second line shown after
// "You cannot save .tkp file without specifying any URL." for an item without
// URL (Yes/No), and the question for an item with one (Yes/No/Cancel).
struct SaveQuestion {
    int captionId;
    const char* caption;
    int noUrlId;
    const char* noUrl;
    int withUrlId;
    const char* withUrl;
};
extern const SaveQuestion kNewQuestion;
extern const SaveQuestion kOpenQuestion;

// Asked only when the item is modified. Without a URL: Yes discards the
// changes, No cancels. With one: Yes saves (continue only when save returns
// 1), No continues, Cancel cancels. True to go on.
bool AskToSave(feed::FeedSettings& s, prompt::Prompt& prompt, const SaveQuestion& question,
               const std::function<int()>& save);
// Closing: the same with "Do you want to exit without saving?" and the
// "has been changed" question naming the item.
bool AskToSaveBeforeClose(feed::FeedSettings& s, prompt::Prompt& prompt,
                          const std::function<int()>& save);

// Save and Save As of the view shown, each view with its own package
// writer: an item without the view's URL ("You cannot save .tkp file
// without specifying any URL.") and, in the Advanced view, one whose
// background image was never chosen are refused with a message before
// anything is asked. Save rewrites the package in place when it exists;
// otherwise, and always for Save As, chooseFile names it (empty: cancelled).
// The Advanced view stores its current part first and asks to be reopened on
// it. 1 when saved.
struct ViewSave {
    bool advanced = false;
    bool saveAs = false;
    int currentPart = 1;  // Advanced view: 1 title, 2 description, 3 background
};
int SaveFromView(feed::FeedSettings& s, const ViewSave& how,
                 const std::function<std::string()>& chooseFile, const feed::FeedFolders& folders,
                 CLog& log, prompt::Prompt& prompt, const feed::Translate& translate = {});

// What the package file dialogs propose: the folder, the file name and the
// filter (English; the caller translates it). Save: the open package's name
// in its folder, else the item's title (a new item's "Untitled") in the data
// folder's RSSConfig; Open: the open package, else no name in RSSConfig.
// Both offer the packages and all files.
struct PackageDialog {
    std::string folder;
    std::string name;
    const char* filter;
};
PackageDialog PackageDialogFor(const feed::FeedSettings& s, const feed::FeedFolders& folders,
                               bool save);

// The package path a second start handed over (the copy-data bytes, one
// terminating NUL allowed), when it names an existing regular file; nullopt
// otherwise (nothing is opened).
std::optional<std::string> HandedOverPackage(const std::string& data);

// The file name of a package path without its ".tkp" (without a final
// ".tkp" of any case); the path itself when nothing is left.
std::string TitleOf(const std::string& packagePath);

// Closing: <data>/Preview.tkp and <data>/Temp go; the viewer's unpack folder
// of the open package (<package folder>/<title>) goes only when the viewer
// marked it, so a folder of the user's beside the package survives.
void CleanOnClose(const feed::FeedSettings& s, const feed::FeedFolders& folders, CLog& log);

// <data>/Preview.tkp.
std::string PreviewPackagePath(const feed::FeedFolders& folders);
// [<program>/Newsglass, <data>/Preview.tkp, X, Y, W, H].
std::vector<std::string> PreviewArgv(const feed::FeedSettings& s, const feed::FeedFolders& folders);
// The preview worker: the viewer's earlier unpack folder (when marked) and
// package go, the item is written as the preview package, the viewer runs
// and is waited for. A package that cannot be written is logged and the
// viewer started all the same. False when the viewer could not be started.
// runAndWait: starts argv and waits for it to end (tests replace it).
using RunAndWait = std::function<bool(const std::vector<std::string>& argv)>;
bool FeedPreviewThreadProc(feed::FeedSettings& s, const feed::FeedFolders& folders, CLog& log,
                           const RunAndWait& runAndWait);
// Starts argv by posix_spawn (never a shell) and waits for it.
bool RunProcessAndWait(const std::vector<std::string>& argv);

// The packages opened or saved last, newest first, at most four, kept in
// [Recent File List] File1..File4 of the editor's profile (<data>/Newsloom.ini)
// so that the next start shows them too.
class RecentFiles {
public:
    static constexpr size_t kMaxFiles = 4;

    explicit RecentFiles(std::string profilePath);
    // Puts path first (moving it up when it is listed) and stores the list.
    void Add(const std::string& path);
    // Takes a path off the list (a package that no longer opens).
    void Remove(const std::string& path);
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    void Store() const;

    std::string m_profile;
    std::vector<std::string> m_paths;
};
// <data>/Newsloom.ini.
std::string ProfilePath(const feed::FeedFolders& folders);

}  // namespace newsloom
