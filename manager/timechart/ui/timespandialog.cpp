/*
 * Asks for a start and an end hour and closes with OK only when the pair is a valid span. The
 * caller's hours pass from the public members into the two lists by TransferDataToWindow, and OnOK
 * reads them back. Both directions rely on a list index being equal to its hour.
 */
#include "manager/timechart/ui/timespandialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/texts.h"
#include "shared/gui/textroom.h"

CTimeSpanDialog::CTimeSpanDialog(wxWindow* parent, prompt::Prompt& prompt)
    : wxDialog(parent, wxID_ANY, _("Display interval option")), m_prompt(prompt) {
    wxArrayString hours;
    for (int h = 0; h <= 24; ++h) {
        hours.Add(wxString::Format("%d:00", h));  // an item's index is its hour
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Display interval"));
    auto* grid = new wxFlexGridSizer(2, 3, 4, 8);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, _("Start Time:")));
    // Fills the middle cell of the top row, so the two captions stand over their lists and the "~"
    // has the middle column to itself below.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, _("End Time :")));
    m_start =
        new wxChoice(box->GetStaticBox(), IDC_START_HOUR, wxDefaultPosition, wxSize(90, -1), hours);
    m_end =
        new wxChoice(box->GetStaticBox(), IDC_END_HOUR, wxDefaultPosition, wxSize(90, -1), hours);
    grid->Add(m_start);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_end);
    box->Add(grid, 0, wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 0, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    SetSizerAndFit(top);
    // The controls alone leave the window narrower than its caption.
    FitCaption(this);
    Bind(wxEVT_BUTTON, &CTimeSpanDialog::OnOK, this, wxID_OK);
}

bool CTimeSpanDialog::TransferDataToWindow() {
    // Hours from 0 to 24 match an item; the default end of 24 selects the last one, "24:00".
    m_start->SetSelection(m_startHour);
    m_end->SetSelection(m_endHour);
    return true;
}

void CTimeSpanDialog::OnOK(wxCommandEvent&) {
    // The members are overwritten before the check, so after a refused OK followed by Cancel they
    // hold the refused hours. Callers should read them only when the dialog returned OK.
    m_startHour = m_start->GetSelection();
    m_endHour = m_end->GetSelection();
    if (timechart::IsTimeSpanValid(m_startHour, m_endHour)) {
        SetReturnCode(wxID_OK);  // also when shown without a modal loop
        EndDialog(wxID_OK);
        return;
    }
    prompt::Request r{timechart::IDS_INVALID_TIME_SPAN,
                      timechart::EnglishText(timechart::IDS_INVALID_TIME_SPAN),
                      {}};
    r.buttons = prompt::Buttons::Ok;
    r.icon = prompt::Icon::Warning;
    // The event is not skipped, so wx's own OK handling does not run and the dialog stays open for
    // another try.
    m_prompt.Ask(r);
}
