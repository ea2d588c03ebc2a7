// A pool of emptied buffers that the open tables' parts take their memory
// from and give it back to when a table closes. Thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace qvxdb {

// Buffers of closed tables, kept for the next table. Programs open, change,
// save and close the panel table on every change, and fresh pages cost more
// than parsing the records; so the largest few buffers of each kind are
// emptied and handed on rather than returned to the system.
template <class Buffer>
class Spares {
public:
    // An empty buffer, with the capacity of the largest one kept if any.
    static Buffer Take() {
        Pool& pool = Instance();
        std::lock_guard<std::mutex> guard(pool.mutex);
        if (pool.buffers.empty()) {
            return Buffer();
        }
        Buffer buffer = std::move(pool.buffers.back());
        pool.buffers.pop_back();
        return buffer;
    }
    static void Give(Buffer&& buffer) {
        buffer.clear();
        if (buffer.capacity() == 0) {
            return;
        }
        Pool& pool = Instance();
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.buffers.push_back(std::move(buffer));
        std::sort(pool.buffers.begin(), pool.buffers.end(),
                  [](const Buffer& a, const Buffer& b) { return a.capacity() < b.capacity(); });
        if (pool.buffers.size() > kKept) {
            pool.buffers.erase(pool.buffers.begin());
        }
    }

private:
    static constexpr size_t kKept = 4;
    struct Pool {
        std::mutex mutex;
        std::vector<Buffer> buffers;  // smallest first
    };
    static Pool& Instance() {
        static Pool* pool = new Pool();  // tables may close during exit
        return *pool;
    }
};

}  // namespace qvxdb
