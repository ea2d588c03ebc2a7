#include "shared/gui/programstart.h"

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/log.h>

#include "shared/gui/dialogplacement.h"
#include "shared/gui/i18n.h"

namespace {

// wx takes a plain function as its assert handler: the name lives here.
std::string& ProgramName() {
    static std::string name;
    return name;
}

void PrintAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                 const wxString& msg) {
    std::fprintf(stderr, "%s: assertion %s failed in %s (%s:%d) %s\n", ProgramName().c_str(),
                 cond.utf8_string().c_str(), func.utf8_string().c_str(), file.utf8_string().c_str(),
                 line, msg.utf8_string().c_str());
}

}  // namespace

bool InitWindowProgram(const std::string& name) {
    ProgramName() = name;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The time before each line in digits, whatever the time locale names
    // (the toolkit's own "%X" reads "10時05分00秒" under Japanese).
    wxLog::SetTimestamp("%H:%M:%S");
    wxSetAssertHandler(&PrintAssert);
    ShowDialogsInPlace();
    return InitProgramTranslations(name);
}

void ChooseWebViewRenderer() {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}
