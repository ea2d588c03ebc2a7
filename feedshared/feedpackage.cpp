/*
 * Writes a feed package, a zip that holds config.txt, the background images and the theme's files,
 * and loads one back into the settings. Saving goes from CheckPackageNames through PackageMembers
 * to WritePackage, which builds everything in a work folder and a partial file and renames that
 * over the target once it is complete. Loading unpacks into a new folder under Temp, reads
 * config.txt there and changes the settings only when all of it can be used. That unpack folder
 * stays, because the loaded settings point to images in it.
 */
#include "feedshared/feedpackage.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <utility>

#include "archive/zipreader.h"
#include "archive/zipwriter.h"
#include "feedshared/feedtext.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace feed {

namespace {

constexpr const char* kTempFolder = "Temp";
constexpr const char* kThemesFolder = "RSSThemes";
// With 100 ms between tries, 101 of them make a save wait about ten seconds for another writer to
// let go of the file.
constexpr int kConfigOpenRetries = 101;
constexpr int kConfigOpenDelayMs = 100;

std::string FileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A new, empty folder "<parent>/<prefix>XXXXXX" that only this process
// knows of; "" when it cannot be made.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    if (CreateFolderPath(parent) != os::S_OK) {
        return "";
    }
    std::string pattern = os::JoinPath(parent, prefix + "XXXXXX");
    // mkdtemp puts the real name in place of the six X's inside pattern itself, so pattern is the
    // path to return. It makes the folder for this user alone and fails rather than reuse an
    // existing one.
    return mkdtemp(pattern.data()) ? pattern : "";
}

bool WriteConfigFile(const std::string& path, const std::string& bytes) {
    int fd = OpenConfigFileForWrite(path);
    if (fd < 0) {
        return false;
    }
    bool ok = os::WriteAll(fd, bytes.data(), bytes.size());
    // close() stands first so that it runs even after a failed write; its own result counts too,
    // as some write errors are reported only there.
    return close(fd) == 0 && ok;
}

bool SyncFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// config.txt as unpacked: a regular file of reasonable size.
bool ReadConfigBytes(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The checks go through the open descriptor, so they concern the very file that is read.
    // O_NOFOLLOW has already turned down a config.txt that is a symbolic link.
    struct stat st {};
    bool ok =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxConfigFileBytes;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        // read() may return less than asked for, hence the loop. A result of 0 means the file has
        // become shorter than st_size and fails like an error.
        while (done < out.size()) {
            ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n <= 0) {
                ok = false;
                break;
            }
            done += size_t(n);
        }
    }
    close(fd);
    return ok;
}

// Removes everything in folder but the entry `keep`.
void EmptyFolderBut(const std::string& folder, const std::string& keep) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return;
    }
    // Names are collected before anything is removed, because what readdir returns for a folder
    // that changes meanwhile is not defined.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != keep) {
            names.push_back(name);
        }
    }
    closedir(dir);
    for (const std::string& name : names) {
        os::RemoveTree(os::JoinPath(folder, name), folder);
    }
}

// The images a writer packs, in order, with the settings they come from.
struct ImageArea {
    int flag;
    const std::string& path;
    const std::string& name;
    const char* failureTrace;
};

std::vector<ImageArea> ImageAreas(const FeedSettings& s) {
    return {
        {s.m_bBodyBgImage, s.m_strBodyBgImagePath, s.m_strBodyBgImage,
         "Unable to archive body background image"},
        {s.m_bDescBgImage, s.m_strDescBgImagePath, s.m_strDescBgImage,
         "Unable to archive description background image"},
        {s.m_bTitleBgImage, s.m_strTitleBgImagePath, s.m_strTitleBgImage,
         "Unable to archive title background image"},
    };
}

// Only a preview in Basic mode leaves the images out. The image flags play no part here; an area
// with a path is packed even when its flag is off.
bool PacksImages(const FeedSettings& s, ConfigWriter writer) {
    return writer != ConfigWriter::kPreview || s.m_bAdvanced == 1;
}

bool PacksTheme(const FeedSettings& s, ConfigWriter writer) {
    // Names of up to two characters count as no theme, which takes in the blank " " of the
    // Advanced view.
    if (CharCount(s.m_strThemeName) <= 2) {
        return false;
    }
    switch (writer) {
        case ConfigWriter::kFrame:
            return s.m_bAdvanced != 1;
        case ConfigWriter::kAdvancedView:
            return false;
        default:
            return true;
    }
}

prompt::Request Refusal(const char* text, const std::string& value) {
    prompt::Request r{0, text, {value}};
    r.icon = prompt::Icon::Warning;
    return r;
}

}  // namespace

FeedFolders FeedFolders::FromSystem() {
    FeedFolders folders;
    GetDataFolder(folders.dataFolder, os::MAX_PATH_LONG, true);
    GetModuleFolder(folders.programFolder, os::MAX_PATH_LONG);
    return folders;
}

void SetDefaults(FeedSettings& s, const FeedFolders& folders) {
    // i18n-hint: the default font faces of the ticker (strings 275 and 135).
    const char* japaneseFace =
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
    SetDefaults(s, LoadLocalizedString(275, japaneseFace, "Arial"),
                LoadLocalizedString(135, japaneseFace, "Arial"), folders.programFolder);
}

std::string GetConfigFolder(const FeedFolders& folders) {
    std::string folder = os::JoinPath(folders.dataFolder, "RSSConfig");
    CreateFolderPath(folder);
    return os::IsFolder(folder) ? folder : std::string();
}

void CopyFolderTree(const std::string& source, const std::string& destination, CLog& log) {
    CreateFolderPath(destination);
    std::vector<std::string> files;
    os::ListingProblem problem;
    if (!os::ListFilesBelow(source, files, &problem)) {  // regular files only, links skipped
        log.Error("Unable to copy all of \"" + source + "\" to \"" + destination +
                  "\": " + problem.Describe(source));
    }
    for (const std::string& relative : files) {
        std::string target = os::JoinPath(destination, relative);
        // Folders are made as files need them, so an empty folder of the source has no counterpart
        // in the destination. A file whose folder cannot be made is passed over.
        if (CreateFolderPath(FolderOf(target)) == os::S_OK) {
            os::CopyFileNoReplace(os::JoinPath(source, relative), target);
        }
    }
}

std::string ThemeFolder(const FeedFolders& folders, const std::string& themeName) {
    if (!IsPlainName(themeName)) {
        return "";
    }
    std::string themes = os::JoinPath(folders.dataFolder, kThemesFolder);
    // The choice falls on the whole RSSThemes folder, not theme by theme: once the data folder has
    // one, the program folder is not looked at, even for a theme only found there. The path
    // returned may not exist.
    if (!os::IsFolder(themes)) {
        themes = os::JoinPath(folders.programFolder, kThemesFolder);
    }
    return os::JoinPath(themes, themeName);
}

int OpenConfigFileForWrite(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    // Truncated only once it is ours, so a writer holding it keeps its bytes.
    if (!os::LockFileExclusive(fd, kConfigOpenRetries, kConfigOpenDelayMs) ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<PackageMember> PackageMembers(const FeedSettings& s, ConfigWriter writer,
                                          const FeedFolders& folders,
                                          std::vector<std::string>* problems) {
    std::vector<PackageMember> members;
    if (PacksImages(s, writer)) {
        for (const ImageArea& area : ImageAreas(s)) {
            // A path of at most two characters stands for no image. CheckPackageNames uses the
            // same limit, and the two must agree or a packed name would go unchecked.
            if (CharCount(area.path) <= 2) {
                continue;
            }
            // One file chosen for two areas goes in once.
            bool twice = std::any_of(members.begin(), members.end(), [&](const PackageMember& m) {
                // Two sources under one name are not sorted out here; CheckPackageNames refuses
                // them before WritePackage gets this far.
                return m.name == area.name && m.source == area.path;
            });
            if (!twice) {
                members.push_back({area.name, area.path, area.failureTrace});
            }
        }
    }
    const std::string themeFolder = ThemeFolder(folders, s.m_strThemeName);
    if (PacksTheme(s, writer) && !themeFolder.empty()) {
        const std::string& theme = s.m_strThemeName;
        members.push_back({theme + "\\themes.html", os::JoinPath(themeFolder, "themes.html"),
                           "Unable to archive themes.html path"});
        members.push_back({theme + "\\Css\\style.css", os::JoinPath(themeFolder, "Css/style.css"),
                           "Unable to archive style.css path"});
        members.push_back({theme + "\\Css\\theme.css", os::JoinPath(themeFolder, "Css/theme.css"),
                           "Unable to archive theme.css path"});
        const std::string images = os::JoinPath(themeFolder, "Images");
        const char* imagesTrace = "Unable to archive Image Folder contents";
        std::vector<std::string> files;  // sub-folders are skipped
        os::ListingProblem problem;
        if (!os::ListFilesIn(images, files, &problem) && problems) {
            problems->push_back(std::string(imagesTrace) + ": " + problem.Describe(images));
        }
        for (const std::string& file : files) {
            members.push_back(
                {theme + "\\Images\\" + file, os::JoinPath(images, file), imagesTrace});
        }
    }
    return members;
}

std::optional<prompt::Request> CheckBackgroundImages(const FeedSettings& s,
                                                     const Translate& translate) {
    if (s.m_bAdvanced != 1) {
        return std::nullopt;
    }
    const auto text = [&](const char* english) {
        return translate ? translate(english) : std::string(english);
    };
    // Every missing image adds its line, so the user gets one message for all three areas.
    std::string message;
    if (s.m_bTitleBgImage == 1 && s.m_strTitleBgImagePath.empty()) {
        message += text("Background image of the title has not been specified") + "\n";
    }
    if (s.m_bDescBgImage == 1 && s.m_strDescBgImagePath.empty()) {
        message += text("Description of the background image has not been specified.") + "\n";
    }
    if (s.m_bBodyBgImage == 1 && s.m_strBodyBgImagePath.empty()) {
        message += text("Background image of the background has not been specified.") + "\n";
    }
    if (message.empty()) {
        return std::nullopt;
    }
    message += text("Please specify the background image you want to display");
    prompt::Request r{400, message, {}};
    r.icon = prompt::Icon::Warning;
    return r;
}

std::optional<prompt::Request> CheckPackageNames(const FeedSettings& s, ConfigWriter writer) {
    const std::string& theme = s.m_strThemeName;
    if (!IsAcceptableThemeName(theme)) {
        return Refusal("The theme name \"%s\" cannot be used in a package.", theme);
    }
    std::vector<std::string> splitByCommas = {theme, s.m_strTitleFontFace, s.m_strDescFontFace};
    if (s.m_bFeedBgImage == 1 && CharCount(s.m_strFeedBgImagePath) > 2) {
        splitByCommas.push_back(s.m_strFeedBgImage);
    }
    const bool images = PacksImages(s, writer);
    // Names that the unpacked package holds at its root, with their sources.
    std::vector<std::pair<std::string, std::string>> packed = {{kConfigFileName, ""}};
    if (PacksTheme(s, writer)) {
        // The theme unpacks as a folder at the root. With "" for a source, neither it nor
        // config.txt can equal a packed image's path, so an image of the same name is refused.
        packed.push_back({theme, ""});
    }
    for (const ImageArea& area : ImageAreas(s)) {
        const bool packs = images && CharCount(area.path) > 2;
        if (!packs && area.flag != 1) {
            continue;
        }
        if ((packs || !area.name.empty()) && !IsPlainName(area.name)) {
            return Refusal("The image name \"%s\" cannot be used in a package.", area.name);
        }
        splitByCommas.push_back(area.name);
        if (!packs) {
            continue;
        }
        for (const auto& [name, source] : packed) {
            // One file used for two areas passes: "/p/bg.png" twice is the same source, while
            // "/p/bg.png" and "/q/bg.png", both named "bg.png", are refused.
            if (name == area.name && source != area.path) {
                return Refusal("The package cannot hold two files named \"%s\".", name);
            }
        }
        packed.push_back({area.name, area.path});
    }
    for (const std::string& value : splitByCommas) {
        if (value.find(',') != std::string::npos) {
            return Refusal(
                "\"%s\" contains a comma. Theme names, font names and image names cannot contain "
                "commas.",
                value);
        }
    }
    return std::nullopt;
}

bool WritePackage(FeedSettings& s, ConfigWriter writer, const std::string& packagePath,
                  const FeedFolders& folders, CLog& log) {
    if (std::optional<prompt::Request> refusal = CheckPackageNames(s, writer)) {
        log.Error("Package not written (" + prompt::TextOf(*refusal) + "): " + packagePath);
        return false;
    }
    const std::string bytes = EncodeConfigFile(BuildConfigText(s, writer));
    std::vector<std::string> unreadable;
    const std::vector<PackageMember> members = PackageMembers(s, writer, folders, &unreadable);

    const std::string temp = os::JoinPath(folders.dataFolder, kTempFolder);
    const std::string work = MakePrivateFolder(temp, "save-");
    if (work.empty()) {
        log.Error("Unable to make a work folder for " + packagePath);
        return false;
    }
    const std::string configPath = os::JoinPath(work, kConfigFileName);
    // Beside the target, so that the rename stays within one file system and replaces the old
    // package in a single step.
    const std::string partial = os::TempPathBeside(packagePath);
    // Every failure from here on ends in this cleanup. An open archive has to be closed before it
    // is called, and the unlink does nothing when partial was never made.
    const auto fail = [&](const std::string& message) {
        log.Error(message);
        unlink(partial.c_str());
        os::RemoveTree(work, temp);
        return false;
    };
    if (!WriteConfigFile(configPath, bytes)) {
        return fail("Unable to write RSS Config File " + configPath);
    }
    ZipArchiveHandle* zip = CreateZipArchive(partial);
    if (!zip) {
        return fail("Unable to create archive file " + packagePath);
    }
    // A package without config.txt cannot be read back, so this failure ends the save; a missing
    // image or theme file below only leaves a trace.
    if (AddZipArchiveItem(zip, kConfigFileName, configPath) != kZipOk) {
        CloseZipArchive(zip);
        return fail("Unable to archive config.txt into " + packagePath);
    }
    for (const std::string& problem : unreadable) {
        log.Trace(problem);
    }
    for (const PackageMember& member : members) {
        if (AddZipArchiveItem(zip, member.name, member.source) != kZipOk) {
            log.Trace(member.failureTrace);
        }
    }
    // A zip keeps its directory at the end, so an archive that did not close properly is not
    // complete and must not replace the old one.
    if (CloseZipArchive(zip) != kZipOk) {
        return fail("Unable to close archive file " + packagePath);
    }
    // Flushed before the rename: otherwise a crash could leave the final name on a file whose data
    // never reached the disk. Until the rename the old package is untouched.
    if (!SyncFile(partial) || rename(partial.c_str(), packagePath.c_str()) != 0) {
        return fail("Unable to replace " + packagePath);
    }
    os::RemoveTree(work, temp);
    return true;
}

int SavePackage(FeedSettings& s, const std::string& packagePath, const FeedFolders& folders,
                CLog& log, prompt::Prompt& prompt, ConfigWriter writer) {
    // WritePackage makes the same check again but only logs it; asking here first shows the user
    // the actual reason instead of the general message below.
    if (std::optional<prompt::Request> refusal = CheckPackageNames(s, writer)) {
        prompt.Ask(*refusal);
        return 2;
    }
    if (!WritePackage(s, writer, packagePath, folders, log)) {
        prompt::Request r{0, "The RSS Config File \"%s\" could not be saved.", {packagePath}};
        r.icon = prompt::Icon::Error;
        prompt.Ask(r);
        return 2;
    }
    // s is brought up to date only after the write, so a failed save leaves its path, title and
    // modified mark as they were.
    s.m_strPackagePath = packagePath;
    s.m_strTitle = FileNameOf(packagePath);
    if (CharCount(s.m_strTitle) > 1) {
        ReplaceAll(s.m_strTitle, ".tkp", "");
    }
    s.m_bModified = 0;
    return 1;
}

UnpackResult UnpackPackage(const std::string& packagePath, const std::string& folder, CLog& log) {
    ZipArchiveHandle* zip = OpenZipArchive(packagePath, folder);
    if (!zip) {
        log.Error("Unable to extract archive file " + packagePath);
        return UnpackResult::kCannotOpen;
    }
    // Closes the archive, so each return after the opening must go through here or reach the
    // CloseZipArchive at the end.
    const auto refuse = [&](const std::string& why) {
        CloseZipArchive(zip);
        log.Error("Package refused (" + why + "): " + packagePath);
        return UnpackResult::kRefused;
    };
    ZipArchiveItem count;
    GetZipArchiveItem(zip, -1, &count);
    if (count.index > kMaxPackageEntries) {
        return refuse(std::to_string(count.index) + " entries");
    }
    // Every name and the declared sizes are checked before anything is written.
    std::vector<std::pair<int, std::string>> entries;
    uint64_t declared = 0;
    for (int i = 0; i < count.index; ++i) {
        ZipArchiveItem item;
        if (GetZipArchiveItem(zip, i, &item) != kZipOk) {
            log.Trace("Unable to read entry " + std::to_string(i) + " of " + packagePath);
            continue;
        }
        if (!IsSafeEntryName(item.name)) {
            return refuse("entry name \"" + item.name + "\"");
        }
        // The cast keeps each addend between 0 and 2^32 - 1, and at most 10000 of them cannot
        // overflow 64 bits. A total of exactly 512 MiB is still accepted.
        declared += uint32_t(item.uncompressedSize);
        if (declared > kMaxPackageBytes) {
            return refuse("more than 512 MiB");
        }
        entries.push_back({i, item.name});
    }
    for (const auto& [index, name] : entries) {
        // A failed entry is only traced and the result stays kOk; if it was config.txt,
        // LoadPackage finds out when it reads the file.
        if (ExtractZipArchiveItem(zip, index, name) != kZipOk) {
            log.Trace("Unable to extract " + name + " of " + packagePath);
        }
    }
    CloseZipArchive(zip);
    return UnpackResult::kOk;
}

bool ReadConfigFileAt(const std::string& path, ConfigFile& out) {
    std::string bytes;
    return ReadConfigBytes(path, bytes) && ReadConfigFile(bytes, out);
}

LoadResult LoadPackage(FeedSettings& s, const std::string& packagePath, const FeedFolders& folders,
                       CLog& log) {
    const std::string temp = os::JoinPath(folders.dataFolder, kTempFolder);
    const std::string unpack = MakePrivateFolder(temp, "pkg-");
    if (unpack.empty()) {
        log.Error("Unable to make an unpack folder in " + temp);
        return LoadResult::kNotLoaded;
    }
    const auto fail = [&](const std::string& message) {
        if (!message.empty()) {
            log.Error(message);
        }
        os::RemoveTree(unpack, temp);
        return LoadResult::kNotLoaded;
    };
    if (UnpackPackage(packagePath, unpack, log) != UnpackResult::kOk) {
        return fail("");  // logged
    }
    const std::string cannotRead = std::string(kCannotReadConfig) + ": " + packagePath;
    ConfigFile config;
    if (!ReadConfigFileAt(os::JoinPath(unpack, kConfigFileName), config)) {
        return fail(cannotRead);
    }
    // Loading goes into a copy that starts from s, so settings that config.txt does not carry keep
    // their former values.
    FeedSettings next = s;
    if (!ApplyConfigFile(next, config, unpack)) {
        return fail(cannotRead);
    }
    next.m_strPackagePath = packagePath;
    next.m_bModified = 0;
    s = std::move(next);
    // Comes last because the paths of the item loaded before may point into its own folder in
    // Temp, which must survive a failed load. The new unpack folder is kept, as ApplyConfigFile
    // has just built image paths into it.
    EmptyFolderBut(temp, FileNameOf(unpack));
    return s.m_bAdvanced == 1 ? LoadResult::kAdvanced : LoadResult::kBasic;
}

}  // namespace feed
