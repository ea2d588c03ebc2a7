/*
 * Turns prompt requests into translated message boxes and status lines. WxPrompt::Ask maps the
 * buttons and icon to wx style flags, picks a caption and an owner window, runs the box modally
 * and maps the pressed button back to an Answer. Its text goes through Filled, which translates
 * first and fills in the arguments second. PromptDisplayText and FailureLine both build on Filled
 * and differ only in layout.
 */
#include "shared/gui/wxprompt.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

WxPrompt::WxPrompt(std::function<wxWindow*()> parent, wxString caption)
    : m_parent(std::move(parent)), m_caption(std::move(caption)) {}

wxWindow* PromptParent(wxWindow* preferred) {
    wxWindow* modal = nullptr;
    // The loop runs to its end on purpose: with two nested modal dialogs, the second match
    // replaces the first.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && dialog->IsModal()) {
            modal = dialog;  // created later, so opened over the ones before
        }
    }
    return modal ? modal : preferred;
}

namespace {

wxString Filled(const std::string& english, const std::vector<std::string>& args) {
    // The catalog is keyed by the English text with its placeholders, so the lookup must come
    // before the filling; a filled-in text would find no entry.
    const wxString format = wxGetTranslation(wxString::FromUTF8(english));
    return wxString::FromUTF8(prompt::FormatText(format.utf8_string(), args));
}

}  // namespace

wxString PromptDisplayText(const prompt::Request& request) {
    wxString text = Filled(request.text, request.args);
    if (!request.reason.empty()) {
        text << "\n\n" << Filled(request.reason, request.reasonArgs);
    }
    return text;
}

wxString FailureLine(const prompt::Request& request) {
    wxString text = Filled(request.text, request.args);
    // Done before the reason is added, so line feeds inside the reason stay. "A\nB" with the
    // reason "C" gives "A B C".
    text.Replace("\n", " ");
    if (!request.reason.empty()) {
        text << " " << Filled(request.reason, request.reasonArgs);
    }
    return text;
}

prompt::Answer WxPrompt::Ask(const prompt::Request& request) {
    long style = 0;
    // There is no default case: a new Buttons value without a case here would leave the style
    // without button flags.
    switch (request.buttons) {
        case prompt::Buttons::Ok:
            style = wxOK;
            break;
        case prompt::Buttons::OkCancel:
            style = wxOK | wxCANCEL;
            break;
        case prompt::Buttons::YesNo:
            style = wxYES_NO;
            break;
        case prompt::Buttons::YesNoCancel:
            style = wxYES_NO | wxCANCEL;
            break;
    }
    switch (request.icon) {
        case prompt::Icon::Information:
            style |= wxICON_INFORMATION;
            break;
        case prompt::Icon::Warning:
            style |= wxICON_WARNING;
            break;
        case prompt::Icon::Error:
            style |= wxICON_ERROR;
            break;
        case prompt::Icon::Question:
            style |= wxICON_QUESTION;
            break;
        case prompt::Icon::NoIcon:
            style |= wxICON_NONE;
            break;
    }
    // The request's own title wins, then m_caption, then the application's display name, which
    // needs a running wxTheApp.
    wxString caption = m_caption.empty() && wxTheApp ? wxTheApp->GetAppDisplayName() : m_caption;
    if (!request.title.empty()) {
        caption = wxGetTranslation(wxString::FromUTF8(request.title));
    }
    // A null owner stays null; PromptParent only replaces an owner that exists.
    wxWindow* parent = m_parent ? m_parent() : nullptr;
    if (parent) {
        parent = PromptParent(parent);
    }
    wxMessageDialog box(parent, PromptDisplayText(request), caption, style | wxCENTRE);
    // The toolkit's own button texts follow the system's locale, which may
    // lack the user's language: the buttons take the program's catalogs.
    box.SetYesNoCancelLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO),
                             wxGetStockLabel(wxID_CANCEL));
    box.SetOKCancelLabels(wxGetStockLabel(wxID_OK), wxGetStockLabel(wxID_CANCEL));
    switch (box.ShowModal()) {
        case wxID_OK:
            return prompt::Answer::Ok;
        case wxID_YES:
            return prompt::Answer::Yes;
        case wxID_NO:
            return prompt::Answer::No;
        // Covers wxID_CANCEL and whatever else ShowModal may return.
        default:
            return prompt::Answer::Cancel;
    }
}
