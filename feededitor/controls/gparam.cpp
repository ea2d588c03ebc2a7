/*
 * Builds the dialog for a preview's position and size and moves texts between its four fields and
 * m_form, which does the checking. Leaving a field and pressing OK follow the same round: read the
 * fields into the form, let it check them, then write the form's texts back. On OK a failed
 * Confirm ends the round early; Cancel closes without calling Confirm.
 */
#include "feededitor/controls/gparam.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "feededitor/controls/floatingedit.h"
#include "os/locale.h"

CGParam::CGParam(wxWindow* parent, feed::FeedSettings& settings, prompt::Prompt& prompt)
    : wxDialog(parent, IDD, _("RSS Preview Display Position")),
      m_settings(settings),
      m_prompt(prompt) {
    // The Japanese layout aligns the numbers to the right.
    const long align = os::IsJapaneseLocale() ? wxTE_RIGHT : 0;
    const wxSize fieldSize(FromDIP(wxSize(70, -1)));
    // Plain edits for X and Y let a minus sign be typed, which the CFloatingEdit used for width
    // and height would swallow.
    m_fields[feed::kPreviewX] =
        new wxTextCtrl(this, IDC_X, "", wxDefaultPosition, fieldSize, align);
    m_fields[feed::kPreviewY] =
        new wxTextCtrl(this, IDC_Y, "", wxDefaultPosition, fieldSize, align);
    m_fields[feed::kPreviewWidth] =
        new CFloatingEdit(this, IDC_WIDTH, "", wxDefaultPosition, fieldSize, align);
    m_fields[feed::kPreviewHeight] =
        new CFloatingEdit(this, IDC_HEIGHT, "", wxDefaultPosition, fieldSize, align);

    // Labels and m_fields share the index, so this order must match feed::PreviewField. Six
    // columns hold two groups of label, field and unit, which puts X and Y on the first row, Width
    // and Height on the second.
    const wxString labels[] = {_("X"), _("Y"), _("Width"), _("Height")};
    auto* grid = new wxFlexGridSizer(6, FromDIP(wxSize(6, 8)));
    for (int i = 0; i < feed::kPreviewFieldCount; ++i) {
        m_fields[i]->SetMaxLength(feed::kPreviewFieldMaxLength);
        grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_fields[i], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, _("px")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                  FromDIP(12));
    }
    auto* ok = new wxButton(this, IDC_OK, _("OK"));
    auto* cancel = new wxButton(this, IDC_CANCEL, _("Cancel"));
    ok->SetDefault();
    SetAffirmativeId(IDC_OK);
    SetEscapeId(IDC_CANCEL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    buttons->Add(cancel, 0, wxLEFT, FromDIP(6));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, FromDIP(12));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &CGParam::OnOK, this, IDC_OK);
    Bind(wxEVT_BUTTON, &CGParam::OnCancel, this, IDC_CANCEL);
    m_fields[feed::kPreviewX]->Bind(wxEVT_KILL_FOCUS, &CGParam::OnXKillFocus, this);
    m_fields[feed::kPreviewY]->Bind(wxEVT_KILL_FOCUS, &CGParam::OnYKillFocus, this);
    m_fields[feed::kPreviewWidth]->Bind(wxEVT_KILL_FOCUS, &CGParam::OnWidthKillFocus, this);
    m_fields[feed::kPreviewHeight]->Bind(wxEVT_KILL_FOCUS, &CGParam::OnHeightKillFocus, this);
    // Runs last because it fills and focuses fields that must already exist.
    OnInitDialog();
}

bool CGParam::OnInitDialog() {
    m_form.Open(m_settings);
    ShowFields();
    m_fields[feed::kPreviewX]->SetFocus();
    return true;
}

// Takes the texts of all fields even when just one was left, because ShowFields then rewrites them
// all and would otherwise undo typing in the others.
void CGParam::ReadFields() {
    for (int i = 0; i < feed::kPreviewFieldCount; ++i) {
        m_form.texts[i] = m_fields[i]->GetValue().utf8_string();
    }
}

void CGParam::ShowFields() {
    for (int i = 0; i < feed::kPreviewFieldCount; ++i) {
        // ChangeValue: no text event, so nothing reacts to the dialog's own writes.
        m_fields[i]->ChangeValue(wxString::FromUTF8(m_form.texts[i]));
    }
}

void CGParam::LeaveFieldLater(wxFocusEvent& event, feed::PreviewField field) {
    event.Skip();
    CallAfter([this, field] { LeaveField(field); });
}

void CGParam::LeaveField(feed::PreviewField field) {
    ReadFields();
    m_form.LeaveField(field, m_prompt);
    ShowFields();
}

void CGParam::OnOK(wxCommandEvent&) {
    // OK reads the fields itself rather than rely on a LeaveField that may still be queued by
    // CallAfter.
    ReadFields();
    if (!m_form.Confirm(m_settings, m_prompt)) {
        return;  // the integer prompt was shown; the dialog stays open
    }
    ShowFields();
    // Callers compare ShowModal's result with wxID_OK, so the button's own number IDC_OK would not
    // do here.
    EndWith(wxID_OK);
}

void CGParam::OnCancel(wxCommandEvent&) {
    EndWith(wxID_CANCEL);
}

void CGParam::EndWith(int result) {
    SetReturnCode(result);  // also when shown without a modal loop
    EndDialog(result);
}
