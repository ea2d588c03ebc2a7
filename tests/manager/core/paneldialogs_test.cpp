// The OK checks of the panel and group dialogs, the MAC and time fields,
// and the tip list's geometry.
#include <gtest/gtest.h>

#include <functional>

#include "manager/core/paneldialogs.h"
#include "tests/support/scriptedprompt.h"

namespace {

using marvik::PanelCheck;
using marvik::PanelField;
using marvik::PanelInfoValues;
using prompt::Answer;

// A push viewer PC that passes every check.
PanelInfoValues Valid() {
    // The type, the power times and the power control switch keep their defaults: a push panel
    // with power control off. The cases below rely on this.
    PanelInfoValues v;
    v.strName = "Lobby";
    v.strHostKey = "lobby-pc";
    v.strUser = "ftp";
    v.strPassword = "secret";
    return v;
}

using Change = std::function<void(PanelInfoValues&)>;

// The host key as a pull viewer's ID, or as the viewer ID a push viewer
// notified.
Change PullId(std::string key) {
    return [key](PanelInfoValues& v) {
        v.bPush = 0;
        v.strHostKey = key;
    };
}
Change NotifiedId(std::string key) {
    // bPush stays set, so the panel is still a push one but its key is checked as a viewer ID.
    // Without the flag a leading '@' is refused with 256.
    return [key](PanelInfoValues& v) {
        v.bNotifiedAddress = true;
        v.strHostKey = key;
    };
}
// Power control on (on 00:00, off 01:00) with the six MAC fields.
Change PowerControlWithMac(std::array<std::string, 6> mac) {
    // The off hour of 1 makes the two times differ. With equal times the accepted MAC case would
    // be refused with 5010.
    return [mac](PanelInfoValues& v) {
        v.bPowerControl = 1;
        v.nPowerOffHour = 1;
        v.strMacPart = mac;
    };
}

TEST(PanelInfoCheck, RefusesInTheDialogsOrderWithTheFieldToFocus) {
    struct Case {
        const char* what;
        Change change;
        int message;  // 0: accepted
        PanelField focus;
    };
    // A viewer ID gives 254 when empty or '@' alone, and 255 for a bad character or nothing but
    // dots. In a host name '@' gives 256, while the colons of an IPv6 address pass. Six empty MAC
    // fields, or six times ff in either letter case, count as no MAC, but 1 with five empty fields
    // is accepted.
    const Case cases[] = {
        {"valid push", [](PanelInfoValues&) {}, 0, PanelField::None},
        {"blank name", [](PanelInfoValues& v) { v.strName = "   "; }, 5005, PanelField::Name},
        {"viewer id of '@' alone", NotifiedId("@"), 254, PanelField::HostKey},
        {"viewer id with a slash", NotifiedId("@a/b"), 255, PanelField::HostKey},
        {"viewer id beyond ASCII", PullId("@\xE3\x81\x82"), 255, PanelField::HostKey},
        {"viewer id with a blank inside", PullId("@a b"), 255, PanelField::HostKey},
        {"viewer id with a control character", PullId("@a\tb"), 255, PanelField::HostKey},
        {"viewer id of dots", PullId("@.."), 255, PanelField::HostKey},
        {"host name with '@'", [](PanelInfoValues& v) { v.strHostKey = "@pc"; }, 256,
         PanelField::HostKey},
        {"host name with a control character", [](PanelInfoValues& v) { v.strHostKey = "a\x01"; },
         255, PanelField::HostKey},
        {"IPv6 host name", [](PanelInfoValues& v) { v.strHostKey = "fe80::1"; }, 0,
         PanelField::None},
        {"pull with an empty viewer id", PullId(""), 254, PanelField::HostKey},
        {"push with an empty host name", [](PanelInfoValues& v) { v.strHostKey = " "; }, 5006,
         PanelField::HostKey},
        {"no FTP user", [](PanelInfoValues& v) { v.strUser = " "; }, 5007, PanelField::User},
        {"no FTP password", [](PanelInfoValues& v) { v.strPassword = ""; }, 5008,
         PanelField::Password},
        {"pull needs no FTP account",
         [](PanelInfoValues& v) {
             v.bPush = 0;
             v.strHostKey = "@v1";
             v.strUser = v.strPassword = "";
         },
         0, PanelField::None},
        {"power control without MAC", PowerControlWithMac({}), 5009, PanelField::Mac},
        {"power control with MAC ff..ff", PowerControlWithMac({"ff", "FF", "ff", "Ff", "ff", "ff"}),
         5009, PanelField::Mac},
        {"power control with MAC 01 and five empty fields",
         PowerControlWithMac({"1", "", "", "", "", ""}), 0, PanelField::None},
        {"power on and off at 00:00",
         [](PanelInfoValues& v) {
             // Both times stay at 00:00. The MAC is filled in so that the equal times are the only
             // thing left to refuse.
             v.bPowerControl = 1;
             v.strMacPart = {"00", "11", "22", "33", "44", "55"};
         },
         5010, PanelField::PowerTimes},
        {"equal times without power control", [](PanelInfoValues&) {}, 0, PanelField::None},
        {"pull ignores power control",
         [](PanelInfoValues& v) {
             // The MAC fields are empty and the times equal, which a push panel with power control
             // would not pass. For a pull panel neither is refused.
             v.bPush = 0;
             v.strHostKey = "@v1";
             v.bPowerControl = 1;
         },
         0, PanelField::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CheckPanelInfo writes into the values it checks, so every case needs its own copy.
        PanelInfoValues v = Valid();
        v.strCaption = "Add New Panel (Viewer PC)";
        c.change(v);
        testsupport::ScriptedPrompt prompt;
        const PanelCheck check = marvik::CheckPanelInfo(v, prompt);
        EXPECT_EQ(check.ok, c.message == 0);
        EXPECT_EQ(check.focus, c.focus);
        if (c.message) {
            // ASSERT rather than EXPECT, because Asked()[0] below needs an entry to exist.
            ASSERT_EQ(prompt.AskedIds(), std::vector<int>{c.message});
            EXPECT_EQ(prompt.Asked()[0].title, "Add New Panel (Viewer PC)");
            EXPECT_EQ(prompt.Asked()[0].icon, prompt::Icon::Warning);
        } else {
            EXPECT_TRUE(prompt.Asked().empty());
        }
    }
}

// The trimmed and joined texts are written back into v itself. Power control is off here, so the
// MAC is joined even when that option does not need it.
TEST(PanelInfoCheck, TrimsAndJoinsWhatItStores) {
    PanelInfoValues v = Valid();
    v.strName = "  Lobby  ";
    v.strHostKey = " lobby-pc ";
    // Each field is trimmed, then padded to two digits with its letter case kept: "a" gives 0a, "
    // 1B" gives 1B, an empty field 00 and "7" gives 07.
    v.strMacPart = {"a", " 1B", "", "", "", "7"};
    v.nCustomIndex = 2;  // no plug-in: the custom value stays
    testsupport::ScriptedPrompt prompt;
    ASSERT_TRUE(marvik::CheckPanelInfo(v, prompt).ok);
    EXPECT_EQ(v.strName, "Lobby");
    EXPECT_EQ(v.strHostKey, "lobby-pc");
    EXPECT_EQ(v.strMacAddress, "0a1B00000007");
    EXPECT_EQ(v.strCustom1, "");
}

// The values are compared with the initial type and key, ignoring letter case in the key. A
// changed type asks 257 and no second question follows for the key; otherwise a new viewer ID asks
// 258 and a new host name 259. Cancel fails the check.
TEST(PanelInfoCheck, EditAsksAboutTheTypeFirstThenTheHostKey) {
    struct Case {
        const char* what;
        int push;
        const char* key;
        std::vector<Answer> answers;
        std::vector<int> asked;
        bool ok;
    };
    const Case cases[] = {
        {"nothing changed", 1, "LOBBY-PC", {}, {}, true},
        {"type and key changed: only the type", 0, "@v1", {Answer::Ok}, {257}, true},
        {"type change cancelled", 0, "@lobby", {Answer::Cancel}, {257}, false},
        {"host name changed", 1, "other-pc", {Answer::Ok}, {259}, true},
        {"viewer id changed, cancelled", 1, "@v2", {Answer::Cancel}, {258}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelInfoValues v = Valid();
        v.nMode = marvik::PANEL_DLG_EDIT;
        v.strInitialHostKey = "lobby-pc";
        v.bInitialPush = 1;
        v.bPush = c.push;
        // A push panel may hold a key with '@' when it was notified as a viewer ID; otherwise the
        // @v2 row would end in 256 instead of the question.
        v.bNotifiedAddress = c.key[0] == '@';
        v.strHostKey = c.key;
        testsupport::ScriptedPrompt prompt;
        for (Answer a : c.answers) {
            prompt.Push(a);
        }
        EXPECT_EQ(marvik::CheckPanelInfo(v, prompt).ok, c.ok);
        EXPECT_EQ(prompt.AskedIds(), c.asked);
        EXPECT_EQ(prompt.Unexpected(), 0);
    }
}

TEST(PanelInfoFields, MacAndTimeEntries) {
    using Parts = std::array<std::string, 6>;
    EXPECT_EQ(marvik::SplitMac("12AB"), (Parts{"12", "AB", "00", "00", "00", "00"}));
    EXPECT_EQ(marvik::SplitMac("001122334455"), (Parts{"00", "11", "22", "33", "44", "55"}));
    // Six empty fields mean no MAC at all, so they join to an empty text and not to twelve zeros.
    EXPECT_EQ(marvik::JoinMac(Parts{}), "");
    EXPECT_EQ(marvik::JoinMac(marvik::SplitMac("12AB")), "12AB00000000");

    // A stored minute of 7 shows as "05" and is stored back as 5.
    const std::vector<std::string> minutes = marvik::MinuteItems();
    ASSERT_EQ(minutes.size(), 12u);
    EXPECT_EQ(minutes[static_cast<size_t>(marvik::MinuteEntry(7))], "05");
    // The entry is the minute divided by 5, rounded down: 7 gives 1 and 55 gives 11, the last one.
    // 60 would give 12, past the end, so it returns -1.
    EXPECT_EQ(marvik::MinuteEntry(55), 11);
    EXPECT_EQ(marvik::MinuteEntry(60), -1);
    EXPECT_EQ(marvik::HourItems().back(), "23");
    EXPECT_EQ(marvik::HourEntry(24), -1);
}

TEST(GroupDialogCheck, NameAndDepth) {
    const std::vector<marvik::PanelTreeModel::GroupChoice> groups{
        {0, "(Root)", 0}, {7, "A > ... > I", 9}, {8, "A > ... > J", 10}, {9, "deep 8", 8}};
    struct Case {
        const char* what;
        const char* name;
        int selected;
        int ownDepth;
        int message;
        uint32_t parent;
    };
    // A group sits one level below its parent and brings its own sublevels along, and the deepest
    // may be at 10. Under depth 9 that is 9 + 1 + 0 = 10, accepted; under depth 8 with two levels
    // below it is 8 + 1 + 2 = 11, refused with 1164.
    const Case cases[] = {
        {"empty name", "  ", 1, 0, 5003, 0},
        {"no selection: the root", "G", -1, 0, 0, 0},
        {"under depth 9", "G", 1, 0, 0, 7},
        {"under depth 10", "G", 2, 0, 1164, 0},
        {"two levels below, under depth 8", "G", 3, 2, 1164, 0},
        {"one level below, under depth 8", "G", 3, 1, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marvik::GroupDialogValues v;
        v.strName = c.name;
        v.groups = groups;
        // An index into groups, not a group ID: 1 picks the entry with ID 7. With -1 the parent
        // falls back to the root, ID 0.
        v.selected = c.selected;
        v.nOwnDepth = c.ownDepth;
        testsupport::ScriptedPrompt prompt;
        EXPECT_EQ(marvik::CheckGroupDialog(v, prompt), c.message == 0);
        if (c.message) {
            EXPECT_EQ(prompt.AskedIds(), std::vector<int>{c.message});
        } else {
            EXPECT_EQ(v.nParentId, c.parent);
        }
    }
}

TEST(TipList, OpensAsHighAsItsRowsOrScrolls) {
    // 3 rows of 17 px under a 200 px list: 3 rows high, no scroll bar.
    EXPECT_EQ(marvik::TipListLayout(17, 3, 200).height, 51);
    EXPECT_FALSE(marvik::TipListLayout(17, 3, 200).scrollBar);
    // 20 rows: the greatest multiple of the row height that fits.
    EXPECT_EQ(marvik::TipListLayout(17, 20, 200).height, 187);
    // 20 rows need 340 px. 200 / 17 leaves room for 11 whole rows, 187 px, so the other nine are
    // reached by scrolling.
    EXPECT_TRUE(marvik::TipListLayout(17, 20, 200).scrollBar);
    // No rows: the full height.
    EXPECT_EQ(marvik::TipListLayout(17, 0, 200).height, 200);
}

}  // namespace
