/*
 * Builds the dialogs that ask when and how to send a schedule or show a break-in program, and the
 * calendar, date field and hour and minute lists they use. A caller sets a dialog's public
 * members, calls ShowModal, which loads them into the controls, and reads them back after wxID_OK.
 * Dates pass between wxDateTime and os::DateTime, because the calendar arithmetic and limits come
 * from the marvik functions, which decide as well which controls are enabled. The calendar keeps
 * one selected day across several month controls, and the date field opens that calendar in a
 * dialog of its own.
 */
#include "manager/ui/distdialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "manager/core/distdialogs.h"
#include "manager/core/optionpages.h"
#include "manager/ui/uitexts.h"
#include "pluginhost/xmlplugin.h"
#include "shared/gui/dialogbuttons.h"

namespace {

// wxDateTime counts months from 0 and os::DateTime from 1, hence the shift: month 12 becomes
// wxDateTime::Dec, which is 11. FromWx undoes it.
wxDateTime ToWx(const os::DateTime& d) {
    return wxDateTime(wxDateTime::wxDateTime_t(d.Day()), wxDateTime::Month(d.Month() - 1), d.Year(),
                      wxDateTime::wxDateTime_t(d.Hour()), wxDateTime::wxDateTime_t(d.Minute()),
                      wxDateTime::wxDateTime_t(d.Second()));
}

// An invalid wxDateTime becomes a default os::DateTime, since the getters below may not be called
// on an invalid date.
os::DateTime FromWx(const wxDateTime& d) {
    if (!d.IsValid()) {
        return os::DateTime();
    }
    return os::DateTime(d.GetYear(), int(d.GetMonth()) + 1, d.GetDay(), d.GetHour(), d.GetMinute(),
                        d.GetSecond());
}

// `last` is included when the steps reach it: 55 in steps of 5 gives twelve entries, 00 to 55. The
// callers keep no table of values, so an entry's index times the step must stay its number.
wxChoice* NumberList(wxWindow* parent, int id, int last, int step) {
    auto* list = new wxChoice(parent, id);
    for (int n = 0; n <= last; n += step) {
        list->Append(wxString::Format("%02d", n));
    }
    return list;
}

int CheckValue(wxCheckBox* box) {
    return box->GetValue() ? 1 : 0;
}

}  // namespace

// The picker, the hour and the 5-minute lists with the current slot chosen.
TimeControls MakeTimeControls(wxWindow* parent, wxSizer* into, const wxDateTime& now,
                              bool withDate) {
    TimeControls t;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (withDate) {
        // An invalid `now` would leave the field without a day, so today stands in for it.
        t.date = new CDateField(parent, 1007, now.IsValid() ? now : wxDateTime::Now());
        // Setting the range also moves the day already in the field into it, so the order of these
        // two calls is free of gaps.
        t.date->SetRange(ToWx(marvik::FirstCalendarDate()), ToWx(marvik::LastCalendarDate()));
        row->Add(t.date, 0, wxRIGHT, 8);
    }
    t.hours = NumberList(parent, 1011, 23, 1);
    t.colon = new wxStaticText(parent, 1012, ":");
    t.minutes = NumberList(parent, 1008, 55, 5);
    const auto slot = options::PreselectTime(now.GetHour(), now.GetMinute());
    t.hours->SetSelection(slot.hour);
    // The list holds one entry for 5 minutes, so the minute is divided to get the index: 35
    // selects entry 7. TimeControls::Minute multiplies it back.
    t.minutes->SetSelection(slot.minute / 5);
    row->Add(t.hours);
    row->Add(t.colon, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    row->Add(t.minutes);
    into->Add(row, 0, wxALL, 6);
    return t;
}

// --- the date ---

namespace {
// Free pixels around and between the months.
constexpr int kMonthGap = 6;
}  // namespace

// Creates the month controls side by side and makes them act as one calendar. The clicks, keys and
// arrows of each month are caught here and turned into SetDate or ShowMonths on the whole panel.
CMonthCalendar::CMonthCalendar(wxWindow* parent, int id, int months)
    : wxPanel(parent, id),
      m_first(ToWx(marvik::FirstCalendarDate())),
      m_last(ToWx(marvik::LastCalendarDate())),
      m_selected(wxDateTime::Today()) {
    // At least one month is created, even for zero or a negative count, because the code below
    // takes m_months.front() and divides the range by the month count.
    for (int i = 0; i < std::max(1, months); ++i) {
        auto* month =
            new wxGenericCalendarCtrl(this, wxID_ANY, m_selected, wxDefaultPosition, wxDefaultSize,
                                      wxCAL_SHOW_HOLIDAYS | wxCAL_SEQUENTIAL_MONTH_SELECTION);
        month->Bind(wxEVT_LEFT_DOWN, [this, month](wxMouseEvent& e) {
            // Skipped first so that the control still handles the click itself. A click on an
            // arrow is no day hit, so it leaves this handler below and comes back as a page
            // change.
            e.Skip();
            wxDateTime day;
            // Clamped changes a day outside the calendar's range, so a day that differs from its
            // clamped self is not selectable and the click is ignored.
            if (month->HitTest(e.GetPosition(), &day) != wxCAL_HITTEST_DAY || !day.IsValid() ||
                day != Clamped(day)) {
                return;
            }
            SetDate(day);
            if (onDayClicked) {
                onDayClicked(m_selected);
            }
        });
        // The keys move the one selection across the months, not this
        // month's own.
        month->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            if (!MoveByKey(e)) {
                e.Skip();
            }
        });
        // An arrow scrolled this month: the others follow it.
        month->Bind(wxEVT_CALENDAR_PAGE_CHANGED, [this, i, month](wxCalendarEvent&) {
            // This month is the i-th, so the first one lies i months earlier: when the third month
            // (i = 2) scrolls to May, the panel starts at March. The selection stays where it was,
            // even if its month is no longer shown.
            const wxDateTime shown = month->GetDate();
            ShowMonths(wxDateTime(1, shown.GetMonth(), shown.GetYear()) - wxDateSpan::Months(i));
        });
        m_months.push_back(month);
    }
    // Read before the first ShowMonths, which overwrites the highlight colours of the months
    // without the selection. Read later, they could already be the plain colours.
    m_highlightFg = m_months.front()->GetHighlightColourFg();
    m_highlightBg = m_months.front()->GetHighlightColourBg();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        LayOut();
        e.Skip();
    });
    // m_shown is still invalid here, so this makes the month of the selected day the first one
    // shown.
    SetDate(m_selected);
}

// Drops the time of day and moves the day into the calendar range. It serves both to correct a
// date and to test one, by comparing the result with the input.
wxDateTime CMonthCalendar::Clamped(const wxDateTime& date) const {
    return ToWx(marvik::ClampCalendarDate(FromWx(date.GetDateOnly())));
}

// Selects a day and scrolls no further than needed to show it. An invalid date changes nothing;
// one outside the range is moved to its limit.
void CMonthCalendar::SetDate(const wxDateTime& date) {
    if (!date.IsValid()) {
        return;
    }
    m_selected = Clamped(date);
    const wxDateTime month(1, m_selected.GetMonth(), m_selected.GetYear());
    const int count = MonthCount();
    // A month already in view leaves the first month alone, so moving the selection within the
    // shown months does not make them jump.
    wxDateTime first = m_shown;
    if (!first.IsValid() || month < first) {
        first = month;
    } else if (month >= first + wxDateSpan::Months(count)) {
        // The new month becomes the last one shown. With March to May in view, a day in June gives
        // April to June, while a day in February makes February the first.
        first = month - wxDateSpan::Months(count - 1);
    }
    ShowMonths(first);
}

// Sets range, day and colours of each month control from m_shown and m_selected. It expects the
// first day of a month, and it does not change the selection, so browsing can use it too.
void CMonthCalendar::ShowMonths(const wxDateTime& firstMonth) {
    const int count = MonthCount();
    // No month before the range's first nor after its last is shown.
    const wxDateTime lowest(1, m_first.GetMonth(), m_first.GetYear());
    // The latest month that may stand first: with three months and a range ending in December this
    // is October, so that December stands last.
    const wxDateTime highest =
        wxDateTime(1, m_last.GetMonth(), m_last.GetYear()) - wxDateSpan::Months(count - 1);
    // The lower limit is applied last, so it wins if the range should hold fewer months than the
    // panel shows.
    m_shown = std::max(lowest, std::min(firstMonth, highest));
    for (int i = 0; i < count; ++i) {
        wxGenericCalendarCtrl* month = m_months[size_t(i)];
        const wxDateTime start = m_shown + wxDateSpan::Months(i);
        // SetToLastMonthDay changes the object it is called on, so it works on a copy and `start`
        // stays the first of the month.
        const wxDateTime end = wxDateTime(start).SetToLastMonthDay();
        // Only the outer months keep an arrow: the first's left, the last's
        // right (the control shows one where its range goes on).
        const wxDateTime lower = i == 0 ? m_first : std::max(start, m_first);
        // `end` is the midnight that begins the last day, so nearly a day is added to keep the
        // whole of that day inside the range.
        const wxDateTime upper =
            i == count - 1 ? m_last : std::min(end + wxTimeSpan(23, 59, 59), m_last);
        const bool holdsSelection = m_selected >= start && m_selected <= end;
        // A month without the selection marks none: its own day is a working
        // day, whose colours stay as they are.
        wxDateTime day = m_selected;
        // For the first month `lower` is the start of the whole range, perhaps years back, so the
        // later of it and `start` is taken. The loop then passes over the weekend: a month that
        // begins on a Saturday gets its 3rd, a Monday.
        if (!holdsSelection) {
            day = std::max(start, lower.GetDateOnly());
            while (day < end &&
                   (day.GetWeekDay() == wxDateTime::Sat || day.GetWeekDay() == wxDateTime::Sun)) {
                day += wxDateSpan::Day();
            }
        }
        // The old range is lifted first, because the control refuses a date outside its range and
        // the new day may lie beyond the previous limits. The new range is set only once the day
        // is in place.
        month->SetDateRange();
        month->SetDate(day);
        month->SetDateRange(lower, upper);
        if (holdsSelection) {
            month->SetHighlightColours(m_highlightFg, m_highlightBg);
        } else {
            // The control has to have some current day. Highlighting it in the ordinary colours
            // makes it look like its neighbours, so just one day in the panel appears selected.
            month->SetHighlightColours(month->GetForegroundColour(), month->GetBackgroundColour());
        }
        month->Refresh();
    }
}

// Turns a key into a step in days or months from the selected day. Returns false for a key it does
// not use, which the caller then passes on to the month control.
bool CMonthCalendar::MoveByKey(const wxKeyEvent& event) {
    int days = 0;
    int months = 0;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            days = -1;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            days = 1;
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            days = -7;
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            days = 7;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            months = event.ControlDown() ? -12 : -1;
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            months = event.ControlDown() ? 12 : 1;
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            // Steps back to the 1st: from the 17th this is 1 - 17 = -16 days.
            days = 1 - m_selected.GetDay();
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            // Steps forward to the last day: from the 17th of a month with 30 days this is 13. The
            // copy keeps m_selected unchanged while its month end is looked up.
            days = wxDateTime(m_selected).SetToLastMonthDay().GetDay() - m_selected.GetDay();
            break;
        default:
            return false;
    }
    // SetDate clamps the result and scrolls if needed, so the selection can cross from one month
    // control into the next.
    SetDate(ToWx(marvik::StepCalendarDay(FromWx(m_selected), days, months)));
    return true;
}

// Width and height are each the largest of the months' best sizes, so one size fits them all and
// LayOut can place them in equal cells.
wxSize CMonthCalendar::MonthSize() const {
    wxSize size;
    for (wxGenericCalendarCtrl* month : m_months) {
        size.IncTo(month->GetBestSize());
    }
    return size;
}

// There is a gap before, between and after the months, one more than there are months. Three
// months of 200 pixels need 600 + 4 * 6 = 624 in width.
wxSize CMonthCalendar::DoGetBestSize() const {
    const wxSize one = MonthSize();
    const int count = MonthCount();
    return wxSize(one.x * count + kMonthGap * (count + 1), one.y + 2 * kMonthGap);
}

void CMonthCalendar::LayOut() {
    const wxSize one = MonthSize();
    const wxSize client = GetClientSize();
    const int count = MonthCount();
    // The months at their own size, spread evenly over the area.
    const int gap = std::max(0, (client.x - one.x * count) / (count + 1));
    const int y = std::max(0, (client.y - one.y) / 2);
    int x = gap;
    for (wxGenericCalendarCtrl* month : m_months) {
        month->SetSize(x, y, one.x, one.y);
        x += one.x + gap;
    }
}

// An empty caption selects the default title. m_dtDate carries the day both ways: the caller may
// set it before ShowModal and reads the answer from it.
CDateDialog::CDateDialog(wxWindow* parent, const wxString& caption, int months)
    : wxDialog(parent, wxID_ANY, wxString()),
      m_dtDate(wxDateTime::Today()),
      m_strCaption(caption.IsEmpty() ? _("Date Setting") : caption) {
    m_calendar = new CMonthCalendar(this, 1002, months);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_calendar, 1, wxEXPAND);
    SetSizer(top);
    // A day clicked is the answer; a month change only browses.
    m_calendar->onDayClicked = [this](const wxDateTime& day) {
        m_dtDate = day;
        // The click is still being handled by the month control at this point, so closing waits
        // until that event is done. By then another queued call may have ended the dialog, hence
        // the IsModal test.
        CallAfter([this] {
            if (IsModal()) {
                EndModal(wxID_OK);
            }
        });
    };
    // The dialog sees the key before the focused month does, so Return and Escape work wherever
    // the focus is. Other keys are skipped and reach the calendar's own key handling.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            // Without this flag Return still answers OK, but with m_dtDate as it was: a day merely
            // reached with the arrow keys is not taken over.
            if (m_bReturnTakesDay) {
                m_dtDate = m_calendar->GetDate();
            }
            EndModal(wxID_OK);
            return;
        }
        if (e.GetKeyCode() == WXK_ESCAPE) {
            EndModal(wxID_CANCEL);
            return;
        }
        e.Skip();
    });
}

// The title and the day are applied here and not in the constructor, so members the caller changes
// in between take effect. An invalid m_dtDate opens the calendar at today.
int CDateDialog::ShowModal() {
    SetTitle(m_strCaption);
    m_calendar->SetDate(m_dtDate.IsValid() ? m_dtDate : wxDateTime::Today());
    if (m_calendar->MonthCount() == 3) {
        // Three months side by side, as the calendar's smallest month sets.
        const wxSize one = m_calendar->MonthSize();
        SetSize(one.x * 3 + 31, one.y + 64);
        // No smaller than the calendar needs.
        const wxSize need = m_calendar->GetBestSize();
        const wxSize client = GetClientSize();
        // SetSize above includes the title bar and borders, so the area left inside depends on the
        // platform. Here it is widened to the calendar's best size where it falls short, and never
        // made smaller.
        SetClientSize(std::max(client.x, need.x), std::max(client.y, need.y));
        Layout();
    } else {
        Fit();
    }
    CentreOnParent();
    return wxDialog::ShowModal();
}

// --- shared time controls ---

CDateField::CDateField(wxWindow* parent, int id, const wxDateTime& date)
    : wxPanel(parent, id), m_date(date.GetDateOnly()) {
    m_text =
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_CENTRE);
    m_button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(); });
    // Up and Page Up go to later days, as in a spin field.
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        // A key handled here is not skipped, so the text control does not move its caret as well.
        // The direction is the reverse of the calendar's, where Up goes to an earlier week.
        switch (e.GetKeyCode()) {
            case WXK_UP:
            case WXK_NUMPAD_UP:
                Step(1, 0);
                return;
            case WXK_DOWN:
            case WXK_NUMPAD_DOWN:
                Step(-1, 0);
                return;
            case WXK_PAGEUP:
            case WXK_NUMPAD_PAGEUP:
                Step(0, 1);
                return;
            case WXK_PAGEDOWN:
            case WXK_NUMPAD_PAGEDOWN:
                Step(0, -1);
                return;
            default:
                e.Skip();
        }
    });
    // Leaving the field writes a typed day as the header does; any other
    // text stays as typed, for OK to refuse rather than book a day the
    // operator never saw.
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // GetValue gives an invalid date for text it cannot accept, and SetValue ignores an
        // invalid date, which is what leaves such text alone. The event must be skipped, as the
        // native control needs it too.
        SetValue(GetValue());
        e.Skip();
    });
    // The widest day the field shows sets its width.
    m_text->SetValue(marvik::HeaderDateText(2028, 12, 28));
    m_text->SetInitialSize(m_text->GetSizeFromTextSize(m_text->GetTextExtent(m_text->GetValue())));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_text, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(m_button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    SetSizerAndFit(row);
    // Comes after the width is fixed, since it replaces the sample text used for measuring.
    SetValue(date);
}

// Compares whole days, without the time, against the field's own range. A limit that is not set is
// invalid and leaves that side open.
wxDateTime CDateField::Clamped(const wxDateTime& date) const {
    wxDateTime day = date.GetDateOnly();
    if (m_first.IsValid() && day < m_first.GetDateOnly()) {
        day = m_first.GetDateOnly();
    }
    if (m_last.IsValid() && day > m_last.GetDateOnly()) {
        day = m_last.GetDateOnly();
    }
    return day;
}

// Reads the day from the text on each call, not from m_date. Returns an invalid date both for text
// that is no day and for a day outside the field's range, so such a day is refused and not
// silently moved.
wxDateTime CDateField::GetValue() const {
    const os::DateTime typed = marvik::ParseCalendarDay(m_text->GetValue().utf8_string());
    if (!typed.IsValid()) {
        return wxDateTime();
    }
    // A narrower range than the calendars' own, where one is set.
    const wxDateTime day = ToWx(typed);
    return day == Clamped(day) ? day : wxDateTime();
}

// Gives the stepping keys and the calendar button a valid starting day even while the text is
// unreadable: m_date is the last day SetValue accepted.
wxDateTime CDateField::DayOrLast() const {
    const wxDateTime typed = GetValue();
    return typed.IsValid() ? typed : m_date;
}

// Returns true without asking when the text is a day in range. Otherwise it shows the message and
// selects the whole text, so the next typing replaces it; the caller must then stay open.
bool CDateField::Confirm(prompt::Prompt& prompt, const wxString& title) {
    if (GetValue().IsValid()) {
        return true;
    }
    prompt::Request request = marvik::NotACalendarDayRequest(m_text->GetValue().utf8_string());
    request.title = title.utf8_string();
    prompt.Ask(request);
    m_text->SetFocus();
    m_text->SelectAll();
    return false;
}

void CDateField::SetValue(const wxDateTime& date) {
    if (!date.IsValid()) {
        return;
    }
    m_date = Clamped(date);
    // ChangeValue, unlike the text control's SetValue, sends no text event, so writing the day
    // here does not look like typing.
    m_text->ChangeValue(
        marvik::HeaderDateText(m_date.GetYear(), int(m_date.GetMonth()) + 1, m_date.GetDay()));
}

void CDateField::SetRange(const wxDateTime& first, const wxDateTime& last) {
    m_first = first;
    m_last = last;
    // Writes the last accepted day again, moved into the new range. Text typed but not yet taken
    // over is replaced by it.
    SetValue(m_date);
}

// Either pointer may be null when that limit is not wanted. Returns true as soon as one side is
// limited, so the other date may still be invalid.
bool CDateField::GetRange(wxDateTime* first, wxDateTime* last) const {
    if (first) {
        *first = m_first;
    }
    if (last) {
        *last = m_last;
    }
    return m_first.IsValid() || m_last.IsValid();
}

// Steps from the typed day if it is valid, else from the last accepted one; SetValue then keeps
// the result in the field's range.
void CDateField::Step(int days, int months) {
    SetValue(ToWx(marvik::StepCalendarDay(FromWx(DayOrLast()), days, months)));
    // Rewriting the text moves the caret, so it is put back at the end for further typing.
    m_text->SetInsertionPointEnd();
}

void CDateField::Pick() {
    // A date picker's calendar: one month, Return takes the day shown
    // selected.
    CDateDialog dialog(this, wxString(), 1);
    dialog.m_bReturnTakesDay = 1;
    dialog.m_dtDate = DayOrLast();
    if (dialog.ShowModal() == wxID_OK) {
        // The dialog knows only the calendars' range; SetValue narrows the picked day to this
        // field's. After a cancel the text stays as typed.
        SetValue(dialog.m_dtDate);
    }
}

void TimeControls::Enable(bool on) {
    // `date` is null in a row built without one, so null entries are passed over. The casts give
    // the list one common element type.
    for (wxWindow* w : {static_cast<wxWindow*>(date), static_cast<wxWindow*>(hours),
                        static_cast<wxWindow*>(minutes), static_cast<wxWindow*>(colon)}) {
        if (w) {
            w->Enable(on);
        }
    }
}

int TimeControls::Hour() const {
    const int i = hours->GetSelection();
    return i == wxNOT_FOUND ? 0 : i;
}

// The index counts steps of 5 minutes, so entry 7 is minute 35. No selection counts as 0.
int TimeControls::Minute() const {
    const int i = minutes->GetSelection();
    return i == wxNOT_FOUND ? 0 : i * 5;
}

// Falls back to the current moment when there is no date field or its text is no valid day. Where
// a bad day has to be refused, ConfirmDate must be called first, because this fallback hides it.
wxDateTime TimeControls::Date() const {
    const wxDateTime picked = date ? date->GetValue() : wxDateTime();
    return picked.IsValid() ? picked : wxDateTime::Now();
}

// A missing or disabled field passes at once, so leftover text in a greyed-out field does not
// block OK.
bool TimeControls::ConfirmDate(prompt::Prompt& prompt, const wxString& title) const {
    return !date || !date->IsEnabled() || date->Confirm(prompt, title);
}

// --- schedule distribution ---

CDistributionDialog::CDistributionDialog(wxWindow* parent, prompt::Prompt& prompt,
                                         const wxDateTime& now)
    : wxDialog(parent, wxID_ANY, _("Distribution Settings")),
      m_dtDate(now),
      m_nowTime(now),
      m_prompt(prompt) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("Please specify distribution date and options.")),
             0, wxALL, 10);
    auto* when = new wxStaticBoxSizer(wxVERTICAL, this, _("Distribution date and time"));
    wxWindow* box = when->GetStaticBox();
    m_now = new wxRadioButton(box, 107, _("Distribute &Now"), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
    // "&&": a lone "&" before the space would be taken for a mnemonic and
    // vanish from the label.
    m_atDate = new wxRadioButton(box, 1006, _("Distribute at the &specified date && time"));
    when->Add(m_now, 0, wxALL, 4);
    when->Add(m_atDate, 0, wxALL, 4);
    m_time = MakeTimeControls(box, when, now);
    top->Add(when, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, _("Distribution Options"));
    wxWindow* obox = options->GetStaticBox();
    m_powerOn = new wxCheckBox(obox, 1009, _("Turn &ON Viewer PC before starting distribution"));
    m_powerOff = new wxCheckBox(obox, 1010, _("Turn O&FF Viewer PC after distribution"));
    m_merge = new wxCheckBox(obox, 1017, _("&Merge this schedule with Viewer PC schedule"));
    m_difference = new wxCheckBox(
        obox, 1018, _("Distribute only &differences from content files on Viewer PC"));
    for (wxWindow* w : {static_cast<wxWindow*>(m_powerOn), static_cast<wxWindow*>(m_powerOff),
                        static_cast<wxWindow*>(m_merge), static_cast<wxWindow*>(m_difference)}) {
        options->Add(w, 0, wxALL, 4);
    }
    top->Add(options, 0, wxEXPAND | wxALL, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);

    // ReadControls has to come first, as it sets m_nTiming from the radio buttons and the enabling
    // is decided by it.
    auto radio = [this](wxCommandEvent&) {
        ReadControls();
        m_time.Enable(marvik::DateControlsEnabled(m_nTiming));
    };
    m_now->Bind(wxEVT_RADIOBUTTON, radio);
    m_atDate->Bind(wxEVT_RADIOBUTTON, radio);
    // OnOK does not skip the event, so the default closing does not run and the dialog stays open
    // unless OnOK itself ends it.
    Bind(wxEVT_BUTTON, &CDistributionDialog::OnOK, this, wxID_OK);
}

// Loads the members into the controls. It runs at each ShowModal, so the caller has to set the
// members, m_pPullKind and m_pPlugin included, before that call.
void CDistributionDialog::Init() {
    marvik::DistributionOptions o;
    o.timing = m_nTiming;
    o.powerOnBefore = m_bPowerOnBefore;
    o.powerOffAfter = m_bPowerOffAfter;
    o.merge = m_bMerge;
    o.differenceOnly = m_bDifferenceOnly;
    o.hideContentOptions = m_bHideContentOptions;
    const marvik::DistributionControls c =
        marvik::InitDistribution(o, m_pPullKind != nullptr, m_pPlugin);
    // Both are taken back from `o` after InitDistribution, so that the members, the radio buttons
    // and the check box agree with the options it worked on. A timing other than 1 selects
    // "Distribute Now".
    m_nTiming = o.timing;
    m_bDifferenceOnly = o.differenceOnly;
    m_now->Enable(c.nowEnabled);
    if (c.pullText) {
        m_atDate->SetLabel(
            _("Distribute when accessed by PC for display after specified date and "
              "time(&D)"));
    }
    (m_nTiming == 1 ? m_atDate : m_now)->SetValue(true);
    // Setting a radio button from code sends no event, so the handler bound in the constructor
    // does not run and the time controls are switched here.
    m_time.Enable(c.dateEnabled);
    m_powerOn->SetValue(m_bPowerOnBefore != 0);
    m_powerOff->SetValue(m_bPowerOffAfter != 0);
    m_merge->SetValue(m_bMerge != 0);
    m_difference->SetValue(m_bDifferenceOnly != 0);
    m_powerOn->Enable(c.powerOnEnabled);
    m_powerOff->Enable(c.powerOffEnabled);
    m_merge->Enable(c.mergeEnabled);
    m_difference->Enable(c.differenceEnabled);
    m_merge->Show(c.contentOptionsShown);
    m_difference->Show(c.contentOptionsShown);
    // Comes last, because the longer label and the hidden check boxes both change the size the
    // dialog needs.
    Fit();
}

int CDistributionDialog::ShowModal() {
    Init();
    CentreOnParent();
    return wxDialog::ShowModal();
}

// Copies the controls into the members as 0 or 1. Disabled and hidden boxes are read as well, so a
// ticked box that is greyed out still counts as 1.
void CDistributionDialog::ReadControls() {
    m_nTiming = m_atDate->GetValue() ? 1 : 0;
    m_bPowerOnBefore = CheckValue(m_powerOn);
    m_bPowerOffAfter = CheckValue(m_powerOff);
    m_bMerge = CheckValue(m_merge);
    m_bDifferenceOnly = CheckValue(m_difference);
}

void CDistributionDialog::OnOK(wxCommandEvent&) {
    ReadControls();
    // Return in the date field comes here too, as the default button.
    if (!m_time.ConfirmDate(m_prompt, GetTitle())) {
        return;
    }
    // Read only after ConfirmDate, so with the date field enabled this is the day shown and not
    // the fallback. The chosen time is kept apart in m_nHour and m_nMinute and is not merged into
    // m_dtDate.
    m_dtDate = m_time.Date();
    m_nHour = m_time.Hour();
    m_nMinute = m_time.Minute();
    EndModal(wxID_OK);
}

// --- break-in program ---

CInterruptDialog::CInterruptDialog(wxWindow* parent, prompt::Prompt& prompt, const wxDateTime& now)
    : wxDialog(parent, wxID_ANY, _("Start time and duration of Break-in Program")),
      m_prompt(prompt) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, 1026, _("Please enter time to display Break-in program.")), 0,
             wxALL, 10);
    auto* when = new wxStaticBoxSizer(wxVERTICAL, this, _("Display time of Break-in program"));
    wxWindow* box = when->GetStaticBox();
    m_afterDistribution = new wxRadioButton(
        box, 107,
        _("Start displaying Break-in program immediately after distribution is completed(&I)"),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_atTime =
        new wxRadioButton(box, 1006, _("Start displaying Break-in program at specified time(&A)"));
    when->Add(m_afterDistribution, 0, wxALL, 4);
    when->Add(m_atTime, 0, wxALL, 4);
    // Built without a date field: this dialog asks for the time of day alone, and OnOK has no date
    // to confirm.
    m_time = MakeTimeControls(box, when, now, false);
    top->Add(when, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* duration = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Duration"));
    wxWindow* dbox = duration->GetStaticBox();
    // Both duration lists go in steps of 1, so an index is the number itself and the default hours
    // and minutes can be used directly as selections.
    m_durationHours = NumberList(dbox, 8051, 23, 1);
    m_durationMinutes = NumberList(dbox, 8052, 59, 1);
    m_durationHours->SetSelection(marvik::kDefaultDurationHours);
    m_durationMinutes->SetSelection(marvik::kDefaultDurationMinutes);
    duration->Add(m_durationHours, 0, wxALL, 4);
    duration->Add(new wxStaticText(dbox, wxID_ANY, _("hours")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    duration->Add(m_durationMinutes, 0, wxALL, 4);
    duration->Add(new wxStaticText(dbox, wxID_ANY, _("minutes")), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(duration, 0, wxEXPAND | wxALL, 10);

    m_panelControl =
        new wxCheckBox(this, 8055, _("Perform Panel control before and after Program display(&P)"));
    m_difference =
        new wxCheckBox(this, 1018, _("Distribute differences from content files on viewer PC(&N)"));
    top->Add(m_panelControl, 0, wxLEFT | wxRIGHT, 14);
    top->Add(m_difference, 0, wxLEFT | wxRIGHT | wxTOP, 14);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);

    auto radio = [this](wxCommandEvent&) {
        m_nTiming = m_atTime->GetValue() ? 1 : 0;
        ApplyTiming();
    };
    m_afterDistribution->Bind(wxEVT_RADIOBUTTON, radio);
    m_atTime->Bind(wxEVT_RADIOBUTTON, radio);
    Bind(wxEVT_BUTTON, &CInterruptDialog::OnOK, this, wxID_OK);
}

void CInterruptDialog::ApplyTiming() {
    m_time.Enable(marvik::DateControlsEnabled(m_nTiming));
}

// Loads the timing and the check boxes from the members. The time and duration lists are not
// touched, so they keep the constructor's defaults or the user's last choice when the dialog is
// shown again.
void CInterruptDialog::Init() {
    const marvik::InterruptControls c = marvik::InitInterrupt(m_bDifferenceOnly, m_pPlugin);
    (m_nTiming == 1 ? m_atTime : m_afterDistribution)->SetValue(true);
    m_panelControl->SetValue(m_bPanelControl != 0);
    m_difference->SetValue(m_bDifferenceOnly != 0);
    m_panelControl->Enable(c.panelControlEnabled);
    m_difference->Enable(c.differenceEnabled);
    // Needed because the SetValue calls above send no event to the radio handler.
    ApplyTiming();
    Fit();
}

int CInterruptDialog::ShowModal() {
    Init();
    CentreOnParent();
    return wxDialog::ShowModal();
}

// Stores all of this dialog's values first and then, if panel control is ticked, asks for its
// commands in a second dialog. Only when that one is confirmed as well does this dialog close.
void CInterruptDialog::OnOK(wxCommandEvent&) {
    m_nTiming = m_atTime->GetValue() ? 1 : 0;
    m_bPanelControl = CheckValue(m_panelControl);
    m_bDifferenceOnly = CheckValue(m_difference);
    m_nHour = m_time.Hour();
    m_nMinute = m_time.Minute();
    const int dh = m_durationHours->GetSelection();
    const int dm = m_durationMinutes->GetSelection();
    // A list without a selection returns wxNOT_FOUND, which is -1, so it is replaced by 0 before
    // the calculation.
    m_nDuration =
        marvik::InterruptDurationSeconds(dh == wxNOT_FOUND ? 0 : dh, dm == wxNOT_FOUND ? 0 : dm);
    if (m_bPanelControl) {
        CInterruptPanelControlDialog control(this);
        if (control.ShowModal() != wxID_OK) {
            return;  // this dialog stays open with its values
        }
        // `control` is destroyed at the end of this block, so its answers are copied out now. With
        // panel control unticked these members keep their earlier values, and m_bPanelControl
        // tells whether they apply.
        m_bPowerOnBefore = control.m_bPowerOnBefore;
        m_bInputBefore = control.m_bInputBefore;
        m_bPowerOffAfter = control.m_bPowerOffAfter;
        m_bInputAfter = control.m_bInputAfter;
        m_nInputBefore = control.m_nInputBefore;
        m_nInputAfter = control.m_nInputAfter;
    }
    EndModal(wxID_OK);
}

// --- panel control of the break-in ---

CInterruptPanelControlDialog* CInterruptPanelControlDialog::s_active = nullptr;

CInterruptPanelControlDialog::CInterruptPanelControlDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Panel Control Command Setting")) {
    // Records the dialog created last; the destructor takes the entry back.
    s_active = this;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("Please specify Panel control commands.")), 0,
             wxALL, 10);
    wxArrayString sources;
    for (const auto& entry :
         marvik::InputSourceEntries(_("INPUT").utf8_string(), _("TV").utf8_string())) {
        sources.Add(wxString::FromUTF8(entry.text));
    }
    // Builds one of the two groups and hands its controls back through the reference parameters.
    // Capturing by reference works because the lambda is called only inside this constructor.
    auto group = [&](const wxString& title, int powerId, const wxString& powerText, int inputId,
                     const wxString& inputText, int listId, wxCheckBox*& power, wxCheckBox*& input,
                     wxChoice*& list) {
        auto* sizer = new wxStaticBoxSizer(wxVERTICAL, this, title);
        wxWindow* box = sizer->GetStaticBox();
        power = new wxCheckBox(box, powerId, powerText);
        input = new wxCheckBox(box, inputId, inputText);
        list = new wxChoice(box, listId, wxDefaultPosition, wxDefaultSize, sources);
        sizer->Add(power, 0, wxALL, 4);
        sizer->Add(input, 0, wxALL, 4);
        sizer->Add(list, 0, wxLEFT | wxBOTTOM, 24);
        top->Add(sizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        // This handler outlives the constructor, so it captures `this` alone and none of the
        // locals.
        input->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyChecks(); });
    };
    group(_("Before displaying Break-in program"), 8059,
          _("Turn ON the panel power before program is displayed(&O)"), 8060,
          _("Change panel input as following before program is displayed(&I)"), 8061, m_powerOn,
          m_inputBefore, m_listBefore);
    group(_("After displaying Break-in program"), 8062,
          _("Turn OFF the panel power after program is displayed(&F)"), 8063,
          _("Change panel input as following after program is displayed(&P)"), 8064, m_powerOff,
          m_inputAfter, m_listAfter);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CInterruptPanelControlDialog::OnOK, this, wxID_OK);
}

CInterruptPanelControlDialog::~CInterruptPanelControlDialog() {
    // Cleared only if it still points here, so destroying an older dialog does not remove the
    // entry of a newer one.
    if (s_active == this) {
        s_active = nullptr;
    }
}

// Each source list is usable only while its "change input" box is ticked. Both are set every time,
// so one handler serves the two boxes.
void CInterruptPanelControlDialog::ApplyChecks() {
    m_listBefore->Enable(m_inputBefore->GetValue());
    m_listAfter->Enable(m_inputAfter->GetValue());
}

int CInterruptPanelControlDialog::ShowModal() {
    m_powerOn->SetValue(m_bPowerOnBefore != 0);
    m_inputBefore->SetValue(m_bInputBefore != 0);
    m_powerOff->SetValue(m_bPowerOffAfter != 0);
    m_inputAfter->SetValue(m_bInputAfter != 0);
    // The members hold input source values, not list positions. InputSourceIndex finds the
    // position here and InputSourceAt turns it back in OnOK, so both must follow the order of the
    // entries added in the constructor.
    m_listBefore->SetSelection(marvik::InputSourceIndex(m_nInputBefore));
    m_listAfter->SetSelection(marvik::InputSourceIndex(m_nInputAfter));
    // The boxes were set from code, which sends no event, so the lists are enabled or disabled to
    // match here.
    ApplyChecks();
    CentreOnParent();
    return wxDialog::ShowModal();
}

void CInterruptPanelControlDialog::OnOK(wxCommandEvent&) {
    m_bPowerOnBefore = CheckValue(m_powerOn);
    m_bInputBefore = CheckValue(m_inputBefore);
    m_bPowerOffAfter = CheckValue(m_powerOff);
    m_bInputAfter = CheckValue(m_inputAfter);
    // The source is read even when its box is unticked, so the flag beside it, not this value,
    // tells whether the input is to change.
    m_nInputBefore = marvik::InputSourceAt(m_listBefore->GetSelection());
    m_nInputAfter = marvik::InputSourceAt(m_listAfter->GetSelection());
    EndModal(wxID_OK);
}
