// The terminal side of the console: lines read through libedit, with line
// editing and a history of the commands typed while the program runs.
#pragma once

#include <cstdio>

#include "console/console.h"

namespace console {

class EditLineSource : public LineSource {
public:
    // Texts printed before the edited line go to out (the terminal).
    explicit EditLineSource(FILE* out);
    ~EditLineSource() override;
    EditLineSource(const EditLineSource&) = delete;
    EditLineSource& operator=(const EditLineSource&) = delete;

    // A prompt of several lines is printed up to its last line end; the
    // last line is the editor's prompt. At the end of input (Ctrl-D) a line
    // end is printed so the shell's prompt starts on a line of its own.
    bool ReadLine(const std::string& prompt, std::string& line, LineKind kind) override;

private:
    FILE* m_out;
};

}  // namespace console
