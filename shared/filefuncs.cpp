/*
 * Text escapes for CSV and markup, plus folder work done directly on POSIX calls. The size sums
 * and the masked deletion open a folder once and reach its entries relative to that descriptor,
 * without following links among them. Both select names through one matcher. Tree deletion asks
 * for the data folder first and does nothing without one, while moves to the trash draw their
 * target names from a counter that all threads share.
 */
#include "shared/filefuncs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "os/fileio.h"
#include "os/text.h"
#include "shared/datafolder.h"

namespace {

// Atomic, so two threads naming entries in the same second still get different numbers.
std::atomic<int> g_trashCounter{0};

// Masks match as on the system the suite comes from: "*.db" takes "A.DB".
// Only ASCII letters fold; other bytes compare as they are.
bool MatchesMask(const char* name, const std::string& mask) {
    // fnmatch would take "*.*" only for names holding a dot, and FNM_PERIOD keeps a leading
    // wildcard off names that start with one; these two masks take every name.
    if (mask == "*.*" || mask == "*") {
        return true;
    }
    return fnmatch(os::AsciiLower(mask).c_str(), os::AsciiLower(name).c_str(), FNM_PERIOD) == 0;
}

// Takes over dirfd: closedir, or the close after a failed fdopendir, ends it, so a caller must not
// close it again. Adds to total without resetting it. Each level of recursion keeps its descriptor
// open until its sub-folders are done.
void AddSizesAt(int dirfd, const std::string& mask, bool recurse, uint64_t& total) {
    DIR* dir = fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (os::IsDots(e->d_name)) {
            continue;
        }
        struct stat st {};
        // Without following, a link is neither a regular file nor a folder, so it adds nothing and
        // cannot lead the walk into a loop.
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            if (MatchesMask(e->d_name, mask)) {
                total += uint64_t(st.st_size);
            }
        } else if (S_ISDIR(st.st_mode) && recurse) {
            // The mask is not applied to folder names, only to files. O_NOFOLLOW makes the open
            // fail if the entry was swapped for a link after the fstatat.
            int child = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                AddSizesAt(child, mask, true, total);
            }
        }
    }
    closedir(dir);
}

}  // namespace

bool MatchesFileMask(const std::string& name, const std::string& mask) {
    return MatchesMask(name.c_str(), mask);
}

// The text must not be a view of out, which is cleared before the text is read.
void EscapeCsvField(std::string& out, std::string_view text) {
    out.clear();
    out.reserve(text.size() * 2 + 4);
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            out += ' ';
        } else if (c == ',' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
}

// From a\,b,c the first comma is escaped and kept, the second ends the field: out is a,b and the
// result points at c.
const char* ReadCsvField(std::string& out, const char* cursor) {
    out.clear();
    if (!cursor) {
        return nullptr;
    }
    const char* p = cursor;
    while (*p) {
        if (*p == ',') {
            ++p;
            // A trailing comma gives null too, so "a," and "a" read alike and a last empty field
            // goes unseen.
            return *p ? p : nullptr;
        }
        // p[1] is at worst the terminator, so a lone '\' at the end of the text is kept as it is.
        if (*p == '\\' && (p[1] == ',' || p[1] == '\\')) {
            out += p[1];
            p += 2;
            continue;
        }
        // A field is written with a blank for each CR, so one read in a
        // field is taken as that blank: what is read saves back unchanged.
        out += *p == '\r' ? ' ' : *p;
        ++p;
    }
    return nullptr;
}

namespace {

// The escapes of text between markup: & < > " and, where asked, '.
std::string EscapeMarkup(const std::string& text, bool apostrophe) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += apostrophe ? "&apos;" : "'";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace

std::string EscapeXmlText(const std::string& text) {
    return EscapeMarkup(text, true);
}

std::string EscapeHtmlText(const std::string& text) {
    return EscapeMarkup(text, false);
}

// Replaces byte for byte, so the length stays, but different names can become equal: "a:b" and
// "a*b" both give "a_b".
bool SanitizeFileName(std::string* name) {
    if (!name) {
        return false;
    }
    for (char& c : *name) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case ',':
            case ';':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    return true;
}

std::string SafeFolderName(const std::string& text) {
    std::string name = text;
    SanitizeFileName(&name);
    // Tested after the cleaning, which leaves dots alone: "../x" is already ".._x" and passes,
    // while ".." becomes "_..".
    if (name.empty() || name == "." || name == "..") {
        name.insert(name.begin(), '_');  // a character: GCC 12 warns on the literal
    }
    return name;
}

void DeleteFilesInFolder(const std::string& folder, const std::string& mask) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (os::IsDots(e->d_name) || !MatchesMask(e->d_name, mask)) {
            continue;
        }
        struct stat st {};
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
            unlinkat(fd, e->d_name, 0);
        }
    }
    // Closes fd as well, which the stream has owned since fdopendir.
    closedir(dir);
}

void DeleteFolderTree(const std::string& folder) {
    std::string data;
    // Asked with create off, so a deletion never makes the data folder; without one, nothing is
    // deleted.
    if (GetDataFolder(data, os::MAX_PATH_LONG, false)) {
        os::RemoveTree(folder, data);  // never outside the data folder
    }
}

// Owns the string, so the path outlives the code that started the thread. The 0 does not tell
// whether anything was deleted.
int DeleteFolderTreeThreadProc(std::unique_ptr<std::string> folder) {
    if (folder) {
        DeleteFolderTree(*folder);
    }
    return 0;
}

os::HRESULT CreateFolderPath(const std::string& path) {
    if (path.empty() || path.size() >= os::MAX_PATH_LONG - 1) {
        return os::E_FAIL;
    }
    // Starting at 1 skips a leading '/': "/a/b" tries "/a" at position 2 and "/a/b" at the end.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') {
            continue;
        }
        std::string part = path.substr(0, pos);
        if (!os::IsFolder(part)) {
            // The result is ignored because another process may make the folder first; the check
            // at the end decides. Folders made before a failure stay.
            mkdir(part.c_str(), 0775);
        }
    }
    return os::IsFolder(path) ? os::S_OK : os::E_FAIL;
}

void CopyMissingFiles(const std::string& source, const std::string& target) {
    DIR* dir = opendir(source.c_str());
    if (!dir) {
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (os::IsDots(e->d_name)) {
            continue;
        }
        std::string from = os::JoinPath(source, e->d_name);
        if (!os::IsRegularFile(from)) {
            continue;
        }
        // No test for an existing target: the copy's own refusal to replace decides, and one
        // failed file does not stop the rest.
        os::CopyFileNoReplace(from, os::JoinPath(target, e->d_name));
    }
    closedir(dir);
}

void AddFileSizes(const std::string& folder, const std::string& mask, uint64_t& total) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        AddSizesAt(fd, mask, false, total);
    }
}

void GetFolderTreeSize(const std::string& folder, uint64_t& total) {
    if (folder.empty()) {
        return;
    }
    // Unlike AddFileSizes, this refuses a folder that is itself a link, and total stays as it was.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        AddSizesAt(fd, "*.*", true, total);
    }
}

void FormatDateTime(const os::DateTime& dt, std::string& out) {
    out = dt.Format(os::DateTime::kTextFormat);
}

int CompareDateTime(const os::DateTime& a, const os::DateTime& b) {
    if (!a.IsValid() || !b.IsValid()) {
        return 0;
    }
    if (a > b) {
        return 1;
    }
    return a < b ? -1 : 0;
}

bool MoveFileToTrash(const std::string& file, const std::string& trashFolder) {
    // The trash may have been deleted since it was made (the manager's
    // start-up purge deletes it on a worker thread).
    if (!os::IsFolder(trashFolder)) {
        // Makes only the last component, so the parent folder must exist.
        mkdir(trashFolder.c_str(), 0775);
    }
    return os::MoveFileNoReplace(file, os::JoinPath(trashFolder, NextTrashName()));
}

std::string NextTrashName() {
    // Each call uses up a number, even when the move it was meant for fails.
    const int n = ++g_trashCounter;
    // A clean-up names thousands of entries a second: the time's text is
    // made once a second per thread.
    thread_local time_t textSecond = -1;
    thread_local char timeText[32];
    const time_t second = os::Clock::to_time_t(os::Now());
    // The initial -1 makes a thread's first call format the text; later calls in the same second
    // reuse it.
    if (second != textSecond) {
        const os::DateTime now = os::DateTime::FromTimeT(second);
        std::snprintf(timeText, sizeof timeText, "%04d%02d%02d%02d%02d%02d-", now.Year(),
                      now.Month(), now.Day(), now.Hour(), now.Minute(), now.Second());
        textSecond = second;
    }
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, n).ptr;
    std::string name = timeText;
    // to_chars writes no terminator, so the end pointer bounds the digits. They are not padded: 12
    // gives a name ending in "-12".
    name.append(number, end);
    return name;
}
