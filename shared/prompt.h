// Questions to the operator, asked by code that has no windows.
//
// A core names what it asks: the string number of the message (kept as the
// constant's name, e.g. 601), its English text with printf-style or %1..%9
// placeholders, the arguments, and the buttons. The window layer implements
// `Prompt` with a message box that translates the text and fills in the
// arguments (shared/gui/wxprompt.h); tests answer from a script
// (tests/support/scriptedprompt.h). A core holds a reference to the prompt
// its program gives it; prompts are used on the UI thread only.
//
//   prompt::Request r{601, "Plug-in ID \"%s\" is duplicated.", {id}};
//   r.buttons = prompt::Buttons::Ok;
//   m_prompt.Ask(r);
#pragma once

#include <string>
#include <vector>

namespace prompt {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
// Not `None`: X11's headers define that as a macro.
enum class Icon { Information, Warning, Error, Question, NoIcon };
enum class Answer { Ok, Cancel, Yes, No };

struct Request {
    int stringId = 0;
    std::string text;  // English; placeholders filled from `args`
    std::vector<std::string> args;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
    std::string title = std::string();  // English caption of this box; empty: the prompt's own
    // Why it failed, shown after the text on a line of its own: English, its
    // placeholders filled from `reasonArgs` (a path, a server, an error code).
    std::string reason = std::string();
    std::vector<std::string> reasonArgs = {};
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual Answer Ask(const Request& request) = 0;
};

// Fills `format` with `args` in order: "%s", "%d", "%u", "%ld" and the like
// take the next argument, padded as printf would pad it ("%4d", "%02d",
// "%-5s", "%.3s"), "%1".."%9" the numbered one, "%%" is a percent sign.
// Missing arguments become empty; a lone '%' stays as it is.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// The text of a request with its arguments filled in (and its reason, when
// it has one, after a blank line).
inline std::string TextOf(const Request& request) {
    std::string text = FormatText(request.text, request.args);
    if (!request.reason.empty()) {
        text += "\n\n" + FormatText(request.reason, request.reasonArgs);
    }
    return text;
}

// The same on one line, for a log: "text reason".
inline std::string LineOf(const Request& request) {
    std::string text = FormatText(request.text, request.args);
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    if (!request.reason.empty()) {
        text += " " + FormatText(request.reason, request.reasonArgs);
    }
    return text;
}

// Answers what a program without windows answers: OK, Cancel on OK/Cancel,
// No on Yes/No (so nothing destructive happens), Cancel on Yes/No/Cancel.
// Each question is logged by the caller, not here.
class DefaultPrompt : public Prompt {
public:
    Answer Ask(const Request& request) override;
};

}  // namespace prompt
