// CVigiloApp: the status monitor's start-up and exit, and the objects that
// live as long as the process: settings, plug-ins, log and panel list (held
// by shared pointers, so a watch run that outlives the window keeps them).
#pragma once

#include <memory>

#include <wx/app.h>

#include "monitor/ui/objects.h"
#include "os/single_instance.h"

namespace vigilo {

constexpr const char* kInstanceMutex = "Global\\Vigilo App";

}  // namespace vigilo

class CVigiloApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    // True when this start found another one running and ended.
    static bool EndedAsSecondStart();

    VigiloObjects objects;

private:
    bool LoadPlugins();

    os::SingleInstance m_instance;
    std::unique_ptr<prompt::Prompt> m_prompt;
};

wxDECLARE_APP(CVigiloApp);
