/*
 * Rebuilds a theme's theme.css from its style.css and the item's settings, then returns the
 * theme's page with sample texts. Each step needs the one before it, and a failure is logged and
 * returns an empty string. A standard exception from any step is caught and answered the same way.
 */
#include "feededitor/core/themetemplate.h"

#include <exception>

#include "feedshared/themetext.h"
#include "os/fileio.h"

namespace feed {

std::string update_template(const FeedSettings& s, const FeedFolders& folders, CLog& log,
                            const PreviewTexts& texts, prompt::Prompt* prompt) {
    try {
        const std::string theme = ThemeFolder(folders, s.m_strThemeName);
        if (theme.empty()) {
            log.Error("Theme name \"" + s.m_strThemeName + "\" is not a folder name");
            return "";
        }
        const std::string stylePath = os::JoinPath(theme, "Css/style.css");
        const std::string themePath = os::JoinPath(theme, "Css/theme.css");
        const std::string templatePath = os::JoinPath(theme, "themes.html");
        std::string bytes;
        if (!os::ReadWholeFile(stylePath, bytes)) {
            log.Error("Couldn't Open the file! " + stylePath);
            return "";
        }
        const std::string css = EncodeThemeCss(TransformStyleSheet(DecodeStyleSheet(bytes), s));
        std::string old;
        // theme.css is written only when it cannot be read or differs from the new text, so the
        // first run creates it and a repeat with the same result leaves it alone.
        if (!(os::ReadWholeFile(themePath, old) && old == css) &&
            !os::WriteFileAtomic(themePath, css)) {
            log.Error("Couldn't write the file! " + themePath);
            return "";
        }
        // A failure from here on leaves the new theme.css in place.
        if (!os::ReadWholeFile(templatePath, bytes)) {
            log.Error("Couldn't Open the file! " + templatePath);
            if (prompt) {
                prompt::Request request{0, "Couldn't Open the file!", {}};
                request.icon = prompt::Icon::Warning;
                prompt->Ask(request);
            }
            return "";
        }
        return TransformTemplate(bytes, s, themePath, texts);
    } catch (const std::exception&) {
        log.Error(" CAdvanced::update_template()  problems");
        return "";
    }
}

}  // namespace feed
