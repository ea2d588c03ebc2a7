// Reading and taking apart the console's lines: the parts that handle what
// the operator (or a script) types.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "console/closesignals.h"
#include "console/console.h"
#include "os/text.h"

namespace console {

// The result is a view into the caller's text, so that text must outlive it.
std::string_view CutLine(std::string_view line) {
    return line.substr(0, os::Utf8CutLength(line, kMaxLineBytes));
}

// Splits at the first blank only, so args keeps its inner blanks: "save_s /tmp/a b" gives "save_s"
// and "/tmp/a b". Neither output may own the text that line views, since word is written before
// args is read.
void SplitCommand(std::string_view line, std::string& word, std::string& args) {
    line = os::TrimLine(line);
    const size_t blank = line.find(' ');
    word = os::TrimLine(line.substr(0, blank));
    args = blank == std::string_view::npos ? std::string()
                                           : std::string(os::TrimLine(line.substr(blank)));
}

bool StreamLineSource::ReadLine(const std::string& prompt, std::string& line, LineKind) {
    std::fputs(prompt.c_str(), m_out);
    std::fflush(m_out);
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t n = ::getline(&buffer, &capacity, m_in);
    if (n < 0) {
        // getline may have allocated the buffer even when it fails, so both paths free it.
        std::free(buffer);
        return false;
    }
    line.assign(buffer, size_t(n));
    std::free(buffer);
    // npos is the largest size_t, so min picks whichever mark comes first and a last line without
    // a newline stays whole.
    const size_t end = std::min(line.find('\0'), line.find('\n'));
    if (end != std::string::npos) {
        line.resize(end);
    }
    return true;
}

Answer AskYesNo(Console& c, const std::string& question) {
    // An empty line or any other answer asks again.
    for (;;) {
        std::string line;
        bool read = false;
        {
            // Nothing of the command is half-done while it asks.
            AllowCloseSignals waiting(c.out);
            read = c.input.ReadLine(question, line, LineKind::kAnswer);
        }
        if (!read) {
            return Answer::kEndOfInput;
        }
        const std::string_view answer = os::TrimLine(CutLine(line));
        if (os::EqualsNoCaseAscii(answer, "y")) {
            return Answer::kYes;
        }
        if (os::EqualsNoCaseAscii(answer, "n")) {
            return Answer::kNo;
        }
    }
}

}  // namespace console
