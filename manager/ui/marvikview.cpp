/*
 * Runs the manager's main view: a row of function tabs, the buttons below it and, in the schedule
 * modes, two painted boxes for the dates or hours shown. OnCreate builds these parts and makes the
 * view the tabs' listener. From then on OnTabSelected sets the view mode, which decides the
 * buttons shown, their places and whether the header is painted. PressButton turns a click into a
 * change of the chart's state, a message posted to the chart or a command on its model. Painting
 * records the box rectangles that clicks and tool tips are tested against. Header dialogs and
 * popup menus go through one replaceable set of functions.
 */
#include "manager/ui/marvikview.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/datectrl.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/requests.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/progressmenus.h"
#include "manager/timechart/core/timechartmodel.h"
#include "manager/timechart/ui/timespandialog.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/fittext.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/panes.h"
#include "manager/ui/uitexts.h"
#include "oswx/popupmenu.h"
#include "shared/dailylog.h"
#include "shared/prompt.h"

using namespace marvik::mainview;

namespace {

// OnTabSelected compares the sender with this id and changes the mode for no other control.
constexpr int kTabsId = 175;
// Also the top of the painted header, which begins right below the tabs.
constexpr int kTabsHeight = 37;
const wxColour kBackground(49, 49, 49);

// The panel control menu (7011) and its video input sub-menu.
constexpr int ID_VIEWER_PC_ON = 32896;
constexpr int ID_VIEWER_PC_OFF = 32897;
constexpr int ID_VIEWER_PC_RESTART = 32893;
constexpr int ID_VIEWER_SET_CLOCK = 32922;
constexpr int ID_MONITOR_ON = 32894;
constexpr int ID_MONITOR_OFF = 32895;
constexpr int ID_PROGRAM_PAUSE = 32958;
constexpr int ID_PROGRAM_RESTART = 32959;
constexpr int ID_INPUT1 = 32899;   // INPUT1 to INPUT9 follow each other
constexpr int ID_INPUT10 = 32923;  // and INPUT10 to INPUT15
constexpr int ID_INPUT_TV = 32919;
// The export button's menu (7010).
constexpr int ID_EXPORT_AS_XML = 32871;
constexpr int ID_EXPORT_AS_HTML = 32872;

// The English text is both the key of the translation and what is shown when there is none. It is
// read as UTF-8, since some labels hold a character outside ASCII, such as the multiplication
// sign.
wxString Tr(const char* english) {
    return wxGetTranslation(wxString::FromUTF8(english));
}

// What a button's face shows: the scale and display choices a short mark
// of their own (their tool tips are alike), the others their tool tip.
wxString FaceLabel(int id, const wxString& tip) {
    switch (id) {
        case IDC_SCALE_DAY60:
            return Tr("Day \u00d71");
        case IDC_SCALE_DAY120:
            return Tr("Day \u00d72");
        case IDC_SCALE_HOUR1000:
            return Tr("Hour \u00d71");
        case IDC_SCALE_HOUR2000:
            return Tr("Hour \u00d72");
        case IDC_SCALE_HOUR4000:
            return Tr("Hour \u00d74");
        case IDC_DISPLAY_LIST:
            return Tr("List");
        // i18n-hint: the face of the large-thumbnail button (Large)
        case IDC_THUMBNAIL_LARGE:
            return Tr("L");
        // i18n-hint: the face of the medium-thumbnail button (Medium)
        case IDC_THUMBNAIL_MEDIUM:
            return Tr("M");
        // i18n-hint: the face of the small-thumbnail button (Small)
        case IDC_THUMBNAIL_SMALL:
            return Tr("S");
        default:
            return tip;
    }
}

// One set for the whole process, shared by the views. A member left empty stands for the built-in
// dialog or menu, so each user of the set tests its member before calling it.
CMarvikView::Dialogs& HeaderDialogs() {
    static CMarvikView::Dialogs dialogs;
    return dialogs;
}

bool ChooseDateInDialog(const wxString& caption, os::DateTime& date) {
    CDateDialog dialog(wxTheApp->GetTopWindow(), caption);
    // wx counts months from 0 and os::DateTime from 1: March goes in as 2 and comes back as 3
    // below. The date is rebuilt from year, month and day alone, so a time of day in the old value
    // is dropped.
    dialog.m_dtDate = wxDateTime(date.Day(), wxDateTime::Month(date.Month() - 1), date.Year());
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    const wxDateTime chosen = dialog.m_dtDate;
    date = os::DateTime(chosen.GetYear(), int(chosen.GetMonth()) + 1, chosen.GetDay());
    return true;
}

// The display interval dialog; it refuses a start not before the end
// itself and stays open.
bool ChooseHoursInDialog(prompt::Prompt& prompt, int& first, int& last) {
    CTimeSpanDialog dialog(wxTheApp->GetTopWindow(), prompt);
    // The hours are both input and output: the dialog opens on the present ones, and after a
    // cancel the caller's values are unchanged.
    dialog.m_startHour = first;
    dialog.m_endHour = last;
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    first = dialog.m_startHour;
    last = dialog.m_endHour;
    return true;
}

wxRect ToWx(const Rect& r) {
    return wxRect(r.x, r.y, r.width, r.height);
}

// The view's own window: paints the header and takes its clicks.
class CMainViewWindow : public wxWindow {
public:
    CMainViewWindow(wxWindow* parent, CMarvikView* view)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 70)), m_view(view) {
        // The buffered paint context used below requires this style; it also keeps wx from erasing
        // the background first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            m_view->OnDraw(&dc);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            m_view->OnHeaderClick(event.GetPosition());
            // Skipped so that wx still does its own part of the click, such as giving the window
            // the focus.
            event.Skip();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            m_view->OnHeaderMotion(event.GetPosition());
            event.Skip();
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            // A size event that arrives before CreateButtons has run finds an empty button map and
            // moves nothing.
            m_view->LayoutButtons();
            event.Skip();
        });
    }

private:
    // Not owned: the view makes this window and has to outlive the events it receives.
    CMarvikView* m_view;
};

// One entry of the panel control or file retrieval menu, with the message parameters to post when
// it is chosen.
struct MenuItem {
    int command;
    const char* text;
    // Carries the input number for the video sources, such as 12 for INPUT12; the entries of the
    // two fixed tables leave it 0.
    long wParam;
    long lParam;
    // The code whose support greys the item: a viewer that cannot be
    // watched cannot have its clock set either.
    int greyCode;
};

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CMarvikView, wxView);

CMarvikView::CMarvikView() = default;

// Replaces the whole set at once, so a member the caller leaves empty goes back to the built-in
// dialog or menu.
void CMarvikView::SetDialogs(Dialogs dialogs) {
    HeaderDialogs() = std::move(dialogs);
}

CMainFrame* CMarvikView::Frame() const {
    return wxDynamicCast(GetFrame(), CMainFrame);
}

// Null while the view has no frame or the frame no chart. The painting and event methods test for
// that and return early.
CTimeChartPane* CMarvikView::Chart() const {
    CMainFrame* frame = Frame();
    return frame ? frame->Chart() : nullptr;
}

wxBitmapButton* CMarvikView::Button(int id) const {
    // Looked up with find, because operator[] would add a null pointer for an unknown id, and the
    // loops over m_buttons use each pointer untested.
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

bool CMarvikView::OnCreate(wxDocument* doc, long) {
    // The application has to make the main frame its top window before it creates the view;
    // otherwise the cast gives null and the creation fails.
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame);
    if (!frame) {
        return false;
    }
    SetDocument(doc);
    SetFrame(frame);
    wxWindow* pane = frame->MainViewPane();
    // The pane is the parent and so deletes this window; the buttons and the tabs are in turn
    // children of this window.
    m_window = new CMainViewWindow(pane, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_window, 1, wxEXPAND);
    pane->SetSizer(sizer);
    CreateButtons();
    m_wndTabs = new CFunctionTabCtrl(m_window, kTabsId, wxPoint(0, 0), wxSize(2000, kTabsHeight));
    if (auto* marvikDoc = wxDynamicCast(doc, CMarvikDoc)) {
        marvikDoc->Model().LoadTabCsv();
    }
    m_wndTabs->SetCtrlId(kTabsId);
    // Set after the buttons exist, since a selection reported to the view shows, places and
    // enables them. The control is still empty here: RebuildTabs fills it.
    m_wndTabs->m_pListener = this;
    frame->SetMainView(this);
    pane->Layout();
    return true;
}

// Makes each button of the table once, with the faces it needs for its states, and records its
// widget, bitmaps and width under its id. Changing the mode later shows, hides and moves these
// same buttons and creates no new ones.
void CMarvikView::CreateButtons() {
    static const std::initializer_list<int> kHidden = {
        IDC_THUMBNAIL_LARGE, IDC_THUMBNAIL_MEDIUM, IDC_THUMBNAIL_SMALL,  IDC_ASSIGN_PROGRAM,
        IDC_ASSIGN_TELOP,    IDC_ASSIGN_UPDATER,   IDC_CANCEL_WAITING,   IDC_REDISTRIBUTE,
        IDC_WATCH_START,     IDC_WATCH_STOP,       IDC_CHECK_NOW,        IDC_DISPLAY_LIST,
        IDC_PANEL_CONTROL,   IDC_RETRIEVE_FILES,   IDC_RETRIEVE_SCHEDULE};
    for (const marvik::mainview::Button& b : Buttons()) {
        // A button without a place in the panel information mode gets a provisional one of 67 by
        // 28; LayoutButtons moves it when a mode that places it is selected.
        const Rect r = ButtonRect(b.id, VIEWMODE_PANEL_INFO).value_or(Rect{0, 41, 67, 28});
        const wxString tip = Tr(b.tip);
        const wxString label = FaceLabel(b.id, tip);
        // A label its place cannot show whole widens the button.
        m_widths[b.id] = marvik::ButtonWidthFor(label, wxSize(r.width, r.height));
        const wxSize size(m_widths[b.id], r.height);
        Bitmaps bitmaps{marvik::ButtonFace(label, size, marvik::FACE_NORMAL, kBackground),
                        marvik::ButtonFace(label, size, marvik::FACE_SELECTED, kBackground),
                        marvik::ButtonFace(label, size, marvik::FACE_DISABLED, kBackground)};
        auto* button = new wxBitmapButton(m_window, b.id, bitmaps.normal, wxPoint(r.x, r.y), size,
                                          wxBORDER_NONE);
        button->SetBitmapPressed(bitmaps.selected);
        button->SetBitmapDisabled(bitmaps.disabled);
        button->SetToolTip(tip);
        // All buttons share one handler and are told apart by the id in the event.
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { PressButton(event.GetId()); });
        m_buttons[b.id] = button;
        m_bitmaps[b.id] = bitmaps;
    }
    for (int id : kHidden) {
        // Each id listed in kHidden has to be in the button table as well: operator[] would
        // otherwise add a null pointer, and Hide would be called on it.
        m_buttons[id]->Hide();
    }
    SetPressed(Group::Scale, IDC_SCALE_DAY60);
}

// Makes one button of a group look pressed and the others released by swapping their normal
// bitmaps. It changes the look and the remembered id, not the chart: callers set the scale or the
// watching themselves. An id outside the group would leave all its buttons released.
void CMarvikView::SetPressed(Group group, int pressed) {
    static const std::vector<int> kScale = {IDC_SCALE_DAY60, IDC_SCALE_DAY120, IDC_SCALE_HOUR1000,
                                            IDC_SCALE_HOUR2000, IDC_SCALE_HOUR4000};
    static const std::vector<int> kDisplay = {IDC_DISPLAY_LIST, IDC_THUMBNAIL_LARGE,
                                              IDC_THUMBNAIL_MEDIUM, IDC_THUMBNAIL_SMALL};
    static const std::vector<int> kWatch = {IDC_WATCH_START, IDC_WATCH_STOP};
    // Watch is the starting choice, so its case below has only the id to record.
    const std::vector<int>* ids = &kWatch;
    switch (group) {
        case Group::Scale:
            ids = &kScale;
            m_pressedScale = pressed;
            break;
        case Group::Display:
            ids = &kDisplay;
            m_pressedDisplay = pressed;
            break;
        case Group::Watch:
            m_pressedWatch = pressed;
            break;
    }
    for (int id : *ids) {
        if (wxBitmapButton* button = Button(id)) {
            button->SetBitmapLabel(id == pressed ? m_bitmaps[id].selected : m_bitmaps[id].normal);
        }
    }
}

void CMarvikView::OnDraw(wxDC* dc) {
    // Without the child window there is nothing to paint for, and the context is left alone.
    if (!m_window) {
        return;
    }
    dc->SetBackground(wxBrush(kBackground));
    dc->Clear();
    // A rectangle of no size contains no point. In a mode without a header the boxes therefore
    // take no clicks and give no tool tip, rather than answering where they were last painted.
    m_rcFirstBox = wxRect(-1, -1, 0, 0);
    m_rcSecondBox = wxRect(-1, -1, 0, 0);
    m_firstBoxTip.clear();
    m_secondBoxTip.clear();
    if (GetDocument() &&
        (m_nViewMode == VIEWMODE_SCHEDULE || m_nViewMode == VIEWMODE_PANEL_SCHEDULE)) {
        PaintHeader(*dc);
    }
}

void CMarvikView::PaintHeader(wxDC& dc) {
    CTimeChartPane* chart = Chart();
    if (!chart) {
        return;
    }
    const timechart::ChartState& s = chart->ChartModel().State();
    // The header starts at 37, below the tabs, and is 33 high, so it ends at 70, the height the
    // window is created with.
    m_rcHeader = wxRect(0, kTabsHeight, 450, 33);
    const int x = m_rcHeader.x, y = m_rcHeader.y;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    dc.SetFont(font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    auto dateText = [](const os::DateTime& d) {
        return marvik::HeaderDateText(d.Year(), d.Month(), d.Day());
    };
    // Paints a white box with its text and a small calendar beside it, and returns the area that
    // takes clicks. For the first box, at 11, the white part covers 11 to 119 and the calendar 120
    // to 145.
    auto box = [&](int left, const wxString& text) {
        const wxRect r(x + left, y + 4, 109, 26);
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(r);
        dc.SetTextForeground(*wxBLACK);
        // A longer date (the Japanese one) takes a smaller font, not an ellipsis.
        wxFont fitted = font;
        // Takes off one point at a time until the text fits into 105 pixels, the box less 4, or
        // the smallest allowed size is reached.
        while (dc.GetTextExtent(text).x > r.width - 4 &&
               fitted.GetPointSize() > marvik::kMinLabelPoints) {
            fitted.SetPointSize(fitted.GetPointSize() - 1);
            dc.SetFont(fitted);
        }
        // A text still too wide at the smallest size is cut with an ellipsis here.
        dc.DrawLabel(wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, r.width), r, wxALIGN_CENTER);
        // Put back so that the next box starts from the full size again.
        dc.SetFont(font);
        // The calendar icon beside the box.
        const wxRect icon(r.GetRight() + 1, y + 4, 26, 26);
        dc.SetBrush(wxBrush(wxColour(200, 60, 60)));
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(icon.x + 3, icon.y + 4, 20, 19);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(icon.x + 5, icon.y + 10, 16, 11);
        // The width is 109 + 26 = 135, so a click on the calendar counts as a click on its box.
        return wxRect(r.x, r.y, r.width + 26, r.height);
    };
    if (s.scaleType == timechart::SCALE_DAILY) {
        m_firstBoxTip = Tr("Change display area(Start date)");
        m_secondBoxTip = Tr("Change display area(End date)");
        // In the daily scale the boxes are the two ends of the range; in the hourly scales below
        // they are the day and its hours. OnHeaderClick makes the same distinction by the same
        // field.
        m_rcFirstBox = box(11, dateText(s.RangeStart()));
        dc.SetTextForeground(*wxWHITE);
        dc.DrawLabel(Tr("~"), wxRect(x + 155, y + 4, 54, 26), wxALIGN_CENTER);
        m_rcSecondBox = box(185, dateText(s.RangeEnd()));
        dc.SetTextForeground(*wxWHITE);
        dc.DrawLabel(Tr(" "), wxRect(x + 329, y + 4, 41, 26), wxALIGN_CENTER);
    } else {
        m_firstBoxTip = Tr("Change display area(Date)");
        m_secondBoxTip = Tr("Change display area(Time range)");
        m_rcFirstBox = box(11, dateText(s.CurrentDate()));
        // The minutes are fixed text in the pattern: just the hours come from the state, so hours
        // 9 and 18 show a span from 9:00 to 18:00.
        m_rcSecondBox = box(185, wxString::FromUTF8(prompt::FormatText(
                                     Tr("%2d:00 ~ %2d:00").utf8_string(),
                                     {std::to_string(s.startHour), std::to_string(s.endHour)})));
    }
}

// Finds the box under the point, asks for a new date or hours, and writes them into the chart's
// state. Nothing is written before the dialog has been accepted, so a cancel leaves the chart as
// it was.
void CMarvikView::OnHeaderClick(const wxPoint& point) {
    if (m_nViewMode != VIEWMODE_SCHEDULE && m_nViewMode != VIEWMODE_PANEL_SCHEDULE) {
        return;
    }
    CTimeChartPane* chart = Chart();
    if (!chart) {
        return;
    }
    Dialogs& dialogs = HeaderDialogs();
    auto chooseDate = dialogs.chooseDate ? dialogs.chooseDate : ChooseDateInDialog;
    auto chooseHours = dialogs.chooseHours;
    // Made here and not as a free function like the date chooser, because the built-in dialog
    // needs the prompt of this view's document.
    if (!chooseHours) {
        chooseHours = [this](int& firstHour, int& endHour) {
            return ChooseHoursInDialog(Frame()->Doc()->Model().Prompt(), firstHour, endHour);
        };
    }
    timechart::ChartState& s = chart->ChartModel().State();
    // The rectangles are those of the last painting, so the click is judged against what is on the
    // screen.
    const bool first = m_rcFirstBox.Contains(point);
    const bool second = !first && m_rcSecondBox.Contains(point);
    if (!first && !second) {
        return;
    }
    if (s.scaleType == timechart::SCALE_DAILY) {
        // A copy is edited; the state's own ends are still needed below to work out the new range.
        os::DateTime date = first ? s.RangeStart() : s.RangeEnd();
        if (!chooseDate(first ? Tr("Set start date") : Tr("Set end date"), date)) {
            return;
        }
        // The helpers get the old range with the new date and answer a whole range, so both ends
        // are written back even though one was chosen.
        const DateRange range = first ? ChooseStart({s.RangeStart(), s.RangeEnd()}, date)
                                      : ChooseEnd({s.RangeStart(), s.RangeEnd()}, date);
        s.SetRangeStart(range.start);
        s.SetRangeEnd(range.end);
        // Worked out against the new range, so it has to follow the choice of both ends.
        s.SetCurrentDate(CurrentInRange(s.CurrentDate(), range));
        // The range decides which day columns there are, so they are built anew.
        chart->RebuildColumns();
    } else if (first) {
        os::DateTime date = s.CurrentDate();
        // The dialog's own caption: the box's tool tip is no title.
        if (!chooseDate(wxString(), date)) {
            return;
        }
        s.SetCurrentDate(date);
        // Another day keeps the same hour columns, so a repaint is enough; the new hours in the
        // branch below need the columns rebuilt.
        chart->RepaintChart();
    } else {
        int firstHour = s.startHour, endHour = s.endHour;
        if (!chooseHours(firstHour, endHour)) {
            return;
        }
        s.startHour = firstHour;
        s.endHour = endHour;
        chart->RebuildColumns();
    }
    // Repaints the boxes with the new values. The early returns above skip this, as nothing has
    // changed there.
    InvalidateHeader();
}

// Empty outside the boxes. The tips are set by the last painting together with the rectangles, so
// they match the scale then shown.
wxString CMarvikView::HeaderToolTipAt(const wxPoint& point) const {
    if (m_rcFirstBox.Contains(point)) {
        return m_firstBoxTip;
    }
    return m_rcSecondBox.Contains(point) ? m_secondBoxTip : wxString();
}

void CMarvikView::OnHeaderMotion(const wxPoint& point) {
    const wxString tip = HeaderToolTipAt(point);
    // The mouse moves far more often than the tip changes; setting the same tip each time would
    // disturb the one on show.
    if (tip == m_window->GetToolTipText()) {
        return;
    }
    if (tip.empty()) {
        m_window->UnsetToolTip();
    } else {
        m_window->SetToolTip(tip);
    }
}

void CMarvikView::InvalidateHeader() {
    if (m_window) {
        // The background need not be erased, since OnDraw clears it. The painting also renews the
        // rectangles and tips that the mouse handlers use.
        m_window->Refresh(false);
    }
}

// Lets the view be closed and ignores the flag that asks for its window to be deleted, since the
// window belongs to the pane.
bool CMarvikView::OnClose(bool) {
    return true;
}

void CMarvikView::ShowButtonsOfMode(int mode) {
    for (const auto& [id, button] : m_buttons) {
        button->Show(ButtonShown(id, mode));
    }
}

// Moves the buttons to their places in the present mode. A button in WidenedRects' answer takes
// that place; another one takes its table place with its measured width; one that has neither
// stays where it is.
void CMarvikView::LayoutButtons() {
    const std::map<int, Rect> placed = WidenedRects(m_nViewMode, m_widths);
    for (const auto& [id, button] : m_buttons) {
        if (const auto it = placed.find(id); it != placed.end()) {
            button->SetSize(ToWx(it->second));
        } else if (std::optional<Rect> r = ButtonRect(id, m_nViewMode)) {
            button->SetSize(r->x, r->y, m_widths[id], r->height);
        }
    }
}

void CMarvikView::UpdateButtonStates() {
    CTimeChartPane* chart = Chart();
    if (!chart) {
        return;
    }
    // Two things decide whether a button is enabled: the functions the chart allows at the moment
    // and how many items are selected.
    const int mask = chart->ChartModel().GetEnabledFunctions();
    const int selection = chart->GetSelectedCount();
    for (const auto& [id, button] : m_buttons) {
        // Hidden buttons keep their old state. OnTabSelected therefore calls this after the
        // buttons of the new mode have been shown.
        if (ButtonShown(id, m_nViewMode)) {
            button->Enable(ButtonEnabled(id, mask, selection));
        }
    }
}

// Empties the tab control and fills it from the model's visibility settings, then selects the
// first tab. Without a document or tab control it does nothing.
void CMarvikView::RebuildTabs() {
    auto* doc = wxDynamicCast(GetDocument(), CMarvikDoc);
    if (!doc || !m_wndTabs) {
        return;
    }
    m_wndTabs->DeleteAllItems();
    int index = 0;
    for (const Tab& tab : VisibleTabs(doc->Model().TabVisible)) {
        // The mode travels with the tab because the position does not tell it: leaving out one tab
        // moves those after it down by one.
        m_wndTabs->InsertItem(index++, tab.text, tab.mode);
    }
    m_wndTabs->SelectItem(0, true);
}

// Switches the view to a tab's mode. The option and mode are settled first, then the buttons shown
// and the columns rebuilt, and last the buttons placed and enabled, since those steps read the
// settled mode.
void CMarvikView::OnTabSelected(int ctrlId, int mode) {
    if (CMainFrame* frame = Frame()) {
        frame->SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, wxEmptyString);
        frame->HidePopups();
    }
    // The thumbnail mode is refused as a tab of its own: it is a display choice of the status list
    // tab, restored further down.
    if (ctrlId == kTabsId && mode >= 1 && mode <= 9 && mode != VIEWMODE_STATUS_THUMBNAIL) {
        m_nViewMode = mode;
        // Each family shows the option it last had (a scale, or a status
        // display), never the other family's.
        if (const int option = m_options.ForMode(mode)) {
            SetScale(option);
        }
        if (mode == VIEWMODE_STATUS_LIST) {
            SetPressed(Group::Display, PressedButtonFor(m_options.Status()));
            // The status tab may come back in the thumbnail mode if that was its last display, so
            // from here m_nViewMode can differ from `mode` and the calls below use the member.
            m_nViewMode = m_options.StatusMode();
            // The watch button follows the flag, as watching goes on independently of the tab
            // shown.
            SetPressed(Group::Watch, m_bWatching ? IDC_WATCH_START : IDC_WATCH_STOP);
        } else if (mode == VIEWMODE_SCHEDULE || mode == VIEWMODE_PANEL_SCHEDULE) {
            SetPressed(Group::Scale, PressedButtonFor(m_options.Scale()));
        }
        ShowButtonsOfMode(m_nViewMode);
        if (CTimeChartPane* chart = Chart()) {
            chart->RebuildColumns();
        }
        InvalidateHeader();
    }
    // Done for a refused tab too; the mode is then unchanged and the buttons return to the places
    // they already had.
    LayoutButtons();
    UpdateButtonStates();
}

// Passes the option to the chart and remembers it for its family. The buttons use 1 and 2 for the
// day scales, 3 to 5 for the hour scales, 11 to 13 for thumbnails and 14 for the list. It is
// remembered even when there is no chart.
void CMarvikView::SetScale(int option) {
    m_options.Remember(option);
    if (CTimeChartPane* chart = Chart()) {
        chart->ChartModel().SetScale(option);
    }
}

void CMarvikView::ShowDayInHourlyScale(const os::DateTime& day) {
    if (CTimeChartPane* chart = Chart()) {
        // Set before the scale, so that the chart already has the day when it changes to hours.
        chart->ChartModel().State().SetCurrentDate(day);
    }
    SetPressed(Group::Scale, IDC_SCALE_HOUR1000);
    // The same option PressButton gives for the first hour scale. The button's look is set
    // separately above, because SetScale leaves it alone.
    SetScale(3);
    InvalidateHeader();
}

void CMarvikView::OnScaleDaily() {
    PressButton(IDC_SCALE_DAY60);
}

void CMarvikView::ShowPreviousDay() {
    MoveDay(PreviousDay);
}

void CMarvikView::ShowNextDay() {
    MoveDay(NextDay);
}

// Moves the current date by the given step, one day back or forward, and leaves the range of the
// daily scale alone. A repaint is enough, as in the header's choice of a day.
void CMarvikView::MoveDay(os::DateTime (*step)(const os::DateTime&)) {
    if (CTimeChartPane* chart = Chart()) {
        timechart::ChartState& s = chart->ChartModel().State();
        s.SetCurrentDate(step(s.CurrentDate()));
        chart->RepaintChart();
    }
    InvalidateHeader();
}

// Handles the buttons and also OnScaleDaily, which passes a button's id without a click. Most
// cases finish here; what falls to the default goes to DoAction.
void CMarvikView::PressButton(int id) {
    CMainFrame* frame = Frame();
    CTimeChartPane* chart = Chart();
    if (!frame || !chart) {
        return;
    }
    CMarvikDocModel& model = frame->Doc()->Model();
    switch (id) {
        case IDC_SCALE_HOUR1000:
        case IDC_SCALE_HOUR2000:
        case IDC_SCALE_HOUR4000:
            SetPressed(Group::Scale, id);
            // Relies on the three hour ids being consecutive and in this order, which gives the
            // options 3, 4 and 5.
            SetScale(id - IDC_SCALE_HOUR1000 + 3);
            InvalidateHeader();
            return;
        case IDC_SCALE_DAY60:
        case IDC_SCALE_DAY120: {
            SetPressed(Group::Scale, id);
            timechart::ChartState& s = chart->ChartModel().State();
            // The current date may have been moved in the hourly scale, where the range is not
            // touched. It is taken into the range before the daily scale is set, so that the day
            // last looked at is on the chart.
            const DateRange range = WidenToHold({s.RangeStart(), s.RangeEnd()}, s.CurrentDate());
            s.SetRangeStart(range.start);
            s.SetRangeEnd(range.end);
            SetScale(id == IDC_SCALE_DAY60 ? 1 : 2);
            InvalidateHeader();
            return;
        }
        case IDC_THUMBNAIL_LARGE:
        case IDC_THUMBNAIL_MEDIUM:
        case IDC_THUMBNAIL_SMALL:
            // The mode is set before the option, so that the chart's change of scale finds the
            // view already in thumbnails.
            m_nViewMode = VIEWMODE_STATUS_THUMBNAIL;
            SetPressed(Group::Display, id);
            // Large, medium and small give 11, 12 and 13.
            SetScale(id == IDC_THUMBNAIL_LARGE ? 11 : id == IDC_THUMBNAIL_MEDIUM ? 12 : 13);
            return;
        case IDC_DISPLAY_LIST:
            frame->SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, wxEmptyString);
            m_nViewMode = VIEWMODE_STATUS_LIST;
            ShowButtonsOfMode(VIEWMODE_STATUS_LIST);
            SetPressed(Group::Display, IDC_DISPLAY_LIST);
            SetScale(14);
            UpdateButtonStates();
            return;
        case IDC_WATCH_START:
            SetPressed(Group::Watch, IDC_WATCH_START);
            // A press while watching is already on just redraws the button. The test keeps a
            // second pull and a second start event from being sent.
            if (!m_bWatching) {
                m_bWatching = 1;
                // The setting follows the button in both directions, so the model holds the
                // operator's last choice.
                model.GeneralSettings.AutoWatch = 1;
                chart->OnTimerPanelWatchPull();
                // The queue takes ownership of the event and delivers it in a later pass of the
                // loop, after this handler has returned.
                wxQueueEvent(frame, new wxCommandEvent(EVT_WATCH_START));
            }
            return;
        case IDC_WATCH_STOP:
            SetPressed(Group::Watch, IDC_WATCH_STOP);
            // Mirrors the start: the cancel event goes out once per change and not for a press
            // while watching is off.
            if (m_bWatching) {
                m_bWatching = 0;
                model.GeneralSettings.AutoWatch = 0;
                wxQueueEvent(frame, new wxCommandEvent(EVT_WATCH_ALL_CANCEL));
            }
            return;
        case IDC_CONFIRM_DISTRIBUTION:
            chart->PostPrivateMessage(timechart::WM_FIX_FILE, 0, 0);
            return;
        case IDC_CHECK_NOW:
            OnCheckStatusNow();
            return;
        case IDC_RETRIEVE_SCHEDULE:
            chart->PostPrivateMessage(timechart::WM_PANEL_CONTROL, 0,
                                      timechart::PANEL_CONTROL_GET_SCHEDULE);
            return;
        case IDC_PANEL_CONTROL:
        case IDC_RETRIEVE_FILES:
            ShowMenuAndPost(id);
            return;
        default:
            DoAction(id);
            // Restarted whatever DoAction did, also when the button did not suit the mode or the
            // operator chose nothing from its menu.
            chart->RestartRefreshTimer();
            return;
    }
}

void CMarvikView::OnCheckStatusNow() {
    // Uses the chart without testing it, so there must be one; PressButton has made sure of that
    // before it calls.
    Chart()->PostPrivateMessage(timechart::WM_PANEL_CONTROL, 0, timechart::PANEL_CONTROL_WATCH);
}

// This and the commands after it go straight to the chart's model, without a mode test. For the
// buttons DoAction has tested the mode where one is needed; other callers have to know that the
// command fits.
void CMarvikView::OnAssignScheduleCommand() {
    Chart()->ChartModel().OnCommand(timechart::ID_ASSIGN_SCHEDULE);
}

void CMarvikView::OnAssignProgramCommand() {
    Chart()->ChartModel().OnCommand(timechart::ID_ASSIGN_PROGRAM);
}

void CMarvikView::OnAssignTelopCommand() {
    Chart()->ChartModel().OnCommand(timechart::ID_ASSIGN_TELOP);
}

void CMarvikView::OnCancelDistributionCommand() {
    Chart()->ChartModel().OnCommand(timechart::ID_CANCEL_DISTRIBUTION);
}

void CMarvikView::OnClearAssignmentCommand() {
    Chart()->ChartModel().OnCommand(timechart::ID_CLEAR_ASSIGNMENT);
}

// The actions that end by restarting the chart's refresh timer.
void CMarvikView::DoAction(int id) {
    CTimeChartPane* chart = Chart();
    timechart::CTimeChartModel& model = chart->ChartModel();
    const int mode = m_nViewMode;
    switch (id) {
        case IDC_ASSIGN_SCHEDULE:
            if (mode == VIEWMODE_SCHEDULE) {
                OnAssignScheduleCommand();
            }
            break;
        case IDC_ASSIGN_PROGRAM:
        case IDC_ASSIGN_TELOP: {
            const bool program = id == IDC_ASSIGN_PROGRAM;
            // Each of the two buttons works in one mode: programs in the interrupt mode, scroll
            // messages in the telop mode. Elsewhere no menu opens.
            if (mode != (program ? VIEWMODE_INTERRUPT : VIEWMODE_TELOP)) {
                break;
            }
            wxMenu menu;
            // Menu ids are the command numbers passed through CommandId, so the choice has to be
            // compared with the same mapped values and not with the raw numbers.
            const int assign = marvik::CommandId(program ? timechart::ID_ASSIGN_PROGRAM_ITEM
                                                         : timechart::ID_ASSIGN_TELOP_ITEM);
            const int stop = marvik::CommandId(program ? timechart::ID_ASSIGN_PROGRAM_STOP
                                                       : timechart::ID_ASSIGN_TELOP_STOP);
            menu.Append(assign, Tr(program ? "&Assign Program..." : "&Assign Scroll Message..."));
            menu.Append(stop, Tr(program ? "Assign &Stop command for Program"
                                         : "Assign &Stop command for Scroll Message"));
            // A result that equals neither id leaves the assignments untouched.
            const int chosen = PopupSelection(menu);
            if (chosen == assign) {
                if (program) {
                    OnAssignProgramCommand();
                } else {
                    OnAssignTelopCommand();
                }
            } else if (chosen == stop) {
                if (program) {
                    model.AssignProgramStop();
                } else {
                    model.AssignTelopStop();
                }
            }
            break;
        }
        case IDC_ASSIGN_UPDATER: {
            if (mode != VIEWMODE_UPDATER) {
                break;
            }
            // Menu 7006's five assign items, each by whether a selected
            // panel takes its kind.
            static const struct {
                int command;
                const char* text;
                // Passed to CanAssignSystemFile. The numbers do not follow the menu's order: the
                // preset program is 4 and comes before the contents, which are 3.
                int kind;
            } kUpdater[] = {
                {timechart::ID_ASSIGN_VIEWER_UPDATE, "Assign Viewer &Update", 1},
                {timechart::ID_ASSIGN_SETTING_FILE, "Assign System Setting files(&I)", 2},
                {timechart::ID_ASSIGN_PRESET_PROGRAM, "Assign &Preset Program", 4},
                {timechart::ID_ASSIGN_MY_CONTENTS, "Assign &My Contents", 3},
                {timechart::ID_ASSIGN_PANEL_ATTRIBUTES, "Assign Panel &Attributes", 5}};
            wxMenu menu;
            for (const auto& item : kUpdater) {
                menu.Append(marvik::CommandId(item.command), Tr(item.text))
                    ->Enable(model.CanAssignSystemFile(item.kind));
            }
            const int chosen = PopupSelection(menu);
            // The same table builds the menu and finds the choice, so an item added to it appears
            // and works without another change here.
            for (const auto& item : kUpdater) {
                if (chosen == marvik::CommandId(item.command)) {
                    model.AssignSystemFile(item.command);
                }
            }
            break;
        }
        case IDC_EXPORT:
            OnExportButton();
            break;
        // The chart picks the kind by its view mode.
        case IDC_CANCEL_DISTRIBUTION:
            OnCancelDistributionCommand();
            break;
        case IDC_CLEAR_ASSIGNED:
            OnClearAssignmentCommand();
            break;
        case IDC_CANCEL_WAITING:
            // Posted rather than called, so the chart handles it after this handler has finished.
            chart->PostPrivateMessage(timechart::WM_CANCEL_FILE, 0, 0);
            break;
        case IDC_REDISTRIBUTE:
            chart->Redistribute();
            break;
        default:
            break;
    }
}

// The export button's menu (7010): the chart's XML or HTML export of what it
// shows, in the schedule modes only; the results are not examined.
void CMarvikView::OnExportButton() {
    if (m_nViewMode != VIEWMODE_SCHEDULE && m_nViewMode != VIEWMODE_PANEL_SCHEDULE) {
        return;
    }
    wxMenu menu;
    menu.Append(marvik::CommandId(ID_EXPORT_AS_XML), Tr("Export as &XML"));
    menu.Append(marvik::CommandId(ID_EXPORT_AS_HTML), Tr("Export as &HTML"));
    const int chosen = PopupSelection(menu);
    if (chosen == marvik::CommandId(ID_EXPORT_AS_XML)) {
        Chart()->ExportTimeChartXml();
    } else if (chosen == marvik::CommandId(ID_EXPORT_AS_HTML)) {
        Chart()->ExportTimeChartHtml();
    }
}

// Shows the menu over the view's window, or asks the replacement if one is set. The answer is a
// mapped menu id, which callers compare through CommandId.
int CMarvikView::PopupSelection(wxMenu& menu) {
    const Dialogs& dialogs = HeaderDialogs();
    return dialogs.choosePopupItem ? dialogs.choosePopupItem(menu)
                                   : os::PopupMenuSelection(m_window, menu);
}

// Builds the panel control or the file retrieval menu, greys what the selected panels cannot do,
// and posts the chosen entry to the chart. The button's id decides both the menu and the message.
void CMarvikView::ShowMenuAndPost(int id) {
    // The last field need not equal the code sent: turning the monitor on or off is greyed by the
    // support for choosing an input.
    static const MenuItem kControl[] = {
        {ID_VIEWER_PC_ON, "Turn on Viewer PC(&A)", 0, timechart::PANEL_CONTROL_PC_ON,
         timechart::PANEL_CONTROL_PC_ON},
        {ID_VIEWER_PC_OFF, "Turn off Viewer PC(&S)", 0, timechart::PANEL_CONTROL_PC_OFF,
         timechart::PANEL_CONTROL_PC_OFF},
        {ID_VIEWER_PC_RESTART, "Restart Viewer PC(&D)", 0, timechart::PANEL_CONTROL_PC_REBOOT,
         timechart::PANEL_CONTROL_PC_REBOOT},
        {ID_VIEWER_SET_CLOCK, "Adjust the &clock of Viewer PC", 0,
         timechart::PANEL_CONTROL_SET_CLOCK, timechart::PANEL_CONTROL_WATCH},
        {ID_MONITOR_ON, "Turn on LCD monitor(&Q)", 0, timechart::PANEL_CONTROL_MONITOR_ON,
         timechart::PANEL_CONTROL_INPUT},
        {ID_MONITOR_OFF, "Turn off LCD monitor(&W)", 0, timechart::PANEL_CONTROL_MONITOR_OFF,
         timechart::PANEL_CONTROL_INPUT},
        {ID_PROGRAM_PAUSE, "&Pause Program", 0, timechart::PANEL_CONTROL_PAUSE,
         timechart::PANEL_CONTROL_PAUSE},
        {ID_PROGRAM_RESTART, "&Restart Program", 0, timechart::PANEL_CONTROL_RESTART,
         timechart::PANEL_CONTROL_RESTART},
    };
    // The input sub-menu goes before this item of kControl.
    constexpr size_t kInputsBefore = 6;
    static const MenuItem kRetrieve[] = {
        {timechart::ID_RETRIEVE_LOG_FILES, "Retrieve &Log Files", 0,
         timechart::ID_RETRIEVE_LOG_FILES, timechart::PANEL_CONTROL_GET_FILES},
        {timechart::ID_RETRIEVE_SETTING_FILES, "Retrieve Setting Files(&I)", 0,
         timechart::ID_RETRIEVE_SETTING_FILES, timechart::PANEL_CONTROL_GET_FILES},
        {timechart::ID_RETRIEVE_MY_CONTENTS, "Retrieve &My Contents list", 0,
         timechart::ID_RETRIEVE_MY_CONTENTS, timechart::PANEL_CONTROL_GET_FILES},
        {timechart::ID_RETRIEVE_NETWORK, "Retrieve &Network Information", 0,
         timechart::ID_RETRIEVE_NETWORK, timechart::PANEL_CONTROL_GET_FILES},
        {timechart::ID_RETRIEVE_DIRECTX, "Retrieve Direct&X Information", 0,
         timechart::ID_RETRIEVE_DIRECTX, timechart::PANEL_CONTROL_GET_FILES},
        {timechart::ID_RETRIEVE_ALL, "Retrieve &All", 0, timechart::ID_RETRIEVE_ALL,
         timechart::PANEL_CONTROL_GET_FILES},
    };
    // Collects the entries in the order they are appended, those of the sub-menu included, so that
    // one search below finds any choice.
    std::vector<MenuItem> items;
    wxMenu menu;
    if (id == IDC_PANEL_CONTROL) {
        for (size_t i = 0; i < std::size(kControl); ++i) {
            // Index 6 is the pause item, so the sub-menu lands between the monitor commands and
            // pausing; the pause item itself is appended later in this same pass.
            if (i == kInputsBefore) {
                // The video input sources.
                auto* inputs = new wxMenu;
                for (int n = 1; n <= 15; ++n) {
                    // The ids come in two runs: input 9 is 32899 + 8 = 32907, while input 10
                    // starts again at 32923 and input 15 is 32928.
                    const int command = n <= 9 ? ID_INPUT1 + (n - 1) : ID_INPUT10 + (n - 10);
                    // The shortcut key is the digit up to 9 and then a letter: input 10 has A, as
                    // 'A' + 10 - 10, and input 15 has F.
                    const wxString text =
                        n <= 9 ? wxString::Format("INPUT&%d", n)
                               : wxString::Format("INPUT%d(&%c)", n, char('A' + n - 10));
                    inputs->Append(marvik::CommandId(command), text);
                    // The text stays empty because the menu already has its label; the number goes
                    // into the first message parameter.
                    items.push_back({command, "", n, timechart::PANEL_CONTROL_INPUT,
                                     timechart::PANEL_CONTROL_INPUT});
                }
                inputs->Append(marvik::CommandId(ID_INPUT_TV), "&TV");
                items.push_back({ID_INPUT_TV, "", MONITOR_INPUT_TV, timechart::PANEL_CONTROL_INPUT,
                                 timechart::PANEL_CONTROL_INPUT});
                // The menu takes ownership of the sub-menu. Greying this one entry bars all the
                // sources at once.
                menu.AppendSubMenu(inputs, Tr("Select video input source(&E)"))
                    ->Enable(Chart()->CanSendPanelCommand(timechart::PANEL_CONTROL_INPUT));
            }
            menu.Append(marvik::CommandId(kControl[i].command), Tr(kControl[i].text))
                ->Enable(Chart()->CanSendPanelCommand(kControl[i].greyCode));
            items.push_back(kControl[i]);
        }
    } else {
        // Files are retrieved from standard panels only.
        const bool retrievable = Chart()->CanSendPanelCommand(timechart::PANEL_CONTROL_GET_FILES);
        for (const MenuItem& item : kRetrieve) {
            menu.Append(marvik::CommandId(item.command), Tr(item.text))->Enable(retrievable);
            items.push_back(item);
        }
    }
    const int chosen = PopupSelection(menu);
    for (const MenuItem& item : items) {
        if (marvik::CommandId(item.command) == chosen) {
            if (id == IDC_PANEL_CONTROL) {
                // Choosing INPUT12 finds command 32925 and posts 12 with the input code; the
                // entries of the fixed table post 0 with their own code.
                Chart()->PostPrivateMessage(timechart::WM_PANEL_CONTROL, item.wParam, item.lParam);
            } else {
                // Here the command number itself tells the chart which files to fetch.
                Chart()->PostPrivateMessage(timechart::WM_RETRIEVE_VIEWER_FILES, 0, item.command);
            }
        }
    }
}
