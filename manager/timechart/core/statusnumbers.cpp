/*
 * Strips unit characters and leading blanks from a text, then lets std::from_chars read the number
 * that follows.
 */
#include "manager/timechart/core/statusnumbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace timechart {

long long CpuHundredths(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && t.back() == '%') {
        t.remove_suffix(1);
    }
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
        t.remove_prefix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value)) {
        return 0;
    }
    // The nudge offsets binary rounding: 0.29 * 100 gives 28.999999999999996, which would truncate
    // to 28 instead of 29.
    const double hundredths = std::trunc(value * 100.0 + (value >= 0 ? 1e-9 : -1e-9));
    // Clamped before the cast, which is undefined for a double outside the range of long long.
    if (hundredths > 9e17 || hundredths < -9e17) {
        return hundredths > 0 ? 900000000000000000LL : -900000000000000000LL;
    }
    return (long long)hundredths;
}

long long SizeValue(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && (t.back() == 'M' || t.back() == 'B')) {
        t.remove_suffix(1);
    }
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
        t.remove_prefix(1);
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    (void)end;
    // "12.5M" gives 12; digits too large for long long also give 0.
    return ec == std::errc() ? value : 0;
}

}  // namespace timechart
