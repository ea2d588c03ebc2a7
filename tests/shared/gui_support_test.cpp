/*
 * Checks translated texts, wx messages on stderr, painting and the ownership of message boxes with
 * real wxWidgets windows. Much of what the tests touch belongs to the whole process: environment
 * variables, locale categories, the translations object and the message handlers. They therefore
 * put back the translations, locales and handlers they change, because later tests run in the same
 * process. Windows are closed with Destroy and a short Pump, which lets the event loop carry out
 * the deletion.
 */
#include <gtest/gtest.h>
#include <libintl.h>
#include <stdlib.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "shared/gui/i18n.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

TEST(GuiSupport, JapaneseLocaleTranslatesPromptTextsBeforeFillingThem) {
    // The English format, with its %s still in place, is the key for the translation. Filling in
    // "ZUNA" first would give a text that no catalog holds.
    prompt::Request r{601, "Plug-in ID \"%s\" is duplicated.", {"ZUNA"}};
    EXPECT_EQ(PromptDisplayText(r).utf8_string(), "Plug-in ID \"ZUNA\" is duplicated.");

    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they had to be unset for LANG to decide
    // the language.
    ASSERT_TRUE(InitProgramTranslations("lumelle_guitest"));
    EXPECT_EQ(PromptDisplayText(r).utf8_string(),
              "\xe3\x83\x97\xe3\x83\xa9\xe3\x82\xb0\xe3\x82\xa4\xe3\x83\xb3ID \"ZUNA\" "
              "\xe3\x81\x8c\xe9\x87\x8d\xe8\xa4\x87\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84"
              "\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82");
    // Drops the Japanese catalogs, so later tests get the English texts again.
    wxTranslations::Set(nullptr);
    std::setlocale(LC_MESSAGES, "C");
    ::setenv("LANG", "C.UTF-8", 1);
}

// The toolkit labels its stock buttons (Cancel, OK) and message boxes from
// its own catalog, by the C library's message locale: a Japanese screen
// showed "Cancel" beside Japanese texts while that locale stayed "C".
TEST(GuiSupport, JapaneseLocaleTranslatesTheToolkitsOwnButtonTexts) {
    testsupport::TempFolder locales;
    if (!testsupport::MakeJapaneseLocale(locales.Path())) {
        GTEST_SKIP() << "localedef cannot make ja_JP.UTF-8 here";
    }
    // The C library looks in LOCPATH for compiled locales, so the one just made is found without
    // being installed.
    testsupport::ScopedVariable path("LOCPATH", locales.Path().c_str());
    testsupport::ScopedVariable lang("LANG", "ja_JP.UTF-8");
    testsupport::ScopedVariable all("LC_ALL", nullptr);
    testsupport::ScopedVariable messages("LC_MESSAGES", nullptr);
    // Starting from "C" makes sure that the Japanese locale seen below was set by
    // InitProgramTranslations.
    std::setlocale(LC_MESSAGES, "C");
    // gettext returns the key itself when it has no translation.
    ASSERT_EQ(std::string(dgettext("gtk30", "_Cancel")), "_Cancel") << "English before";

    ASSERT_TRUE(InitProgramTranslations("lumelle_guitest"));
    // rfind with position 0 tests for a prefix and leaves the spelling of the encoding after it
    // open.
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)).rfind("ja_JP", 0), 0u);
    // Compared for inequality, so the wording of the toolkit's catalog may change.
    EXPECT_NE(std::string(dgettext("gtk30", "_Cancel")), "_Cancel");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C") << "numbers stay C";
    // The toolkit's calendars name months and week days by the time locale.
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)).rfind("ja_JP", 0), 0u);
    EXPECT_EQ(wxDateTime::GetMonthName(wxDateTime::Dec).utf8_string(), "12\xE6\x9C\x88");
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C") << "characters stay C";
    // The program's stderr keeps its times in digits.
    InitWindowProgram("lumelle_guitest");
    testing::internal::CaptureStderr();
    wxLogError("a message of wx");
    const std::string printed = testing::internal::GetCapturedStderr();
    guitest::InstallHeadlessHandlers();
    // Expects a start of the form "03:04:05 ": a digit first and colons at positions 2 and 5. The
    // length is tested first so that the indexes are valid, and the cast keeps isdigit away from
    // negative values.
    EXPECT_TRUE(printed.size() > 9 && std::isdigit(static_cast<unsigned char>(printed[0])) &&
                printed[2] == ':' && printed[5] == ':')
        << printed;

    wxTranslations::Set(nullptr);
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_TIME, "C");
}

TEST(GuiSupport, AProgramsOwnWxMessagesAndAssertionsGoToStderrWithItsName) {
    ::setenv("LANG", "C.UTF-8", 1);
    // False tells that no catalog was found, not that the start failed: the messages below still
    // reach stderr.
    EXPECT_FALSE(InitWindowProgram("Probe")) << "no Japanese catalog under an English locale";
    testing::internal::CaptureStderr();
    wxLogError("a message of wx");
    // The assertion is reported and the program goes on, otherwise the lines after it would not
    // run.
    wxFAIL_MSG("a failed check");
    const std::string printed = testing::internal::GetCapturedStderr();
    // Reinstalled before the checks, so later tests do not keep the handlers of this start.
    guitest::InstallHeadlessHandlers();
    EXPECT_NE(printed.find("a message of wx"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Probe: assertion"), std::string::npos) << printed;
    EXPECT_NE(printed.find("a failed check"), std::string::npos) << printed;
}

TEST(GuiSupport, ScreenshotShowsThePaintedWindow) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Screenshot", wxPoint(0, 0), wxSize(320, 200));
    frame->SetBackgroundColour(*wxWHITE);
    new wxStaticText(frame, wxID_ANY, "Lumelle", wxPoint(20, 20));
    frame->Show();
    // Gives the event loop time to show and paint the window before it is captured.
    guitest::Pump(300);
    std::string path = guitest::SaveScreenshot(frame, "gui-support");
    // Comes before the first ASSERT, so a failed one does not leave the window open.
    frame->Destroy();
    guitest::Pump(50);
    ASSERT_FALSE(path.empty());
    wxImage image(wxString::FromUTF8(path));
    ASSERT_TRUE(image.IsOk());
    // The text is drawn: not every pixel has the background's colour.
    bool dark = false;
    for (int y = 0; y < image.GetHeight() && !dark; ++y) {
        for (int x = 0; x < image.GetWidth() && !dark; ++x) {
            // The background is white, with red at 255, so one pixel below 128 is enough proof of
            // drawn text and ends both loops.
            dark = image.GetRed(x, y) < 128;
        }
    }
    EXPECT_TRUE(dark);
}

// Answers every message box OK without showing it and records its owner.
class MessageOwnerRecorder : public wxModalDialogHook {
public:
    std::vector<wxWindow*> owners;

protected:
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<wxMessageDialogBase*>(dialog)) {
            // wxID_NONE lets a dialog run as usual. Another value becomes the result of ShowModal
            // and the dialog is not shown, which is how message boxes are answered below.
            return wxID_NONE;
        }
        owners.push_back(dialog->GetParent());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

TEST(GuiSupport, AMessageAsksOverTheNewestModalDialogNotTheWindowBehindIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    // The prompt is told only of the main window, so the dialogs must be found without the
    // caller's help.
    WxPrompt prompt([frame]() -> wxWindow* { return frame; });
    MessageOwnerRecorder recorder;
    recorder.Register();
    const prompt::Request check{5006, "Please specify Hostname or IP address.", {}};

    auto* management = new wxDialog(frame, wxID_ANY, "Panel Management");
    auto* addPanel = new wxDialog(management, wxID_ANY, "Add Panel");
    // Created last and visible but not modal, so it must not be chosen as the owner.
    auto* modeless = new wxDialog(frame, wxID_ANY, "Modeless");
    modeless->Show();
    std::vector<wxWindow*> parents;
    // ShowModal blocks, so the work is queued beforehand and runs inside the dialog's own event
    // loop. The inner dialog is handled the same way, which gives the order addPanel, management,
    // frame.
    management->CallAfter([&] {
        addPanel->CallAfter([&] {
            parents.push_back(PromptParent(frame));
            EXPECT_EQ(prompt.Ask(check), prompt::Answer::Ok);
            addPanel->EndModal(wxID_CANCEL);
        });
        addPanel->ShowModal();
        // The inner dialog has ended by now, so the outer one is the newest modal dialog again.
        parents.push_back(PromptParent(frame));
        prompt.Ask(check);
        management->EndModal(wxID_CANCEL);
    });
    management->ShowModal();
    parents.push_back(PromptParent(frame));
    prompt.Ask(check);
    recorder.Unregister();

    // The box of the innermost dialog's check goes over it, and with no
    // modal dialog left the main window owns it again.
    EXPECT_EQ(parents, (std::vector<wxWindow*>{addPanel, management, frame}));
    EXPECT_EQ(recorder.owners, (std::vector<wxWindow*>{addPanel, management, frame}));
    frame->Destroy();  // takes its dialogs along
    guitest::Pump(50);
}

}  // namespace
