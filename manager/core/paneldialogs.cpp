/*
 * Checks what the operator entered in the panel and group dialogs and turns panel values into a
 * database record. CheckPanelInfo also normalises the values in place: it trims texts, joins the
 * MAC parts and settles the group and the custom field. FillHostRecord copies the values without
 * checking them, so it has to run after a successful check. Refusals and questions go through the
 * prompt passed in, by message number; the remaining functions fill and select list entries and
 * size the tip list.
 */
#include "manager/core/paneldialogs.h"
#include "manager/core/prompttexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "os/text.h"
#include "pluginhost/xmlplugin.h"
#include "qvxdb/qvxdb.h"

namespace marvik {

namespace {

// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and pass for
// control characters.
bool IsControlOrBlank(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == ' ';
}

void Refuse(prompt::Prompt& prompt, const PanelInfoValues& v, int id) {
    prompt::Request request = PromptRequest(id);
    request.title = v.strCaption.empty() ? "Add Panel (Viewer PC)" : v.strCaption;
    prompt.Ask(request);
}

bool AskOkCancel(prompt::Prompt& prompt, int id) {
    return prompt.Ask(PromptRequest(id)) == prompt::Answer::Ok;
}

// Null unless the plug-in declares its first custom field as a combo box; the pointer refers into
// the plug-in's own data.
const PluginCustomField* CustomList(const PanelInfoValues& v) {
    if (!v.pPlugin) {
        return nullptr;
    }
    const PluginCustomField& field = v.pPlugin->Info.PanelDialog.Custom1;
    return field.Type == PLUGIN_CUSTOM_COMBO ? &field : nullptr;
}

}  // namespace

// Returns 0 for a usable ID, else the number of the message to show: 254 for a wrong length or a
// missing '@', 255 for a character that is not allowed.
int CheckViewerId(const std::string& key) {
    if (key.size() < 2 || key.size() > kHostKeyMax || key[0] != '@') {
        return 254;
    }
    bool onlyDots = true;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c >= 0x80 || std::strchr("\\/:*?\"<>|", c) || IsControlOrBlank(c)) {
            return 255;
        }
        if (i > 0 && c != '.') {
            onlyDots = false;
        }
    }
    // "@." or "@.." would name a folder above the viewer's own.
    return onlyDots ? 255 : 0;
}

// A leading '@' is kept for viewer IDs. An empty name passes with 0, and CheckPanelInfo refuses it
// afterwards with its own message.
int CheckPushHostName(const std::string& key) {
    if (!key.empty() && key[0] == '@') {
        return 256;
    }
    for (char ch : key) {
        if (IsControlOrBlank(static_cast<unsigned char>(ch))) {
            return 255;
        }
    }
    return 0;
}

// Short parts are padded on the left: "0", "1A" and four blanks give "001A00000000". Six blank
// parts give an empty string.
std::string JoinMac(const std::array<std::string, 6>& parts) {
    std::string joined;
    bool any = false;
    for (const std::string& part : parts) {
        std::string p = std::string(os::TrimBlanks(part));
        any = any || !p.empty();
        if (p.size() < 2) {
            p.insert(0, 2 - p.size(), '0');
        }
        joined += p;
    }
    return any ? joined : std::string();
}

// The appended zeros keep substr within range for short or empty input: "001A" gives "00", "1A"
// and four times "00".
std::array<std::string, 6> SplitMac(const std::string& stored) {
    std::array<std::string, 6> parts;
    const std::string full = std::string(os::TrimBlanks(stored)) + "000000000000";
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i] = full.substr(i * 2, 2);
    }
    return parts;
}

bool IsUnusableMac(const std::string& mac) {
    return mac.empty() || mac == "000000000000" || os::EqualsNoCaseAscii(mac, "FFFFFFFFFFFF");
}

std::vector<std::string> HourItems() {
    std::vector<std::string> items;
    char text[16];
    for (int h = 0; h < 24; ++h) {
        std::snprintf(text, sizeof text, "%02d", h);
        items.emplace_back(text);
    }
    return items;
}

std::vector<std::string> MinuteItems() {
    std::vector<std::string> items;
    char text[16];
    for (int m = 0; m < 60; m += 5) {
        std::snprintf(text, sizeof text, "%02d", m);
        items.emplace_back(text);
    }
    return items;
}

int HourEntry(int hour) {
    return hour >= 0 && hour < 24 ? hour : -1;
}
// Each list entry covers five minutes, so a stored minute of 37 selects entry 7, "35". Out of
// range gives -1, no selection.
int MinuteEntry(int minute) {
    return minute >= 0 && minute < 60 ? minute / 5 : -1;
}

// Stops at the first refusal and returns the field to focus; values normalised up to then stay
// changed.
PanelCheck CheckPanelInfo(PanelInfoValues& v, prompt::Prompt& prompt) {
    v.strName = std::string(os::TrimBlanks(v.strName));
    v.strHostKey = std::string(os::TrimBlanks(v.strHostKey));
    v.strUser = std::string(os::TrimBlanks(v.strUser));
    auto refuse = [&](int id, PanelField focus) {
        Refuse(prompt, v, id);
        return PanelCheck{false, focus};
    };
    auto hostKeyRefusal = [&](int id) { return refuse(id, PanelField::HostKey); };

    if (v.strName.empty()) {
        return refuse(5005, PanelField::Name);
    }
    // Pull panels, and push panels with a notified address, are known by an '@' ID instead of a
    // host name.
    const bool viewerId = !v.bPush || v.bNotifiedAddress;
    if (const int id = viewerId ? CheckViewerId(v.strHostKey) : CheckPushHostName(v.strHostKey)) {
        return hostKeyRefusal(id);
    }
    if (v.strHostKey.empty()) {
        return refuse(5006, PanelField::HostKey);
    }
    if (v.bPush && v.strUser.empty()) {
        return refuse(5007, PanelField::User);
    }
    if (v.bPush && v.strPassword.empty()) {
        return refuse(5008, PanelField::Password);
    }
    if (!v.groupSelected) {
        v.nGroupId = 0;
    }
    v.strMacAddress = JoinMac(v.strMacPart);
    if (v.bPush && v.bPowerControl && IsUnusableMac(v.strMacAddress)) {
        return refuse(5009, PanelField::Mac);
    }
    if (v.bPush && v.bPowerControl && v.nPowerOnHour == v.nPowerOffHour &&
        v.nPowerOnMinute == v.nPowerOffMinute) {
        return refuse(5010, PanelField::PowerTimes);
    }
    // With a combo box the record stores the chosen index as text, so entry 2 becomes "2".
    if (CustomList(v)) {
        v.strCustom1 = std::to_string(v.nCustomIndex);
    }
    if (v.nMode == PANEL_DLG_EDIT || v.nMode == PANEL_DLG_EDIT_ACCEPTANCE) {
        if (!v.pPlugin && v.bPush != v.bInitialPush) {
            // The type question covers a changed host key too.
            return PanelCheck{AskOkCancel(prompt, 257), PanelField::None};
        }
        // Compared without case, so changing only upper and lower case asks nothing.
        if (!os::EqualsNoCaseAscii(v.strHostKey, v.strInitialHostKey)) {
            const bool isViewerId = !v.strHostKey.empty() && v.strHostKey[0] == '@';
            if (!AskOkCancel(prompt, isViewerId ? 258 : 259)) {
                return PanelCheck{false, PanelField::None};
            }
        }
    }
    return PanelCheck{true, PanelField::None};
}

// One byte is held back for the terminator, so size must be at least 1. Zeroing the rest leaves no
// bytes of an earlier text behind.
void SetRecordField(char* field, size_t size, const std::string& text) {
    const size_t length = os::Utf8CutLength(text, size - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

void FillHostRecord(const PanelInfoValues& v, QVXDB_HOST_DATA& r) {
    r = QVXDB_HOST_DATA{};
    r.GroupId = v.nGroupId;
    SetRecordField(r.Name, sizeof r.Name, v.strName);
    SetRecordField(r.HostKey, sizeof r.HostKey, v.strHostKey);
    SetRecordField(r.MacAddress, sizeof r.MacAddress, v.strMacAddress);
    SetRecordField(r.FtpUser, sizeof r.FtpUser, v.strUser);
    SetRecordField(r.FtpPassword, sizeof r.FtpPassword, v.strPassword);
    r.FtpPort = static_cast<uint32_t>(v.nPort);
    // For a pull panel the power and clock fields keep the zeros set above, whatever the dialog
    // holds.
    if (v.bPush) {
        r.PowerControl = v.bPowerControl ? 1 : 0;
        r.PowerOnHour = static_cast<uint32_t>(v.nPowerOnHour);
        r.PowerOnMinute = static_cast<uint32_t>(v.nPowerOnMinute);
        r.PowerOffHour = static_cast<uint32_t>(v.nPowerOffHour);
        r.PowerOffMinute = static_cast<uint32_t>(v.nPowerOffMinute);
        r.ClockSync = v.bClockSync ? 1 : 0;
        r.ClockSyncHour = static_cast<uint32_t>(v.nSyncHour);
        r.ClockSyncMinute = static_cast<uint32_t>(v.nSyncMinute);
    }
    SetRecordField(r.Comment1, sizeof r.Comment1, v.strComment1);
    SetRecordField(r.Comment2, sizeof r.Comment2, v.strComment2);
    SetRecordField(r.Comment3, sizeof r.Comment3, v.strComment3);
    // A push panel without a plug-in leaves PluginId empty, which sets it apart from a pull panel.
    if (v.pPlugin) {
        SetRecordField(r.PluginId, sizeof r.PluginId, v.pPlugin->GetPluginID());
    } else if (!v.bPush) {
        SetRecordField(r.PluginId, sizeof r.PluginId, kPullPluginId);
    }
    SetRecordField(r.Custom1, sizeof r.Custom1, v.strCustom1);
}

bool CheckGroupDialog(GroupDialogValues& v, prompt::Prompt& prompt) {
    v.strName = std::string(os::TrimBlanks(v.strName));
    auto refuse = [&](int id) {
        prompt::Request request = PromptRequest(id);
        request.title = v.strCaption.empty() ? "Add New Group" : v.strCaption;
        prompt.Ask(request);
        return false;
    };
    if (v.strName.empty()) {
        return refuse(5003);
    }
    // No valid selection means parent 0, and the depth limit is not applied.
    if (v.selected < 0 || v.selected >= static_cast<int>(v.groups.size())) {
        v.nParentId = 0;
        return true;
    }
    const PanelTreeModel::GroupChoice& parent = v.groups[static_cast<size_t>(v.selected)];
    // Reaching the limit is already refused, not only passing it.
    if (parent.depth + v.nOwnDepth >= kMaxGroupDepth) {
        return refuse(1164);
    }
    v.nParentId = parent.id;
    return true;
}

// An unknown id falls back to the first entry; -1 is returned only for an empty list.
int ChoiceIndexOf(const std::vector<PanelTreeModel::GroupChoice>& groups, uint32_t id) {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return groups.empty() ? -1 : 0;
}

TipListGeometry TipListLayout(int rowHeight, int rows, int maxHeight) {
    TipListGeometry g;
    if (rows <= 0 || rowHeight <= 0) {
        g.height = maxHeight;
        return g;
    }
    // Widened before multiplying, so that a large row count cannot overflow int.
    if (static_cast<long long>(rowHeight) * rows > maxHeight) {
        // Rounds down to whole rows: height 20, 10 rows and a maximum of 130 give 6 rows, 120. At
        // least one row remains, even if it is taller than maxHeight.
        g.height = std::max(1, maxHeight / rowHeight) * rowHeight;
        g.scrollBar = true;
    } else {
        g.height = rowHeight * rows;
    }
    return g;
}

}  // namespace marvik
