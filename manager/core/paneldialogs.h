// What the panel dialog, the group dialog and the group-selection dialog
// hold, and the checks their OK buttons run, without windows: the dialogs
// copy their controls into these values and ask the checks, which say what
// to refuse (through the prompt) and which field takes the focus.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/core/paneltree.h"
#include "shared/prompt.h"

struct QVXDB_HOST_DATA;
class CXmlPlugin;

namespace marvik {

constexpr int PANEL_DLG_ADD = 0;
constexpr int PANEL_DLG_EDIT = 1;
constexpr int PANEL_DLG_EDIT_ACCEPTANCE = 2;

constexpr size_t kPanelNameMax = 50;
constexpr size_t kHostKeyMax = 30;
constexpr size_t kFtpFieldMax = 30;
constexpr size_t kCommentMax = 100;
constexpr size_t kGroupNameInputMax = 50;
constexpr int kPortMin = 1;
constexpr int kPortMax = 32000;
constexpr int kMaxGroupDepth = 10;
constexpr const char* kPullPluginId = "PC-HTTP-PULL";

// The members of CPanelInfoDlg. The window fills its controls from them
// when it opens and reads the controls back before the check.
struct PanelInfoValues {
    int nMode = PANEL_DLG_ADD;
    std::string strName = "New Panel 1";
    std::string strHostKey;
    std::string strInitialHostKey;
    int bPush = 1;
    int bInitialPush = 1;
    bool bNotifiedAddress = false;  // check box 1071
    std::string strUser;
    std::string strPassword;
    std::string strCaption;
    std::string strOkText;
    std::array<std::string, 6> strMacPart;
    std::string strMacAddress;
    uint32_t nGroupId = 0;
    std::vector<PanelTreeModel::GroupChoice> groups;
    int nPort = 21;
    int bPowerControl = 0;
    int bClockSync = 0;
    int nPowerOnHour = 0;
    int nPowerOnMinute = 0;
    int nPowerOffHour = 0;
    int nPowerOffMinute = 0;
    int nSyncHour = 0;
    int nSyncMinute = 0;
    std::string strComment1;
    std::string strComment2;
    std::string strComment3;
    const CXmlPlugin* pPlugin = nullptr;
    std::string strCustom1;
    int nCustomIndex = -1;  // the selected entry of list 8054, -1 none
    // Set by the check when the group list has no selection.
    bool groupSelected = true;
};

// The control that takes the focus after a refusal.
enum class PanelField { None, Name, HostKey, User, Password, Mac, PowerTimes };

struct PanelCheck {
    bool ok = false;
    PanelField focus = PanelField::None;
};

// OK of the panel dialog, in its order: trims, refusals 5005, 254, 255,
// 256, 5006-5010 (the dialog's caption as title, the exclamation icon),
// the joined MAC address, the custom value, then in the two edit modes the
// question about the changed distribution type (257), else about the
// changed host key (258/259). `v` holds the control values on entry and
// the dialog's results on return.
PanelCheck CheckPanelInfo(PanelInfoValues& v, prompt::Prompt& prompt);

// Host key checks shared by the dialog and the registration without it:
// 254 (a viewer ID must start with '@' and hold 2 to 30 characters), 255
// (characters outside 7-bit ASCII, \ / : * ? " < > |, control characters,
// blanks, or only dots after '@'), 256 ('@' in a host name; a host name
// with control characters or blanks is 255). 0 when the key passes.
int CheckViewerId(const std::string& key);
int CheckPushHostName(const std::string& key);

// The six MAC fields joined: each trimmed and padded to two characters with
// leading "0"; empty when all six are empty.
std::string JoinMac(const std::array<std::string, 6>& parts);
// A stored MAC address split for the six fields (the value filled up with
// "000000000000" first).
std::array<std::string, 6> SplitMac(const std::string& stored);
// Whether the address cannot power a panel on: empty, all zeros or all F.
bool IsUnusableMac(const std::string& mac);

// The entries of the hour lists ("00".."23") and minute lists ("00".."55").
std::vector<std::string> HourItems();
std::vector<std::string> MinuteItems();
// The entry of a stored hour (-1 outside 0-23) and of a stored minute (the
// slot v <= minute < v + 5; -1 outside 0-59).
int HourEntry(int hour);
int MinuteEntry(int minute);

// The record a panel dialog's values make (every field set, seconds and the
// reserved field 0). PULL panels take no power or clock settings.
void FillHostRecord(const PanelInfoValues& v, QVXDB_HOST_DATA& record);
// Copies text into a fixed-width record field, cut to width - 1 bytes
// without splitting a character.
void SetRecordField(char* field, size_t size, const std::string& text);

// CCreateGroupDlg's members.
struct GroupDialogValues {
    std::string strName;
    std::string strCaption;
    std::string strOkText;
    uint32_t nParentId = 0;
    std::vector<PanelTreeModel::GroupChoice> groups;
    int nOwnDepth = 0;
    int selected = -1;  // entry of the parent list chosen, -1 none
};

// OK of the group dialog: 5003 for an empty name, 1164 when the chosen
// parent's depth plus the group's own depth reaches 10. On success the name
// is trimmed and nParentId set.
bool CheckGroupDialog(GroupDialogValues& v, prompt::Prompt& prompt);

// CSelectGroupDlg's members.
struct SelectGroupValues {
    uint32_t nGroupId = 0;
    std::vector<PanelTreeModel::GroupChoice> groups;
    int selected = -1;
};

// The entry whose ID is `id`, else the first (-1 for an empty list).
int ChoiceIndexOf(const std::vector<PanelTreeModel::GroupChoice>& groups, uint32_t id);

// Where the drop-down list of a tip combo box goes: `rows` rows of height
// `rowHeight` under a list at most `maxHeight` high.
struct TipListGeometry {
    int height = 0;          // the list's client height, without the border
    bool scrollBar = false;  // the rows do not fit
};
TipListGeometry TipListLayout(int rowHeight, int rows, int maxHeight);

}  // namespace marvik
