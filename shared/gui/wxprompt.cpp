#include "shared/gui/wxprompt.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

WxPrompt::WxPrompt(std::function<wxWindow*()> parent, wxString caption)
    : m_parent(std::move(parent)), m_caption(std::move(caption)) {}

wxWindow* PromptParent(wxWindow* preferred) {
    wxWindow* modal = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && dialog->IsModal()) {
            modal = dialog;  // created later, so opened over the ones before
        }
    }
    return modal ? modal : preferred;
}

wxString PromptDisplayText(const prompt::Request& request) {
    wxString format = wxGetTranslation(wxString::FromUTF8(request.text));
    return wxString::FromUTF8(prompt::FormatText(format.utf8_string(), request.args));
}

prompt::Answer WxPrompt::Ask(const prompt::Request& request) {
    long style = 0;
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
        case prompt::Icon::None:
            style |= wxICON_NONE;
            break;
    }
    wxString caption = m_caption.empty() && wxTheApp ? wxTheApp->GetAppDisplayName() : m_caption;
    if (!request.title.empty()) {
        caption = wxGetTranslation(wxString::FromUTF8(request.title));
    }
    wxWindow* parent = m_parent ? m_parent() : nullptr;
    if (parent) {
        parent = PromptParent(parent);
    }
    switch (wxMessageBox(PromptDisplayText(request), caption, style, parent)) {
        case wxOK:
            return prompt::Answer::Ok;
        case wxYES:
            return prompt::Answer::Yes;
        case wxNO:
            return prompt::Answer::No;
        default:
            return prompt::Answer::Cancel;
    }
}
