// The Basic view's theme preview: regenerates the chosen theme's
// Css/theme.css from its Css/style.css with the item's fonts (so a later save
// packs a theme.css that carries them) and gives the theme page with sample
// texts, ready for the preview pane:
//
//   std::string page = update_template(settings, folders, log, texts);
//   pane->SetPage(page, themeFolderUrl);   // "" when a file was missing
//
// The theme folder is feed::ThemeFolder (feedpackage.h); a theme name that
// is not one plain name gives no page. theme.css is rewritten only when its
// content changes.
#pragma once

#include <string>

#include "archive/log.h"
#include "feedshared/feedpackage.h"
#include "feedshared/previewhtml.h"
#include "shared/prompt.h"

namespace feed {

// The page, or "" (with a log line) when style.css or themes.html cannot be
// read or theme.css cannot be written. A themes.html that cannot be read is
// also told to the user ("Couldn't Open the file!") when a prompt is given.
std::string update_template(const FeedSettings& s, const FeedFolders& folders, CLog& log,
                            const PreviewTexts& texts = {}, prompt::Prompt* prompt = nullptr);

}  // namespace feed
