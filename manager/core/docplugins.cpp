// The document model's plug-ins: loading the three kinds at start, the
// duplicate-ID check, and unloading them at exit.
#include "manager/core/marvikdocmodel.h"
#include "manager/core/prompttexts.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

namespace {

// String 601.
constexpr int kDuplicatePluginIdMessage = 601;

// A list's load text as day-log lines, up to its first empty line.
void WriteLoadText(const std::string& text) {
    bool ended = false;
    os::ForEachLine(text, [&](std::string_view line) {
        ended = ended || line.empty();
        if (!ended) {
            theLog().Trace(std::string(line));
        }
    });
}

// The first ID two plug-ins share, in the order: pairs within `a`, pairs
// within `b`, then `a` against `b`.
template <typename A, typename B>
const std::string* FindDuplicateId(const CPluginArray<A>& a, const CPluginArray<B>& b) {
    auto within = [](const auto& list) -> const std::string* {
        for (int i = 0; i < list.GetCount(); ++i) {
            for (int j = i + 1; j < list.GetCount(); ++j) {
                if (list.GetAt(i)->PluginId() == list.GetAt(j)->PluginId()) {
                    return &list.GetAt(i)->PluginId();
                }
            }
        }
        return nullptr;
    };
    if (const std::string* id = within(a)) {
        return id;
    }
    if (const std::string* id = within(b)) {
        return id;
    }
    for (const auto& x : a) {
        for (const auto& y : b) {
            if (x->PluginId() == y->PluginId()) {
                return &x->PluginId();
            }
        }
    }
    return nullptr;
}

}  // namespace

bool CMarvikDocModel::LoadPlugins() {
    std::string programFolder;
    GetModuleFolder(programFolder, os::MAX_PATH_LONG);
    const std::string plugins = os::JoinPath(programFolder, "plugins");

    // The full kind's callbacks reach the panels and the stores from the
    // first call on.
    SetPluginStatusSite(&m_statusSite);
    SetPluginStoreFolders(SchedulesFolder(), TimetablesFolder(), ProgramsFolder());

    LoadBuiltInPlugins(programFolder);
    LoadXmlPlugins(os::JoinPath(plugins, "Common"));
    CXmlPlugin::SetHostFolders(SchedulesFolder(), TimetablesFolder(), ProgramsFolder());
    WriteLoadText(XmlPlugins.LoadText);
    LoadFullPlugins(os::JoinPath(plugins, "Sample"));
    WriteLoadText(FullPlugins.LoadText);

    if (const std::string* id = FindDuplicateId(XmlPlugins, FullPlugins)) {
        theLog().Error("[Plugin] Two plug-ins have the plug-in ID " + *id);
        m_prompt->Ask(marvik::PromptRequest(kDuplicatePluginIdMessage, {*id}));
        return false;
    }
    return true;
}

int CMarvikDocModel::LoadFullPlugins(const std::string& folder) {
    return LoadPluginFolder(FullPlugins, folder);
}

int CMarvikDocModel::LoadXmlPlugins(const std::string& folder) {
    return LoadPluginFolder(XmlPlugins, folder);
}

int CMarvikDocModel::LoadBuiltInPlugins(const std::string& folder) {
    LoadPluginFolder(BuiltInPlugins, folder);
    // Pull panels need their plug-in whatever the program folder holds; a
    // missing one would make every pull panel count as a panel of an unknown
    // plug-in.
    if (BuiltInPlugins.IsEmpty()) {
        auto builtIn = std::make_unique<CHttpPullStandardPlugin>();
        const int loaded = builtIn->Load();
        BuiltInPlugins.LoadText += builtIn->LoadLog();
        if (loaded) {
            BuiltInPlugins.Add(std::move(builtIn));
        }
    }
    return BuiltInPlugins.GetCount();
}

void CMarvikDocModel::UnloadPlugins() {
    BuiltInPlugins.RemoveAll();
    XmlPlugins.RemoveAll();
    FullPlugins.RemoveAll();
}

PanelPlugins CMarvikDocModel::FindPlugins(const std::string& pluginId) const {
    PanelPlugins found;
    found.Pull = BuiltInPlugins.FindById(pluginId);
    found.Xml = XmlPlugins.FindById(pluginId);
    found.Full = FullPlugins.FindById(pluginId);
    return found;
}

XmlPluginCapabilities ReadXmlPluginCapabilities(const CXmlPlugin* plugin) {
    XmlPluginCapabilities caps;
    if (!plugin) {
        return caps;
    }
    const XmlSupportedFunctions& f = plugin->Info.Functions;
    caps.Schedule = f.Schedule != 0;
    caps.Program = f.Program != 0;
    caps.Telop = f.Telop != 0;
    // PluginInfo.xml has no further updater capabilities.
    caps.Updater = f.Updater != 0;
    caps.PanelSchedule = f.PanelSchedule != 0;
    caps.PlayingInfo = f.PlayingInfo != 0;
    caps.PanelStatus = f.PanelStatus != 0;
    caps.PcStatus = f.PcStatus != 0;
    caps.ScreenCapture = f.ScreenCapture != 0;
    // Log files are never retrieved from plug-in panels.
    caps.LogRetrieval = false;
    caps.PowerOn = f.PowerOn != 0;
    caps.PowerOff = f.PowerOff != 0;
    caps.Reboot = f.Reboot != 0;
    caps.PanelControl = f.PanelControl != 0;
    caps.ProgramControl = f.ProgramControl != 0;
    return caps;
}
