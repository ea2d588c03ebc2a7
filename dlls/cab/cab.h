// Cabinet files (MSZIP) over libgcab, in place of the archiver DLL the
// suite's packages were made with. Member names are paths relative to the
// packed folder with '\' between parts, as viewer PCs expect them.
//
// Unpacking refuses a whole cabinet when any member would land outside the
// target folder ("..", absolute, drive-letter or empty parts), and then
// writes nothing; it never follows a link that lies in its way. It also
// refuses, before writing anything, a cabinet that would unpack to more
// than its limits (UnpackLimits): a few kilobytes of compressed data can
// stand for gigabytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cab {

struct Member {
    std::string name;  // as stored, '\' between parts
    uint32_t size = 0;
};

// Decides per member (its '\' name) whether it goes into the cabinet.
using MemberFilter = std::function<bool(const std::string& member)>;

// Told the size of each member once it is packed; false stops packing.
using PackProgress = std::function<bool(uint64_t memberSize)>;

// Packs every regular file below folder, sub-folders included, into a new
// cabinet at cabPath (replaced atomically). Links are not followed and not
// packed. A cabinet path inside the folder is left out of the cabinet.
// False with a log line on failure, a folder or entry below folder that
// cannot be read included (the line names it); an old cabinet then stays
// as it was.
// When progress stops it, false with *cancelled set (when given) and no
// cabinet written.
bool CreateFromFolder(const std::string& cabPath, const std::string& folder,
                      const MemberFilter& include = nullptr, const PackProgress& progress = nullptr,
                      bool* cancelled = nullptr);

// What an unpack may write. Read at each unpack from "Cabinet.ini" in the
// data folder, section [Unpack]: MaxFileMB (one member, default 2048) and
// MaxTotalMB (all members together, default 4096), in units of 1,048,576
// bytes. The cabinets this layer makes hold at most 2 GiB (one folder of
// the format), so the defaults refuse none of them.
struct UnpackLimits {
    uint64_t maxFileBytes = 2048ull << 20;
    uint64_t maxTotalBytes = 4096ull << 20;
};
UnpackLimits LoadUnpackLimits();

// Reads the member list. False when the file is not a readable cabinet.
bool ListMembers(const std::string& cabPath, std::vector<Member>& members);

// The check an unpack makes before it writes anything, from the headers
// alone (nothing is decoded): the headers parse, every member name is safe,
// no member is a file where another needs a folder ("xa" and "xa\yy"), the
// cabinet keeps within the limits and its data blocks lie in the file and
// hold every member's data. Its work is bounded by the file's size: only
// folders that hold members are followed, each data block once, and folders
// whose data blocks overlap are refused.
bool CheckArchive(const std::string& cabPath);
bool CheckArchive(const std::string& cabPath, const UnpackLimits& limits);

// The data-block headers that the last check (or unpack) on this thread
// read: at most one per 8 bytes of the cabinet file.
uint64_t BlockHeadersReadByLastCheck();

// Unpacks into folder (created when missing; a link to a folder unpacks
// where it points). Existing files of the same names are replaced. A
// cabinet over the limits is refused with a log line before anything, the
// folder included, is written. Members are unpacked into a temporary folder
// (a stage) on the target's file system and move in only when all of them
// unpacked and every one can take its place: a failed unpack leaves the
// target as it was. A missing or empty target gets the whole tree in one
// rename, so even a crash leaves it as it was or complete; into a folder
// that holds files already, members move in one by one, and a crash then
// can leave some of them moved in. The stage a crash leaves is removed by
// the next unpack beside the target.
bool Extract(const std::string& cabPath, const std::string& folder);
bool Extract(const std::string& cabPath, const std::string& folder, const UnpackLimits& limits);

// The member-name rule of Extract: '\' or '/' separate parts; refused are
// empty names, empty parts (absolute names, doubled separators), "." and ".."
// parts, and any ':' (drive letters, streams). "a..b.txt" is fine.
bool IsSafeMemberName(std::string_view name);

// Moves a finished file (on the file system of folder) to the place of a
// safe member name below folder, creating the folders on the way without
// following links; a link at the place itself is replaced, not written
// through. Shared with the suite's other archive formats.
bool PlaceMember(const std::string& folder, const std::string& member,
                 const std::string& finishedFile);

// The steps of an all-or-nothing unpack, shared with the suite's other
// archive formats: a stage on folder's file system (beside it, links
// resolved, or inside it when it is a mount point; empty, logged, when none
// can be made; stages that killed unpacks left there are removed first), the
// move of the finished files (member name, file in the stage) into folder
// when every one can take its place (false, logged, with folder as it was
// otherwise; folder is created when missing), and the removal of the stage.
std::string MakeStageBeside(const std::string& folder);
bool MoveInAll(const std::string& folder, const std::string& stage,
               const std::vector<std::pair<std::string, std::string>>& files);
void RemoveStage(const std::string& stage);

// The first bytes of a cabinet file ("MSCF").
bool HasCabinetSignature(const std::string& path);

}  // namespace cab
