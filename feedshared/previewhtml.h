// The live preview of the Advanced view (and of the Basic view without a
// theme): a small page made from the item's settings alone, a page
// background, and a table with a title row and a description row showing
// sample texts in the item's fonts, colours, alignment, images and style
// texts. The views write it into their preview pane after every change:
//
//   pane->SetPage(feed::BuildPreviewHtml(settings, {_("RSS Feed Title"),
//                                                   _("RSS Feed Description")}));
//
// Every value taken from the settings is escaped for the attribute it goes
// into, so a colour, font or style text can change the look of the page but
// never leave its attribute; image paths appear as percent-encoded file URLs.
#pragma once

#include <string>

#include "feedshared/feedsettings.h"

namespace feed {

// The sample texts: strings 259 and 111 (the windows pass them translated).
struct PreviewTexts {
    std::string title = "RSS Feed Title";
    std::string description = "RSS Feed Description";
};

// The page. On every call it first tidies the three working style copies
// (m_strBodyCss, m_strTitleCss, m_strDescCss) in the settings: "<css>" and
// "</css>" removed, ";" CR LF made ";", lower case, and "background-color:;"
// made "background-color:white;".
std::string BuildPreviewHtml(FeedSettings& s, const PreviewTexts& texts = {});

}  // namespace feed
