#include "tests/support/guitest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "tests/support/testsupport.h"
#include "tests/support/xscreen.h"

namespace guitest {
namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion failed at " << file.utf8_string() << ":" << line << " in "
                  << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

}  // namespace

void InstallHeadlessHandlers() {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
}

void Pump(int ms) {
    wxStopWatch watch;
    do {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    } while (watch.Time() < ms);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) {
            return true;
        }
        Pump(50);
    }
    return done();
}

std::string ScreenshotFolder() {
    std::string folder = testsupport::BinaryDir() + "/../screenshots";
    ::mkdir(folder.c_str(), 0775);
    return folder;
}

std::string SaveScreenRect(int x, int y, int width, int height, const std::string& name) {
    // Read straight from the X server: a wx screen DC on GTK 3 keeps
    // returning what the first capture saw.
    std::vector<unsigned char> rgb;
    if (!GrabScreen(x, y, width, height, rgb, &width, &height)) {
        return "";
    }
    wxImage image(width, height);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    std::string path = ScreenshotFolder() + "/" + name + ".png";
    if (!image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
        return "";
    }
    return path;
}

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
    if (!window || !window->IsShownOnScreen()) {
        return "";
    }
    const wxRect rect = window->GetScreenRect();
    return SaveScreenRect(rect.x, rect.y, rect.width, rect.height, name);
}

}  // namespace guitest
