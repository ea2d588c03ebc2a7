// The return time of the command line: the whole argument text is a decimal
// number, optionally followed by a unit letter S, M or H (either case) for
// seconds, minutes or hours; without a unit the number is seconds.
//
//   unsigned seconds = CapReturnTime(ParseReturnTime(commandLine));  // 0: none
#pragma once

#include <string_view>

namespace tapwell {

// The largest return time a start hands over or a running watcher takes.
inline constexpr unsigned kMaxReturnTime = 86399;

// Seconds of the text: the earliest of S, M and H splits it ("5MS" is 5
// minutes); a letter at the first position, or none, reads the whole text as
// seconds (leading digits only, "abc" gives 0). A negative number gives 0.
// Values beyond the unsigned range come back as the largest unsigned value.
unsigned ParseReturnTime(std::string_view text);

// 0 (no return time) above kMaxReturnTime, else the seconds unchanged.
unsigned CapReturnTime(unsigned seconds);

}  // namespace tapwell
