// The page builders: notice, data block, layouts, and what feed and package
// texts can and cannot do to the page.
#include <gtest/gtest.h>

#include "feedviewer/core/feed.h"
#include "feedviewer/core/feedviewer.h"
#include "feedviewer/core/pagebuild.h"
#include "tests/feedviewer/viewerfixture.h"

namespace {

using namespace newsglass;

// Holds the functions that build the viewer's page to exact HTML, CSS and script text. Texts pass
// through a cleaning step first and then, as a list of alternating titles and descriptions, into a
// layout or the data block, which escapes them again for its attributes. The layout tests start
// from the same set of fields, change a few by index and pass in sizes computed beforehand. Long
// results are searched for the part that matters, while short ones are compared whole. Several
// tests feed in markup meant to break out of an attribute, a tag or a script string.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The fields of a started Basic item (markers gone, Advanced-only fields
// blank), as the builders receive them.
Fields StartedFields() {
    Fields f = viewertest::BasicFields();
    for (int i : {19, 20, 21}) {
        f[i] = "";
    }
    // A single blank, not an empty text: BodySlotsAndTable expects exactly this blank as the
    // body's value.
    f[30] = " ";
    f[34] = f[35] = "";
    return f;
}

TEST(LinkInerting, AnAnchorBecomesAnUnknownElementWhoseTextStays) {
    EXPECT_EQ(InertLinks("<a href=\"http://x\">more</a>"), "<aaahh  \"http://x\">more</a>");
    // The replacement works on plain text, not on parsed tags. It changes href= outside a tag too,
    // and any tag whose name begins with an a, such as abbr.
    EXPECT_EQ(InertLinks("see href=x and <abbr>"), "see hh  x and <aaabbr>");
    // The description goes through both steps: the link is made inert, then the sanitizer drops
    // the now unknown tag and keeps its text.
    EXPECT_EQ(DisplayDescription("Read <a href=\"http://x\">more</a>."), "Read more.");
    // Neither tag is ever closed, so both come out as escaped text, still with the link's name and
    // attribute changed.
    EXPECT_EQ(DisplayDescription("<a href=<a href="), "&lt;aaahh  &lt;aaahh  ");
}

TEST(Sanitizer, OnlySimpleFormattingReachesThePage) {
    // Input on the left, expected page text on the right. Allowed tags are written anew with only
    // their accepted attributes: the second image has its address trimmed and keeps its width, but
    // loses onerror and style. An image without a usable address goes altogether. Unknown tags
    // vanish and leave their text, whereas script, style, iframe, svg and object take their
    // contents with them. A bare ampersand is escaped, but a complete reference stays as it is and
    // is not escaped twice.
    const std::pair<const char*, const char*> cases[] = {
        {"<script>alert(1)</script>Hi", "Hi"},
        {"<b onclick=\"x()\">bold</b> <i>it</i>", "<b>bold</b> <i>it</i>"},
        {"<img src=x onerror=alert(1)>", ""},
        {"<img src=\" https://e.com/a.png\" onerror=\"x\" width=\"10\" style=\"s\">",
         "<img src=\"https://e.com/a.png\" width=\"10\">"},
        {"<img src=\"javascript:alert(1)\">", ""},
        {"<iframe src=\"http://e\"></iframe>after", "after"},
        {"<svg onload=alert(1)><circle/></svg>ok", "ok"},
        {"<p style=\"background:url(javascript:x)\">t</p>", "<p>t</p>"},
        {"<unknown data-x=1>text</unknown>", "text"},
        {"<aaahh  \"http://x\">more</a>", "more"},
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"Tom &amp; Jerry &lt;3", "Tom &amp; Jerry &lt;3"},
        {"<style>body{}</style><form><input value=y></form>z", "z"},
        {"<!-- note -->x<br/>y", "x<br>y"},
        {"</body></html><script>x</script>y", "y"},
        {"<object data=x><embed src=y></object><meta http-equiv=refresh>k", "k"},
        {"<img src='http://e/a.png' alt=\"&#39;&amp;quot;&gt;\">",
         "<img src=\"http://e/a.png\" alt=\"'&amp;quot;&gt;\">"},
        {"", ""},
        // A '<' that begins no complete tag is text, and the text after it
        // is read on as usual.
        {"<x <x <x ", "&lt;x &lt;x &lt;x "},
        {"<x a=1 <x a=1 ", "&lt;x a=1 &lt;x a=1 "},
        {"<x a=\"<x a=\"<x a=\"", "&lt;x a=\"&lt;x a=\"&lt;x a=\""},
        {"<x a='\"<i>it</i>", "&lt;x a='\"<i>it</i>"},
        {"<x/ <y=", "&lt;x/ &lt;y="},
        {"<a href=<a href=", "&lt;a href=&lt;a href="},
        {"<x a=1 <b>bold</b> <y b=\"", "bold &lt;y b=\""},
        {"<object>a <x b=\"</object>c", "c"},
        {"<form><x a=\"</form>ok", "ok"},
        {"&a &#1 &#x; &", "&amp;a &amp;#1 &amp;#x; &amp;"},
        // Comments, declarations and raw text left open take the rest along.
        {"a<!-- b <i>c", "a"},
        {"a<!x b <i c", "a"},
        {"a<?x b <i c", "a"},
        {"a<script>b <i>c", "a"},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(SanitizeDescription(input), output) << input;
    }
    // Unfinished markup is text however often it repeats.
    for (const std::string unit : {"<x ", "<x a=1 ", "<x a=\"", "<b x='", "<a href="}) {
        std::string input, output;
        // 3000 openings in a row, none of them finished. The expected text is built alongside,
        // with the leading bracket of each unit escaped and the rest unchanged, so nothing may be
        // lost or merged.
        for (int i = 0; i < 3000; ++i) {
            input += unit;
            output += "&lt;" + unit.substr(1);
        }
        EXPECT_EQ(SanitizeDescription(input), output) << unit;
    }
    // Split tags never come back together.
    const std::string split = SanitizeDescription("<scr<script>ipt>alert(1)</scr</script>ipt>");
    // Merely deleting the inner script tag would leave "scr" and "ipt" side by side and so form a
    // new tag. The result must hold no script tag after the cleaning either.
    EXPECT_FALSE(Contains(split, "<script")) << split;
    // Deep nesting neither crashes nor keeps its tags.
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "<b>";
    }
    // 20,000 open bold tags are 60,000 bytes of input. The x at the end must survive, while the
    // result has to stay under 2,000 bytes, so most of the tags are dropped and not closed one by
    // one.
    const std::string flat = SanitizeDescription(deep + "x");
    EXPECT_TRUE(Contains(flat, "x"));
    EXPECT_LT(flat.size(), 2000u);
}

// Feeds send titles with references and markup, escaped once or twice in
// the XML: the cells show them as HTML, cleaned as descriptions are, and the
// inputs the script reads carry them inside their values.
TEST(Titles, ShowAsCleanedHtmlInBothLayoutsAndStayInsideTheirValues) {
    struct Case {
        const char* what;
        const char* xml;    // the title element's content in the feed
        const char* html;   // what a cell holds
        const char* value;  // the input's value attribute
    };
    // One title in three forms. In the first case the XML parser turns the element's content into
    // a reference to character 8217, which the cell holds as it is; the input's value escapes its
    // ampersand once more, so that reading the attribute gives the cell's HTML back. Markup left
    // open is closed in the cleaned text, as the CDATA case shows.
    const Case cases[] = {
        {"a character reference", "Tom&amp;#8217;s", "Tom&#8217;s", "Tom&amp;#8217;s"},
        {"a double-escaped entity", "AT&amp;amp;T", "AT&amp;T", "AT&amp;amp;T"},
        {"a bare ampersand", "Q &amp; A", "Q &amp; A", "Q &amp;amp; A"},
        {"bold", "&lt;b&gt;Big&lt;/b&gt; news", "<b>Big</b> news", "&lt;b&gt;Big&lt;/b&gt; news"},
        {"bold left open in CDATA", "<![CDATA[<b>Open & shut]]>", "<b>Open &amp; shut</b>",
         "&lt;b&gt;Open &amp;amp; shut&lt;/b&gt;"},
        {"a script", "&lt;script&gt;alert(1)&lt;/script&gt;Safe", "Safe", "Safe"},
        {"an image that runs", "&lt;img src=x onerror=alert(1)&gt;Pic", "Pic", "Pic"},
        {"a link", "&lt;a href=\"http://x/\"&gt;Link&lt;/a&gt;", "Link", "Link"},
        {"quotes", "\"Quoted\" &amp;quot;twice&amp;quot; 'single'",
         "\"Quoted\" &quot;twice&quot; 'single'",
         "&quot;Quoted&quot; &amp;quot;twice&amp;quot; 'single'"},
    };
    const Fields f = StartedFields();
    const std::vector<std::string> rows = {"<td class=\"HeaderOpa\">t</td>"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFeed feed;
        ASSERT_TRUE(feed.ParseMemory(std::string("<rss><channel><item><title>") + c.xml +
                                     "</title></item></channel></rss>"));
        ASSERT_EQ(feed.m_items.size(), 1u);
        // Cleaning happens here, before any builder sees the text. The layouts put the title into
        // the cell unchanged and DataInputs only escapes it, so a title passed on without
        // DisplayTitle would reach the page raw. The "d" completes the pair, as the list
        // alternates titles and descriptions.
        const std::vector<std::string> list = {DisplayTitle(feed.m_items[0].m_strTitle), "d"};
        EXPECT_EQ(list[0], c.html);
        EXPECT_TRUE(Contains(BuiltInLayout(f, BuiltInLayoutNumbers(500, 600, 1), list).table,
                             std::string("id=\"title_content_1\">") + c.html + "</td>"));
        // ThemeTable takes the position by reference and moves it on, so each case starts with its
        // own 0.
        size_t index = 0;
        EXPECT_TRUE(Contains(ThemeTable(rows, f, ThemeLayoutNumbers(500, 600, 1), list, index),
                             std::string("id=\"title_content_1\">") + c.html + "</div></td>"));
        EXPECT_TRUE(
            Contains(DataInputs(list), std::string("id=\"title_1\" value=\"") + c.value + "\" />"));
    }
}

TEST(NoticeBox, FillsThePageWithTheMessage) {
    // Compared as a whole, including the tab after the text colour, so any change to the notice's
    // markup shows here.
    EXPECT_EQ(NoticeBox("Connecting to RSS Feed..."),
              "<table width=\"100%\" style=\"background-color : #FBFFB4; color : #FF5204; \t"
              "border-color : #501900; border-width : 1px; border-style : solid;font-family : "
              "sans-serif; font-size : 12pt; font-weight : bold; height: 100%;\"><tr><td "
              "valign=\"middle\" align=\"center\">Connecting to RSS Feed...</td></tr></table>");
}

TEST(DataBlock, CarriesTheTextsAndSettingsTheScriptReads) {
    Fields f = StartedFields();
    // Comes back in the block as the value of selected_animation.
    f[27] = "4";
    // Two texts give a total_count of 1, because the count is of title and description pairs and
    // not of strings.
    EXPECT_EQ(DataBlock({"T1", "D1"}, f, "/opt/lumelle"),
              "<div id=\"content\" ><input type=\"hidden\" id=\"title_1\" value=\"T1\" />"
              "<input type=\"hidden\" id=\"description_1\" value=\"D1\" /></div>"
              "<input type=\"hidden\" id=\"total_count\" value=\"1\" >"
              "<input type=\"hidden\" id=\"animationcount\" value=\"3\"> "
              "<input type=\"hidden\" id=\"timeinterval\" value=\"10000\"> "
              "<input type=\"hidden\" id=\"selected_animation\" value=\"4\">"
              "<input type=\"hidden\" id=\"duration\" value=\"2\">"
              "<input type=\"hidden\" id=\"location\" value=\"/opt/lumelle\">"
              "<input type=\"hidden\" id=\"BackgroundColorId\" value=\"#ffe5bd\">"
              "<input type=\"hidden\" id=\"IsConnected\" value=\"0\" > ");
}

TEST(DataBlock, HostileTextsStayInsideTheirValues) {
    Fields f = StartedFields();
    // The quote would end the attribute and the bracket the tag, if the value were written
    // unescaped.
    f[27] = "1\"><script>alert(1)</script>";
    const std::string block = DataBlock(
        {"\"><img src=x onerror=alert(1)>", "say \"hi\" & <b>bye</b>"}, f, "/a \"b\" <c>");
    EXPECT_TRUE(Contains(block, "value=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\""));
    // A description's quote travels as <doublequote>, inside the value.
    EXPECT_TRUE(Contains(
        block,
        "value=\"say &lt;doublequote&gt;hi&lt;doublequote&gt; &amp; &lt;b&gt;bye&lt;/b&gt;\""));
    EXPECT_TRUE(Contains(block, "value=\"1&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
    EXPECT_TRUE(Contains(block, "value=\"/a &quot;b&quot; &lt;c&gt;\""));
    // The text itself is still in the block, with its brackets escaped. What must not occur is a
    // raw bracket, since that would open a real tag.
    EXPECT_FALSE(Contains(block, "<img"));
    EXPECT_FALSE(Contains(block, "<script"));
}

TEST(Layout, NumbersOfBothLayouts) {
    // Width 500, height 600, three slots. The theme's slots take 3 x 196 = 588 of the height and
    // its table is 10 narrower than the page. The built-in slots take 3 x 184 = 552, and there
    // title and description share a slot exactly: 73 + 111 = 184.
    LayoutNumbers t = ThemeLayoutNumbers(500, 600, 3);
    EXPECT_EQ(t.tableWidth, 490);
    EXPECT_EQ(t.rowWidth, 482);
    EXPECT_EQ(t.slotHeight, 196);
    EXPECT_EQ(t.descriptionHeight, 131);
    LayoutNumbers b = BuiltInLayoutNumbers(500, 600, 3);
    EXPECT_EQ(b.cellWidth, 488);
    EXPECT_EQ(b.slotHeight, 184);
    EXPECT_EQ(b.titleHeight, 73);
    EXPECT_EQ(b.descriptionHeight, 111);
}

TEST(Layout, CountsAndIntervalsStayInRange) {
    struct Case {
        const char* text;
        int slots, switchMs, receptionMs;
    };
    // Zero, negative numbers and text that is no number count as 1, and slots stop at 7. The
    // intervals have no such top here: "9" gives 7 slots, but 9 x 1000 = 9000 ms for the switch
    // and 9 x 60,000 = 540,000 ms for the reception.
    const Case cases[] = {
        {"3", 3, 3000, 180000},  {"0", 1, 1000, 60000},  {"-2", 1, 1000, 60000},
        {"abc", 1, 1000, 60000}, {"9", 7, 9000, 540000}, {"15", 7, 15000, 900000},
    };
    for (const Case& c : cases) {
        Fields f = StartedFields();
        // The same text goes into all three fields, so one row of the table tests the three
        // readers with equal input.
        f[1] = f[15] = f[18] = c.text;
        EXPECT_EQ(SlotCount(f), c.slots) << c.text;
        EXPECT_EQ(SwitchIntervalMs(f), c.switchMs) << c.text;
        EXPECT_EQ(ReceptionIntervalMs(f), c.receptionMs) << c.text;
    }
}

TEST(ThemeLayout, TheStyleSheetGetsTheItemsFontsAndPadding) {
    Fields f = StartedFields();
    // The declarations to be replaced are written with different indents and with and without a
    // blank after the colon, so the match must not depend on spacing. The last lines repeat
    // padding and font-size outside any rule.
    const std::string css =
        ".HeaderOpa{\n  font-size: 20px;\n  font-family: Verdana;\n  font-weight: normal;\n"
        "\tpadding:2px;\n}\n.DescOpa{\nfont-size:9px;\nfont-family:x;\n}\n"
        "padding:2px;\n  padding:2px;\nfont-size:1px;\n";
    // Values change only inside the two named rules. The title's rule also gets a weight and a
    // padding, the description's just its size and font. Lines after the closing brace keep even
    // their indent, and line ends turn into CR LF throughout.
    EXPECT_EQ(ThemeStyleSheet(css, f),
              ".HeaderOpa{\r\nfont-size:15px;\r\nfont-family:Arial;\r\nfont-weight:Bold;\r\n"
              "padding:5px 0px 0px 3px;\r\n}\r\n.DescOpa{\r\nfont-size:12px;\r\n"
              "font-family:Arial;\r\n}\r\npadding:2px;\r\n  padding:2px;\r\nfont-size:1px;\r\n");
}

TEST(ThemeLayout, TemplateRowsRunFromTheFirstRowToTheMarkedEnd) {
    const std::string html =
        "<html>\n<div style=\"height:1px\">\n<table>\n<tr>\n<td class=\"HeaderOpa\">T</td>\n"
        "</tr>\n<tr><td class=\"DescOpa\">D</td>\n</tr><!--endtr-->\n</table>\n";
    // The div and table lines before the first row are left out, and the first closing row tag
    // does not end the run. The line with the end marker is still included, and each line becomes
    // one string without its line break.
    EXPECT_EQ(ThemeTemplateRows(html),
              (std::vector<std::string>{"<tr>", "<td class=\"HeaderOpa\">T</td>", "</tr>",
                                        "<tr><td class=\"DescOpa\">D</td>", "</tr><!--endtr-->"}));
}

TEST(ThemeLayout, SlotsCycleThroughTheItemsAndTheNextBuildGoesOn) {
    Fields f = StartedFields();
    // The lines carry the pieces that get rewritten: a height, a table id, and the two classes
    // that mark where title and description go.
    const std::vector<std::string> rows = {"<div style=\"height:5px\">", "<table id=\"tableid\" x>",
                                           "<td class=\"HeaderOpa\">title</td>",
                                           "<td class=\"DescOpa\">desc</td>", "</table></div>"};
    const std::vector<std::string> list = {"One <b>1</b>", "d1", "Two", "d2"};
    size_t index = 0;
    // Two items for three slots, so the slots show items 1, 2 and 1 again. The position counts
    // strings, not items, and runs 0, 2, 0 and ends at 2, ready for item 2.
    const std::string table = ThemeTable(rows, f, ThemeLayoutNumbers(500, 600, 3), list, index);
    EXPECT_EQ(index, 2u);
    EXPECT_TRUE(Contains(table, "<table id=\"tableid1\" bgcolor=\"#0000FF\" width=\"490\""));
    EXPECT_TRUE(Contains(table, "<div id=\"div_id2\" style=\"overflow:hidden; height:196px;\">"));
    EXPECT_TRUE(Contains(table, "<table id=\"table3\" width=\"100%\""));
    EXPECT_TRUE(Contains(table, "id=\"title_content_1\">One <b>1</b></div></td>"));
    EXPECT_TRUE(Contains(table, "id=\"title_content_2\">Two</div></td>"));
    EXPECT_TRUE(Contains(table, "id=\"title_content_3\">One <b>1</b></div></td>"));
    EXPECT_TRUE(Contains(table,
                         "<div style=\"overflow:hidden; height:131px;\" "
                         "id=\"description_content_3\">d1</div></td>\n"));
    // One slot, starting at 2, shows "Two" and wraps back to 0 at the end of the list. Only the
    // position matters here, so the table is dropped.
    ThemeTable(rows, f, ThemeLayoutNumbers(500, 600, 1), list, index);
    EXPECT_EQ(index, 0u);  // the next build showed item 2

    f[16] = "Italic";
    // Put back to the start so that this build does not depend on where the one before it stopped.
    index = 0;
    EXPECT_TRUE(Contains(ThemeTable(rows, f, ThemeLayoutNumbers(500, 600, 1), list, index),
                         "white-space:nowrap; font-style : italic; width:482px;"));
}

TEST(BuiltInLayout, TitleStylesOfBothViews) {
    Fields f = StartedFields();
    EXPECT_EQ(BuiltInTitleStyle(f),
              "margin:2px;line-height:100%;background:#c0893c;;color:#FFFF00; font-family:Arial; "
              "font-size:15;font-weight:Bold;");
    // Adds just a font-style at the end; the rest of the style stays the same.
    f[16] = "Italic";
    EXPECT_EQ(BuiltInTitleStyle(f),
              "margin:2px;line-height:100%;background:#c0893c;;color:#FFFF00; font-family:Arial; "
              "font-size:15;font-weight:Bold;font-style:Italic;");
    f[16] = "none";
    // A value that is neither a colour nor a path falls back to a white background.
    f[5] = "plain";
    EXPECT_TRUE(Contains(BuiltInTitleStyle(f), "line-height:100%;background:white;;color:"));
    // A path turns into a file URL, with its blank written as %20.
    f[5] = "/feeds/Show/title bg.png";
    EXPECT_TRUE(Contains(BuiltInTitleStyle(f),
                         "background-image:url('file:///feeds/Show/title%20bg.png');"));

    Fields a = StartedFields();
    // Switches to the other view, whose style is put together differently: the margin and line
    // height go, and a border colour comes in.
    a[26] = "1";
    // The item's own style text is put last, since in CSS the later declaration of the same
    // property wins.
    a[20] = "color:red;";
    a[31] = "3";
    EXPECT_EQ(BuiltInTitleStyle(a),
              ";background:#c0893c;font-family:Arial;font-size:15;font-weight:Bold;;border-color:"
              "#000000;;font-weight:Bold;color:red;");
    // With the fields set below, this padding does not appear in the expected description style.
    // The image from a[6] does, and twice: at the start and again at the end.
    a[21] = "padding:2px;";
    a[32] = "1";
    a[35] = "1";
    a[6] = "/u/d.png";
    EXPECT_EQ(BuiltInDescriptionStyle(a),
              "background-image:url('file:///u/d.png');font-family:Arial;font-size:12;color:black;"
              "font-weight:Bold;;border-color:#000000;;font-weight:Bold;;color:#800000;"
              "background-image:url('file:///u/d.png');");
}

TEST(BuiltInLayout, BodySlotsAndTable) {
    Fields f = StartedFields();
    f[1] = "3";
    // Written in lower case here, and it must still take effect: the title is then wrapped in an
    // italic tag inside its cell.
    f[16] = "italic";
    // Two items for three slots, so the third slot starts again with "A".
    BuiltInPage page = BuiltInLayout(f, BuiltInLayoutNumbers(500, 600, 3), {"A", "a", "B", "b"});
    EXPECT_EQ(page.bodyAttribute, "bgcolor");
    EXPECT_EQ(page.bodyValue, " ");  // a Basic item names no page colour here
    EXPECT_TRUE(Contains(page.table,
                         "<table width=\"490\"id=\"tableid1\" height=\"100%\"  "
                         "cellpadding=\"0\" cellspacing=\"0\" border=\"0\" style=\" "
                         "background-color:#ffe5bd\"> <tr><td>\n<table id=\"table1\""));
    EXPECT_TRUE(Contains(page.table, "id=\"title_content_3\"><i>A</i></td>"));  // item 1 again
    EXPECT_TRUE(Contains(page.table, "id=\"description_content_2\">b</td>"));
    EXPECT_TRUE(Contains(page.table,
                         "<TABLE BORDER=\"0\" width=\"488\" height=\"184\"style=\""
                         "background-color:#;\" >"));

    f[33] = "0";
    // With an image path here and f[33] at "0", the body takes a background attribute with a file
    // URL instead of a colour.
    f[3] = "/feeds/Show/bg.jpg";
    page = BuiltInLayout(f, BuiltInLayoutNumbers(500, 600, 1), {"A", "a"});
    EXPECT_EQ(page.bodyAttribute, "background");
    EXPECT_EQ(page.bodyValue, "file:///feeds/Show/bg.jpg");
    f[33] = "1";
    f[30] = "NONE";
    // An empty list with one slot to fill: the builder has to cope with having no text at all. The
    // word NONE as a page colour gives white.
    EXPECT_EQ(BuiltInLayout(f, BuiltInLayoutNumbers(500, 600, 1), {}).bodyValue, "white");
}

TEST(BuiltInLayout, PackageValuesNeverLeaveTheirAttributes) {
    Fields f = StartedFields();
    // These values come from an item's package and try to leave the place they are written to:
    // three end the attribute with a quote, and the image name tries to end its url with a quote
    // and a bracket.
    f[22] = "center\"onmouseover=\"alert(1)";
    f[4] = "#fff\"><script>x</script>";
    f[9] = "red\" onclick=\"x";
    f[3] = "x' ); background:url(http://e/";
    // Table and wrapper are joined and searched together, because the fields may turn up in either
    // of them.
    const std::string text =
        BuiltInLayout(f, BuiltInLayoutNumbers(500, 600, 1), {"T", "d"}).table + WrapPage("x", f);
    // The word itself may remain. It becomes an attribute only after a raw quote, and that is why
    // the quote is part of the search.
    EXPECT_FALSE(Contains(text, "\"onmouseover")) << text;
    EXPECT_FALSE(Contains(text, "<script")) << text;
    EXPECT_FALSE(Contains(text, "\" onclick")) << text;
    // An image name cannot end its url('...').
    EXPECT_TRUE(Contains(text, "url('x%27%20%29%3B%20background")) << text;
}

TEST(BuiltInLayout, AOneCharacterThemeWrapsThePage) {
    Fields f = StartedFields();
    EXPECT_EQ(WrapPage("P", f),
              "<div style =\"background-color:#ffe5bd;;margin-left: 4px;height: 100%\";>P"
              "</table></div>");
    // Now the style text in f[19] takes the place of the background colour.
    f[33] = "1";
    // The line break must be removed, which keeps the style attribute on one line. The text has no
    // semicolon at its end, and the wrapper's own one before the margin separates the two.
    f[19] = "color:red;\r\nbackground:blue";
    EXPECT_EQ(WrapPage("P", f),
              "<div style =\"color:red;background:blue;margin-left: 4px;height: 100%\";>P"
              "</table></div>");
}

TEST(Script, StringsAndPlansAreSafeScriptText) {
    // The opening bracket is escaped so that a text cannot close the script element around it.
    // U+2028 is escaped because JavaScript has treated it as a line end inside strings. Valid
    // UTF-8 passes unchanged, while a byte that belongs to no character, or a character broken off
    // at the end, becomes U+FFFD: the two bad bytes give two of them.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\r\t", "\"line\\u000anext\\u000d\\u0009\""},
        {"</script>", "\"\\u003c/script\\u003e\""},
        {"\xE2\x80\xA8", "\"\\u2028\""},
        {"\xE3\x81\x82", "\"\xE3\x81\x82\""},
        {std::string("bad\xFF\xC3", 5), "\"bad\\ufffd\\ufffd\""},
    };
    for (const auto& [text, literal] : cases) {
        EXPECT_EQ(JsString(text), literal);
    }
    // A plan with only the content and the count set, to be applied to a page that is already
    // showing.
    PagePlan refresh;
    refresh.contentHtml = "<input id=\"title_1\">";
    refresh.totalCount = "1";
    const std::string script = PagePlanScript(refresh);
    // The script looks for the content element before it changes anything and returns "0" if the
    // page has none; "1" means the new content and count are in place.
    EXPECT_TRUE(Contains(script, "getElementById(\"content\");if(!n)return \"0\";"));
    // The HTML travels as a string literal in the form JsString gives, with its opening bracket
    // and quotes escaped.
    EXPECT_TRUE(Contains(script, "n.innerHTML=\"\\u003cinput id=\\\"title_1\\\"\\u003e\";"));
    EXPECT_TRUE(Contains(script, "t.setAttribute(\"value\",\"1\");return \"1\";"));
}

}  // namespace
