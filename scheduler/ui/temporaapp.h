// CTemporaApp: the reservation scheduler's start-up and exit. It runs
// hidden: one frame (CMainFrame) that only shows the log on request, and an
// icon in the notification area.
#pragma once

#include <memory>

#include <wx/app.h>

#include "os/single_instance.h"

class CLog;
class CPluginList;
namespace prompt {
class Prompt;
}

namespace tempora {

constexpr const char* kInstanceMutex = "Global\\QVX Tempora App";

}  // namespace tempora

class CTemporaApp : public wxApp {
public:
    // The program's one log, made by main() before the application object;
    // it lives to the end of the process (a worker may outlive the frame).
    static void SetLog(CLog* log);
    // True when this start found another one running and ended.
    static bool EndedAsSecondStart();

    bool OnInit() override;
    int OnExit() override;

private:
    bool LoadPlugins();

    os::SingleInstance m_instance;
    std::unique_ptr<prompt::Prompt> m_prompt;
    std::unique_ptr<CPluginList> m_plugins;
    bool m_databaseOpen = false;
};

wxDECLARE_APP(CTemporaApp);
