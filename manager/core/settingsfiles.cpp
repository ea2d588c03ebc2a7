// FTP.csv, HTTPD.csv, Tab.csv, AppSettings.csv and the HTTP server's
// strata.ini. Files that hold a password are kept readable by the owner only.
#include <sys/stat.h>

#include <cerrno>

#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/optionpages.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace {

// Read and write for the owner and nothing for group or others, that is 0600.
constexpr mode_t kSecretMode = S_IRUSR | S_IWUSR;

// The file's lines without their CR LF; empty lines count.
std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    os::ForEachLine(data, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Whether the path names nothing at all (as opposed to a file that cannot be
// read).
bool IsMissing(const std::string& path) {
    // lstat does not follow links, so a symbolic link with no target counts as present. Errors
    // other than ENOENT, such as a folder that may not be searched, also give false, so that an
    // unreachable file is not mistaken for a first start.
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// False covers both a missing and an unreadable file, but only the second is logged, so a first
// start leaves no errors. On false the caller's lines are unchanged.
bool ReadSettingsFile(const std::string& path, std::vector<std::string>& lines) {
    std::string data;
    if (!os::ReadWholeFile(path, data)) {
        if (!IsMissing(path)) {
            theLog().Error("[Load Settings] Cannot read " + path);
        }
        return false;
    }
    lines = SplitLines(data);
    return true;
}

// strata.ini holds passwords: written owner-only, new or not, in one replace
// per save.
bool WriteStrataKeys(const std::string& file, const std::vector<os::ProfileEntry>& entries) {
    if (!os::WriteProfileStrings(file, entries, kSecretMode)) {
        theLog().Error("[strata.ini] Cannot write " + file);
        return false;
    }
    return true;
}

// Rows of one section must stand together in the table: WriteStrataIni begins a section whenever
// the name changes, so a scattered one would get several headers.
struct StrataRow {
    const char* section;
    const char* key;
    const char* value;
};

// The HTTP server's default settings, in the order they are written.
constexpr StrataRow kStrataDefaults[] = {
    {"Launcher", "ShowDosPrompt", "0"},
    {"Lumelle", "ViewerStatusFolder", ""},
    {"Lumelle", "ArchiveURL", "/pub/archive/"},
    {"Lumelle", "AutoStart", "0"},
    {"General", "Directories", "5"},
    {"General", "Port", "80"},
    {"General", "DNSLookup", "0"},
    {"General", "ThreadPoolSize", "10"},
    {"General", "Event", "/event/event"},
    {"General", "MinEventConnection", ""},
    {"General", "MaxEventConnection", ""},
    {"General", "Download", "/pub/"},
    {"General", "MinDownloadConnection", ""},
    {"General", "MaxDownloadConnection", ""},
    {"General", "Upload", "/upload/upload"},
    {"General", "MinUploadConnection", ""},
    {"General", "MaxUploadConnection", ""},
    {"General", "KeepAlives", "0"},
    {"Mime", "HTM", "text/html"},
    {"Mime", "HTML", "text/html"},
    {"Mime", "TXT", "text/plain"},
    {"Dir0", "Alias", "/"},
    {"Dir0", "Path", "root"},
    {"Dir0", "DefaultFile", "index.html"},
    {"Dir0", "DirectoryListing", "0"},
    {"Dir0", "Writable", "0"},
    {"Dir0", "Script", "0"},
    {"Dir0", "UserName", ""},
    {"Dir0", "Password", ""},
    {"Dir1", "Alias", "/pub"},
    {"Dir1", "Path", ""},
    {"Dir1", "DirectoryListing", "0"},
    {"Dir1", "Writable", "0"},
    {"Dir1", "Script", "0"},
    {"Dir1", "UserName", ""},
    {"Dir1", "Password", ""},
    {"Dir2", "Alias", "/viewer"},
    {"Dir2", "Path", "viewer_dummy"},
    {"Dir2", "DirectoryListing", "0"},
    {"Dir2", "Writable", "0"},
    {"Dir2", "Script", "1"},
    {"Dir2", "UserName", ""},
    {"Dir2", "Password", ""},
    {"Dir3", "Alias", "/event"},
    {"Dir3", "Path", "viewer"},
    {"Dir3", "DirectoryListing", "0"},
    {"Dir3", "Writable", "0"},
    {"Dir3", "Script", "1"},
    {"Dir3", "UserName", ""},
    {"Dir3", "Password", ""},
    {"Dir4", "Alias", "/upload"},
    {"Dir4", "Path", "viewer"},
    {"Dir4", "DirectoryListing", "0"},
    {"Dir4", "Writable", "0"},
    {"Dir4", "Script", "1"},
    {"Dir4", "UserName", ""},
    {"Dir4", "Password", ""},
};

}  // namespace

// True means that a file is in place, whether written now or found. Without a data folder there is
// nowhere to write and the result is false.
bool WriteStrataIni(const std::string& dataFolder) {
    if (dataFolder.empty()) {
        return false;
    }
    const std::string path = os::JoinPath(dataFolder, "strata.ini");
    if (!IsMissing(path)) {
        return true;  // an existing file is never replaced, even when it lacks keys
    }
    // Written in one piece in the profile files' form, so that the server
    // never sees half a default file.
    std::string text;
    // No row has an empty section name, so the first row always writes its header.
    const char* section = "";
    for (const StrataRow& row : kStrataDefaults) {
        // Compared by content, because equal string literals need not share an address. The text
        // begins "[Launcher]", "ShowDosPrompt=0", "[Lumelle]", each ended by CR LF.
        if (std::string_view(section) != row.section) {
            section = row.section;
            text += std::string("[") + section + "]\r\n";
        }
        text += std::string(row.key) + "=" + row.value + "\r\n";
    }
    if (!os::WriteFileAtomic(path, text, kSecretMode)) {
        theLog().Error("[strata.ini] Cannot write " + path);
        return false;
    }
    return true;
}

// Empty without a data folder. Callers test for that before they use the path, or have already
// made sure of the folder.
std::string CMarvikDocModel::StrataIniPath() const {
    const std::string data = DataFolder();
    return data.empty() ? std::string() : os::JoinPath(data, "strata.ini");
}

// The field order here is the file format: LoadFtpCsv reads by position, so the two must change
// together. The password goes out in its encoded form.
bool CMarvikDocModel::SaveFtpCsv() {
    std::string out;
    CCsvLineWriter w(out);
    std::string encoded;
    EncodePassword(FtpAccount.Password, encoded);
    w.Text(FtpAccount.UserName);
    w.Text(encoded);
    w.Int(FtpAccount.Port, true);
    w.EndLine();
    // The third argument is passed for the two files with a password, here and in SaveHttpdCsv,
    // and left out for Tab.csv and AppSettings.csv.
    return SaveLines("FTP.csv", out, true);
}

bool CMarvikDocModel::LoadFtpCsv() {
    std::vector<std::string> lines;
    if (!ReadSettingsFile(WorkFilePath("FTP.csv"), lines)) {
        return false;
    }
    // A file without lines is read as one empty line. When the file cannot be read at all, the
    // function has already returned and FtpAccount keeps its values.
    CCsvLineReader r(lines.empty() ? std::string() : lines[0]);
    FtpAccount.UserName = r.Text();
    DecodePassword(r.Text(), FtpAccount.Password);
    FtpAccount.Port = r.Int();
    if (FtpAccount.Port <= 0) {
        FtpAccount.Port = 21;  // new push panels would otherwise get port 0
    }
    return true;
}

// Writes the CSV first and then carries the same settings into strata.ini. If the CSV fails,
// strata.ini is not touched, so it does not run ahead of the saved settings.
bool CMarvikDocModel::SaveHttpdCsv() {
    const CHttpdSettings& h = HttpdSettings;
    std::string out;
    CCsvLineWriter w(out);
    std::string encoded;
    EncodePassword(h.Password, encoded);
    w.Int(h.AutoStart);
    w.Text(h.UserName);
    w.Text(encoded);
    w.Int(h.Port);
    w.Text(h.DistributionFolder);
    w.Text(h.ViewerStatusFolder, true);
    w.EndLine();
    if (!SaveLines("HTTPD.csv", out, true)) {
        return false;
    }
    const std::string ini = StrataIniPath();
    if (ini.empty()) {
        // Without a data folder there is no strata.ini to update, and the saved CSV alone counts
        // as success.
        return true;
    }
    options::WriteStrataIniKeys(ini, h);
    return true;
}

// Loads the operator's settings or the defaults, and then makes sure that a distribution folder is
// set and strata.ini knows it. The result says only whether HTTPD.csv was read.
bool CMarvikDocModel::LoadHttpdCsv() {
    CHttpdSettings& h = HttpdSettings;
    const std::string path = WorkFilePath("HTTPD.csv");
    std::vector<std::string> lines;
    bool result = ReadSettingsFile(path, lines);
    // Only a file that does not exist means a first start; one that exists
    // but cannot be read keeps the operator's settings on disk.
    const bool firstStart = !result && IsMissing(path);
    if (result) {
        CCsvLineReader r(lines.empty() ? std::string() : lines[0]);
        h.AutoStart = r.Int();
        h.UserName = r.Text();
        DecodePassword(r.Text(), h.Password);
        h.Port = r.Int();
        // Trimmed so that a field of nothing but blanks counts as empty and leads to the default
        // folder below.
        h.DistributionFolder = os::TrimWhiteSpace(r.Text());
        h.ViewerStatusFolder = os::TrimWhiteSpace(r.Text());
    } else {
        // The two folder settings are not assigned here, so the test below works on what they held
        // before the call.
        h.AutoStart = 0;
        h.UserName = m_install.DefaultHttpUserName;
        h.Password = m_install.DefaultHttpPassword;
        h.Port = 80;
    }
    const std::string ini = StrataIniPath();
    // A known folder only fills gaps in strata.ini. An empty one gets the default folder, provided
    // the CSV was read or does not exist. An unreadable CSV with no folder known takes neither
    // branch, so nothing is written over it.
    if (!h.DistributionFolder.empty()) {
        if (!ini.empty()) {
            std::vector<os::ProfileEntry> missing;
            // WriteStrataIni leaves this key and Dir1's Path blank, so a fresh default file gets
            // them here. Values already in the file are kept.
            if (os::GetProfileString("Lumelle", "ViewerStatusFolder", "", ini).empty()) {
                missing.push_back(
                    {"Lumelle", "ViewerStatusFolder",
                     h.ViewerStatusFolder.empty() ? h.DistributionFolder : h.ViewerStatusFolder});
            }
            if (os::GetProfileString("Dir1", "Path", "", ini).empty()) {
                missing.push_back({"Dir1", "Path", h.DistributionFolder});
            }
            if (!missing.empty()) {
                WriteStrataKeys(ini, missing);
            }
        }
    } else if (result || firstStart) {
        const std::string data = DataFolder();
        if (data.empty()) {
            theLog().Error("[Load Settings] No data folder for the distribution folder");
            // Leaving here also guarantees that ini is not empty further down, since it is derived
            // from the same data folder.
            return result;
        }
        const std::string www = os::JoinPath(data, "www");
        const std::string publish = os::JoinPath(www, "publish");
        CreateFolderPath(www);
        if (CreateFolderPath(publish) != os::S_OK) {
            theLog().Error("[Load Settings] Cannot create " + publish);
        }
        h.DistributionFolder = publish;
        WriteStrataKeys(ini, {{"Dir1", "Path", h.DistributionFolder},
                              {"Lumelle", "ViewerStatusFolder", h.DistributionFolder}});
        // Puts the chosen folder and the defaults on disk, so that the next start finds an
        // HTTPD.csv.
        SaveHttpdCsv();
    }
    // Still false after a first start, although the file has been written by now.
    return result;
}

// Line one holds one number per tab and line two the warning value. LoadTabCsv relies on this
// split.
bool CMarvikDocModel::SaveTabCsv() {
    std::string out;
    CCsvLineWriter w(out);
    for (int i = 0; i < kTabCount; ++i) {
        w.Int(TabVisible[i], i == kTabCount - 1);
    }
    w.EndLine();
    w.Int(PullWarningValue, true);
    w.EndLine();
    return SaveLines("Tab.csv", out);
}

bool CMarvikDocModel::LoadTabCsv() {
    std::vector<std::string> lines;
    if (!ReadSettingsFile(WorkFilePath("Tab.csv"), lines)) {
        return false;
    }
    CCsvLineReader tabs(lines.size() > 0 ? lines[0] : std::string());
    bool anyVisible = false;
    for (int i = 0; i < kTabCount; ++i) {
        // Any value other than 0 counts as visible and is kept as read, not reduced to 1.
        TabVisible[i] = tabs.Int();
        anyVisible = anyVisible || TabVisible[i] != 0;
    }
    if (!anyVisible) {
        TabVisible[0] = 1;  // the main view needs at least one tab
    }
    CCsvLineReader warning(lines.size() > 1 ? lines[1] : std::string());
    PullWarningValue = warning.Int();
    // A stored 0 or -5 becomes 60, while 1 and above are taken as they are.
    if (PullWarningValue < 1) {
        PullWarningValue = 60;
    }
    return true;
}

// The window layout makes up the first line and the two hours the second. The hours come from the
// caller and are not kept in the model.
bool CMarvikDocModel::SaveAppSettingsCsv(int startHour, int endHour) {
    std::string out;
    CCsvLineWriter w(out);
    for (int value : WindowLayout) {
        w.Int(value);
    }
    w.EndLine();
    w.Int(startHour);
    w.Int(endHour);
    w.EndLine();
    return SaveLines("AppSettings.csv", out);
}

// Values that are missing or refused leave the caller's hours as they were, so the caller should
// set its defaults before the call.
bool CMarvikDocModel::LoadAppSettingsCsv(int& startHour, int& endHour) {
    std::vector<std::string> lines;
    if (!ReadSettingsFile(WorkFilePath("AppSettings.csv"), lines)) {
        return false;
    }
    if (lines.size() > 0) {
        CCsvLineReader r(lines[0]);
        for (int& value : WindowLayout) {
            const int read = r.Int();
            // A 0 means no stored value and the current one stays. The field is read all the same,
            // which keeps the later ones in step.
            if (read != 0) {
                value = read;
            }
        }
    }
    if (lines.size() > 1) {
        CCsvLineReader r(lines[1]);
        for (int* hour : {&startHour, &endHour}) {
            // Taken before Int(), which moves the reader on. Otherwise a missing field that reads
            // as 0 would pass for midnight.
            const bool present = !r.AtEnd();
            const int read = r.Int();
            // 24 is allowed, as the end of a day. Each hour is judged alone: 8 and 25 set
            // startHour to 8 and leave endHour unchanged.
            if (present && read >= 0 && read <= 24) {
                *hour = read;
            }
        }
    }
    return true;
}
