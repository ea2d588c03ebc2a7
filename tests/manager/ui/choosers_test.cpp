// The choosers on the screen over a store made with qvxdb-tool: "Assign
// Schedule" lists the folder's schedules and returns the one chosen;
// "Assign Program" shows the chosen program's thumbnail and returns it;
// every column header shows whole inside both dialogs.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <functional>

#include "manager/core/choosers.h"
#include "manager/ui/choosers.h"
#include "os/fileio.h"
#include "shared/filefuncs.h"
#include "shared/imagekit.h"
#include "tests/support/guitest.h"
#include "tests/support/runhelper.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

class ChooserWindows : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.Path();
        CreateFolderPath(data + "/Data/Schedules");
        CreateFolderPath(data + "/Data/Programs");
        LoadImageKit();
    }
    void Tool(const std::vector<std::string>& args) {
        ASSERT_EQ(testsupport::RunHelper("qvxdb-tool", args), 0) << args[0];
    }
    // Runs `step` once the dialog's event loop turns; cancels what is left open.
    static void WhenOpen(wxDialog& dialog, std::function<void()> step) {
        wxTheApp->CallAfter([&dialog, step] {
            guitest::Pump(200);
            step();
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
    }
    static void Select(wxListCtrl* list, long row) {
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        guitest::Pump(100);
    }
    static void Press(wxWindow* dialog, int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }

    testsupport::TempFolder dir;
    std::string data;
};

}  // namespace

TEST_F(ChooserWindows, AssignScheduleListsTheStoreAndReturnsTheChosenOne) {
    Tool({"schedule", data + "/Data/Schedules/west.sch", "--name", "Hall West"});
    Tool({"schedule", data + "/Data/Schedules/east.sch", "--name", "Hall East"});
    COpenSchDlg dialog(nullptr, data);
    WhenOpen(dialog, [&dialog] {
        ASSERT_EQ(dialog.m_list->GetItemCount(), 2);
        EXPECT_EQ(dialog.m_list->GetItemText(0), "Hall East") << "sorted by name";
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        Select(dialog.m_list, 1);
        EXPECT_EQ(dialog.m_name->GetValue(), "Hall West");
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
        guitest::SaveScreenshot(&dialog, "marvik-assign-schedule");
        Press(&dialog, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetScheduleName(), "Hall West");
    EXPECT_EQ(dialog.GetSchedulePath(), data + "/Data/Schedules/west.sch");
    EXPECT_TRUE(os::IsRegularFile(data + "/Data/SchTree/SchTree.csv"));
}

TEST_F(ChooserWindows, AssignProgramShowsTheThumbnail) {
    wxImage picture(320, 180);
    picture.SetRGB(wxRect(0, 0, 320, 180), 30, 90, 200);
    picture.SetRGB(wxRect(100, 40, 120, 100), 250, 200, 40);
    ASSERT_TRUE(
        picture.SaveFile(wxString::FromUTF8(data + "/Data/Programs/promo.png"), wxBITMAP_TYPE_PNG));
    Tool({"program", data + "/Data/Programs/promo.prg", "--name", "Promo", "--playtime", "3725",
          "--thumbnail", "promo.png"});
    Tool({"program", data + "/Data/Programs/news.prg", "--name", "News", "--playtime", "30"});
    testsupport::ScriptedPrompt prompt;
    CPrgOpenDlg dialog(nullptr, prompt, data);
    WhenOpen(dialog, [&dialog] {
        ASSERT_EQ(dialog.m_list->GetItemCount(), 2);
        long promo = dialog.m_list->FindItem(-1, "Promo");
        ASSERT_NE(promo, -1);
        wxListItem duration;
        duration.SetId(promo);
        duration.SetColumn(1);
        duration.SetMask(wxLIST_MASK_TEXT);
        dialog.m_list->GetItem(duration);
        EXPECT_EQ(duration.GetText(), "01:02:05");
        Select(dialog.m_list, promo);
        EXPECT_TRUE(dialog.m_thumbnail->HasImage());
        EXPECT_EQ(dialog.m_name->GetValue(), "Promo");
        guitest::Pump(200);
        guitest::SaveScreenshot(&dialog, "marvik-assign-program");
        Select(dialog.m_list, dialog.m_list->FindItem(-1, "News"));
        EXPECT_FALSE(dialog.m_thumbnail->HasImage()) << "no thumbnail: the area stays empty";
        Select(dialog.m_list, promo);
        Press(&dialog, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_strName, "Promo");
    EXPECT_EQ(dialog.m_strPath, data + "/Data/Programs/promo.prg");
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(ChooserWindows, EveryColumnHeaderShowsWholeInsideTheDialog) {
    Tool({"schedule", data + "/Data/Schedules/east.sch", "--name", "Hall East"});
    testsupport::ScriptedPrompt prompt;
    COpenSchDlg schedules(nullptr, data);
    CPrgOpenDlg programs(nullptr, prompt, data);
    for (wxDialog* dialog :
         {static_cast<wxDialog*>(&schedules), static_cast<wxDialog*>(&programs)}) {
        wxListCtrl* list = dialog == &schedules ? schedules.m_list : programs.m_list;
        dialog->Show();
        guitest::Pump(200);
        int right = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, column);
            EXPECT_GE(list->GetColumnWidth(c), list->GetTextExtent(column.GetText()).x)
                << column.GetText() << " is cut in its own column";
            right += list->GetColumnWidth(c);
        }
        // The last column ends inside the list, and the list inside the dialog.
        EXPECT_LE(right, list->GetClientSize().x) << dialog->GetTitle();
        const wxRect inDialog(dialog->ScreenToClient(list->GetScreenPosition()), list->GetSize());
        EXPECT_LE(inDialog.GetRight(), dialog->GetClientSize().x) << dialog->GetTitle();
        guitest::SaveScreenshot(dialog, dialog == &schedules ? "marvik-assign-schedule-columns"
                                                             : "marvik-assign-program-columns");
        dialog->Hide();
    }
}

namespace {

// The tree as text: each folder's name and number, indented by its depth,
// depth-first in the order the tree shows them.
std::string Dump(const CChooserTreeCtrl& tree, const wxTreeItemId& item, int depth = 0) {
    std::string text = std::string(size_t(depth) * 2, ' ') + tree.GetItemText(item).utf8_string() +
                       " " + std::to_string(tree.FolderOf(item)) + "\n";
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        text += Dump(tree, child, depth + 1);
    }
    return text;
}

}  // namespace

// The whole file loaded at once builds the tree that adding its lines one by
// one builds: each folder under its parent, found by number, children sorted
// by name, a folder whose parent is not (yet) there at the top level.
TEST_F(ChooserWindows, TheFolderTreeLoadsAsItsLinesAddedOneByOne) {
    CreateFolderPath(data + "/Data/SchTree");
    std::string file =
        "3,0,\"Zeta\"\n1,0,\"Alpha\"\n2,1,\"Beta\"\n4,2,\"Gamma\"\n5,9,\"Orphan\"\n"
        "9,0,\"Nine\"\n6,1,\"Aardvark\"\n7,5,\"Child of orphan\"\nnot a line\n\n";
    // Many more, each under one of the folders before it or under none, in
    // no order of their names (names of their own: the order of equal names
    // is the sort's).
    unsigned seed = 7;
    for (int number = 10; number < 400; ++number) {
        seed = seed * 1103515245u + 12345u;
        const int parent = int((seed >> 8) % unsigned(number + 5));
        file += std::to_string(number) + "," + std::to_string(parent) + ",\"F" +
                std::to_string((seed >> 4) % 97) + "." + std::to_string(number) + "\"\n";
    }
    testsupport::WriteFile(data + "/Data/SchTree/SchTree.csv", file);

    wxFrame frame(nullptr, wxID_ANY, "trees");
    CSchTreeCtrl loaded(&frame, wxID_ANY, data);
    loaded.Init();
    CSchTreeCtrl byLine(&frame, wxID_ANY, data);
    byLine.AddRoot("Schedules");
    for (size_t start = 0, end; start < file.size(); start = end + 1) {
        end = file.find('\n', start);
        byLine.AddItemFromLine(file.substr(start, end - start));
    }
    const std::string tree = Dump(loaded, loaded.GetRootItem());
    EXPECT_EQ(tree.rfind("Schedules 0\n  Alpha 1\n    Aardvark 6\n", 0), 0u) << tree;
    EXPECT_NE(tree.find("\n    Beta 2\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\n      Gamma 4\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\n  Orphan 5\n    Child of orphan 7\n"), std::string::npos) << tree;
    EXPECT_EQ(tree, Dump(byLine, byLine.GetRootItem()));
}
