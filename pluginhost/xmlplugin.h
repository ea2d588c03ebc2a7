// CXmlPlugin: a "Hoister.so" of plugins/Common/<folder>, described by that
// folder's PluginInfo.xml, with the optional Deny.txt and icon.bmp beside it.
// The manager keeps a list of them; the status monitor and the reservation
// scheduler make them directly (see pluginbase.h for the loading protocol)
// and read the ID, the versions, the terminal type name and the supported
// functions.
//
// PluginInfo.xml is read by plain text search, not as XML: an element is
// the text between the first "<TAG>" and the first "</TAG>" after it,
// case-sensitive, with no attributes or blanks in the tag; keys are looked
// up inside their section's text only. The readers below are pure so that
// tests and the fuzzer drive them on text.
#pragma once

#include <string>
#include <string_view>

#include "pluginhost/pluginbase.h"
#include "pluginhost/xmltags.h"

// SUPPORTEDFUNCTIONS: nonzero = the panel type supports the function.
struct XmlSupportedFunctions {
    int Schedule = 0;
    int Program = 0;
    int Telop = 0;
    int Updater = 0;
    int PanelSchedule = 0;
    int PowerOn = 0;
    int PowerOff = 0;
    int Reboot = 0;
    int ScreenCapture = 0;
    int PanelStatus = 0;
    int PlayingInfo = 0;
    int PcStatus = 0;
    int PanelControl = 0;
    int ProgramControl = 0;
};

// PANELDIALOGOPTIONS: nonzero = the panel dialog lets the user edit it.
struct XmlPanelDialogOptions {
    int Name = 1;
    int HostName = 1;
    int MacAddress = 1;
    int User = 1;
    int Password = 1;
    int Port = 1;
    int PowerControl = 1;
    int TimeSync = 0;
    int Comment1 = 1;
    int Comment2 = 1;
    int Comment3 = 1;
    PluginCustomField Custom1;
    PluginCustomField Custom2;
};

struct XmlScheduleDialogOptions {
    int AddMode = 1;
    int PowerControl = 1;
};

struct XmlInterruptDialogOptions {
    int PanelControl = 1;
};

// Everything PluginInfo.xml may set, starting from what the plug-in said.
struct XmlPluginDescription {
    std::string PluginId;
    PluginTypeInfo Type;
    XmlSupportedFunctions Functions;
    XmlPanelDialogOptions PanelDialog;
    XmlScheduleDialogOptions ScheduleDialog;
    XmlInterruptDialogOptions InterruptDialog;
};

// Reads PluginInfo.xml's text over `desc`. False when BASICINFO exists but
// lacks PLUGINID or PANELTYPENAME; sections and keys that are missing keep
// their values.
bool ReadPluginInfoXml(std::string_view xml, XmlPluginDescription& desc);

// Whether Deny.txt's text keeps the program `programName` (its file base
// name) from using the plug-in: a line that, trimmed of white space, is
// "All", the name, or the name with ".exe", ASCII case ignored.
bool IsPluginDenied(std::string_view denyText, std::string_view programName);

class CXmlPlugin : public CPluginBase {
public:
    CXmlPlugin();
    ~CXmlPlugin() override;

    int BindExports() override;
    // OnInitPlugin with the data callbacks only, then the folder: the query
    // record, Deny.txt, PluginInfo.xml, icon.bmp.
    int Initialize() override;
    int UnInitialize() override;
    const char* GetPluginID() const override;
    const std::string& GetPanelTypeName() const { return Info.Type.PanelTypeName; }

    // The text between "<tag>" and the first "</tag>" after it, and the
    // opening tag's position; -1 and an empty text when either is missing.
    static int GetXmlTagText(std::string& out, std::string_view text, std::string_view tag);
    // Six hexadecimal digits red, green, blue (shorter texts are padded on
    // the left with '0'; other characters count as 0) as a colour.
    static PluginColour ParseHexColour(std::string_view text);

    // The host-wide store folders of the xml kind's data callbacks; empty
    // (the default) makes them answer 0.
    static void SetHostFolders(const std::string& schedules, const std::string& timetables,
                               const std::string& programs);
    static int HostGetScheduleData(const char* scheduleFile, int value1, int value2,
                                   const char* outputPath);
    static int HostGetTimetableData(const char* timetableFile, int value, const char* outputPath);
    static int HostGetProgramData(const char* programFile, const char* outputPath);

    // The packing hooks handed to the database layer; null when not exported.
    OnPackageProc GetOnPackage() const { return m_onPackage; }
    OnUnPackageProc GetOnUnPackage() const { return m_onUnPackage; }

    std::string WorkFolder;
    XmlPluginDescription Info;

protected:
    void ClearKindExports() override;

private:
    int ReadFolder();

    OnPackageProc m_onPackage = nullptr;
    OnUnPackageProc m_onUnPackage = nullptr;
    void* m_onOffline = nullptr;
};
