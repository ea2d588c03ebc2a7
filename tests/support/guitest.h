// Support for the few tests that open windows (run under Xvfb).
//
// A test program built with lumelle_add_test(... GUI WXMAIN) gets a main
// that starts wx (a plain wxApp), installs the headless handlers below and
// runs the tests; tests then create frames and dialogs directly, let them
// paint with Pump(), look at them and keep a screenshot:
//
//   auto* frame = new wxFrame(nullptr, wxID_ANY, "x");
//   frame->Show();
//   guitest::Pump(200);
//   guitest::SaveScreenshot(frame, "marvik-main");   // build/screenshots/
//   frame->Destroy();
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace guitest {

// Log messages go to stderr and a failed wx assertion fails the running test
// instead of opening a modal box that would hang a headless run.
void InstallHeadlessHandlers();

// Runs the event loop (events, paints, idle) for about `ms` milliseconds.
void Pump(int ms);

// Pumps in 50 ms steps until done() holds or about `ms` milliseconds have
// passed; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000);

// Saves what the window shows on the screen to
// <build folder>/screenshots/<name>.png and returns that path ("" on
// failure). The window must be shown and painted (Pump first).
std::string SaveScreenshot(wxWindow* window, const std::string& name);
// A rectangle of the screen (of any program's windows) as a PNG there.
std::string SaveScreenRect(int x, int y, int width, int height, const std::string& name);

// <build folder>/screenshots, made when missing.
std::string ScreenshotFolder();

}  // namespace guitest
