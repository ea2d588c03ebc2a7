// The message numbers the crash handler posts to Cadenza.
#pragma once

#include <cstdint>

namespace crash {

constexpr uint32_t WM_USER = 0x400;
// lParam: the crashed program's number (see CrashedProgramCode).
constexpr uint32_t WM_PROGRAM_CRASHED = WM_USER + 213;

}  // namespace crash
