#include <gtest/gtest.h>

#include <filesystem>

#include "feededitor/core/themetemplate.h"
#include "feedshared/feedtext.h"
#include "feedshared/previewhtml.h"
#include "feedshared/themetext.h"
#include "feedtest.h"
#include "tests/support/scriptedprompt.h"

namespace {

using feedtest::Defaults;
namespace fs = std::filesystem;

// The text of the first tag that starts with `start`, up to its ">".
std::string Tag(const std::string& page, const std::string& start) {
    size_t at = page.find(start);
    if (at == std::string::npos) {
        return "";
    }
    return page.substr(at, page.find('>', at) - at + 1);
}

TEST(PreviewHtml, DefaultBasicPageStartsWithTheBodyColour) {
    feed::FeedSettings s = Defaults();
    const std::string page = feed::BuildPreviewHtml(s);
    const std::string start =
        "<html><head><style type=\"text//css\"></style></head><body scroll=\"no\"  "
        "style=\"margin:1px;background-color:#ffe5bd\"><div style =\"background-color:#ffe5bd;"
        "height: 100%\" align = center;>";
    EXPECT_EQ(page.substr(0, start.size()), start);
    EXPECT_NE(page.find("<p style=\"color:#800000;font-family:Arial;font-size:12;font-weight:Bold\""
                        ">RSS Feed Content </p>\n</td></tr></table></div></body></html>"),
              std::string::npos);
}

TEST(PreviewHtml, ItalicTitleOfABasicItem) {
    feed::FeedSettings s = Defaults();
    s.m_strTitleFontStyle = "Italic";
    const std::string page = feed::BuildPreviewHtml(s);
    EXPECT_NE(page.find("font-weight:Bold\"><i>RSS Feed Title</i></p>"), std::string::npos);
    s.m_strTitleFontStyle = "NONE";
    EXPECT_NE(feed::BuildPreviewHtml(s, {"T", "D"}).find("font-weight:Bold\">T</p>"),
              std::string::npos);
}

TEST(PreviewHtml, AdvancedCellsOfTheDefaults) {
    feed::FeedSettings s = Defaults();
    s.m_bAdvanced = 1;
    s.m_nDescBgKind = -1;
    const std::string page = feed::BuildPreviewHtml(s);
    EXPECT_EQ(Tag(page, "<td valign=\"middle\" align=\"center\" style=\";border"),
              "<td valign=\"middle\" align=\"center\" style=\";border-color:#000000;color:#800000;"
              "font-family:Arial;font-size:12;font-weight:Bold;background-color:#ebbe7f;\">");
    EXPECT_NE(page.find("<p>RSS Feed Description</p>\n</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("style=\"margin:1px;;background-color:#ffe5bd; \">"), std::string::npos);
}

TEST(PreviewHtml, AdvancedStyleTextIsLowerCasedAndTakesThePlaceOfDefaults) {
    feed::FeedSettings s = Defaults();
    s.m_bAdvanced = 1;
    s.m_strTitleCss = "<css>COLOR:Red;\r\nBackground-Color:;</css>";
    s.m_strBodyCss = "<css>Background-Color:#ABC</css>";
    s.m_nBodyBgKind = 1;
    const std::string page = feed::BuildPreviewHtml(s);
    EXPECT_EQ(s.m_strTitleCss, "color:red;background-color:white;");
    EXPECT_EQ(s.m_strBodyCss, "background-color:#abc");
    EXPECT_EQ(
        Tag(page, "<td valign=\"middle\" align=\"center\" style=\"font"),
        "<td valign=\"middle\" align=\"center\" style=\"font-family:Arial;font-size:15;"
        "font-weight:Bold;;border-color:#000000;;background-color:#c0893c;;color:#FFFF00;;\">");
    EXPECT_NE(page.find("margin:1px;;background-color:#abc;\"><div style =\"background-color:#abc;"
                        "height: 100%\" align = center;>"),
              std::string::npos);

    s.m_nTitleBgKind = 3;
    s.m_strTitleCss = "font-size:9px";
    EXPECT_NE(feed::BuildPreviewHtml(s).find(
                  "style=\"background-color:white;color:black;font-family:Arial;font-weight:Bold;"
                  "background-color:#c0893c;;border-color:#000000;font-size:9px;;\">"),
              std::string::npos);
}

TEST(PreviewHtml, ValuesCannotLeaveTheirAttributes) {
    feed::FeedSettings s = Defaults();
    s.m_strTitleFontFace = "Arial\" onmouseover=\"alert(1)";
    s.m_strDescAlign = "center\"><script>x()</script>";
    std::string page = feed::BuildPreviewHtml(s, {"<b>T</b>", "D"});
    EXPECT_EQ(page.find("onmouseover=\""), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("font-family:Arial&quot; onmouseover=&quot;alert(1);"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;T&lt;/b&gt;"), std::string::npos);

    s.m_bAdvanced = 1;
    s.m_nTitleBgKind = 3;
    s.m_strTitleCss = "color:red\"><img src=x onerror=alert(1)>";
    page = feed::BuildPreviewHtml(s);
    EXPECT_EQ(page.find("<img"), std::string::npos);
}

TEST(PreviewHtml, ImagesAreFileUrls) {
    feed::FeedSettings s = Defaults();
    s.m_bBodyBgImage = 1;
    s.m_strBodyBgImagePath = "/home/u/my pic.png";
    EXPECT_NE(
        feed::BuildPreviewHtml(s).find("background-image:url('file:///home/u/my%20pic.png');\">"),
        std::string::npos);
    s.m_bAdvanced = 1;
    s.m_bTitleBgImage = 1;
    s.m_strTitleBgImagePath = "/data/Temp/pkg/t'.png";
    EXPECT_NE(
        feed::BuildPreviewHtml(s).find(";background-image:url('file:///data/Temp/pkg/t%27.png');"),
        std::string::npos);
}

TEST(ThemeText, StyleSheetBlocksTakeTheFonts) {
    feed::FeedSettings s = Defaults();
    s.m_strDescFontStyle = "italic";
    const std::string css =
        ".HeaderOpa{\n  font-size: 20px;\n  color: red;\n}\n.HeaderOpa {\n  font-size: 20px;\n}\n"
        ".DescOpa{\r\n  font-family: Verdana;\r\n  font-style: normal;\r\n}\r\nfont-weight: x;";
    EXPECT_EQ(feed::TransformStyleSheet(css, s),
              ".HeaderOpa{\r\nfont-size:15px;\r\n  color: red;\r\n}\r\n.HeaderOpa {\r\n"
              "  font-size: 20px;\r\n}\r\n.DescOpa{\r\nfont-family:Arial;\r\nheight:202px;\r\n"
              "font-style:italic;\r\n}\r\nfont-weight: x;\r\n");
}

TEST(ThemeText, StyleSheetEncodings) {
    const std::string text = ".HeaderOpa{\n\xC3\xA9\n}\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", text},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text},
        {"UTF-16LE with BOM", "\xFF\xFE" + feed::Utf8ToUtf16Le(text)},
        {"UTF-16LE without BOM", feed::Utf8ToUtf16Le(text)},
        {"UTF-16BE with BOM", std::string("\xFE\xFF\x00.\x00H", 6)},
    };
    for (const auto& c : cases) {
        const std::string decoded = feed::DecodeStyleSheet(c.bytes);
        EXPECT_EQ(decoded, c.what == std::string("UTF-16BE with BOM") ? ".H" : text) << c.what;
    }
    EXPECT_EQ(feed::EncodeThemeCss("a\r\n"), std::string("\xFF\xFE"
                                                         "a\0\r\0\n\0",
                                                         8));
}

class ThemeTemplateTest : public feedtest::FeedTest {
protected:
    std::string ThemeCss(const std::string& theme) {
        return feed::DecodeStyleSheet(
            testsupport::ReadFile(m_folders.dataFolder + "/RSSThemes/" + theme + "/Css/theme.css"));
    }
};

TEST_F(ThemeTemplateTest, PageOfTheThemeWithTheItemsFonts) {
    feed::FeedSettings s = Defaults();
    s.m_strThemeName = "Plain";
    s.m_strDescFontStyle = "ITALIC";
    const std::string page = feed::update_template(s, m_folders, m_log);
    const std::string themeCss = m_folders.dataFolder + "/RSSThemes/Plain/Css/theme.css";
    EXPECT_NE(page.find("<link href=\"" + feed::FileUrl(themeCss) +
                        "\"type=\"text/css\" rel=\"stylesheet\" />\n"),
              std::string::npos);
    EXPECT_NE(page.find("\n<body scroll=\"no\" />\n"), std::string::npos);
    EXPECT_NE(page.find("\n<div style=\"overflow:hidden; height:270px;\">\n"), std::string::npos);
    EXPECT_NE(page.find("\n<td class=\"HeaderOpa\" align=\"center\">RSS Feed Title</td>\n"),
              std::string::npos);
    EXPECT_NE(page.find("\n<td class=\"DescOpa\" height=\"180px\" align=\"center\"><i>"
                        "RSS Feed Description</i></td>\n"),
              std::string::npos);
    EXPECT_EQ(LogText(), "");

    const std::string bytes = testsupport::ReadFile(themeCss);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string css = ThemeCss("Plain");
    EXPECT_NE(
        css.find(".HeaderOpa{\r\nfont-size:15px;\r\nfont-family:Arial;\r\nfont-style:none;\r\n"
                 "font-weight:Bold;\r\n    color: #ffffff;\r\n"),
        std::string::npos);
    EXPECT_NE(css.find(".DescOpa{\r\nfont-size:12px;\r\nfont-family:Arial;\r\nheight:202px;\r\n"),
              std::string::npos);

    s.m_bAdvanced = 1;
    EXPECT_NE(feed::update_template(s, m_folders, m_log)
                  .find("<div style=\"overflow:hidden; height:350px;\">"),
              std::string::npos);
}

TEST_F(ThemeTemplateTest, UtfSixteenStyleSheetAndAnUnchangedThemeCss) {
    feed::FeedSettings s = Defaults();
    s.m_strThemeName = "Dots";
    ASSERT_NE(feed::update_template(s, m_folders, m_log), "");
    const std::string css = ThemeCss("Dots");
    EXPECT_NE(css.find("font-size:15px;\r\n"), std::string::npos);
    EXPECT_NE(css.find("    padding: 2px;\r\n"), std::string::npos);

    const std::string themeCss = m_folders.dataFolder + "/RSSThemes/Dots/Css/theme.css";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(themeCss, old);
    ASSERT_NE(feed::update_template(s, m_folders, m_log), "");
    EXPECT_EQ(fs::last_write_time(themeCss), old);
    s.m_strTitleFontSize = "30";
    ASSERT_NE(feed::update_template(s, m_folders, m_log), "");
    EXPECT_NE(fs::last_write_time(themeCss), old);
}

TEST_F(ThemeTemplateTest, MissingFilesGiveAnEmptyPageAndALogLine) {
    feed::FeedSettings s = Defaults();
    s.m_strThemeName = "Plain";
    const std::string folder = m_folders.dataFolder + "/RSSThemes/Plain";
    testsupport::WriteFile(folder + "/themes.html", "<html>\n<body>\n</body>\n</html>\n");
    EXPECT_EQ(feed::update_template(s, m_folders, m_log),
              "<html>\n<body scroll=\"no\" />\n</body>\n</html>\n");

    // A missing page is also told to the user; a missing style sheet only logged.
    testsupport::ScriptedPrompt prompt;
    fs::remove(folder + "/themes.html");
    EXPECT_EQ(feed::update_template(s, m_folders, m_log, {}, &prompt), "");
    EXPECT_NE(LogText().find("ERROR: Couldn't Open the file! " + folder + "/themes.html"),
              std::string::npos);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "Couldn't Open the file!");
    fs::remove(folder + "/Css/style.css");
    EXPECT_EQ(feed::update_template(s, m_folders, m_log, {}, &prompt), "");
    EXPECT_NE(LogText().find("ERROR: Couldn't Open the file! " + folder + "/Css/style.css"),
              std::string::npos);
    EXPECT_EQ(prompt.Asked().size(), 1u);
    s.m_strThemeName = "../Plain";
    EXPECT_EQ(feed::update_template(s, m_folders, m_log), "");
}

}  // namespace
