/*
 * Forwards the chart's requests to the document model, the viewer database reader and the process
 * and desktop helpers. A null panel, a null item or an index past the end is answered here with
 * null, 0 or default capabilities, before the model is asked. Plug-ins are numbered by their place
 * in the model's lists, counted from one so that 0 can mean none. Database times arrive as six
 * integers and become a date once the lookup has succeeded. Opening a path reports its failure
 * later, through a callback.
 */
#include "manager/timechart/core/seams.h"

#include "manager/core/marvikdocmodel.h"
#include "shared/runprocess.h"

namespace timechart {

size_t ModelDocumentOps::PanelCount() const {
    return m_model.GetPanelCount();
}

CPanelStatus* ModelDocumentOps::PanelAt(size_t index) const {
    return index < m_model.GetPanelCount() ? m_model.GetPanel(index) : nullptr;
}

CPanelStatus* ModelDocumentOps::FindPanel(CPanelItem* item) {
    return item ? m_model.FindPanel(item->HostKey, item) : nullptr;
}

XmlPluginCapabilities ModelDocumentOps::Capabilities(const CPanelStatus* panel) const {
    return panel ? m_model.CapabilitiesOf(panel->XmlPlugin) : XmlPluginCapabilities{};
}

std::array<int, 3> ModelDocumentOps::PluginCounts() const {
    return {m_model.BuiltInPlugins.GetCount(), m_model.XmlPlugins.GetCount(),
            m_model.FullPlugins.GetCount()};
}

namespace {
// The one-based place of a plug-in in its list, 0 when it is not there.
template <typename List, typename T>
int PlaceIn(const List& list, const T* plugin) {
    // Answered before the search, so a panel without this kind of plug-in can never match a list
    // entry.
    if (!plugin) {
        return 0;
    }
    // Plug-ins are matched by address, not by content: the second entry of the list gives 2.
    for (int n = 1; n <= list.GetCount(); ++n) {
        if (list.GetAtOneBased(n) == plugin) {
            return n;
        }
    }
    return 0;
}
}  // namespace

int ModelDocumentOps::PullNumber(const CPanelStatus* panel) const {
    return panel ? PlaceIn(m_model.BuiltInPlugins, panel->PullPlugin) : 0;
}
int ModelDocumentOps::XmlNumber(const CPanelStatus* panel) const {
    return panel ? PlaceIn(m_model.XmlPlugins, panel->XmlPlugin) : 0;
}
int ModelDocumentOps::FullNumber(const CPanelStatus* panel) const {
    return panel ? PlaceIn(m_model.FullPlugins, panel->FullPlugin) : 0;
}

int ModelDocumentOps::ReloadScheduleInfo(const std::string& path) {
    return m_model.ReloadScheduleInfo(path);
}

CScheduleInfo* ModelDocumentOps::FindScheduleInfo(const std::string& path) const {
    return m_model.FindScheduleInfo(path);
}

CTimetableInfo* ModelDocumentOps::GetTimetableAt(const std::string& schedulePath,
                                                 const os::DateTime& date) {
    return m_model.GetTimetableAt(schedulePath, date);
}

std::string ModelDocumentOps::ViewerInfoDbPath() const {
    return m_model.ViewerInfoDbPath();
}

int ModelDocumentOps::PullWarningMinutes() const {
    return m_model.PullWarningValue;
}

const CGeneralSettings& ModelDocumentOps::GeneralSettings() const {
    return m_model.GeneralSettings;
}

std::string ModelDocumentOps::WorkFolder() const {
    return m_model.WorkFolder();
}

void ModelDocumentOps::ReloadAllScheduleInfos() {
    m_model.ReloadAllScheduleInfos();
}

void ModelDocumentOps::ReloadAllTimetableInfos() {
    m_model.ReloadAllTimetableInfos();
}

void ModelDocumentOps::DropMissingAssignments() {
    m_model.DropMissingAssignments();
}

bool SqliteViewerInfo::GetIPAddress(const std::string& viewerId, std::array<int, 4>& octets,
                                    os::DateTime& updated) {
    // Year, month, day, hour, minute and second, in the order the date's constructor takes them.
    // On failure `updated` keeps the caller's value.
    int t[6] = {};
    if (!m_reader.GetIPAddress(viewerId, octets.data(), t)) {
        return false;
    }
    updated = os::DateTime(t[0], t[1], t[2], t[3], t[4], t[5]);
    return true;
}

bool SqliteViewerInfo::GetNextAccessTime(const std::string& viewerId, os::DateTime& next,
                                         int& clockOffsetMinutes) {
    int t[6] = {};
    if (!m_reader.GetNextAccessTime(viewerId, t, clockOffsetMinutes)) {
        return false;
    }
    next = os::DateTime(t[0], t[1], t[2], t[3], t[4], t[5]);
    return true;
}

bool ProcessLauncher::Spawn(const std::vector<std::string>& argv) {
    return !argv.empty() && RunProcess(argv, false);
}

// True means that the opener was asked, not that the file opened; an empty path is refused without
// asking.
bool ProcessLauncher::Open(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // The path and the callback are captured by copy because the opener can outlive this call. An
    // `openFailed` set afterwards does not reach an opener already started.
    OpenWithDesktop(
        path, [path, failed = openFailed](const std::string& reason, const std::string& subject) {
            prompt::Request failure{0, "%s cannot be opened.", {path}};
            if (subject == path) {
                // A reason that names the file says it all, the reason first
                // and the path once: a pane too short for the line cuts the
                // path's middle, not why.
                failure = prompt::Request{0, reason, {path}};
            } else {
                // The subject is something other than the path, so the general message stays and
                // the reason is added with its own argument.
                failure.reason = reason;
                failure.reasonArgs = {subject};
            }
            if (failed) {
                failed(failure);
            }
        });
    return true;
}

}  // namespace timechart
