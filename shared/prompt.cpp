/*
 * Fills printf-style and numbered placeholders with arguments that are already text, and gives the
 * answers used when there is no window. FormatText scans the format once, parses a conversion with
 * ReadNumber's help and leaves padding and cutting to Convert. Since the arguments are strings,
 * the conversion letter only selects the padding rules; no number is parsed or converted.
 */
#include "shared/prompt.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace prompt {

namespace {

// One printf conversion applied to a text argument: width and the "-" flag
// pad it; for integer conversions "0" pads after the sign and a precision
// gives the least number of digits; for "%s" a precision cuts the text.
std::string Convert(const std::string& value, const std::string& flags, int width, int precision,
                    char conversion) {
    const bool left = flags.find('-') != std::string::npos;
    std::string text = value;
    char fill = ' ';
    if (std::strchr("diouxX", conversion) != nullptr) {
        std::string sign;
        std::string digits = text;
        // The sign is taken off so that zeros go between it and the digits. "-5" with "%04d" gets
        // 4 - 1 - 1 = 2 zeros and becomes "-005".
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
            sign = digits.substr(0, 1);
            digits.erase(0, 1);
        } else if ((conversion == 'd' || conversion == 'i') && !digits.empty()) {
            if (flags.find('+') != std::string::npos) {
                sign = "+";
            } else if (flags.find(' ') != std::string::npos) {
                sign = " ";
            }
        }
        if (precision >= 0 && digits.size() < size_t(precision)) {
            digits.insert(0, size_t(precision) - digits.size(), '0');
        }
        // As in printf, a precision or the "-" flag switches the "0" flag off: "7" with "%05.3d"
        // becomes "007" here and gets two spaces in front below.
        if (!left && precision < 0 && flags.find('0') != std::string::npos &&
            sign.size() + digits.size() < size_t(width)) {
            digits.insert(0, size_t(width) - sign.size() - digits.size(), '0');
        }
        text = sign + digits;
    } else if (conversion == 's' && precision >= 0 && text.size() > size_t(precision)) {
        // Cut on a character boundary, so a UTF-8 text stays whole.
        size_t cut = size_t(precision);
        // The byte at cut is the first one dropped; while it is a continuation byte, the cut would
        // split a character. "aé" is three bytes, so "%.2s" moves the cut from 2 to 1 and gives
        // "a".
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
    } else if (flags.find('0') != std::string::npos && !left) {
        fill = '0';
    }
    // Width counts bytes, not characters, so a non-ASCII text gets fewer pad characters.
    if (text.size() < size_t(width)) {
        const size_t pad = size_t(width) - text.size();
        if (left) {
            text.append(pad, ' ');
        } else if (fill == '0' && !text.empty() && (text[0] == '-' || text[0] == '+')) {
            text.insert(1, pad, '0');
        } else {
            text.insert(0, pad, fill);
        }
    }
    return text;
}

int ReadNumber(const std::string& format, size_t& j) {
    int number = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
        // The cap keeps a long run of digits from overflowing int and bounds the padding; the
        // digits are still consumed.
        number = std::min(number * 10 + (format[j] - '0'), 4096);
        ++j;
    }
    return number;
}

}  // namespace

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    // Only printf conversions advance this; "%1" to "%9" leave it alone.
    size_t next = 0;
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A printf conversion: flags, width, precision and length letters,
        // then the conversion letter ("%4d", "%02d", "%-5s").
        size_t j = i + 1;
        std::string flags;
        while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr) {
            flags += format[j++];
        }
        const int width = ReadNumber(format, j);
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = ReadNumber(format, j);
        }
        while (j < format.size() && std::strchr("hlLqjzt", format[j]) != nullptr) {
            ++j;
        }
        // The letter decides. "%1" was first read as width 1, and without a letter after it falls
        // to the numbered branch, which goes back to the single digit: "%12." gives the first
        // argument, then "2.".
        if (j < format.size() && std::isalpha(static_cast<unsigned char>(format[j]))) {
            out += Convert(arg(next++), flags, width, precision, format[j]);
            i = j;
        } else if (format[i + 1] >= '1' && format[i + 1] <= '9') {
            // Not a conversion: "%1".."%9" name an argument by number.
            out += arg(size_t(format[i + 1] - '1'));
            ++i;
        } else {
            // Only the percent sign is copied; what was scanned after it is read again as plain
            // text.
            out += c;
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
    // Reached only by a value outside the enum.
    return Answer::Cancel;
}

}  // namespace prompt
