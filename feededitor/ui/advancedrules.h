// The Advanced view's rules, without its windows: which settings a part's
// page writes, the image path and colour rules, the position texts, the font
// texts and the style texts. The view calls these; tests call them without a
// display. Parts: 1 the title, 2 the description, 3 the page background.
#pragma once

#include <string>

#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"

namespace newsloom {

// The settings one part's pages write (the background has no font or
// position page: its font fields are null).
struct PartSettings {
    std::string* bgColor;
    std::string* imagePath;
    std::string* imageName;
    int* usesImage;
    std::string* css;
    std::string* cssText;
    int* page;  // the page shown: 0 font, 1 position, 2 background, 3 style text
                // (background part: 0 background, 1 style text)
    std::string* fontFace;
    std::string* fontSize;
    std::string* fontColor;
    std::string* fontWeight;
    std::string* fontStyle;
    std::string* align;
    std::string* vAlign;
};
// Part 1 or 2, else the background.
PartSettings PartOf(feed::FeedSettings& s, int part);

// Pages of the title and the description, and of the background.
enum PartPage { kFontPage = 0, kPositionPage = 1, kBackgroundPage = 2, kCssPage = 3 };
enum BodyPage { kBodyBackgroundPage = 0, kBodyCssPage = 1 };

// A path typed into the image edit: the image path always; the image name
// too (the text after its last "/") when it ends in bmp, jpg, gif, tif or
// png of any case, so a path still being typed keeps the last good name.
void TypeImagePath(feed::FeedSettings& s, int part, const std::string& text);
// A file chosen with the browse button: path, bare name, and the part uses
// its image.
void ChooseImageFile(feed::FeedSettings& s, int part, const std::string& path);
// A colour picked on the swatch: the background colour of the background
// part, or of the title or description while its background page shows, or
// their font colour while the font page shows. False when the page shown
// takes no colour (nothing stored).
bool PickColor(feed::FeedSettings& s, int part, const std::string& color);

// The position lists: rows Center/Left/Right and Bottom/Middle/Top; the texts
// stored ("Center", "left", "right"; "Bottom", "Middle", "Top"; "" for no
// row), and the row a stored text selects (compared without case; anything
// else selects Right, or Bottom).
std::string HorizontalText(int row);
std::string VerticalText(int row);
int HorizontalRow(const std::string& text);
int VerticalRow(const std::string& text);

// The font page's label for a part's settings: " Arial, 15pt,Bold" (",Bold"
// only for a weight of exactly "Bold", ",Italic" for an italic style).
std::string FontPageText(const std::string& face, const std::string& size,
                         const std::string& weight, const std::string& style,
                         const feed::Translate& translate = {});
// A font chosen in the dialog for the title or description: face (kept when
// empty), size, weight "Bold" or "none", style "italic" or "none". The label
// text it gives ("Verdana, 14pt, Bold, Italic"). "Bold" and "Italic" of
// the labels through translate.
std::string ApplyChosenFont(feed::FeedSettings& s, int part, const std::string& face, int points,
                            bool bold, bool italic, const feed::Translate& translate = {});

// The style-text edit's text stored for the part: tabs and line breaks
// removed, into both its style texts. Parts other than 1 to 3 store nothing.
void StoreCss(feed::FeedSettings& s, int part, const std::string& text);
// A style text as the page shows it again: "<css>" and "</css>" removed and
// ";" CR LF joined to ";".
std::string NormalisedCss(std::string text);

// The effect and item-count lists' choices as stored ("0" None ... "15";
// rows from 0).
void ChooseAdvancedEffect(feed::FeedSettings& s, int row);

}  // namespace newsloom
