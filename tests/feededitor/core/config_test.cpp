/*
 * Checks how an item's settings become a config file and come back. BuildConfigText turns
 * FeedSettings into a URL line, a line of comma-separated fields and, for some writers, three
 * image lines; EncodeConfigFile makes the UTF-16 bytes; ReadConfigFile splits them again and
 * ApplyConfigFile puts the fields into an item. The four ConfigWriter values differ in field
 * count, image lines and the way they fill single fields, so most expectations are given per
 * writer. The last part covers which theme, file and entry names are accepted.
 */
#include <gtest/gtest.h>

#include "feedshared/feedconfig.h"
#include "feedshared/feedtext.h"
#include "feedtest.h"

namespace {

using feed::ConfigWriter;
using feedtest::ConfigBytes;
using feedtest::Defaults;

// An Advanced item with all three images and style texts of its own.
feed::FeedSettings AdvancedItem() {
    feed::FeedSettings s = Defaults();
    s.m_strFeedUrl = "http://example.com/rss";
    s.m_strThemeName = "Dots";
    s.m_bAdvanced = 1;
    // Kept apart from m_strEffect. For an Advanced item this is the value that ends up in field
    // 27, the 5 in the Basic view test below.
    s.m_strAdvEffect = "5";
    s.m_nSelectedPart = 3;
    // The selected part goes to field 29 and the three kinds to fields 31 to 33, in the order
    // title, description, body.
    s.m_nTitleBgKind = 3;
    s.m_nDescBgKind = 1;
    s.m_nBodyBgKind = 1;
    s.m_bTitleBgImage = 1;
    s.m_strTitleBgImage = "title.png";
    s.m_strTitleBgImagePath = "/pics/title.png";
    // The flag decides, not the name: with 0 here the second image line is written as "0" although
    // old.png is still set.
    s.m_bDescBgImage = 0;
    s.m_strDescBgImage = "old.png";
    s.m_bBodyBgImage = 1;
    s.m_strBodyBgImage = "page.png";
    s.m_strBodyBgImagePath = "/pics/page.png";
    // Mixed case on purpose: it shows which writers lower the case (#abcdef) and which keep it
    // (#ABCDEF).
    s.m_strBodyCssText = "Background-Color:#ABCDEF;";
    // The comma inside the font list would split this field in two if the reader did not join
    // style texts again.
    s.m_strTitleCssText = "color:red;font-family:Arial, Helvetica;";
    return s;
}

// Field 30 is picked out of the page's style text differently by each writer. The Basic view takes
// what stands between the first and second colon, drops the semicolon and keeps the case, so
// "color:red; background:blue" gives "red background". The others look for a background property
// and lower its value. For an Advanced item the frame accepts background-color alone. A value also
// ends at the next colon, hence "url(http".
TEST(ConfigFile, PageBackgroundFieldOfEachWriter) {
    const std::string bgFirst = "Background:URL(x);background-color:#FFF";
    const std::string blankFirst = "color:red; background:blue";
    const struct {
        std::string css;
        ConfigWriter writer;
        bool advanced;
        const char* field30;
    } cases[] = {
        {bgFirst, ConfigWriter::kFrame, false, "url(x)"},
        {bgFirst, ConfigWriter::kFrame, true, "#fff"},
        {bgFirst, ConfigWriter::kPreview, false, "url(x)"},
        {bgFirst, ConfigWriter::kPreview, true, "url(x)"},
        {bgFirst, ConfigWriter::kAdvancedView, true, "url(x)"},
        {bgFirst, ConfigWriter::kBasicView, false, "URL(x)background-color"},
        {blankFirst, ConfigWriter::kFrame, false, "none"},
        {blankFirst, ConfigWriter::kAdvancedView, true, "none"},
        {blankFirst, ConfigWriter::kBasicView, false, "red background"},
        {"background-color: #336699;", ConfigWriter::kBasicView, false, "#336699"},
        {"bgcolor: Navy", ConfigWriter::kPreview, false, "navy"},
        {"bgcolor: Navy", ConfigWriter::kFrame, true, "none"},
        {"background:url(http://x/y.png)", ConfigWriter::kAdvancedView, true, "url(http"},
        {"color:red", ConfigWriter::kFrame, false, "none"},
        {"color:red", ConfigWriter::kBasicView, false, "red"},
        {"", ConfigWriter::kBasicView, false, "none"},
        {"", ConfigWriter::kAdvancedView, true, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feed::PageBackgroundField(c.css, c.writer, c.advanced), c.field30)
            << c.css << " writer " << int(c.writer) << " advanced " << c.advanced;
    }
}

TEST(ConfigFile, BasicItemOfTheFrameIsTwoLinesOfExactBytes) {
    feed::FeedSettings s = Defaults();
    s.m_strFeedUrl = "http://u/rss";
    s.m_strThemeName = "Plain";
    // 37 fields, numbered from 0. Field 26 is the Advanced mark, here 0; fields 31 to 36 are -1
    // because a Basic item has no kinds or image flags to store.
    const std::string line2 =
        "1,3,Plain,#ffe5bd,#,#c0893c,#ebbe7f,Arial,15,#FFFF00,Bold,Arial,12,#800000,Bold,10,none,"
        "none,15,<css></css>,<css></css>,<css></"
        "css>,center,middle,center,middle,0,1,2,1,none,-1,-1,"
        "-1,-1,-1,-1";
    const std::string bytes =
        feed::EncodeConfigFile(feed::BuildConfigText(s, ConfigWriter::kFrame));
    // Each line carries its own U+FEFF. The URL line ends in LF alone, the field line in CR LF.
    EXPECT_EQ(bytes,
              feed::Utf8ToUtf16Le("\xEF\xBB\xBFhttp://u/rss\n\xEF\xBB\xBF" + line2 + "\r\n"));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
}

TEST(ConfigFile, BasicViewLineEndsAfterField33) {
    feed::FeedSettings s = Defaults();
    const feed::ConfigText text = feed::BuildConfigText(s, ConfigWriter::kBasicView);
    // Fields 26 to 33: Advanced mark 0, effect 1, duration 2, then -1 for the selected part, no
    // page background and -1 for the three kinds. The image flags, fields 34 to 36, are left out
    // by this writer.
    const std::string end = ",0,1,2,-1,none,-1,-1,-1";
    EXPECT_EQ(text.line2.substr(text.line2.size() - end.size()), end);
    EXPECT_TRUE(text.imageLines.empty());
}

// Every writer's file reads back as the fields it wrote, whatever the mode.
TEST(ConfigFile, EachWriterReadsBackFieldForField) {
    // The preview writes image lines even for a Basic item, the frame does not. Where the tail is
    // filled, its last three values are the image flags: 1,0,1 for title, description and body.
    const struct {
        ConfigWriter writer;
        bool advanced;
        size_t fields;
        std::vector<std::string> imageLines;
        const char* tail;  // fields 29 to the end
    } cases[] = {
        {ConfigWriter::kFrame, false, 37, {}, "3,#abcdef,-1,-1,-1,-1,-1,-1"},
        {ConfigWriter::kFrame, true, 37, {"title.png", "0", "page.png"}, "3,#abcdef,3,1,1,1,0,1"},
        {ConfigWriter::kPreview,
         false,
         37,
         {"title.png", "0", "page.png"},
         "-1,#abcdef,-1,-1,-1,-1,-1,-1"},
        {ConfigWriter::kPreview, true, 37, {"title.png", "0", "page.png"}, "3,#abcdef,3,1,1,1,0,1"},
        {ConfigWriter::kAdvancedView,
         true,
         37,
         {"title.png", "0", "page.png"},
         "3,#abcdef,3,1,1,1,0,1"},
        {ConfigWriter::kBasicView, false, 34, {}, "-1,#ABCDEF,-1,-1,-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("writer " + std::to_string(int(c.writer)) + " advanced " +
                     std::to_string(c.advanced));
        feed::FeedSettings s = AdvancedItem();
        // Only the mark changes; kinds, images and selected part stay set. The -1 values in the
        // Basic rows therefore come from the writer and not from empty settings.
        s.m_bAdvanced = c.advanced ? 1 : 0;
        const feed::ConfigText text = feed::BuildConfigText(s, c.writer);
        EXPECT_EQ(text.imageLines, c.imageLines);

        feed::ConfigFile read;
        ASSERT_TRUE(feed::ReadConfigFile(feed::EncodeConfigFile(text), read));
        EXPECT_EQ(read.url, "http://example.com/rss");
        std::vector<std::string> written = feed::SplitConfigFields(text.line2);
        // Both sizes must hold before the loop indexes the two lists by the same number.
        ASSERT_EQ(written.size(), c.fields);
        ASSERT_EQ(read.fields.size(), c.fields);
        for (size_t i = 0; i < c.fields; ++i) {
            // Lines 3 and 5 stand in for fields 5 and 3 of an Advanced file.
            std::string expected = written[i];
            if (read.fields[feed::kFieldAdvanced] == "1" && i == feed::kFieldTitleBg) {
                expected = "title.png";
            } else if (read.fields[feed::kFieldAdvanced] == "1" && i == feed::kFieldBodyBg) {
                expected = "page.png";
            }
            EXPECT_EQ(read.fields[i], expected) << "field " << i;
        }
        std::string tail;
        for (size_t i = feed::kFieldSelectedPart; i < c.fields; ++i) {
            tail += (tail.empty() ? "" : ",") + read.fields[i];
        }
        EXPECT_EQ(tail, c.tail);
        // Comes back as one field in spite of its comma, with the css markers still around it.
        EXPECT_EQ(read.fields[feed::kFieldTitleCss],
                  "<css>color:red;font-family:Arial, Helvetica;</css>");
    }
}

TEST(ConfigFile, BasicViewWritesTheKindsOfAnAdvancedItem) {
    // The Basic view clears the Advanced mark when it opens, so this file is
    // never written in practice: its field 26 asks for lines 3-5 that the
    // Basic view never writes, and readers refuse it.
    feed::FeedSettings s = AdvancedItem();
    const feed::ConfigText text = feed::BuildConfigText(s, ConfigWriter::kBasicView);
    // Fields 26 to 33 again. With the mark at 1 the writer puts in the real part 3 and kinds
    // 3,1,1, where it writes -1 for the same item with the mark at 0.
    const std::string end = ",1,5,2,3,#ABCDEF,3,1,1";
    EXPECT_EQ(text.line2.substr(text.line2.size() - end.size()), end);
    feed::ConfigFile read;
    EXPECT_FALSE(feed::ReadConfigFile(feed::EncodeConfigFile(text), read));
}

// `open` tells that the line ended inside a style text, so the text goes on in the next line.
// Empty pieces count as fields: "a," gives two and an empty line gives one.
TEST(ConfigFile, SplitKeepsEmptyFieldsAndJoinsStyleTexts) {
    const struct {
        const char* line;
        std::vector<std::string> fields;
        bool open;
    } cases[] = {
        {"1,3,,#ffe5bd", {"1", "3", "", "#ffe5bd"}, false},
        {"a,<css>x:1,y:2</css>,b", {"a", "<css>x:1,y:2</css>", "b"}, false},
        {"a,<css>x,,y</css>,,b", {"a", "<css>x,,y</css>", "", "b"}, false},
        {"<css></css>,<css>a</css>", {"<css></css>", "<css>a</css>"}, false},
        {"a,<css>x:1,y", {"a", "<css>x:1,y"}, true},
        {"a,<css>x", {"a", "<css>x"}, true},
        // A closing marker anywhere in the piece ends the style text.
        {"a</css><css>x,b", {"a</css><css>x", "b"}, false},
        {"<css>a,b</css><css>c,d", {"<css>a,b</css><css>c", "d"}, false},
        {"a,", {"a", ""}, false},
        {"", {""}, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // it unset.
        bool open = !c.open;
        EXPECT_EQ(feed::SplitConfigFields(c.line, &open), c.fields) << c.line;
        EXPECT_EQ(open, c.open) << c.line;
    }
}

TEST(ConfigFile, StyleTextWithLineBreaksReadsBackWhole) {
    feed::FeedSettings s = AdvancedItem();
    // One CR LF and one bare LF. The reader joins the pieces with CR LF, so the bare LF comes back
    // as CR LF as well.
    s.m_strDescCssText = "color:blue\r\n;font-size:9px\nfont-weight:bold";
    feed::ConfigFile read;
    ASSERT_TRUE(feed::ReadConfigFile(
        feed::EncodeConfigFile(feed::BuildConfigText(s, ConfigWriter::kFrame)), read));
    ASSERT_EQ(read.fields.size(), 37u);
    EXPECT_EQ(read.fields[feed::kFieldDescCss],
              "<css>color:blue\r\n;font-size:9px\r\nfont-weight:bold</css>");
    EXPECT_EQ(read.fields[feed::kFieldTitleBg], "title.png");
}

TEST(ConfigFile, ReaderNeedsItsLinesAndAppliesImageLines) {
    // Field 26 is 1, so three image lines have to follow. The "x" fields are filler that the
    // reader passes through unchecked.
    const std::string line2 =
        "1,3,T,#111111,#,#222222,#333333,x,x,x,x,x,x,x,x,x,x,x,x,"
        "<css></css>,<css></css>,<css></css>,x,x,x,x,1,1,2,1,none,2,2,0,1,1,1";
    feed::ConfigFile read;
    // Three refusals: no field line at all, two image lines where three are needed, and an empty
    // file.
    EXPECT_FALSE(feed::ReadConfigFile(feed::Utf8ToUtf16Le("\xEF\xBB\xBFurl only\n"), read));
    EXPECT_FALSE(feed::ReadConfigFile(ConfigBytes("u", line2, {"a.png", "0"}), read));
    EXPECT_FALSE(feed::ReadConfigFile("", read));

    ASSERT_TRUE(feed::ReadConfigFile(ConfigBytes("u", line2, {"0", "d.png", "B.PNG"}), read));
    EXPECT_EQ(read.fields[feed::kFieldTitleBg], "#222222");  // line 3 "0" keeps field 5
    EXPECT_EQ(read.fields[feed::kFieldDescBg], "d.png");
    EXPECT_EQ(read.fields[feed::kFieldBodyBg], "B.PNG");

    // A file written with plain LF line ends and no U+FEFF reads alike.
    ASSERT_TRUE(feed::ReadConfigFile(feed::Utf8ToUtf16Le("u\n" + line2 + "\nT.png\n0\n0\n"), read));
    EXPECT_EQ(read.fields[feed::kFieldTitleBg], "T.png");
}

// Three rules of different width. A theme name may be blank or empty but not "..". A plain name is
// one path part without separators or colon. An entry name may have several parts split by either
// slash.
TEST(ConfigFile, NamesThatMayBecomePaths) {
    EXPECT_TRUE(feed::IsAcceptableThemeName(" "));
    EXPECT_TRUE(feed::IsAcceptableThemeName(""));
    EXPECT_FALSE(feed::IsAcceptableThemeName(".."));
    for (const char* good : {"a.png", "Ocean", "a..b", ".hidden", "\xE6\xB5\xB7"}) {
        EXPECT_TRUE(feed::IsPlainName(good)) << good;
    }
    // Built with an explicit length so that the zero byte stays inside; as a C string it would end
    // after "a", which is a good name.
    for (std::string bad : std::vector<std::string>{"", " ", ".", "..", "a/b", "a\\b", "C:x",
                                                    std::string("a\0b", 3)}) {
        EXPECT_FALSE(feed::IsPlainName(bad)) << bad;
    }
    // Dots matter only when they are a whole part, so "a..b" passes. One trailing slash is
    // accepted.
    for (const char* good :
         {"config.txt", "Dots\\Css\\style.css", "Dots/Images/", "a..b/c", "./x"}) {
        EXPECT_TRUE(feed::IsSafeEntryName(good)) << good;
    }
    // A ".." part is refused even where the path would stay inside its folder, as in "a\..\x".
    // Empty parts, a leading separator and a drive colon are refused too.
    for (std::string bad :
         std::vector<std::string>{"", "../x", "a/../../b", "a\\..\\x", "/abs", "\\abs", "C:x",
                                  "a//b", "a//", "..", std::string("a\0b", 3)}) {
        EXPECT_FALSE(feed::IsSafeEntryName(bad)) << bad;
    }
}

TEST(ConfigFile, ApplyTakesTheHashRuleAndKeepsTheItemOnAShortLine) {
    feed::FeedSettings s = AdvancedItem();
    feed::FeedSettings before = s;
    // 34 fields, 0 to 33, which is the least ApplyConfigFile takes; the image flags after them may
    // be missing.
    const std::string line2 =
        "1,4,Plain,#010101,feed.png,T.png,#030303,F1,11,#0a0a0a,none,F2,12,#0b0b0b,Bold,20,italic,"
        "none,30,<css>A:1</css>,<css>B:2</css>,<css>C:3</"
        "css>,left,top,right,bottom,0,9,4,2,none,-1,"
        "1,-1";
    feed::ConfigFile read;
    ASSERT_TRUE(feed::ReadConfigFile(ConfigBytes("http://n", line2 + ",1"), read));
    read.fields.resize(33);  // fields 0 to 32: one short
    EXPECT_FALSE(feed::ApplyConfigFile(s, read, "/unpack"));
    // The length is checked before anything is stored, so a refused file leaves the item as it
    // was.
    EXPECT_EQ(s.m_strFeedUrl, before.m_strFeedUrl);
    EXPECT_EQ(s.m_strItemCount, before.m_strItemCount);

    ASSERT_TRUE(feed::ReadConfigFile(ConfigBytes("http://n", line2), read));
    ASSERT_TRUE(feed::ApplyConfigFile(s, read, "/unpack"));
    EXPECT_EQ(s.m_strFeedUrl, "http://n");
    EXPECT_EQ(s.m_strBasicUrl, "http://n");
    EXPECT_EQ(s.m_bAdvanced, 0);
    EXPECT_EQ(s.m_strItemCount, "4");
    EXPECT_EQ(s.m_strThemeName, "Plain");
    EXPECT_EQ(s.m_bThemeSet, 1);
    // The hash rule: a value starting with "#" is a colour and clears the image flag, which was 1
    // before; any other value here, such as feed.png, is an image name and sets it.
    EXPECT_EQ(s.m_bBodyBgImage, 0);
    EXPECT_EQ(s.m_strBodyBgColor, "#010101");
    EXPECT_EQ(s.m_bFeedBgImage, 1);
    EXPECT_EQ(s.m_strFeedBgImage, "feed.png");
    EXPECT_EQ(s.m_strFeedBgImagePath, "feed.png");
    EXPECT_EQ(s.m_bTitleBgImage, 1);
    EXPECT_EQ(s.m_strTitleBgImage, "T.png");
    // The title image gets the folder in front, while the path from field 4 stays the bare name.
    EXPECT_EQ(s.m_strTitleBgImagePath, "/unpack/T.png");
    EXPECT_EQ(s.m_strTitleFontStyle, "italic");
    // The css markers are stripped, and the same text goes into both members.
    EXPECT_EQ(s.m_strTitleCss, "B:2");
    EXPECT_EQ(s.m_strTitleCssText, "B:2");
    EXPECT_EQ(s.m_strDescVAlign, "bottom");
    EXPECT_EQ(s.m_strEffect, "9");
    // One field feeds both effect members, whatever the mode of the file.
    EXPECT_EQ(s.m_strAdvEffect, "9");
    EXPECT_EQ(s.m_strEffectDuration, "4");
    EXPECT_EQ(s.m_nSelectedPart, 2);
    EXPECT_EQ(s.m_nTitleBgKind, 2);  // -1 gives the default
    EXPECT_EQ(s.m_nDescBgKind, 1);
    // Also -1 in the file, but the default of the body is 0 where the title's is 2. The
    // description's 1 is taken as given.
    EXPECT_EQ(s.m_nBodyBgKind, 0);
}

}  // namespace
