/*
 * Supplies start-up checks over the plug-in list: an ID shared by two loaded plug-ins, and log
 * texts for those that failed.
 */
#include "pluginhost/pluginlist/pluginlist.h"

std::string CPluginList::FindDuplicateId() const {
    for (int i = 0; i < GetCount(); ++i) {
        // Starting after i avoids self-comparison; IDs A, B, B, A return A.
        for (int j = i + 1; j < GetCount(); ++j) {
            if (GetAt(i)->PluginId() == GetAt(j)->PluginId()) {
                return GetAt(i)->PluginId();
            }
        }
    }
    return std::string();
}

std::vector<std::string> CPluginList::LoadFailureLines() const {
    std::vector<std::string> lines;
    for (const auto& failure : m_plugins.LoadFailures) {
        lines.push_back("[Plugin] " + failure.path +
                        " cannot be loaded: " + PluginFailureText(failure.reason, failure.arg));
    }
    return lines;
}
