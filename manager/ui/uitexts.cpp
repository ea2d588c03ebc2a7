/*
 * Picks the wording of the captions and the date at run time: an OEM string goes before the
 * built-in main caption, the system's locale chooses between Japanese and English, and the message
 * catalog supplies the date's pattern.
 */
#include "manager/ui/uitexts.h"

#include <wx/translation.h>

#include "os/fileio.h"
#include "os/profile.h"
#include "shared/datafolder.h"
#include "shared/prompt.h"

namespace marvik {

std::string OemIniPath() {
    std::string folder;
    // An unknown program folder and an absent file both end as "".
    if (!GetModuleFolder(folder, os::MAX_PATH_LONG)) {
        return "";
    }
    std::string ini = os::JoinPath(folder, "QVXOem.ini");
    return os::IsRegularFile(ini) ? ini : "";
}

wxString MainCaption() {
    std::string oem = GetOemString(212);
    if (!oem.empty()) {
        return wxString::FromUTF8(oem);
    }
    return IsJapaneseSystem() ? kCaptionJapanese : kCaptionEnglish;
}

wxString HeaderDateText(int year, int month, int day) {
    return wxString::FromUTF8(
        prompt::FormatText(wxGetTranslation("%d / %2d / %2d").utf8_string(),
                           {std::to_string(year), std::to_string(month), std::to_string(day)}));
}

const char* StrataCaption() {
    return IsJapaneseSystem() ? kStrataCaptionJapanese : kStrataCaptionEnglish;
}

}  // namespace marvik
