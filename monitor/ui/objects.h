// The objects the status monitor's windows work on, made by the program's
// start-up (or by a test): settings, plug-ins, log and panel list, held by
// shared pointers so that a watch run outliving the window keeps them, the
// prompt for questions, and the thumbnail list once it exists.
#pragma once

#include <memory>
#include <string>

#include "monitor/core/watchrun.h"

class CLog;
class CPanelListView;
class CPluginList;
class CWatchPanelList;
class CWatchSettings;
namespace prompt {
class Prompt;
}

struct VigiloObjects {
    std::shared_ptr<CWatchSettings> settings;
    std::shared_ptr<CPluginList> plugins;
    std::shared_ptr<CLog> log;
    std::shared_ptr<CWatchPanelList> panels;
    prompt::Prompt* prompt = nullptr;
    CPanelListView* listView = nullptr;

    WatchContext Context() const { return WatchContext{settings, plugins, log, panels}; }
    prompt::Prompt& Prompt() const { return *prompt; }
};

namespace vigilo {
// The main window's endpoint, by which a second start finds the first.
constexpr const char* kFrameClass = "Lumelle_Vigilo_ClassName";
// String 205 or 211 of [Strings] in "QVXOem.ini" beside the program; "".
std::string OemString(int id);
}  // namespace vigilo
