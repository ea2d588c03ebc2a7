// Helpers shared by the console's commands.
#pragma once

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/texts.h"

namespace console {

// The text of the user's language.
const char* Pick(const Text& text);

// Prints a text, its placeholders filled by the C library's printf.
template <class... Args>
void Say(Console& console, const Text& text, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(Pick(text), console.out);
    } else {
        std::fprintf(console.out, Pick(text), args...);
    }
}

// A text filled the same way into a string (questions go to AskYesNo).
template <class... Args>
std::string Format(const Text& text, Args... args) {
    const char* format = Pick(text);
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        const int n = std::snprintf(nullptr, 0, format, args...);
        std::string out(size_t(n > 0 ? n : 0), '\0');
        std::snprintf(out.data(), out.size() + 1, format, args...);
        return out;
    }
}

// Asks a yes/no question: true on yes; on no or at the end of input false,
// with inputEnded set at the end of input.
bool Confirm(Console& console, const std::string& question, bool& inputEnded);

// The data folder (not created), or "" when it cannot be found.
std::string DataFolderOrEmpty();

// A tenant ID (up to the first blank) and the rest, both trimmed.
void SplitTenantArgs(const std::string& args, std::string& tenantId, std::string& rest);

}  // namespace console
