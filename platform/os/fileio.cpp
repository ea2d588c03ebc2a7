#include "os/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "os/logsink.h"

namespace os {

namespace {

std::atomic<unsigned long long> g_tempCounter{0};

mode_t CurrentUmask() {
    // umask can only be read by setting it; done once, before threads matter.
    static const mode_t mask = [] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

bool ListFilesBelowAt(const std::string& root, const std::string& rel, bool deep,
                      std::vector<std::string>& out, ListingProblem* problem) {
    const auto fail = [&](const std::string& where, int error) {
        if (problem && problem->error == 0) {
            problem->path = where;
            problem->error = error;
        }
        return false;
    };
    DIR* dir = ::opendir(rel.empty() ? root.c_str() : (root + "/" + rel).c_str());
    if (!dir) {
        return errno == ENOENT || fail(rel, errno);
    }
    bool ok = true;
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                ok = fail(rel, errno);
            }
            break;
        }
        if (!IsDots(e->d_name)) {
            names.emplace_back(e->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string relName = rel.empty() ? n : rel + "/" + n;
        struct stat st {};
        if (::lstat((root + "/" + relName).c_str(), &st) != 0) {
            // A folder that can be read but not searched names its entries
            // and hides what they are.
            if (errno != ENOENT) {
                ok = fail(relName, errno);
            }
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (deep) {
                ok = ListFilesBelowAt(root, relName, true, out, problem) && ok;
            }
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(relName);
        }
    }
    return ok;
}

// Removes everything inside the directory fd (which it closes), never
// following links.
void RemoveTreeAt(int dirfd) {
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (IsDots(e->d_name)) {
            continue;
        }
        struct stat st {};
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int child = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                RemoveTreeAt(child);
            }
            unlinkat(dirfd, e->d_name, AT_REMOVEDIR);
        } else {
            unlinkat(dirfd, e->d_name, 0);
        }
    }
    closedir(dir);
}

// Lexically normalised absolute path: "." and ".." resolved, no trailing '/'.
// Built in one string, as a reader of many paths calls it once a path.
std::string Normalise(const std::string& path) {
    std::string cwdPath;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            return std::string();
        }
        cwdPath = std::string(cwd) + "/" + path;
    }
    const std::string_view abs = cwdPath.empty() ? std::string_view(path) : cwdPath;
    std::string out;
    out.reserve(abs.size());
    size_t i = 0;
    while (i < abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string_view::npos) {
            j = abs.size();
        }
        const std::string_view part = abs.substr(i, j - i);
        if (part == "..") {
            out.resize(out.empty() ? 0 : out.rfind('/'));
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = j + 1;
    }
    return out.empty() ? "/" : out;
}

// The path with its parent folder resolved through links; the last component
// stays as it is, so a link there is treated as the link itself. Empty when
// the parent cannot be resolved.
std::string ResolveParent(const std::string& path) {
    std::string norm = Normalise(path);
    if (norm == "/" || norm.empty()) {
        return norm;
    }
    size_t slash = norm.rfind('/');
    std::string parent = slash == 0 ? "/" : norm.substr(0, slash);
    std::string leaf = norm.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(parent.c_str(), resolved)) {
        return std::string();
    }
    std::string out = resolved;
    if (out != "/") {
        out += "/";
    }
    return out + leaf;
}

void RemoveContentsOf(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        RemoveTreeAt(fd);
    }
}

// The resolved path to remove, or empty when the root rule refuses it.
std::string CheckedRemovalPath(const std::string& path, const std::string& root) {
    if (path.size() < 5 || !IsPathInsideFolder(path, root)) {
        return std::string();
    }
    char resolvedRoot[PATH_MAX];
    if (!realpath(root.c_str(), resolvedRoot) || std::string(resolvedRoot) == "/") {
        return std::string();
    }
    return ResolveParent(path);
}

}  // namespace

bool IsPathInsideFolder(const std::string& path, const std::string& folder) {
    std::string p = ResolveParent(path);
    char resolved[PATH_MAX];
    if (p.empty() || !realpath(folder.c_str(), resolved)) {
        return false;
    }
    std::string f = resolved;
    if (f == "/") {
        return p != "/";
    }
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

namespace {
constexpr size_t kRootPlace = 0;
constexpr size_t kNowhere = 1;
// Misses in one folder after which it is listed, and the most names a
// listing keeps (a folder larger is asked name by name).
constexpr size_t kListAfterMisses = 16;
constexpr size_t kMostListed = 65536;
// The most parent folders, and folders below one, whose answers are
// remembered.
constexpr size_t kMostRemembered = 16384;

bool ListNames(const std::string& folder, TextSet& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (names.size() == kMostListed) {
            break;
        }
        names.emplace(e->d_name);
    }
    const bool whole = names.size() < kMostListed;
    ::closedir(dir);
    if (!whole) {
        names.clear();
    }
    return whole;
}
}  // namespace

PathsInsideFolder::PathsInsideFolder(std::string folder)
    : m_folder(std::move(folder)),
      m_places{{"/", true}, {"", false}},
      m_placeOf{{"/", kRootPlace}} {}

bool PathsInsideFolder::Contains(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    const std::string norm = Normalise(path);
    if (norm.empty() || norm == "/") {
        return false;
    }
    if (!m_resolved) {
        char resolved[PATH_MAX];
        m_resolved = realpath(m_folder.c_str(), resolved) ? std::string(resolved) : std::string();
    }
    const std::string& f = *m_resolved;
    if (f.empty()) {
        return false;
    }
    // The path's last component is never followed and never empty, so the
    // answer is whether its parent resolves to the folder or below it.
    const size_t slash = norm.rfind('/');
    std::string parent = slash == 0 ? "/" : norm.substr(0, slash);
    const auto known = m_parents.find(parent);
    if (known != m_parents.end()) {
        return known->second;
    }
    const size_t place = Resolve(parent);
    const std::string& p = m_places[place].real;
    const bool inside =
        place != kNowhere &&
        (f == "/" || p == f ||
         (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/'));
    // What a folder's listing told is not remembered: asked again it is as
    // quick, and paths that each name another missing folder leave nothing
    // behind.
    if (!m_listingTold && m_parents.size() < kMostRemembered) {
        m_parents.emplace(std::move(parent), inside);
    }
    return inside;
}

size_t PathsInsideFolder::Resolve(std::string_view norm) {
    m_listingTold = false;
    size_t place = kRootPlace;
    size_t pos = 1;
    while (pos < norm.size()) {
        size_t end = norm.find('/', pos);
        if (end == std::string_view::npos) {
            end = norm.size();
        }
        const std::string_view name = norm.substr(pos, end - pos);
        pos = end + 1;
        if (!m_places[place].folder) {
            return kNowhere;  // nothing lies below a file or what is missing
        }
        m_key = std::to_string(place);
        m_key += '/';
        m_key += name;
        const auto known = m_children.find(m_key);
        if (known != m_children.end()) {
            place = known->second;
            continue;
        }
        place = Lookup(place, name);
        if (!m_listingTold && m_children.size() < kMostRemembered) {
            m_children.emplace(m_key, place);
        }
    }
    return place;
}

// One component below a resolved folder, as realpath resolves it: a link
// is followed to its end.
size_t PathsInsideFolder::Lookup(size_t parent, std::string_view name) {
    const std::string& folder = m_places[parent].real;
    const auto listed = m_listings.find(parent);
    if (listed != m_listings.end() && listed->second.complete &&
        listed->second.names.count(std::string(name)) == 0) {
        m_listingTold = true;
        return kNowhere;
    }
    std::string real = folder == "/" ? std::string() : folder;
    real += '/';
    real += name;
    struct stat st {};
    if (::lstat(real.c_str(), &st) != 0) {
        Listing& listing = m_listings[parent];
        if (++listing.misses == kListAfterMisses) {
            listing.complete = ListNames(m_places[parent].real, listing.names);
        }
        return kNowhere;
    }
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(real.c_str(), resolved) || ::stat(resolved, &st) != 0) {
            return kNowhere;
        }
        real = resolved;
    }
    // A link back to a folder already resolved leads to its place, so a
    // path that goes round a loop of links adds nothing new.
    const auto same = m_placeOf.find(real);
    if (same != m_placeOf.end()) {
        return same->second;
    }
    m_places.push_back({real, S_ISDIR(st.st_mode)});
    m_placeOf.emplace(std::move(real), m_places.size() - 1);
    return m_places.size() - 1;
}

bool RemoveFolderContents(const std::string& folder, const std::string& root) {
    const std::string checked = CheckedRemovalPath(folder, root);
    if (checked.empty()) {
        return false;
    }
    RemoveContentsOf(checked);
    return true;
}

bool RemoveTree(const std::string& path, const std::string& root) {
    const std::string checked = CheckedRemovalPath(path, root);
    if (checked.empty()) {
        return false;
    }
    struct stat st {};
    if (::lstat(checked.c_str(), &st) != 0) {
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(checked.c_str());
        return true;
    }
    RemoveContentsOf(checked);
    ::rmdir(checked.c_str());
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::string ListingProblem::Describe(const std::string& root) const {
    const std::string where = path.empty() ? root : root + "/" + path;
    return "\"" + where + "\" cannot be read: " + std::strerror(error);
}

bool ListFilesBelow(const std::string& root, std::vector<std::string>& out,
                    ListingProblem* problem) {
    if (problem) {
        *problem = ListingProblem();
    }
    return ListFilesBelowAt(root, "", true, out, problem);
}

bool ListFilesIn(const std::string& folder, std::vector<std::string>& out,
                 ListingProblem* problem) {
    if (problem) {
        *problem = ListingProblem();
    }
    return ListFilesBelowAt(folder, "", false, out, problem);
}

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool IsBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? JoinPath(cwd, path) : path;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty()) {
        return std::string(name);
    }
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    if (out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

namespace {

// The writers named in what follows "<file>.tmp-" in a temporary's name:
// "<pid>-<n>", both decimal, then either nothing, one of SQLite's side files
// of a database built there ("-wal", "-shm", "-journal"), or the name of a
// temporary of that temporary (".tmp-<pid>-<n>..."), which an older save
// could leave. Empty when the rest is not of that form.
std::vector<pid_t> TemporaryOwners(std::string_view rest) {
    std::vector<pid_t> owners;
    const auto digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (;;) {
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || dash > 10 || !digits(rest.substr(0, dash))) {
            return {};
        }
        const long long pid = std::stoll(std::string(rest.substr(0, dash)));
        if (pid <= 0 || pid > INT_MAX) {
            return {};
        }
        owners.push_back(pid_t(pid));
        rest.remove_prefix(dash + 1);
        const size_t end = std::min(rest.find_first_not_of("0123456789"), rest.size());
        if (end == 0 || end > 10) {
            return {};
        }
        rest.remove_prefix(end);
        if (rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal") {
            return owners;
        }
        if (rest.compare(0, 5, ".tmp-") != 0) {
            return {};
        }
        rest.remove_prefix(5);
    }
}

// Whether a process of that number runs. Signal 0 only asks: EPERM means
// it runs under another user.
bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The numbers <n> of the temporaries "<pid>-<n>..." that rest (what follows
// "<file>.tmp-") names for this process.
void NoteOwnNumber(std::string_view rest, std::set<unsigned long long>& own) {
    const std::string pid = std::to_string(::getpid()) + "-";
    if (rest.compare(0, pid.size(), pid) != 0) {
        return;
    }
    rest.remove_prefix(pid.size());
    const size_t end = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (end > 0 && end <= 19) {
        own.insert(std::stoull(std::string(rest.substr(0, end))));
    }
}

// Removes the regular files "<path>.tmp-<pid>-<n>" (and the other names
// above) whose process <pid> no longer runs: what a save cut short by kill -9
// or a power cut left behind, with whatever the file held (passwords too). A
// temporary of a running process, of any user, is never touched. Fills own
// with the numbers of the names that carry this process's own number: a
// process that ran before under the same number may have left them, and
// they are taken.
void RemoveStaleTemporaries(const std::string& path, std::set<unsigned long long>& own) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        NoteOwnNumber(name.substr(prefix.size()), own);
        const std::vector<pid_t> owners = TemporaryOwners(name.substr(prefix.size()));
        if (owners.empty() || std::any_of(owners.begin(), owners.end(), ProcessRuns)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

// Every writer of a file asks for a temporary name first, so the next save
// of a file clears what a killed save of it left.
std::string TempPathBeside(const std::string& path) {
    std::set<unsigned long long> own;
    RemoveStaleTemporaries(path, own);
    unsigned long long n = 0;
    do {
        n = g_tempCounter.fetch_add(1);
    } while (own.count(n) != 0);
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}

namespace {

// A stage folder's name: ".<name>.unpack-<pid>-XXXXXX", or the older form
// ".<name>.unpack-XXXXXX", which names no writer (pid 0 then).
constexpr std::string_view kStageMark = ".unpack-";

bool IsStageName(std::string_view name, pid_t& pid) {
    const size_t mark = name.rfind(kStageMark);
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark < 2) {
        return false;
    }
    const auto alnum = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    const std::string_view rest = name.substr(mark + kStageMark.size());
    if (rest.size() == 6 && alnum(rest)) {
        pid = 0;
        return true;
    }
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || rest.size() != dash + 7 ||
        !alnum(rest.substr(dash + 1)) ||
        !std::all_of(rest.begin(), rest.begin() + dash,
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const long long number = std::stoll(std::string(rest.substr(0, dash)));
    if (number <= 0 || number > INT_MAX) {
        return false;
    }
    pid = pid_t(number);
    return true;
}

// The stages this process made and has not dropped, by path, with their
// file identity (a sweep may see them under another spelling of their
// folder). One lock covers a sweep and the making of a stage, so no thread's
// sweep takes another thread's new stage.
std::mutex g_stagesLock;
std::map<std::string, std::pair<dev_t, ino_t>> g_ownStages;

// Removes the stages in folder that no running writer owns: those named for
// a process that no longer runs; those named for this process that it did
// not make (a process that ran before under the same number left them); and
// those of the older form, which name no writer, once untouched for a day
// (no unpack runs that long). A stage named for another running process
// stays, even when that process only reuses the number of a writer that
// died; it goes once that process has ended. Called with g_stagesLock held.
void RemoveStaleStages(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const time_t now = ::time(nullptr);
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        pid_t pid = 0;
        struct stat st {};
        if (!IsStageName(e->d_name, pid) ||
            ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode)) {
            continue;
        }
        bool gone = false;
        if (pid == 0) {
            gone = now - st.st_mtime >= 24 * 60 * 60;
        } else if (pid == ::getpid()) {
            gone = std::none_of(g_ownStages.begin(), g_ownStages.end(), [&](const auto& own) {
                return own.second.first == st.st_dev && own.second.second == st.st_ino;
            });
        } else {
            gone = !ProcessRuns(pid);
        }
        if (gone) {
            stale.emplace_back(e->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        RemoveTree(JoinPath(folder, name), folder);
    }
}

}  // namespace

std::string MakeStageFolder(const std::string& folder, const std::string& name) {
    const std::lock_guard<std::mutex> lock(g_stagesLock);
    RemoveStaleStages(folder);
    // The name only helps a reader; a long one is cut so the stage's fits.
    const std::string tmpl = JoinPath(folder, "." + name.substr(0, 200) + std::string(kStageMark) +
                                                  std::to_string(::getpid()) + "-XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    struct stat st {};
    if (name.empty() || !::mkdtemp(buf.data()) || ::lstat(buf.data(), &st) != 0) {
        return std::string();
    }
    g_ownStages[buf.data()] = {st.st_dev, st.st_ino};
    return buf.data();
}

void DropStageFolder(const std::string& stage) {
    const size_t slash = stage.rfind('/');
    RemoveTree(stage, slash == std::string::npos
                          ? std::string(".")
                          : (slash == 0 ? std::string("/") : stage.substr(0, slash)));
    const std::lock_guard<std::mutex> lock(g_stagesLock);
    g_ownStages.erase(stage);
}

std::string WriteTempBeside(const std::string& path, std::string_view data,
                            std::optional<mode_t> mode, WriteSync sync) {
    mode_t fileMode = 0666 & ~CurrentUmask();
    struct stat st {};
    if (mode) {
        fileMode = *mode;
    } else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        fileMode = st.st_mode & 07777;
    }
    std::string temp = TempPathBeside(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return std::string();
    }
    bool ok = WriteAll(fd, data.data(), data.size()) && ::fchmod(fd, fileMode) == 0 &&
              (sync == WriteSync::kNoSync || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return std::string();
    }
    return temp;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode,
                     WriteSync sync) {
    const std::string temp = WriteTempBeside(path, data, mode, sync);
    if (temp.empty()) {
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace {

// Opens a regular file, tells onSize its size and hands its bytes to onPiece
// in pieces of up to 64 KiB. False when it cannot be opened or read; onPiece
// returns false to stop early, which is no failure.
template <class OnSize, class OnPiece>
bool ReadInPieces(const std::string& path, OnSize&& onSize, OnPiece&& onPiece) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    onSize(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return false;
        }
        if (n == 0 || !onPiece(std::string_view(buf, size_t(n)))) {
            break;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const bool read = ReadInPieces(
        path, [&](size_t size) { out.reserve(size); },
        [&](std::string_view piece) {
            out.append(piece);
            return true;
        });
    if (!read) {
        out.clear();
    }
    return read;
}

bool ReadFileBounded(const std::string& path, size_t maxBytes, std::string& out, bool* cut) {
    out.clear();
    if (cut) {
        *cut = false;
    }
    // One byte past the bound tells that the file goes on.
    const size_t wanted = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    uint64_t fileSize = 0;
    const bool read = ReadInPieces(
        path,
        [&](size_t size) {
            fileSize = size;
            out.reserve(std::min(size, wanted));
        },
        [&](std::string_view piece) {
            out.append(piece.substr(0, wanted - out.size()));
            return out.size() < wanted;
        });
    if (!read) {
        out.clear();
        return false;
    }
    if (out.size() > maxBytes) {
        // A file that grew while read is at least as long as what was read.
        fileSize = std::max<uint64_t>(fileSize, out.size());
        const size_t lineEnd = maxBytes == 0 ? std::string::npos : out.rfind('\n', maxBytes - 1);
        out.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        if (cut) {
            *cut = true;
        }
        LogError(path + " holds " + std::to_string(fileSize) + " bytes, more than the " +
                 std::to_string(maxBytes) + " read; the lines past them are ignored");
    }
    return true;
}

bool ForEachFileLine(const std::string& path,
                     const std::function<bool(std::string_view line)>& onLine) {
    auto withoutCr = [](std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    };
    std::string pending;  // a line begun in an earlier piece
    bool stopped = false;
    const bool read = ReadInPieces(
        path, [](size_t) {},
        [&](std::string_view piece) {
            for (size_t lf = piece.find('\n'); lf != std::string_view::npos;
                 lf = piece.find('\n')) {
                std::string_view line = piece.substr(0, lf);
                if (!pending.empty()) {
                    pending.append(line);
                    line = pending;
                }
                stopped = !onLine(withoutCr(line));
                pending.clear();
                if (stopped) {
                    return false;
                }
                piece.remove_prefix(lf + 1);
            }
            pending.append(piece);
            return true;
        });
    if (read && !stopped && !pending.empty()) {
        onLine(withoutCr(pending));
    }
    return read;
}

bool CopyFileNoReplace(const std::string& src, const std::string& dst,
                       const CopyProgress& progress) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, buf, size_t(n)) || (progress && !progress(uint64_t(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(dst.c_str());
    }
    return ok;
}

bool CopyFileOver(const std::string& src, const std::string& dst, const CopyProgress& progress) {
    const std::string temp = TempPathBeside(dst);
    if (!CopyFileNoReplace(src, temp, progress)) {
        return false;
    }
    if (::rename(temp.c_str(), dst.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool MoveFileNoReplace(const std::string& src, const std::string& dst) {
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // File system without RENAME_NOREPLACE: a hard link never replaces.
        if (::link(src.c_str(), dst.c_str()) == 0) {
            ::unlink(src.c_str());
            return true;
        }
        err = errno;
        if (err != EXDEV && err != EPERM) {
            return false;
        }
    } else if (err != EXDEV) {
        return false;
    }
    if (!CopyFileNoReplace(src, dst)) {
        return false;
    }
    ::unlink(src.c_str());
    return true;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return -1;
    }
    return int64_t(st.st_size);
}

bool LockFileExclusive(int fd, int retries, int delayMs) {
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || attempt >= retries) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
}

}  // namespace os
