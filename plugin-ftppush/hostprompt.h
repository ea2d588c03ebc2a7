// The plug-in's boxes go through its host: the host program exports
// LumelleHostPrompt (plugin/pluginapi.h), looked up at call time. A host
// without it gets the box's title and text on stderr, and the answer that
// stops: Yes to a question, OK to a message, so nothing is distributed that
// nobody saw the warning for.
#pragma once

#include <string>

#include "plugin/pluginapi.h"

int AskThroughHost(LumelleHostPromptProc hostPrompt, unsigned style, const std::string& title,
                   const std::string& text);
