/*
 * Holds the watched panels and their groups in memory, and reads back what was fetched into each
 * panel's cache folder. Load fills the groups before the hosts, because each panel looks up its
 * group's index as it is made; those indexes and all panel pointers last until the next Clear or
 * Load. The tree methods work on group indexes, with -1 for none or for the top. The Read methods
 * and LoadCaptureImage store their result in the panel as well as returning it. None of these
 * methods takes the panel lock itself: callers hold it through Lock or TryLock and give it back
 * with Unlock.
 */
#include "monitor/core/watchpanellist.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "monitor/core/texts.h"
#include "monitor/core/watchsettings.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "pluginhost/panelstatustexts.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/imagekit.h"
#include "shared/prompt.h"

namespace {

// A record field filled to its last byte has no terminating zero, so the length is bounded by the
// field: 8 letters in an 8-byte field come out as all 8.
std::string Field(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The limit is in bytes, and a character that would straddle it is dropped whole: "abc" and a
// two-byte letter cut at 4 leave "abc".
std::string Cut(std::string text, size_t limit) {
    text.resize(os::Utf8CutLength(text, limit));
    return text;
}

// What one value of the cache files may hold, as the fixed buffers of the
// file's readers did.
constexpr size_t kMaxProgramName = 519;
constexpr size_t kMaxModel = 99;
constexpr size_t kMaxFolderName = 259;
// The most screens of one multi-screen panel that are read.
constexpr int kMaxStatusPanels = 64;

}  // namespace

// Built on the first call in the language installed at that moment and kept from then on, so the
// translator has to be set before any panel status is read.
const PanelStatusTextTable& VigiloPanelStatusTexts() {
    static const PanelStatusTextTable table = [] {
        PanelStatusTextTable t;
        t.modelLine = monitor::Text(1184, "Model: %s") + "\r\n";
        t.powerLine = monitor::Text(1182, "Power: %s") + "\r\n";
        // Made from the power line, which must therefore be set first.
        t.noSignalLine = prompt::FormatText(t.powerLine, {monitor::Text(1194, "OFF(No signal)")});
        t.inputLine = monitor::Text(1183, "Input: %s") + "\r\n";
        t.signalSuffix = monitor::Text(1185, "(%s)");
        t.hardErrorLine = "\r\n%s\r\n";
        t.powerSupplyError = monitor::Text(1190, "Power supply error.");
        t.backlightError = monitor::Text(1191, "Backlight error.");
        t.temperatureError = monitor::Text(1192, "Temperature error.");
        t.temperatureSensorError = monitor::Text(1193, "Temperature sensor error.");
        t.fanError = monitor::Text(1196, "Fan error.");
        return t;
    }();
    return table;
}

// Different hosts can end with the same name here, by the cut or by the replaced characters; Load
// tells them apart with a suffix.
std::string CacheFolderName(const std::string& host) {
    return SafeFolderName(Cut(host, kMaxFolderName));
}

CWatchPanelList::CWatchPanelList(const CWatchSettings& settings, const CPluginList& plugins,
                                 prompt::Prompt& prompt)
    : m_settings(settings), m_plugins(plugins), m_prompt(prompt), m_mutex(kPanelLockName) {}

CWatchPanelList::~CWatchPanelList() {
    Clear();
}

void CWatchPanelList::Lock() {
    m_mutex.Wait(-1);
    ++m_lockCount;
}

bool CWatchPanelList::TryLock(int timeoutMs) {
    // A mutex that cannot be had at all is gone around, as Lock does.
    if (m_mutex.Wait(timeoutMs) == os::NamedMutex::kTimeout) {
        return false;
    }
    // Each true must be matched by one Unlock; after false nothing is held and Unlock must not be
    // called.
    ++m_lockCount;
    return true;
}

void CWatchPanelList::Unlock() {
    // Counted down before the release, since afterwards another thread may already be changing the
    // count in Lock.
    --m_lockCount;
    m_mutex.Release();
}

void CWatchPanelList::Clear() {
    // The images are freed by handle while the panels that hold the handles still exist.
    for (auto& panel : m_panels) {
        if (panel->CaptureImage) {
            ImageKitFreeMemory(panel->CaptureImage);
            panel->CaptureImage = 0;
        }
    }
    m_panels.clear();
    m_groups.clear();
    m_firstGroupOf.clear();
}

int CWatchPanelList::Load(const std::string& watcherFolder) {
    Clear();
    std::string groupsPath;
    // A missing group table does not stop the load: the panels still come in, with a GroupIndex of
    // -1.
    if (GetGroupsCsvPath(groupsPath) && os::IsRegularFile(groupsPath)) {
        if (const QVXDB_HANDLE table = QVXDB_OpenGroupTable(groupsPath.c_str())) {
            const int count = QVXDB_GetGroupCount(table);
            m_firstGroupOf.reserve(size_t(std::max(count, 0)));
            for (int i = 0; i < count; ++i) {
                QVXDB_GROUP_DATA record{};
                if (!QVXDB_GetGroup(table, i, &record)) {
                    continue;
                }
                auto group = std::make_unique<CWatchGroup>();
                group->GroupId = record.GroupId;
                group->Name = Field(record.Name, sizeof record.Name);
                group->ParentId = record.ParentId;
                // The count before push_back is the index the group will get: with 3 groups
                // present it is 3, and the group lands in m_groups[3]. emplace leaves an ID
                // already present alone.
                m_firstGroupOf.emplace(group->GroupId, GetGroupCount());  // the first one stays
                m_groups.push_back(std::move(group));
            }
            QVXDB_CloseGroupTable(table);
        }
    }
    std::string hostsPath;
    if (!GetHostsCsvPath(hostsPath) || !os::IsRegularFile(hostsPath)) {
        return 0;
    }
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(hostsPath.c_str());
    if (!table) {
        return 0;
    }
    os::TextSet excluded;
    for (const std::string& host : m_settings.OutOfControl) {
        excluded.insert(os::AsciiLower(host));
    }
    // The next suffix to try per folder name, so that many hosts with one
    // name do not probe every taken suffix again.
    os::TextMap<int> nextSuffix;
    bool dropped = false;
    const int count = QVXDB_GetHostCount(table);
    for (int i = 0; i < count; ++i) {
        QVXDB_HOST_DATA record{};
        if (!QVXDB_GetHost(table, i, &record)) {
            continue;
        }
        auto panel = std::make_unique<CWatchPanel>();
        panel->GroupId = record.GroupId;
        panel->GroupIndex = FirstGroupOf(panel->GroupId);
        panel->Name = Field(record.Name, sizeof record.Name);
        panel->Host = Field(record.HostKey, sizeof record.HostKey);
        panel->MacAddress = Field(record.MacAddress, sizeof record.MacAddress);
        panel->FtpUser = Field(record.FtpUser, sizeof record.FtpUser);
        panel->FtpPassword = Field(record.FtpPassword, sizeof record.FtpPassword);
        panel->FtpPort = int(record.FtpPort);
        panel->Next = int(record.Reserved);
        panel->PluginId = Field(record.PluginId, sizeof record.PluginId);
        panel->PluginText = Field(record.Custom1, sizeof record.Custom1);
        // Tested before the folder is chosen, so a dropped panel leaves no empty folder and uses
        // up no suffix.
        if (!panel->PluginId.empty() && !m_plugins.FindById(panel->PluginId)) {
            dropped = true;  // pull panels among them: nothing here can watch them
            continue;
        }
        const std::string name = CacheFolderName(panel->Host);
        std::string folder = os::JoinPath(watcherFolder, name);
        // Three hosts with the folder name "a" get "a", "a(1)" and "a(2)" in an empty Watcher
        // folder. The map is asked too because a folder that could not be created does not exist
        // on disk, and its name would otherwise be given out twice.
        if (os::PathExists(folder) || nextSuffix.count(name)) {
            int& n = nextSuffix[name];
            do {
                folder = os::JoinPath(watcherFolder, name + "(" + std::to_string(++n) + ")");
            } while (os::PathExists(folder));
        } else {
            nextSuffix[name] = 0;
        }
        CreateFolderPath(folder);  // a failure shows as failed fetches later
        panel->CacheFolder = folder;
        // An excluded panel stays in the list with 0; PanelsToShow leaves it out unless asked for
        // excluded ones.
        panel->Acquiring = excluded.count(os::AsciiLower(panel->Host)) ? 0 : 1;
        m_panels.push_back(std::move(panel));
    }
    QVXDB_CloseHostTable(table);
    // Asked once however many panels were dropped, and after the table is closed, so no handle
    // stays open while the prompt waits.
    if (dropped) {
        prompt::Request request;
        request.stringId = 1181;
        request.text = "Status Monitoring Tool doesn't support Pull-type panel. ";
        request.buttons = prompt::Buttons::Ok;
        m_prompt.Ask(request);
    }
    return GetPanelCount();
}

CWatchPanel* CWatchPanelList::GetPanel(int index) const {
    return index >= 0 && index < GetPanelCount() ? m_panels[size_t(index)].get() : nullptr;
}

const CWatchGroup* CWatchPanelList::GetGroup(int index) const {
    return index >= 0 && index < GetGroupCount() ? m_groups[size_t(index)].get() : nullptr;
}

int CWatchPanelList::FirstGroupOf(uint32_t groupId) const {
    const auto found = m_firstGroupOf.find(groupId);
    return found == m_firstGroupOf.end() ? -1 : found->second;
}

std::string CWatchPanelList::GetGroupName(uint32_t groupId) const {
    const int index = FirstGroupOf(groupId);
    return index < 0 ? std::string() : m_groups[size_t(index)]->Name;
}

// The result points into m_groupPath, which the next call rewrites; a caller that needs it longer
// must copy it.
const char* CWatchPanelList::GetGroupPath(uint32_t groupId) {
    m_groupPath.clear();
    int index = FirstGroupOf(groupId);
    // A parent cycle in the table (outside input) must not hang the walk.
    std::unordered_set<int> seen;
    std::vector<const std::string*> names;
    // insert() reports false for a group already visited, which ends the walk. If A and B are each
    // other's parent, starting at A collects A, B and gives "B > A". Past kMaxGroupDepth the
    // topmost ancestors are missing from the path.
    while (index >= 0 && seen.insert(index).second && int(names.size()) < kMaxGroupDepth) {
        names.push_back(&m_groups[size_t(index)]->Name);
        index = ParentGroup(index);
    }
    // The names were collected from the group upwards, so they are joined from the back to put the
    // top first.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!m_groupPath.empty()) {
            m_groupPath += " > ";
        }
        m_groupPath += **it;
    }
    return m_groupPath.c_str();
}

// Parent ID 0 means the top level, so a group whose own ID is 0 would take all top groups as its
// children, and one that is its own parent would be its own child. Leaving both out keeps the tree
// walks from going round.
bool CWatchPanelList::IsWalkable(int index) const {
    const CWatchGroup& g = *m_groups[size_t(index)];
    return g.GroupId != 0 && g.GroupId != g.ParentId;
}

// As an argument -1 is the top, as a result it means no child. A caller that passes a result on
// without testing it would start over at the top.
int CWatchPanelList::FirstChildGroup(int index) const {
    if (index < -1 || index >= GetGroupCount()) {
        return -1;
    }
    const uint32_t parent = index == -1 ? 0 : m_groups[size_t(index)]->GroupId;
    if (index != -1 && !IsWalkable(index)) {
        return -1;
    }
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (m_groups[size_t(i)]->ParentId == parent && IsWalkable(i)) {
            return i;
        }
    }
    return -1;
}

// Gives -1 for a top-level group and also for one whose parent ID is not in the table. Where
// several groups share the parent's ID, the first in the table counts.
int CWatchPanelList::ParentGroup(int index) const {
    if (index < 0 || index >= GetGroupCount() || m_groups[size_t(index)]->ParentId == 0) {
        return -1;
    }
    return FirstGroupOf(m_groups[size_t(index)]->ParentId);
}

int CWatchPanelList::NextSiblingGroup(int index) const {
    if (index < 0 || index >= GetGroupCount()) {
        return -1;
    }
    const uint32_t parent = m_groups[size_t(index)]->ParentId;
    // Looks only behind index, so siblings come in table order and repeated calls come to an end.
    for (int i = index + 1; i < GetGroupCount(); ++i) {
        if (m_groups[size_t(i)]->ParentId == parent && IsWalkable(i)) {
            return i;
        }
    }
    return -1;
}

std::vector<GroupTreeNode> CWatchPanelList::GroupTree() const {
    // The walkable groups under each parent ID, in table order, gathered in
    // one pass: the walk then visits each list once instead of scanning
    // every group per node.
    std::unordered_map<uint32_t, std::vector<int>, os::KeyHash> children;
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (IsWalkable(i)) {
            children[m_groups[size_t(i)]->ParentId].push_back(i);
        }
    }
    // Each node is stored before its children. Its parent is an index into the groups, not into
    // nodes, and groups that cannot be reached from parent ID 0 do not appear.
    std::vector<GroupTreeNode> nodes;
    std::vector<char> seen(m_groups.size(), 0);
    // Each group once: two groups sharing an ID cannot lead a walk round.
    std::function<void(uint32_t, int, int)> walk = [&](uint32_t parentId, int parent, int depth) {
        const auto found = children.find(parentId);
        if (found == children.end()) {
            return;
        }
        for (const int i : found->second) {
            if (seen[size_t(i)]) {
                continue;
            }
            // Marked before going down. When two groups share ID 5, the first one visited gets all
            // the children of 5; the second finds them marked and stands without any.
            seen[size_t(i)] = 1;
            nodes.push_back(GroupTreeNode{i, parent, depth});
            // Depth starts at 0, so no node reaches kMaxGroupDepth. This also bounds the
            // recursion, whatever the table holds.
            if (depth + 1 < kMaxGroupDepth) {
                walk(m_groups[size_t(i)]->GroupId, i, depth + 1);
            }
        }
    };
    walk(0, -1, 0);
    return nodes;
}

bool CWatchPanelList::WritePanelInfo(CWatchPanel& panel) {
    const std::string path = os::JoinPath(panel.CacheFolder, kPanelInfoFile);
    const std::vector<os::ProfileSection> sections{
        {"Panel",
         {{"Name", panel.Name},
          {"HostName", panel.Host},
          {"GroupName", GetGroupName(panel.GroupId)}}},
        {"Status",
         {{"Active", panel.Responding ? "1" : "0"},
          {"CheckTime", panel.LastCheck.IsValid() ? panel.LastCheck.Format() : std::string()}}},
    };
    // The Watcher folder is emptied at every start, so a sync per panel
    // would buy nothing; the replace stays atomic for the windows reading it.
    return os::WriteProfileSections(path, sections, std::nullopt, os::WriteSync::kNoSync);
}

std::string CWatchPanelList::ReadProgramName(CWatchPanel& panel) {
    const std::string path = os::JoinPath(panel.CacheFolder, kOnAirProgramFile);
    // The fetched files come from the viewer PC: read no further than a
    // bound, whatever the fetch allowed.
    panel.ProgramName =
        Cut(os::Profile(path, os::kOutsideProfileBytes).GetString("On Air", "Program", ""),
            kMaxProgramName);
    return panel.ProgramName;
}

IKHandle CWatchPanelList::LoadCaptureImage(CWatchPanel& panel) {
    // The old image goes first and its handle is zeroed, so a capture file that is gone leaves 0
    // and not a freed handle. The new handle belongs to the panel: the next call or Clear frees
    // it, not the caller.
    if (panel.CaptureImage) {
        ImageKitFreeMemory(panel.CaptureImage);
        panel.CaptureImage = 0;
    }
    const std::string path = os::JoinPath(panel.CacheFolder, kCaptureFile);
    if (os::IsRegularFile(path)) {
        panel.CaptureImage = ImageKitFileLoad(path.c_str(), 0, 0, 0, 0, 0, 0, 0);
    }
    return panel.CaptureImage;
}

std::string CWatchPanelList::ReadPanelStatus(CWatchPanel& panel) {
    // Both are reset before anything can return, so an earlier status does not linger. LastError
    // is left as it was.
    panel.PanelStatus.clear();
    panel.Abnormal = 0;
    // One read of the file for all its sections.
    const os::Profile ini(os::JoinPath(panel.CacheFolder, kPanelStatusFile),
                          os::kOutsideProfileBytes);
    const std::string model = Cut(ini.GetString("Panel Control", "Model", ""), kMaxModel);
    // Without a model in the file, or with status reading switched off in the settings, the status
    // stays blank and the panel counts as normal.
    if (model.empty() || m_settings.Setup().GetPanelStatus == 0) {
        return panel.PanelStatus;
    }
    auto setError = [&](int id, const char* english) {
        // An error already there, such as that of a failed fetch, is kept and the new text
        // dropped; the panel is marked abnormal either way.
        if (panel.LastError.empty()) {
            panel.LastError = monitor::Text(id, english);
        }
        panel.Abnormal = 1;
    };
    const PanelStatusTextTable& table = VigiloPanelStatusTexts();
    // A viewer PC that does not use panel control is a setting, not a fault: it gets a status text
    // but no error.
    if (os::EqualsNoCaseAscii(model, "UNKNOWN")) {
        panel.PanelStatus =
            monitor::Text(1195, "The setting of viewer PC is not to use panel control.");
        return panel.PanelStatus;
    }
    if (!os::EqualsNoCaseAscii(model, "MULTI")) {
        int power = kPanelPowerUnknown;
        const int result = ReadPanelStatusTexts(table, "Panel Control", ini, panel.PanelStatus,
                                                &power, nullptr, nullptr);
        // A failed reading is reported as such before the result is looked at. Last comes a panel
        // that is neither on nor unknown, an off one for example: it is marked abnormal without an
        // error text.
        if (power == kPanelPowerError) {
            setError(1197, "Failed to get panel status.");
        } else if (result == 0) {
            setError(1186, "Found panel's abnormal status.");
        } else if (power != kPanelPowerOn && power != kPanelPowerUnknown) {
            panel.Abnormal = 1;
        }
        return panel.PanelStatus;
    }
    // The count comes from the viewer PC: a huge one must not keep the
    // painting thread reading sections that are not there.
    const int n = std::min(ini.GetInt("Panel Control", "Count", 0), kMaxStatusPanels);
    // Also keeps monitors.front() below from being called for a count of 0 or less.
    if (n <= 0) {
        return panel.PanelStatus;
    }
    bool failure = false;
    bool allClear = true;
    bool samePower = true;
    bool sameInput = true;
    bool sameSignal = true;
    const std::vector<PanelStatusMonitor> monitors = ReadPanelStatusMonitors(table, ini, n);
    const PanelStatusMonitor& first = monitors.front();
    // The reference is the first signal that is not empty, since a screen reporting none is no
    // difference. With "", "HDMI", "", "DVI" the second screen sets it, the third is passed over
    // and the fourth clears sameSignal.
    std::string refSignal = first.signal;
    for (int i = 1; i <= n; ++i) {
        const PanelStatusMonitor& m = monitors[size_t(i - 1)];
        if (i == 1) {
            panel.PanelStatus = "#1.\r\n" + m.text;
        } else {
            panel.PanelStatus += "\r\n#" + std::to_string(i) + ".\r\n" + m.text;
            samePower = samePower && m.power == first.power;
            sameInput = sameInput && m.input == first.input;
            if (refSignal.empty()) {
                refSignal = m.signal;
            } else if (!m.signal.empty() && m.signal != refSignal) {
                sameSignal = false;
            }
            if (m.power != kPanelPowerOn) {
                panel.Abnormal = 1;
            }
        }
        failure = failure || m.power == kPanelPowerError;
        allClear = allClear && m.result != 0;
    }
    // Only the first case that holds gives the error, the gravest ahead of mere differences. A
    // screen whose power cannot be read among others that are on also breaks samePower, yet 1197
    // is what gets reported.
    if (failure) {
        setError(1197, "Failed to get panel status.");
    } else if (!allClear) {
        setError(1186, "Found panel's abnormal status.");
    } else if (!samePower) {
        setError(1187, "Panels differ in power state.");
    } else if (!sameInput) {
        setError(1188, "Panels differ in input mode.");
    } else if (!sameSignal) {
        setError(1189, "Panels differ in input signal.");
    }
    return panel.PanelStatus;
}
