// CNewsglassApp: starts the viewer's one window and ends with it.
#pragma once

#include <wx/app.h>

class CLog;

class CNewsglassApp : public wxApp {
public:
    // The process's log; set by main() before wx starts.
    static void SetLog(CLog* log);
    // True when the start-up ended the program without a window (then it
    // ends normally).
    static bool EndedAtStart();

    bool OnInit() override;
};

wxDECLARE_APP(CNewsglassApp);
