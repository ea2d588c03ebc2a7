// The pieces of the viewer's page, as text: the notice box, the block of
// hidden inputs the page script animates from, the layout numbers, the
// theme's regenerated style sheet and table rows, and the built-in layout.
// Pure functions; CFeedViewer (feedviewer.h) reads and writes the files and
// hands the result to the page.
//
// The display list holds texts in pairs, title then description, both HTML
// cleaned when they enter the list (DisplayTitle, DisplayDescription): feeds
// send references and markup in titles too ("Tom&#8217;s", "AT&amp;T",
// "<b>"). They are written as they stand into cells and escaped into the
// inputs' values. Every config value written into the page is escaped for
// the attribute it stands in; image paths are written as percent-encoded
// file URLs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace newsglass {

class CFeedItem;

using Fields = std::vector<std::string>;  // a started viewer's config fields

// Turns every anchor with an href into an unknown element (its text shows
// without a link): "<a href" -> "<ahref", "href" -> "hhhref", "<a" ->
// "<aaa", "href=" -> "href  ", then every "href" removed.
std::string InertLinks(std::string text);
// Keeps the simple formatting of a description and nothing that runs or
// loads: script, style, frames, forms, embedded objects, svg and math go
// with their content, unknown elements leave their text, attributes go
// except an image's http(s) src, alt, width and height.
std::string SanitizeDescription(std::string_view html);
// What a feed item adds to the display list: its title cleaned, and its
// description made link-inert and cleaned.
std::string DisplayTitle(std::string_view title);
std::string DisplayDescription(std::string_view description);
// Appends the items to the display list as the page shows them: each one's
// title, then its description.
void AppendDisplayTexts(const std::vector<CFeedItem>& items, std::vector<std::string>& list);

// The status message box that fills the page.
std::string NoticeBox(const std::string& message);

// Field 1, the item slots on a page: 1 to 7 (a non-number counts as 1).
int SlotCount(const Fields& fields);
// Field 15, the switch interval in milliseconds: at least 1000.
int SwitchIntervalMs(const Fields& fields);
// Field 18, the reception interval in milliseconds: at least one minute.
int ReceptionIntervalMs(const Fields& fields);

struct LayoutNumbers {
    int slots = 1;
    int tableWidth = 0;
    int rowWidth = 0;
    int cellWidth = 0;  // built-in layout
    int slotHeight = 0;
    int titleHeight = 0;  // built-in layout
    int descriptionHeight = 0;
};
LayoutNumbers ThemeLayoutNumbers(int width, int height, int slots);
LayoutNumbers BuiltInLayoutNumbers(int width, int height, int slots);

// The hidden inputs title_i and description_i of every pair.
std::string DataInputs(const std::vector<std::string>& displayList);
// The whole data block: "content" with the inputs, then total_count and the
// settings the script reads.
std::string DataBlock(const std::vector<std::string>& displayList, const Fields& fields,
                      const std::string& moduleFolder);

// Css/style.css turned into Css/theme.css text: the title (.HeaderOpa{)
// and description (.DescOpa{) blocks get the item's font size, family and
// weight; a line whose "padding" starts at its second character becomes
// "padding:5px 0px 0px 3px;". Lines end in CR LF.
std::string ThemeStyleSheet(std::string_view styleCss, const Fields& fields);
// The row template of themes.html: from the first line holding "<tr>" to
// the first later line holding "</tr>" and "<!--endtr-->" (or the end).
std::vector<std::string> ThemeTemplateRows(std::string_view themesHtml);
// The theme layout's table: the template rows once per slot, the cells
// filled from the display list starting at rowIndex, which moves on.
std::string ThemeTable(const std::vector<std::string>& rows, const Fields& fields,
                       const LayoutNumbers& numbers, const std::vector<std::string>& displayList,
                       size_t& rowIndex);

struct BuiltInPage {
    std::string bodyAttribute;  // "bgcolor" or "background"
    std::string bodyValue;
    std::string table;
};
// The built-in layout from the config fields alone.
BuiltInPage BuiltInLayout(const Fields& fields, const LayoutNumbers& numbers,
                          const std::vector<std::string>& displayList);
// The title and description style texts of the built-in layout.
std::string BuiltInTitleStyle(const Fields& fields);
std::string BuiltInDescriptionStyle(const Fields& fields);

// A one-character theme name wraps the page in a div with the page style.
std::string WrapPage(const std::string& pageText, const Fields& fields);

// The text as a JavaScript string literal (double-quoted), safe anywhere in
// a script.
std::string JsString(std::string_view text);

}  // namespace newsglass
