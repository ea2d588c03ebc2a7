// A window program that makes the toolkit build what it keeps for the life
// of a process (fonts, themes, a text field and a button drawn), leaks one
// block of its own from a timer event handler and ends through the normal
// exit, where the leak check runs.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

char* volatile g_block = nullptr;

// The test finds this name in the leak report.
__attribute__((noinline)) void LeakFromEventHandler() {
    g_block = new char[4321];
    g_block = nullptr;
}

class ProbeFrame : public wxFrame {
public:
    ProbeFrame()
        : wxFrame(nullptr, wxID_ANY, "Leak probe", wxDefaultPosition, wxSize(320, 120)),
          m_timer(this) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(this, wxID_ANY, "Text"), 0, wxEXPAND | wxALL, 8);
        sizer->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 8);
        SetSizer(sizer);
        Bind(wxEVT_TIMER, &ProbeFrame::OnTimer, this);
        m_timer.StartOnce(500);
    }

private:
    void OnTimer(wxTimerEvent&) {
        LeakFromEventHandler();
        Close(true);
    }

    wxTimer m_timer;
};

class ProbeApp : public wxApp {
public:
    bool OnInit() override {
        (new ProbeFrame)->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
