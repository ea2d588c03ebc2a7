/*
 * Ties the time chart's core to wx: the view owns the two lists and the tile grid, while the model
 * decides what they show. Calls out of the core pass through Seams, which asks the main window
 * first where there is one and otherwise falls back on the view, its timer or the model. Menus,
 * choosers and dialogs pass through Actions, which also holds the routed chart actions. Messages
 * come back by way of the event queue, timer ticks through OnTimer. Construction order matters:
 * seams, then model, then lists, then the model's window and the actions, and the first layout and
 * update at the end.
 */
#include "manager/timechart/ui/timechartformview.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>

#include "manager/core/marvikprogram.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "manager/timechart/core/chartexports.h"
#include "manager/timechart/core/chartroutes.h"
#include "manager/timechart/core/statusexports.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/thumbnailgrid.h"
#include "oswx/popupmenu.h"
#include "shared/dailylog.h"

wxDEFINE_EVENT(EVT_TIMECHART_MESSAGE, wxThreadEvent);

using namespace timechart;

namespace {

// Looks the English text up as the catalog key. wx gives the key itself back when there is no
// translation, so the core gets readable text either way. Source and result are both UTF-8.
std::string TranslateText(const char* english) {
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

constexpr int kMessageSlots = 3;  // message, wParam, lParam

using MessagePayload = std::array<long, kMessageSlots>;

}  // namespace

// The seams of the view's core: the document, the main window (or, without
// one, the view's own answers), the wx timer, the viewer database.
class CTimeChartFormView::Seams : public MainWindow, public RefreshTimer, public ChartWindow {
public:
    // Runs in the view's initialiser list, before the model and the lists exist, so it may store
    // the references but must not call through them.
    Seams(CTimeChartFormView& view, CMarvikDocModel& doc, MainWindow* main)
        : docOps(doc), viewers(doc.ViewerInfoDbPath()), m_view(view), m_main(main) {}

    // MainWindow: the real main view, or a view of its own in mode 1. What
    // the main view leaves to the chart, the chart does itself.
    int ViewMode() const override { return m_main ? m_main->ViewMode() : VIEWMODE_SCHEDULE; }
    void UpdateButtonStates() override {
        if (m_main) {
            m_main->UpdateButtonStates();
        }
    }
    // A main window that answers false leaves the change to the chart, just as having no main
    // window does. The caller therefore gets true in each case.
    bool ShowDayInHourlyScale(const os::DateTime& day) override {
        if (m_main && m_main->ShowDayInHourlyScale(day)) {
            return true;
        }
        m_view.Model().State().SetCurrentDate(day);
        m_view.Model().SetScale(3);
        return true;
    }
    bool OnScaleDaily() override {
        if (m_main && m_main->OnScaleDaily()) {
            return true;
        }
        m_view.Model().SetScale(1);
        return true;
    }
    bool ShowPreviousDay() override { return MoveDay(-1); }
    bool ShowNextDay() override { return MoveDay(1); }
    void SetStatusPaneText(int paneId, const std::string& text) override {
        if (m_main) {
            m_main->SetStatusPaneText(paneId, text);
        }
    }
    // Without a main window the failure ends here unseen; ShowOpenFailure writes its failures to
    // the log before calling this for that reason.
    void ShowFailure(const prompt::Request& failure) override {
        if (m_main) {
            m_main->ShowFailure(failure);
        }
    }

    // RefreshTimer.
    void Start(int periodMs) override { m_view.m_refreshTimer.Start(periodMs); }
    void Stop() override { m_view.m_refreshTimer.Stop(); }

    // ChartWindow.
    void Relayout() override { m_view.LayoutLists(); }
    void InvalidateRows() override { m_view.RefreshRows(); }
    // Repaints one entry in whichever control has the chart area: a tile while the grid is shown,
    // otherwise that row's rectangle in the chart list. The panel-name list is left alone.
    void InvalidateRow(size_t row) override {
        if (m_view.m_thumbnails && m_view.m_thumbnails->IsShown()) {
            m_view.m_thumbnails->RefreshTile(row);
        } else if (m_view.m_chartList) {
            m_view.m_chartList->RefreshRect(m_view.m_chartList->RowRect(row), false);
        }
    }
    void InvalidateHeader() override {
        if (m_view.m_chartList) {
            m_view.m_chartList->Header()->Refresh(false);
        }
    }
    // Returns before the message is handled: it waits in the event queue until OnMessage passes it
    // to the model.
    void PostMessage(int message, long wParam, long lParam) override {
        m_view.PostPrivateMessage(message, wParam, lParam);
    }

    ModelDocumentOps docOps;
    SqliteViewerInfo viewers;
    SystemClock clock;
    // Programs and files go to the desktop unless a launcher is set.
    struct RoutedLauncher : Launcher {
        // The target is looked up on each call, so holders of a reference to this launcher follow
        // a later SetLauncher without being rebuilt.
        bool Spawn(const std::vector<std::string>& argv) override {
            return target ? target->Spawn(argv) : processes.Spawn(argv);
        }
        bool Open(const std::string& path) override {
            return target ? target->Open(path) : processes.Open(path);
        }
        ProcessLauncher processes;
        // Not owned: whoever sets a launcher keeps it alive until it is replaced or reset to null.
        Launcher* target = nullptr;
    } launcher;

private:
    // Shared by both day steps, with days as -1 or 1. The main window gets the first try; when it
    // declines, the chart's own date moves and the lists are repainted.
    bool MoveDay(int days) {
        if (m_main && (days < 0 ? m_main->ShowPreviousDay() : m_main->ShowNextDay())) {
            return true;
        }
        ChartState& s = m_view.Model().State();
        os::DateTime d = s.CurrentDate().AddDays(days);
        // Both limits are included. From 2035-12-31 a step of 1 gives 2036-01-01, which fails the
        // test, so the date stays put; the call still repaints and returns true.
        if (d >= os::DateTime(2005, 1, 1) && d <= os::DateTime(2035, 12, 31)) {
            s.SetCurrentDate(d);
        }
        m_view.RefreshRows();
        return true;
    }

    CTimeChartFormView& m_view;
    MainWindow* m_main;
};

// The windows' side of the chart's actions (menus, choosers, the manager's
// dialogs over wx) and the actions themselves, routed as the program wires
// them (chartroutes.h).
class CTimeChartFormView::Actions : public ContentChoosers, public MenuHost, public Dialogs {
public:
    // Needs the view's model and seams to exist already, since both are dereferenced here to build
    // the routes. The object hands itself over for the chooser, menu and dialog roles, so the
    // routes must not outlive it; as a member they do not.
    Actions(CTimeChartFormView& view, CMarvikProgram& program)
        : m_view(view),
          routes(
              view.Model(), program,
              RouteSeams{*this, *this, *this, *view.m_seams, *view.m_seams, view.m_seams->launcher,
                         [](const std::function<void()>& action) {
                             // The wait cursor lasts as long as this local object, so the former
                             // cursor returns when the action ends, by exception too.
                             wxBusyCursor busy;
                             action();
                         },
                         [](int& width, int& height) {
                             // The primary screen as it is now.
                             const wxRect screen = wxDisplay(0u).GetGeometry();
                             width = screen.width;
                             height = screen.height;
                         }}) {}

    // Dialogs: the manager's, once it gives them; without, Cancel.
    void SetDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    bool SelectTerminalType(const std::string& message, std::vector<int>& counts) override {
        return m_dialogs && m_dialogs->SelectTerminalType(message, counts);
    }
    bool RedistributionSettings(int pullKind, int xmlKind, CScheduleOptions& options) override {
        return m_dialogs && m_dialogs->RedistributionSettings(pullKind, xmlKind, options);
    }
    bool DistributionSettings(int pullKind, int xmlKind, CScheduleOptions& options) override {
        return m_dialogs && m_dialogs->DistributionSettings(pullKind, xmlKind, options);
    }
    bool PluginDistributionSettings(CScheduleOptions& options) override {
        return m_dialogs && m_dialogs->PluginDistributionSettings(options);
    }
    bool InterruptSettings(int pullKind, int xmlKind, CInterruptOptions& options) override {
        return m_dialogs && m_dialogs->InterruptSettings(pullKind, xmlKind, options);
    }

    // MenuHost: a popup menu at the mouse over the chart list. The chart's
    // command ids lie above what wx takes for a menu item, so the items
    // carry their place in the list.
    int TrackMenu(const MenuItems& items) override {
        // The flat item list becomes nested menus by means of a stack: a begin marker pushes a new
        // popup, an end marker pops it and hangs it into the one below, and other items go to the
        // innermost open popup.
        wxMenu menu;
        // Open popups with their titles; the innermost last.
        std::vector<std::pair<wxMenu*, const char*>> open;
        const auto current = [&]() -> wxMenu* { return open.empty() ? &menu : open.back().first; };
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            if (item.id == kSubmenuBegin) {
                // The new popup stays outside its parent until its end marker, so up to then this
                // function is its owner.
                open.emplace_back(new wxMenu, item.text);
                continue;
            }
            if (item.id == kSubmenuEnd) {
                if (!open.empty()) {
                    // Popped before current() is asked, so that current() names the parent and not
                    // the popup itself. AppendSubMenu then makes the parent the owner. An end
                    // marker with no open popup is ignored.
                    auto [sub, title] = open.back();
                    open.pop_back();
                    current()->AppendSubMenu(sub, wxGetTranslation(wxString::FromUTF8(title)));
                }
                continue;
            }
            if (item.id == 0) {
                current()->AppendSeparator();
                continue;
            }
            // The index counts separators and submenu markers too, so it leads straight back into
            // items. With a command, a separator and a second command, the second gets
            // kFirstMenuItem + 2, and choosing it returns items[2].id.
            const int id = kFirstMenuItem + int(i);
            const wxString text = wxGetTranslation(wxString::FromUTF8(item.text));
            // wx lets an item carry a check mark only if it was made as a check item, so the kind
            // is chosen before the state is set.
            wxMenuItem* added =
                item.checked ? current()->AppendCheckItem(id, text) : current()->Append(id, text);
            added->Enable(item.enabled);
            if (item.checked) {
                added->Check(true);
            }
        }
        // Popups still on the stack were not attached to a parent, as that happens at the end
        // marker, so each is deleted once here and not again by the menu.
        for (auto& [sub, title] : open) {
            delete sub;  // a popup never closed is not shown
        }
        // The popup needs the window that is on screen: in thumbnail mode the chart list is hidden
        // and the tile grid stands in its place.
        wxWindow* owner = m_view.ViewMode() == VIEWMODE_STATUS_THUMBNAIL
                              ? static_cast<wxWindow*>(m_view.m_thumbnails)
                              : m_view.m_chartList;
        const int chosen = os::PopupMenuSelection(owner, menu);
        // A result below the first item id would wrap to a huge index here, which is why the
        // return tests chosen as well. Zero means no command; it is also the separators' id, so it
        // cannot clash with a real choice.
        const size_t index = size_t(chosen - kFirstMenuItem);
        return chosen >= kFirstMenuItem && index < items.size() ? items[index].id : 0;
    }

    // ContentChoosers: the schedule and program choosers are the manager's.
    bool ChooseSchedule(std::string& name, std::string& file) override {
        return m_dialogs && m_dialogs->ChooseSchedule(name, file);
    }
    bool ChooseProgram(std::string& name, std::string& file) override {
        return m_dialogs && m_dialogs->ChooseProgram(name, file);
    }
    bool ChooseFile(const FileChoice& choice, std::string& path) override {
        // A chooser that has been set replaces the wx dialog entirely, and its answer is passed on
        // as it is.
        if (fileChooser) {
            return fileChooser(choice, path);
        }
        // "Text|*.x||" as wx reads it: no empty trailing fields.
        std::string filter = choice.filter;
        while (!filter.empty() && filter.back() == '|') {
            filter.pop_back();
        }
        // The catalog is asked for the filter after trimming, so a translation must be filed under
        // "Text|*.x", without the closing bars.
        wxFileDialog dialog(&m_view, wxEmptyString, wxString::FromUTF8(choice.folder),
                            wxEmptyString, wxGetTranslation(wxString::FromUTF8(filter)),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        path = dialog.GetPath().utf8_string();
        return true;
    }

private:
    // Starts just above the ids wx keeps for its stock commands, so a menu item is not taken for
    // one of those.
    static constexpr int kFirstMenuItem = wxID_HIGHEST + 1;

    CTimeChartFormView& m_view;
    Dialogs* m_dialogs = nullptr;

public:
    ChartRoutes routes;
    FileChooser fileChooser;
};

// The order of the body carries the design. The window callbacks reach the list pointers, so
// SetWindow comes after the lists are made; Actions reads the model and the seams, so it comes
// after both. The document learns of the model once its actions and window are in place, and
// InitialUpdate runs last because it may call back into these parts.
CTimeChartFormView::CTimeChartFormView(wxWindow* parent, CMarvikProgram& program, MainWindow* main)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN),
      m_doc(program.Model()),
      m_seams(std::make_unique<Seams>(*this, program.Model(), main)),
      m_refreshTimer(this, kRefreshTimerId) {
    // The opener tells its failure from a thread of its own: the view, when
    // it still stands, shows it.
    m_seams->launcher.processes.openFailed = [id = GetId()](const prompt::Request& failure) {
        // CallAfter moves the work to the GUI thread. The lambda holds the window id and not a
        // pointer: if the view has gone by then, the lookup finds nothing, and the cast rejects a
        // different window that has taken the id.
        if (wxTheApp) {
            wxTheApp->CallAfter([id, failure] {
                if (auto* view = dynamic_cast<CTimeChartFormView*>(wxWindow::FindWindowById(id))) {
                    view->ShowOpenFailure(failure);
                }
            });
        }
    };
    // The chart's texts are a catalog of their own beside the program's.
    if (wxTranslations* translations = wxTranslations::Get()) {
        translations->AddCatalog("MarvikTimeChart");
    }
    timechart::SetTranslator(&TranslateText);
    // The seams object is passed in two of its roles here; its third, as the chart's window,
    // follows with SetWindow.
    m_model = std::make_unique<CTimeChartModel>(
        ChartSeams{m_seams->docOps, *m_seams, *m_seams, m_seams->viewers, m_seams->clock});
    SetBackgroundColour(wxColour(191, 191, 191));
    // The three controls are children of this window, so wx deletes them; the raw pointers are not
    // owners.
    m_panelList = new CPanelListCtrl(this, *this);
    m_chartList = new CTimeChartListCtrl(this, *this);
    m_thumbnails = new CThumbnailGridCtrl(this, *this);
    m_thumbnails->Hide();
    m_model->SetWindow(m_seams.get());
    m_actions = std::make_unique<Actions>(*this, program);
    m_model->SetActions(&m_actions->routes);
    // There are no popups yet, so the first argument is null until SetPopups repeats this call
    // with them.
    m_model->SetInteraction(nullptr, m_actions.get());
    m_model->SetThumbnailSink([this](int size) { m_thumbnails->SetThumbnailSize(size); });
    m_model->SetFolderOpener([this](const std::string& folder) { m_seams->launcher.Open(folder); });
    // The document keeps a plain pointer to the model, which the destructor has to take back.
    m_doc.SetChartServices(m_model.get());

    Bind(wxEVT_SIZE, &CTimeChartFormView::OnSize, this);
    Bind(wxEVT_TIMER, &CTimeChartFormView::OnTimer, this, kRefreshTimerId);
    Bind(EVT_TIMECHART_MESSAGE, &CTimeChartFormView::OnMessage, this);

    // What the form's first update does: lists ready, buttons, the timer.
    m_layoutReady = true;
    LayoutLists();
    m_model->InitialUpdate();
}

// The model shuts down while its window and actions are still connected; after that the document
// and the model let go of their pointers. The members then go in reverse order of declaration,
// m_actions before m_model and m_model before m_seams, so each goes before what it refers to.
CTimeChartFormView::~CTimeChartFormView() {
    m_model->Destroy();
    m_doc.SetChartServices(nullptr);
    m_model->SetWindow(nullptr);
    m_model->SetActions(nullptr);
    m_model->SetInteraction(nullptr, nullptr);
}

// This and the next two accessors return parts of the routes held by m_actions, so their
// references end with the view.
AssignActions& CTimeChartFormView::Assignments() {
    return m_actions->routes.assignments;
}

DistributionActions& CTimeChartFormView::Distribution() {
    return m_actions->routes.distribution;
}

StatusViewActions& CTimeChartFormView::StatusViews() {
    return m_actions->routes.statusViews;
}

void CTimeChartFormView::SetDialogs(Dialogs* dialogs) {
    m_actions->SetDialogs(dialogs);
}

void CTimeChartFormView::SetPopups(Popups* popups) {
    m_popups = popups;
    // SetInteraction takes both parts at once, so the menu host has to be given again or the menus
    // would be lost.
    m_model->SetInteraction(popups, m_actions.get());
}

// Packs the three numbers into one event; OnMessage unpacks them in the same order. QueueEvent
// takes over the heap object, so it must not be deleted or used afterwards.
void CTimeChartFormView::PostPrivateMessage(int message, long wParam, long lParam) {
    auto* event = new wxThreadEvent(EVT_TIMECHART_MESSAGE);
    event->SetPayload(MessagePayload{long(message), wParam, lParam});
    QueueEvent(event);
}

void CTimeChartFormView::OnMessage(wxThreadEvent& event) {
    const auto p = event.GetPayload<MessagePayload>();
    m_model->OnPrivateMessage(int(p[0]), p[1], p[2]);
}

void CTimeChartFormView::LayoutLists() {
    // Size events can arrive while the constructor is still at work and the list pointers are
    // null; the flag holds layout back until they are set.
    if (!m_layoutReady) {
        return;
    }
    const wxSize size = GetClientSize();
    const ListLayout layout = timechart::LayoutLists(ViewMode(), size.x, size.y);
    // A rectangle without width hides its control. A width of -50 becomes a size of 0 and the
    // control is not shown, so the core can drop a list from a view mode by giving it no room.
    const auto place = [](wxWindow* w, const Rect& r) {
        w->SetSize(r.l, r.t, std::max(0, r.Width()), std::max(0, r.Height()));
        w->Show(r.Width() > 0);
    };
    place(m_panelList, layout.panelList);
    place(m_chartList, layout.chartList);
    // The thumbnail view shows its tiles in the chart list's place.
    const bool tiles = ViewMode() == VIEWMODE_STATUS_THUMBNAIL;
    // place() has just shown the chart list, so it must be hidden again here, after the tiles have
    // taken its rectangle.
    if (tiles) {
        place(m_thumbnails, layout.chartList);
        m_chartList->Hide();
        m_thumbnails->SetThumbnailSize(m_model->State().thumbnailSize);
    } else {
        m_thumbnails->Hide();
    }
    // Comes after the placing, because the scroll range depends on the height the list has now.
    m_chartList->UpdateScrollBars();
    RefreshRows();
}

void CTimeChartFormView::RebuildColumns() {
    m_model->RebuildColumns();
}

// The headers are windows of their own and need their own refresh. False skips erasing the
// background first, which would flicker.
void CTimeChartFormView::RefreshRows() {
    if (m_thumbnails->IsShown()) {
        m_thumbnails->Refresh(false);
    }
    m_panelList->Refresh(false);
    m_chartList->Refresh(false);
    m_panelList->Header()->Refresh(false);
    m_chartList->Header()->Refresh(false);
}

// The scroll bars are brought in line first, then the rows are repainted at the new position.
void CTimeChartFormView::SyncScroll() {
    m_chartList->UpdateScrollBars();
    if (m_thumbnails->IsShown()) {
        m_thumbnails->UpdateScrollBar();
    }
    RefreshRows();
}

void CTimeChartFormView::OnSize(wxSizeEvent& event) {
    LayoutLists();
    // Skipping lets wx go on with its own handling of the size event.
    event.Skip();
}

void CTimeChartFormView::OnTimer(wxTimerEvent& event) {
    m_model->OnTimer(event.GetId());
}

// Made anew for each request and used for a single report, so no writer outlives the call.
StatusExports CTimeChartFormView::Reports() {
    return StatusExports(m_seams->docOps, m_seams->viewers, m_doc.GeneralSettings);
}

// The chart's state is gathered at this call, so the writer should be made right before the export
// and not kept.
TimeChartExports CTimeChartFormView::ChartExports() {
    return TimeChartExports(m_seams->docOps, m_seams->launcher,
                            ExportInputOf(*m_model, m_doc.WorkFolder()));
}

bool CTimeChartFormView::ExportStatusXml(requests::ReportKind kind, const std::string& path) {
    // Logged before the work starts, so the request leaves a trace even when the export fails.
    theLog().Trace("[Request] status export to " + path);
    return Reports().ExportStatusXml(kind, path);
}

bool CTimeChartFormView::ExportStatusHtml(requests::ReportKind kind, const std::string& path) {
    theLog().Trace("[Request] status report to " + path);
    return Reports().ExportStatusHtml(kind, path);
}

bool CTimeChartFormView::WritePanelAlertSummary(const std::string& path) {
    theLog().Trace("[Request] panel alert summary to " + path);
    return Reports().WritePanelAlertSummary(path);
}

// The operator's exports say in the status bar where the file went or why
// it did not.
bool CTimeChartFormView::ExportTimeChartXml() {
    // One object does both steps, and the order counts: Report tells the outcome of the export
    // that this same object has just run. The two exports below follow the same pattern.
    TimeChartExports exports = ChartExports();
    const bool ok = exports.ExportTimeChartXml();
    exports.Report(*m_seams);
    return ok;
}

bool CTimeChartFormView::ExportTimeChartXmlStyled() {
    TimeChartExports exports = ChartExports();
    const bool ok = exports.ExportTimeChartXmlStyled();
    exports.Report(*m_seams);
    return ok;
}

bool CTimeChartFormView::ExportTimeChartHtml() {
    TimeChartExports exports = ChartExports();
    const bool ok = exports.ExportTimeChartHtml();
    exports.Report(*m_seams);
    return ok;
}

// The log line comes first because a view without a main window has nowhere to show the failure.
void CTimeChartFormView::ShowOpenFailure(const prompt::Request& failure) {
    theLog().Error("[Open] " + prompt::LineOf(failure));
    m_seams->ShowFailure(failure);
}

void CTimeChartFormView::OnExportTimeChartXmlStyled() {
    wxBusyCursor wait;
    // The result is dropped on purpose: the export has already reported it to the status bar.
    ExportTimeChartXmlStyled();
}

// Null sends programs and files back to the desktop's launcher. The pointer is not owned.
void CTimeChartFormView::SetLauncher(Launcher* launcher) {
    m_seams->launcher.target = launcher;
}

void CTimeChartFormView::SetFileChooser(FileChooser chooser) {
    m_actions->fileChooser = std::move(chooser);
}
