#include "shared/gui/dialogplacement.h"

#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include <memory>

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
        TakeInClientSize(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    bool m_registered = false;
};

}  // namespace

void TakeInClientSize(wxTopLevelWindow* window) {
    // A pixel wider first makes the toolkit note a change of size.
    const wxSize client = window->GetClientSize();
    window->SetClientSize(client.x + 1, client.y);
    window->SetClientSize(client);
}

void ShowDialogsInPlace() {
    PlacementHook::Get().Install();
}

void ShowInPlace(wxTopLevelWindow* window) {
    TakeInClientSize(window);
    struct Placing {
        bool framing = true;  // until the window manager has framed the window
        wxSize client;
        wxRect outer;
    };
    auto placing = std::make_shared<Placing>();
    placing->client = window->GetClientSize();
    placing->outer = window->GetRect();
    window->Bind(wxEVT_SIZE, [window, placing](wxSizeEvent& event) {
        event.Skip();
        if (!placing->framing || !window->IsShown() ||
            window->GetSize() == placing->outer.GetSize()) {
            return;
        }
        // The first change of size once shown: the window manager's frame
        // added around the client area, or the operator's own size.
        placing->framing = false;
        if (!window->IsMaximized() && !window->IsIconized() &&
            window->GetClientSize() == placing->client) {
            const wxRect outer = placing->outer;
            window->CallAfter([window, outer] { window->SetSize(outer); });
        }
    });
}
