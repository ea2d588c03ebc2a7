#include "cab/cab.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <libgcab.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/profile.h"
#include "shared/datafolder.h"

namespace cab {
namespace {

template <class T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

void LogFailure(const std::string& what, GError* error) {
    std::string text = "Cabinet: " + what;
    if (error) {
        text += ": ";
        text += error->message;
        g_error_free(error);
    }
    os::LogError(text);
}

std::string Backslashed(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string RealPathOf(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) {
        return buf;
    }
    // The file may not exist yet: resolve its folder.
    size_t slash = path.find_last_of('/');
    std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!realpath(folder.c_str(), buf)) {
        return path;
    }
    return std::string(buf) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

GPtr<GCabCabinet> Load(const std::string& cabPath) {
    GPtr<GFile> file(g_file_new_for_path(cabPath.c_str()));
    GError* error = nullptr;
    GPtr<GFileInputStream> in(g_file_read(file.get(), nullptr, &error));
    if (!in) {
        LogFailure("\"" + cabPath + "\" cannot be opened", error);
        return nullptr;
    }
    // libgcab reads the tables a field at a time: unbuffered, a cabinet of
    // 65,535 folders costs 200,000 reads.
    GPtr<GInputStream> buffered(
        g_buffered_input_stream_new_sized(G_INPUT_STREAM(in.get()), 64 << 10));
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    if (!gcab_cabinet_load(cabinet.get(), buffered.get(), nullptr, &error)) {
        LogFailure("\"" + cabPath + "\" is not a readable cabinet", error);
        return nullptr;
    }
    return cabinet;
}

std::vector<GCabFile*> FilesOf(GCabCabinet* cabinet) {
    std::vector<GCabFile*> files;
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; folders && i < folders->len; ++i) {
        auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
        GSList* list = gcab_folder_get_files(folder);
        for (GSList* l = list; l; l = l->next) {
            files.push_back(static_cast<GCabFile*>(l->data));
        }
        g_slist_free(list);
    }
    return files;
}

gboolean HasData(GCabFile* file, gpointer) {
    return gcab_file_get_size(file) > 0;
}

// Unpacks every member into a fresh folder under names of our own ("0",
// "1", ...), so libgcab never sees a member name; fills placed with each
// member's name and the file it was unpacked to. Empty members are written
// here and never given to libgcab: it decodes a folder again from its start
// for a member that begins before the data it has reached, which an empty
// member may do at no cost to the cabinet, once per member.
bool UnpackToTemp(GCabCabinet* cabinet, const std::string& tempFolder,
                  std::vector<std::pair<std::string, std::string>>& placed,
                  const std::string& cabPath) {
    std::vector<GCabFile*> files = FilesOf(cabinet);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string temp = std::to_string(i);
        gcab_file_set_extract_name(files[i], temp.c_str());
        placed.emplace_back(gcab_file_get_name(files[i]), tempFolder + "/" + temp);
        if (!HasData(files[i], nullptr)) {
            const int fd =
                open(placed.back().second.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                LogFailure("\"" + cabPath + "\" cannot be unpacked: \"" + placed.back().second +
                               "\" cannot be created",
                           nullptr);
                return false;
            }
            close(fd);
        }
    }
    GPtr<GFile> dest(g_file_new_for_path(tempFolder.c_str()));
    GError* error = nullptr;
    if (!gcab_cabinet_extract_simple(cabinet, dest.get(), HasData, nullptr, nullptr, &error)) {
        LogFailure("\"" + cabPath + "\" cannot be unpacked", error);
        return false;
    }
    return true;
}

// Opens (creating) each folder of rel below the folder fd without following
// links; returns the fd of the last folder or -1.
int OpenParentsNoFollow(int rootFd, const std::vector<std::string>& parts) {
    int fd = dup(rootFd);
    for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        if (mkdirat(fd, parts[i].c_str(), 0775) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

std::vector<std::string> SplitMember(std::string_view name) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// A safe member name with '/' between its parts.
std::string JoinedMember(std::string_view name) {
    std::string out;
    for (const std::string& part : SplitMember(name)) {
        out += out.empty() ? part : "/" + part;
    }
    return out;
}

// Whether a member can move in below the folder root without touching
// anything on the way: each of its folders is missing or a folder (not a
// link, not a file), and the member's own place holds no folder.
bool CanPlaceAt(int root, const std::vector<std::string>& parts) {
    int fd = dup(root);
    for (size_t i = 0; fd >= 0 && i < parts.size(); ++i) {
        struct stat st {};
        if (fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            close(fd);
            return errno == ENOENT;
        }
        const bool last = i + 1 == parts.size();
        if (last || !S_ISDIR(st.st_mode)) {
            close(fd);
            return last && !S_ISDIR(st.st_mode);
        }
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd >= 0) {
        close(fd);
    }
    return false;
}

// The first member that names a file where another member needs a folder
// ("xa" beside "xa\yy"); empty when there is none. Each name is looked up
// once among the sorted names, never split into its folders: a name of many
// parts would make that quadratic in its length.
std::string FirstClash(const std::vector<std::string>& names) {
    std::vector<std::string> joined;
    joined.reserve(names.size());
    for (const std::string& name : names) {
        joined.push_back(JoinedMember(name));
    }
    const std::set<std::string> sorted(joined.begin(), joined.end());
    for (size_t i = 0; i < names.size(); ++i) {
        // The names below "xa" are the ones that begin with "xa/".
        const std::string below = joined[i] + "/";
        const auto next = sorted.lower_bound(below);
        if (next != sorted.end() && next->compare(0, below.size(), below) == 0) {
            return names[i];
        }
    }
    return std::string();
}

}  // namespace

bool IsSafeMemberName(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const std::string& part : SplitMember(name)) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

bool HasCabinetSignature(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char sig[4] = {};
    bool ok = read(fd, sig, 4) == 4 && std::memcmp(sig, "MSCF", 4) == 0;
    close(fd);
    return ok;
}

namespace {

// What the writer's per-member callback needs: libgcab announces each member
// before packing it, so the one before it is done then.
struct PackState {
    const PackProgress* progress = nullptr;
    GCancellable* cancellable = nullptr;
    uint64_t pendingSize = 0;
    bool pending = false;
    bool stopped = false;

    // The member packed last is done; false once progress said stop.
    bool FinishPending() {
        if (pending && !stopped && !(*progress)(pendingSize)) {
            stopped = true;
            g_cancellable_cancel(cancellable);
        }
        pending = false;
        return !stopped;
    }
};

gboolean OnMemberStarts(GCabFile* file, gpointer data) {
    auto* state = static_cast<PackState*>(data);
    state->FinishPending();
    state->pendingSize = gcab_file_get_size(file);
    state->pending = true;
    return !state->stopped;
}

}  // namespace

bool CreateFromFolder(const std::string& cabPath, const std::string& folder,
                      const MemberFilter& include, const PackProgress& progress, bool* cancelled) {
    if (cancelled) {
        *cancelled = false;
    }
    if (!os::IsFolder(folder)) {
        LogFailure("the folder \"" + folder + "\" to pack does not exist", nullptr);
        return false;
    }
    // A folder that cannot be read would leave its files out of a cabinet
    // that looks whole: a package without its catalog would go out as done.
    std::vector<std::string> files;
    os::ListingProblem problem;
    if (!os::ListFilesBelow(folder, files, &problem)) {
        LogFailure("\"" + cabPath + "\" is not made: " + problem.Describe(folder), nullptr);
        return false;
    }
    std::string temp = os::TempPathBeside(cabPath);
    std::string realCab = RealPathOf(cabPath);
    std::string realTemp = RealPathOf(temp);
    GPtr<GCabFolder> cabFolder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const std::string& rel : files) {
        std::string full = folder + "/" + rel;
        std::string real = RealPathOf(full);
        if (real == realCab || real == realTemp) {
            continue;  // the cabinet being written
        }
        std::string member = Backslashed(rel);
        if (include && !include(member)) {
            continue;
        }
        // gcab opens the members only as it writes the cabinet, and then
        // tells a member it cannot read as a cabinet it cannot write.
        const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            LogFailure("\"" + cabPath + "\" is not made: \"" + full +
                           "\" cannot be read: " + std::strerror(error),
                       nullptr);
            return false;
        }
        close(fd);
        GPtr<GFile> gfile(g_file_new_for_path(full.c_str()));
        GPtr<GCabFile> cabFile(gcab_file_new_with_file(member.c_str(), gfile.get()));
        GError* error = nullptr;
        if (!gcab_folder_add_file(cabFolder.get(), cabFile.get(), FALSE, nullptr, &error)) {
            LogFailure("\"" + full + "\" cannot be added to \"" + cabPath + "\"", error);
            return false;
        }
    }
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    GError* error = nullptr;
    if (!gcab_cabinet_add_folder(cabinet.get(), cabFolder.get(), &error)) {
        LogFailure("\"" + cabPath + "\" cannot be made", error);
        return false;
    }
    GPtr<GFile> out(g_file_new_for_path(temp.c_str()));
    GPtr<GFileOutputStream> stream(
        g_file_replace(out.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error));
    if (!stream) {
        LogFailure("\"" + cabPath + "\" cannot be created", error);
        return false;
    }
    GPtr<GCancellable> cancellable(g_cancellable_new());
    PackState state;
    state.progress = &progress;
    state.cancellable = cancellable.get();
    bool written = gcab_cabinet_write_simple(cabinet.get(), G_OUTPUT_STREAM(stream.get()),
                                             progress ? OnMemberStarts : nullptr, &state,
                                             cancellable.get(), &error);
    written = written && (!progress || state.FinishPending());
    GError* closeError = nullptr;
    bool closed = g_output_stream_close(G_OUTPUT_STREAM(stream.get()), nullptr, &closeError);
    if (state.stopped) {
        if (error)
            g_error_free(error);
        if (closeError)
            g_error_free(closeError);
        unlink(temp.c_str());
        os::LogTrace("Cabinet: packing \"" + cabPath + "\" was stopped.");
        if (cancelled) {
            *cancelled = true;
        }
        return false;
    }
    if (!written || !closed) {
        LogFailure("\"" + cabPath + "\" cannot be written", written ? closeError : error);
        if (written == closed && closeError)
            g_error_free(closeError);
        unlink(temp.c_str());
        return false;
    }
    if (closeError)
        g_error_free(closeError);
    if (rename(temp.c_str(), cabPath.c_str()) != 0) {
        LogFailure("\"" + cabPath + "\" cannot be put in place", nullptr);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool ListMembers(const std::string& cabPath, std::vector<Member>& members) {
    members.clear();
    GPtr<GCabCabinet> cabinet = Load(cabPath);
    if (!cabinet) {
        return false;
    }
    for (GCabFile* f : FilesOf(cabinet.get())) {
        members.push_back(Member{gcab_file_get_name(f), gcab_file_get_size(f)});
    }
    return true;
}

UnpackLimits LoadUnpackLimits() {
    UnpackLimits limits;
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, false)) {
        return limits;
    }
    const std::string ini = os::JoinPath(folder, "Cabinet.ini");
    if (!os::IsRegularFile(ini)) {
        return limits;
    }
    const os::Profile profile(ini);
    const auto megabytes = [&](const char* key, uint64_t bytes) {
        return uint64_t(std::max(1, profile.GetInt("Unpack", key, int(bytes >> 20)))) << 20;
    };
    limits.maxFileBytes = megabytes("MaxFileMB", limits.maxFileBytes);
    limits.maxTotalBytes = megabytes("MaxTotalMB", limits.maxTotalBytes);
    return limits;
}

namespace {

// Where the cabinet's file table puts a member: its folder and its range in
// that folder's uncompressed data.
struct Placement {
    uint32_t folder = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

uint16_t Le16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t Le32(std::string_view b, size_t at) {
    return uint32_t(Le16(b, at)) | uint32_t(Le16(b, at + 2)) << 16;
}

// Data-block headers read by the last check on this thread.
thread_local uint64_t t_blockHeadersRead = 0;

// Where a folder's data blocks start in the file, and how many it declares.
struct DataRun {
    uint64_t start = 0;
    uint32_t blocks = 0;
};

// The headers of a cabinet file, read forward through one open descriptor
// in windows of 64 KiB: the check asks for many small pieces close
// together.
class CabinetHeaders {
public:
    explicit CabinetHeaders(const std::string& cabPath)
        : m_fd(open(cabPath.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (m_fd >= 0 && fstat(m_fd, &st) == 0) {
            m_size = uint64_t(st.st_size);
        }
    }
    ~CabinetHeaders() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CabinetHeaders(const CabinetHeaders&) = delete;
    CabinetHeaders& operator=(const CabinetHeaders&) = delete;

    // Reads the header, the folder table and the file table as libgcab lays
    // members out when it unpacks. False when they cannot be read, or when a
    // member continues from or into another cabinet of a set, which this
    // layer never makes.
    bool ReadTables() {
        const std::string_view head = At(0, 40);
        if (head.size() < 36 || head.compare(0, 4, "MSCF") != 0) {
            return false;
        }
        const uint64_t filesAt = Le32(head, 16);
        const uint16_t folders = Le16(head, 26);
        const uint16_t files = Le16(head, 28);
        const uint16_t flags = Le16(head, 30);
        constexpr uint16_t kPreviousCabinet = 0x0001;
        constexpr uint16_t kNextCabinet = 0x0002;
        constexpr uint16_t kReserve = 0x0004;
        if ((flags & (kPreviousCabinet | kNextCabinet)) != 0) {
            return false;
        }
        const bool reserve = (flags & kReserve) != 0;
        if (reserve && head.size() < 40) {
            return false;
        }
        const uint64_t headerReserve = reserve ? Le16(head, 36) : 0;
        const uint64_t folderReserve = reserve ? uint8_t(head[38]) : 0;
        m_dataReserve = reserve ? uint8_t(head[39]) : 0;
        uint64_t at = 36 + (reserve ? 4 + headerReserve : 0);
        for (uint32_t i = 0; i < folders; ++i, at += 8 + folderReserve) {
            // coffCabStart, cCFData, typeCompress
            const std::string_view entry = At(at, 8);
            if (entry.size() < 8) {
                return false;
            }
            m_runs.push_back(DataRun{Le32(entry, 0), Le16(entry, 4)});
        }
        at = filesAt;
        for (uint32_t i = 0; i < files; ++i) {
            // cbFile, uoffFolderStart, iFolder, date, time, attribs, then
            // the name up to its NUL.
            const std::string_view entry = At(at, 16 + 257);
            const size_t nul = entry.size() > 16 ? entry.find('\0', 16) : std::string_view::npos;
            if (nul == std::string_view::npos || Le16(entry, 8) >= folders) {
                return false;
            }
            m_placements.push_back(Placement{Le16(entry, 8), Le32(entry, 4), Le32(entry, 0)});
            at += nul + 1;
        }
        return true;
    }

    const std::vector<Placement>& Placements() const { return m_placements; }

    // Why the data blocks that unpacking reads do not lie inside the file or
    // do not hold, by their headers, the data the members need (ends: each
    // folder's end of its last member); empty when they do. A cut-off
    // cabinet fails here without decoding anything.
    //
    // The work is bounded by the file's size, however many folders claim
    // however many blocks: only folders with member data are walked, each as
    // far as its members need (as far as libgcab reads), and runs that
    // overlap are refused, so every block header is read once, and each
    // block takes at least 8 bytes of the file.
    std::string DataBlocksMiss(const std::map<uint32_t, uint64_t>& ends) const {
        std::vector<std::pair<uint64_t, uint32_t>> order;  // run start, folder
        for (const auto& [folder, end] : ends) {
            if (end > 0) {
                order.emplace_back(m_runs[folder].start, folder);
            }
        }
        std::sort(order.begin(), order.end());
        const std::string cutOff = "its data is cut off or does not hold its members";
        const std::string overlap = "the data blocks of its folders overlap";
        for (size_t k = 0; k < order.size(); ++k) {
            const DataRun& run = m_runs[order[k].second];
            const uint64_t end = ends.at(order[k].second);
            // Where the next run starts, which this one must not reach.
            const uint64_t next = k + 1 < order.size() ? order[k + 1].first : UINT64_MAX;
            uint64_t at = run.start;
            uint64_t data = 0;
            for (uint32_t b = 0; data < end; ++b) {
                if (b == run.blocks) {
                    return cutOff;
                }
                if (at >= next) {
                    return overlap;
                }
                const std::string_view block = At(at, 8);
                if (block.size() < 8) {
                    return cutOff;
                }
                ++t_blockHeadersRead;
                at += 8 + m_dataReserve + Le16(block, 4);
                data += Le16(block, 6);
                if (at > m_size) {
                    return cutOff;
                }
                if (at > next) {
                    return overlap;
                }
            }
        }
        return std::string();
    }

private:
    // Up to n bytes of the file from offset (fewer where it ends), valid
    // until the next call.
    std::string_view At(uint64_t offset, size_t n) const {
        if (m_fd < 0 || offset >= m_size) {
            return std::string_view();
        }
        n = size_t(std::min<uint64_t>(n, m_size - offset));
        if (offset < m_windowAt || offset + n > m_windowAt + m_window.size()) {
            const size_t want =
                size_t(std::min<uint64_t>(std::max<size_t>(n, 64 << 10), m_size - offset));
            m_window.resize(want);
            size_t got = 0;
            while (got < want) {
                const ssize_t r =
                    pread(m_fd, m_window.data() + got, want - got, off_t(offset + got));
                if (r < 0 && errno == EINTR) {
                    continue;
                }
                if (r <= 0) {
                    break;
                }
                got += size_t(r);
            }
            m_window.resize(got);
            m_windowAt = offset;
        }
        const uint64_t from = offset - m_windowAt;
        if (from >= m_window.size()) {
            return std::string_view();
        }
        return std::string_view(m_window).substr(size_t(from), n);
    }

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_dataReserve = 0;
    std::vector<DataRun> m_runs;
    std::vector<Placement> m_placements;
    mutable std::string m_window;
    mutable uint64_t m_windowAt = 0;
};

std::string Bytes(uint64_t n) {
    return std::to_string(n) + " bytes";
}

// Refuses (logged) a cabinet that would write more than the limits allow,
// and one whose members overlap in their folder's data: libgcab decodes a
// folder again from its start for each member that begins before the one
// before it ends, so a few overlapping members cost many times their data.
bool KeepsWithinLimits(GCabCabinet* cabinet, const std::string& cabPath,
                       const UnpackLimits& limits) {
    const auto refuse = [&](const std::string& why) {
        LogFailure("\"" + cabPath + "\" is refused: " + why, nullptr);
        return false;
    };
    const std::string fileLimit =
        "the limit of " + Bytes(limits.maxFileBytes) + " ([Unpack] MaxFileMB in Cabinet.ini)";
    const std::string totalLimit =
        "the limit of " + Bytes(limits.maxTotalBytes) + " ([Unpack] MaxTotalMB in Cabinet.ini)";
    const std::vector<GCabFile*> files = FilesOf(cabinet);
    uint64_t total = 0;
    for (GCabFile* f : files) {
        const uint64_t size = gcab_file_get_size(f);
        if (size > limits.maxFileBytes) {
            const char* name = gcab_file_get_name(f);
            return refuse("the member \"" + std::string(name ? name : "") + "\" would unpack to " +
                          Bytes(size) + ", over " + fileLimit);
        }
        total += size;
    }
    if (total > limits.maxTotalBytes) {
        return refuse("its members would unpack to " + Bytes(total) + ", over " + totalLimit);
    }
    CabinetHeaders headers(cabPath);
    if (!headers.ReadTables() || headers.Placements().size() != files.size()) {
        return refuse("its file table cannot be read");
    }
    std::vector<Placement> placements = headers.Placements();
    std::sort(placements.begin(), placements.end(), [](const Placement& a, const Placement& b) {
        return std::tie(a.folder, a.offset, a.size) < std::tie(b.folder, b.offset, b.size);
    });
    // The data decoded to reach every member: each folder up to the end of
    // its last member.
    std::map<uint32_t, uint64_t> folderEnds;
    for (size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (i > 0 && placements[i - 1].folder == p.folder &&
            placements[i - 1].offset + placements[i - 1].size > p.offset) {
            return refuse("its members overlap in its data");
        }
        folderEnds[p.folder] = std::max(folderEnds[p.folder], p.offset + p.size);
    }
    uint64_t decoded = 0;
    for (const auto& [folder, end] : folderEnds) {
        decoded += end;
    }
    if (decoded > limits.maxTotalBytes) {
        return refuse("its data would unpack to " + Bytes(decoded) + ", over " + totalLimit);
    }
    const std::string miss = headers.DataBlocksMiss(folderEnds);
    if (!miss.empty()) {
        return refuse(miss);
    }
    return true;
}

// Loads a cabinet whose every member name is safe and that keeps within the
// limits; null (logged) when it is unreadable, a member would land outside
// the target folder or the cabinet would unpack to too much.
GPtr<GCabCabinet> LoadChecked(const std::string& cabPath, const UnpackLimits& limits) {
    t_blockHeadersRead = 0;
    GPtr<GCabCabinet> cabinet = Load(cabPath);
    if (!cabinet) {
        return nullptr;
    }
    for (GCabFile* f : FilesOf(cabinet.get())) {
        const char* name = gcab_file_get_name(f);
        if (!IsSafeMemberName(name ? name : "")) {
            LogFailure("\"" + cabPath + "\" is refused: the member \"" + (name ? name : "") +
                           "\" would land outside the target folder",
                       nullptr);
            return nullptr;
        }
    }
    std::vector<std::string> names;
    for (GCabFile* f : FilesOf(cabinet.get())) {
        names.emplace_back(gcab_file_get_name(f));
    }
    const std::string clash = FirstClash(names);
    if (!clash.empty()) {
        LogFailure("\"" + cabPath + "\" is refused: the member \"" + clash +
                       "\" is a file where another member needs a folder",
                   nullptr);
        return nullptr;
    }
    if (!KeepsWithinLimits(cabinet.get(), cabPath, limits)) {
        return nullptr;
    }
    return cabinet;
}

bool PlaceAt(int root, const std::string& member, const std::string& tempPath) {
    if (!IsSafeMemberName(member)) {
        return false;
    }
    std::vector<std::string> parts = SplitMember(member);
    int dirFd = OpenParentsNoFollow(root, parts);
    // rename replaces a link in the way rather than writing through it
    bool ok = dirFd >= 0 && renameat(AT_FDCWD, tempPath.c_str(), dirFd, parts.back().c_str()) == 0;
    if (dirFd >= 0) {
        close(dirFd);
    }
    return ok;
}

}  // namespace

bool PlaceMember(const std::string& folder, const std::string& member,
                 const std::string& finishedFile) {
    int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return false;
    }
    bool ok = PlaceAt(root, member, finishedFile);
    close(root);
    return ok;
}

bool CheckArchive(const std::string& cabPath) {
    return CheckArchive(cabPath, LoadUnpackLimits());
}

uint64_t BlockHeadersReadByLastCheck() {
    return t_blockHeadersRead;
}

bool CheckArchive(const std::string& cabPath, const UnpackLimits& limits) {
    // Names, sizes and the data blocks' places come from the headers; the
    // data is decoded once, by the unpack that follows.
    return LoadChecked(cabPath, limits) != nullptr;
}

bool Extract(const std::string& cabPath, const std::string& folder) {
    return Extract(cabPath, folder, LoadUnpackLimits());
}

bool Extract(const std::string& cabPath, const std::string& folder, const UnpackLimits& limits) {
    // A refused cabinet leaves no trace, not even the target folder.
    GPtr<GCabCabinet> cabinet = LoadChecked(cabPath, limits);
    if (!cabinet) {
        return false;
    }
    const std::string stage = MakeStageBeside(folder);
    if (stage.empty()) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> placed;
    const bool ok =
        UnpackToTemp(cabinet.get(), stage, placed, cabPath) && MoveInAll(folder, stage, placed);
    RemoveStage(stage);
    return ok;
}

namespace {

// A path's folder and last part ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The folder an unpack writes to, links resolved (a link to a folder
// elsewhere, on another file system too, is unpacked where it points); a
// missing folder through its parent. Empty when that cannot be resolved.
std::string ResolvedTarget(const std::string& folder) {
    std::string target = folder;
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    char buf[PATH_MAX];
    if (target.empty()) {
        return std::string();
    }
    if (realpath(target.c_str(), buf)) {
        return buf;
    }
    const auto [parent, leaf] = SplitPath(target);
    if (leaf == "." || leaf == ".." || !realpath(parent.c_str(), buf)) {
        return std::string();
    }
    return os::JoinPath(buf, leaf);
}

bool IsEmptyFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    bool empty = true;
    while (dirent* e = readdir(dir)) {
        if (!os::IsDots(e->d_name)) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

// Puts the finished tree in place of an empty target folder (st) with one
// rename, keeping the folder's mode and owner; false, with the target as it
// was, when that cannot be had (a file came meanwhile, a mount point, an
// owner that cannot be kept).
bool ReplaceEmptyFolder(const std::string& tree, const std::string& target, const struct stat& st) {
    struct stat own {};
    if (lstat(tree.c_str(), &own) != 0 ||
        ((own.st_uid != st.st_uid || own.st_gid != st.st_gid) &&
         lchown(tree.c_str(), st.st_uid, st.st_gid) != 0) ||
        chmod(tree.c_str(), st.st_mode & 07777) != 0) {
        return false;
    }
    // A folder that is not empty is never replaced (ENOTEMPTY).
    return rename(tree.c_str(), target.c_str()) == 0;
}

}  // namespace

// The stage lies on the target's own file system, so every move into the
// target is a rename: beside the target with its links resolved, or inside
// it when the target is a mount point (beside it is another file system) or
// nothing can be made beside it.
std::string MakeStageBeside(const std::string& folder) {
    const std::string target = ResolvedTarget(folder);
    std::string stage;
    if (!target.empty()) {
        const auto [parent, leaf] = SplitPath(target);
        struct stat st {};
        struct stat up {};
        const bool isFolder = stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        const bool mountPoint =
            isFolder && (target == "/" || stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev);
        if (!mountPoint) {
            stage = os::MakeStageFolder(parent, leaf);
        }
        if (stage.empty() && isFolder) {
            stage = os::MakeStageFolder(target, leaf.empty() ? std::string("root") : leaf);
        }
    }
    if (stage.empty()) {
        LogFailure("no temporary folder can be made beside \"" + folder + "\"", nullptr);
    }
    return stage;
}

void RemoveStage(const std::string& stage) {
    os::DropStageFolder(stage);
}

bool MoveInAll(const std::string& folder, const std::string& stage,
               const std::vector<std::pair<std::string, std::string>>& files) {
    // The tree is built whole in the stage first: a member that clashes with
    // another as file and folder fails there, before the target is touched.
    const std::string tree = os::JoinPath(stage, "tree");
    if (mkdir(tree.c_str(), 0775) != 0) {
        LogFailure("no temporary folder can be made beside \"" + folder + "\"", nullptr);
        return false;
    }
    std::set<std::string> members;
    {
        int treeFd = open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool ok = treeFd >= 0;
        for (const auto& [member, file] : files) {
            if (ok && !PlaceAt(treeFd, member, file)) {
                LogFailure("the member \"" + member + "\" cannot be written", nullptr);
                ok = false;
            }
            members.insert(JoinedMember(member));
        }
        if (treeFd >= 0) {
            close(treeFd);
        }
        if (!ok) {
            return false;
        }
    }
    const std::string target = ResolvedTarget(folder);
    struct stat st {};
    if (target.empty() || (lstat(target.c_str(), &st) != 0 && errno == ENOENT)) {
        // A missing target: the tree takes its place whole, or not at all.
        if (target.empty() || rename(tree.c_str(), target.c_str()) != 0) {
            LogFailure("the folder \"" + folder + "\" cannot be created", nullptr);
            return false;
        }
        return true;
    }
    // An empty one (the callers make the folder before they unpack) is
    // replaced whole as well.
    if (S_ISDIR(st.st_mode) && IsEmptyFolder(target) && ReplaceEmptyFolder(tree, target, st)) {
        return true;
    }
    // Into a folder that holds files already, members move in one by one:
    // making the merged folder apart and swapping it in would give the
    // folder a new identity under whoever holds it open and lose what is
    // written into it meanwhile. A crash during these renames leaves some
    // members moved in and the rest in the stage, which the next unpack
    // beside the target removes.
    int root = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        LogFailure("the folder \"" + folder + "\" cannot be opened", nullptr);
        return false;
    }
    // Every member must find its place (its folders missing or folders, not
    // links or files; itself no folder) before the first one moves in.
    bool ok = true;
    for (const std::string& member : members) {
        if (ok && !CanPlaceAt(root, SplitMember(member))) {
            LogFailure("the member \"" + member + "\" cannot be written below \"" + folder + "\"",
                       nullptr);
            ok = false;
        }
    }
    for (const std::string& member : members) {
        if (ok && !PlaceAt(root, member, os::JoinPath(tree, member))) {
            LogFailure("the member \"" + member + "\" cannot be written below \"" + folder + "\"",
                       nullptr);
            ok = false;
        }
    }
    close(root);
    return ok;
}

}  // namespace cab
