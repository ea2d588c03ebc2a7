// A test plug-in module, built in several variants (see CMakeLists.txt):
// FAKE_FULL gives the full kind's exports, otherwise the PluginInfo.xml
// kind's; FAKE_NO_SCHEDULE_ASSIGNED and FAKE_NO_UNINIT leave one required
// export out.
//
// It records every call as one line in "calls.log" of its own folder (found
// from the module's own path, so even an OnUnInitPlugin without
// OnInitPlugin is recorded) and takes its answers from "fake.cfg" there,
// lines "key=value":
//   id, name       the plug-in ID and terminal type name it reports
//   init=0         OnInitPlugin refuses
//   noterm=1       the ID and name fields are filled to the end, unterminated
//   icon=1         reports a 2 x 1 icon (red, blue)
//   nullcustom=1   null custom-field label and preset pointers (full kind)
//   accept=0       the panel exports refuse
//   check=0        OnCheckScheduleValidation refuses
//   assigned=0     OnScheduleAssigned refuses (full kind)
//   ask=<text>     OnInitPlugin asks its host a Yes/No question with the
//                  title "Fake" through LumelleHostPrompt, looked up as a
//                  plug-in looks it up, and records "Asked <answer>" (or
//                  "NoHostPrompt")
// OnPackage (xml kind) writes a small archive file at its destination, as a
// plug-in's own packer would.
// OnMessageReceived runs host callbacks (full kind); see RunCommand. With
// FAKE_PLUGIN_JOURNAL set, every line also goes there, prefixed with the
// folder's name, so a test sees the order across plug-ins.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "plugin/pluginapi.h"

namespace {

PluginHostCallbacks g_callbacks{};
// Icon pixels stay with the plug-in for the life of the module.
const uint8_t kIconPixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
const PluginImage kIcon{2, 1, kIconPixels};
std::string g_label = "Shelf";
std::string g_preset = "A; B;;C ";

std::string OwnFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) {
        return ".";
    }
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void Append(const std::string& path, const std::string& line) {
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Record(const std::string& line) {
    const std::string folder = OwnFolder();
    Append(folder + "/calls.log", line);
    if (const char* journal = std::getenv("FAKE_PLUGIN_JOURNAL")) {
        Append(journal, folder.substr(folder.rfind('/') + 1) + ": " + line);
    }
}

std::map<std::string, std::string> Config() {
    std::map<std::string, std::string> values;
    const std::string path = OwnFolder() + "/fake.cfg";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        return values;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const size_t eq = text.find('=');
        if (eq != std::string::npos) {
            values[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    std::fclose(f);
    return values;
}

std::string Setting(const char* key, const std::string& fallback) {
    auto values = Config();
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

const char* Text(const char* text) {
    return text ? text : "(null)";
}

std::string PanelText(const PluginPanelInfo* p) {
    if (!p) {
        return "(null)";
    }
    return std::string(Text(p->Name)) + "|" + Text(p->HostKey) + "|" + std::to_string(p->GroupId) +
           "|" + Text(p->Custom1) + "|" + Text(p->Custom2);
}

int Answer(const char* key) {
    return Setting(key, "1") == "0" ? 0 : 1;
}

#ifdef FAKE_FULL
std::string StatusText(const PluginScheduleStatus& s) {
    std::ostringstream out;
    out << "mask=" << s.Mask;
    for (const PluginPhaseDate& d : s.Phase) {
        out << " " << d.Year << "-" << d.Month << "-" << d.Day << " " << d.Hour << ":" << d.Minute;
    }
    out << " result=" << s.Result << " message=" << std::string(s.Message, strnlen(s.Message, 256));
    return out.str();
}

// "set <key> <mask> <y m d h mi> x4 <result> <message>", "get <key>",
// "schedule|timetable|program <name> <output>": calls the host callback
// and records its answer.
void RunCommand(const std::string& command) {
    std::istringstream in(command);
    std::string verb, key;
    in >> verb >> key;
    if (verb == "set" && g_callbacks.SetScheduleStatus) {
        PluginScheduleStatus s{};
        in >> s.Mask;
        for (PluginPhaseDate& d : s.Phase) {
            in >> d.Year >> d.Month >> d.Day >> d.Hour >> d.Minute;
        }
        in >> s.Result;
        std::string message;
        std::getline(in >> std::ws, message);
        std::strncpy(s.Message, message.c_str(), sizeof s.Message - 1);
        Record("set -> " + std::to_string(g_callbacks.SetScheduleStatus(key.c_str(), &s)));
    } else if (verb == "get" && g_callbacks.GetScheduleStatus) {
        PluginScheduleStatus s;
        std::memset(&s, 0x5A, sizeof s);
        const int result = g_callbacks.GetScheduleStatus(key.c_str(), &s);
        Record("get -> " + std::to_string(result) + (result ? " " + StatusText(s) : ""));
    } else {
        std::string output;
        in >> output;
        int result = -1;
        if (verb == "schedule" && g_callbacks.GetScheduleData) {
            result = g_callbacks.GetScheduleData(key.c_str(), 1, 0, output.c_str());
        } else if (verb == "timetable" && g_callbacks.GetTimetableData) {
            result = g_callbacks.GetTimetableData(key.c_str(), 0, output.c_str());
        } else if (verb == "program" && g_callbacks.GetProgramData) {
            result = g_callbacks.GetProgramData(key.c_str(), output.c_str());
        }
        Record(verb + " -> " + std::to_string(result));
    }
}
#endif

}  // namespace

extern "C" {

PLUGIN_EXPORT int OnInitPlugin(const PluginHostInfo* head, const PluginHostCallbacks* callbacks) {
    g_callbacks = *callbacks;
    std::ostringstream line;
    line << "OnInitPlugin " << head->Value1 << " " << head->Value2 << " " << head->Value3 << " "
         << head->Value4 << "|" << head->ProgramFolder << "|" << head->PluginFolder << "|"
         << head->WorkFolder << "|" << (callbacks->SetScheduleStatus ? "S" : "-")
         << (callbacks->GetScheduleStatus ? "G" : "-") << (callbacks->GetScheduleData ? "D" : "-")
         << (callbacks->GetTimetableData ? "T" : "-") << (callbacks->GetProgramData ? "P" : "-");
    Record(line.str());
    const std::string question = Setting("ask", "");
    if (!question.empty()) {
        const auto ask =
            reinterpret_cast<LumelleHostPromptProc>(dlsym(RTLD_DEFAULT, LUMELLE_HOST_PROMPT_NAME));
        Record(ask ? "Asked " + std::to_string(ask(PLUGIN_MB_YESNO | PLUGIN_MB_ICONEXCLAMATION,
                                                   "Fake", question.c_str()))
                   : std::string("NoHostPrompt"));
    }
    return Answer("init");
}

PLUGIN_EXPORT void OnQueryPluginInfo(PluginQueryInfo* info) {
    Record("OnQueryPluginInfo");
#ifdef FAKE_FULL
    const std::string id = Setting("id", "FAKE-FULL");
#else
    const std::string id = Setting("id", "FAKE-XML");
#endif
    const std::string name = Setting("name", "Fake terminal");
    info->SpecVersionMajor = 2;
    info->SpecVersionMinor = 1;
    info->PluginVersionMajor = 3;
    info->PluginVersionMinor = 4;
    if (Setting("noterm", "0") == "1") {
        std::memset(info->PluginId, 'I', sizeof info->PluginId);
        std::memset(info->PanelTypeName, 'N', sizeof info->PanelTypeName);
    } else {
        std::strncpy(info->PluginId, id.c_str(), sizeof info->PluginId - 1);
        std::strncpy(info->PanelTypeName, name.c_str(), sizeof info->PanelTypeName - 1);
    }
    info->PanelIcon = 7;
    info->IconBitmap = Setting("icon", "0") == "1" ? &kIcon : nullptr;
    info->IconTransparentColour = 0x00FF00;
    info->TextColour = 0x112233;
    info->BackgroundColour = 0x445566;
    info->Custom1Type = PLUGIN_CUSTOM_COMBO;
    info->Custom2Type = PLUGIN_CUSTOM_EDIT;
    if (Setting("nullcustom", "0") != "1") {
        info->Custom1Label = g_label.c_str();
        info->Custom1Preset = g_preset.c_str();
        info->Custom2Label = g_label.c_str();
    }
    info->PackageValue = 5;
}

#ifndef FAKE_NO_UNINIT
PLUGIN_EXPORT void OnUnInitPlugin(void) {
    Record("OnUnInitPlugin");
}
#endif

PLUGIN_EXPORT int OnPanelAdded(const PluginPanelInfo* panel) {
    Record("OnPanelAdded " + PanelText(panel));
    return Answer("accept");
}

PLUGIN_EXPORT int OnPanelInfoEdited(const PluginPanelInfo* before, const PluginPanelInfo* after) {
    Record("OnPanelInfoEdited " + PanelText(before) + " " + PanelText(after));
    return Answer("accept");
}

PLUGIN_EXPORT int OnCheckScheduleValidation(const char* settings, const char* const* args) {
    Record(std::string("OnCheckScheduleValidation ") + Text(settings) + " " + Text(args[0]) + " " +
           Text(args[1]) + " " + Text(args[2]));
    // The PluginInfo.xml kind's hosts answer the data callbacks; ask for
    // the schedule's description as a plug-in's check would.
    if (g_callbacks.GetScheduleData) {
        const std::string out = std::string(args[2]) + "/schedule.xml";
        Record("schedule -> " +
               std::to_string(g_callbacks.GetScheduleData(args[0], 1, 0, out.c_str())));
    }
    return Answer("check");
}

#ifdef FAKE_FULL
#ifndef FAKE_NO_SCHEDULE_ASSIGNED
PLUGIN_EXPORT int OnScheduleAssigned(const char* settings, const PluginPanelInfo* panel,
                                     const char* const* args) {
    Record(std::string("OnScheduleAssigned ") + Text(settings) + " " + PanelText(panel) + " " +
           Text(args[0]) + " " + Text(args[1]) + " " + Text(args[2]));
    return Answer("assigned");
}
#endif

PLUGIN_EXPORT int OnScheduleAssignStart(const char* settings) {
    Record(std::string("OnScheduleAssignStart ") + Text(settings));
    return 0;  // ignored by the host
}

PLUGIN_EXPORT int OnScheduleAssignEnd(const char* settings) {
    Record(std::string("OnScheduleAssignEnd ") + Text(settings));
    return 0;  // ignored by the host
}

PLUGIN_EXPORT int OnScheduleClearStart(void) {
    Record("OnScheduleClearStart");
    return 0;  // ignored by the host
}

PLUGIN_EXPORT int OnScheduleClearEnd(void) {
    Record("OnScheduleClearEnd");
    return 0;  // ignored by the host
}

PLUGIN_EXPORT int OnScheduleClear(const PluginPanelInfo* panel) {
    Record("OnScheduleClear " + PanelText(panel));
    return 0;  // ignored by the host
}

PLUGIN_EXPORT int OnMessageReceived(const char* text) {
    Record(std::string("OnMessageReceived ") + Text(text));
    if (text) {
        RunCommand(text);
    }
    return 0;  // ignored by the host
}
#else
PLUGIN_EXPORT int OnPackage(const char* source, const char* destination) {
    Record(std::string("OnPackage ") + Text(source) + " " + Text(destination));
    FILE* f = destination ? std::fopen(destination, "w") : nullptr;
    if (!f) {
        return 0;
    }
    std::fputs("packed by the plug-in\n", f);
    std::fclose(f);
    return 1;
}
#endif

}  // extern "C"
