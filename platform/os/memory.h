// Advice to the kernel about memory the program holds.
#pragma once

#include <cstddef>

namespace os {

// Asks for the whole pages of [data, data + bytes) to be backed by large
// pages where the kernel offers them: an array of tens of megabytes that is
// written through from end to end then costs a few page-table walks instead
// of thousands. Advice only: nothing changes where it is not taken.
void AdviseLargePages(void* data, size_t bytes);

}  // namespace os
