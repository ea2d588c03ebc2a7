// The text transformations behind a theme's preview (update_template in
// themetemplate.h): the theme's Css/style.css becomes Css/theme.css with the
// item's fonts, and its themes.html becomes the preview page. No files here.
#pragma once

#include <string>
#include <string_view>

#include "feedshared/feedsettings.h"
#include "feedshared/previewhtml.h"

namespace feed {

// style.css as text: a byte-order mark picks UTF-8 or UTF-16 (either byte
// order); without one the file is UTF-16LE when it holds a NUL byte, else
// UTF-8.
std::string DecodeStyleSheet(std::string_view bytes);

// The lines of style.css with the fonts put into the ".HeaderOpa{" (title)
// and ".DescOpa{" (description) blocks: a line holding "font-size:",
// "font-family:", "font-style:" or "font-weight:" is replaced by that
// declaration with the item's value (the size in px); in the description
// block "height:202px;" follows the font family. A block opens at a line
// that is exactly its selector and closes at a line that is exactly "}".
// Every line ends in CR LF.
std::string TransformStyleSheet(std::string_view text, const FeedSettings& s);
// theme.css bytes: UTF-16LE with a byte-order mark.
std::string EncodeThemeCss(std::string_view text);

// themes.html as the preview page, each line ended by "\n": "<body>" made
// `<body scroll="no" />`, the style-sheet link pointed at themeCssPath (a
// file URL), the title and description cells filled with the sample texts
// (italic by the font styles) and the "<div ... height:" line given the
// height of the view (350px in Advanced mode, else 270px).
std::string TransformTemplate(std::string_view text, const FeedSettings& s,
                              const std::string& themeCssPath, const PreviewTexts& texts);

}  // namespace feed
