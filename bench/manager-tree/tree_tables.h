// Group and panel tables of the size the tree benchmarks ask for: 500
// groups (50 top-level groups of 9 sub-groups each) and the panels spread
// over them, names out of table order so that the sort has work to do.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"

namespace treebench {

constexpr int kTopGroups = 50;
constexpr int kSubGroups = 9;  // per top-level group: 500 groups in all

struct Tables {
    std::string groups;
    std::string hosts;
    uint32_t bigGroup = 0;  // holds `bigGroupPanels` panels and nothing else
};

// Groups.csv and Hosts.csv in the folder (made when missing) of `panels` panels spread over the 500
// groups; with bigGroupPanels, that many of them stand in one sub-group alone.
inline Tables WriteTables(const std::string& folder, int panels, int bigGroupPanels = 0) {
    CreateFolderPath(folder);
    Tables t{os::JoinPath(folder, "Groups.csv"), os::JoinPath(folder, "Hosts.csv")};
    QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    std::vector<uint32_t> ids;
    for (int i = 0; i < kTopGroups; ++i) {
        QVXDB_GROUP_DATA top{};
        std::snprintf(top.Name, sizeof top.Name, "Region %02d", (i * 37) % kTopGroups);
        QVXDB_InsertGroup(g, -1, &top);
        ids.push_back(top.GroupId);
        for (int j = 0; j < kSubGroups; ++j) {
            QVXDB_GROUP_DATA sub{};
            sub.ParentId = top.GroupId;
            std::snprintf(sub.Name, sizeof sub.Name, "Site %02d-%d", i, (j * 5) % kSubGroups);
            QVXDB_InsertGroup(g, -1, &sub);
            ids.push_back(sub.GroupId);
        }
    }
    QVXDB_SaveGroupTable(g, t.groups.c_str());
    QVXDB_CloseGroupTable(g);
    t.bigGroup = bigGroupPanels ? ids[1] : 0;
    QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < panels; ++i) {
        QVXDB_HOST_DATA host{};
        host.GroupId = i < bigGroupPanels ? t.bigGroup : ids[2 + size_t(i) % (ids.size() - 2)];
        // Names out of table order, so the sort has work to do.
        std::snprintf(host.Name, sizeof host.Name, "Panel %05d", (i * 7919) % panels);
        std::snprintf(host.HostKey, sizeof host.HostKey, "PANEL%05d", i);
        QVXDB_InsertHost(h, -1, &host);
    }
    QVXDB_SaveHostTable(h, t.hosts.c_str());
    QVXDB_CloseHostTable(h);
    return t;
}

}  // namespace treebench
