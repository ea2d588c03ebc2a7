/*
 * Reads lines through libedit, whose history is shared by the whole process: constructing a source
 * sets it up and destroying one empties it.
 */
#include "console/lineedit.h"

// libedit's readline-compatible interface.
#include <editline/readline.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "os/text.h"

namespace console {

EditLineSource::EditLineSource(FILE* out) : m_out(out) {
    // Multi-byte editing (Japanese answers, paths) needs the user's locale.
    std::setlocale(LC_CTYPE, "");
    using_history();
}

EditLineSource::~EditLineSource() {
    clear_history();
}

bool EditLineSource::ReadLine(const std::string& prompt, std::string& line, LineKind kind) {
    // For "A\nB> " this is 1: the two bytes "A\n" are written out and "B> " is left for the
    // editor.
    const size_t lastLineEnd = prompt.rfind('\n');
    std::string editPrompt = prompt;
    if (lastLineEnd != std::string::npos) {
        std::fwrite(prompt.data(), 1, lastLineEnd + 1, m_out);
        editPrompt = prompt.substr(lastLineEnd + 1);
    }
    std::fflush(m_out);
    char* read = readline(editPrompt.c_str());
    if (!read) {
        std::fputs("\n", m_out);
        std::fflush(m_out);
        return false;
    }
    line = read;
    // The caller owns the buffer readline allocated; line already holds its copy.
    std::free(read);
    // Answers and blank lines stay out of recall.
    if (kind == LineKind::kCommand && !os::TrimLine(line).empty()) {
        add_history(line.c_str());
    }
    return true;
}

}  // namespace console
