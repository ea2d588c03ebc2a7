// The Panel Management tree's commands on a temporary data folder, with the
// dialogs answered by a script: what the dialogs are given, what reaches
// the tables and the tree, what the operator is asked, and when a panel's
// distributions are ended.
#include <gtest/gtest.h>

#include <functional>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneldialogs.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltreeops.h"
#include "manager/core/prompttexts.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using marvik::GroupDialogValues;
using marvik::PanelInfoValues;
using marvik::PanelNode;
using prompt::Answer;

// The dialogs: each handler plays the operator (changes the values, answers
// OK with true); the panel and group dialogs then run their OK checks.
class ScriptedDialogs : public marvik::CPanelDialogSeam {
public:
    // The prompt must be the one the fixture gives to the commands, so that questions from the OK
    // checks and from the commands land in one list, in the order asked.
    explicit ScriptedDialogs(prompt::Prompt& prompt) : m_prompt(prompt) {}

    // An empty handler counts as a cancelled dialog. A handler stays in place until a test
    // replaces it, so it also answers later dialogs of its kind.
    std::function<bool(PanelInfoValues&)> panel;
    std::function<bool(GroupDialogValues&)> group;
    std::function<bool(marvik::SelectGroupValues&)> selectGroup;
    // Copies of the values as each dialog opened, taken before the handler changes them; tests
    // read here what the operator would have seen first.
    std::vector<PanelInfoValues> panelsShown;
    std::vector<GroupDialogValues> groupsShown;

    bool ShowPanelInfo(PanelInfoValues& v) override {
        panelsShown.push_back(v);
        // The order matters: a cancelled dialog stops at the handler and never reaches the check,
        // so it asks nothing. After an OK the check can still refuse the values or put a question
        // to the prompt, which makes the dialog return false although the handler answered true.
        return panel && panel(v) && marvik::CheckPanelInfo(v, m_prompt).ok;
    }
    bool ShowCreateGroup(GroupDialogValues& v) override {
        groupsShown.push_back(v);
        return group && group(v) && marvik::CheckGroupDialog(v, m_prompt);
    }
    bool ShowSelectGroup(marvik::SelectGroupValues& v) override {
        return selectGroup && selectGroup(v);
    }
    // No OK check runs here, unlike in the panel and group dialogs. A message about a plug-in
    // panel's values therefore comes from the command that opened the dialog.
    bool ShowPluginPanelInfo(marvik::PluginPanelValues& v) override {
        pluginPanelsShown.push_back(v);
        return pluginPanel && pluginPanel(v);
    }
    // The answer is fixed whatever the list holds, so no test here can have a terminal type
    // picked.
    int ChooseTerminalType(const std::vector<std::string>&) override { return -1; }

    std::function<bool(marvik::PluginPanelValues&)> pluginPanel;
    std::vector<marvik::PluginPanelValues> pluginPanelsShown;

private:
    prompt::Prompt& m_prompt;
};

// A full-kind plug-in as loaded, without a module: every panel export
// accepts.
class LoadedFullPlugin : public CFullPlugin {
public:
    // The ID is set both as the one the plug-in reported and as the one it is known by. The type
    // name is what the captions show, as in "Edit Panel(Kiosk)".
    explicit LoadedFullPlugin(const std::string& id) {
        ReportedId = id;
        TakePluginId(id);
        Type.PanelTypeName = "Kiosk";
    }
};

// Runs the tree commands against a real table service and tree over CSV files in a temporary
// folder, with only the dialogs and the prompt scripted. A test sets its handlers and queues its
// answers before it calls a command, because both are needed during the call. Commands work on the
// selected item, and a successful add selects the new one, so the order of calls decides where the
// next group or panel lands.
class PanelTreeOps : public ::testing::Test {
protected:
    PanelTreeOps() {
        // The default account for new panels: AddPush passes an empty user and password, and the
        // dialog and the stored record then show these values.
        doc.FtpAccount.UserName = "ftpuser";
        doc.FtpAccount.Password = "ftppass";
    }
    // Reads the file through a handle of its own, so it shows what was saved and not what the tree
    // holds. The search ignores letter case: "lobby-pc" also finds a record stored as "LOBBY-PC".
    // A missing key fails the test but does not stop it, and a zeroed record comes back.
    QVXDB_HOST_DATA Stored(const std::string& key) {
        QVXDB_HOST_DATA r{};
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        EXPECT_NE(h, 0u);
        EXPECT_GE(QVXDB_FindHost(h, key.c_str(), &r), 0) << key;
        QVXDB_CloseHostTable(h);
        return r;
    }
    // A table that does not open counts as holding no panels.
    int HostCount() {
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        const int n = h ? QVXDB_GetHostCount(h) : 0;
        if (h) {
            QVXDB_CloseHostTable(h);
        }
        return n;
    }
    // The handler changes nothing but the name, so the group goes where the dialog opens: under
    // the selected group, or beside a selected panel in that panel's group. The result is the
    // selection after the command, which is the new group if the add succeeded.
    PanelNode* AddGroup(const std::string& name) {
        dialogs.group = [name](GroupDialogValues& v) {
            v.strName = name;
            return true;
        };
        ops.OnAddGroup();
        return ops.Selected();
    }
    // Adds a push panel to the selected group and returns its node, or null if the add was
    // refused. The type argument 1 means push; the tests pass 2 for pull.
    PanelNode* AddPush(const std::string& name, const std::string& key) {
        // Captures by value, since the handler stays in the dialogs after this call has returned
        // and its parameters are gone.
        dialogs.panel = [=](PanelInfoValues& v) {
            v.strName = name;
            v.strHostKey = key;
            // A key that starts with "@" is a viewer ID that the viewer notifies, and the check is
            // told so; "lobby-pc" is taken as an address instead.
            v.bNotifiedAddress = key[0] == '@';
            return true;
        };
        return ops.AddPanel(nullptr, nullptr, 1, "", "", "", 0, false) ? ops.Selected() : nullptr;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    // Members are built in the order they stand, and those below draw on those above: the paths
    // need the folder, the table service gets the tree, prompt and paths, and the commands get all
    // of these. Keep that order when adding one.
    std::string hosts = dir / "Hosts.csv";
    std::string groups = dir / "Groups.csv";
    testsupport::ScriptedPrompt prompt;
    marvik::PanelTreeModel tree;
    // Counts the table service's change notices, one for each saved change to a table, whether of
    // panels or of groups.
    int notices = 0;
    marvik::CPanelTableService table{tree, prompt, hosts, groups, [this] { ++notices; }};
    CMarvikDocModel doc;
    ScriptedDialogs dialogs{prompt};
    // Host keys whose distributions the commands asked to end, in the order of the calls.
    std::vector<std::string> cancelled;
    marvik::CPanelTreeOps ops{
        tree,   table,   doc,
        prompt, dialogs, [this](const std::string& key) { cancelled.push_back(key); }};
};

TEST_F(PanelTreeOps, AddsAGroupAndAPanelInItThroughTheDialogs) {
    PanelNode* group = AddGroup("Floor 1");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(dialogs.groupsShown.size(), 1u);
    EXPECT_EQ(dialogs.groupsShown[0].strCaption, "Add New Group");
    EXPECT_EQ(dialogs.groupsShown[0].strOkText, "Add");
    EXPECT_EQ(dialogs.groupsShown[0].groups.front().text, "(Root)");

    PanelNode* panel = AddPush("Lobby", "lobby-pc");
    ASSERT_NE(panel, nullptr);
    // The dialog opened in the selected group with the default account.
    const PanelInfoValues& shown = dialogs.panelsShown.at(0);
    EXPECT_EQ(shown.strCaption, "Add New Panel (Viewer PC)");
    EXPECT_EQ(shown.strOkText, "Add");
    EXPECT_EQ(shown.strName, "New Panel 1");
    EXPECT_EQ(shown.nGroupId, group->item->GroupId);
    EXPECT_EQ(shown.strUser, "ftpuser");
    // AddPush passes port 0, which the dialog shows as 21.
    EXPECT_EQ(shown.nPort, 21);

    const QVXDB_HOST_DATA r = Stored("lobby-pc");
    EXPECT_STREQ(r.Name, "Lobby");
    EXPECT_EQ(r.GroupId, group->item->GroupId);
    EXPECT_STREQ(r.FtpPassword, "ftppass");
    EXPECT_STREQ(r.PluginId, "");
    EXPECT_EQ(panel->parent, group);
    // One notice for the group table and one for the panel table.
    EXPECT_EQ(notices, 2);

    // A nested group under the new panel's group; a cancelled dialog adds
    // nothing.
    ops.Select(panel);
    PanelNode* inner = AddGroup("Desk");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent, group);
    dialogs.group = [](GroupDialogValues&) { return false; };
    ops.OnAddGroup();
    // "(Root)", "Floor 1" and "Desk"; a group from the cancelled dialog would make it four.
    EXPECT_EQ(tree.CollectGroupChoices("(Root)").size(), 3u);

    // A translated default name is what the panel dialog opens with.
    marvik::SetTextTranslator([](const char* english) {
        return std::string(english) == "New Panel 1" ? std::string("Panel #1")
                                                     : std::string(english);
    });
    dialogs.panel = [](PanelInfoValues&) { return false; };
    EXPECT_FALSE(ops.AddPanel(nullptr, nullptr, 0, "", "", "", 21, false));
    // The translator is set through a free function and not on the fixture, so it would go on
    // translating in later tests if it were not taken out.
    marvik::SetTextTranslator(nullptr);
    EXPECT_EQ(dialogs.panelsShown.back().strName, "Panel #1");
}

TEST_F(PanelTreeOps, PullPanelStoresNoPowerSettings) {
    dialogs.panel = [](PanelInfoValues& v) {
        // The command was called with the push type; the operator changes it to pull in the
        // dialog, and the stored type follows the dialog.
        v.bPush = 0;
        v.strHostKey = "@viewer1";
        v.bPowerControl = 1;
        v.nPowerOffHour = 3;
        v.strMacPart = {"00", "11", "22", "33", "44", "55"};
        return true;
    };
    ASSERT_TRUE(ops.AddPanel(nullptr, nullptr, 1, "", "", "", 0, false));
    const QVXDB_HOST_DATA r = Stored("@viewer1");
    // The type is told by the plug-in ID: this one for a pull panel, an empty one for a push
    // panel.
    EXPECT_STREQ(r.PluginId, "PC-HTTP-PULL");
    // Power control and the off hour are dropped for a pull panel although the dialog returned 1
    // and 3. The MAC address is kept, its six parts joined without separators.
    EXPECT_EQ(r.PowerControl, 0u);
    EXPECT_EQ(r.PowerOffHour, 0u);
    EXPECT_STREQ(r.MacAddress, "001122334455");
}

TEST_F(PanelTreeOps, EditEndsDistributionsOnlyWhenTypeOrKeyChanges) {
    ASSERT_NE(AddPush("Lobby", "lobby-pc"), nullptr);

    // Same key in other letters, same type: no question, no cancel.
    dialogs.panel = [](PanelInfoValues& v) {
        EXPECT_EQ(v.strCaption, "Edit Panel (Viewer PC)");
        EXPECT_EQ(v.strOkText, "Change");
        v.strHostKey = "LOBBY-PC";
        v.strComment1 = "first floor";
        return true;
    };
    ops.OnEditItem();
    // The record now holds the key as "LOBBY-PC"; this lookup still finds it because letter case
    // is ignored.
    EXPECT_STREQ(Stored("lobby-pc").Comment1, "first floor");
    EXPECT_TRUE(cancelled.empty());
    EXPECT_TRUE(prompt.Asked().empty());

    // PUSH to PULL: question 257, then the old key's distributions end.
    prompt.Push(Answer::Ok);
    dialogs.panel = [](PanelInfoValues& v) {
        v.bPush = 0;
        v.strHostKey = "@lobby";
        return true;
    };
    ops.OnEditItem();
    // Type and key both change here, yet there is one question, the one for the type. A changed
    // key alone asks 259 instead, as the next test shows.
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{257});
    // The key as last stored, in the letters of the first edit; neither "lobby-pc" nor the new
    // "@lobby".
    EXPECT_EQ(cancelled, std::vector<std::string>{"LOBBY-PC"});
    EXPECT_STREQ(Stored("@lobby").PluginId, "PC-HTTP-PULL");
    // The edit replaced the record and did not add a second one under the new key.
    EXPECT_EQ(HostCount(), 1);
}

// A new host key stored by an edit carries the panel's assignments and
// requests over to the records rebuilt from the table after the dialog.
TEST_F(PanelTreeOps, AHostKeyEditKeepsThePanelsStateAfterTheReload) {
    ASSERT_NE(AddPush("Lobby", "lobby-pc"), nullptr);
    ASSERT_NE(AddPush("Hall", "hall-pc"), nullptr);
    doc.RebuildPanels(tree.Panels());
    CPanelStatus* lobby = doc.FindPanel("lobby-pc");
    ASSERT_NE(lobby, nullptr);
    lobby->Schedule.Name = "Spring";
    lobby->Schedule.RequestId = 7;
    // A second panel with a state of its own shows that the new key takes over the right record's
    // state and leaves the others alone.
    doc.FindPanel("hall-pc")->Schedule.Name = "Hall schedule";

    // Adding Hall left it selected, so Lobby has to be selected again. Panels are sorted by name,
    // which puts Hall at index 0 and Lobby at index 1.
    ops.Select(tree.Root().children[1].get());
    ASSERT_EQ(ops.Selected()->item->HostKey, "lobby-pc");
    dialogs.panel = [](PanelInfoValues& v) {
        v.strHostKey = "foyer-pc";
        return true;
    };
    prompt.Push(Answer::Ok);  // the distributions of the old key end
    ops.OnEditItem();
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{259});
    EXPECT_EQ(cancelled, std::vector<std::string>{"lobby-pc"});

    // The main window reads the tables again and rebuilds the records.
    marvik::PanelTreeModel reread;
    // Loaded without panel nodes, as for a tree that shows groups only; Panels() still lists the
    // panels read from the table.
    ASSERT_TRUE(reread.Load(groups, hosts, false));
    // Marking comes before the rebuild: after both calls the old key has no record left, and the
    // count is two, not three.
    doc.MarkAllPanelsStale();
    doc.RebuildPanels(reread.Panels());
    // Looked up again by the new key, because a pointer taken before the rebuild need not be valid
    // after it.
    CPanelStatus* foyer = doc.FindPanel("foyer-pc");
    ASSERT_NE(foyer, nullptr);
    EXPECT_EQ(foyer->Schedule.Name, "Spring");
    EXPECT_EQ(foyer->Schedule.RequestId, 7);
    EXPECT_EQ(doc.FindPanel("lobby-pc"), nullptr);
    EXPECT_EQ(doc.FindPanel("hall-pc")->Schedule.Name, "Hall schedule");
    EXPECT_EQ(doc.GetPanelCount(), 2u);
}

TEST_F(PanelTreeOps, DeletesAfterConfirmation) {
    PanelNode* group = AddGroup("Floor");
    ASSERT_NE(AddPush("A", "a-pc"), nullptr);
    ASSERT_NE(AddPush("B", "b-pc"), nullptr);

    // Cancelled: nothing happens.
    prompt.Push(Answer::Cancel);
    // Adding B selected it, so the command is about B and A is not named in the question.
    ops.OnDeleteItem();
    EXPECT_EQ(HostCount(), 2);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].stringId, 5025);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "The following selected panel will be deleted. Are you sure? \n\n  B [b-pc]");

    prompt.Push(Answer::Ok);
    ops.OnDeleteItem();
    EXPECT_EQ(HostCount(), 1);
    // After a deletion the selection moves to the parent group and not to the remaining panel A,
    // so the next delete takes the whole group.
    EXPECT_EQ(ops.Selected(), group);

    // The group goes with its panel.
    prompt.Push(Answer::Ok);
    ops.OnDeleteItem();
    EXPECT_EQ(prompt.Asked().back().stringId, 5026);
    EXPECT_EQ(HostCount(), 0);
    EXPECT_TRUE(tree.Root().children.empty());
    // The root: nothing to delete.
    ops.OnDeleteItem();
    // Still the three questions asked before: one cancelled and two confirmed.
    EXPECT_EQ(prompt.Asked().size(), 3u);
}

TEST_F(PanelTreeOps, GroupEditRefusesItselfAndItsDescendantsAsParent) {
    PanelNode* outer = AddGroup("Outer");
    PanelNode* inner = AddGroup("Inner");
    ASSERT_EQ(inner->parent, outer);
    const uint32_t outerId = outer->item->GroupId;
    const uint32_t innerId = inner->item->GroupId;
    // The first round picks the group itself as its parent and gets 5023, the second picks the
    // group below it and gets 5027. Both are offered in the list, so the refusal has to come from
    // the check after OK.
    for (uint32_t parent : {outerId, innerId}) {
        ops.Select(tree.FindGroupItem(outerId));
        dialogs.group = [parent](GroupDialogValues& v) {
            EXPECT_EQ(v.strCaption, "Edit Group");
            EXPECT_EQ(v.nOwnDepth, 1);
            // The dialog's selection is an index into its choices and not a group ID, so the ID is
            // looked up in the list: "(Root)" is 0, Outer 1 and Inner 2.
            v.selected = marvik::ChoiceIndexOf(v.groups, parent);
            return true;
        };
        ops.OnEditItem();
    }
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{5023, 5027}));

    // Renamed and moved to the top level.
    ops.Select(tree.FindGroupItem(innerId));
    dialogs.group = [](GroupDialogValues& v) {
        v.strName = "Moved";
        // Index 0 is "(Root)", the top level.
        v.selected = 0;
        return true;
    };
    ops.OnEditItem();
    // Found again by ID, since a move can put the item into another node; the ID stays the same.
    PanelNode* moved = tree.FindGroupItem(innerId);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent, &tree.Root());
    EXPECT_EQ(moved->item->Name, "Moved");
}

TEST_F(PanelTreeOps, AcceptedViewerWithoutTheDialog) {
    PanelNode* group = AddGroup("Arrivals");
    ops.Select(group);

    // A new viewer: named by its ID less "@", in the selected group.
    ASSERT_TRUE(
        ops.AddOrUpdateAcceptedPanel("@kiosk", "@kiosk", 2, "00AA00BB00CC", "", "", 0, true));
    QVXDB_HOST_DATA r = Stored("@kiosk");
    EXPECT_STREQ(r.Name, "kiosk");
    EXPECT_EQ(r.GroupId, group->item->GroupId);
    EXPECT_STREQ(r.PluginId, "PC-HTTP-PULL");
    EXPECT_STREQ(r.MacAddress, "00AA00BB00CC");
    // No panel handler is set, so an opened dialog would also have counted as cancelled and the
    // call would have failed.
    EXPECT_TRUE(dialogs.panelsShown.empty());
    EXPECT_EQ(ops.Selected()->item->HostKey, "@kiosk");

    // Registered again unchanged (the ID in other letters): its
    // distributions go on.
    ASSERT_TRUE(
        ops.AddOrUpdateAcceptedPanel("@KIOSK", "@KIOSK", 2, "00AA00BB00CC", "", "", 0, true));
    // The key differs in letter case alone and the type is the same, so this updates the one
    // record. From here on it is stored as "@KIOSK".
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(HostCount(), 1);

    // Now as a push viewer: the type changed, so they end (by the key
    // stored last).
    ASSERT_TRUE(ops.AddOrUpdateAcceptedPanel("@kiosk", "@kiosk", 1, "", "u", "p", 2121, true));
    EXPECT_EQ(cancelled, std::vector<std::string>{"@KIOSK"});
    r = Stored("@kiosk");
    EXPECT_STREQ(r.PluginId, "");
    EXPECT_STREQ(r.FtpUser, "u");
    EXPECT_EQ(r.FtpPort, 2121u);

    // A viewer ID the dialog would refuse is not registered.
    for (const char* bad : {"@a/b", "@..", "@a b", "kiosk2"}) {
        EXPECT_FALSE(ops.AddOrUpdateAcceptedPanel(bad, bad, 2, "", "", "", 0, true)) << bad;
    }
    EXPECT_EQ(HostCount(), 1);
}

TEST_F(PanelTreeOps, AcceptedViewerThroughTheDialogOpensInAcceptanceMode) {
    ASSERT_NE(AddPush("Kiosk", "@kiosk"), nullptr);
    // Drops the values recorded while adding, so that index 0 below is the acceptance dialog.
    dialogs.panelsShown.clear();
    prompt.Push(Answer::Ok);
    // Changes nothing, so the type question below comes from the values the dialog was opened
    // with.
    dialogs.panel = [](PanelInfoValues&) { return true; };
    ASSERT_TRUE(
        ops.AddOrUpdateAcceptedPanel("@kiosk", "@kiosk", 2, "001122334455", "", "", 0, false));
    ASSERT_EQ(dialogs.panelsShown.size(), 1u);
    const PanelInfoValues& shown = dialogs.panelsShown[0];
    EXPECT_EQ(shown.nMode, marvik::PANEL_DLG_EDIT_ACCEPTANCE);
    // The dialog opens with the type the viewer registers as, pull, while the initial type is the
    // stored one, push. That difference is what makes OK ask question 257.
    EXPECT_EQ(shown.bPush, 0);
    EXPECT_EQ(shown.bInitialPush, 1);
    EXPECT_EQ(shown.strMacPart[5], "55");
    // OK asked the type question.
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{257});
    EXPECT_EQ(cancelled, std::vector<std::string>{"@kiosk"});
}

TEST_F(PanelTreeOps, FullPluginPanelAddedAndEditedThroughItsDialog) {
    // The document takes ownership of the plug-in; the commands find it there by its ID.
    doc.FullPlugins.Add(std::make_unique<LoadedFullPlugin>("FULL-KIOSK"));
    PanelNode* group = AddGroup("Hall");
    dialogs.pluginPanel = [](marvik::PluginPanelValues& v) {
        v.strPanelName = "Kiosk 1";
        v.strTerminalId = "K-001";
        v.strRemarks = {"r1", "r2", "r3"};
        v.strCustom1 = "c1";
        v.strCustom2 = "c2";
        return true;
    };
    // The caption is formatted from the translated text.
    marvik::SetTextTranslator([](const char* english) {
        // Matches the text with its "%s" still in it. If the name were filled in before the
        // translation, "Add New Panel (Kiosk)" would not match and the caption would stay English.
        return std::string(english) == "Add New Panel (%s)" ? std::string("[%s] panel+")
                                                            : std::string(english);
    });
    ASSERT_TRUE(ops.AddFullPluginPanel(1));
    marvik::SetTextTranslator(nullptr);
    // A reference into a vector that grows with each plug-in dialog, so it must not be used after
    // the next one opens. The same holds for the reference taken after the edit.
    const marvik::PluginPanelValues& added = dialogs.pluginPanelsShown.at(0);
    EXPECT_EQ(added.strCaption, "[Kiosk] panel+");
    EXPECT_EQ(added.strOkText, "Add");
    EXPECT_EQ(added.nGroupId, group->item->GroupId);
    QVXDB_HOST_DATA r = Stored("K-001");
    EXPECT_STREQ(r.Name, "Kiosk 1");
    EXPECT_EQ(r.GroupId, group->item->GroupId);
    EXPECT_STREQ(r.Comment3, "r3");
    EXPECT_STREQ(r.Custom2, "c2");
    EXPECT_STREQ(r.PluginId, "FULL-KIOSK");
    EXPECT_EQ(ops.Selected()->item->HostKey, "K-001");

    // The edit opens with what is stored and keeps the plug-in's ID.
    ASSERT_NE(AddPush("Lobby", "lobby-pc"), nullptr);
    // Adding Lobby moved the selection; finding the panel selects it again, and the edit command
    // works on the selection.
    ops.FindPanel("K-001");
    dialogs.pluginPanel = [](marvik::PluginPanelValues& v) {
        v.strPanelName = "Kiosk One";
        v.strRemarks[0] = "moved";
        return true;
    };
    ops.OnEditItem();
    const marvik::PluginPanelValues& edited = dialogs.pluginPanelsShown.at(1);
    EXPECT_EQ(edited.strCaption, "Edit Panel(Kiosk)");
    EXPECT_EQ(edited.strOkText, "Change");
    EXPECT_EQ(edited.strPanelName, "Kiosk 1");
    EXPECT_EQ(edited.strRemarks[2], "r3");
    EXPECT_EQ(edited.strCustom2, "c2");
    r = Stored("K-001");
    EXPECT_STREQ(r.Name, "Kiosk One");
    EXPECT_STREQ(r.Comment1, "moved");
    // The handler left this field alone, so the edit has to write back the stored value.
    EXPECT_STREQ(r.Custom1, "c1");
    EXPECT_STREQ(r.PluginId, "FULL-KIOSK");

    // A terminal ID another panel has is refused before anything is stored.
    ops.FindPanel("K-001");
    dialogs.pluginPanel = [](marvik::PluginPanelValues& v) {
        // Lobby's key in other letters: the comparison with the other panels ignores case.
        v.strTerminalId = "LOBBY-PC";
        return true;
    };
    ops.OnEditItem();
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{265});
    // The name from the previous edit is still there, so the refused one wrote nothing.
    EXPECT_STREQ(Stored("K-001").Name, "Kiosk One");
    EXPECT_EQ(HostCount(), 2);

    // Deleted from the table meanwhile (another manager): the edit reports
    // the refusal, not success.
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    ASSERT_NE(h, 0u);
    // Only the file changes; the tree still holds the panel, so it can be selected and its dialog
    // opened. The missing record comes to light when the edit is stored.
    ASSERT_TRUE(QVXDB_DeleteHost(h, QVXDB_FindHost(h, "K-001", nullptr)));
    ASSERT_TRUE(QVXDB_SaveHostTable(h, hosts.c_str()));
    QVXDB_CloseHostTable(h);
    ops.FindPanel("K-001");
    dialogs.pluginPanel = [](marvik::PluginPanelValues& v) {
        v.strPanelName = "Kiosk Gone";
        return true;
    };
    // Called directly and not through the edit command, so that its result can be checked.
    EXPECT_FALSE(ops.EditFullPluginPanel());
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{265, 5022}));
    EXPECT_EQ(HostCount(), 1);
}

TEST_F(PanelTreeOps, DropsAreStoredWithTheWholeRecordAndAnnounced) {
    PanelNode* shop = AddGroup("Shop");
    const uint32_t shopId = shop->item->GroupId;
    // With Shop still selected, Annex would become a group inside it.
    ops.Select(nullptr);
    const uint32_t annexId = AddGroup("Annex")->item->GroupId;
    ops.Select(tree.FindGroupItem(shopId));
    dialogs.panel = [](PanelInfoValues& v) {
        v.strName = "Till";
        v.strHostKey = "till-pc";
        v.strComment1 = "by the door";
        v.bPowerControl = 1;
        v.nPowerOnHour = 7;
        v.nPowerOffHour = 22;
        v.strMacPart = {"00", "11", "22", "33", "44", "55"};
        return true;
    };
    ASSERT_TRUE(ops.AddPanel(nullptr, nullptr, 1, "", "", "", 0, false));
    ops.Select(tree.FindGroupItem(annexId));
    PanelNode* door = AddPush("Door", "door-pc");
    ASSERT_NE(door, nullptr);
    ops.Select(tree.FindGroupItem(shopId));
    PanelNode* desk = AddGroup("Desk");
    const uint32_t deskId = desk->item->GroupId;
    // Looked up by key at each use, because a drop moves the panel and an older node pointer may
    // no longer be good.
    auto till = [&] { return ops.FindPanel("till-pc"); };

    // A panel dropped on a panel of another group joins that group, every
    // other field as it was.
    notices = 0;
    ASSERT_TRUE(ops.DropItem(*till(), *door));
    QVXDB_HOST_DATA r = Stored("till-pc");
    EXPECT_EQ(r.GroupId, annexId);
    EXPECT_STREQ(r.Comment1, "by the door");
    EXPECT_STREQ(r.MacAddress, "001122334455");
    EXPECT_EQ(r.PowerControl, 1u);
    EXPECT_EQ(r.PowerOnHour, 7u);
    EXPECT_EQ(r.PowerOffHour, 22u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(ops.Selected(), till());
    EXPECT_EQ(till()->parent, tree.FindGroupItem(annexId));

    // Refused drops store nothing and announce nothing.
    struct Refused {
        const char* what;
        PanelNode* dragged;
        PanelNode* target;
    };
    // Built after the first drop, so the panel now stands in Annex beside Door, and Annex counts
    // as its own group.
    const Refused refused[] = {
        {"panel onto its own group", till(), tree.FindGroupItem(annexId)},
        {"panel onto a panel of its group", till(), door},
        {"group onto its own child", tree.FindGroupItem(shopId), tree.FindGroupItem(deskId)},
        {"group onto its parent", tree.FindGroupItem(deskId), tree.FindGroupItem(shopId)},
        {"the root", &tree.Root(), door},
    };
    for (const Refused& c : refused) {
        EXPECT_FALSE(ops.DropItem(*c.dragged, *c.target)) << c.what;
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Stored("till-pc").GroupId, annexId);

    // Onto the root: the top level.
    ASSERT_TRUE(ops.DropItem(*till(), tree.Root()));
    // Group ID 0 in a record means the top level.
    EXPECT_EQ(Stored("till-pc").GroupId, 0u);
    EXPECT_EQ(till()->parent, &tree.Root());

    // A group dropped on a panel goes under that panel's group.
    ASSERT_TRUE(ops.DropItem(*tree.FindGroupItem(deskId), *door));
    QVXDB_GROUP_DATA g{};
    QVXDB_HANDLE h = QVXDB_OpenGroupTable(groups.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_GE(QVXDB_FindGroup(h, deskId, &g), 0);
    QVXDB_CloseGroupTable(h);
    EXPECT_EQ(g.ParentId, annexId);
    EXPECT_STREQ(g.Name, "Desk");
    EXPECT_EQ(tree.FindGroupItem(deskId)->parent, tree.FindGroupItem(annexId));
    EXPECT_EQ(ops.Selected(), tree.FindGroupItem(deskId));
    // The panel into Annex, the panel to the top level and the group into Annex: three stored
    // drops, with nothing added by the five refused ones.
    EXPECT_EQ(notices, 3);
}

TEST_F(PanelTreeOps, ItemImagesFollowThePluginLists) {
    struct Pull : CHttpPullStandardPlugin {
        Pull() { TakePluginId("PC-HTTP-PULL"); }
    };
    struct Xml : CXmlPlugin {
        Xml(const char* id, int icon) {
            TakePluginId(id);
            // An XML plug-in keeps its icon number in the type inside its info, a full plug-in
            // directly in its type, so the two kinds are set up separately.
            Info.Type.PanelIcon = icon;
        }
    };
    struct Full : CFullPlugin {
        Full(const char* id, int icon) {
            TakePluginId(id);
            Type.PanelIcon = icon;
        }
    };
    doc.BuiltInPlugins.Add(std::make_unique<Pull>());
    // Icon numbers beyond the eight plug-in pictures would show a group,
    // the root or a viewer PC; they show the default plug-in picture.
    for (auto [id, icon] :
         {std::pair{"SIGN-XML", 3}, {"XML-8", 8}, {"XML-9", 9}, {"XML-NEG", -4}}) {
        doc.XmlPlugins.Add(std::make_unique<Xml>(id, icon));
    }
    for (auto [id, icon] : {std::pair{"KIOSK", 7}, {"KIOSK-NEG", -1}, {"SIGN-XML", 5}}) {
        // 7 is the highest number with a picture of its own. "SIGN-XML" is also in the XML list
        // with icon 3; the 5 given here must not be used.
        doc.FullPlugins.Add(std::make_unique<Full>(id, icon));
    }
    struct Case {
        int kind;
        const char* pluginId;
        int image;
    };
    // Valid icon numbers run from 0 to 7 and are added to the first plug-in picture: 3 gives that
    // picture plus 3, while 8, 9, -4 and -1 give the first one itself. A panel whose plug-in is in
    // none of the lists shows as a push panel, the same as one with an empty ID.
    const Case cases[] = {
        {PANEL_ITEM_GROUP, "", marvik::TREE_IMAGE_GROUP},
        {PANEL_ITEM_PANEL, "", marvik::TREE_IMAGE_PUSH},
        {PANEL_ITEM_PANEL, "PC-HTTP-PULL", marvik::TREE_IMAGE_PULL},
        {PANEL_ITEM_PANEL, "SIGN-XML", marvik::TREE_IMAGE_PLUGIN + 3},  // xml before full
        {PANEL_ITEM_PANEL, "XML-8", marvik::TREE_IMAGE_PLUGIN},
        {PANEL_ITEM_PANEL, "XML-9", marvik::TREE_IMAGE_PLUGIN},
        {PANEL_ITEM_PANEL, "XML-NEG", marvik::TREE_IMAGE_PLUGIN},
        {PANEL_ITEM_PANEL, "KIOSK", marvik::TREE_IMAGE_PLUGIN + 7},
        {PANEL_ITEM_PANEL, "KIOSK-NEG", marvik::TREE_IMAGE_PLUGIN},
        {PANEL_ITEM_PANEL, "GONE-PLUGIN", marvik::TREE_IMAGE_PUSH},
    };
    for (const Case& c : cases) {
        CPanelItem item;
        item.Kind = c.kind;
        item.PluginId = c.pluginId;
        EXPECT_EQ(marvik::TreeImageOf(item, doc), c.image) << c.pluginId;
    }
}

}  // namespace
