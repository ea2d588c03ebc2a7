/*
 * Checks the rules behind the controls without opening a window: swatch look, picked colours,
 * accepted characters, integer parsing and the form of the position dialog. The form is opened
 * from FeedSettings and keeps a text and a number per field; LeaveField and Confirm parse the
 * texts, ask through the prompt and correct them, and a successful Confirm writes the settings.
 */
#include <gtest/gtest.h>

#include "feededitor/core/controlrules.h"
#include "feedtest.h"
#include "tests/support/scriptedprompt.h"

namespace {

using feed::CGParamForm;
using feedtest::Defaults;

TEST(ControlRules, SwatchLookAndColourNews) {
    EXPECT_EQ(feed::SwatchLookFor(true, feed::kNoColor), feed::SwatchLook::kQuestionMark);
    // Black is 0 and still a real colour, distinct from kNoColor. When disabled, the colour plays
    // no part.
    EXPECT_EQ(feed::SwatchLookFor(true, 0x000000), feed::SwatchLook::kColor);
    EXPECT_EQ(feed::SwatchLookFor(false, 0x123456), feed::SwatchLook::kButtonFace);
    EXPECT_EQ(feed::SwatchLookFor(false, feed::kNoColor), feed::SwatchLook::kButtonFace);

    feed::ColorRef shown = feed::kNoColor;
    // Stores the new colour and returns whether it differs from the one shown; the repeat below
    // therefore returns false.
    EXPECT_TRUE(feed::TakePickedColor(shown, 0x0000FF));
    EXPECT_EQ(shown, 0x0000FFu);
    EXPECT_FALSE(feed::TakePickedColor(shown, 0x0000FF));
}

TEST(ControlRules, DigitEditTakesDigitsAndBackspace) {
    for (int c : {int('0'), int('5'), int('9'), 8}) {
        EXPECT_TRUE(feed::IsDigitEditChar(c)) << c;
    }
    for (int c : {int('-'), int('.'), int('a'), int(' '), int('+'), int(':'), 0x0661}) {
        EXPECT_FALSE(feed::IsDigitEditChar(c)) << c;
    }
}

// The whole text has to be one integer. Blanks around it and a sign are fine; a number too large
// for int is refused, not cut to the limit.
TEST(ControlRules, DialogIntegers) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"100", true, 100}, {"-7000", true, -7000}, {" 42 ", true, 42},
        {"+5", true, 5},    {"12a", false, 0},      {"", false, 0},
        {"-", false, 0},    {"1 2", false, 0},      {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(feed::ParseDialogInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(PreviewPositionForm, EnterWithTheDefaultsStoresTheSameTexts) {
    feed::FeedSettings s = Defaults();
    CGParamForm form;
    form.Open(s);
    // X and Y are still 0 here although their texts hold 100; Confirm parses the texts, so 100 is
    // what gets stored.
    EXPECT_EQ(form.values, (std::array<int, 4>{0, 0, 500, 600}));
    testsupport::ScriptedPrompt prompt;
    ASSERT_TRUE(form.Confirm(s, prompt));
    EXPECT_EQ(s.m_strPreviewX, "100");
    EXPECT_EQ(s.m_strPreviewY, "100");
    EXPECT_EQ(s.m_strPreviewWidth, "500");
    EXPECT_EQ(s.m_strPreviewHeight, "600");
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST(PreviewPositionForm, LeavingAFieldCorrectsItIntoItsRange) {
    feed::FeedSettings s = Defaults();
    CGParamForm form;
    form.Open(s);
    form.texts[feed::kPreviewX] = "9000";
    testsupport::ScriptedPrompt prompt;
    form.LeaveField(feed::kPreviewX, prompt);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].stringId, 0xF112);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "Please enter an integer between -5000 and 5000.");
    EXPECT_EQ(form.texts[feed::kPreviewX], "5000");

    form.texts[feed::kPreviewWidth] = "0";
    form.LeaveField(feed::kPreviewWidth, prompt);
    // The count stays at 1 because 0 is the lowest width allowed.
    EXPECT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(form.texts[feed::kPreviewWidth], "0");

    // A field without an integer keeps it and the later fields at their last
    // values; the field left is still corrected.
    form.texts[feed::kPreviewY] = "12a";
    form.texts[feed::kPreviewHeight] = "-3";
    // Parsing runs in field order and stops at Y, so Y keeps 100 and height keeps 600; the "-3" is
    // never read. The range check then sees 600 and asks nothing, and all texts are rewritten from
    // the numbers.
    form.LeaveField(feed::kPreviewHeight, prompt);
    ASSERT_EQ(prompt.Asked().size(), 2u);
    EXPECT_EQ(prompt.Asked()[1].stringId, 0xF110);
    EXPECT_EQ(form.texts, (std::array<std::string, 4>{"5000", "100", "0", "600"}));
}

TEST(PreviewPositionForm, ConfirmCorrectsEveryFieldOrStaysOpen) {
    feed::FeedSettings s = Defaults();
    CGParamForm form;
    form.Open(s);
    // X and width are out of range and each cause a prompt. Y and height sit exactly on a limit,
    // which counts as inside.
    form.texts = {"-7000", "5000", "9999", "0"};
    testsupport::ScriptedPrompt prompt;
    ASSERT_TRUE(form.Confirm(s, prompt));
    EXPECT_EQ(prompt::TextOf(prompt.Asked().at(0)),
              "Please enter an integer between -5000 and 5000.");
    EXPECT_EQ(prompt::TextOf(prompt.Asked().at(1)), "Please enter an integer between 0 and 5000.");
    EXPECT_EQ(s.m_strPreviewX, "-5000");
    EXPECT_EQ(s.m_strPreviewY, "5000");
    EXPECT_EQ(s.m_strPreviewWidth, "5000");
    EXPECT_EQ(s.m_strPreviewHeight, "0");

    form.texts[feed::kPreviewX] = "12a";
    testsupport::ScriptedPrompt second;
    EXPECT_FALSE(form.Confirm(s, second));
    ASSERT_EQ(second.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(second.Asked()[0]), "Please enter an integer.");
    EXPECT_EQ(s.m_strPreviewX, "-5000");
    // Confirm leaves the bad text for the user to mend, where LeaveField puts the last number
    // back.
    EXPECT_EQ(form.texts[feed::kPreviewX], "12a");
}

}  // namespace
