// The editor's frame under a display: save and reopen through the frame and
// its recent-file list, the toolbar's clipboard commands, the about box, a
// second Newsloom handing its package over (a folder only raises the
// editor), the feed viewer's raise request, Preview with a stand-in viewer
// that keeps the frame disabled until it ends, and Esc in the real viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/choice.h>
#include <wx/fontdata.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "endpoint/child_process.h"
#include "feededitor/ui/aboutdlg.h"
#include "feededitor/ui/advancedrules.h"
#include "feededitor/ui/advancedview.h"
#include "feededitor/ui/basicview.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "feededitor/ui/simplebrowser.h"
#include "feedshared/unpackfolder.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/program_path.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "shared/gui/i18n.h"
#include "shared/runprocess.h"
#include "startedframe.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/xdisplay.h"

namespace {

using guitest::PumpUntil;

using testsupport::WriteFile;

// A thumbnail picture of one colour.
void WriteThumbnail(const std::string& path, unsigned char r, unsigned char g, unsigned char b) {
    // wxImage can write a PNG only once a handler for it is registered, and SetUp calls this
    // before StartFrame. The lookup keeps later calls, such as the one for Sky.png, from
    // registering the handlers a second time.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxInitAllImageHandlers();
    }
    wxImage image(200, 150);
    image.SetRGB(wxRect(0, 0, 200, 150), r, g, b);
    // A failed save returns from this helper only. The failure is recorded, but the caller goes on
    // with the picture absent unless it checks for fatal failures itself.
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
}

// Puts two pictures in the program folder's RSSImg before the frame starts, so a test begins on an
// untitled item in the basic view with two themes to choose from. The inherited TearDown destroys
// the frame.
class NewsloomWindow : public StartedFrame<feedtest::FeedTest> {
protected:
    // The order matters: the cached data folder is dropped before anything can ask for it, and the
    // pictures exist before StartFrame because the basic view lists them when it is made. The
    // final pump lets the window appear and settle before the test body runs.
    void SetUp() override {
        ResetDataFolderCacheForTest();
        std::filesystem::create_directories(m_folders.programFolder + "/RSSImg");
        WriteThumbnail(m_folders.programFolder + "/RSSImg/Plain.png", 60, 110, 160);
        WriteThumbnail(m_folders.programFolder + "/RSSImg/Dots.png", 200, 120, 40);
        StartFrame();
        guitest::Pump(200);
    }

    // As a member of the derived class this is built after the inherited log and prompt but before
    // SetUp runs, so the frame starts inside it. It is destroyed only after TearDown has ended the
    // startup object.
    testsupport::ScopedTestEnvironment env;
};

// Which of Plain.png and Dots.png is listed first is not assumed: each expected theme name is
// worked out from ThemeFiles by index.
TEST_F(NewsloomWindow, BasicViewShowsTheThumbnailsAndTheThemePreview) {
    CBasic* view = frame->BasicView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->ThemeFiles().size(), 2u);
    EXPECT_FALSE(view->FindWindow(CBasic::IDC_NO_THEMES)->IsShown());
    const std::string first = feed::ThemeNameFromThumbnail(view->ThemeFiles()[0]);
    EXPECT_EQ(frame->Settings().m_strThemeName, first);
    // The preview loads its page through the event loop, so its Html is read only after Loaded
    // turns true. Reading it straight after the view is made could find no page yet.
    ASSERT_TRUE(PumpUntil([&] { return view->Preview()->Loaded(); }, 10000));
    EXPECT_NE(view->Preview()->Html().find("RSS Feed Title"), std::string::npos);
    EXPECT_EQ(frame->Settings().m_bModified, 0);  // opening the view marks nothing
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    ASSERT_TRUE(PumpUntil([&] { return view->Preview()->Loaded(); }, 20000));
    guitest::Pump(300);
    guitest::SaveScreenshot(frame, "newsloom-basic");
    // The frame holds the whole view: nothing at its bottom is cut off.
    EXPECT_GE(frame->GetClientSize().y, view->GetBestSize().y);
    EXPECT_GE(frame->GetClientSize().x, view->GetBestSize().x);

    // Right moves to the other theme, Right again stays on the last one.
    view->OnThemeKey(true);
    view->OnThemeKey(true);
    EXPECT_EQ(view->SelectedTheme(), 1u);
    EXPECT_EQ(frame->Settings().m_strThemeName,
              feed::ThemeNameFromThumbnail(view->ThemeFiles()[1]));
    EXPECT_EQ(frame->Settings().m_bModified, 1);

    // Typing 75 into the switching interval asks and ends as 60.
    auto* edit = dynamic_cast<wxTextCtrl*>(view->FindWindow(CBasic::IDC_SWITCH));
    // SetValue sends the same text event as typing, and the handler runs before it returns. The
    // question, the corrected box and the stored setting can therefore be checked at once, without
    // pumping.
    edit->SetValue("75");
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{0xF112});
    EXPECT_EQ(edit->GetValue(), "60");
    EXPECT_EQ(frame->Settings().m_strSwitchInterval, "60");

    // A view switch keeps the modified mark and both intervals.
    frame->Settings().m_strReceptionInterval = "30";
    // The reception interval was written into the settings, not into its box, so it would be lost
    // if the old box were stored over it. The command may replace the view, so the pointers view
    // and edit are not used after it.
    wxCommandEvent basic(wxEVT_MENU, CMainFrame::ID_VIEW_BASIC);
    frame->ProcessWindowEvent(basic);
    EXPECT_EQ(frame->Settings().m_bModified, 1);
    EXPECT_EQ(frame->Settings().m_strSwitchInterval, "60");
    EXPECT_EQ(frame->Settings().m_strReceptionInterval, "30");
}

TEST_F(NewsloomWindow, AdvancedViewShowsThePagesOfEachPartAndSavesItsPart) {
    wxCommandEvent advanced(wxEVT_MENU, CMainFrame::ID_VIEW_ADVANCED);
    frame->ProcessWindowEvent(advanced);
    CAdvanced* view = frame->AdvancedView();
    ASSERT_NE(view, nullptr);
    feed::FeedSettings& s = frame->Settings();
    EXPECT_EQ(s.m_bAdvanced, 1);
    EXPECT_EQ(s.m_bModified, 0);  // opening the view marks nothing
    EXPECT_EQ(view->CurrentPart(), 1);
    // The part pages and the background part's pages are two separate list boxes, of which one is
    // shown at a time. This one holds the four pages used for the title; the other is looked up
    // further down, after part 3 is selected.
    auto* pages = dynamic_cast<wxListBox*>(view->FindWindow(CAdvanced::IDC_PART_PAGES));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetCount(), 4u);
    // A new item opens on the title's background page in colour mode.
    EXPECT_EQ(pages->GetSelection(), newsloom::kBackgroundPage);
    auto shown = [&](int id) { return view->FindWindow(id)->IsShown(); };
    EXPECT_TRUE(shown(CAdvanced::IDC_COLOR_RADIO));
    // In colour mode the image path box is on the page but disabled. It comes into use with the
    // image radio button.
    EXPECT_FALSE(view->FindWindow(CAdvanced::IDC_IMAGE_PATH)->IsEnabled());
    auto* items = dynamic_cast<wxChoice*>(view->FindWindow(CAdvanced::IDC_ITEM_COUNT));
    EXPECT_EQ(items->GetStringSelection(), "3");
    ASSERT_TRUE(PumpUntil([&] { return view->Preview()->Loaded(); }, 10000));

    // Each row names a page, a control that must be visible on it and one from another page that
    // must not be. The row order counts: the view starts on the background page, and choosing the
    // page already shown marks nothing, so no row may repeat the page before it. Background can
    // therefore come last but not first.
    struct PageCase {
        int row;
        int visible;
        int hidden;
        const char* screenshot;
    } cases[] = {
        {newsloom::kFontPage, CAdvanced::IDC_FONT_TEXT, CAdvanced::IDC_HALIGN,
         "newsloom-advanced-font"},
        {newsloom::kPositionPage, CAdvanced::IDC_HALIGN, CAdvanced::IDC_SWATCH,
         "newsloom-advanced-position"},
        {newsloom::kCssPage, CAdvanced::IDC_CSS, CAdvanced::IDC_FONT_TEXT, "newsloom-advanced-css"},
        {newsloom::kBackgroundPage, CAdvanced::IDC_IMAGE_RADIO, CAdvanced::IDC_CSS,
         "newsloom-advanced-background"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.screenshot);
        s.m_bModified = 0;
        // Selecting a row from code sends no list box event, so the page handler is called by hand
        // on the next line, as a user's click would cause.
        pages->SetSelection(c.row);
        view->OnPageChanged(c.row);
        // For the title part this setting holds the row of the page chosen, including the font,
        // position and style text pages, and not just a kind of background.
        EXPECT_EQ(s.m_nTitleBgKind, c.row);
        EXPECT_TRUE(shown(c.visible));
        EXPECT_FALSE(shown(c.hidden));
        EXPECT_EQ(s.m_bModified, 1);
        // The result is not checked here: the wait only gives the screenshot a finished preview,
        // and a slow load does not fail the page checks.
        PumpUntil([&] { return view->Preview()->Loaded(); }, 10000);
        guitest::Pump(200);
        guitest::SaveScreenshot(frame, c.screenshot);
        // The page already shown again changes nothing, not even the mark.
        s.m_bModified = 0;
        view->OnPageChanged(c.row);
        EXPECT_EQ(s.m_bModified, 0);
    }

    // The title's style text reaches the preview; the background part has
    // its own two pages.
    view->OnPageChanged(newsloom::kCssPage);
    auto* css = dynamic_cast<wxTextCtrl*>(view->FindWindow(CAdvanced::IDC_CSS));
    // The line break typed between the two declarations is dropped, not turned into a space: the
    // setting becomes "color: #ff0000;font-size: 30px;". The same single line is expected from the
    // saved package below.
    css->SetValue("color: #ff0000;\nfont-size: 30px;");
    EXPECT_EQ(s.m_strTitleCssText, "color: #ff0000;font-size: 30px;");
    ASSERT_TRUE(PumpUntil([&] { return view->Preview()->Loaded(); }, 10000));
    EXPECT_NE(view->Preview()->Html().find("#ff0000"), std::string::npos);
    // Part 3 is the background part, the view having opened on part 1, the title. It is also the
    // value the saved package must give back as m_nSelectedPart.
    view->OnSelectPart(3);
    auto* bodyPages = dynamic_cast<wxListBox*>(view->FindWindow(CAdvanced::IDC_BODY_PAGES));
    EXPECT_TRUE(bodyPages->IsShown());
    EXPECT_FALSE(pages->IsShown());
    EXPECT_EQ(bodyPages->GetCount(), 2u);

    // Save As from the view keeps the part, and the package opens again on it.
    s.m_strFeedUrl = s.m_strBasicUrl = s.m_strAdvUrl = "http://feeds.example.com/news.rss";
    const std::string path = Path("Styled.tkp");
    // The hook takes the place of the file dialog; its argument tells a save from an open. It
    // refers to the local path, so it may only be called while this test body runs.
    frame->chooseFile = [&](bool) { return path; };
    wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
    frame->ProcessWindowEvent(saveAs);
    EXPECT_EQ(frame->GetTitle(), "Styled - Newsloom");
    // The package is read into fresh defaults, not into the frame's settings, so the part and the
    // style text can only come from the file. The kAdvanced result shows that the package
    // remembers which view wrote it.
    feed::FeedSettings read = feedtest::Defaults();
    ASSERT_EQ(feed::LoadPackage(read, path, m_folders, log), feed::LoadResult::kAdvanced);
    EXPECT_EQ(read.m_nSelectedPart, 3);
    EXPECT_EQ(read.m_strTitleCssText, "color: #ff0000;font-size: 30px;");
}

// Follows one item through the frame: save, read back independently, New, then Open. No question
// may come up on the way, because the save clears the modified mark before New and Open could ask
// about it.
TEST_F(NewsloomWindow, SavedPackageOpensAgainThroughTheFrame) {
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    EXPECT_EQ(frame->GetPosition(), wxPoint(100, 100));
    guitest::SaveScreenshot(frame, "newsloom-frame");
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/news.rss";
    s.m_strSwitchInterval = "7";
    s.m_bModified = 1;
    const std::string path = Path("Show.tkp");
    frame->chooseFile = [&](bool save) { return save ? path : path; };
    ASSERT_EQ(frame->SavePackage(), 1);
    EXPECT_EQ(s.m_bModified, 0);
    EXPECT_EQ(frame->GetTitle(), "Show - Newsloom");

    feed::FeedSettings read = feedtest::Defaults();
    ASSERT_EQ(feed::LoadPackage(read, path, m_folders, log), feed::LoadResult::kBasic);
    EXPECT_EQ(read.m_strBasicUrl, "http://feeds.example.com/news.rss");
    EXPECT_EQ(read.m_strSwitchInterval, "7");

    wxCommandEvent newItem(wxEVT_MENU, wxID_NEW);
    frame->ProcessWindowEvent(newItem);
    // The reference taken before New still shows the current item: New and Open refill the frame's
    // one settings object instead of replacing it. Code that holds such a reference relies on
    // this.
    EXPECT_EQ(s.m_strBasicUrl, "");
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(s.m_strBasicUrl, "http://feeds.example.com/news.rss");
    EXPECT_EQ(s.m_strPackagePath, path);
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(NewsloomWindow, ASecondEditorHandsItsPackageOverAndAFolderOnlyRaises) {
    const std::string path = Path("Handed.tkp");
    feed::FeedSettings item = feedtest::Defaults(m_folders.programFolder);
    item.m_strBasicUrl = item.m_strFeedUrl = "http://feeds.example.com/handed.rss";
    // The package is written without the frame, so its title, path and recent list know nothing of
    // it. If the path turns up in the frame later, it came from the second process.
    ASSERT_TRUE(feed::WritePackage(item, feed::ConfigWriter::kFrame, path, m_folders, log));

    // Only a second start says that Newsloom is already running.
    const std::string kRunning = "Newsloom is already running.";
    EXPECT_EQ(testsupport::ReadFile(m_folders.dataFolder + "/Log/Newsloom.log").find(kRunning),
              std::string::npos);
    // The child is a separate Newsloom process given a folder in place of a package. It finds the
    // frame of this process, must end with status 0, and must leave the frame's package path
    // empty.
    pid_t folderStart = fakes::SpawnChild({testsupport::HelperPath("Newsloom"), Path("")});
    int status = -1;
    // The wait does not block, because this process has to keep handling events while the child
    // talks to its frame. waitpid reports a child once; pumping stops at that moment, so status
    // holds its exit code.
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(folderStart, &status, WNOHANG) == folderStart; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    guitest::Pump(200);
    EXPECT_EQ(frame->Settings().m_strPackagePath, "");
    // The child is not given this test's folders, so its log lies in the environment's default
    // data folder, while the frame in this process logs under m_folders.dataFolder.
    EXPECT_NE(testsupport::ReadFile(env.DefaultDataFolder() + "/Log/Newsloom.log").find(kRunning),
              std::string::npos);

    pid_t second = fakes::SpawnChild({testsupport::HelperPath("Newsloom"), path});
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(second, &status, WNOHANG) == second; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's exit does not prove that the package is open: the frame takes the request in its
    // own event loop, perhaps later. Hence a second wait, on the path itself.
    ASSERT_TRUE(PumpUntil([&] { return frame->Settings().m_strPackagePath == path; }, 5000));
    EXPECT_EQ(frame->Settings().m_strBasicUrl, "http://feeds.example.com/handed.rss");
    EXPECT_EQ(frame->GetTitle(), "Handed - Newsloom");

    // The feed viewer's request after Esc: the frame comes back.
    frame->Iconize(true);
    guitest::Pump(100);
    // The request is addressed by window class name, as another process would do it, and is only
    // posted. The frame acts on it when the loop runs, so the check that follows pumps.
    ASSERT_TRUE(os::PostMessageToClass("Lumelle_Newsloom_ClassName", os::WM_MYMESSAGE, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return frame->IsShown() && !frame->IsIconized(); }, 5000));
}

TEST_F(NewsloomWindow, PreviewRunsTheViewerWithItsArgvWhileTheFrameWaits) {
    // A stand-in viewer in the program folder: records its arguments and
    // runs until told to end.
    const std::string stub = m_folders.programFolder + "/Newsglass";
    // In the script $0 is the stub's own path, so Newsglass.args and Newsglass.end lie beside it
    // in the program folder. Each argument goes on a line of its own, which makes a split or
    // missing one visible in the comparison.
    WriteFile(stub,
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
              "while [ ! -e \"$0.end\" ]; do sleep 0.05; done\n");
    ::chmod(stub.c_str(), 0755);
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = "http://feeds.example.com/news.rss";
    s.m_strFeedUrl = s.m_strBasicUrl;
    // Answers the position question with yes and changes nothing, so the four numbers passed to
    // the viewer are those the frame already holds: 100, 100, 500 and 600.
    frame->askPosition = [] { return true; };
    wxCommandEvent preview(wxEVT_MENU, CMainFrame::ID_VIEW_PREVIEW);
    frame->ProcessWindowEvent(preview);
    ASSERT_TRUE(PumpUntil([&] { return os::PathExists(stub + ".args"); }, 10000));
    EXPECT_EQ(testsupport::ReadFile(stub + ".args"),
              m_folders.dataFolder + "/Preview.tkp\n100\n100\n500\n600\n");
    EXPECT_TRUE(os::PathExists(m_folders.dataFolder + "/Preview.tkp"));
    guitest::Pump(200);
    EXPECT_FALSE(frame->IsEnabled());
    // Passing the event to the frame directly gets round the block that a disabled window puts on
    // user input, so what is tried here is the frame's own refusal while a viewer runs.
    frame->ProcessWindowEvent(preview);  // a second preview meanwhile does nothing
    // The stub looks for this file every 0.05 seconds and then exits. The frame must notice the
    // end of the process by itself and enable itself again.
    WriteFile(stub + ".end", "");
    ASSERT_TRUE(PumpUntil([&] { return frame->IsEnabled(); }, 10000));
    EXPECT_FALSE(frame->PreviewRunning());
}

TEST_F(NewsloomWindow, TheRecentFileListReopensAPackageAndDropsOneThatIsGone) {
    feed::FeedSettings& s = frame->Settings();
    const std::string kept = Path("R&D.tkp");
    const std::string gone = Path("Gone.tkp");
    // Gone.tkp is saved first and R&D.tkp second, so the newer R&D.tkp takes the first place in
    // the list. The second save goes to a new path although the item already has a package.
    for (const std::string& path : {gone, kept}) {
        s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/" + newsloom::TitleOf(path);
        frame->chooseFile = [&](bool) { return path; };
        ASSERT_EQ(frame->SavePackage(), 1);
    }
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    // The item is looked up afresh on each call because the frame changes the menu as the list
    // changes; an item pointer kept from before might no longer belong to it.
    auto label = [&](int id) {
        wxMenuItem* item = file->FindItem(id);
        return item ? item->GetItemLabel().utf8_string() : std::string("(none)");
    };
    EXPECT_EQ(label(wxID_FILE1), "&1 " + Path("R&&D.tkp"));  // a lone & is no mnemonic
    EXPECT_EQ(label(wxID_FILE2), "&2 " + gone);
    EXPECT_EQ(label(wxID_FILE3), "(none)");
    const wxMenuItem* exit = file->GetMenuItems().back();
    EXPECT_EQ(exit->GetItemLabel(), "E&xit");
    EXPECT_FALSE(wxIsStockID(exit->GetId())) << "a stock Exit shows the toolkit's Ctrl+Q";

    wxCommandEvent newItem(wxEVT_MENU, wxID_NEW);
    frame->ProcessWindowEvent(newItem);
    ASSERT_EQ(s.m_strPackagePath, "");
    // The command names a place in the list, not a file. Now place 2 is Gone.tkp; opening it moves
    // it to place 1 and R&D.tkp to place 2. The same event sent again below therefore asks for
    // R&D.tkp, the one removed by then.
    wxCommandEvent second(wxEVT_MENU, wxID_FILE2);
    frame->ProcessWindowEvent(second);
    EXPECT_EQ(s.m_strPackagePath, gone);
    EXPECT_EQ(s.m_strBasicUrl, "http://feeds.example.com/Gone");
    EXPECT_EQ(label(wxID_FILE1), "&1 " + gone);  // opened last, listed first
    EXPECT_TRUE(prompt.Asked().empty());

    // A listed package removed since: a message, and off the list.
    ASSERT_TRUE(std::filesystem::remove(kept));
    frame->ProcessWindowEvent(second);
    EXPECT_EQ(prompt.Asked().size(), 1u);
    // The failed open leaves the current item alone: the path is still that of Gone.tkp, opened
    // before.
    EXPECT_EQ(s.m_strPackagePath, gone);
    EXPECT_EQ(frame->Recent().Paths(), std::vector<std::string>{gone});
    EXPECT_EQ(label(wxID_FILE2), "(none)");
    // The next editor starts with the same list.
    EXPECT_EQ(newsloom::RecentFiles(newsloom::ProfilePath(m_folders)).Paths(),
              std::vector<std::string>{gone});
}

TEST_F(NewsloomWindow, TheToolbarCutsAndPastesInTheFocusedEditBox) {
    wxWindow* tools = frame->Tools();
    ASSERT_NE(tools, nullptr);
    // Each button carries the same id as its menu command, which lets the frame handle both in one
    // place.
    for (int id : {wxID_NEW, wxID_OPEN, wxID_SAVE, wxID_CUT, wxID_COPY, wxID_PASTE, wxID_ABOUT}) {
        wxWindow* button = tools->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->GetToolTipText().empty()) << id;
        EXPECT_FALSE(button->CanAcceptFocus()) << id;  // the edit box keeps the focus
    }
    EXPECT_LT(tools->GetScreenPosition().y, frame->BasicView()->GetScreenPosition().y);

    auto* url = dynamic_cast<wxTextCtrl*>(frame->BasicView()->FindWindow(CBasic::IDC_URL));
    ASSERT_NE(url, nullptr);
    url->SetValue("http://feeds.example.com/cut.rss");
    url->SetFocus();
    guitest::Pump(100);
    // The pair -1, -1 selects the whole text, so Cut has something to take and leaves the box
    // empty.
    url->SetSelection(-1, -1);
    // Enabled states are normally refreshed when the program is idle. Asking for it here, children
    // included, makes the Cut button reflect the new selection before it is checked.
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(tools->FindWindow(wxID_CUT)->IsEnabled());
    // The button, as a click sends it.
    wxCommandEvent cut(wxEVT_BUTTON, wxID_CUT);
    cut.SetEventObject(tools->FindWindow(wxID_CUT));
    // A command event climbs from the button through its parents until one handles it, so this
    // also checks that the way from toolbar to frame is open. Paste below arrives as a menu event
    // instead.
    tools->FindWindow(wxID_CUT)->ProcessWindowEvent(cut);
    EXPECT_EQ(url->GetValue(), "");
    EXPECT_EQ(frame->Settings().m_strBasicUrl, "");
    wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
    frame->ProcessWindowEvent(paste);
    // The first paste leaves the cursor behind the text, so the second adds to it: the address
    // stands twice in a row, with nothing between.
    frame->ProcessWindowEvent(paste);
    EXPECT_EQ(url->GetValue(), "http://feeds.example.com/cut.rsshttp://feeds.example.com/cut.rss");
    guitest::SaveScreenshot(frame, "newsloom-toolbar");
}

TEST_F(NewsloomWindow, TheAboutBoxShowsTheVersionAndTheCustomisedProductLine) {
    std::string version;
    ASSERT_TRUE(GetModuleFileVersion(nullptr, version));
    // The version comes with commas between its numbers and the box shows points, so for example
    // 1,2,3,4 is expected as 1.2.3.4.
    std::replace(version.begin(), version.end(), ',', '.');
    // Makes the program folder of this test the place where the box looks for QVXOem.ini. The
    // setting outlives the test body's objects, so it is cleared again at the end.
    os::SetModulePathForTest(m_folders.programFolder + "/Newsloom");
    {
        // The first box is made while there is no QVXOem.ini and shows the built-in product line.
        // The text is fetched when a box is made, so the customised line needs a second box,
        // created after the file is written.
        CAboutDlg about(frame);
        EXPECT_EQ(about.GetTitle(), "About Newsloom");
        EXPECT_EQ(about.VersionLine()->GetLabel(), "Newsloom, Version " + version);
        EXPECT_EQ(about.ProductLine()->GetLabel(), "Kolta Orvanta");
        EXPECT_EQ(about.FindWindow(CAboutDlg::IDC_PRODUCT), about.ProductLine());
    }
    WriteFile(m_folders.programFolder + "/QVXOem.ini", "[Strings]\r\n205=Harbor Signage Suite\r\n");
    {
        CAboutDlg about(frame);
        about.Show();
        guitest::Pump(200);
        EXPECT_EQ(about.ProductLine()->GetLabel(), "Harbor Signage Suite");
        guitest::SaveScreenshot(&about, "newsloom-about");
    }
    os::SetModulePathForTest("");
}

TEST_F(NewsloomWindow, NoThumbnailsAndADamagedPackageLeaveTheEditorUsable) {
    std::filesystem::remove_all(m_folders.programFolder + "/RSSImg");
    std::filesystem::create_directories(m_folders.programFolder + "/RSSImg");
    // The folder exists and is not empty, but holds no picture: a file of another type must not be
    // listed as a theme.
    WriteFile(m_folders.programFolder + "/RSSImg/readme.txt", "no pictures here");
    wxCommandEvent basic(wxEVT_MENU, CMainFrame::ID_VIEW_BASIC);
    // The view lists the pictures when it is made, so the emptied folder shows only after the
    // command has made it again.
    frame->ProcessWindowEvent(basic);
    CBasic* view = frame->BasicView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ThemeFiles().empty());
    auto* none = dynamic_cast<wxStaticText*>(view->FindWindow(CBasic::IDC_NO_THEMES));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsShown());
    EXPECT_EQ(none->GetLabel(), "Currently No Themes");
    guitest::Pump(300);
    guitest::SaveScreenshot(frame, "newsloom-no-themes");

    // A package that is no zip: a message, and the item on screen stays.
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/kept.rss";
    const std::string damaged = Path("Damaged.tkp");
    // The first four bytes are those of a real zip entry, so a look at the signature alone would
    // accept the file. It has to fail on reading.
    WriteFile(damaged, "PK\x03\x04 not really a zip");
    frame->chooseFile = [&](bool) { return damaged; };
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    frame->ProcessWindowEvent(open);
    // The address was set without marking the item modified, so Open asks no save question and the
    // one message counted here is the read failure.
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Cannot Read RSS Config File");
    EXPECT_EQ(s.m_strBasicUrl, "http://feeds.example.com/kept.rss");
    EXPECT_EQ(s.m_strPackagePath, "");
    // A package that could not be read does not enter the recent list, which holds only what was
    // saved or opened.
    EXPECT_TRUE(frame->Recent().Paths().empty());
    EXPECT_EQ(testsupport::ReadFile(damaged), "PK\x03\x04 not really a zip");

    // Still usable: the item saves.
    const std::string saved = Path("Saved.tkp");
    frame->chooseFile = [&](bool) { return saved; };
    EXPECT_EQ(frame->SavePackage(), 1);
}

// Sends a command as the given control would. The handlers run before this returns, so callers
// check results directly and must push prompt answers beforehand.
void Command(wxWindow* window, int id, wxEventType type = wxEVT_MENU) {
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

TEST_F(NewsloomWindow, YesToASaveQuestionShowsTheSaveDialogAlsoForAnItemWithItsPackage) {
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/news.rss";
    const std::string first = Path("First.tkp");
    std::vector<std::string> dialogs;  // "save" or "open", in order
    std::string saveAs;
    // Save dialogs return whatever saveAs holds at that moment, which each case changes; open
    // dialogs return First.tkp throughout.
    frame->chooseFile = [&](bool save) {
        dialogs.push_back(save ? "save" : "open");
        return save ? saveAs : first;
    };
    saveAs = first;
    ASSERT_EQ(frame->SavePackage(), 1);

    // Each case is an action that would lose changes, with the dialogs it must show in order. For
    // Open the save dialog comes before the open dialog. Close must stay last, since no frame is
    // left after it.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> dialogs;
    } cases[] = {
        {"New.tkp", [&] { Command(frame, wxID_NEW); }, {"save"}},
        {"Open.tkp", [&] { Command(frame, wxID_OPEN); }, {"save", "open"}},
        {"Switch.tkp", [&] { Command(frame, CMainFrame::ID_VIEW_ADVANCED); }, {"save"}},
        {"Close.tkp", [&] { frame->Close(); }, {"save"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening First.tkp again gives every case the same start: an item that already has a
        // package. New, for instance, has just cleared the path.
        ASSERT_TRUE(frame->OpenPackage(first));
        ASSERT_FALSE(s.m_strPackagePath.empty());
        s.m_strFeedUrl = s.m_strBasicUrl;
        s.m_bModified = 1;
        dialogs.clear();
        saveAs = Path(c.name);
        // The question comes up inside the action, so its answer has to be waiting before the
        // action starts.
        prompt.Push(prompt::Answer::Yes);
        c.act();
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_TRUE(os::IsRegularFile(saveAs)) << "saved under the name chosen";
    }
    // A closed frame is deleted later, from the event loop, so the pump lets that happen. Clearing
    // the pointer then keeps TearDown from destroying a window that no longer exists.
    guitest::Pump(100);
    frame = nullptr;  // closed by the last case
}

TEST_F(NewsloomWindow, TheViewSwitchQuestionSavesGoesOnOrStays) {
    feed::FeedSettings& s = frame->Settings();
    const std::string saved = Path("Switched.tkp");
    int dialogs = 0;
    frame->chooseFile = [&](bool) {
        ++dialogs;
        return saved;
    };
    // The rows build on each other. Cancel stays in the basic view, No goes on to the advanced
    // one, and Yes switches from there back to basic. The dialog count is a running total: 0, 0,
    // then 1. The modified mark is expected to be set after Yes too, although the package was
    // written.
    const struct {
        prompt::Answer answer;
        int view;  // shown afterwards
        int dialogs;
        int modified;
    } cases[] = {
        {prompt::Answer::Cancel, CMainFrame::ID_VIEW_BASIC, 0, 1},
        {prompt::Answer::No, CMainFrame::ID_VIEW_ADVANCED, 0, 1},
        {prompt::Answer::Yes, CMainFrame::ID_VIEW_BASIC, 1, 1},
    };
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << int(c.answer));
        s.m_strFeedUrl = s.m_strBasicUrl = s.m_strAdvUrl = "http://feeds.example.com/news.rss";
        s.m_bModified = 1;
        prompt.Push(c.answer);
        // The target is always the view not shown, so that every command is a real switch whatever
        // the answer before it did.
        const int other = frame->CurrentView() == CMainFrame::ID_VIEW_BASIC
                              ? CMainFrame::ID_VIEW_ADVANCED
                              : CMainFrame::ID_VIEW_BASIC;
        Command(frame, other);
        // Counting up by one per round shows that each switch asks exactly once, also when the
        // answer was Cancel.
        ASSERT_EQ(prompt.Asked().size(), size_t(++asked));
        EXPECT_EQ(prompt.Asked().back().stringId, 240);
        EXPECT_EQ(frame->CurrentView(), c.view);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(s.m_bModified, c.modified);
    }
    EXPECT_TRUE(os::IsRegularFile(saved));
}

TEST_F(NewsloomWindow, TheFontDialogsOfBothViewsAndTheImageBrowserStoreWhatWasChosen) {
    const wxFont chosen(wxFontInfo(21).FaceName("DejaVu Serif").Bold().Italic());
    // Plays the font dialog closed with OK: the font goes into the data passed in, and true tells
    // the view to take it over. Returning false stands for a cancelled dialog.
    auto choose = [&](wxFontData& data) {
        data.SetChosenFont(chosen);
        return true;
    };
    feed::FeedSettings& s = frame->Settings();
    CBasic* basic = frame->BasicView();
    basic->chooseFont = choose;
    Command(basic->FindWindow(CBasic::IDC_DESC_FONT), CBasic::IDC_DESC_FONT, wxEVT_BUTTON);
    EXPECT_EQ(s.m_strDescFontFace, "DejaVu Serif");
    EXPECT_EQ(s.m_strDescFontSize, "21");
    EXPECT_EQ(s.m_strDescFontWeight, "Bold");
    EXPECT_EQ(s.m_strDescFontStyle, "Italic");
    EXPECT_EQ(s.m_bModified, 1);
    auto label = [](wxWindow* view, int id) {
        return dynamic_cast<wxStaticText*>(view->FindWindow(id))->GetLabel().utf8_string();
    };
    EXPECT_EQ(label(basic, CBasic::IDC_DESC_FONT_TEXT), " DejaVu Serif, 21pt, Bold, Italic");
    basic->chooseFont = [](wxFontData&) { return false; };  // cancelled: nothing changes
    // The cancelled dialog is tried on the title font, which has not been touched yet, so it must
    // still have its default Arial; the description font already holds the chosen one.
    Command(basic->FindWindow(CBasic::IDC_TITLE_FONT), CBasic::IDC_TITLE_FONT, wxEVT_BUTTON);
    EXPECT_EQ(s.m_strTitleFontFace, "Arial");

    Command(frame, CMainFrame::ID_VIEW_ADVANCED);
    CAdvanced* advanced = frame->AdvancedView();
    ASSERT_NE(advanced, nullptr);
    advanced->chooseFont = choose;
    advanced->OnPageChanged(newsloom::kFontPage);
    Command(advanced->FindWindow(CAdvanced::IDC_SELECT_FONT), CAdvanced::IDC_SELECT_FONT,
            wxEVT_BUTTON);
    EXPECT_EQ(s.m_strTitleFontFace, "DejaVu Serif");
    // The two views spell the style differently in the settings: the basic view stored "Italic"
    // for the description, the advanced view stores "italic" for the title. Code that compares
    // these values has to expect both.
    EXPECT_EQ(s.m_strTitleFontStyle, "italic");
    EXPECT_EQ(label(advanced, CAdvanced::IDC_FONT_TEXT), "DejaVu Serif, 21pt, Bold, Italic");

    // The title's background image, through the browse button.
    const std::string picture = Path("Sky.png");
    WriteThumbnail(picture, 20, 40, 200);
    advanced->chooseImage = [&] { return picture; };
    advanced->OnPageChanged(newsloom::kBackgroundPage);
    auto* imageMode =
        dynamic_cast<wxRadioButton*>(advanced->FindWindow(CAdvanced::IDC_IMAGE_RADIO));
    // Setting the radio button from code sends no event, so the command after it tells the view to
    // change from colour to image mode before the browse button is used.
    imageMode->SetValue(true);
    Command(imageMode, CAdvanced::IDC_IMAGE_RADIO, wxEVT_RADIOBUTTON);
    Command(advanced->FindWindow(CAdvanced::IDC_BROWSE), CAdvanced::IDC_BROWSE, wxEVT_BUTTON);
    EXPECT_EQ(s.m_bTitleBgImage, 1);
    // The picture is kept twice, as the bare file name and as the full path it was chosen from.
    // The path box shows the full path.
    EXPECT_EQ(s.m_strTitleBgImage, "Sky.png");
    EXPECT_EQ(s.m_strTitleBgImagePath, picture);
    auto* path = dynamic_cast<wxTextCtrl*>(advanced->FindWindow(CAdvanced::IDC_IMAGE_PATH));
    EXPECT_EQ(path->GetValue().utf8_string(), picture);
    advanced->chooseImage = [] { return std::string(); };  // cancelled: nothing changes
    Command(advanced->FindWindow(CAdvanced::IDC_BROWSE), CAdvanced::IDC_BROWSE, wxEVT_BUTTON);
    EXPECT_EQ(s.m_strTitleBgImagePath, picture);
}

TEST_F(NewsloomWindow, EachPositionListWritesOnlyItsOwnAlignment) {
    feed::FeedSettings& s = frame->Settings();
    // Alignments the other list has no row for.
    s.m_strTitleAlign = "justify";
    s.m_strTitleVAlign = "baseline";
    // The alignments are set before the advanced view is made, so the view meets values it has to
    // keep even where a list cannot show them.
    Command(frame, CMainFrame::ID_VIEW_ADVANCED);
    CAdvanced* view = frame->AdvancedView();
    ASSERT_NE(view, nullptr);
    view->OnPageChanged(newsloom::kPositionPage);
    auto* horizontal = dynamic_cast<wxChoice*>(view->FindWindow(CAdvanced::IDC_HALIGN));
    auto* vertical = dynamic_cast<wxChoice*>(view->FindWindow(CAdvanced::IDC_VALIGN));
    horizontal->SetSelection(1);
    Command(horizontal, CAdvanced::IDC_HALIGN, wxEVT_CHOICE);
    EXPECT_EQ(s.m_strTitleAlign, "left");
    EXPECT_EQ(s.m_strTitleVAlign, "baseline");
    // The first half replaced this value with "left". It is put back so that the vertical list is
    // also tested beside a horizontal alignment it must not touch.
    s.m_strTitleAlign = "justify";
    vertical->SetSelection(2);
    Command(vertical, CAdvanced::IDC_VALIGN, wxEVT_CHOICE);
    // Row 2 of the vertical list is stored as "Top" with a capital, whereas row 1 of the
    // horizontal list gives "left" in small letters.
    EXPECT_EQ(s.m_strTitleVAlign, "Top");
    EXPECT_EQ(s.m_strTitleAlign, "justify");
    EXPECT_EQ(s.m_bModified, 1);
}

TEST_F(NewsloomWindow, AClickBesideTheThumbnailsAppliesTheThemeAgain) {
    CBasic* view = frame->BasicView();
    feed::FeedSettings& s = frame->Settings();
    wxListCtrl* list = view->ThemeList();
    auto click = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(list);
        list->ProcessWindowEvent(event);
    };
    const std::string first = feed::ThemeNameFromThumbnail(view->ThemeFiles()[0]);
    // No thumbnail has this name, so finding the first theme's name afterwards proves that the
    // click applied the selected theme again, though the selection itself did not change.
    s.m_strThemeName = "Elsewhere";
    s.m_bModified = 0;
    const wxSize area = list->GetClientSize();
    // Four pixels in from the lower right corner of the list, which the two thumbnails do not
    // reach.
    click(wxEVT_LEFT_DOWN, wxPoint(area.x - 4, area.y - 4));
    EXPECT_EQ(s.m_strThemeName, first);
    EXPECT_EQ(s.m_bModified, 1);
    EXPECT_EQ(frame->GetTitle(), "Untitled* - Newsloom");

    // A right click on the second thumbnail chooses it.
    wxRect second;
    ASSERT_TRUE(list->GetItemRect(1, second));
    // The item's rectangle starts at its upper left corner; ten pixels further in each direction
    // lies inside the thumbnail.
    click(wxEVT_RIGHT_DOWN, second.GetPosition() + wxPoint(10, 10));
    EXPECT_EQ(view->SelectedTheme(), 1u);
    EXPECT_EQ(s.m_strThemeName, feed::ThemeNameFromThumbnail(view->ThemeFiles()[1]));
}

TEST_F(NewsloomWindow, CtrlPAndF6AreTheFramesOwnKeys) {
    wxAcceleratorTable* keys = frame->GetAcceleratorTable();
    ASSERT_NE(keys, nullptr);
    // Looks a key up in the frame's table without pressing it, so neither focus nor a window
    // manager plays a part. The result is the command id, or -1 when the table has no such key.
    auto command = [&](int modifiers, int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        return keys->GetCommand(event);
    };
    EXPECT_EQ(command(wxMOD_CONTROL, 'P'), wxID_PRINT);
    EXPECT_EQ(command(wxMOD_NONE, WXK_F6), CMainFrame::ID_NEXT_PANE);
    EXPECT_EQ(command(wxMOD_SHIFT, WXK_F6), CMainFrame::ID_PREV_PANE);
    // Without Ctrl the letter must stay out of the table, or it could not be typed into the edit
    // boxes.
    EXPECT_EQ(command(wxMOD_NONE, 'P'), -1);
}

TEST_F(NewsloomWindow, BoldAndItalicReadInJapaneseUnderAJapaneseLocale) {
    // LC_ALL overrides LC_MESSAGES, which overrides LANG. The first two are cleared so that the
    // Japanese LANG decides; the scoped objects put the old values back when the test ends.
    testsupport::ScopedVariable all("LC_ALL", nullptr);
    testsupport::ScopedVariable messages("LC_MESSAGES", nullptr);
    testsupport::ScopedVariable language("LANG", "ja_JP.UTF-8");
    ASSERT_TRUE(InitProgramTranslations("Newsloom"));
    feed::FeedSettings& s = frame->Settings();
    // Makes both words appear in the label: the title font is bold by default, but italic has to
    // be set.
    s.m_strTitleFontStyle = "italic";
    Command(frame, CMainFrame::ID_VIEW_BASIC);  // made afresh, in Japanese
    auto label = [](wxWindow* view, int id) {
        return dynamic_cast<wxStaticText*>(view->FindWindow(id))->GetLabel().utf8_string();
    };
    EXPECT_EQ(label(frame->BasicView(), CBasic::IDC_TITLE_FONT_TEXT), " Arial, 15pt, 太字, 斜体");
    Command(frame, CMainFrame::ID_VIEW_ADVANCED);
    frame->AdvancedView()->OnPageChanged(newsloom::kFontPage);
    // The advanced view's label has no space after the second and third commas here, unlike the
    // basic view's label above.
    EXPECT_EQ(label(frame->AdvancedView(), CAdvanced::IDC_FONT_TEXT), " Arial, 15pt,太字,斜体");
    // The translations are shared by the whole process. Dropping them returns the texts to English
    // for the tests that run afterwards.
    wxTranslations::Set(nullptr);
}

// The real feed viewer, started by Preview on a display of its own where Esc
// is pressed: the viewer ends, its unpack folder goes and the editor is
// raised and usable again.
class NewsloomWithViewer : public NewsloomWindow {};

TEST_F(NewsloomWithViewer, EscInThePreviewRaisesTheEditorAndRemovesTheUnpackFolder) {
    testsupport::PrivateDisplay display;  // the viewer's, so the key reaches only it
    ASSERT_TRUE(display.Ok()) << display.Error();
    testsupport::TempFolder served;
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    WriteFile(served / "feed.xml",
              "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Harbor</title>"
              "<item><title>Ferry on time</title><description>All lines run.</description></item>"
              "</channel></rss>");
    ASSERT_EQ(::symlink(testsupport::HelperPath("Newsglass").c_str(),
                        (m_folders.programFolder + "/Newsglass").c_str()),
              0);

    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = server.Url("/feed.xml");
    frame->askPosition = [] { return true; };
    wxCommandEvent preview(wxEVT_MENU, CMainFrame::ID_VIEW_PREVIEW);
    frame->ProcessWindowEvent(preview);
    ASSERT_TRUE(frame->PreviewRunning());
    const std::string unpack = m_folders.dataFolder + "/Preview";
    // Running once the feed is asked for: the page has loaded by then.
    ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("/feed.xml") > 0; }, 90000));
    // While the viewer runs, its unpack folder stands beside Preview.tkp and contains the marker
    // file. Seeing it now gives the later check that the folder is gone its meaning.
    EXPECT_TRUE(os::PathExists(unpack + "/" + newsglass::kUnpackMarker));
    EXPECT_FALSE(frame->IsEnabled());
    // Minimising the editor first makes the last checks count: it can be seen restored only if the
    // viewer's end really brought it back.
    frame->Iconize(true);
    guitest::Pump(100);

    // Waits until the viewer's window is visible, gives it the focus and moves the pointer into it
    // before pressing Escape. %1 stands for the window the search found, and the short sleep lets
    // the focus settle.
    ASSERT_TRUE(testsupport::RunXdotool({"search", "--sync", "--onlyvisible", "--classname",
                                         "Newsglass", "windowfocus", "mousemove", "--window", "%1",
                                         "40", "40", "sleep", "0.3", "key", "Escape"}));
    ASSERT_TRUE(PumpUntil([&] { return !frame->PreviewRunning(); }, 30000));
    // The folder is checked only after the viewer has ended, since the viewer removes it on its
    // way out. The package it was unpacked from stays.
    EXPECT_FALSE(os::PathExists(unpack));
    EXPECT_TRUE(os::PathExists(m_folders.dataFolder + "/Preview.tkp"));
    EXPECT_TRUE(PumpUntil([&] { return frame->IsEnabled() && !frame->IsIconized(); }, 5000));
    EXPECT_TRUE(frame->IsShown());
}

}  // namespace
