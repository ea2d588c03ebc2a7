/*
 * Decides whether the feed editor may leave its current item, saves that item as a package, and
 * prepares the paths, arguments and clean-up around a preview run. Both save questions funnel into
 * one decision that looks at the item's modified flag and URL; the save they are given reports 1
 * for success, and another result keeps the item open. The preview path, its unpack folder and the
 * clean-up at close are derived from the same data folder, so they have to stay in step. The
 * recent-file list is read once when constructed and written back when it changes.
 */
#include "feededitor/ui/editorframe.h"

#include <unistd.h>

#include <algorithm>

#include "feedshared/unpackfolder.h"
#include "os/fileio.h"
#include "os/process.h"
#include "os/profile.h"
#include "shared/datafolder.h"

namespace newsloom {

namespace {

constexpr const char* kNoUrl = "You cannot save .tkp file without specifying any URL.";

// The common decision behind AskToSave and AskToSaveBeforeClose: true lets the caller drop the
// current item, false keeps it open. Only a flag of exactly 1 counts as modified; otherwise
// nothing is asked. The two requests bring their own text, while caption, buttons and icon are set
// here.
bool Ask(feed::FeedSettings& s, prompt::Prompt& prompt, const std::string& caption,
         const prompt::Request& noUrl, const prompt::Request& withUrl,
         const std::function<int()>& save) {
    if (s.m_bModified != 1) {
        return true;
    }
    if (s.m_strFeedUrl.empty()) {
        prompt::Request r = noUrl;
        r.title = caption;
        r.buttons = prompt::Buttons::YesNo;
        r.icon = prompt::Icon::Question;
        if (prompt.Ask(r) != prompt::Answer::Yes) {
            return false;
        }
        // The changes are given up, so the flag is cleared and a second call goes through without
        // asking again.
        s.m_bModified = 0;
        return true;
    }
    prompt::Request r = withUrl;
    r.title = caption;
    r.buttons = prompt::Buttons::YesNoCancel;
    r.icon = prompt::Icon::Question;
    switch (prompt.Ask(r)) {
        case prompt::Answer::Yes:
            // SaveFromView gives 2 when a save is refused or its file dialog is cancelled, so in
            // those cases the item stays open with its changes.
            return save() == 1;
        case prompt::Answer::No:
            // Unlike the branch without a URL, this one leaves the modified flag set; the caller
            // replaces the item or closes.
            return true;
        // Cancel and an answer other than Yes or No both keep the item.
        default:
            return false;
    }
}

// "You cannot save ..." and the second line of the question, one line each.
prompt::Request NoUrlRequest(const char* secondLine) {
    prompt::Request r;
    r.stringId = 115;
    r.text.reserve(128);
    r.text.append(kNoUrl).append("\n").append(secondLine).append("\n");
    return r;
}

}  // namespace

const SaveQuestion kNewQuestion{
    267, "Open RSS Feed",
    402, "Do you want to create a new file without saving?",
    239, "Save the current RSS Config File and Open another RSS Config File, Are you sure?"};
const SaveQuestion kOpenQuestion{
    237, "Open RSS Config",
    138, "Do you want to open another file without saving?",
    236, "Save the current RSS Config File and Open another RSS Config File, Are you sure?"};

bool AskToSave(feed::FeedSettings& s, prompt::Prompt& prompt, const SaveQuestion& question,
               const std::function<int()>& save) {
    prompt::Request noUrl = NoUrlRequest(question.noUrl);
    prompt::Request withUrl{question.withUrlId, question.withUrl, {}};
    return Ask(s, prompt, question.caption, noUrl, withUrl, save);
}

bool AskToSaveBeforeClose(feed::FeedSettings& s, prompt::Prompt& prompt,
                          const std::function<int()>& save) {
    prompt::Request noUrl = NoUrlRequest("Do you want to exit without saving?");
    // The title in the last list fills the %s of the text.
    prompt::Request withUrl{240,
                            "Newsloom \"%s\" has been changed.\nDo you wish to save the change "
                            "before switching/exit Newsloom?",
                            {s.m_strTitle}};
    return Ask(s, prompt, "Close the RSS feed.", noUrl, withUrl, save);
}

int SaveFromView(feed::FeedSettings& s, const ViewSave& how,
                 const std::function<std::string()>& chooseFile, const feed::FeedFolders& folders,
                 CLog& log, prompt::Prompt& prompt, const feed::Translate& translate) {
    if (how.advanced) {
        s.m_bAdvReload = 1;
    }
    // Tests the URL of the view being saved, not m_strFeedUrl. CFeedView::OnUrlChanged sets all
    // three URLs alike, but settings filled another way may differ.
    if ((how.advanced ? s.m_strAdvUrl : s.m_strBasicUrl).empty()) {
        prompt::Request r{115, kNoUrl, {}};
        r.buttons = prompt::Buttons::Ok;
        prompt.Ask(r);
        return 2;
    }
    if (how.advanced) {
        if (auto missing = feed::CheckBackgroundImages(s, translate)) {
            prompt.Ask(*missing);
            return 2;
        }
    }
    std::string path = s.m_strPackagePath;
    // A remembered path whose file has since gone counts as no path, so Save then asks for a name
    // just as Save As does.
    if (how.saveAs || path.empty() || !os::IsRegularFile(path)) {
        path = chooseFile();
        if (path.empty()) {
            return 2;
        }
    }
    // Stored only after the last early return, so a refused or cancelled save leaves the stored
    // part as it was.
    if (how.advanced) {
        s.m_nSelectedPart = how.currentPart;
    }
    return feed::SavePackage(
        s, path, folders, log, prompt,
        how.advanced ? feed::ConfigWriter::kAdvancedView : feed::ConfigWriter::kBasicView);
}

// Starts from the config folder and an empty name, then overrides them from the open package.
// "/home/u/News.tkp" gives folder "/home/u" and name "News.tkp".
PackageDialog PackageDialogFor(const feed::FeedSettings& s, const feed::FeedFolders& folders,
                               bool save) {
    PackageDialog dialog{feed::GetConfigFolder(folders), std::string(),
                         "RSS Config Files (*.tkp)|*.tkp|All Files (*.*)|*.*"};
    const std::string& path = s.m_strPackagePath;
    if (!path.empty()) {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) {
            // For a package directly under the root, such as "/News.tkp", the slash itself is
            // kept; cutting at 0 would give an empty folder.
            dialog.folder = path.substr(0, slash == 0 ? 1 : slash);
        }
        // A path without a slash is wholly a name, and the folder stays the config folder.
        dialog.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    } else if (save) {
        dialog.name = s.m_strTitle;
    }
    return dialog;
}

std::optional<std::string> HandedOverPackage(const std::string& data) {
    std::string path = data;
    if (!path.empty() && path.back() == '\0') {
        path.pop_back();
    }
    // A NUL inside the text is refused because a C file call would stop there and test a shorter
    // path than the string returned.
    if (path.empty() || path.find('\0') != std::string::npos || !os::IsRegularFile(path)) {
        return std::nullopt;
    }
    return path;
}

std::string TitleOf(const std::string& packagePath) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is taken as the name.
    std::string name = packagePath.substr(packagePath.find_last_of('/') + 1);
    // A name of just ".tkp" has four characters and is kept, since cutting it would leave nothing.
    // "News.TKP" becomes "News".
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) {
            // The cast matters for UTF-8 names: std::tolower is undefined for negative values
            // other than EOF, and bytes above 127 are negative where char is signed.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (ext == ".tkp") {
            name.resize(name.size() - 4);
        }
    }
    // A path ending in a slash has no file name, so the path itself is returned.
    return name.empty() ? packagePath : name;
}

std::string PreviewPackagePath(const feed::FeedFolders& folders) {
    return os::JoinPath(folders.dataFolder, "Preview.tkp");
}

void CleanOnClose(const feed::FeedSettings& s, const feed::FeedFolders& folders, CLog& log) {
    ::unlink(PreviewPackagePath(folders).c_str());
    const std::string temp = os::JoinPath(folders.dataFolder, "Temp");
    // A folder that cannot be removed is only logged, and the clean-up goes on.
    if (os::PathExists(temp) && !os::RemoveTree(temp, folders.dataFolder)) {
        log.Trace("Unable to remove " + temp);
    }
    if (!s.m_strPackagePath.empty() && os::IsRegularFile(s.m_strPackagePath)) {
        std::string folder = s.m_strPackagePath;
        RemoveLastPathComponent(folder);
        // For "/d/News.tkp" this is "/d/News". The name comes from TitleOf, so a change there also
        // changes which folder is considered for removal.
        const std::string unpack = os::JoinPath(folder, TitleOf(s.m_strPackagePath));
        if (os::PathExists(unpack) && !newsglass::RemoveUnpackFolder(unpack)) {
            log.Trace("Kept " + unpack + ": not a folder the feed viewer made");
        }
    }
}

// Each value is an argument of its own, so paths with spaces need no quoting. The order is a
// contract with the viewer.
std::vector<std::string> PreviewArgv(const feed::FeedSettings& s,
                                     const feed::FeedFolders& folders) {
    return {os::JoinPath(folders.programFolder, "Newsglass"),
            PreviewPackagePath(folders),
            s.m_strPreviewX,
            s.m_strPreviewY,
            s.m_strPreviewWidth,
            s.m_strPreviewHeight};
}

// Clears what the last preview left, writes the new package and then blocks until the viewer ends.
// The unpack folder "Preview" is the package name without ".tkp", the pattern CleanOnClose uses
// too.
bool FeedPreviewThreadProc(feed::FeedSettings& s, const feed::FeedFolders& folders, CLog& log,
                           const RunAndWait& runAndWait) {
    const std::string package = PreviewPackagePath(folders);
    const std::string unpack = os::JoinPath(folders.dataFolder, "Preview");
    if (os::PathExists(unpack) && !newsglass::RemoveUnpackFolder(unpack)) {
        log.Trace("Kept " + unpack + ": not a folder the feed viewer made");
    }
    ::unlink(package.c_str());
    // The previous package was unlinked first, so a failed write does not leave the old preview to
    // be shown as the current one.
    if (!feed::WritePackage(s, feed::ConfigWriter::kPreview, package, folders, log)) {
        log.Trace("The preview package " + package + " could not be written");
    }
    return runAndWait(PreviewArgv(s, folders));
}

bool RunProcessAndWait(const std::vector<std::string>& argv) {
    os::SpawnOptions options;
    options.wait = true;
    int status = 0;
    // Only the start counts: the exit status is collected but not looked at, so a viewer that ran
    // and ended with an error still gives true.
    return os::SpawnProcess(argv, options, &status) > 0;
}

namespace {

constexpr const char* kRecentSection = "Recent File List";

// Keys count from 1, so index 0 is "File1", the newest entry.
std::string RecentKey(size_t index) {
    return "File" + std::to_string(index + 1);
}

}  // namespace

// Reads File1 to File4 in order, which keeps the newest first. A list closed up here reaches the
// profile only with the next Add or Remove that stores.
RecentFiles::RecentFiles(std::string profilePath) : m_profile(std::move(profilePath)) {
    const os::Profile profile(m_profile);
    for (size_t i = 0; i < kMaxFiles; ++i) {
        std::string path = profile.GetString(kRecentSection, RecentKey(i), "");
        // A hand-edited list may have gaps or repeats: the list closes up.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) {
            m_paths.push_back(std::move(path));
        }
    }
}

void RecentFiles::Add(const std::string& path) {
    // A line break cannot be kept in the profile.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    // Taking out the old entry before inserting turns a repeat into a move: A B C D with C added
    // becomes C A B D.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    // A new path on a full list pushes out the oldest: A B C D with E added becomes E A B C.
    if (m_paths.size() > kMaxFiles) {
        m_paths.resize(kMaxFiles);
    }
    Store();
}

void RecentFiles::Remove(const std::string& path) {
    const size_t before = m_paths.size();
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    // The profile is written only when an entry was really taken off.
    if (m_paths.size() != before) {
        Store();
    }
}

// Numbers the keys afresh from the current order, so the position in m_paths is the only record of
// age.
void RecentFiles::Store() const {
    os::ProfileSection section{kRecentSection, {}};
    for (size_t i = 0; i < m_paths.size(); ++i) {
        section.keys.emplace_back(RecentKey(i), m_paths[i]);
    }
    os::WriteProfileSections(m_profile, {section});
}

std::string ProfilePath(const feed::FeedFolders& folders) {
    return os::JoinPath(folders.dataFolder, "Newsloom.ini");
}

}  // namespace newsloom
