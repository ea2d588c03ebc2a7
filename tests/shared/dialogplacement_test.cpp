// The first modal dialog and the first main window of a run, under a window
// manager: the toolkit has not yet seen the frame of a window, and without
// ShowDialogsInPlace (ShowInPlace for a main window) it held a window sized
// by its outer size back until the window manager told the frame, which then
// put it at the screen's top-left corner (a dialog, its client area short by
// the title bar) or where it liked (a main window). Each suite is a run (a
// process) of its own, its window the run's first (run after others in one
// process, a test runs again alone in a new one); the dialogs' owner has no
// frame, so it teaches the toolkit nothing either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "shared/gui/dialogplacement.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/xscreen.h"

namespace {

class FirstDialogOfARun : public guitest::WindowManagerSuite<> {
protected:
    void SetUp() override {
        if (!guitest::RunsAsTheFirstOfARun()) {
            GTEST_SKIP() << "ran alone in a process of its own";
        }
        ASSERT_TRUE(WindowManagerOk());
        ShowDialogsInPlace();  // as InitWindowProgram does
        // Off the screen's centre.
        m_owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(40, 30), wxSize(1000, 800),
                              wxBORDER_NONE);
        m_owner->Show();
        guitest::Pump(300);
    }
    void TearDown() override {
        if (m_owner) {
            m_owner->Destroy();
            guitest::Pump(100);
        }
    }

    // A few lines, an edit and OK/Cancel, as the programs' dialogs have.
    static wxSizer* Fill(wxDialog* dialog) {
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(new wxStaticText(dialog, wxID_ANY, "Panel name :"), 0, wxALL, 10);
        top->Add(new wxTextCtrl(dialog, wxID_ANY, "PANEL01"), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        top->Add(new wxStaticText(dialog, wxID_ANY, "The last line, above the buttons."), 0, wxALL,
                 10);
        top->Add(dialog->CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        dialog->SetSizer(top);
        return top;
    }

    // Opens the dialog centred on the owner and checks it where the user
    // meets it: framed, centred on the owner (within a title bar: the
    // toolkit centred it before it knew the frame), every control whole and
    // the client area at least `client`. A screenshot as `shot`.
    void ExpectCentredAndWhole(wxDialog& dialog, const wxSize& client, const std::string& shot) {
        dialog.CentreOnParent();
        wxRect placed;
        wxSize shown;
        std::vector<std::string> problems;
        wxTheApp->CallAfter([&] {
            EXPECT_TRUE(guitest::WaitFramed(&dialog));
            guitest::Pump(300);
            placed = dialog.GetScreenRect();
            shown = dialog.GetClientSize();
            problems = guitest::LayoutProblems(&dialog);
            const wxRect area = wxDisplay(0u).GetClientArea();
            guitest::SaveScreenRect(area.x, area.y, area.width, area.height, shot);
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        const wxSize off = guitest::OffCentre(placed, m_owner->GetScreenRect());
        EXPECT_LE(std::abs(off.x), 20);
        EXPECT_LE(std::abs(off.y), 20);
        EXPECT_GE(shown.x, client.x);
        EXPECT_GE(shown.y, client.y);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    }

    wxFrame* m_owner = nullptr;
};

// Sized by Fit(), which sets the outer size.
using FittedFirstDialog = FirstDialogOfARun;

TEST_F(FittedFirstDialog, OpensCentredOnItsOwnerAndWhole) {
    wxDialog dialog(m_owner, wxID_ANY, "Add Panel");
    wxSizer* sizer = Fill(&dialog);
    dialog.Fit();
    ExpectCentredAndWhole(dialog, sizer->GetMinSize(), "first-dialog-of-a-run-fitted");
}

// Never sized after its creation: the size it was made with is its outer
// size.
using UnsizedFirstDialog = FirstDialogOfARun;

TEST_F(UnsizedFirstDialog, OpensCentredOnItsOwnerAtTheSizeItWasMadeWith) {
    wxDialog dialog(m_owner, wxID_ANY, "Panel Control", wxDefaultPosition, wxSize(420, 260));
    Fill(&dialog);
    // Less the largest frame a window manager draws round a dialog.
    ExpectCentredAndWhole(dialog, wxSize(380, 200), "first-dialog-of-a-run-unsized");
}

// The first main window of a run, placed where it was left: the whole
// window, frame included, at the rectangle it was given. The screen's
// corner too, which the toolkit takes for no place asked when the window
// was made without one. Each place is a suite (a run) of its own.
class FirstFrameOfARun : public guitest::WindowManagerSuite<> {
protected:
    void SetUp() override {
        if (!guitest::RunsAsTheFirstOfARun()) {
            GTEST_SKIP() << "ran alone in a process of its own";
        }
        ASSERT_TRUE(WindowManagerOk());
    }

    // A frame with the bars a main window has, made without a place and
    // put at `outer` as a program puts it from its settings.
    void ExpectOpensAt(const wxRect& outer, const std::string& shot) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Main Window");
        auto* menus = new wxMenuBar;
        menus->Append(new wxMenu, "&File");
        frame->SetMenuBar(menus);
        frame->CreateStatusBar();
        frame->SetSize(outer);
        ShowInPlace(frame);
        frame->Show();
        EXPECT_TRUE(guitest::WaitFramed(frame));
        guitest::Pump(300);
        int whole[4] = {};
        ASSERT_TRUE(guitest::ManagedFrameRect("Main Window", whole));
        const wxRect shown(whole[0], whole[1], whole[2], whole[3]);
        EXPECT_LE(std::abs(shown.x - outer.x), 3);
        EXPECT_LE(std::abs(shown.y - outer.y), 3);
        EXPECT_EQ(shown.GetSize(), outer.GetSize());
        EXPECT_EQ(frame->GetRect(), shown) << "the window knows where it is";
        const wxRect area = wxDisplay(0u).GetGeometry();
        EXPECT_NE(guitest::SaveScreenRect(area.x, area.y, area.width, area.height, shot), "");
        frame->Destroy();
        guitest::Pump(100);
    }
};

using FirstFrameLeftInPlace = FirstFrameOfARun;

TEST_F(FirstFrameLeftInPlace, OpensWhereItWasLeft) {
    ExpectOpensAt(wxRect(200, 150, 640, 480), "first-frame-of-a-run-in-place");
}

using FirstFrameLeftAtTheCorner = FirstFrameOfARun;

TEST_F(FirstFrameLeftAtTheCorner, OpensAtTheCorner) {
    ExpectOpensAt(wxRect(0, 0, 640, 480), "first-frame-of-a-run-at-the-corner");
}

}  // namespace
