// The operator's questions of plug-ins: the manager exports
// LumelleHostPrompt (plugin/pluginapi.h), which a plug-in looks up at call
// time, and answers it through the prompt the program registers here.
// Programs linking this export it with the linker's dynamic list
// manager/core/hostprompt.dynlist.
#pragma once

#include "shared/prompt.h"

namespace marvik {

// The prompt the plug-ins' questions go to, and the thread that may ask it
// (the calling one). Null: none, the plug-in gets the answer a host without
// a prompt gives (Yes, OK).
void SetPluginPrompt(prompt::Prompt* prompt);

// A plug-in's message-box style, title and text (UTF-8) as a question; the
// text is shown as it is, a '%' in it included.
prompt::Request PluginQuestion(unsigned style, const char* title, const char* text);
// The message-box answer of a prompt's answer.
int PluginAnswer(prompt::Answer answer);

// What LumelleHostPrompt answers.
int AskForPlugin(unsigned style, const char* title, const char* text);

}  // namespace marvik
