// Numbers in the texts a viewer reports about its PC, as row sorting
// compares them. Never depends on the locale.
#pragma once

#include <string>

namespace timechart {

// The CPU usage without its trailing '%' characters as hundredths
// (truncated towards zero); a text without a number is 0.
long long CpuHundredths(const std::string& text);
// A size without its trailing 'M' and 'B' characters as an integer (its
// leading digits); a text without a number is 0.
long long SizeValue(const std::string& text);

}  // namespace timechart
