// The status monitor's panels and groups, read once at start from the
// manager's Hosts.csv and Groups.csv, each panel with a cache folder below
// the Watcher folder into which the watch run fetches what the viewer PC
// reports, and PanelInfo.ini written after each check.
//
// The panel lock ("Global\Quovex Panel DB Lock") guards every status field
// of every panel (the block marked below), the writing of PanelInfo.ini and
// the load. Identity fields do not change after the load and are read
// without it. The acquiring and marked flags are atomic: the dialogs change
// them while a run may read them.
//
//   CWatchPanelList list(settings, plugins, prompt);
//   list.Lock(); list.Load(watcherFolder); list.Unlock();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "imagekit/imagekit.h"
#include "os/datetime.h"
#include "os/keyhash.h"
#include "os/named_mutex.h"

class CPluginList;
class CWatchSettings;
namespace prompt {
class Prompt;
}

class CWatchGroup {
public:
    uint32_t GroupId = 0;
    std::string Name;
    uint32_t ParentId = 0;  // 0: top level
};

class CWatchPanel {
public:
    // Identity, from the panel table.
    uint32_t GroupId = 0;  // 0: no group
    // The list's index of the group (the first with GroupId), -1 for none:
    // a power command names the group of every panel it is for without a
    // lookup each.
    int GroupIndex = -1;
    std::string Name;
    std::string Host;
    std::string MacAddress;
    std::string FtpUser;
    std::string FtpPassword;
    int FtpPort = 0;
    int Next = 0;  // the record's integer after the FTP port, passed on
    std::string PluginId;
    std::string PluginText;  // the record's text after the plug-in ID
    std::string CacheFolder;
    // "<plug-in ID>:<text after it>", as power commands send it.
    std::string TerminalKind() const { return PluginId + ":" + PluginText; }

    std::atomic<int> Acquiring{1};  // 0: left out of acquisition (out of control)
    std::atomic<int> Marked{0};     // 1: take part in the run being started

    // Status, under the panel lock.
    int Reload = 1;          // the cache files changed: the view re-reads them
    os::DateTime LastCheck;  // invalid until the first check
    int Responding = 0;
    IKHandle CaptureImage = 0;
    std::string ProgramName;
    std::string PanelStatus;
    std::string LastError;
    int Abnormal = 0;
};

// One group of the tree as a walk from the top level reaches it.
struct GroupTreeNode {
    int index = -1;   // into the group list
    int parent = -1;  // index of the parent node's group; -1 at the top level
    int depth = 0;
};

// The texts of PanelStatus.ini's monitor sections as the status monitor
// shows them.
struct PanelStatusTextTable;
const PanelStatusTextTable& VigiloPanelStatusTexts();

class CWatchPanelList {
public:
    CWatchPanelList(const CWatchSettings& settings, const CPluginList& plugins,
                    prompt::Prompt& prompt);
    ~CWatchPanelList();
    CWatchPanelList(const CWatchPanelList&) = delete;
    CWatchPanelList& operator=(const CWatchPanelList&) = delete;

    void Lock();
    // Lock with a limit, for the UI thread: false (nothing held) when the
    // lock was not had within timeoutMs.
    bool TryLock(int timeoutMs);
    // How long the UI thread waits: the watch worker holds the lock only for
    // short updates.
    static constexpr int kUiLockWaitMs = 500;
    void Unlock();

    // Reads the tables and makes each panel's cache folder in
    // watcherFolder. Returns the number of panels kept. Panels of plug-ins
    // that are not loaded are left out, with message 1181 once.
    int Load(const std::string& watcherFolder);
    // Frees the capture images and forgets every panel and group.
    void Clear();

    int GetPanelCount() const { return int(m_panels.size()); }
    CWatchPanel* GetPanel(int index) const;
    int GetGroupCount() const { return int(m_groups.size()); }
    const CWatchGroup* GetGroup(int index) const;

    std::string GetGroupName(uint32_t groupId) const;
    // "Outer > Middle > Own"; the walk stops at the top level, at a parent
    // that is not found and at a group seen before.
    const char* GetGroupPath(uint32_t groupId);
    int FirstChildGroup(int index) const;
    int ParentGroup(int index) const;
    int NextSiblingGroup(int index) const;
    // The groups reachable from the top level, depth first in table order,
    // each once, at most kMaxGroupDepth deep: what a tree of groups shows.
    std::vector<GroupTreeNode> GroupTree() const;
    static constexpr int kMaxGroupDepth = 64;

    // The cache files of one panel. Callers hold the lock.
    bool WritePanelInfo(CWatchPanel& panel);
    std::string ReadProgramName(CWatchPanel& panel);
    IKHandle LoadCaptureImage(CWatchPanel& panel);
    std::string ReadPanelStatus(CWatchPanel& panel);

    static constexpr const char* kPanelLockName = "Global\\Quovex Panel DB Lock";
    static constexpr const char* kPanelInfoFile = "PanelInfo.ini";
    static constexpr const char* kOnAirProgramFile = "OnAirProgram.ini";
    static constexpr const char* kCaptureFile = "Capture.jpg";
    static constexpr const char* kPanelStatusFile = "PanelStatus.ini";

private:
    // A group that a walk may enter: ID not 0 and not its own parent.
    bool IsWalkable(int index) const;
    // The index of the first group with the ID, or -1.
    int FirstGroupOf(uint32_t groupId) const;

    const CWatchSettings& m_settings;
    const CPluginList& m_plugins;
    prompt::Prompt& m_prompt;
    std::vector<std::unique_ptr<CWatchPanel>> m_panels;
    std::vector<std::unique_ptr<CWatchGroup>> m_groups;
    // The first group of each ID, built with the group list: every row of
    // a dialog and every power record names its group.
    std::unordered_map<uint32_t, int, os::KeyHash> m_firstGroupOf;
    std::string m_groupPath;
    os::NamedMutex m_mutex;
    int m_lockCount = 0;
};

// The folder name of a host below the Watcher folder: cut to 259
// characters, the characters a file name cannot hold turned into '_';
// never "." or "..".
std::string CacheFolderName(const std::string& host);
