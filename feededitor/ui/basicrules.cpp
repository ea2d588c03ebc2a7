/*
 * Turns the Basic view's decisions into plain work on settings and strings. OpenBasicView prepares
 * the item; after that each text change of an interval edit goes through IntervalEdit, which picks
 * the text to judge, and CheckInterval, which returns the correction. The thumbnail functions
 * share one vector of file names: GetImageFileNames fills it, while ThemeIndex and StepTheme deal
 * in positions within it.
 */
#include "feededitor/ui/basicrules.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "os/fileio.h"
#include "os/text.h"

namespace newsloom {

// The feed URL is the source and overwrites the other two. Only the exact text "0" gets a default;
// an empty interval passes through unchanged.
void OpenBasicView(feed::FeedSettings& s) {
    s.m_strAdvUrl = s.m_strFeedUrl;
    s.m_strBasicUrl = s.m_strAdvUrl;
    if (s.m_strSwitchInterval == "0") {
        s.m_strSwitchInterval = "10";
    }
    if (s.m_strReceptionInterval == "0") {
        s.m_strReceptionInterval = "15";
    }
    s.m_bAdvanced = 0;
    s.m_bModified = s.m_strFeedUrl.empty() ? 0 : 1;
}

// "75" gives a prompt with "60", "0" a prompt with "1", and "45" no prompt. If stored is empty
// too, the corrected text is empty and the edit stays as it is.
IntervalCheck CheckInterval(const std::string& working, const std::string& stored) {
    if (working.empty()) {
        return {true, stored};
    }
    const int value = os::ParseLeadingInt(working);
    if (value > 60) {
        return {true, "60"};
    }
    if (value <= 0) {
        return {true, "1"};
    }
    return {};
}

// During the quiet changes editText is ignored and the stored value is judged instead. Later texts
// are stored before the check, so after "75" the setting holds "75" while the result carries "60".
IntervalCheck IntervalEdit::OnText(feed::FeedSettings& s, const std::string& editText) {
    std::string& setting = s.*m_setting;
    std::string working;
    if (m_seen < m_quiet) {
        ++m_seen;
        working = setting;
    } else {
        s.m_bModified = 1;
        working = editText;
        // An empty text is not stored, so the setting still holds the value CheckInterval offers
        // for restoring.
        if (!working.empty()) {
            setting = working;
        }
    }
    IntervalCheck check = CheckInterval(working, setting);
    if (check.prompt) {
        s.m_bModified = 1;
    }
    return check;
}

// The counts here must match the SetValue calls CBasic::OnInitialUpdate makes on each edit.
IntervalEdit SwitchIntervalEdit() {
    return IntervalEdit(&feed::FeedSettings::m_strSwitchInterval, 2);
}

IntervalEdit ReceptionIntervalEdit() {
    return IntervalEdit(&feed::FeedSettings::m_strReceptionInterval, 1);
}

bool ChooseEffect(feed::FeedSettings& s, int index) {
    s.m_bModified = 1;
    s.m_strEffect = std::to_string(index);
    s.m_strAdvEffect = s.m_strEffect;
    return index != 0;
}

// Positions are stored in the item: "Barn" is "1" and "Zigzag" is "15", so reordering changes what
// stored numbers mean.
const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> names = {
        "Barn",     "Checkerboard", "Fade",       "Inset", "Iris",
        "Pixelate", "RadialWipe",   "RandomBars", "Slide", "Spiral",
        "Stretch",  "Strips",       "Wheel",      "Wipe",  "Zigzag"};
    return names;
}

std::string FontWord(const char* english, const feed::Translate& translate) {
    return translate ? translate(english) : english;
}

std::string FontSummary(const std::string& face, int pointSize, bool bold, bool italic,
                        const feed::Translate& translate) {
    std::string text = " " + face + ", " + std::to_string(pointSize) + "pt";
    if (bold) {
        text += ", " + FontWord("Bold", translate);
    }
    if (italic) {
        text += ", " + FontWord("Italic", translate);
    }
    return text;
}

namespace {

bool IsNone(const std::string& value) {
    return ::strcasecmp(value.c_str(), "none") == 0;
}

}  // namespace

std::string TitleFontSummary(const feed::FeedSettings& s, const feed::Translate& translate) {
    return FontSummary(s.m_strTitleFontFace, os::ParseLeadingInt(s.m_strTitleFontSize),
                       !IsNone(s.m_strTitleFontWeight), !IsNone(s.m_strTitleFontStyle), translate);
}

std::string DescFontSummary(const feed::FeedSettings& s, const feed::Translate& translate) {
    return FontSummary(s.m_strDescFontFace, os::ParseLeadingInt(s.m_strDescFontSize),
                       s.m_strDescFontWeight != "none", !IsNone(s.m_strDescFontStyle), translate);
}

// Names are gathered in a local vector and moved out at the end, which keeps files untouched on
// failure.
bool GetImageFileNames(const std::string& folder, std::vector<std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test protects the substr below: with fewer than three characters, size() - 3
        // would wrap around and substr would throw.
        if (name.empty() || name[0] == '.' || name.size() < 3) {
            continue;
        }
        struct stat st {};
        // lstat does not follow links, so a symbolic link to a picture is skipped.
        if (::lstat(os::JoinPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // Exactly three characters are compared, so "a.jpeg" yields "peg" and is left out.
        const std::string ext = name.substr(name.size() - 3);
        for (const char* accepted : {"bmp", "jpg", "gif", "tif", "png"}) {
            if (::strcasecmp(ext.c_str(), accepted) == 0) {
                found.push_back(name);
                break;
            }
        }
    }
    ::closedir(dir);
    if (found.empty()) {
        return false;
    }
    files = std::move(found);
    return true;
}

// When two files give the same theme name, the first wins.
size_t ThemeIndex(const std::vector<std::string>& files, const std::string& themeName) {
    if (themeName.empty()) {
        return 0;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (feed::ThemeNameFromThumbnail(files[i]) == themeName) {
            return i;
        }
    }
    return files.size();
}

// With a count of 3, right from 2 stays at 2 and left from 0 stays at 0. Testing index + 1 < count
// avoids the wrap-around of count - 1 when count is 0.
size_t StepTheme(size_t index, bool right, size_t count) {
    if (right) {
        return index + 1 < count ? index + 1 : index;
    }
    return index > 0 ? index - 1 : index;
}

}  // namespace newsloom
