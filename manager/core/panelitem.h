// CPanelItem: the record behind every item of the panel trees (groups and
// panels), filled from the database's panel and group records. Owned by the
// tree that shows it. An item and its CPanelStatus name each other by serial
// number: the item holds its record's (StatusSerial, resolved through the
// document model), the record its item's (CPanelStatus::ItemSerial, resolved
// through FromSerial), so either side may go first and the other finds it
// gone instead of following a freed address.
#pragma once

#include <cstdint>
#include <string>

#include "os/datetime.h"

constexpr int PANEL_ITEM_PANEL = 0;
constexpr int PANEL_ITEM_GROUP = 1;

class CPanelItem {
public:
    CPanelItem();
    ~CPanelItem();
    // An item is known by its serial, so it is never copied.
    CPanelItem(const CPanelItem&) = delete;
    CPanelItem& operator=(const CPanelItem&) = delete;

    bool IsGroup() const { return Kind == PANEL_ITEM_GROUP; }
    // A number no other item of this process ever carries; never 0.
    uint64_t Serial() const { return m_serial; }
    // The item with that serial while it lives, else null (also for 0).
    static CPanelItem* FromSerial(uint64_t serial);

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

private:
    uint64_t m_serial;
};
