// Peeker's first start as a user meets it under a window manager (openbox):
// the dialog's client area holds its whole layout, every control lies inside
// it uncut, and under a Japanese locale no English is left. Screenshots in
// both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/translation.h>

#include <cstdlib>

#include "os/program_path.h"
#include "previewer/core/cache.h"
#include "previewer/ui/peekerdlg.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "shared/gui/wxprompt.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class PeekerFirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wm.Ok());
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        cache = data + "/PreviewCache";
        ASSERT_EQ(CreateFolderPath(cache), os::S_OK);
        // A server where nothing listens.
        testsupport::WriteFile(infoPath, peekertest::DownloadInfoText({{"Server", "127.0.0.1:1"}}));
    }
    void TearDown() override {
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
    }

    // Opens the dialog as the program does, collapsed and then expanded, and
    // checks each state under the window manager.
    void OpenAndCheck(const std::string& shot) {
        os::SetModulePathForTest(program / "Peeker");
        auto* dialog = new CPeekerDlg(infoPath, data, cache, &lock, prompt);
        ASSERT_TRUE(dialog->OnInitDialog());
        dialog->Show();
        ASSERT_TRUE(guitest::WaitFramed(dialog));
        for (bool expanded : {false, true}) {
            if (expanded) {
                dialog->ShowPreviewSettings(true);
                guitest::Pump(300);
            }
            const wxSize need = dialog->GetSizer()->GetMinSize();
            EXPECT_EQ(dialog->GetClientSize().y, need.y) << "expanded " << expanded;
            EXPECT_GE(dialog->GetClientSize().x, need.x) << "expanded " << expanded;
            EXPECT_THAT(guitest::LayoutProblems(dialog), IsEmpty()) << "expanded " << expanded;
            if (japanese) {
                EXPECT_THAT(guitest::EnglishTexts(guitest::VisibleTexts(dialog), kNames),
                            IsEmpty());
            }
            EXPECT_NE(guitest::SaveScreenshot(dialog, shot + (expanded ? "-expanded" : "")), "");
        }
        // A preview while the server cannot be reached: the message says
        // which server and what failed.
        EXPECT_FALSE(dialog->OnPreviewFitScreen());
        ASSERT_EQ(prompt.AskedIds(), std::vector<int>{104});
        const std::string shown = PromptDisplayText(prompt.Asked()[0]).utf8_string();
        EXPECT_THAT(shown, HasSubstr(japanese ? "番組情報の取得に失敗しました。"
                                              : "Failed to get program information data."));
        EXPECT_THAT(shown, HasSubstr(std::string(japanese ? "サーバーに接続できません"
                                                          : "The server could not be reached") +
                                     ": http://127.0.0.1:1/webapp/Lumelle/Uploader/"));
        dialog->Destroy();
        guitest::Pump(50);
    }

    // The fixture's own names and the units and names a Japanese screen keeps.
    const std::set<std::string> kNames{"Peeker", "Tenant", "One", "Lobby", "Evening", "news"};

    guitest::WindowManager wm;
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder program;
    std::string data, cache;
    std::string infoPath = program / "download.ini";
    os::NamedMutex lock{kPreviewCacheMutex};
    testsupport::ScriptedPrompt prompt;
    bool japanese = false;
};

// A suite (and so a process) of its own: it switches the translations.
class PeekerFirstStartJapanese : public PeekerFirstStart {};

}  // namespace

TEST_F(PeekerFirstStart, TheDialogHoldsEveryControlWhole) {
    OpenAndCheck("firststart-peeker-en");
}

TEST_F(PeekerFirstStartJapanese, TheDialogHoldsEveryControlWholeAndInJapanese) {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    ASSERT_TRUE(InitProgramTranslations("Peeker"));
    japanese = true;
    OpenAndCheck("firststart-peeker-ja");
}
