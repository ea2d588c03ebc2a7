// Under a Japanese locale the manager's questions read in Japanese: every
// message of its prompt tables and every step the start-up purge shows on
// the splash has a Japanese text in the catalog, and the questions of a
// forced cancel, the 2 GB rule, a failed package and a duplicate plug-in ID
// reach the program's message box in Japanese.
#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manager/core/cancels.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/optionpages.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/prompttexts.h"
#include "manager/core/purge.h"
#include "manager/timechart/core/texts.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "shared/gui/wxprompt.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

// The program's catalogs under a Japanese locale; English again afterwards.
class JapaneseLocale {
public:
    JapaneseLocale() {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        loaded = InitProgramTranslations("Marvik");
    }
    ~JapaneseLocale() {
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
    }
    bool loaded = false;
};

bool HasJapanese(const char* english) {
    const wxString* text = wxTranslations::Get()->GetTranslatedString(wxString::FromUTF8(english));
    return text && !text->empty();
}

TEST(JapaneseCatalog, EveryMessageThePromptShowsHasAJapaneseText) {
    testsupport::ScopedTestEnvironment env;
    JapaneseLocale ja;
    ASSERT_TRUE(ja.loaded);
    // The chart's texts have a catalog of their own, which its view loads.
    ASSERT_TRUE(wxTranslations::Get()->AddCatalog("MarvikTimeChart"));
    for (const marvik::PromptText& t : marvik::PromptTexts()) {
        EXPECT_TRUE(HasJapanese(t.text)) << t.id << ": " << t.text;
    }
    for (int id : options::MessageIds()) {
        EXPECT_TRUE(HasJapanese(options::MessageText(id)))
            << id << ": " << options::MessageText(id);
    }
    for (const marvik::LoadText& t : marvik::CPurge::SplashTexts()) {
        EXPECT_TRUE(HasJapanese(t.text)) << t.id << ": " << t.text;
    }
    for (int id : timechart::TextIds()) {
        EXPECT_TRUE(HasJapanese(timechart::EnglishText(id)))
            << id << ": " << timechart::EnglishText(id);
    }
}

// Answers each message box as told, without showing it, and records what
// it would have shown.
class MessageBoxes : public wxModalDialogHook {
public:
    struct Box {
        wxString message;
        long style;
    };
    std::vector<Box> shown;
    std::vector<int> answers;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box) {
            return wxID_NONE;
        }
        shown.push_back({box->GetMessage(), box->GetMessageDialogStyle()});
        if (answers.empty()) {
            return wxID_CANCEL;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void Exit(wxDialog*) override {}
};

wxString Ja(const char* text) {
    return wxString::FromUTF8(text);
}

TEST(JapaneseMessages, CancelsPackagesAndPluginsAskInJapanese) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder data;
    JapaneseLocale ja;
    ASSERT_TRUE(ja.loaded);
    CMarvikDocModel model;
    model.SetDataFolder(data.Path());
    model.SetWorkFolder(data / "Marvik");
    CreateFolderPath(data / "Marvik");
    WxPrompt prompt([]() -> wxWindow* { return nullptr; });
    model.SetPrompt(&prompt);
    MessageBoxes boxes;
    boxes.Register();

    // The third cancel of a request forces it: the question, without an
    // icon. Cancel keeps the request.
    CPanelStatus& panel = *model.AppendPanel("10.0.0.1");
    CDistributionCancels cancels(model);
    panel.Schedule.RequestId = 5;
    panel.ScheduleCancelTries = 2;
    cancels.CancelSchedule(&panel);
    panel.WatchRequestId = 6;
    panel.WatchCancelTries = 2;
    panel.ControlRequestId = 7;
    panel.ControlCancelTries = 2;
    cancels.CancelWatchAndControl(&panel);
    panel.DataRequestId = 8;
    panel.DataRequestCancelTries = 2;
    cancels.CancelDataRequest(&panel);
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(
        boxes.shown[0].message,
        Ja("キャンセルできません。\n配信中であるか、配信中にビューアPCとの通信エラーが発生した"
           "可能性があります。\n配信をキャンセルしますか？\n\nキャンセルした場合、配信結果は保"
           "証されません。"));
    const char* during[] = {"状態監視中", "状態制御中", "データ取得中"};
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(
            boxes.shown[i].message.StartsWith(Ja("キャンセルできません。\n") + Ja(during[i - 1])))
            << boxes.shown[i].message;
    }
    for (const MessageBoxes::Box& box : boxes.shown) {
        EXPECT_TRUE(box.style & wxICON_NONE) << box.message;
        EXPECT_TRUE(box.style & wxCANCEL) << box.message;
    }
    EXPECT_EQ(panel.Schedule.RequestId, 5) << "cancelled: nothing forced";

    // The 2 GB rule: No to the question, then the notice.
    CPackageBuilder builder(model);
    CPackageApi api = CPackageBuilder::DatabaseApi();
    api.IsNewArchiveFormat = [](const char*) { return 1; };
    api.GetForceNewArchiveFormat = [] { return 0; };
    api.FolderTreeSize = [](const std::string&) { return uint64_t(3) << 30; };
    builder.SetApi(api);
    for (bool differencesOnly : {false, true}) {
        boxes.shown.clear();
        boxes.answers = {wxID_NO, wxID_OK};
        EXPECT_FALSE(builder.ConfirmLargePackage(differencesOnly, data / "x.cab", data.Path()));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_TRUE(boxes.shown[0].message.StartsWith(
            Ja(differencesOnly ? "送信するデータの合計サイズが2GBを超える可能性があります。"
                               : "送信するデータの合計サイズが2GBを超えています。")))
            << boxes.shown[0].message;
        EXPECT_TRUE(boxes.shown[0].style & wxYES_NO);
        EXPECT_EQ(boxes.shown[1].message, Ja("配信をキャンセルしました。"));
    }

    // A package that could not be made, and two plug-ins with one ID.
    boxes.shown.clear();
    prompt.Ask(marvik::PromptRequest(510, {"Morning"}));
    prompt.Ask(marvik::PromptRequest(514, {"Lobby loop"}));
    prompt.Ask(marvik::PromptRequest(601, {"ZUNA"}));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(boxes.shown[0].message.StartsWith(
        Ja("割り当てられたスケジュール Morning のパッケージを作成できませんでした。")));
    EXPECT_TRUE(boxes.shown[1].message.StartsWith(
        Ja("割り当てられた番組 Lobby loop のパッケージを作成できませんでした。")));
    EXPECT_EQ(boxes.shown[2].message,
              Ja("同じプラグインIDを持つプラグインが複数あります。\nプラグインID = ZUNA\n\n起動でき"
                 "ません。"));
    EXPECT_TRUE(boxes.shown[2].style & wxICON_ERROR);
    boxes.Unregister();
}

}  // namespace
