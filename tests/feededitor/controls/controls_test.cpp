/*
 * Puts the feed editor's custom controls and its position dialog into a real window and checks
 * them by screenshot pixels, hand-made events and simulated key presses. Each test gets its own
 * frame and panel from the fixture, adds controls to the panel and pumps the event loop before it
 * looks, because painting and focus changes happen while events run. The colour chooser and the
 * bell are static hooks of the control classes, so the fixture resets them after each test. The
 * Japanese test also changes the process environment and the global translations, and sets them
 * back at its end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/translation.h>
#include <wx/uiaction.h>

#include "feededitor/controls/colorstatic.h"
#include "feededitor/controls/floatingedit.h"
#include "feededitor/controls/gparam.h"
#include "feededitor/controls/imagearea.h"
#include "feededitor/controls/statictextcolor.h"
#include "shared/gui/i18n.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"

namespace {

// Global because CountBeep is handed over as a plain function with no state of its own. A test
// that counts beeps must set this to 0 first.
int g_beeps = 0;
void CountBeep() {
    ++g_beeps;
}

// The colour at the centre of a control, in a screenshot of `top`.
wxColour CentreColour(const wxImage& shot, wxWindow* top, wxWindow* control) {
    // Both rectangles are in screen coordinates, so the difference is the control's place in a
    // picture that starts at the outer corner of `top`. A 48 by 28 control is then sampled 24
    // right and 14 down from its own corner.
    wxPoint at = control->GetScreenRect().GetPosition() - top->GetScreenRect().GetPosition();
    at += wxPoint(control->GetSize().x / 2, control->GetSize().y / 2);
    return wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
}

// Looks at the red channel alone: pure blue (red 0) counts as dark, pure red (255) does not. A rim
// of two pixels is left out, so a dark outline there does not count.
bool HasDarkPixel(const wxImage& shot, wxWindow* top, wxWindow* control) {
    const wxPoint origin =
        control->GetScreenRect().GetPosition() - top->GetScreenRect().GetPosition();
    for (int y = 2; y < control->GetSize().y - 2; ++y) {
        for (int x = 2; x < control->GetSize().x - 2; ++x) {
            if (shot.GetRed(origin.x + x, origin.y + y) < 100) {
                return true;
            }
        }
    }
    return false;
}

class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() {
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "Newsloom controls", wxPoint(0, 0), wxSize(420, 200));
        m_panel = new wxPanel(m_frame);
    }
    // The chooser set by a test captures that test's locals by reference, so it must not outlive
    // the test. Destroy() on a frame only queues the deletion; the pump lets it happen before the
    // next test starts.
    ~ControlsTest() override {
        CColorStatic::SetColorChooser({});
        CFloatingEdit::SetBellForTest(nullptr);
        m_frame->Destroy();
        guitest::Pump(50);
    }

    // Owned by wxWidgets: the frame deletes the panel and the panel its controls, so nothing here
    // is deleted by hand.
    wxFrame* m_frame;
    wxPanel* m_panel;
};

TEST_F(ControlsTest, SwatchesShowNoColourAColourAndTheDisabledFace) {
    auto* none = new CColorStatic(m_panel, 1, wxPoint(20, 20), wxSize(48, 28));
    auto* blue = new CColorStatic(m_panel, 2, wxPoint(90, 20), wxSize(48, 28));
    blue->SetColor(0xFF0000);  // COLORREF blue
    auto* disabled = new CColorStatic(m_panel, 3, wxPoint(160, 20), wxSize(48, 28));
    // Red in this byte order. If the disabled swatch still painted its colour, its centre would
    // differ from the button face checked below.
    disabled->SetColor(0x0000FF);
    disabled->Disable();
    auto* label = new CStaticTextColor(m_panel, 4, "Title", wxPoint(20, 70), wxSize(120, 24));
    label->m_crBack = 0x804000;
    label->m_crText = 0xFFFFFF;
    label->ApplyColors();
    new CImageArea(m_panel, 5, wxPoint(160, 70), wxSize(80, 40));
    m_frame->Show();
    feed::FeedSettings settings;
    feed::SetDefaults(settings, "Arial", "Arial", "");
    testsupport::ScriptedPrompt prompt;
    auto* dialog = new CGParam(m_frame, settings, prompt);
    // The frame is 420 wide at x 0, so 440 clears it.
    dialog->Move(440, 0);
    dialog->Show();
    // The dialog stands beside the frame, so both captures show their window.
    guitest::Pump(500);
    EXPECT_FALSE(guitest::SaveScreenshot(dialog, "feededitor-gparam").empty());
    dialog->Destroy();

    const std::string path = guitest::SaveScreenshot(m_frame, "feededitor-controls");
    ASSERT_FALSE(path.empty());
    wxImage shot(wxString::FromUTF8(path));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(CentreColour(shot, m_frame, blue), wxColour(0, 0, 255));
    EXPECT_TRUE(HasDarkPixel(shot, m_frame, none));  // the "?"
    // Four pixels in from the corner lies inside the border and away from the centred mark, so
    // this samples the bare face of a swatch without a colour.
    const wxPoint corner = none->GetScreenRect().GetPosition() -
                           m_frame->GetScreenRect().GetPosition() + wxPoint(4, 4);
    EXPECT_EQ(wxColour(shot.GetRed(corner.x, corner.y), shot.GetGreen(corner.x, corner.y),
                       shot.GetBlue(corner.x, corner.y)),
              *wxWHITE);
    EXPECT_EQ(CentreColour(shot, m_frame, disabled),
              wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_FALSE(HasDarkPixel(shot, m_frame, disabled));
}

TEST_F(ControlsTest, ColourEventOnlyWhenTheChosenColourIsNew) {
    auto* swatch = new CColorStatic(m_panel, 7, wxPoint(20, 20));
    swatch->SetColor(0x00FF00);
    int picked = 0;
    // The swatch is a child of the panel; command events travel up to the parent, which is why
    // binding here is enough.
    m_panel->Bind(EVT_COLOR_PICKED, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 7);
        ++picked;
    });
    // The chooser reads `answer` and `ok` by reference, so each click below gets a new reply
    // without setting the chooser again.
    wxColour answer(0, 255, 0);
    bool ok = true;
    wxColour customSeen;
    CColorStatic::SetColorChooser([&](wxWindow* owner, wxColourData& data) {
        EXPECT_EQ(owner, swatch);
        customSeen = data.GetCustomColour(0);
        data.SetCustomColour(0, wxColour(1, 2, 3));
        data.SetColour(answer);
        return ok;
    });
    m_frame->Show();
    guitest::Pump(100);
    // ProcessEvent runs the handler before it returns, so the counts can be checked right after a
    // click without pumping.
    const auto click = [&] {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(swatch);
        swatch->GetEventHandler()->ProcessEvent(up);
    };

    click();  // the colour already shown
    EXPECT_EQ(picked, 0);
    answer = wxColour(255, 0, 0);
    click();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(swatch->m_crColor, 0x0000FFu);
    ok = false;  // Cancel
    // Black differs from the red now shown, so the unchanged count comes from the cancel and not
    // from picking the same colour.
    answer = wxColour(0, 0, 0);
    click();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(swatch->m_crColor, 0x0000FFu);
    // Custom colours defined in one chooser are offered by the next, of any
    // swatch.
    auto* other = new CColorStatic(m_panel, 8, wxPoint(90, 20));
    CColorStatic::SetColorChooser([&](wxWindow*, wxColourData& data) {
        customSeen = data.GetCustomColour(0);
        return false;
    });
    wxMouseEvent up(wxEVT_LEFT_UP);
    other->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(customSeen, wxColour(1, 2, 3));
}

TEST_F(ControlsTest, DigitEditTakesOnlyDigits) {
    auto* edit = new CFloatingEdit(m_panel, 9, "", wxPoint(20, 20), wxSize(120, -1));
    CFloatingEdit::SetBellForTest(&CountBeep);
    g_beeps = 0;
    m_frame->Show();
    m_frame->Raise();
    guitest::Pump(300);
    // Simulated keys go to whatever window has the focus, so the frame is shown, raised and pumped
    // before the edit takes it, and pumped again before typing.
    edit->SetFocus();
    guitest::Pump(200);

    wxUIActionSimulator sim;
    sim.Text("1a2");
    guitest::PumpUntil([&] { return edit->GetValue() == "12"; });
    EXPECT_EQ(edit->GetValue(), "12");
    // The refused "a" is the one beep; "1" and "2" go in silently.
    EXPECT_EQ(g_beeps, 1);
    // Two refused characters raise the count from 1 to 3. Backspace is accepted without a beep and
    // turns "12" into "1".
    sim.Text("-.");
    sim.Char(WXK_BACK);
    guitest::PumpUntil([&] { return edit->GetValue() == "1"; });
    EXPECT_EQ(edit->GetValue(), "1");
    EXPECT_EQ(g_beeps, 3);
}

TEST_F(ControlsTest, PositionDialogStoresCorrectedValues) {
    feed::FeedSettings settings;
    feed::SetDefaults(settings, "Arial", "Arial", "");
    testsupport::ScriptedPrompt prompt;
    m_frame->Show();
    auto* dialog = new CGParam(m_frame, settings, prompt);
    dialog->Show();
    EXPECT_TRUE(guitest::PumpUntil([&] {
        return dialog->Field(feed::kPreviewX)->GetValue() == "100" &&
               dialog->Field(feed::kPreviewHeight)->GetValue() == "600";
    }));
    EXPECT_EQ(dialog->Field(feed::kPreviewX)->GetValue(), "100");
    EXPECT_EQ(dialog->Field(feed::kPreviewHeight)->GetValue(), "600");
    EXPECT_EQ(dialog->m_nWidth(), 500);

    // Leaving X with 9000 shows the range prompt and puts in 5000.
    dialog->Field(feed::kPreviewX)->ChangeValue("9000");
    wxFocusEvent leave(wxEVT_KILL_FOCUS, CGParam::IDC_X);
    leave.SetEventObject(dialog->Field(feed::kPreviewX));
    dialog->Field(feed::kPreviewX)->GetEventHandler()->ProcessEvent(leave);
    // The prompt need not appear while the event is processed, so the test pumps until one has
    // been recorded.
    EXPECT_TRUE(guitest::PumpUntil([&] { return !prompt.Asked().empty(); }));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "Please enter an integer between -5000 and 5000.");
    EXPECT_EQ(dialog->Field(feed::kPreviewX)->GetValue(), "5000");

    // OK with a field that holds no integer keeps the dialog open.
    const auto ok = [&] {
        wxCommandEvent click(wxEVT_BUTTON, CGParam::IDC_OK);
        click.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(click);
    };
    dialog->Field(feed::kPreviewY)->ChangeValue("12a");
    ok();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(prompt::TextOf(prompt.Asked().at(1)), "Please enter an integer.");
    // X already shows 5000, but a refused OK stores nothing, not even the fields that are valid.
    EXPECT_EQ(settings.m_strPreviewX, "100");

    // Unlike "12a", an integer out of range does not keep the dialog open: -7000 is stored as
    // -5000. Height 0 is within its range and stays.
    dialog->Field(feed::kPreviewY)->ChangeValue("-7000");
    dialog->Field(feed::kPreviewHeight)->ChangeValue("0");
    ok();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(settings.m_strPreviewX, "5000");
    EXPECT_EQ(settings.m_strPreviewY, "-5000");
    EXPECT_EQ(settings.m_strPreviewWidth, "500");
    EXPECT_EQ(settings.m_strPreviewHeight, "0");
    dialog->Destroy();
}

// LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed first, and all of this
// must come before the translations are loaded.
TEST_F(ControlsTest, PositionDialogSpeaksJapanese) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ASSERT_TRUE(InitProgramTranslations("Newsloom"));
    feed::FeedSettings settings;
    feed::SetDefaults(settings, "Arial", "Arial", "");
    testsupport::ScriptedPrompt prompt;
    auto* dialog = new CGParam(m_frame, settings, prompt);
    EXPECT_EQ(
        dialog->GetTitle().utf8_string(),
        "RSS\xE3\x83\x97\xE3\x83\xAC\xE3\x83\x93\xE3\x83\xA5\xE3\x83\xBC\xE8\xA1\xA8\xE7\xA4\xBA"
        "\xE4\xBD\x8D\xE7\xBD\xAE");
    EXPECT_TRUE(dialog->Field(feed::kPreviewX)->HasFlag(wxTE_RIGHT));
    dialog->Destroy();
    // Translations are global to the process; without this, later tests would see Japanese texts.
    wxTranslations::Set(nullptr);
    ::setenv("LANG", "C.UTF-8", 1);
}

}  // namespace
