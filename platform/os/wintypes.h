// The few Windows names the suite's interfaces keep: the capacities, in
// characters with the terminator, of the path buffers the callers had (a
// result that would not fit fails, as it did there), and the HRESULT results
// of the calls that return one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

constexpr size_t MAX_PATH = 260;
constexpr size_t MAX_PATH_LONG = 520;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

}  // namespace os
