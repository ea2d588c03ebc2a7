// Fuzzes the console's reading of what is typed or piped in: lines of any
// length and bytes (NUL, CR, invalid UTF-8), taken apart into a command word
// and its arguments, and answers to a yes/no question. Besides the
// sanitizers' findings it stops when a rule of the line handling breaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "console_lines_fuzz: %s\n", what);
        std::abort();
    }
}

bool Trimmed(const std::string& text) {
    return text.empty() || (std::string(" \t\r\n").find(text.front()) == std::string::npos &&
                            std::string(" \t\r\n").find(text.back()) == std::string::npos);
}

FILE* Open(const uint8_t* data, size_t size) {
    FILE* in = std::tmpfile();
    std::fwrite(data, 1, size, in);
    std::rewind(in);
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = std::fopen("/dev/null", "w");
    FILE* in = Open(data, size);
    console::StreamLineSource source(in, sink);
    std::string line;
    while (source.ReadLine("> ", line, console::LineKind::kCommand)) {
        Check(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos,
              "a line holds a line end or a NUL");
        const std::string_view cut = console::CutLine(line);
        Check(cut.size() <= console::kMaxLineBytes, "a cut line is too long");
        Check(cut.size() == line.size() || cut.size() + 4 > console::kMaxLineBytes,
              "a line was cut short of its limit");
        std::string word, args;
        console::SplitCommand(cut, word, args);
        Check(word.find(' ') == std::string::npos, "the command word holds a blank");
        Check(Trimmed(word) && Trimmed(args), "a part is not trimmed");
    }
    std::rewind(in);
    console::Console c{source, sink, [](const std::string&) { return console::OpenFailure{}; }};
    while (console::AskYesNo(c, "Q? (y/n)") != console::Answer::kEndOfInput) {
    }
    std::fclose(in);
    return 0;
}
