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
    // it may return null. `caption` is the message boxes' title.
    explicit WxPrompt(std::function<wxWindow*()> parent = {}, wxString caption = wxString());
    prompt::Answer Ask(const prompt::Request& request) override;

private:
    std::function<wxWindow*()> m_parent;
    wxString m_caption;
};

// The translated, filled-in text of a request, as WxPrompt shows it.
wxString PromptDisplayText(const prompt::Request& request);
