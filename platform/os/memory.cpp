#include "os/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace os {

void AdviseLargePages(void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!data || pageSize <= 0) {
        return;
    }
    const auto page = uintptr_t(pageSize);
    const uintptr_t from = (uintptr_t(data) + page - 1) / page * page;
    const uintptr_t to = (uintptr_t(data) + bytes) / page * page;
    if (to > from) {
        // Refused where large pages are off or the range is not ours to
        // advise: the memory then stays as it was.
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace os
