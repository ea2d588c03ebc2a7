/*
 * Holds what the rest of the database library leans on: a table from handles to shared objects,
 * the last error of each thread, fixed-width text fields, CSV lines, number parsing and path
 * helpers. The exported functions at the end manage the database lock. Fail both stores a message
 * for the calling thread and logs it, and QVXDB_GetLastErrorMessage hands that text out. Handles
 * and lock objects sit in process-wide maps, each behind its own mutex, while the locks a thread
 * holds are kept in a thread-local stack, so QVXDB_Unlock must run on the thread that called
 * QVXDB_Lock.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/named_mutex.h"
#include "os/runtime.h"
#include "os/text.h"
#include "qvxdb/internal.h"
#include "shared/filefuncs.h"

namespace qvxdb {

namespace {

std::mutex g_handlesMutex;
std::map<QVXDB_HANDLE, std::shared_ptr<Object>>& Handles() {
    // Allocated once and never freed, so the map stays usable while static objects are destroyed
    // at exit.
    static auto* handles = new std::map<QVXDB_HANDLE, std::shared_ptr<Object>>();
    return *handles;
}
QVXDB_HANDLE g_nextHandle = 1;

thread_local std::string t_lastError;

}  // namespace

QVXDB_HANDLE RegisterObject(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    auto& handles = Handles();
    // Passes over 0 and handles still registered, which the counter can meet again after it wraps.
    while (g_nextHandle == 0 || handles.count(g_nextHandle)) {
        ++g_nextHandle;
    }
    QVXDB_HANDLE handle = g_nextHandle++;
    handles[handle] = std::move(object);
    return handle;
}

// A handle of another kind is treated like an unknown one. The returned pointer shares ownership,
// so the object outlives an Unregister on another thread for as long as the caller keeps it.
std::shared_ptr<Object> LookUp(QVXDB_HANDLE handle, Object::Kind kind) {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    auto& handles = Handles();
    auto it = handles.find(handle);
    if (it == handles.end() || it->second->kind != kind) {
        return nullptr;
    }
    return it->second;
}

bool Unregister(QVXDB_HANDLE handle, Object::Kind kind) {
    // Must stay declared before guard: locals are destroyed in reverse order, so the mutex is
    // released before the object's destructor can run.
    std::shared_ptr<Object> doomed;  // destroyed outside the lock
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    auto& handles = Handles();
    auto it = handles.find(handle);
    if (it == handles.end() || it->second->kind != kind) {
        return false;
    }
    doomed = std::move(it->second);
    handles.erase(it);
    return true;
}

void Fail(const std::string& message) {
    t_lastError = message;
    os::LogError("QVXDB: " + message);
}

void ClearError() {
    t_lastError.clear();
}

size_t FieldLength(const char* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != '\0') {
        ++n;
    }
    return n;
}

std::string FieldText(const char* field, size_t width) {
    return std::string(field, FieldLength(field, width));
}

// The width must be at least 1. Text is taken up to its first zero byte and cut to at most width -
// 1 bytes; the rest is filled with zeros, so equal texts give equal field bytes.
void SetField(char* field, size_t width, std::string_view text) {
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    size_t n = os::Utf8CutLength(text, width - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

void NormalizeField(char* field, size_t width) {
    // SetField of the field's own text, without a copy of it.
    const size_t n =
        os::Utf8CutLength(std::string_view(field, FieldLength(field, width)), width - 1);
    std::memset(field + n, 0, width - n);
}

// The copy in the store wins when it exists. The path beside is returned unchecked, so the caller
// must expect that the file may be missing.
std::string Locate(const std::string& storeFolder, const std::string& besideFolder,
                   const std::string& name) {
    if (!storeFolder.empty()) {
        std::string inStore = os::JoinPath(storeFolder, name);
        if (os::PathExists(inStore))
            return inStore;
    }
    return os::JoinPath(besideFolder, name);
}

std::string JoinCsvLine(const std::vector<std::string>& fields) {
    std::string line;
    std::string escaped;
    for (const std::string& f : fields) {
        EscapeCsvField(escaped, f);
        line += escaped;
        line += ',';
    }
    return line;
}

// Returns the number of fields in the line but keeps at most `most`: a line of 5 with most 3
// leaves 3 in fields and returns 5, so a caller can report the true count. The strings in fields
// and text are reused between calls to save allocations. An empty line has 0 fields.
size_t SplitCsvLine(std::string_view line, std::vector<std::string>& fields, std::string& text,
                    size_t most) {
    size_t count = 0;
    const char* cursor = nullptr;
    if (!line.empty()) {
        text.assign(line);  // ReadCsvField reads up to a terminating zero
        cursor = text.c_str();
    }
    for (; cursor && count < most; ++count) {
        if (count == fields.size()) {
            fields.emplace_back();
        }
        cursor = ReadCsvField(fields[count], cursor);
    }
    fields.resize(count);
    std::string skipped;  // each field past `most` in turn
    for (; cursor; ++count) {
        cursor = ReadCsvField(skipped, cursor);
    }
    return count;
}

bool ParseU32(std::string_view text, uint32_t& value) {
    // The largest value, 4294967295, has 10 digits. from_chars refuses larger values, and the end
    // check refuses trailing characters; "12x" fails yet leaves 12 in value, so use value only
    // after true.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseI32(std::string_view text, int32_t& value) {
    // 11 characters leave room for -2147483648.
    if (text.empty() || text.size() > 11 || text[0] == '+') {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) {
        return path;
    }
    std::string cwd = buf;
    if (path == ".") {
        return cwd;
    }
    std::string_view rel(path);
    if (rel.substr(0, 2) == "./") {
        rel.remove_prefix(2);
    }
    // In "/data", "./a/b" becomes "/data/a/b"; the root gets no second slash. Only one leading
    // "./" is removed, and ".." parts stay.
    return (cwd == "/" ? "" : cwd) + "/" + std::string(rel);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", and "/x/a" gives "/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

os::FileTime FileLastWriteTime(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return os::FileTime{};
    }
    return os::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

}  // namespace qvxdb

// ---------------------------------------------------------------------------
// Life and lock

namespace {

constexpr const char* kLockName = "Global\\QVX DB Lock";

// One mutex object per runtime folder (tests switch folders between cases);
// objects are never closed, so a thread's pending Unlock always finds its own.
std::mutex g_lockMutex;
std::map<std::string, std::shared_ptr<os::NamedMutex>>& LockObjects() {
    static auto* objects = new std::map<std::string, std::shared_ptr<os::NamedMutex>>();
    return *objects;
}
thread_local std::vector<std::shared_ptr<os::NamedMutex>> t_heldLocks;

}  // namespace

int QVXDB_Initialize() {
    qvxdb::ClearError();
    return 1;
}

int QVXDB_SetRunMode(int /*mode*/) {
    qvxdb::ClearError();
    return 1;
}

void QVXDB_Uninitialize() {}

const char* QVXDB_GetLastErrorMessage() {
    return qvxdb::t_lastError.c_str();
}

int QVXDB_Lock() {
    qvxdb::ClearError();
    std::shared_ptr<os::NamedMutex> mutex;
    {
        std::lock_guard<std::mutex> guard(g_lockMutex);
        std::string folder = os::GetRuntimeFolder();
        auto& objects = LockObjects();
        auto& slot = objects[folder];
        if (!slot) {
            // Stored in the map only once opened, so later calls never find an object that failed
            // to open.
            auto created = std::make_shared<os::NamedMutex>();
            if (!created->Open(kLockName)) {
                objects.erase(folder);
                qvxdb::Fail("The database lock cannot be opened in the runtime folder \"" + folder +
                            "\".");
                return 0;
            }
            slot = created;
        }
        mutex = slot;
    }
    // Waits after g_lockMutex is released; otherwise one waiting thread would hold up every other
    // QVXDB_Lock call, even for another folder.
    if (mutex->Wait(-1) != os::NamedMutex::kAcquired) {
        qvxdb::Fail("The database lock cannot be taken.");
        return 0;
    }
    t_heldLocks.push_back(std::move(mutex));
    return 1;
}

int QVXDB_Unlock() {
    qvxdb::ClearError();
    if (t_heldLocks.empty()) {
        qvxdb::Fail("The database lock is not held by this thread.");
        return 0;
    }
    // Releases the lock this thread took last, even if the runtime folder has changed since.
    t_heldLocks.back()->Release();
    t_heldLocks.pop_back();
    return 1;
}
