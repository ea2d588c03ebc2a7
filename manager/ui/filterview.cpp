/*
 * Paints a pane that shows the current panel filter under a header strip, and runs the header's
 * menu and the modal dialog that edits a filter. A click on the header builds a menu whose choice
 * selects, creates, edits or deletes a filter; a double click creates or edits one. Edits are made
 * on a copy in the dialog and reach the pane's filter list only after OK. Each change then goes
 * through one routine that saves the list where needed, repaints and queues an event to the frame.
 * The dialog keeps its conditions in a row model and refills its controls from that after a
 * structural change.
 */
#include "manager/ui/filterview.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/prompttexts.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/uitexts.h"
#include "oswx/popupmenu.h"

namespace {

constexpr int kHeaderHeight = 26;
constexpr int kMenuZone = 21;
constexpr int kArrowWidth = 17;
constexpr int kRightMargin = 10;
// A condition row has either a value edit plus a list, or a list alone. The lone list gets 150 +
// 10 + 160 = 320 pixels, the width of both with their gap, so the Delete buttons stay in one
// column.
constexpr int kValueWidth = 150;
constexpr int kOperatorWidth = 160;
constexpr int kGap = 10;

// Takes texts held in variables and tables, which are looked up in the catalogue at run time.
wxString Tr(const char* english) {
    return wxGetTranslation(wxString::FromUTF8(english));
}

std::string TrUtf8(const char* english) {
    return Tr(english).utf8_string();
}

// Held in a function-local static, so it exists from its first use and is shared by all panes.
// While it is empty the real popup menu is shown.
std::function<int(wxMenu&)>& ChoosePopupItem() {
    static std::function<int(wxMenu&)> choose;
    return choose;
}

}  // namespace

// --- the pane ---

CFilterView::CFilterView(wxWindow* parent, CMarvikDoc* doc, wxWindow* frame)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxFULL_REPAINT_ON_RESIZE),
      m_doc(doc),
      m_frame(frame),
      m_font(wxFontInfo(wxSize(0, 12)).Family(wxFONTFAMILY_SWISS).FaceName(_("Arial"))) {
    // wxAutoBufferedPaintDC requires this style. The background is then not erased before
    // painting, so OnPaint has to cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFilterView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CFilterView::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CFilterView::OnDoubleClick, this);
    // Loading does not go through Changed: nothing is written back and the frame gets no event.
    // Without a document the list is not loaded.
    if (m_doc) {
        m_doc->Model().LoadFilterCsv(m_filters.Filters());
    }
}

bool CFilterView::Matches(const CPanelStatus* panel, const CPanelItem* item) const {
    return m_filters.Matches(panel, item);
}

// An index of -1 selects no filter. The frame is told only when SetCurrent reports true, and the
// list is not saved, since picking a filter edits none.
void CFilterView::SetCurrentFilter(int index) {
    if (m_filters.SetCurrent(index)) {
        Changed(false);
    }
}

// The event is queued rather than processed here, so the frame handles it later from the event
// loop, once the calling menu or dialog code has gone on. wxQueueEvent takes ownership of the
// event, so it must not be deleted here.
void CFilterView::Changed(bool save) {
    if (save && m_doc) {
        m_doc->Model().SaveFilterCsv(m_filters.Filters());
    }
    Refresh();
    if (m_frame) {
        wxQueueEvent(m_frame, new wxCommandEvent(EVT_FILTER_CHANGED));
    }
}

// The texts for an empty id and for an unknown type are the program's own and get translated; any
// other name is returned as the model gives it. Without a document, every non-empty id counts as
// unknown.
wxString CFilterView::GetTerminalTypeName(const std::string& pluginId) const {
    if (!m_doc) {
        return pluginId.empty() ? Tr(marvik::kPushTerminalText) : Tr(kInvalidTerminalTypeText);
    }
    const std::string name = FilterTerminalTypeName(m_doc->Model(), pluginId);
    if (pluginId.empty() || name == kInvalidTerminalTypeText) {
        return Tr(name.c_str());
    }
    return wxString::FromUTF8(name);
}

// Expects the plain command numbers, without the offset that CommandId adds for the menu. Numbers
// from ID_FILTER_FIRST up carry the filter's index: ID_FILTER_FIRST + 2 selects index 2. Other
// unlisted numbers do nothing.
void CFilterView::RunMenuCommand(int command) {
    switch (command) {
        case marvik::ID_FILTER_NONE:
            SetCurrentFilter(-1);
            return;
        case marvik::ID_FILTER_NEW:
            OnNewFilter();
            return;
        case marvik::ID_FILTER_EDIT:
            OnEditFilter();
            return;
        case marvik::ID_FILTER_DELETE:
            OnDeleteFilter();
            return;
        default:
            if (command >= marvik::ID_FILTER_FIRST) {
                SetCurrentFilter(command - marvik::ID_FILTER_FIRST);
            }
    }
}

// Writes `result` only on OK, so after a cancel the caller's filter is untouched. `start` is
// copied into the dialog and never changed.
bool CFilterView::AskFilter(const CPanelFilter& start, CPanelFilter& result) {
    std::vector<marvik::TerminalTypeChoice> types;
    if (m_doc) {
        types = marvik::FilterTerminalTypes(m_doc->Model());
    }
    // Stands in for the model's prompt when there is no document. It is declared before the dialog
    // so that it outlives it.
    prompt::DefaultPrompt fallback;
    // Owned by the main window, so it opens centred where the operator
    // looks rather than on this narrow pane.
    CFilterDialog dialog(wxGetTopLevelParent(this), start, std::move(types),
                         m_doc ? m_doc->Model().Prompt() : fallback);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    result = dialog.Filter();
    return true;
}

void CFilterView::OnNewFilter() {
    CPanelFilter filter;
    if (AskFilter(CPanelFilter(), filter)) {
        m_filters.Add(filter);
        Changed(true);
    }
}

void CFilterView::OnEditFilter() {
    const CPanelFilter* current = m_filters.CurrentFilter();
    CPanelFilter filter;
    if (current && AskFilter(*current, filter)) {
        m_filters.ReplaceCurrent(filter);
        Changed(true);
    }
}

// Needs a document as well as a current filter, because the question is asked through the model's
// prompt. Any answer but Yes keeps the filter.
void CFilterView::OnDeleteFilter() {
    if (!m_filters.CurrentFilter() || !m_doc) {
        return;
    }
    if (m_doc->Model().Prompt().Ask(marvik::PromptRequest(marvik::kDeleteFilterId)) !=
        prompt::Answer::Yes) {
        return;
    }
    m_filters.DeleteCurrent();
    Changed(true);
}

void CFilterView::OnLeftDown(wxMouseEvent& event) {
    if (event.GetY() < kMenuZone) {
        ShowHeaderMenu();
        return;
    }
    event.Skip();
}

void CFilterView::OnDoubleClick(wxMouseEvent&) {
    if (m_filters.CurrentFilter()) {
        OnEditFilter();
    } else {
        OnNewFilter();
    }
}

void CFilterView::ShowHeaderMenu() {
    wxMenu menu;
    for (const marvik::FilterMenuItem& item : marvik::FilterMenuItems(m_filters)) {
        // Command 0 marks a separator, so it cannot serve as a real command.
        if (item.command == 0) {
            menu.AppendSeparator();
            continue;
        }
        // Filter names are shown as typed; the program's texts translated.
        const bool isName = item.command >= marvik::ID_FILTER_FIRST;
        const wxString text = isName ? wxString::FromUTF8(item.text) : Tr(item.text.c_str());
        // wxWidgets asserts on an empty label for an item without a stock id, hence the single
        // space.
        wxMenuItem* entry =
            menu.AppendCheckItem(marvik::CommandId(item.command), text.IsEmpty() ? " " : text);
        entry->Check(item.checked);
        entry->Enable(item.enabled);
    }
    // Subtracting CommandId(0) undoes the offset given to the items above, which holds only while
    // CommandId adds the same amount to every command. wxID_NONE means that the menu was
    // dismissed.
    const int chosen = PopupSelection(menu);
    if (chosen != wxID_NONE) {
        RunMenuCommand(chosen - marvik::CommandId(0));
    }
}

// Replaces the popup for all panes. The function gets the finished menu and returns the chosen
// item's id, or wxID_NONE; an empty function brings the real popup back.
void CFilterView::SetChoosePopupItem(std::function<int(wxMenu& menu)> choose) {
    ChoosePopupItem() = std::move(choose);
}

int CFilterView::PopupSelection(wxMenu& menu) {
    const auto& choose = ChoosePopupItem();
    return choose ? choose(menu) : os::PopupMenuSelection(this, menu, wxPoint(0, 20));
}

void CFilterView::DrawHeader(wxDC& dc, const wxSize& size) {
    const wxRect strip(0, 0, size.x, kHeaderHeight);
    dc.GradientFillLinear(strip, wxColour(120, 120, 120), wxColour(72, 72, 72), wxSOUTH);
    dc.SetPen(wxPen(wxColour(48, 48, 48)));
    dc.DrawLine(0, kHeaderHeight - 1, size.x, kHeaderHeight - 1);
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.DrawLine(0, 0, 0, kHeaderHeight);
    dc.DrawLine(size.x - 1, 0, size.x - 1, kHeaderHeight);
    // The drop-down arrow flush with the right edge.
    const int ax = size.x - kArrowWidth + 4;
    // In a pane 100 wide, ax is 100 - 17 + 4 = 87: the top edge runs from 87 to 96 and the tip is
    // at 91, 15.
    const wxPoint arrow[] = {{ax, 10}, {ax + 9, 10}, {ax + 4, 15}};
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawPolygon(3, arrow);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(m_font.Bold());
    // Leaves 30 pixels free on the left and 40 on the right for the arrow. Below a width of 70 the
    // maximum keeps the rectangle from going negative.
    dc.DrawLabel(_("Select Filter"), wxRect(30, 0, std::max(0, size.x - 70), kHeaderHeight),
                 wxALIGN_CENTER);
}

void CFilterView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(191, 191, 191)));
    dc.Clear();
    DrawHeader(dc, size);
    // DrawHeader leaves a bold font and white text behind. The font must be set before the lines
    // are shortened, since Ellipsize measures with the DC's current font.
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    // The lines are rebuilt on every paint, so a Refresh is enough to show a changed filter.
    const auto lines = marvik::FilterPaneLines(m_filters, TrUtf8, [this](const std::string& id) {
        return GetTerminalTypeName(id).utf8_string();
    });
    for (const marvik::FilterPaneLine& line : lines) {
        // A line starting at x = 20 in a pane 100 wide has 100 - 10 - 20 = 70 pixels; longer text
        // ends in an ellipsis.
        const int width = size.x - kRightMargin - line.x;
        if (width <= 0 || line.text.empty()) {
            continue;
        }
        const wxString text = wxControl::Ellipsize(wxString::FromUTF8(line.text), dc,
                                                   wxELLIPSIZE_END, width, wxELLIPSIZE_FLAGS_NONE);
        dc.DrawText(text, line.x, line.y);
    }
}

// --- the dialog ---

CFilterDialog* CFilterDialog::s_active = nullptr;

CFilterDialog* CFilterDialog::Active() {
    return s_active;
}

CFilterDialog::CFilterDialog(wxWindow* parent, const CPanelFilter& filter,
                             std::vector<marvik::TerminalTypeChoice> terminalTypes,
                             prompt::Prompt& prompt)
    : wxDialog(parent, wxID_ANY, _("Create New Filter")),
      m_filter(filter),
      m_rows(std::move(terminalTypes)),
      m_prompt(prompt) {
    s_active = this;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, _("&Filter Name :")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_name = new wxTextCtrl(this, 8004);
    m_name->SetMaxLength(marvik::kFilterNameMax);
    nameRow->Add(m_name, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, 10);

    const wxString groupLabel =
        _("Filter Conditions (If you specify multiple conditions, the conditions are applied "
          "using logical 'AND' operator.)");
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, groupLabel);
    wxWindow* box = group->GetStaticBox();
    // The group's caption does not wrap: the dialog is as wide as it.
    top->SetMinSize(wxSize(box->GetTextExtent(groupLabel).x + 60, -1));
    auto* captions = new wxBoxSizer(wxHORIZONTAL);
    auto* propertyCaption = new wxStaticText(box, wxID_ANY, _("Properties :"));
    propertyCaption->SetMinSize(wxSize(250, -1));
    captions->Add(propertyCaption, 0, wxRIGHT, kGap);
    captions->Add(new wxStaticText(box, wxID_ANY, _("Conditions :")));
    group->Add(captions, 0, wxALL, 5);

    wxArrayString properties;
    // The list position is handed to SelectProperty as it is, so the entries must keep the order
    // of Offered().
    for (const FilterProperty* p : m_rows.Offered()) {
        properties.Add(Tr(p->label));
    }
    // All rows are created once, up to the maximum, and ShowRows later shows or hides them. Ids go
    // in fours: row 0 has 8006 to 8009, row 1 has 8010 to 8013.
    for (int k = 0; k < kFilterConditions; ++k) {
        RowControls& row = m_rowControls[size_t(k)];
        const int base = 8006 + 4 * k;
        row.property = new wxChoice(box, base, wxDefaultPosition, wxSize(250, -1), properties);
        // Created before the operator list although its id is higher: the Tab key follows creation
        // order, which here matches the order on the screen.
        row.value = new wxTextCtrl(box, base + 2, wxEmptyString, wxDefaultPosition,
                                   wxSize(kValueWidth, -1));
        row.value->SetMaxLength(marvik::kFilterValueMax);
        row.op = new wxChoice(box, base + 1, wxDefaultPosition, wxSize(kOperatorWidth, -1));
        row.remove = new wxButton(box, base + 3, _("Delete"));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(row.property, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, kGap);
        sizer->Add(row.value, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, kGap);
        sizer->Add(row.op, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, kGap);
        sizer->Add(row.remove, 0, wxALIGN_CENTER_VERTICAL);
        row.sizer = sizer;
        group->Add(sizer, 0, wxALL, 5);

        row.property->Bind(wxEVT_CHOICE, [this, k](wxCommandEvent& e) {
            m_rows.SelectProperty(k, e.GetSelection());
            ShowRows();
        });
        row.op->Bind(wxEVT_CHOICE,
                     [this, k](wxCommandEvent& e) { m_rows.SetChoice(k, e.GetSelection()); });
        row.value->Bind(wxEVT_TEXT, [this, k](wxCommandEvent& e) {
            // A row past RowCount has no condition to store the text in.
            if (k < m_rows.RowCount()) {
                m_rows.SetValue(k, e.GetString().utf8_string());
            }
        });
        row.remove->Bind(wxEVT_BUTTON, [this, k](wxCommandEvent&) {
            if (m_rows.Delete(k)) {
                ShowRows();
            }
        });
    }
    m_add = new wxButton(box, 8005, _("&Add New Condition"));
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_rows.Add()) {
            ShowRows();
        }
    });
    group->Add(m_add, 0, wxALL, 5);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_save = new wxButton(this, wxID_OK, _("&Save"));
    buttons->Add(m_save, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    m_save->Bind(wxEVT_BUTTON, &CFilterDialog::OnSave, this);
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_save->Enable(!m_name->IsEmpty()); });

    // An empty name means a new filter, and then conditions in the given filter are not loaded.
    // ChangeValue sends no text event, so the Save button's state is set explicitly afterwards.
    if (!m_filter.Name.empty()) {
        SetTitle(_("Edit Filter"));
        m_name->ChangeValue(wxString::FromUTF8(m_filter.Name));
        m_rows.Load(m_filter);
    }
    m_save->Enable(!m_name->IsEmpty());
    // Unused rows are hidden first, so the fit below counts only the visible ones; centring needs
    // the final size.
    ShowRows();
    SetSizerAndFit(top);
    CentreOnParent();
}

CFilterDialog::~CFilterDialog() {
    // A dialog opened later may have taken the slot, and it must stay registered.
    if (s_active == this) {
        s_active = nullptr;
    }
}

// Copies row k of the model into its controls; k must be below RowCount. The setters used here
// send no events, so the handlers do not write back into the model during the refill.
void CFilterDialog::ShowRow(int k) {
    RowControls& c = m_rowControls[size_t(k)];
    const marvik::CFilterDialogRows::Row& row = m_rows.RowAt(k);
    c.property->SetSelection(row.property);
    wxArrayString choices;
    const bool terminal = m_rows.PropertyOf(k).id == FILTER_PROP_TERMINAL_TYPE;
    for (const std::string& text : m_rows.Choices(k)) {
        // Plug-in type names are the plug-ins' own; the rest the program's.
        const bool own =
            !terminal || text == marvik::kPushTerminalText || text == kInvalidTerminalTypeText;
        choices.Add(own ? Tr(text.c_str()) : wxString::FromUTF8(text));
    }
    c.op->Set(choices);
    // A negative choice means nothing is picked yet and leaves the list blank.
    c.op->SetSelection(row.choice < 0 ? wxNOT_FOUND : row.choice);
    const bool text = m_rows.HasValue(k);
    c.value->ChangeValue(text ? wxString::FromUTF8(row.value) : wxString());
    c.value->Show(text);
    // A list property's list starts where the value edit would.
    c.op->SetMinSize(wxSize(text ? kOperatorWidth : kValueWidth + kGap + kOperatorWidth, -1));
    c.remove->Enable(m_rows.CanDelete(k));
    // These may have been hidden while the row was unused. The value edit is left out because its
    // visibility depends on the property.
    c.property->Show();
    c.op->Show();
    c.remove->Show();
}

void CFilterDialog::ShowRows() {
    for (int k = 0; k < kFilterConditions; ++k) {
        if (k < m_rows.RowCount()) {
            ShowRow(k);
        } else {
            m_rowControls[size_t(k)].sizer->ShowItems(false);
        }
    }
    m_add->Enable(m_rows.CanAdd());
    Layout();
    Fit();
}

// If the rows cannot be saved, the dialog says so and stays open with m_filter unchanged. The
// event is not skipped, so wxDialog's own OK handling does not close it. On success m_filter is
// set before EndModal, as AskFilter reads it once ShowModal returns.
void CFilterDialog::OnSave(wxCommandEvent&) {
    CPanelFilter filter;
    if (!m_rows.Save(m_name->GetValue().utf8_string(), filter)) {
        m_prompt.Ask(marvik::PromptRequest(marvik::kConditionEmptyId));
        return;
    }
    m_filter = filter;
    EndModal(wxID_OK);
}
