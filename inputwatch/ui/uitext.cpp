/*
 * Translates the core's English texts, reports a refused input and lets the operator pick a
 * program file. The English text is itself the key of the lookup, so one without a translation is
 * shown in English.
 */
#include "inputwatch/ui/uitext.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include "os/fileio.h"
#include "shared/datafolder.h"

wxString Tr(const tapwell::Text& text) {
    return wxGetTranslation(wxString::FromUTF8(text.english));
}

wxString Tr(const std::string& english) {
    return wxGetTranslation(wxString::FromUTF8(english));
}

void ShowInputError(wxWindow* dialog, const tapwell::InputError& error) {
    if (error.Ok()) {
        return;
    }
    wxMessageBox(Tr(*error.text), Tr(tapwell::kTitle), wxOK | wxICON_EXCLAMATION, dialog);
    // A focus of 0 names no control, and an id that the dialog does not have gives null; in both
    // cases the focus is not moved.
    if (wxWindow* control = error.focus ? dialog->FindWindow(error.focus) : nullptr) {
        control->SetFocus();
    }
}

std::string BrowseForApplication(wxWindow* parent, const std::string& current) {
    std::string folder;
    if (!current.empty() && os::IsRegularFile(current)) {
        // Cuts the file name and the slash before it: /opt/play/run starts the dialog in
        // /opt/play.
        folder = current.substr(0, current.find_last_of('/'));
    } else if (os::IsFolder("/usr/bin")) {
        folder = "/usr/bin";
    } else {
        GetModuleFolder(folder, os::MAX_PATH_LONG);
    }
    // Programs here carry no ".exe"; any file may be chosen.
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxString::FromUTF8(folder), wxString(),
                        _("All Files (*.*)") + "|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return "";
    }
    return dialog.GetPath().utf8_string();
}
