// The filter pane in the manager's main window under Xvfb: a filter made in
// the dialog (centred on the main window) narrows the chart's panels and is
// kept in Filter.csv; choosing "(None)" and deleting the filter show every
// panel again; a real click on the pane's header opens its menu, whose
// choice narrows the chart.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cstdlib>
#include <cstring>

#include "mainframe_fixture.h"
#include "manager/ui/filterview.h"
#include "manager/ui/panes.h"
#include "manager/ui/uitexts.h"
#include "qvxdb/qvxdb.h"

namespace {

class FilterPane : public MainFrameTest {
protected:
    void PrepareData() override {
        CreateFolderPath(data + "/Data/ETC");
        WritePanels({"Hall East", "Hall West", "Lobby"});
    }
    void FrameOpened() override { frame->TreeView()->SelectRoot(); }
    void WritePanels(const std::vector<const char*>& names) {
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        int n = 0;
        for (const char* name : names) {
            QVXDB_HOST_DATA host{};
            std::strcpy(host.Name, name);
            std::snprintf(host.HostKey, sizeof host.HostKey, "PANEL%02d", ++n);
            QVXDB_InsertHost(h, -1, &host);
        }
        QVXDB_SaveHostTable(h, (data + "/Data/ETC/Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }
    // The dialog, once it is on the screen, is filled in by `fill`.
    void WhenDialogOpens(std::function<void(CFilterDialog&)> fill) {
        wxTheApp->CallAfter([fill] {
            guitest::PumpUntil([] { return CFilterDialog::Active() != nullptr; }, 5000);
            CFilterDialog* dialog = CFilterDialog::Active();
            ASSERT_NE(dialog, nullptr);
            guitest::Pump(200);
            fill(*dialog);
            if (dialog->IsModal()) {
                dialog->EndModal(wxID_CANCEL);  // a failed step must not hang the run
            }
        });
    }
    static void Press(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    int Rows() { return frame->Chart()->GetRowCount(); }
};

// Two filters kept from an earlier run; the second's name holds a '&'.
class FilterPaneWithFilters : public FilterPane {
protected:
    void PrepareModel(CMarvikDocModel&) override {
        testsupport::WriteFile(os::JoinPath(work, "Filter.csv"),
                               "Halls,2,3,Hall,-1,-1,,-1,-1,,-1,-1,\r\n"
                               "Lobby & Co,2,3,Lobby,-1,-1,,-1,-1,,-1,-1,\r\n");
    }
    void TearDown() override {
        CFilterView::SetChoosePopupItem({});
        FilterPane::TearDown();
    }
};

}  // namespace

TEST_F(FilterPane, AFilterFromTheDialogNarrowsTheChartAndIsKept) {
    CFilterView* pane = frame->FilterView();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Rows(), 3) << "no filter is current after a start";

    bool refused = false;
    prompt.Push(prompt::Answer::Ok);  // message 196
    WhenDialogOpens([&refused, this](CFilterDialog& dialog) {
        // Centred on the main window, not on the narrow pane it came from.
        const wxSize off = guitest::OffCentre(dialog.GetScreenRect(), frame->GetScreenRect());
        EXPECT_LE(std::abs(off.x), 20);
        EXPECT_LE(std::abs(off.y), 20);
        dialog.NameEdit()->SetValue("Halls");
        EXPECT_TRUE(dialog.SaveButton()->IsEnabled());
        EXPECT_FALSE(dialog.DeleteButton(0)->IsEnabled());
        // An empty text condition keeps the dialog open.
        Press(dialog.SaveButton());
        refused = CFilterDialog::Active() == &dialog && prompt.AskedIds() == std::vector<int>{196};
        dialog.ValueEdit(0)->SetValue("Hall");
        guitest::Pump(100);
        guitest::SaveScreenshot(&dialog, "marvik-filter-dialog");
        Press(dialog.SaveButton());
    });
    pane->RunMenuCommand(marvik::ID_FILTER_NEW);
    EXPECT_TRUE(refused);
    guitest::Pump(300);

    EXPECT_EQ(Rows(), 2) << "only the halls";
    EXPECT_EQ(pane->Filters().Current(), 0);
    EXPECT_NE(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT).Find("2"), wxNOT_FOUND);
    const std::string saved = testsupport::ReadFile(os::JoinPath(work, "Filter.csv"));
    EXPECT_EQ(saved, "Halls,2,3,Hall,-1,-1,,-1,-1,,-1,-1,\r\n");
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-filter-pane"), "");

    // Edit: a second condition excludes the west hall.
    WhenDialogOpens([this](CFilterDialog& dialog) {
        EXPECT_EQ(dialog.ValueEdit(0)->GetValue(), "Hall");
        Press(dialog.AddButton());
        EXPECT_TRUE(dialog.DeleteButton(0)->IsEnabled());
        EXPECT_TRUE(dialog.ValueEdit(1)->IsShown());
        dialog.ValueEdit(1)->SetValue("West");
        dialog.OperatorList(1)->SetSelection(1);
        wxCommandEvent choice(wxEVT_CHOICE, dialog.OperatorList(1)->GetId());
        choice.SetInt(1);
        choice.SetEventObject(dialog.OperatorList(1));
        dialog.OperatorList(1)->GetEventHandler()->ProcessEvent(choice);
        Press(dialog.SaveButton());
    });
    pane->RunMenuCommand(marvik::ID_FILTER_EDIT);
    guitest::PumpUntil([&] { return Rows() == 1; });
    EXPECT_EQ(Rows(), 1);

    pane->RunMenuCommand(marvik::ID_FILTER_NONE);
    guitest::PumpUntil([&] { return Rows() == 3; });
    EXPECT_EQ(Rows(), 3);
    pane->RunMenuCommand(marvik::ID_FILTER_FIRST);
    guitest::PumpUntil([&] { return Rows() == 1; });
    EXPECT_EQ(Rows(), 1);

    prompt.Push(prompt::Answer::Yes);
    pane->RunMenuCommand(marvik::ID_FILTER_DELETE);
    guitest::PumpUntil([&] { return Rows() == 3; });
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(pane->Filters().Current(), -1);
    EXPECT_EQ(testsupport::ReadFile(os::JoinPath(work, "Filter.csv")), "");
    EXPECT_EQ(prompt.Unexpected(), 0);
}

TEST_F(FilterPaneWithFilters, AClickOnTheHeaderOpensTheMenuWhoseChoiceNarrowsTheChart) {
    CFilterView* pane = frame->FilterView();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Filters().Filters().size(), 2u);
    ASSERT_EQ(Rows(), 3);
    frame->Raise();
    guitest::Pump(200);

    std::vector<wxString> offered;
    int opened = 0;
    int choice = wxID_NONE;
    CFilterView::SetChoosePopupItem([&](wxMenu& menu) {
        ++opened;
        offered.clear();
        for (wxMenuItem* item : menu.GetMenuItems()) {
            if (item->IsSeparator()) {
                continue;
            }
            offered.push_back(item->GetItemLabelText() + (item->IsChecked() ? " (checked)" : "") +
                              (item->IsEnabled() ? "" : " (greyed)"));
        }
        return choice;
    });
    wxUIActionSimulator mouse;
    auto clickAt = [&](int x, int y) {
        mouse.MouseMove(pane->ClientToScreen(wxPoint(x, y)));
        guitest::Pump(50);
        mouse.MouseClick();
        guitest::Pump(300);
    };

    // The second filter, chosen on the header strip.
    choice = marvik::CommandId(marvik::ID_FILTER_FIRST + 1);
    clickAt(pane->GetClientSize().x / 2, 10);
    ASSERT_EQ(opened, 1) << "the header strip opens the menu";
    EXPECT_EQ(offered, (std::vector<wxString>{
                           "(None) (checked)", "Halls", "Lobby & Co", "Create New Filter...",
                           "Edit Current Filter... (greyed)", "Delete Current Filter (greyed)"}));
    EXPECT_EQ(pane->Filters().Current(), 1);
    EXPECT_EQ(Rows(), 1) << "only the lobby";
    EXPECT_NE(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT).Find("1"), wxNOT_FOUND);
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-filter-header-menu"), "");

    // Below the strip the pane opens nothing.
    clickAt(20, 60);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(pane->Filters().Current(), 1);

    // "(None)" from the menu shows every panel again; the chosen filter was checked.
    choice = marvik::CommandId(marvik::ID_FILTER_NONE);
    clickAt(40, 5);
    ASSERT_EQ(opened, 2);
    EXPECT_EQ(offered[2], "Lobby & Co (checked)");
    EXPECT_EQ(offered[4], "Edit Current Filter...") << "enabled now";
    EXPECT_EQ(pane->Filters().Current(), -1);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(prompt.Unexpected(), 0);
}
