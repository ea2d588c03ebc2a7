// Panel Management opened from the manager's main window under Xvfb: a group
// and a panel added through the real group and panel dialogs (filled by the
// test as an operator would), the tree and the buttons that follow the
// selection, the notices Tempora and Ferrow get, and the main window's tree
// and document after Close. The dialogs open with the name field focused.
// Started with viewers waiting, the manager opens the acceptance list over
// Panel Management and registers them all into a group. The tip combo box's
// list height. Screenshots of the dialogs.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

#include "endpoint/child_process.h"
#include "endpoint/table_listeners.h"
#include "mainframe_fixture.h"
#include "manager/core/acceptance.h"
#include "manager/core/httpserver.h"
#include "manager/core/messagequeue.h"
#include "manager/core/panelstatus.h"
#include "manager/ui/acceptancedlg.h"
#include "manager/ui/paneldlgs.h"
#include "manager/ui/panelmng.h"
#include "manager/ui/panes.h"
#include "manager/ui/tipcombo.h"
#include "manager/ui/treeimages.h"
#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "pluginhost/xmlplugin.h"
#include "qvxdb/qvxdb.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

// The dialogs shown without their own loop, filled by the test, then OK.
class FilledDialogs : public marvik::CPanelDialogSeam {
public:
    FilledDialogs(wxWindow* parent, prompt::Prompt& prompt) : m_parent(parent), m_prompt(prompt) {}

    // Set the matching function before the add command is sent: an empty std::function throws
    // std::bad_function_call when Filled calls it.
    std::function<void(CPanelInfoDlg&)> fillPanel;
    std::function<void(CCreateGroupDlg&)> fillGroup;

    bool ShowPanelInfo(marvik::PanelInfoValues& v) override {
        return Filled(v, fillPanel, "marvik-panel-dialog");
    }
    bool ShowCreateGroup(marvik::GroupDialogValues& v) override {
        return Filled(v, fillGroup, "marvik-group-dialog");
    }
    // The tests here never get this far through the seam. False reads as a dialog that was not
    // confirmed, in line with what Filled returns when Confirm refuses.
    bool ShowSelectGroup(marvik::SelectGroupValues&) override { return false; }
    bool ShowPluginPanelInfo(marvik::PluginPanelValues&) override { return false; }
    int ChooseTerminalType(const std::vector<std::string>&) override { return -1; }

private:
    // Runs one dialog without a modal loop, so the caller gets its answer from a plain function
    // call. fill comes after InitDialog and Show, so what it types is not overwritten by the
    // dialog's opening values, and the screenshot shows the filled fields.
    template <class Dialog, class Values>
    bool Filled(Values& v, const std::function<void(Dialog&)>& fill, const std::string& shot) {
        Dialog dlg(m_parent, m_prompt, v);
        dlg.InitDialog();
        dlg.Show();
        guitest::Pump(150);
        fill(dlg);
        guitest::Pump(150);
        guitest::SaveScreenshot(&dlg, shot);
        // Confirm stands for the OK button: it checks the fields and, when they pass, v holds what
        // was typed. Its result goes back to the tree as the dialog's answer, and a refusal
        // therefore looks like a cancelled dialog.
        const bool ok = dlg.Confirm();
        dlg.Hide();
        return ok;
    }

    wxWindow* m_parent;
    prompt::Prompt& m_prompt;
};

class PanelManagement : public MainFrameTest {
protected:
    // The model's own FTP account. The test that adds a panel types no account and still expects
    // "viewer" as the new panel's FTP user, so the dialog must have taken it from here.
    void PrepareModel(CMarvikDocModel& model) override {
        model.FtpAccount.UserName = "viewer";
        model.FtpAccount.Password = "secret";
    }
    // Opens Panel Management from the frame's command and runs `drive`
    // inside its loop; the dialog is closed afterwards.
    void WithPanelManagement(const std::function<void(CPanelMngDlg&)>& drive) {
        // The driver is queued before the command is sent, because ProcessEvent does not return
        // until the modal dialog has ended. The queued call then runs inside the dialog's own
        // loop. Capturing by reference holds because this function waits for that loop to finish.
        bool ran = false;
        frame->CallAfter([&] {
            CPanelMngDlg* dlg = CPanelMngDlg::Current();
            // A fatal assertion in a lambda returns from that lambda only. If no dialog came, ran
            // stays false and the check after the command reports it.
            ASSERT_NE(dlg, nullptr);
            guitest::PumpUntil([dlg] { return dlg->IsShownOnScreen(); }, 5000);
            guitest::Pump(200);
            // An ASSERT that fails inside drive leaves only drive, so EndModal below is still
            // reached and the test does not hang in the modal loop.
            drive(*dlg);
            ran = true;
            dlg->EndModal(wxID_OK);
        });
        wxCommandEvent command(wxEVT_MENU, marvik::CommandId(marvik::ID_PANEL_MANAGEMENT));
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(ran);
        // Lets events queued while the dialog closed run before the caller looks at the main
        // window.
        guitest::Pump(200);
    }
    wxString SelectedText(CPanelMngDlg& dlg) {
        return dlg.m_tree->GetItemText(dlg.m_tree->GetSelection());
    }
};

TEST_F(PanelManagement, AddsAGroupAndAPanelThatReachTheMainWindow) {
    // The listeners must be up before the first change is made, or its notice would go out with
    // nobody to count it.
    const fakes::TableListeners listeners(testsupport::HelperPath("fake_endpoint_program"), data);
    ASSERT_TRUE(listeners.Ready());
    WithPanelManagement([&](CPanelMngDlg& dlg) {
        EXPECT_EQ(dlg.m_tree->GetItemText(dlg.m_tree->GetRootItem()), "(Root)");
        EXPECT_FALSE(dlg.AcceptanceTimerRunning());
        // The root is selected: nothing to edit or delete.
        EXPECT_TRUE(
            guitest::PumpUntil([&] { return !dlg.Button(marvik::IDC_EDIT_ITEM)->IsEnabled(); }));
        EXPECT_FALSE(dlg.Button(marvik::IDC_EDIT_ITEM)->IsEnabled());

        FilledDialogs dialogs(&dlg, prompt);
        // The tree keeps a plain pointer to this local object, so it is taken back with
        // SetDialogs(nullptr) before the lambda ends.
        dlg.m_tree->SetDialogs(&dialogs);
        dialogs.fillGroup = [](CCreateGroupDlg& g) { g.m_name->SetValue("Station Hall"); };
        wxCommandEvent addGroup(wxEVT_BUTTON, marvik::IDC_ADD_GROUP);
        // The whole group dialog is shown, filled and confirmed within this call. The selection
        // and the buttons may follow later, hence the wait below.
        dlg.GetEventHandler()->ProcessEvent(addGroup);
        EXPECT_TRUE(guitest::PumpUntil([&] {
            return SelectedText(dlg) == "Station Hall" &&
                   dlg.Button(marvik::IDC_EDIT_ITEM)->IsEnabled();
        }));
        // Both parts of the awaited condition are checked again one by one, so that a timeout
        // tells which of them did not hold.
        EXPECT_EQ(SelectedText(dlg), "Station Hall");
        EXPECT_TRUE(dlg.Button(marvik::IDC_EDIT_ITEM)->IsEnabled());

        dialogs.fillPanel = [](CPanelInfoDlg& p) {
            // The group list opened on the selected group.
            EXPECT_EQ(p.m_cbGroup->GetValue(), "Station Hall");
            EXPECT_EQ(p.GetTitle(), "Add New Panel (Viewer PC)");
            p.m_name->SetValue("Platform 1");
            p.m_hostKey->SetValue("platform-1");
            // Only the first MAC box is typed, and in lower case. The panel is expected to end up
            // with "0A0000000000": upper case, with zeros for the boxes left empty.
            p.m_mac[0]->SetValue("0a");
        };
        wxCommandEvent addPanel(wxEVT_BUTTON, marvik::IDC_ADD_PANEL);
        dlg.GetEventHandler()->ProcessEvent(addPanel);
        guitest::Pump(150);
        // The tree shows a panel as its name followed by the host key in brackets, and the panel
        // just added is the selected item.
        EXPECT_EQ(SelectedText(dlg), "Platform 1 [platform-1]");
        guitest::SaveScreenshot(&dlg, "marvik-panel-management");
        dlg.m_tree->SetDialogs(nullptr);

        // Edit and Delete follow the selection.
        const wxTreeItemId panelItem = dlg.m_tree->GetSelection();
        // The panel's item was noted first, so that the selection can go to the root, where Delete
        // is off, and back to the panel, where it is on.
        dlg.m_tree->SelectItem(dlg.m_tree->GetRootItem());
        EXPECT_TRUE(
            guitest::PumpUntil([&] { return !dlg.Button(marvik::IDC_DELETE_ITEM)->IsEnabled(); }));
        EXPECT_FALSE(dlg.Button(marvik::IDC_DELETE_ITEM)->IsEnabled());
        dlg.m_tree->SelectItem(panelItem);
        guitest::PumpUntil([&] { return dlg.Button(marvik::IDC_DELETE_ITEM)->IsEnabled(); });
        EXPECT_TRUE(dlg.Button(marvik::IDC_DELETE_ITEM)->IsEnabled());
    });
    EXPECT_EQ(prompt.Unexpected(), 0);
    // Tempora and Ferrow heard of the group and of the panel.
    EXPECT_TRUE(listeners.WaitForNotices(2));
    // An exact count: one notice for the group and one for the panel. A change announced twice
    // would fail here.
    EXPECT_EQ(listeners.TemporaNotices(), 2u);
    EXPECT_EQ(listeners.FerrowNotices(), 2u);

    // The main window's tree and the document have them now.
    wxTreeCtrl* tree = frame->TreeView()->Tree();
    wxTreeItemIdValue cookie;
    // Taking the root's first child is enough because this test has added a single group.
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(group.IsOk());
    EXPECT_EQ(tree->GetItemText(group), "Station Hall");
    CPanelStatus* panel = doc->Model().FindPanel("platform-1", nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Item(), nullptr);
    EXPECT_EQ(panel->Item()->MacAddress, "0A0000000000");
    // Nobody typed this in the dialog; it is the account set in PrepareModel.
    EXPECT_EQ(panel->Item()->FtpUser, "viewer");
    guitest::SaveScreenshot(frame, "marvik-after-panel-management");
}

// Two halls, a panel in each, written where the manager reads them.
struct HallTables {
    // The ids the group table handed out. The tests compare a panel's GroupId with these instead
    // of assuming numbers.
    uint32_t north = 0;
    uint32_t south = 0;

    // Construct this before Panel Management or the manager reads the tables, since the rows reach
    // it only through the two files. The checks are EXPECTs because gtest's fatal assertions
    // cannot be used in a constructor.
    HallTables() {
        std::string hosts;
        std::string groups;
        GetHostsCsvPath(hosts);
        GetGroupsCsvPath(groups);
        // Opened without a path, unlike the reading back in the tests: the rows are put in one
        // after another and get to the file only with the save below.
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        QVXDB_GROUP_DATA group{};
        std::snprintf(group.Name, sizeof group.Name, "%s", "North Hall");
        EXPECT_NE(QVXDB_InsertGroup(g, -1, &group), 0);
        // The insert writes the new id into the struct that was passed in, so it is read after the
        // insert and before the struct is reset for the next group.
        north = group.GroupId;
        // Clears the first group's id along with its name, so that the second insert does not
        // start from them.
        group = QVXDB_GROUP_DATA{};
        std::snprintf(group.Name, sizeof group.Name, "%s", "South Hall");
        EXPECT_NE(QVXDB_InsertGroup(g, -1, &group), 0);
        south = group.GroupId;
        EXPECT_NE(QVXDB_SaveGroupTable(g, groups.c_str()), 0);
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        QVXDB_HOST_DATA panel{};
        // The groups are made first because each panel row needs the id of its hall.
        panel.GroupId = north;
        std::snprintf(panel.Name, sizeof panel.Name, "%s", "Gate 3");
        std::snprintf(panel.HostKey, sizeof panel.HostKey, "%s", "gate-3");
        // The comment and the FTP port have no part in a move. They are set so that the drag test
        // can see the other columns of the row survive it.
        std::snprintf(panel.Comment1, sizeof panel.Comment1, "%s", "east door");
        panel.FtpPort = 21;
        EXPECT_NE(QVXDB_InsertHost(h, -1, &panel), 0);
        QVXDB_HOST_DATA pier{};
        pier.GroupId = south;
        std::snprintf(pier.Name, sizeof pier.Name, "%s", "Pier 1");
        std::snprintf(pier.HostKey, sizeof pier.HostKey, "%s", "pier-1");
        EXPECT_NE(QVXDB_InsertHost(h, -1, &pier), 0);
        EXPECT_NE(QVXDB_SaveHostTable(h, hosts.c_str()), 0);
        QVXDB_CloseHostTable(h);
    }
};

// Mouse events as the tree gets them while the left button is held.
wxPoint MouseAt(CPanelTreeCtrl& tree, const wxTreeItemId& item, wxEventType type) {
    // Sends one mouse event to the middle of an item's label, straight to the tree's handler,
    // without moving a real pointer. A label at x 40 that is 60 wide gets the event at x 70. The
    // item must be in view, because wxTreeCtrl gives no rectangle for one that is not.
    wxRect rect;
    EXPECT_TRUE(tree.GetBoundingRect(item, rect, true));
    const wxPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxMouseEvent event(type);
    event.SetPosition(at);
    // The button counts as held during a motion, but no longer in the event that reports its
    // release.
    event.SetLeftDown(type == wxEVT_MOTION);
    event.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(event);
    return at;
}

// The panel goes onto a panel of the other hall: it joins that hall in the
// table, and Tempora and Ferrow (stand-ins in processes of their own) are
// told once.
TEST_F(PanelManagement, DraggingAPanelOntoAPanelOfAnotherGroupMovesItInTheTable) {
    // Written before the dialog opens, so that the tree is filled from these tables.
    const HallTables halls;
    const fakes::TableListeners listeners(testsupport::HelperPath("fake_endpoint_program"), data);
    ASSERT_TRUE(listeners.Ready());
    WithPanelManagement([&](CPanelMngDlg& dlg) {
        CPanelTreeCtrl& tree = *dlg.m_tree;
        // Looks the item up by group id at each call, so it can still be used after the drop has
        // changed the tree.
        auto itemOfGroup = [&](uint32_t id) { return tree.ItemOf(tree.Model().FindGroupItem(id)); };
        const wxTreeItemId gate = tree.ItemOf(tree.Ops().FindPanel("gate-3"));
        ASSERT_TRUE(gate.IsOk());
        EXPECT_EQ(tree.GetItemImage(gate), marvik::TREE_IMAGE_PUSH);
        EXPECT_EQ(tree.GetItemImage(itemOfGroup(halls.north)), marvik::TREE_IMAGE_GROUP);
        EXPECT_EQ(tree.GetItemImage(tree.GetRootItem()), marvik::TREE_IMAGE_ROOT);

        wxRect rect;
        tree.GetBoundingRect(gate, rect, true);
        // The drag starts with a handmade event at the label's corner. From here on the tree
        // tracks the drag itself, with a scroll timer running, and MouseAt supplies the motions
        // and the release.
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree, gate);
        begin.SetPoint(rect.GetPosition());
        tree.GetEventHandler()->ProcessEvent(begin);
        ASSERT_TRUE(tree.IsDragging());
        EXPECT_TRUE(tree.ScrollTimerRunning());
        EXPECT_EQ(tree.GetSelection(), gate);

        // Its own group does not take it; the other one does.
        MouseAt(tree, itemOfGroup(halls.north), wxEVT_MOTION);
        // The panel is already in North Hall, so a drop there would change nothing; neither the
        // highlight nor the drop cursor may invite it.
        EXPECT_FALSE(tree.DropHighlight().IsOk());
        EXPECT_FALSE(tree.DropCursorShown());
        const wxTreeItemId south = itemOfGroup(halls.south);
        MouseAt(tree, south, wxEVT_MOTION);
        EXPECT_EQ(tree.DropHighlight(), south);
        EXPECT_TRUE(tree.DropCursorShown());
        guitest::Pump(100);
        guitest::SaveScreenshot(&dlg, "marvik-tree-dragging");

        // Over a panel of the other hall, its hall is the target.
        const wxTreeItemId pier = tree.ItemOf(tree.Ops().FindPanel("pier-1"));
        ASSERT_TRUE(pier.IsOk());
        MouseAt(tree, pier, wxEVT_MOTION);
        // The highlight stays on the group while the pointer is over one of its panels, which
        // shows where the panel will land.
        EXPECT_EQ(tree.DropHighlight(), south);
        EXPECT_TRUE(tree.DropCursorShown());

        MouseAt(tree, pier, wxEVT_LEFT_UP);
        // The release must end everything the drag began: the drag state, the scroll timer and the
        // highlight.
        EXPECT_FALSE(tree.IsDragging());
        EXPECT_FALSE(tree.ScrollTimerRunning());
        EXPECT_FALSE(tree.DropHighlight().IsOk());
        guitest::Pump(100);
        // wxTreeCtrl cannot give an item another parent, so the moved panel is a new item and gate
        // must not be used any more. The new one is found through the selection.
        const wxTreeItemId moved = tree.GetSelection();
        EXPECT_EQ(tree.GetItemText(moved), "Gate 3 [gate-3]");
        EXPECT_EQ(tree.GetItemParent(moved), itemOfGroup(halls.south));
        // Each hall began with one panel, so the move leaves 0 in the north and 2 in the south. A
        // copy left behind would give 1 and 2.
        EXPECT_EQ(tree.GetChildrenCount(itemOfGroup(halls.north)), 0u);
        EXPECT_EQ(tree.GetChildrenCount(itemOfGroup(halls.south)), 2u);
        guitest::SaveScreenshot(&dlg, "marvik-tree-dropped");
    });
    EXPECT_EQ(prompt.Unexpected(), 0);
    EXPECT_TRUE(listeners.WaitForNotices(1));
    // The whole output is compared, the "ready" line and a single notice, so a second notice for
    // the same move fails as well.
    EXPECT_EQ(listeners.TemporaLines(),
              (std::vector<std::string>{"ready", fakes::TableListeners::TemporaNotice()}));
    EXPECT_EQ(listeners.FerrowLines(),
              (std::vector<std::string>{"ready", fakes::TableListeners::FerrowNotice()}));

    std::string hosts;
    GetHostsCsvPath(hosts);
    // The file is read back, not the tree, to see that the move was saved and not merely shown.
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    ASSERT_NE(h, 0u);
    QVXDB_HOST_DATA stored{};
    // The find returns a row index, so 0 is a hit on the first row and a negative number means
    // there is no such host key.
    EXPECT_GE(QVXDB_FindHost(h, "gate-3", &stored), 0);
    QVXDB_CloseHostTable(h);
    EXPECT_EQ(stored.GroupId, halls.south);
    EXPECT_STREQ(stored.Comment1, "east door");
    EXPECT_EQ(stored.FtpPort, 21u);
}

// The operator types the name at once: a first key must not press OK on
// an empty name ("Please specify a group name." before any typing).
TEST_F(PanelManagement, TheGroupAndPanelDialogsOpenWithTheNameFieldFocused) {
    const std::vector<marvik::PanelTreeModel::GroupChoice> groups = {{0, "(Root)", 0},
                                                                     {7, "Station Hall", 1}};
    auto focusOnOpening = [](wxDialog& dlg, wxWindow* name, const std::string& shot) {
        // Opens the dialog with ShowModal, as the operator gets it, and looks at it from a call
        // queued beforehand, since ShowModal returns only when the dialog has ended.
        wxWindow* focus = nullptr;
        dlg.CallAfter([&] {
            guitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000);
            guitest::Pump(150);
            // Noted while the dialog is still on the screen; once it has ended, the focus is
            // somewhere else. The comparison can wait, because the dialog object outlives this
            // lambda.
            focus = wxWindow::FindFocus();
            guitest::SaveScreenshot(&dlg, shot);
            dlg.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(focus, name) << shot;
    };
    marvik::GroupDialogValues group;
    group.strName = "";
    group.groups = groups;
    CCreateGroupDlg groupDlg(frame, prompt, group);
    focusOnOpening(groupDlg, groupDlg.m_name, "marvik-group-dialog-opened");

    marvik::PanelInfoValues panel;
    panel.groups = groups;
    CPanelInfoDlg panelDlg(frame, prompt, panel);
    focusOnOpening(panelDlg, panelDlg.m_name, "marvik-panel-dialog-opened");
    // Opening and cancelling alone must not bring up any message.
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(PanelManagement, PanelDialogRefusesAndFocusesTheHostKey) {
    marvik::PanelInfoValues v;
    // The FTP account is given, so that the check which stops Confirm is the one on the host key.
    v.strUser = "u";
    v.strPassword = "p";
    CPanelInfoDlg dlg(frame, prompt, v);
    dlg.InitDialog();
    dlg.Show();
    guitest::Pump(150);
    // PULL: the viewer ID label, no power control.
    dlg.m_pull->SetValue(true);
    // Setting a radio button from code sends no event, so the handler that a click would reach is
    // called by hand.
    dlg.OnPull();
    EXPECT_FALSE(dlg.m_power->IsEnabled());
    // Pull viewers' IDs begin with "@", as "@lobby" does. Here nothing follows it, so the ID is
    // refused with one message and the focus goes to the field.
    dlg.m_hostKey->SetValue("@");
    EXPECT_FALSE(dlg.Confirm());
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{254});
    EXPECT_TRUE(dlg.m_hostKey->HasFocus());
    guitest::SaveScreenshot(&dlg, "marvik-panel-dialog-pull");
    dlg.Hide();
}

// A viewer PC's FTP account is behind Options: the check that names a field
// there opens Options on that field, and afterwards Return is Add again.
TEST_F(PanelManagement, AnFtpAccountCheckShowsTheFieldBehindOptions) {
    marvik::PanelInfoValues v;  // PUSH, a first panel: no FTP user name yet
    v.strHostKey = "10.0.0.9";
    v.strPassword = "first";
    CPanelInfoDlg dlg(frame, prompt, v);
    dlg.InitDialog();
    dlg.Show();
    guitest::Pump(150);
    // For a PUSH panel the account fields are not in view, so focusing them in this dialog would
    // show the operator nothing.
    ASSERT_FALSE(dlg.m_user->IsShown());
    // The order of the rounds matters. The user name is missing at first and stops the first round
    // with 5007; Options then supplies it, so the second round gets past it and stops at the
    // emptied password with 5008.
    for (const auto& [field, asked] :
         std::vector<std::pair<std::string, int>>{{"user", 5007}, {"password", 5008}}) {
        SCOPED_TRACE(field);
        // Assigned in place: the dialog holds a reference to this same object, and the list of
        // asked messages starts afresh for the round.
        prompt = testsupport::ScriptedPrompt();
        if (field == "password") {
            dlg.m_password->ChangeValue("");
        }
        bool focused = false;
        // Queued before Confirm, which blocks in the modal loop of Options until this call ends
        // it. The copy "field = field" is needed because C++17 does not let a lambda capture a
        // structured binding by reference.
        dlg.CallAfter([&, field = field] {
            CPushSettingsDlg* options = nullptr;
            // The dialog hands out no pointer to its Options, so the modal one is searched for
            // among the top-level windows. It may be modal before it is on the screen, which is
            // why the wait follows.
            for (wxWindow* w : wxTopLevelWindows) {
                if (auto* d = dynamic_cast<CPushSettingsDlg*>(w); d && d->IsModal()) {
                    options = d;
                }
            }
            ASSERT_NE(options, nullptr);
            guitest::PumpUntil([&] { return options->IsShownOnScreen(); }, 5000);
            guitest::Pump(150);
            wxTextCtrl* want = field == "user" ? options->m_user : options->m_password;
            // Read before SetValue, so that it reports where Options put the focus on opening.
            focused = wxWindow::FindFocus() == want;
            guitest::SaveScreenshot(options, "marvik-panel-options-" + field);
            want->SetValue(field == "user" ? "viewer" : "secret");
            const bool ok = options->Confirm();
            EXPECT_TRUE(ok);
            options->EndModal(ok ? wxID_OK : wxID_CANCEL);
        });
        // Confirm still answers false although Options was accepted: the missing value is now
        // filled in, but the operator has to press Add again.
        EXPECT_FALSE(dlg.Confirm());
        EXPECT_EQ(prompt.AskedIds(), std::vector<int>{asked});
        EXPECT_TRUE(focused);
        guitest::Pump(100);
        // With the focus back on the OK button, Return presses Add and does not open Options
        // again.
        EXPECT_EQ(wxWindow::FindFocus(), dlg.FindWindow(wxID_OK));
    }
    prompt = testsupport::ScriptedPrompt();
    // Both fields now hold what was typed behind Options, so the same dialog passes without a
    // further change, and "secret" has replaced the opening password "first".
    EXPECT_TRUE(dlg.Confirm());
    EXPECT_EQ(v.strUser, "viewer");
    EXPECT_EQ(v.strPassword, "secret");
    dlg.Hide();
}

// The HTTP server is the window of its class with the locale's caption: a
// window of that class captioned otherwise is neither taken for it nor
// closed by a restart.
TEST_F(PanelManagement, TheHttpServerIsTheWindowOfItsClassAndCaption) {
    const std::string program = testsupport::HelperPath("fake_endpoint_program");
    fakes::ScopedChild other(
        {program, "--class", marvik::kStrataClass, "--caption", "Other", "--share-class"});
    // Waits until the other window exists. Without this, the next check would pass simply because
    // no window of the class was there yet.
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    EXPECT_FALSE(frame->HttpServerRunning());

    fakes::ScopedChild server({program, "--class", marvik::kStrataClass, "--caption",
                               "Kolta Orvanta HTTP Server", "--share-class"});
    ASSERT_TRUE(guitest::PumpUntil([&] { return frame->HttpServerRunning(); }));
    // The restart closes the server, then finds none and starts one (not
    // installed beside the tests).
    doc->Model().HttpdSettings.UserName = "operator";
    doc->Model().HttpdSettings.Password = "pw";
    // The restart goes on after this call returns, so its two results, the old server gone and the
    // message about the new one, are each waited for.
    frame->RestartHttpServer();
    EXPECT_TRUE(guitest::PumpUntil([&] { return !frame->HttpServerRunning(); }, 10000));
    EXPECT_TRUE(guitest::PumpUntil([&] { return !prompt.AskedIds().empty(); }, 10000));
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{614});
    // The server's process has ended with code 0, while the window captioned "Other", checked
    // next, is still open.
    EXPECT_EQ(server.Exit(5000), 0);
    EXPECT_TRUE(os::FindWindow(marvik::kStrataClass, "Other"));
}

TEST_F(PanelManagement, PanelDialogShapedByAnXmlPlugin) {
    CXmlPlugin plugin;
    plugin.Info.PluginId = "TEST-XML";
    plugin.Info.Type.PanelTypeName = "Test terminal";
    // Switches the MAC address off for this panel type; the first MAC box is expected to be
    // disabled below.
    plugin.Info.PanelDialog.MacAddress = 0;
    plugin.Info.PanelDialog.Custom1.Type = PLUGIN_CUSTOM_COMBO;
    plugin.Info.PanelDialog.Custom1.Label = "Store :";
    // The preset is split at semicolons, blanks around an entry are trimmed and the empty entry is
    // dropped: three choices, with "Disk C" at index 2 and not 3.
    plugin.Info.PanelDialog.Custom1.Preset = " Disk A ; Disk B ;; Disk C";
    marvik::PanelInfoValues v;
    // A plain pointer, so the plugin is declared before the values and the dialog and outlives
    // both.
    v.pPlugin = &plugin;
    // A combo field is stored as the zero-based index in text form: "1" selects "Disk B", and
    // choosing index 2 below gives back "2".
    v.strCustom1 = "1";
    v.strUser = "u";
    v.strPassword = "p";
    CPanelInfoDlg dlg(frame, prompt, v);
    dlg.InitDialog();
    dlg.Show();
    guitest::Pump(150);
    EXPECT_FALSE(dlg.m_push->IsShown());
    EXPECT_FALSE(dlg.m_options->IsShown());
    // With the Options button hidden, the account fields have to be in the dialog itself.
    EXPECT_TRUE(dlg.m_user->IsShown());
    EXPECT_FALSE(dlg.m_mac[0]->IsEnabled());
    ASSERT_EQ(dlg.m_cbCustom1->GetCount(), 3u);
    EXPECT_EQ(dlg.m_cbCustom1->GetString(2), "Disk C");
    EXPECT_EQ(dlg.m_cbCustom1->GetSelection(), 1);
    guitest::SaveScreenshot(&dlg, "marvik-panel-dialog-xml-plugin");
    dlg.m_name->SetValue("Kiosk");
    dlg.m_hostKey->SetValue("kiosk-1");
    dlg.m_cbCustom1->SetSelection(2);
    EXPECT_TRUE(dlg.Confirm());
    EXPECT_EQ(v.strCustom1, "2");
    dlg.Hide();
}

TEST_F(PanelManagement, TipComboListIsAsHighAsItsRowsOrScrolls) {
    wxDialog host(frame, wxID_ANY, "tips");
    auto* few = new CTipComboBox(&host, wxID_ANY, false, wxSize(200, -1));
    auto* many = new CTipComboBox(&host, wxID_ANY, false, wxSize(200, -1));
    // Moved down so that the second box does not lie on top of the first.
    many->SetPosition(wxPoint(0, 40));
    for (int i = 0; i < 3; ++i) {
        // The tip goes to the index that Append returns, which stays right even if the box does
        // not put the text at the end.
        few->SetItemTip(few->Append(wxString::Format("Group %d", i), i), "tip");
    }
    for (int i = 0; i < 20; ++i) {
        many->Append(wxString::Format("Group %d", i), i);
    }
    host.Show();
    guitest::Pump(100);
    few->Popup();
    guitest::Pump(150);
    wxRect row;
    // The height of one row is measured from the open list and serves as the unit for the checks.
    // With rows of 20 pixels the list of three must be at least 60 and less than 80 high.
    ASSERT_TRUE(few->List().GetItemRect(0, row));
    // Three rows and the list's frame, no fourth row.
    EXPECT_GE(few->List().GetClientSize().y, 3 * row.height);
    EXPECT_LT(few->List().GetClientSize().y, 4 * row.height);
    guitest::SaveScreenshot(&host, "marvik-tipcombo");
    few->Dismiss();
    many->Popup();
    guitest::Pump(150);
    // Twenty rows do not all fit: the list stops short of their full height, and the rest is
    // reached by scrolling.
    EXPECT_LT(many->List().GetClientSize().y, 20 * row.height);
    many->Dismiss();
}

TEST_F(PanelManagement, AcceptanceListShowsVerdictsAndDeletesRequests) {
    const std::string data = doc->Model().DataFolder();
    const std::string db = os::JoinPath(data, marvik::kViewerInfoDbName);
    // The migration must come first, since it prepares the database that the requests are written
    // to.
    ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
    for (const char* id : {"@lobby", "@dup1", "@dup2"}) {
        // The second character tells the IDs apart: 'l' in "@lobby" gets a MAC address of its own,
        // while both "@dup" viewers get the same one and so become duplicates.
        const char* mac = id[1] == 'l' ? "001122334455" : "00AABBCCDDEE";
        ASSERT_NE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), id, "2", mac, "", "", "21"), 0);
    }
    EXPECT_EQ(frame->PendingAcceptanceCount(), 3);
    std::string hosts;
    GetHostsCsvPath(hosts);
    CPanelAcceptanceDlg dlg(frame, prompt, data, hosts, CInstallSettings{});
    dlg.Load();
    dlg.Show();
    guitest::Pump(200);
    ASSERT_EQ(dlg.List()->GetItemCount(), 3);
    // The clean viewer alone is selected; the two duplicates are red.
    EXPECT_EQ(dlg.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(dlg.List()->GetItemText(2, 1), "New");
    EXPECT_TRUE(dlg.Rows()[0].IsRed());
    EXPECT_EQ(dlg.List()->GetItemText(0, 6), "N/A");
    dlg.UpdateButtons();
    EXPECT_TRUE(dlg.Button(marvik::IDC_REGISTER_ONE_BY_ONE)->IsEnabled());
    // Only one row is selected here, so there is nothing to register in bulk. The test with
    // viewers waiting at the start has three selected and expects this button enabled.
    EXPECT_FALSE(dlg.Button(marvik::IDC_REGISTER_ALL)->IsEnabled());
    guitest::SaveScreenshot(&dlg, "marvik-acceptance-list");

    // Deleting one duplicate's request clears the other's mark.
    dlg.List()->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    // The selection has moved from @lobby in row 2 to @dup1 in row 0; leaving row 2 selected would
    // delete that request too.
    dlg.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The answer is queued beforehand, because DeleteSelected asks its question before it returns.
    prompt.Push(prompt::Answer::Yes);
    dlg.DeleteSelected();
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{251});
    ASSERT_EQ(dlg.List()->GetItemCount(), 2);
    EXPECT_EQ(dlg.List()->GetItemText(0, 1), "New");
    // Row 0 is now @dup2. Its MAC address is no longer shared with another request, so it counts
    // as an ordinary new viewer.
    EXPECT_FALSE(dlg.Rows()[0].IsRed());
    // The frame and this dialog meet only in the database, so the lower count shows that the
    // request was deleted there and not just taken off the list.
    EXPECT_EQ(frame->PendingAcceptanceCount(), 2);
    dlg.Hide();
}

// Steps run from a timer while the modal dialogs hold the loop: each waits
// until its window shows, then acts on it. A step that waits in vain fails
// the test and ends the modal dialogs one by one, so the test goes on.
class ModalScript : public wxTimer {
public:
    // Add all steps before Run. While a step acts, Notify is calling a function stored inside
    // m_steps, and a push_back could move the vector's contents from under it.
    void Add(std::string what, std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
    }
    void Run() {
        m_deadline = Deadline();
        Start(50);
    }
    // Turns true as soon as the last step starts, because Notify advances m_next before it calls
    // act. A caller that needs the effects of the last step has to pump a little longer.
    bool Done() const { return m_next == m_steps.size(); }

    // The modal dialog of that class on the screen, if any.
    template <class Dialog>
    static Dialog* Shown() {
        // Being modal and on the screen are both required: a dialog object can exist before it is
        // shown, and a step that acted on it then would come too early.
        for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext()) {
            auto* dlg = dynamic_cast<Dialog*>(node->GetData());
            if (dlg && dlg->IsModal() && dlg->IsShownOnScreen()) {
                return dlg;
            }
        }
        return nullptr;
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    static std::chrono::steady_clock::time_point Deadline() {
        // Each step gets 20 seconds of its own, measured on the steady clock so that a change of
        // the system time does not matter.
        return std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    // The timer also fires in the nested loops of modal dialogs, which is how the steps get to run
    // at all. One tick does one thing at most: end a dialog after a failure, run a step, or check
    // the deadline.
    void Notify() override {
        if (m_aborted) {
            // New windows are added at the end of the list, so the last modal one is the
            // innermost. One is ended per tick, because its loop must unwind before the dialog
            // beneath it can go on.
            wxDialog* last = nullptr;
            for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext()) {
                auto* dlg = dynamic_cast<wxDialog*>(node->GetData());
                last = dlg && dlg->IsModal() ? dlg : last;
            }
            if (last) {
                last->EndModal(wxID_CANCEL);
            } else {
                Stop();
            }
            return;
        }
        // An act that pumps events lets the timer fire again inside it, and the next step must not
        // start then. For the same reason an act may end its dialog but must not wait for one that
        // a later step is to answer.
        if (m_busy || Done()) {
            return;
        }
        Step& step = m_steps[m_next];
        if (step.ready()) {
            m_busy = true;
            ++m_next;
            step.act();
            m_busy = false;
            // Renewed after the act, so that the time an act takes is not counted against the wait
            // for the next window.
            m_deadline = Deadline();
        } else if (std::chrono::steady_clock::now() > m_deadline) {
            // Not a fatal failure: the ticks that follow still have to end the open dialogs, or
            // the test would stay in their loops.
            ADD_FAILURE() << "never came: " << step.what;
            m_aborted = true;
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    bool m_aborted = false;
    std::chrono::steady_clock::time_point m_deadline;
};

// Does what a press of the button does, without a pointer: the handler runs before this returns. A
// handler that opens a modal dialog directly would hold the caller until that dialog ends.
void Click(wxWindow* window, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

std::set<std::string> WaitingViewerIds(const std::string& db) {
    std::set<std::string> ids;
    char** table = nullptr;
    int rows = 0, cols = 0;
    // A failed query gives an empty set, which looks the same as nobody waiting; the callers
    // compare with a set that is not empty, so a failure shows there.
    if (QVXSQLITE_GetViewerInfoTable(db.c_str(), &table, &rows, &cols, "viewerid", "request=1")) {
        // The result is one flat array whose first row holds the column headings, so the data
        // begins at row 1. With one column and three viewers the IDs are table[1] to table[3].
        for (int r = 1; r <= rows; ++r) {
            ids.insert(table[r * cols]);
        }
        // The array belongs to the library and is released by its own call. The IDs have been
        // copied into the set by then.
        QVXSQLITE_FreeViewerInfoTable(table);
    }
    return ids;
}

// Marvik starts while viewers wait for acceptance: a registered pull viewer
// asking again, a new one, two with one MAC address, and one whose viewer ID
// holds a blank. Panel Management opens with the list over it; "Register
// All" into North Hall.
class WaitingViewers : public PanelManagement {
protected:
    void PrepareData() override {
        db = os::JoinPath(data, marvik::kViewerInfoDbName);
        ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
        // The duplicates' addresses differ in case only, FF and ff, and must still count as one
        // address. The kiosk's address is the one it is registered with below.
        const std::pair<const char*, const char*> viewers[] = {{"@kiosk", "00AABBCCDD01"},
                                                               {"@lobby", "001122334455"},
                                                               {"@dup1", "0011223344FF"},
                                                               {"@dup2", "0011223344ff"},
                                                               {"@bad id", "0011223344EE"}};
        for (const auto& [id, mac] : viewers) {
            ASSERT_NE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), id, "2", mac, "", "", "21"), 0);
        }
        halls = std::make_unique<HallTables>();
        std::string hosts;
        GetHostsCsvPath(hosts);
        // Opened from the file the halls were just written to, so that saving it again keeps their
        // two panels beside the kiosk.
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        QVXDB_HOST_DATA kiosk{};
        // South on purpose: the script registers everybody into North Hall, so a kiosk still in
        // the south afterwards shows that its group was kept.
        kiosk.GroupId = halls->south;
        std::snprintf(kiosk.Name, sizeof kiosk.Name, "%s", "Kiosk Entrance");
        std::snprintf(kiosk.HostKey, sizeof kiosk.HostKey, "%s", "@kiosk");
        std::snprintf(kiosk.MacAddress, sizeof kiosk.MacAddress, "%s", "00AABBCCDD01");
        std::snprintf(kiosk.PluginId, sizeof kiosk.PluginId, "%s", marvik::kPullPluginId);
        std::snprintf(kiosk.Comment1, sizeof kiosk.Comment1, "%s", "by the door");
        EXPECT_NE(QVXDB_InsertHost(h, -1, &kiosk), 0);
        EXPECT_NE(QVXDB_SaveHostTable(h, hosts.c_str()), 0);
        QVXDB_CloseHostTable(h);
    }
    // The initial load has posted its request; the script runs inside the
    // dialogs it opens.
    void FrameOpened() override {
        // Pull viewers and no HTTP server: closing Panel Management says how
        // to start one.
        prompt.Push(prompt::Answer::Ok);
        auto rowsOf = [](CPanelAcceptanceDlg& dlg) {
            std::vector<std::string> rows;
            for (long i = 0; i < dlg.List()->GetItemCount(); ++i) {
                rows.push_back(S(dlg.List()->GetItemText(i, 0)));
            }
            return rows;
        };
        // The helpers are copied into the steps and not captured by reference, because the steps
        // run from the timer after this function has returned.
        auto selectedOf = [rowsOf](CPanelAcceptanceDlg& dlg) {
            std::vector<std::string> ids;
            for (int row : dlg.SelectedRows()) {
                ids.push_back(rowsOf(dlg)[static_cast<size_t>(row)]);
            }
            return ids;
        };
        script.Add(
            "the acceptance list over Panel Management",
            [] { return ModalScript::Shown<CPanelAcceptanceDlg>() != nullptr; },
            [this, rowsOf, selectedOf] {
                // Counted at each showing; the test expects 2, one before and one after the
                // registration.
                ++listShowings;
                CPanelMngDlg* mng = ModalScript::Shown<CPanelMngDlg>();
                ASSERT_NE(mng, nullptr);
                EXPECT_EQ(mng->m_tree->GetItemText(mng->m_tree->GetRootItem()), "(Root)");
                CPanelAcceptanceDlg& dlg = *ModalScript::Shown<CPanelAcceptanceDlg>();
                guitest::Pump(150);
                EXPECT_EQ(rowsOf(dlg), (std::vector<std::string>{"@bad id", "@dup1", "@dup2",
                                                                 "@kiosk", "@lobby"}));
                // "@bad id" is selected like the others, since its blank is not objected to until
                // it is registered. Only the two duplicates are left out.
                EXPECT_EQ(selectedOf(dlg),
                          (std::vector<std::string>{"@bad id", "@kiosk", "@lobby"}));
                // The kiosk's key is already in the host table, so its request is an update;
                // @lobby is not there and counts as new.
                EXPECT_EQ(dlg.List()->GetItemText(3, 1), "Update");
                EXPECT_EQ(dlg.List()->GetItemText(4, 1), "New");
                for (size_t i = 0; i < dlg.Rows().size(); ++i) {
                    EXPECT_EQ(dlg.Rows()[i].IsRed(), i == 1 || i == 2) << i;
                }
                EXPECT_EQ(dlg.List()->GetItemText(1, 4), "00-11-22-33-44-FF");
                EXPECT_TRUE(dlg.Button(marvik::IDC_REGISTER_ALL)->IsEnabled());
                guitest::SaveScreenshot(&dlg, "marvik-acceptance-at-start");
                // Ends this step at once. The group dialog comes up after the act has returned,
                // otherwise the next step would be held back by m_busy.
                Click(&dlg, marvik::IDC_REGISTER_ALL);
            });
        script.Add(
            "the group for all the viewers",
            [] { return ModalScript::Shown<CSelectGroupDlg>() != nullptr; },
            [] {
                CSelectGroupDlg& dlg = *ModalScript::Shown<CSelectGroupDlg>();
                int north = 0;
                // Looks for the entry by its text, as its place among the choices is not fixed
                // here. If it is missing, north stops at the count and the assertion below fails.
                while (north < dlg.m_cbGroup->GetCount() &&
                       dlg.m_cbGroup->GetString(north) != "North Hall") {
                    ++north;
                }
                ASSERT_LT(north, dlg.m_cbGroup->GetCount());
                dlg.m_cbGroup->SetSelection(north);
                guitest::Pump(100);
                guitest::SaveScreenshot(&dlg, "marvik-register-all-group");
                Click(&dlg, wxID_OK);
            });
        // The refused viewer still waits, so the list comes back.
        script.Add(
            "the list again with the viewers left",
            [] { return ModalScript::Shown<CPanelAcceptanceDlg>() != nullptr; },
            [this, rowsOf, selectedOf] {
                ++listShowings;
                CPanelAcceptanceDlg& dlg = *ModalScript::Shown<CPanelAcceptanceDlg>();
                guitest::Pump(150);
                EXPECT_EQ(rowsOf(dlg), (std::vector<std::string>{"@bad id", "@dup1", "@dup2"}));
                // Chosen last time and still waiting: chosen again.
                EXPECT_EQ(selectedOf(dlg), std::vector<std::string>{"@bad id"});
                guitest::SaveScreenshot(&dlg, "marvik-acceptance-left");
                // Cancelling registers nobody else, so these three are still waiting when the test
                // reads the database.
                Click(&dlg, wxID_CANCEL);
            });
        script.Add(
            "Panel Management after the list",
            [] {
                // Panel Management is on the screen beneath the list all the time, so its presence
                // alone would let this step run too early; the list must be gone as well.
                return ModalScript::Shown<CPanelMngDlg>() != nullptr &&
                       ModalScript::Shown<CPanelAcceptanceDlg>() == nullptr;
            },
            [] {
                CPanelMngDlg& mng = *ModalScript::Shown<CPanelMngDlg>();
                guitest::Pump(150);
                guitest::SaveScreenshot(&mng, "marvik-panel-management-registered");
                mng.EndModal(wxID_OK);
            });
        script.Run();
    }
    static std::string S(const wxString& text) { return text.ToStdString(wxConvUTF8); }

    std::string db;
    // Created in PrepareData and not with the fixture, because its constructor writes files and
    // needs the data folder to be settled.
    std::unique_ptr<HallTables> halls;
    ModalScript script;
    int listShowings = 0;
};

TEST_F(WaitingViewers, StartOpensTheListOnceAndRegisterAllKeepsWhatItMustKeep) {
    // Returns as soon as the last step has started, or after 30 seconds. That is longer than the
    // 20 a single step may wait, so a step that is stuck reports itself by name first.
    guitest::PumpUntil([this] { return script.Done(); }, 30000);
    ASSERT_TRUE(script.Done());
    guitest::Pump(300);
    EXPECT_EQ(listShowings, 2);
    EXPECT_EQ(CPanelMngDlg::Current(), nullptr);  // not opened again
    EXPECT_EQ(prompt.Unexpected(), 0);
    // The one message is about starting a server. The refused viewer ID brought up no message of
    // its own and is reported in the log, which is read below.
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{marvik::kServerNeededMessage});

    // The refused viewer and the two duplicates wait; the two registered no
    // longer do.
    EXPECT_EQ(WaitingViewerIds(db), (std::set<std::string>{"@bad id", "@dup1", "@dup2"}));
    const std::string log = testsupport::ReadFile(theLog().CurrentFilePath());
    EXPECT_NE(log.find("[Acceptance] viewer ID refused (255), left waiting: @bad id"),
              std::string::npos);

    std::string hosts;
    GetHostsCsvPath(hosts);
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    ASSERT_NE(h, 0u);
    QVXDB_HOST_DATA lobby{}, kiosk{};
    EXPECT_GE(QVXDB_FindHost(h, "@lobby", &lobby), 0);
    EXPECT_GE(QVXDB_FindHost(h, "@kiosk", &kiosk), 0);
    // No output struct is needed when only the presence of the key is asked for.
    EXPECT_LT(QVXDB_FindHost(h, "@bad id", nullptr), 0);
    QVXDB_CloseHostTable(h);
    // The new viewer in the chosen group, named without its "@", as pull.
    EXPECT_EQ(lobby.GroupId, halls->north);
    // The name is made from the viewer ID, "@lobby" giving "lobby", since a new viewer brings no
    // name with it.
    EXPECT_STREQ(lobby.Name, "lobby");
    EXPECT_STREQ(lobby.PluginId, marvik::kPullPluginId);
    EXPECT_STREQ(lobby.MacAddress, "001122334455");
    // The registered one keeps its group, name, key, type and comment, and
    // its distributions are not ended as if its key or type had changed.
    EXPECT_EQ(kiosk.GroupId, halls->south);
    EXPECT_STREQ(kiosk.Name, "Kiosk Entrance");
    EXPECT_STREQ(kiosk.HostKey, "@kiosk");
    EXPECT_STREQ(kiosk.PluginId, marvik::kPullPluginId);
    EXPECT_STREQ(kiosk.Comment1, "by the door");
    // The log is searched for the absence of this line, as a forced end of the kiosk's
    // distributions would leave no trace in the host table.
    EXPECT_EQ(log.find("[CancelForceAll] @kiosk"), std::string::npos);

    // The main window shows the new panel after Panel Management closed.
    EXPECT_NE(doc->Model().FindPanel("@lobby", nullptr), nullptr);
    guitest::SaveScreenshot(frame, "marvik-after-acceptance");
}

}  // namespace
