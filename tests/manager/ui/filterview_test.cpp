// The filter pane in the manager's main window under Xvfb: a filter made in
// the dialog narrows the chart's panels and is kept in Filter.csv; choosing
// "(None)" and deleting the filter show every panel again.
#include <gtest/gtest.h>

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

}  // namespace

TEST_F(FilterPane, AFilterFromTheDialogNarrowsTheChartAndIsKept) {
    CFilterView* pane = frame->FilterView();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Rows(), 3) << "no filter is current after a start";

    bool refused = false;
    prompt.Push(prompt::Answer::Ok);  // message 196
    WhenDialogOpens([&refused, this](CFilterDialog& dialog) {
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
    guitest::Pump(300);
    EXPECT_EQ(Rows(), 1);

    pane->RunMenuCommand(marvik::ID_FILTER_NONE);
    guitest::Pump(300);
    EXPECT_EQ(Rows(), 3);
    pane->RunMenuCommand(marvik::ID_FILTER_FIRST);
    guitest::Pump(300);
    EXPECT_EQ(Rows(), 1);

    prompt.Push(prompt::Answer::Yes);
    pane->RunMenuCommand(marvik::ID_FILTER_DELETE);
    guitest::Pump(300);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(pane->Filters().Current(), -1);
    EXPECT_EQ(testsupport::ReadFile(os::JoinPath(work, "Filter.csv")), "");
    EXPECT_EQ(prompt.Unexpected(), 0);
}
