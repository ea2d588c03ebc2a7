// The Basic view's rules, without its windows: what opening the view does to
// the item, the interval edits' corrections and their first notifications,
// the effect choice, the font summaries and the theme thumbnails. The view
// calls these; tests call them without a display.
#pragma once

#include <string>
#include <vector>

#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"

namespace newsloom {

// Opening the view: the three URLs made one, an interval of "0" given its
// default (switching "10", reception "15"), Basic mode, and the modified
// mark set exactly when the item has a feed URL.
void OpenBasicView(feed::FeedSettings& s);

// What an interval edit's text needs: nothing, or the range prompt ("1" to
// "60") and a text to put back into the edit.
struct IntervalCheck {
    bool prompt = false;
    std::string correctedText;  // empty: leave the edit as it is
};
// working: the text checked; stored: the setting restored on an empty text.
IntervalCheck CheckInterval(const std::string& working, const std::string& stored);

// One interval edit: its first `quietChanges` text changes come from the
// view's own set-up and only check the stored value; later ones mark the
// item modified and store a non-empty text.
class IntervalEdit {
public:
    IntervalEdit(std::string feed::FeedSettings::*setting, int quietChanges)
        : m_setting(setting), m_quiet(quietChanges) {}
    IntervalCheck OnText(feed::FeedSettings& s, const std::string& editText);

private:
    std::string feed::FeedSettings::*m_setting;
    int m_quiet;
    int m_seen = 0;
};
// The switching interval (two quiet changes) and the reception interval
// (one).
IntervalEdit SwitchIntervalEdit();
IntervalEdit ReceptionIntervalEdit();

// The effect list's choice: stored in both effect settings, the item
// marked. True when the effect-length list is to be enabled (not "None").
bool ChooseEffect(feed::FeedSettings& s, int index);
// The 15 effect names after "None", in the order that is the index stored.
const std::vector<std::string>& EffectNames();

// The catalog's text of "Bold" or "Italic" (the English word without one).
std::string FontWord(const char* english, const feed::Translate& translate);
// " Arial, 15pt, Bold": the summary a font label shows; "Bold" and "Italic"
// through translate.
std::string FontSummary(const std::string& face, int pointSize, bool bold, bool italic,
                        const feed::Translate& translate = {});
// The labels at the view's opening, from the settings (the description's
// weight is compared with case, the others without).
std::string TitleFontSummary(const feed::FeedSettings& s, const feed::Translate& translate = {});
std::string DescFontSummary(const feed::FeedSettings& s, const feed::Translate& translate = {});

// The thumbnails in folder: plain files, not hidden, whose name ends in
// bmp, jpg, gif, tif or png (any case), in the order the folder lists them.
// False (files unchanged) when none is found or the folder cannot be read.
bool GetImageFileNames(const std::string& folder, std::vector<std::string>& files);
// The index of the thumbnail of the theme, files.size() when there is none;
// an empty theme gives 0.
size_t ThemeIndex(const std::vector<std::string>& files, const std::string& themeName);
// Left or Right in the thumbnail row: the next index, kept at the ends.
size_t StepTheme(size_t index, bool right, size_t count);

}  // namespace newsloom
