// Writes the manager's splash window as it paints each text given, under
// the locale it is started with: the fonts the toolkit picks follow the
// locale of the process (and stay with its first choice), so the splash of
// a manager started under another locale is composed by a process of its
// own. Usage: splash_compose <folder> <english text>...; the compositions
// go to <folder>/<n>.png in the order of the texts.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/translation.h>

#include <string>

#include "manager/ui/splashwnd.h"
#include "shared/gui/i18n.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    wxInitAllImageHandlers();
    InitProgramTranslations("Marvik");
    const wxSize client(CSplashWnd::kWidth, CSplashWnd::kHeight);
    const wxBitmap picture = CSplashWnd::OwnPicture();
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        const wxString text = wxGetTranslation(wxString::FromUTF8(argv[i]));
        const std::string path = std::string(argv[1]) + "/" + std::to_string(i - 2) + ".png";
        if (!CSplashWnd::Compose(client, picture, CSplashWnd::TextFont(), text)
                 .SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
            ++failed;
        }
    }
    wxEntryCleanup();
    return failed == 0 ? 0 : 1;
}
