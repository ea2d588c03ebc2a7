// CTapwellApp: the input watcher's start-up and exit. One instance per user
// session ("Global\QVX_TAPWELL"); a second start hands its return time to
// the running watcher and ends.
#pragma once

#include <wx/app.h>

#include "os/messages.h"
#include "os/single_instance.h"

class CAboutDlg;
class wxDialog;

class CTapwellApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    // "&About...": the open about box comes to the front, else one opens.
    void OnAppAbout();
    wxDialog* AboutBox() const;

    // True when this start found another one running and ended.
    static bool EndedAsSecondStart();
    // The running instance's frame: its class with the title in the
    // locale's language, waited for while a first start may still be
    // coming up. False when there is none.
    static bool FindRunningInstance(os::WindowInfo& window);

private:
    os::SingleInstance m_instance;
    CAboutDlg* m_about = nullptr;
};

wxDECLARE_APP(CTapwellApp);
