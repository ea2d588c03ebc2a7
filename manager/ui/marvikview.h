// CMarvikView: the main view above the panes. Its function tabs switch the
// view mode; below them, by mode, the date header of the time chart and the
// buttons for scales, displays, assignments, distribution, status checks
// and panel control, which act on the panels selected in the time chart.
#pragma once

#include <functional>
#include <map>

#include <wx/bmpbuttn.h>
#include <wx/docview.h>

#include "manager/core/mainviewrules.h"
#include "manager/ui/functiontabs.h"
#include "os/datetime.h"

class CMainFrame;
class CTimeChartPane;
class wxMenu;

class CMarvikView : public wxView, public CTabSelectListener {
public:
    CMarvikView();
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;

    int m_nViewMode = VIEWMODE_SCHEDULE;
    int m_bWatching = 0;

    void UpdateButtonStates();
    void RebuildTabs();
    void LayoutButtons();
    void OnTabSelected(int ctrlId, int mode) override;
    // A button's action, as its click runs it (139 and 140 also come from
    // the control requests).
    void PressButton(int id);
    void ShowDayInHourlyScale(const os::DateTime& day);
    void OnScaleDaily();
    void ShowPreviousDay();
    void ShowNextDay();
    // A left press in the view's window (the header's date boxes).
    void OnHeaderClick(const wxPoint& point);
    // The pointer over the view's window: the tool tip of the header box
    // under it (strings 312 to 315), none elsewhere.
    void OnHeaderMotion(const wxPoint& point);
    wxString HeaderToolTipAt(const wxPoint& point) const;

    wxWindow* Pane() const { return m_window; }
    CFunctionTabCtrl* Tabs() const { return m_wndTabs; }
    wxBitmapButton* Button(int id) const;
    // The widths the buttons take (their places' or what their labels need).
    const std::map<int, int>& ButtonWidths() const { return m_widths; }
    // The button showing the pressed look of its group; 0 for none.
    int PressedScaleButton() const { return m_pressedScale; }
    int PressedDisplayButton() const { return m_pressedDisplay; }
    int PressedWatchButton() const { return m_pressedWatch; }
    const marvik::mainview::DisplayOptions& Options() const { return m_options; }
    wxRect FirstBox() const { return m_rcFirstBox; }
    wxRect SecondBox() const { return m_rcSecondBox; }

    // The header's dialogs: a date (caption, empty for the dialog's own
    // "Date Setting"; date in and out) and the hourly interval (first and
    // end hour in and out); false when cancelled. Tests replace them.
    struct Dialogs {
        std::function<bool(const wxString& caption, os::DateTime& date)> chooseDate;
        std::function<bool(int& firstHour, int& endHour)> chooseHours;
        // The buttons' popup menus: the chosen item's identifier, or
        // wxID_NONE when none was chosen.
        std::function<int(wxMenu& menu)> choosePopupItem;
    };
    static void SetDialogs(Dialogs dialogs);

private:
    struct Bitmaps {
        wxBitmap normal, selected, disabled;
    };
    CMainFrame* Frame() const;
    CTimeChartPane* Chart() const;
    void CreateButtons();
    // The button groups of which one shows the pressed look.
    enum class Group { Scale, Display, Watch };
    void SetPressed(Group group, int pressed);
    void MoveDay(os::DateTime (*step)(const os::DateTime&));
    void ShowButtonsOfMode(int mode);
    void SetScale(int option);
    void InvalidateHeader();
    void PaintHeader(wxDC& dc);
    void ShowMenuAndPost(int id);
    void DoAction(int id);
    // The check-now button and the assign commands, handed to the chart.
    void OnCheckStatusNow();
    void OnAssignScheduleCommand();
    void OnAssignProgramCommand();
    void OnAssignTelopCommand();
    void OnCancelDistributionCommand();
    void OnClearAssignmentCommand();
    void OnExportButton();
    int PopupSelection(wxMenu& menu);

    wxWindow* m_window = nullptr;
    CFunctionTabCtrl* m_wndTabs = nullptr;
    std::map<int, wxBitmapButton*> m_buttons;
    std::map<int, Bitmaps> m_bitmaps;
    // The width each button takes: its place's, or what its label needs.
    std::map<int, int> m_widths;
    wxRect m_rcFirstBox{-1, -1, 0, 0};
    wxRect m_rcSecondBox{-1, -1, 0, 0};
    // The tool tips bound to the two boxes while they are drawn.
    wxString m_firstBoxTip, m_secondBoxTip;
    wxRect m_rcHeader;
    int m_pressedScale = marvik::mainview::IDC_SCALE_DAY60;
    int m_pressedDisplay = 0;
    int m_pressedWatch = 0;
    marvik::mainview::DisplayOptions m_options;

    wxDECLARE_DYNAMIC_CLASS(CMarvikView);
};
