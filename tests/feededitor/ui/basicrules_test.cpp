// The Basic view's rules without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "feededitor/ui/basicrules.h"
#include "tests/feededitor/core/feedtest.h"

namespace {

using namespace newsloom;

TEST(BasicRules, OpeningTheViewMarksTheItemOnlyWhenItHasAUrl) {
    feed::FeedSettings s = feedtest::Defaults();
    // The flag starts at 1 so that the 0 expected below can only come from OpenBasicView, which
    // clears it when there is no URL.
    s.m_bModified = 1;
    // An interval of "0" is replaced when the view opens, by 10 for switching and 15 for
    // reception.
    s.m_strSwitchInterval = "0";
    s.m_strReceptionInterval = "0";
    s.m_bAdvanced = 1;
    OpenBasicView(s);
    EXPECT_EQ(s.m_bModified, 0);
    EXPECT_EQ(s.m_strSwitchInterval, "10");
    EXPECT_EQ(s.m_strReceptionInterval, "15");
    EXPECT_EQ(s.m_bAdvanced, 0);
    // With a URL the same call sets the flag instead, and copies the URL to the basic and the
    // advanced field.
    s.m_strFeedUrl = "http://x/feed";
    OpenBasicView(s);
    EXPECT_EQ(s.m_bModified, 1);
    EXPECT_EQ(s.m_strBasicUrl, "http://x/feed");
    EXPECT_EQ(s.m_strAdvUrl, "http://x/feed");
}

TEST(BasicRules, IntervalTextsAreCorrectedIntoOneToSixty) {
    // The corrected text is empty whenever no prompt is due, so it must be used only if prompt is
    // true.
    struct Case {
        const char* text;
        bool prompt;
        const char* corrected;
    } cases[] = {{"", true, "12"},  {"0", true, "1"}, {"-3", true, "1"}, {"75", true, "60"},
                 {"60", false, ""}, {"1", false, ""}, {"7x", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The second argument is the fallback for an emptied field: "" gives "12". Numbers out of
        // range go to the nearer limit instead, -3 to 1 and 75 to 60. "7x" passes without a
        // prompt.
        IntervalCheck check = CheckInterval(c.text, "12");
        EXPECT_EQ(check.prompt, c.prompt);
        EXPECT_EQ(check.correctedText, c.corrected);
    }
}

TEST(BasicRules, TheSetUpsOwnIntervalChangesMarkNothing) {
    feed::FeedSettings s = feedtest::Defaults();
    s.m_strSwitchInterval = "10";
    s.m_strReceptionInterval = "15";
    s.m_bModified = 0;
    // Each edit object counts the changes it has seen, so it must live as long as its field. A new
    // object would swallow the user's first changes again.
    IntervalEdit switching = SwitchIntervalEdit();
    IntervalEdit reception = ReceptionIntervalEdit();
    // Two quiet changes for the switching edit, one for the reception edit.
    EXPECT_FALSE(switching.OnText(s, "").prompt);
    EXPECT_FALSE(switching.OnText(s, "99").prompt);
    EXPECT_FALSE(reception.OnText(s, "").prompt);
    EXPECT_EQ(s.m_bModified, 0);
    EXPECT_EQ(s.m_strSwitchInterval, "10");

    // The third change is the first one that counts for the switching edit: it marks the item and
    // asks for 60 in place of 75.
    IntervalCheck typed = switching.OnText(s, "75");
    EXPECT_TRUE(typed.prompt);
    EXPECT_EQ(typed.correctedText, "60");
    EXPECT_EQ(s.m_bModified, 1);
    switching.OnText(s, typed.correctedText);  // the corrected text comes back as a change
    EXPECT_EQ(s.m_strSwitchInterval, "60");
    // The reception edit has used up its single quiet change, so the same empty text now prompts.
    // It offers the stored 15, which stays in the settings.
    IntervalCheck emptied = reception.OnText(s, "");
    EXPECT_TRUE(emptied.prompt);
    EXPECT_EQ(emptied.correctedText, "15");
    EXPECT_EQ(s.m_strReceptionInterval, "15");
}

TEST(BasicRules, EffectNoneStoresZeroAndDisablesTheLength) {
    feed::FeedSettings s = feedtest::Defaults();
    // The return value tells whether the effect's length can be set: false for row 0, true for a
    // real effect. The row is stored as text in both effect fields.
    EXPECT_FALSE(ChooseEffect(s, 0));
    EXPECT_EQ(s.m_strEffect, "0");
    EXPECT_EQ(s.m_strAdvEffect, "0");
    EXPECT_TRUE(ChooseEffect(s, 1));
    EXPECT_EQ(s.m_strEffect, "1");
    // The list holds effects only and has no entry for "none" at its front, although row 0 of
    // ChooseEffect means none.
    EXPECT_EQ(EffectNames()[0], "Barn");
    EXPECT_EQ(EffectNames().size(), 15u);
}

TEST(BasicRules, FontSummaries) {
    EXPECT_EQ(FontSummary("Arial", 15, true, false), " Arial, 15pt, Bold");
    feed::FeedSettings s = feedtest::Defaults();
    s.m_strTitleFontFace = "Sans";
    s.m_strTitleFontSize = "20";
    // The title's weight and style are compared without case, so "NONE" adds no Bold and "Italic"
    // counts as italic.
    s.m_strTitleFontWeight = "NONE";
    s.m_strTitleFontStyle = "Italic";
    EXPECT_EQ(TitleFontSummary(s), " Sans, 20pt, Italic");
    s.m_strDescFontWeight = "None";  // the description's weight is compared with case
    s.m_strDescFontStyle = "none";
    // "None" differs from "none" and therefore counts as bold, so the summary does contain ",
    // Bold".
    EXPECT_EQ(DescFontSummary(s).find(", Bold") != std::string::npos, true);
    // "Bold" and "Italic" are the catalog's.
    const feed::Translate japanese = [](const char* english) {
        return std::string(english) == "Bold" ? "太字" : "斜体";
    };
    EXPECT_EQ(FontSummary("Arial", 15, true, true, japanese), " Arial, 15pt, 太字, 斜体");
    EXPECT_EQ(TitleFontSummary(s, japanese), " Sans, 20pt, 斜体");
}

TEST(BasicRules, ThumbnailsAreThePlainVisiblePictures) {
    testsupport::TempFolder folder;
    for (const char* name : {"Ocean.jpg", "Forest.PNG", "notes.txt", ".Old.bmp"}) {
        testsupport::WriteFile(folder / name, "x");
    }
    // A folder with a picture's extension must be left out too, like the text file and the hidden
    // picture above.
    std::filesystem::create_directories(folder / "Dir.png");
    // The old entry shows that a successful call replaces the list and does not add to it.
    std::vector<std::string> files{"kept"};
    ASSERT_TRUE(GetImageFileNames(folder.Path(), files));
    // A directory is read in no fixed order. The theme indexes below also rely on this sorting:
    // Forest is 0 and Ocean is 1.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Forest.PNG", "Ocean.jpg"}));

    testsupport::TempFolder empty;
    EXPECT_FALSE(GetImageFileNames(empty.Path(), files));
    EXPECT_EQ(files.size(), 2u);  // unchanged

    // Themes are found by name without extension. An unknown name gives the size of the list, here
    // 2, which is not a valid index; an empty name gives the first theme.
    EXPECT_EQ(ThemeIndex(files, "Ocean"), 1u);
    EXPECT_EQ(ThemeIndex(files, "Desert"), 2u);
    EXPECT_EQ(ThemeIndex(files, ""), 0u);
    // Stepping stops at either end and does not wrap: back from 0 stays 0, and forward from 1 of 2
    // stays 1.
    EXPECT_EQ(StepTheme(0, false, 2), 0u);
    EXPECT_EQ(StepTheme(1, true, 2), 1u);
    EXPECT_EQ(StepTheme(0, true, 2), 1u);
}

}  // namespace
