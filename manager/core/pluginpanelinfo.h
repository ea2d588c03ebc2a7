// CPluginPanelInfo: the PluginPanelInfo a plug-in is told about one of its
// panels (name, host key, group ID, the two custom texts), made from the
// panel's tree item. The texts live as long as the object.
#pragma once

#include <string>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "plugin/pluginapi.h"

class CPluginPanelInfo {
public:
    explicit CPluginPanelInfo(const CPanelStatus& panel) : m_hostKey(panel.HostKey) {
        if (const CPanelItem* item = panel.Item()) {
            m_name = item->Name;
            m_custom1 = item->Custom1;
            m_custom2 = item->Custom2;
            m_info.GroupId = item->GroupId;
        }
        m_info.Name = m_name.c_str();
        m_info.HostKey = m_hostKey.c_str();
        m_info.Custom1 = m_custom1.c_str();
        m_info.Custom2 = m_custom2.c_str();
    }
    CPluginPanelInfo(const CPluginPanelInfo&) = delete;
    CPluginPanelInfo& operator=(const CPluginPanelInfo&) = delete;

    const PluginPanelInfo* Get() const { return &m_info; }

private:
    std::string m_name;
    std::string m_hostKey;
    std::string m_custom1;
    std::string m_custom2;
    PluginPanelInfo m_info{};
};
