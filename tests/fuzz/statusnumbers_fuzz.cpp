// Fuzzes the reading of the CPU usage and folder sizes that viewers report
// (texts of any bytes): besides the sanitizers' findings it stops when the
// trailing unit characters change the value, which sorting relies on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "manager/timechart/core/statusnumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long long cpu = timechart::CpuHundredths(text);
    const long long bytes = timechart::SizeValue(text);
    if (timechart::CpuHundredths(text + "%") != cpu || timechart::SizeValue(text + "MB") != bytes) {
        std::fprintf(stderr, "statusnumbers_fuzz: a trailing unit changed the value\n");
        std::abort();
    }
    return 0;
}
