// CGParam: the preview position dialog (410, "RSS Preview Display
// Position"). Four integer fields, X, Y, Width and Height in pixels, read
// from and stored into the item's preview settings; values out of range are
// corrected to the nearer bound with a prompt when a field is left and on
// OK, and text that is no integer keeps the dialog open.
//
//   WxPrompt prompt([&] { return dialogParent; });
//   CGParam dialog(frame, settings, prompt);
//   if (dialog.ShowModal() == wxID_OK) { start the preview with the four texts }
//
// The rules are feed::CGParamForm (feededitor/core/controlrules.h); this
// class moves texts between it and the fields. UI thread only.
#pragma once

#include <wx/dialog.h>

#include <array>

#include "feededitor/core/controlrules.h"
#include "shared/prompt.h"

class wxTextCtrl;

class CGParam : public wxDialog {
public:
    // The template and control numbers of the dialog.
    static constexpr int IDD = 410;
    static constexpr int IDC_OK = 1001;
    static constexpr int IDC_CANCEL = 1047;
    static constexpr int IDC_X = 1078;
    static constexpr int IDC_Y = 1002;
    static constexpr int IDC_WIDTH = 1034;
    static constexpr int IDC_HEIGHT = 1003;

    CGParam(wxWindow* parent, feed::FeedSettings& settings, prompt::Prompt& prompt);

    // The integers last exchanged with the fields.
    int m_nX() const { return m_form.values[feed::kPreviewX]; }
    int m_nY() const { return m_form.values[feed::kPreviewY]; }
    int m_nWidth() const { return m_form.values[feed::kPreviewWidth]; }
    int m_nHeight() const { return m_form.values[feed::kPreviewHeight]; }

    wxTextCtrl* Field(feed::PreviewField field) const { return m_fields[field]; }

    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnXKillFocus(wxFocusEvent& event) { LeaveFieldLater(event, feed::kPreviewX); }
    void OnYKillFocus(wxFocusEvent& event) { LeaveFieldLater(event, feed::kPreviewY); }
    void OnWidthKillFocus(wxFocusEvent& event) { LeaveFieldLater(event, feed::kPreviewWidth); }
    void OnHeightKillFocus(wxFocusEvent& event) { LeaveFieldLater(event, feed::kPreviewHeight); }

    // What leaving a field does, run once its focus change is over (a
    // message box inside a focus change confuses the toolkit).
    void LeaveField(feed::PreviewField field);

private:
    void LeaveFieldLater(wxFocusEvent& event, feed::PreviewField field);
    void EndWith(int result);
    void ReadFields();
    void ShowFields();

    feed::FeedSettings& m_settings;
    prompt::Prompt& m_prompt;
    feed::CGParamForm m_form;
    std::array<wxTextCtrl*, feed::kPreviewFieldCount> m_fields{};
};
