/*
 * Trims, compares, cuts and parses text with plain byte tests, so the locale plays no part. The
 * trimming functions return views into the caller's text, which must outlive them. Both case
 * functions go through LowerAscii, which leaves bytes outside A-Z alone, so UTF-8 letters beyond
 * ASCII match only byte for byte.
 */
#include "os/text.h"

namespace os {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view TrimWhiteSpace(std::string_view s) {
    // The range from '\t' to '\r' also takes in line feed, vertical tab and form feed.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view TrimLineStart(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimLine(std::string_view s) {
    s = TrimLineStart(s);
    // When nothing but blanks was there, find_last_not_of gives npos, and npos + 1 wraps to 0,
    // which yields an empty view.
    return s.substr(0, s.find_last_not_of(" \t\r\n") + 1);
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = LowerAscii(c);
    }
    return out;
}

// Returns how many bytes to keep so that no character is split. For "a€" (61 E2 82 AC) and limit
// 3, n steps from 3 over AC and 82 to E2 at 1, so only "a" stays.
size_t Utf8CutLength(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    size_t n = limit;
    // Step back over continuation bytes to the start of the cut character; a
    // character has at most three of them, so a run of stray ones (invalid
    // text) is cut at the limit instead of far before it.
    while (n > 0 && limit - n < 3 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80 ? limit : n;
}

// Takes one optional sign, then needs a digit: "-12ab" gives -12, while "+-5" fails. On failure
// value is left untouched.
bool ReadLeadingInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || text[i] < '0' || text[i] > '9') {
        return false;
    }
    // One past INT_MAX is enough to decide saturation both ways.
    constexpr long long kCap = 2147483648LL;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Capping after every digit keeps the next multiplication in range however long the number
        // is. "99999999999" ends as 2147483647 and "-99999999999" as -2147483648.
        if (number > kCap) {
            number = kCap;
        }
    }
    if (negative) {
        value = int(-number);
    } else {
        value = number >= kCap ? 2147483647 : int(number);
    }
    return true;
}

int ParseLeadingInt(std::string_view text) {
    // The 0 set here is the answer when no number is found.
    int value = 0;
    ReadLeadingInt(text, value);
    return value;
}

}  // namespace os
