/*
 * Builds the button row first, then relabels Cancel, which can be found by its id only once it
 * exists.
 */
#include "shared/gui/dialogbuttons.h"

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxSizer* OkCancel(wxDialog* dialog, bool separated) {
    wxSizer* sizer = separated ? dialog->CreateSeparatedButtonSizer(wxOK | wxCANCEL)
                               : dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
        cancel->SetLabel(_("Cancel"));
    }
    return sizer;
}
