#include "inputwatch/core/returntime.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace tapwell {

namespace {

// The leading decimal number as the C library reads it (blanks, then a sign),
// clamped to the long long range.
long long LeadingNumber(const std::string& text) {
    errno = 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

unsigned ParseReturnTime(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    std::string upper(text);
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    size_t unit = upper.find_first_of("SMH");
    long long value = 0;
    long long factor = 1;
    if (unit == std::string::npos || unit == 0) {
        value = LeadingNumber(upper);
    } else {
        value = LeadingNumber(upper.substr(0, unit));
        factor = upper[unit] == 'H' ? 3600 : upper[unit] == 'M' ? 60 : 1;
    }
    if (value <= 0) {
        return 0;
    }
    if (value > (long long)(UINT_MAX) / factor) {
        return UINT_MAX;
    }
    return unsigned(value * factor);
}

unsigned CapReturnTime(unsigned seconds) {
    return seconds > kMaxReturnTime ? 0 : seconds;
}

}  // namespace tapwell
