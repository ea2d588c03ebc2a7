#include "shared/gui/i18n.h"

#include <clocale>

#include <wx/intl.h>
#include <wx/translation.h>

#include "os/locale.h"
#include "shared/datafolder.h"

bool InitProgramTranslations(const std::string& domain) {
    if (!os::IsJapaneseLocale()) {
        return false;
    }
    // The toolkit draws its stock buttons and message boxes with texts of
    // its own catalog, which follows the C library's message locale, and
    // names months and week days (its calendars) by the C library's time
    // locale; wx keeps the toolkit from setting them, so they stay "C"
    // (English) unless set here. Only these two: number and character rules
    // stay as they were, and the programs write their own dates and times
    // (logs, file names, CSV) with digits only.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_TIME, "");
    std::string folder;
    if (!GetModuleFolder(folder, os::MAX_PATH_LONG)) {
        return false;
    }
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // owned by wx from here on
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder + "/locale"));
    translations->SetLanguage(wxLANGUAGE_JAPANESE);
    translations->AddStdCatalog();
    return translations->AddCatalog(wxString::FromUTF8(domain));
}
