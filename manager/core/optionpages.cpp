/*
 * Judges the values of the option pages and plug-in dialogs and turns them into answers a window
 * can act on. A check returns 0 to accept or the number of a message, and MessageRequest turns
 * that number into text, buttons and icon from one constant table. Terminal types are handled as
 * positions: the name list, the panel counts and the chosen type share one numbering, so they must
 * come from the same plug-in lists in the same order. Nothing is kept between calls; the one
 * lasting effect is the write of strata.ini.
 */
#include "manager/core/optionpages.h"

#include <sys/stat.h>
#include <unistd.h>

#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"

namespace options {

namespace {

// The text points to a string literal, so MessageText can hand it out without copying and nobody
// has to free it.
struct Message {
    int id;
    const char* text;
    prompt::Buttons buttons;
    prompt::Icon icon;
};

using prompt::Buttons;
using prompt::Icon;

// Each number may stand here once: Find takes the first match, so a second row with the same
// number would never be shown. The row order is also the order MessageIds returns.
constexpr Message kMessages[] = {
    {kPullWarningMessage,
     "Please set 1 or higher value for expected access delay time of PULL type distribution.",
     Buttons::Ok, Icon::Information},
    {kThumbnailAppMessage, "Please specify execution file path of application.", Buttons::Ok,
     Icon::Information},
    {kFolderBrowserTitle, "Please provide distribution folder.", Buttons::Ok, Icon::Information},
    {kBrowseCancelledMessage,
     "It is canceled.\nDo you want to start HTTP Server with default setting?", Buttons::YesNo,
     Icon::Question},
    {kFolderChangedMessage,
     "Distribution folder has been changed.\nPlease delete unwanted files in old distribution "
     "folder manually.",
     Buttons::Ok, Icon::Information},
    {kStartAfterChangeMessage, "Do you want to start HTTP server with current setting?",
     Buttons::YesNo, Icon::Question},
    {kNoPasswordMessage, "Please specify password.", Buttons::Ok, Icon::Warning},
    {kNoUserNameMessage, "Please specify user name.", Buttons::Ok, Icon::Warning},
    {kRestartNowMessage, "Restart HTTP Server with current settings\r\nIs it OK?", Buttons::YesNo,
     Icon::Question},
    {kStartNowMessage, "Start HTTP Server with current settings\r\nIs it OK?", Buttons::YesNo,
     Icon::Question},
    {kNotStoppedMessage,
     "HTTP Server could not be stopped.\nHTTP Server might be accessed from outside.\nPlease "
     "restart the HTTP Server later or restart the PC.",
     Buttons::Ok, Icon::Warning},
    {kCannotStartNoPasswordMessage, "Password is not set.\nHTTP Server cannot be started.",
     Buttons::Ok, Icon::Warning},
    {kCannotStartNoUserMessage, "User name is not set.\nHTTP Server cannot be started.",
     Buttons::Ok, Icon::Warning},
    {kStartFailedMessage, "HTTP Server cannot be started.", Buttons::Ok, Icon::Warning},
    {kChangeFolderMessage,
     "Distribution status of PULL type distribution will be reset once distribution folder is "
     "changed.\nDo you want to change distribution folder?",
     Buttons::YesNo, Icon::Question},
    {kNotStoppedRetryMessage,
     "HTTP Server could not be stopped.\nHTTP Server may be accessed from outside.\nPlease retry "
     "later.",
     Buttons::Ok, Icon::Warning},
    {kStopForFolderMessage,
     "HTTP Server has started.\nTo change distribution folder, HTTP server must be "
     "stopped.\nDo you want to stop HTTP Server?",
     Buttons::YesNo, Icon::Question},
    {kAllTabsOffMessage, "You cannot hide all of function switching buttons.", Buttons::Ok,
     Icon::Information},
    {kRestartAfterCancelMessage,
     "Setting change of HTTP Server is canceled. HTTP Server needs to be restarted.\nDo you want "
     "to restart HTTP Server?",
     Buttons::YesNo, Icon::Question},
    {kRestartAfterChangeMessage,
     "HTTP Server setting has changed.\nTo apply the setting, restart the HTTP Server.\nDo you "
     "want to restart HTTP Server?",
     Buttons::YesNo, Icon::Question},
    {kRestartNotStoppedMessage,
     "HTTP Server could not be stopped.\nHTTP Server might be connected from outside.\nPlease "
     "restart HTTP Server later or restart the PC.\n(The setting is not reflected until restart "
     "is performed)",
     Buttons::Ok, Icon::Warning},
    {kRestartStartFailedMessage, "Failed to start HTTP Server.", Buttons::Ok, Icon::Warning},
    {kNoPanelNameMessage, "Please specify Panel Name.", Buttons::Ok, Icon::Warning},
    {kNoTerminalIdMessage, "Please enter terminal ID.", Buttons::Ok, Icon::Warning},
};

// The pointer leads into the constant table and stays valid for the whole run. Both callers handle
// the null given for an unknown number.
const Message* Find(int id) {
    for (const Message& m : kMessages) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// Both tests are needed: access with X_OK also succeeds for a folder that may be searched, and a
// folder cannot be started.
bool IsExecutableFile(const std::string& path) {
    return os::IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

const char* MessageText(int id) {
    const Message* m = Find(id);
    return m ? m->text : "";
}

std::vector<int> MessageIds() {
    std::vector<int> ids;
    for (const Message& m : kMessages) {
        ids.push_back(m.id);
    }
    return ids;
}

// An unknown number still yields a request: it keeps the number, has an empty text and leaves
// buttons and icon at their defaults.
prompt::Request MessageRequest(int id) {
    prompt::Request request{id, MessageText(id), {}};
    if (const Message* m = Find(id)) {
        request.buttons = m->buttons;
        request.icon = m->icon;
    }
    return request;
}

// The tabs are checked first, so with both faults present only the message about the tabs comes
// up. `minutes` is written on success alone; a refused page leaves the caller's old value. A value
// missing from kPullWarningChoices, such as 45, passes, because only the sign is tested.
int CheckGeneralPage(const std::array<int, kTabCount>& tabs, std::string_view pullWarningText,
                     int& minutes) {
    bool anyOn = false;
    for (int tab : tabs) {
        anyOn = anyOn || tab != 0;
    }
    if (!anyOn) {
        return kAllTabsOffMessage;
    }
    const int value = os::ParseLeadingInt(pullWarningText);
    if (value <= 0) {
        return kPullWarningMessage;
    }
    minutes = value;
    return 0;
}

// Positions count from zero, so 1 gives 0 and 15 gives 14. An interval of 0 or 61 also gives 0 and
// therefore shows the same item as one minute.
int WatchIntervalIndex(int minutes) {
    return minutes >= CGeneralSettings::kMinWatchInterval &&
                   minutes <= CGeneralSettings::kMaxWatchInterval
               ? minutes - 1
               : 0;
}

// The path is looked at only when the application is in use, so an outdated path does not hold the
// user on the page.
int CheckWatchPage(bool useApplication, const std::string& path) {
    if (!useApplication) {
        return 0;
    }
    return path.empty() || !IsExecutableFile(path) ? kThumbnailAppMessage : 0;
}

// Two empty fields pass, since having no account is a valid setting until the server is started.
// `focusPassword` is written only together with a message number, so it means nothing after a 0.
int CheckAccountPair(const std::string& user, const std::string& password, bool& focusPassword) {
    if (!user.empty() && password.empty()) {
        focusPassword = true;
        return kNoPasswordMessage;
    }
    if (user.empty() && !password.empty()) {
        focusPassword = false;
        return kNoUserNameMessage;
    }
    return 0;
}

// Stricter than CheckAccountPair, which lets two empty fields through. The user name is tested
// first, so that case reports the missing user name.
int CheckAccountForStart(const std::string& user, const std::string& password) {
    if (user.empty()) {
        return kCannotStartNoUserMessage;
    }
    return password.empty() ? kCannotStartNoPasswordMessage : 0;
}

std::vector<os::ProfileEntry> StrataIniKeys(const CHttpdSettings& h) {
    std::string encoded;
    EncodePassword(h.Password, encoded);
    // Dir0 is listed with empty values instead of being left out, because an omitted key would not
    // be part of the write at all. Dir1, Dir3 and Dir4 share one encoded password, so they cannot
    // drift apart.
    return {{"General", "Port", std::to_string(h.Port)},
            {"Dir0", "UserName", ""},
            {"Dir0", "Password", ""},
            {"Dir1", "UserName", h.UserName},
            {"Dir1", "Password", encoded},
            {"Dir1", "Path", h.DistributionFolder},
            {"Dir3", "UserName", h.UserName},
            {"Dir3", "Password", encoded},
            {"Dir4", "UserName", h.UserName},
            {"Dir4", "Password", encoded},
            {"Lumelle", "AutoStart", std::to_string(h.AutoStart)},
            {"Lumelle", "ViewerStatusFolder",
             h.ViewerStatusFolder.empty() ? h.DistributionFolder : h.ViewerStatusFolder}};
}

bool WriteStrataIniKeys(const std::string& iniPath, const CHttpdSettings& settings) {
    // strata.ini holds the account: owner-only, new or not, in one replace.
    if (!os::WriteProfileStrings(iniPath, StrataIniKeys(settings), S_IRUSR | S_IWUSR)) {
        // The log line names the file only; the account and password being written stay out of the
        // log.
        theLog().Error("[strata.ini] Cannot write " + iniPath);
        return false;
    }
    return true;
}

// Nothing is trimmed here, so a name of blanks counts as filled unless the caller trims it first.
int CheckPluginPanel(const std::string& name, const std::string& terminalId) {
    if (name.empty()) {
        return kNoPanelNameMessage;
    }
    return terminalId.empty() ? kNoTerminalIdMessage : 0;
}

// The sign is tested before the cast, as a negative index would turn into a huge size_t. With
// three items, index 2 is kept and 3 becomes -1; with no items the answer is -1 for any value.
int CustomChoiceIndex(const std::string& value, size_t itemCount) {
    const int index = os::ParseLeadingInt(value);
    return index >= 0 && size_t(index) < itemCount ? index : -1;
}

std::string CustomChoiceValue(int selected) {
    return std::to_string(selected < 0 ? -1 : selected);
}

// The position in the result is the type number. With two built-in and three xml plug-ins, the xml
// ones are types 3 to 5 and the first full one is type 6.
std::vector<std::string> TerminalTypeNames(const CMarvikDocModel& doc) {
    std::vector<std::string> names{std::string()};
    auto add = [&names](const auto& list) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const auto* plugin = list.GetAt(i);
            // A null plug-in still takes up a place with an empty name; skipping it would shift
            // the number of every type after it.
            names.push_back(plugin ? plugin->GetPanelTypeName() : std::string());
        }
    };
    add(doc.BuiltInPlugins);
    add(doc.XmlPlugins);
    add(doc.FullPlugins);
    return names;
}

std::string GetTerminalTypeName(const CMarvikDocModel& doc, int type) {
    const std::vector<std::string> names = TerminalTypeNames(doc);
    return type > 0 && size_t(type) < names.size() ? names[size_t(type)] : std::string();
}

// Counts {2, 0, 3} give two entries, types 0 and 2. A type with panels but no name is still
// listed, with an empty text, so its panels can be chosen.
std::vector<TerminalTypeEntry> TerminalTypeEntries(const std::vector<int>& counts,
                                                   const std::vector<std::string>& names,
                                                   const std::string& pushText) {
    std::vector<TerminalTypeEntry> entries;
    for (size_t type = 0; type < counts.size(); ++type) {
        if (counts[type] <= 0) {
            continue;
        }
        if (type == 0) {
            entries.push_back({pushText, 0});
        } else {
            entries.push_back({type < names.size() ? names[type] : std::string(), int(type)});
        }
    }
    return entries;
}

// Counts are zeroed in place and the vector keeps its length, so positions still match type
// numbers. No position equals -1, which is how a cancel clears everything.
void ChooseTerminalType(std::vector<int>& counts, int chosenType) {
    for (size_t type = 0; type < counts.size(); ++type) {
        if (int(type) != chosenType) {
            counts[type] = 0;
        }
    }
}

HourAndSlot PreselectTime(int hour, int minute) {
    // Rounds down, so 58 becomes 55 and the hour never has to carry over.
    return {hour, minute - minute % 5};
}

}  // namespace options
