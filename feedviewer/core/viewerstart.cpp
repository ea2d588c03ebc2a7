#include "feedviewer/core/viewerstart.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "archive/zipreader.h"
#include "feedshared/feedconfig.h"
#include "feedshared/feedpackage.h"
#include "feedshared/feedtext.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/datafolder.h"

namespace newsglass {

namespace {

// Fields the builders read: up to 36; a package from the editor has 34
// (the Basic view's save) or 37.
constexpr size_t kFieldsNeeded = 34;
constexpr size_t kAdvancedFieldsNeeded = 36;
constexpr size_t kFieldsKept = 37;

// The file name less its extension, as the file title of a path.
std::string FileTitle(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The name of the package's first entry: nothing when the package cannot be
// opened, "" when it opens but lists no entry.
std::optional<std::string> FirstEntryName(const std::string& packagePath) {
    ZipArchiveHandle* zip = OpenZipArchive(packagePath, "");
    if (!zip) {
        return std::nullopt;
    }
    ZipArchiveItem count;
    ZipArchiveItem first;
    GetZipArchiveItem(zip, -1, &count);
    bool ok = count.index > 0 && GetZipArchiveItem(zip, 0, &first) == kZipOk;
    CloseZipArchive(zip);
    return ok ? first.name : std::string();
}

void StripCssMarkers(std::string& field) {
    feed::ReplaceAll(field, "<css>", "");
    feed::ReplaceAll(field, "</css>", "");
}

// The range of positions and sizes an X11 screen has (16 bits); a number
// beyond it places no window anywhere and would overflow the page layout's
// arithmetic. Such a number falls back to its default, with a log line.
constexpr int kLowestPosition = -32768;
constexpr int kHighestPosition = 32767;
constexpr int kLargestSize = 32767;

void KeepOnScreen(Geometry& g, CLog& log) {
    const Geometry defaults;
    const auto check = [&](const char* what, int& value, int low, int high, int fallback,
                           std::string* text) {
        if (value >= low && value <= high) {
            return;
        }
        log.Error(std::string("The window ") + what + " " + std::to_string(value) +
                  " on the command line lies outside " + std::to_string(low) + " to " +
                  std::to_string(high) + "; " + std::to_string(fallback) + " is used");
        value = fallback;
        if (text) {
            *text = std::to_string(fallback);
        }
    };
    check("position x", g.x, kLowestPosition, kHighestPosition, defaults.x, nullptr);
    check("position y", g.y, kLowestPosition, kHighestPosition, defaults.y, nullptr);
    check("width", g.width, 0, kLargestSize, defaults.width, &g.widthText);
    check("height", g.height, 0, kLargestSize, defaults.height, &g.heightText);
}

}  // namespace

ViewerStart StartViewer(const std::vector<std::string>& args, CLog& log) {
    ViewerStart start;
    if (args.size() < 4) {
        log.Trace("wrong command line paramters!");
        return start;
    }
    Geometry& g = start.geometry;
    start.packagePath = os::AbsolutePath(args[0]);
    g.x = os::ParseLeadingInt(args[1]);
    g.y = os::ParseLeadingInt(args[2]);
    g.width = os::ParseLeadingInt(args[3]);
    g.widthText = args[3];
    if (args.size() > 4) {
        g.height = os::ParseLeadingInt(args[4]);
        g.heightText = args[4];
    }
    KeepOnScreen(g, log);
    start.placed = true;

    start.packageFolder = start.packagePath;
    RemoveLastPathComponent(start.packageFolder);
    const std::string title = FileTitle(start.packagePath);
    if (!os::IsRegularFile(start.packagePath) || title.empty() || title == "." || title == "..") {
        log.Trace("Unable to extract archive file");
        return start;
    }
    const std::string unpack = os::JoinPath(start.packageFolder, title);
    if (!MakeUnpackFolder(unpack, log)) {
        return start;
    }
    start.unpackFolder = unpack;
    log.Trace(unpack);

    // config.txt is read only as the package's first entry, where the editor
    // puts it; a package that starts with anything else is not shown.
    const std::optional<std::string> first = FirstEntryName(start.packagePath);
    if (!first) {
        log.Trace("Unable to extract archive file");
        return start;
    }
    if (*first != feed::kConfigFileName) {
        log.Trace("Couldn't Open the file!");
        RemoveUnpackFolder(unpack);
        start.unpackFolder.clear();
        start.result = StartResult::kEnd;
        return start;
    }
    if (feed::UnpackPackage(start.packagePath, unpack, log) != feed::UnpackResult::kOk) {
        return start;  // logged
    }

    const std::string configPath = os::JoinPath(unpack, feed::kConfigFileName);
    if (!os::IsRegularFile(configPath)) {
        log.Trace("Couldn't Open the file!");
        RemoveUnpackFolder(unpack);
        start.unpackFolder.clear();
        start.result = StartResult::kEnd;
        return start;
    }
    log.Trace("Open input " + configPath + " file finished");
    feed::ConfigFile config;
    if (!feed::ReadConfigFileAt(configPath, config)) {
        log.Error(feed::kCannotReadConfig);
        return start;
    }
    std::vector<std::string>& f = config.fields;
    const bool advanced = f.size() > feed::kFieldAdvanced && f[feed::kFieldAdvanced] == "1";
    if (f.size() < (advanced ? kAdvancedFieldsNeeded : kFieldsNeeded)) {
        log.Error(std::string(feed::kCannotReadConfig) + ": line 2 holds " +
                  std::to_string(f.size()) + " fields");
        return start;
    }
    log.Trace("Read inputs from file started");
    f[feed::kFieldUrlFlag] = config.url;

    // The theme name and the image names become paths below the unpack
    // folder: one plain name each, or the package is not shown.
    const std::string& theme = f[feed::kFieldTheme];
    if (!feed::IsAcceptableThemeName(theme)) {
        log.Error(std::string(feed::kCannotReadConfig) + ": the theme name \"" + theme +
                  "\" is not a plain folder name");
        return start;
    }
    for (int field : {feed::kFieldTitleBg, feed::kFieldDescBg, feed::kFieldBodyBg}) {
        std::string& value = f[field];
        if (feed::StartsWith(value, "#") || os::TrimBlanks(value).empty()) {
            continue;
        }
        if (!feed::IsPlainName(value)) {
            log.Error(std::string(feed::kCannotReadConfig) + ": the image name \"" + value +
                      "\" is not a plain file name");
            return start;
        }
        value = os::JoinPath(unpack, value);
    }

    if (feed::IsPlainName(theme)) {
        start.themeFolder = os::JoinPath(unpack, theme);
        start.themeStyleFolder = os::JoinPath(start.themeFolder, "Css");
        start.themeImageFolder = os::JoinPath(start.themeFolder, "Images");
        if (f[feed::kFieldAdvanced] == "0") {
            for (const std::string* folder :
                 {&start.themeFolder, &start.themeStyleFolder, &start.themeImageFolder}) {
                ::mkdir(folder->c_str(), 0775);
                log.Trace(*folder);
            }
        }
    }

    // Fields 30, 34 and 35 count only for an Advanced item.
    f.resize(std::max(f.size(), kFieldsKept));
    if (!advanced) {
        f[feed::kFieldPageBackground] = " ";
        f[feed::kFieldTitleImageFlag].clear();
        f[feed::kFieldDescImageFlag].clear();
    }
    for (int field : {feed::kFieldBodyCss, feed::kFieldTitleCss, feed::kFieldDescCss}) {
        StripCssMarkers(f[field]);
    }
    start.feedUrl = config.url;
    start.fields = std::move(f);
    log.Trace("Start Feed Thread...");
    start.result = StartResult::kStarted;
    return start;
}

}  // namespace newsglass
