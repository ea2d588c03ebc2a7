#include "shared/prompt.h"

#include <cctype>
#include <cstring>

namespace prompt {

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    size_t next = 0;
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        char d = format[i + 1];
        if (d == '%') {
            out += '%';
            ++i;
        } else if (d >= '1' && d <= '9') {
            out += arg(size_t(d - '1'));
            ++i;
        } else {
            // A printf conversion: flags, width and length letters, then the
            // conversion letter itself.
            size_t j = i + 1;
            while (j < format.size() &&
                   std::strchr("-+ #0123456789.hlLqjzt", format[j]) != nullptr) {
                ++j;
            }
            if (j < format.size() && std::isalpha(static_cast<unsigned char>(format[j]))) {
                out += arg(next++);
                i = j;
            } else {
                out += c;
            }
        }
    }
    return out;
}

Answer DefaultPrompt::Ask(const Request& request) {
    switch (request.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::YesNoCancel:
            return Answer::Cancel;
    }
    return Answer::Cancel;
}

}  // namespace prompt
