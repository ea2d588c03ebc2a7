// File helpers in place of the Windows file calls the suite relies on:
// atomic replace (a crash never leaves half a file), a move that never
// replaces its target, an advisory exclusive lock in place of share modes,
// and small status queries. Every descriptor is opened close-on-exec.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/keyhash.h"

namespace os {

// Whether an atomic write waits for its bytes to reach the disk before the
// rename. kDurable survives a power cut. kNoSync keeps the replace atomic for
// every reader but may leave an old or empty file after the machine itself
// fails: for files that are rebuilt anyway, such as caches emptied at every
// start, where the sync costs milliseconds a file for nothing.
enum class WriteSync { kDurable, kNoSync };

// Writes data to "<path>.tmp-<pid>-<n>" beside the file, syncs it (unless
// `sync` says not to) and renames it over path. The new file keeps the mode
// of the file it replaces, else it gets `mode` (default 0666 less the umask).
// Returns false, leaving the old file untouched, on any failure.
bool WriteFileAtomic(const std::string& path, std::string_view data,
                     std::optional<mode_t> mode = std::nullopt,
                     WriteSync sync = WriteSync::kDurable);

// The first half of WriteFileAtomic, for a writer that checks the new file
// before it takes its place: the temporary's path (the caller renames or
// removes it), or empty on failure, with nothing left behind.
std::string WriteTempBeside(const std::string& path, std::string_view data,
                            std::optional<mode_t> mode = std::nullopt,
                            WriteSync sync = WriteSync::kDurable);

// A name for a temporary file beside path, unique in this process and
// among processes ("<path>.tmp-<pid>-<n>"): write there, then rename. One
// per save: a temporary's own temporary would be "<path>.tmp-<pid>-<n>.tmp-...".
// Asking for one first removes what killed writers of path left: their
// temporaries, temporaries of those, and the SQLite side files ("-wal",
// "-shm", "-journal") of a database built in one. A name that a process
// which ran before under this one's number left is passed over.
std::string TempPathBeside(const std::string& path);

// A new private folder ".<name>.unpack-<pid>-XXXXXX" in folder, where a
// writer builds a tree before it moves in; empty when none can be made.
// Making one first removes the stages in folder that a writer cut short
// (kill -9, a power cut) left, with all they hold: those of a process that
// no longer runs, those named for this process that it did not make (the
// number was reused), and those of the older form ".<name>.unpack-XXXXXX"
// once untouched for a day. DropStageFolder removes a stage when its writer
// is done with it.
std::string MakeStageFolder(const std::string& folder, const std::string& name);
void DropStageFolder(const std::string& stage);

// Reads a whole regular file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Reads a regular file that comes from outside (a viewer PC, another
// program, a package) no further than maxBytes, so a broken or hostile one
// costs no more than the bound. A longer file is read as far as its last
// line end within the bound (the line the bound cuts is dropped), an error
// line in the log names the file and its size, and *cut (when given) is
// set. False when it cannot be opened or read.
bool ReadFileBounded(const std::string& path, size_t maxBytes, std::string& out,
                     bool* cut = nullptr);

// Reads a regular file in pieces and calls onLine with each line, without
// its LF or CR LF, blank lines included (an empty last line after the final
// LF is no line), so a large file is never held whole. onLine returns false
// to stop early, which is no failure. False when the file cannot be opened
// or read.
bool ForEachFileLine(const std::string& path,
                     const std::function<bool(std::string_view line)>& onLine);

// Moves src to dst without ever replacing an existing dst (renameat2 with
// RENAME_NOREPLACE; copy and delete across file systems). False when dst
// exists or the move fails.
bool MoveFileNoReplace(const std::string& src, const std::string& dst);

// Told the bytes of each piece a copy has written; false stops the copy,
// which then fails and leaves nothing at its target.
using CopyProgress = std::function<bool(uint64_t bytes)>;

// Copies a regular file to dst, failing when dst exists (O_EXCL). The copy
// keeps the source's mode bits.
bool CopyFileNoReplace(const std::string& src, const std::string& dst,
                       const CopyProgress& progress = nullptr);
// Copies a regular file over dst: streamed into a temporary file beside it,
// which then replaces dst (a link at dst is replaced, not written through).
// False, with dst as it was, on failure.
bool CopyFileOver(const std::string& src, const std::string& dst,
                  const CopyProgress& progress = nullptr);

bool PathExists(const std::string& path);     // follows links
bool IsFolder(const std::string& path);       // follows links
bool IsRegularFile(const std::string& path);  // follows links
bool IsSymlink(const std::string& path);
// Size of a file, or -1 when it cannot be read.
int64_t FileSize(const std::string& path);

// Takes flock(LOCK_EX) on fd without blocking, retrying `retries` more times
// `delayMs` apart while another open file description holds it. This is the
// suite's form of "opened denying other writers": our own programs exclude
// each other; programs outside the suite are not excluded.
bool LockFileExclusive(int fd, int retries, int delayMs);

// Writes all of data to fd, retrying after signals. Only write(2) is
// called, so it is async-signal-safe.
bool WriteAll(int fd, const void* data, size_t size);

// What a listing below a folder could not read: the folder or entry
// (relative to the root, empty for the root itself) and errno.
struct ListingProblem {
    std::string path;
    int error = 0;

    // For a log line: "\"<root>/<path>\" cannot be read: <errno's text>".
    std::string Describe(const std::string& root) const;
};

// Relative names (with '/') of the regular files below root, sorted per
// folder, depth first. Links are skipped, never followed. False, with the
// first place in *problem (when given), when a folder below root cannot be
// listed or an entry in one cannot be examined: out then lacks what lies
// there, while the rest is listed. Entries that vanish meanwhile, and a
// missing root, are no problem.
bool ListFilesBelow(const std::string& root, std::vector<std::string>& out,
                    ListingProblem* problem = nullptr);
// The same for the files directly in folder: its sub-folders are neither
// listed nor looked into.
bool ListFilesIn(const std::string& folder, std::vector<std::string>& out,
                 ListingProblem* problem = nullptr);

// True when `path` lies strictly inside `folder` once both are resolved
// (links in the parents followed, the last component of path not).
bool IsPathInsideFolder(const std::string& path, const std::string& folder);

// IsPathInsideFolder for many paths and one folder, as a reader of a list of
// paths asks it: the folder is resolved once, and the folders the paths name
// component by component, each once (the first 16,384 of each kind are
// remembered), so a path costs a look at the file system only for what is
// new in it; a folder in which many names were missing is listed once and
// answers for the rest. The answers are those of the file system as it was
// when a folder was first looked at. A path holding a zero byte is never
// inside.
class PathsInsideFolder {
public:
    explicit PathsInsideFolder(std::string folder);
    bool Contains(const std::string& path);

private:
    // Where a lexically normalised absolute path leads: the index of a place.
    size_t Resolve(std::string_view norm);
    size_t Lookup(size_t parent, std::string_view name);

    struct Place {
        std::string real;  // resolved, no links left
        bool folder = false;
    };
    std::string m_folder;
    std::optional<std::string> m_resolved;  // empty: the folder cannot be resolved
    std::vector<Place> m_places;            // [0] "/", [1] nowhere (cannot be resolved)
    // Paths come from the list being checked: their tables hash with a key.
    TextMap<size_t> m_placeOf;  // real path -> place
    struct Listing {
        size_t misses = 0;
        bool complete = false;
        TextSet names;
    };
    std::unordered_map<size_t, Listing> m_listings;  // by the place of the folder listed
    TextMap<size_t> m_children;                      // "<place>/<name>" -> place
    TextMap<bool> m_parents;                         // normalised parent -> inside
    std::string m_key;                               // of m_children, reused
    bool m_listingTold = false;  // the last Resolve ended on a name a listing lacks
};

// Removes everything inside folder, or the whole tree at path (a file or a
// link there is removed itself). Links are never followed, so nothing outside
// the tree is touched. Every caller names the folder it works in as `root`:
// a path that does not lie strictly inside it, "/", a path shorter than 5
// characters and a root that is "/" are refused (false, nothing removed).
// Otherwise true; the removal itself is best effort.
bool RemoveFolderContents(const std::string& folder, const std::string& root);
bool RemoveTree(const std::string& path, const std::string& root);

// True for the "." and ".." entries a folder listing returns.
bool IsDots(const char* name);

// A bare file name: not empty, not "." or "..", no '/', '\\' or NUL. Names
// read from stores, requests and plug-ins must be one before they are
// joined to a folder, so they cannot reach outside it.
bool IsBareFileName(std::string_view name);

// Joins a folder and a name with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// A relative path joined to the working folder, as a second start hands a
// path over to a first instance that runs in a folder of its own; an
// absolute or empty path (or one when the working folder is unknown) stays.
std::string AbsolutePath(const std::string& path);

}  // namespace os
