/*
 * Shows a box through the function the caller looked up; for a null one it prints the box and
 * answers from the style alone.
 */
#include "hostprompt.h"

#include <cstdio>

int AskThroughHost(LumelleHostPromptProc hostPrompt, unsigned style, const std::string& title,
                   const std::string& text) {
    if (hostPrompt) {
        return hostPrompt(style, title.c_str(), text.c_str());
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return (style & PLUGIN_MB_YESNO) ? PLUGIN_IDYES : PLUGIN_IDOK;
}
