// The toolkit's own save dialog as Newsloom shows it for a new item, in a
// program of its own: the dialog takes a process past GLib's first table of
// interned names, which GLib then drops (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/filedlg.h>
#include <wx/timer.h>

#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "shared/datafolder.h"
#include "startedframe.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"

namespace {

class NewsloomFileDialog : public StartedFrame<feedtest::FeedTest> {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        StartFrame();
        guitest::Pump(200);
    }

    testsupport::ScopedTestEnvironment env;
};

TEST_F(NewsloomFileDialog, SaveAsOfANewItemProposesUntitledInTheConfigFolder) {
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/news.rss";
    wxString wildcard, name, folder;
    wxFileDialog* shown = nullptr;
    frame->onFileDialog = [&](wxFileDialog& dialog) {
        wildcard = dialog.GetWildcard();
        name = dialog.GetFilename();
        folder = dialog.GetDirectory();
        shown = &dialog;
    };
    // Inside the dialog's modal loop: a picture of it, then Cancel.
    bool saved = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!shown || !shown->IsShown()) {
            return;
        }
        timer.Stop();
        guitest::Pump(1500);  // the file chooser fills its folder list
        // The toolkit's own dialog: wx does not know its size, the screen does.
        const wxSize screen = wxGetDisplaySize();
        saved = !guitest::SaveScreenRect(0, 0, screen.x, screen.y, "newsloom-save-new").empty();
        shown->EndModal(wxID_CANCEL);
    });
    timer.Start(50);
    wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
    frame->ProcessWindowEvent(saveAs);
    EXPECT_TRUE(saved);
    EXPECT_EQ(name, "Untitled");
    EXPECT_EQ(folder.utf8_string(), m_folders.dataFolder + "/RSSConfig");
    EXPECT_EQ(wildcard, "RSS Config Files (*.tkp)|*.tkp|All Files (*.*)|*.*");
    EXPECT_EQ(s.m_strPackagePath, "") << "cancelled: nothing saved";
}

}  // namespace
