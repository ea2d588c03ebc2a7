// CPanelItem: the record behind every item of the panel trees (groups and
// panels), filled from the database's panel and group records. Owned by the
// tree that shows it; the document model names each panel item's CPanelStatus
// by its serial (StatusSerial, resolved through the document) and never keeps
// an item across a rebuild of its panel records.
#pragma once

#include <cstdint>
#include <string>

#include "os/datetime.h"

constexpr int PANEL_ITEM_PANEL = 0;
constexpr int PANEL_ITEM_GROUP = 1;

class CPanelItem {
public:
    bool IsGroup() const { return Kind == PANEL_ITEM_GROUP; }

    int Kind = PANEL_ITEM_PANEL;
    uint32_t GroupId = 0;   // group: its own ID; panel: its group's ID (0 = top level)
    uint32_t ParentId = 0;  // group: parent group ID (0 = top level); panel: 0
    std::string Name;
    std::string HostKey;
    std::string MacAddress;
    std::string FtpUser;
    std::string FtpPassword;
    int FtpPort = 0;
    int PowerControl = 0;
    os::DateTime PowerOnTime;
    os::DateTime PowerOffTime;
    std::string Comment1;
    std::string Comment2;
    std::string Comment3;
    std::string GroupPath;
    uint64_t StatusSerial = 0;  // its record's CPanelStatus::Serial(), set by the document
    std::string PluginId;
    std::string Custom1;
    std::string Custom2;
    int ClockSync = 0;
    os::DateTime ClockSyncTime;
};
