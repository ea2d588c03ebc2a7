// The functions a plug-in module exports, by name, in the order the hosts
// look them up; a module without one marked required is not loaded.
#pragma once

struct PluginExport {
    const char* name;
    bool required;
};

// Every plug-in module's.
inline constexpr PluginExport kCommonPluginExports[] = {
    {"OnInitPlugin", true},  {"OnQueryPluginInfo", true},  {"OnUnInitPlugin", true},
    {"OnPanelAdded", false}, {"OnPanelInfoEdited", false}, {"OnPanelDeleted", false},
};

// A full plug-in's ("Plugin.so") after the common ones.
inline constexpr PluginExport kFullPluginExports[] = {
    {"OnScheduleDialog", false},          {"OnScheduleAssignStart", false},
    {"OnCheckScheduleValidation", false}, {"OnScheduleAssigned", true},
    {"OnScheduleAssignEnd", false},       {"OnScheduleClearStart", false},
    {"OnScheduleClear", false},           {"OnScheduleClearEnd", false},
    {"OnPanelWatchStart", false},         {"OnQueryPanelStatus", false},
    {"OnPanelWatchEnd", false},           {"OnMessageReceived", false},
    {"OnRefreshInformationStart", false}, {"OnRefreshInformation", false},
    {"OnRefreshInformationEnd", false},   {"OnDrawDistributionStatus", false},
};

// An XML plug-in's ("Hoister.so") after the common ones.
inline constexpr PluginExport kXmlPluginExports[] = {
    {"OnCheckScheduleValidation", false},
    {"OnPackage", false},
    {"OnUnPackage", false},
    {"OnOffline", false},
};
