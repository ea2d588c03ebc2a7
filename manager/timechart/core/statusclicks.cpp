// The clicks on the rows of the panel information view (3), the status
// monitoring list (4) and the tiles of the status thumbnails (5).
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/panelinfo.h"
#include "manager/timechart/core/statuslist.h"
#include "manager/timechart/core/timechartmodel.h"
#include "os/fileio.h"
#include "shared/dailylog.h"

namespace timechart {

// Copies the settings into a plain struct, so StatusListClick gets values and needs no access to
// the document. The pull warning limit comes from the document itself, not from the general
// settings.
StatusListSettings CTimeChartModel::StatusSettings() const {
    const CGeneralSettings& g = m_seams.doc.GeneralSettings();
    StatusListSettings s;
    s.autoCheck = g.AutoWatch;
    s.retrieveFileVersion = g.RetrieveFileVersion;
    s.retrieveProgram = g.RetrieveProgram;
    s.retrievePanelStatus = g.RetrievePanelStatus;
    s.retrievePcInfo = g.RetrievePcInfo;
    s.watchInterval = g.WatchInterval;
    s.pullWarningMinutes = m_seams.doc.PullWarningMinutes();
    return s;
}

void CTimeChartModel::OnClickPanelInfo(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    // PanelOfRow must have answered first: the cast and the dereference rely on the row existing.
    const CPanelItem& item = *m_rows.ItemAt(size_t(p.row));
    const int column = HitTestPanelInfoColumn(p.x, 0);
    if (column == 0) {
        return;  // the pane keeps its text
    }
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, PanelInfoClickText(*panel, item, column));
}

// StatusListClick decides and this method carries it out, in the order pane, popup, folder. An
// unhandled click leaves the pane as it was.
void CTimeChartModel::OnClickStatusList(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    const StatusClick click =
        StatusListClick(*panel, HitTestStatusColumn(p.x), StatusSettings(), m_seams.clock.Now());
    if (!click.handled) {
        return;
    }
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, click.status);
    // One click opens at most one popup, either the message or the PC status.
    if (click.popup == StatusClick::Window::Message) {
        ShowPopupText(Popup::Message, p, click.popupBody);
    } else if (click.popup == StatusClick::Window::PcStatus) {
        ShowPopupText(Popup::PcStatus, p, click.popupBody);
    }
    // m_openFolder is a callback that may be unset; the click then ends after the pane and the
    // popup.
    if (!click.openFolder.empty() && m_openFolder) {
        // The folder comes from the saved state: only the manager's own
        // folders are handed to the desktop.
        const std::string work = m_seams.doc.WorkFolder();
        // An empty work folder refuses every path, as there is nothing to compare with.
        if (work.empty() || !os::IsPathInsideFolder(click.openFolder, work)) {
            theLog().Error(
                "CTimeChartListCtrl::OnClickStatusList() folder outside the work "
                "folder not opened: " +
                click.openFolder);
            return;
        }
        m_openFolder(click.openFolder);
    }
}

// Always replaces the pane text, unlike the list's click, and may show several popups, one for
// each text returned, in their order.
void CTimeChartModel::OnClickStatusThumbnail(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    const ThumbnailClick click = StatusThumbnailClick(*panel, m_seams.clock.Now());
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, click.status);
    for (const std::string& text : click.popups) {
        ShowPopupText(Popup::Message, p, text);
    }
}

}  // namespace timechart
