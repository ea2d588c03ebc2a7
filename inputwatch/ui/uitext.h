// Small helpers of the watcher's windows: the core's texts translated
// through the "Tapwell" catalog, and a refused input shown with the focus
// moved to its control.
#pragma once

#include <string>

#include <wx/string.h>

#include "inputwatch/core/dialogrules.h"
#include "inputwatch/core/tapwelltexts.h"

class wxWindow;

wxString Tr(const tapwell::Text& text);
wxString Tr(const std::string& english);

// The dialogs' message boxes: the text of the refusal, OK, the exclamation
// icon; then the focus goes to the named control of the dialog.
void ShowInputError(wxWindow* dialog, const tapwell::InputError& error);

// The file dialog of the path fields ("..."): starts in the folder of the
// current path when that file exists, else in /usr/bin, else in the program's
// own folder. Empty when the operator cancelled.
std::string BrowseForApplication(wxWindow* parent, const std::string& current);
