#include "shared/gui/dialogplacement.h"

#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace {

// Boxes and choosers the toolkit draws itself: it places them, and never
// holds them back.
bool ToolkitsOwn(wxDialog* dialog) {
    return dynamic_cast<wxMessageDialogBase*>(dialog) || dynamic_cast<wxFileDialogBase*>(dialog) ||
           dynamic_cast<wxDirDialogBase*>(dialog) || dynamic_cast<wxColourDialog*>(dialog) ||
           dynamic_cast<wxFontDialogBase*>(dialog);
}

class PlacementHook : public wxModalDialogHook {
public:
    static PlacementHook& Get() {
        // Never destroyed: dialogs may still run while the program exits.
        static PlacementHook* hook = new PlacementHook;
        return *hook;
    }

    void Install() {
        if (!m_registered) {
            m_registered = true;
            Register();
        }
    }

protected:
    int Enter(wxDialog* dialog) override {
        // A frame of no size means the toolkit knows none yet for this kind
        // of window; once it knows one, dialogs are shown as their code asks.
        if (!dialog->GetHandle() || ToolkitsOwn(dialog) ||
            dialog->GetSize() != dialog->GetClientSize()) {
            return wxID_NONE;
        }
        // Its present client size, set: the toolkit then shows it at once.
        // The toolkit hands on the client size it noted at the last change of
        // size, none for a dialog never sized since its creation: a pixel
        // wider first makes that note.
        const wxSize client = dialog->GetClientSize();
        dialog->SetClientSize(client.x + 1, client.y);
        dialog->SetClientSize(client);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    bool m_registered = false;
};

}  // namespace

void ShowDialogsInPlace() {
    PlacementHook::Get().Install();
}
