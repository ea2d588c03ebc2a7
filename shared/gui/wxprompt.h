// The window side of prompt::Prompt: a modal message box over the program's
// main window. The English text is translated through the program's catalog
// before the arguments are filled in, so translators see the placeholders.
#pragma once

#include <functional>

#include <wx/string.h>

#include "shared/prompt.h"

class wxWindow;

class WxPrompt : public prompt::Prompt {
public:
    // `parent` is asked at each question (the main window may change);
    // it may return null, for a box that has no owner. A modal dialog that
    // runs meanwhile owns the box instead (PromptParent). `caption` is the
    // message boxes' title.
    explicit WxPrompt(std::function<wxWindow*()> parent = {}, wxString caption = wxString());
    prompt::Answer Ask(const prompt::Request& request) override;

private:
    std::function<wxWindow*()> m_parent;
    wxString m_caption;
};

// The window a message box belongs over: the newest modal dialog on screen
// while one runs, else `preferred`. A box owned by a window behind such a
// dialog makes GTK present that window, which then covers the dialog the
// user works in (without a window manager it stays covered).
wxWindow* PromptParent(wxWindow* preferred);

// The translated, filled-in text of a request, as WxPrompt shows it: the
// text, then its reason after a blank line.
wxString PromptDisplayText(const prompt::Request& request);

// The same on one line, for a status bar: "text reason".
wxString FailureLine(const prompt::Request& request);
