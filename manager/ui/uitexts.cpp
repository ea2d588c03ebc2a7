#include "manager/ui/uitexts.h"

#include "os/fileio.h"
#include "os/profile.h"
#include "shared/datafolder.h"

namespace marvik {

std::string OemIniPath() {
    std::string folder;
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

const char* StrataCaption() {
    return IsJapaneseSystem() ? kStrataCaptionJapanese : kStrataCaptionEnglish;
}

}  // namespace marvik
