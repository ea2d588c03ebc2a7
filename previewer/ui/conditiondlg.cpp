/*
 * Lets the user edit a date, a time and five texts, copying them between public members and
 * controls. The caller sets the members after construction; wx calls TransferDataToWindow when the
 * dialog is shown and TransferDataFromWindow on OK, so Cancel leaves the members as they were.
 * Date and time travel as two separate values, each with a half that has no meaning, and Combine
 * joins the meaningful halves afterwards.
 */
#include "previewer/ui/conditiondlg.h"

#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "shared/gui/dialogbuttons.h"

namespace {

// wxDateTime counts months from 0 and os::DateTime from 1, hence the shift here and its reverse in
// FromWx. An invalid value, such as a condition that was not set yet, becomes the current time, so
// the pickers get something they can show.
wxDateTime ToWx(const os::DateTime& dt) {
    return dt.IsValid() ? wxDateTime(dt.Day(), wxDateTime::Month(dt.Month() - 1), dt.Year(),
                                     dt.Hour(), dt.Minute(), dt.Second())
                        : wxDateTime::Now();
}

os::DateTime FromWx(const wxDateTime& dt) {
    if (!dt.IsValid()) {
        return os::DateTime();
    }
    return os::DateTime(dt.GetYear(), int(dt.GetMonth()) + 1, dt.GetDay(), dt.GetHour(),
                        dt.GetMinute(), dt.GetSecond());
}

}  // namespace

CDynamicConditionDlg::CDynamicConditionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Play Condition Setting")),
      m_date(os::DateTime::Now()),
      m_time(os::DateTime::Now()) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* when = new wxStaticBoxSizer(wxVERTICAL, this, _("Play Date/Time"));
    wxWindow* wbox = when->GetStaticBox();
    auto* whenGrid = new wxFlexGridSizer(2, 6, 8);
    whenGrid->Add(new wxStaticText(wbox, wxID_ANY, _("Play &Date:")), 0, wxALIGN_CENTER_VERTICAL);
    m_datePicker = new wxDatePickerCtrl(wbox, IDC_CONDITION_DATE, wxDefaultDateTime,
                                        wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN);
    m_datePicker->SetRange(wxDateTime(1, wxDateTime::Jan, 2005, 0, 0, 0),
                           wxDateTime(31, wxDateTime::Dec, 2035, 23, 59, 59));
    whenGrid->Add(m_datePicker);
    whenGrid->Add(new wxStaticText(wbox, wxID_ANY, _("Play &Time:")), 0, wxALIGN_CENTER_VERTICAL);
    m_timePicker = new wxTimePickerCtrl(wbox, IDC_CONDITION_TIME);
    whenGrid->Add(m_timePicker);
    when->Add(whenGrid, 0, wxALL, 6);
    top->Add(when, 0, wxEXPAND | wxALL, 10);

    auto* viewer = new wxStaticBoxSizer(wxVERTICAL, this, _("Viewer PC"));
    wxWindow* vbox = viewer->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    const struct {
        int id;
        wxString label;
    } fields[] = {
        {IDC_CONDITION_PANEL, _("&Panel name:")},  {IDC_CONDITION_GROUP, _("&Group:")},
        {IDC_CONDITION_COMMENT1, _("Comment&1:")}, {IDC_CONDITION_COMMENT2, _("Comment&2:")},
        {IDC_CONDITION_COMMENT3, _("Comment&3:")},
    };
    // The position in this table ties a control to its text: index 0 is the panel name and 4 the
    // third comment. Both transfer methods list the members in the same order, so a change here
    // has to be made there too.
    for (size_t i = 0; i < 5; ++i) {
        grid->Add(new wxStaticText(vbox, wxID_ANY, fields[i].label), 0, wxALIGN_CENTER_VERTICAL);
        m_texts[i] =
            new wxTextCtrl(vbox, fields[i].id, wxString(), wxDefaultPosition, wxSize(280, -1));
        m_texts[i]->SetMaxLength(kConditionTextLimit);
        grid->Add(m_texts[i], 1, wxEXPAND);
    }
    viewer->Add(grid, 1, wxEXPAND | wxALL, 6);
    top->Add(viewer, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    top->Add(OkCancel(this, false), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

bool CDynamicConditionDlg::TransferDataToWindow() {
    // The picker refuses dates outside its range: show the nearest one.
    wxDateTime first, last;
    m_datePicker->GetRange(&first, &last);
    wxDateTime date = ToWx(m_date);
    // With the range set in the constructor, a date in 2040 is shown as 31 December 2035 and one
    // in 1999 as 1 January 2005. OK then stores the shown date, not the one passed in.
    m_datePicker->SetValue(date < first ? first : (date > last ? last : date));
    wxDateTime time = ToWx(m_time);
    m_timePicker->SetTime(time.GetHour(), time.GetMinute(), time.GetSecond());
    const std::string* texts[] = {&m_panelName, &m_groupName, &m_comment1, &m_comment2,
                                  &m_comment3};
    for (size_t i = 0; i < 5; ++i) {
        m_texts[i]->ChangeValue(wxString::FromUTF8(texts[i]->c_str()));
    }
    return true;
}

bool CDynamicConditionDlg::TransferDataFromWindow() {
    m_date = FromWx(m_datePicker->GetValue());
    int hour = 0, minute = 0, second = 0;
    m_timePicker->GetTime(&hour, &minute, &second);
    // The picker yields no date, so a fixed valid one carries the time; Combine reads just the
    // time from this value.
    m_time = os::DateTime(2000, 1, 1, hour, minute, second);
    std::string* texts[] = {&m_panelName, &m_groupName, &m_comment1, &m_comment2, &m_comment3};
    for (size_t i = 0; i < 5; ++i) {
        // The limit counts characters before the conversion to UTF-8, so the stored string can be
        // longer than 100 bytes.
        wxString value = m_texts[i]->GetValue().Left(kConditionTextLimit);
        *texts[i] = value.utf8_string();
    }
    return true;
}

// Joins 2024-05-01 from date and 18:30:00 from time to 2024-05-01 18:30:00; the time in the first
// value and the date in the second are dropped.
os::DateTime CDynamicConditionDlg::Combine(const os::DateTime& date, const os::DateTime& time) {
    if (!date.IsValid() || !time.IsValid()) {
        return os::DateTime();
    }
    return os::DateTime(date.Year(), date.Month(), date.Day(), time.Hour(), time.Minute(),
                        time.Second());
}
