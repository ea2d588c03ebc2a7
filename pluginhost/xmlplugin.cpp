/*
 * Runs the life of an xml-kind plug-in: the base class's Load binds the exports and then calls
 * Initialize, which hands the plug-in its callbacks and reads its folder. Info is filled in
 * layers, first from the module's own query record, then from PluginInfo.xml and icon.bmp, with
 * Deny.txt able to refuse the load in between. The data callbacks share one process-wide set of
 * store folders, so SetHostFolders has to run before a plug-in asks for data.
 */
#include "pluginhost/xmlplugin.h"

#include <iterator>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/program_path.h"
#include "os/text.h"
#include "pluginhost/bmpimage.h"
#include "pluginhost/hostcallbacks.h"

namespace {

// One set serves every object, since the callbacks are static functions that receive no plug-in
// object.
PluginStoreFolders g_xmlFolders;

// Description files are a few kilobytes; anything far larger is refused
// rather than read whole.
constexpr int64_t kMaxFolderFileSize = 8 * 1024 * 1024;

enum class FileRead { kMissing, kTooLarge, kRead };

FileRead ReadFolderFile(const std::string& folder, const char* name, std::string& text) {
    const std::string path = os::JoinPath(folder, name);
    // ReadFolder passes the same string for three files, so a missing file must not leave the
    // previous one's text in it.
    text.clear();
    if (!os::IsRegularFile(path)) {
        return FileRead::kMissing;
    }
    if (os::FileSize(path) > kMaxFolderFileSize) {
        os::LogError("[Plugin] " + path + " is too large to read");
        return FileRead::kTooLarge;
    }
    return os::ReadWholeFile(path, text) ? FileRead::kRead : FileRead::kMissing;
}

std::string ProgramBaseName() {
    const std::string path = os::GetModulePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- CXmlPlugin ---

CXmlPlugin::CXmlPlugin() : CPluginBase("Hoister.so") {}

CXmlPlugin::~CXmlPlugin() {
    // This must happen here: in the base destructor, virtual calls no longer reach this class's
    // UnInitialize and ClearKindExports.
    Unload();
}

int CXmlPlugin::BindExports() {
    ExportBinder bind(*this);
    const auto& e = kXmlPluginExports;
    // Each bind returns false once a required export is missing, so && stops there; the assertion
    // keeps the four calls in step with the table.
    static_assert(std::size(kXmlPluginExports) == 4);
    (void)(BindCommonExports(bind) && bind(e[0], m_onCheckScheduleValidation) &&
           bind(e[1], m_onPackage) && bind(e[2], m_onUnPackage) && bind(e[3], m_onOffline));
    return bind.Result();
}

void CXmlPlugin::ClearKindExports() {
    m_onPackage = nullptr;
    m_onUnPackage = nullptr;
    m_onOffline = nullptr;
}

int CXmlPlugin::Initialize() {
    // Static, so the table outlives this call. The two null slots are callbacks this kind does not
    // offer.
    static const PluginHostCallbacks table{nullptr, nullptr, &CXmlPlugin::HostGetScheduleData,
                                           &CXmlPlugin::HostGetTimetableData,
                                           &CXmlPlugin::HostGetProgramData};
    if (!CallOnInitPlugin("Common", table, WorkFolder)) {
        return 0;
    }
    return ReadFolder();
}

int CXmlPlugin::ReadFolder() {
    if (!m_onQueryPluginInfo) {
        return 0;
    }
    // Zeroed first, so a field the plug-in leaves unset reads as empty or 0.
    PluginQueryInfo query{};
    m_onQueryPluginInfo(&query);
    Info.Type.CopyFrom(query);
    Info.PluginId = QueryText(query.PluginId, sizeof query.PluginId);

    // A Deny.txt too large to read refuses, as its content is unknown.
    std::string text;
    switch (ReadFolderFile(Folder(), "Deny.txt", text)) {
        case FileRead::kTooLarge:
            return 0;
        case FileRead::kRead:
            if (IsPluginDenied(text, ProgramBaseName())) {
                return 0;
            }
            break;
        case FileRead::kMissing:
            break;
    }
    if (ReadFolderFile(Folder(), "PluginInfo.xml", text) != FileRead::kRead || text.empty()) {
        return 0;
    }
    if (!ReadPluginInfoXml(text, Info)) {
        return 0;
    }
    PluginIcon icon;
    // The icon is optional: it is decoded into a local first, so a missing or undecodable file
    // leaves the bitmap already in Info.
    if (ReadFolderFile(Folder(), "icon.bmp", text) == FileRead::kRead &&
        DecodeBmpImage(text, icon)) {
        Info.Type.IconBitmap = std::move(icon);
    }
    return 1;
}

int CXmlPlugin::UnInitialize() {
    return CallOnUnInitPlugin();
}

const char* CXmlPlugin::GetPluginID() const {
    // The pointer is valid only until Info.PluginId changes or the object is destroyed.
    return Info.PluginId.c_str();
}

void CXmlPlugin::SetHostFolders(const std::string& schedules, const std::string& timetables,
                                const std::string& programs) {
    g_xmlFolders = PluginStoreFolders{schedules, timetables, programs};
}

int CXmlPlugin::HostGetScheduleData(const char* scheduleFile, int value1, int value2,
                                    const char* outputPath) {
    return ExportScheduleData(g_xmlFolders, scheduleFile, value1, value2, outputPath);
}

int CXmlPlugin::HostGetTimetableData(const char* timetableFile, int value, const char* outputPath) {
    return ExportTimetableData(g_xmlFolders, timetableFile, value, outputPath);
}

int CXmlPlugin::HostGetProgramData(const char* programFile, const char* outputPath) {
    return ExportProgramData(g_xmlFolders, programFile, outputPath);
}
