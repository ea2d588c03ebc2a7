// The Advanced view's rules without a display.
#include <gtest/gtest.h>

#include "feededitor/ui/advancedrules.h"
#include "tests/feededitor/core/feedtest.h"

namespace {

using namespace newsloom;

// The path is stored at every change, but the name follows only when the extension is a known one
// in any case. After "Sea.jpeg" the two therefore differ: the path is new and the name is still
// "Sea.JPG".
TEST(AdvancedRules, ATypedImagePathTakesItsNameOnlyWithAPictureExtension) {
    feed::FeedSettings s = feedtest::Defaults();
    s.m_strTitleBgImage = "old.png";
    TypeImagePath(s, 1, "/pictures/Sea.JPG");
    EXPECT_EQ(s.m_strTitleBgImagePath, "/pictures/Sea.JPG");
    EXPECT_EQ(s.m_strTitleBgImage, "Sea.JPG");
    TypeImagePath(s, 1, "/pictures/Sea.jpeg");  // still being typed, or not a known picture
    EXPECT_EQ(s.m_strTitleBgImagePath, "/pictures/Sea.jpeg");
    EXPECT_EQ(s.m_strTitleBgImage, "Sea.JPG");
    TypeImagePath(s, 7, "logo.gif");  // any other part is the background
    EXPECT_EQ(s.m_strBodyBgImagePath, "logo.gif");
    EXPECT_EQ(s.m_strBodyBgImage, "logo.gif");
    EXPECT_EQ(s.m_bModified, 1);

    // A chosen file is stored as it is (no doubled slashes) and used.
    ChooseImageFile(s, 2, "/home/u/My Pictures/desc.png");
    EXPECT_EQ(s.m_strDescBgImagePath, "/home/u/My Pictures/desc.png");
    EXPECT_EQ(s.m_strDescBgImage, "desc.png");
    EXPECT_EQ(s.m_bDescBgImage, 1);
}

// The part and the page it shows together choose the field. The position and CSS pages have no
// colour to set, so PickColor returns false there and must leave the settings alone.
TEST(AdvancedRules, AColourGoesWhereThePageShownTakesIt) {
    struct Case {
        int part;
        int page;
        bool stored;
        // A pointer to the member that should receive the colour; null marks a case where nothing
        // is stored.
        std::string feed::FeedSettings::*field;
    } cases[] = {
        {1, kFontPage, true, &feed::FeedSettings::m_strTitleFontColor},
        {1, kBackgroundPage, true, &feed::FeedSettings::m_strTitleBgColor},
        {2, kPositionPage, false, nullptr},
        {2, kCssPage, false, nullptr},
        {2, kFontPage, true, &feed::FeedSettings::m_strDescFontColor},
        {2, kBackgroundPage, true, &feed::FeedSettings::m_strDescBgColor},
        {3, kBodyCssPage, true, &feed::FeedSettings::m_strBodyBgColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << "/" << c.page);
        feed::FeedSettings s = feedtest::Defaults();
        const feed::FeedSettings before = s;
        *PartOf(s, c.part).page = c.page;
        EXPECT_EQ(PickColor(s, c.part, "#123456"), c.stored);
        if (c.field) {
            EXPECT_EQ(s.*c.field, "#123456");
        } else {
            // Both refused cases use part 2, so the description's two colours and the modified
            // flag are what a wrong store would change.
            EXPECT_EQ(s.m_bModified, before.m_bModified);
            EXPECT_EQ(s.m_strDescFontColor, before.m_strDescFontColor);
            EXPECT_EQ(s.m_strDescBgColor, before.m_strDescBgColor);
        }
    }
}

// The rows and the texts do not map one to one. A row outside the list gives an empty text, and an
// unknown text gives a fixed row, so reading "justify" and writing it back would turn it into
// "right".
TEST(AdvancedRules, PositionsAndFontsReadAndWriteTheirTexts) {
    EXPECT_EQ(HorizontalText(0), "Center");
    EXPECT_EQ(HorizontalText(1), "left");
    EXPECT_EQ(HorizontalText(2), "right");
    EXPECT_EQ(HorizontalText(-1), "");
    EXPECT_EQ(VerticalText(1), "Middle");
    EXPECT_EQ(HorizontalRow("LEFT"), 1);
    EXPECT_EQ(HorizontalRow("center"), 0);
    EXPECT_EQ(HorizontalRow("justify"), 2);  // anything else shows Right
    EXPECT_EQ(VerticalRow("top"), 2);
    EXPECT_EQ(VerticalRow("middle"), 1);
    EXPECT_EQ(VerticalRow("baseline"), 0);  // and Bottom

    EXPECT_EQ(FontPageText("Arial", "15", "Bold", "none"), " Arial, 15pt,Bold");
    // The weight is compared with case and the style without: "bold" is not taken as bold, but
    // "ITALIC" is italic.
    EXPECT_EQ(FontPageText("Arial", "15", "bold", "ITALIC"), " Arial, 15pt,Italic");

    feed::FeedSettings s = feedtest::Defaults();
    // One call stores face, size, weight and style and returns the label for them. An attribute
    // that is off is stored as "none", not as an empty text.
    EXPECT_EQ(ApplyChosenFont(s, 1, "Verdana", 14, true, false), "Verdana, 14pt, Bold");
    EXPECT_EQ(s.m_strTitleFontFace, "Verdana");
    EXPECT_EQ(s.m_strTitleFontSize, "14");
    EXPECT_EQ(s.m_strTitleFontWeight, "Bold");
    EXPECT_EQ(s.m_strTitleFontStyle, "none");
    // An empty face name keeps the face already stored, while size, weight and style are still
    // replaced.
    EXPECT_EQ(ApplyChosenFont(s, 2, "", 9, false, true), s.m_strDescFontFace + ", 9pt, Italic");
    EXPECT_EQ(s.m_strDescFontWeight, "none");
    EXPECT_EQ(s.m_strDescFontStyle, "italic");
    // "Bold" and "Italic" of the labels are the catalog's; the settings keep
    // the English words.
    const feed::Translate japanese = [](const char* english) {
        return std::string(english) == "Bold" ? "太字" : "斜体";
    };
    EXPECT_EQ(FontPageText("Arial", "15", "Bold", "italic", japanese), " Arial, 15pt,太字,斜体");
    EXPECT_EQ(ApplyChosenFont(s, 1, "Verdana", 14, true, true, japanese),
              "Verdana, 14pt, 太字, 斜体");
    // The label above was translated, yet the stored words must stay the English ones that the
    // comparisons in FontPageText look for.
    EXPECT_EQ(s.m_strTitleFontWeight, "Bold");
    EXPECT_EQ(s.m_strTitleFontStyle, "italic");
}

TEST(AdvancedRules, StyleTextsLoseLineBreaksAndTheirMarks) {
    feed::FeedSettings s = feedtest::Defaults();
    // CR, LF and tab are removed without a space in their place, so "red;\r\n\tbackground" becomes
    // "red;background". The space after each colon stays.
    StoreCss(s, 3, "color: red;\r\n\tbackground: blue;\n");
    EXPECT_EQ(s.m_strBodyCss, "color: red;background: blue;");
    EXPECT_EQ(s.m_strBodyCssText, s.m_strBodyCss);
    const feed::FeedSettings before = s;
    // Part 0 is no part of the item. Unlike TypeImagePath, which takes an unknown part as the
    // background, StoreCss then changes nothing.
    StoreCss(s, 0, "ignored");
    EXPECT_EQ(s.m_strBodyCss, before.m_strBodyCss);
    EXPECT_EQ(s.m_strTitleCss, before.m_strTitleCss);
    // The <css> marks that BuildConfigFields puts round a style text are taken off along with the
    // line breaks.
    EXPECT_EQ(NormalisedCss("<css>color:red;\r\nfont-size:9px;</css>"), "color:red;font-size:9px;");

    // The choice goes into the advanced effect and the common effect alike, so the two stay equal.
    ChooseAdvancedEffect(s, 0);
    EXPECT_EQ(s.m_strAdvEffect, "0");
    EXPECT_EQ(s.m_strEffect, "0");
}

}  // namespace
