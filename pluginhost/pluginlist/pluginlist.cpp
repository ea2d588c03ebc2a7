#include "pluginhost/pluginlist/pluginlist.h"

std::string CPluginList::FindDuplicateId() const {
    for (int i = 0; i < GetCount(); ++i) {
        for (int j = i + 1; j < GetCount(); ++j) {
            if (GetAt(i)->PluginId() == GetAt(j)->PluginId()) {
                return GetAt(i)->PluginId();
            }
        }
    }
    return std::string();
}
