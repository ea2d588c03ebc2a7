// Live objects of one type by serial number, so that one side of a seam can
// name an object of the other and find it gone once it was destroyed. The
// serial is taken at construction and never reused.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

template <typename T>
class SerialRegistry {
public:
    // Function-local, so that static objects constructed before any other
    // code runs find it made.
    static SerialRegistry& Instance() {
        static SerialRegistry registry;
        return registry;
    }

    uint64_t Add(T* object) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t serial = ++m_last;
        m_objects.emplace(serial, object);
        return serial;
    }

    void Remove(uint64_t serial) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_objects.erase(serial);
    }

    // Null for 0, for a serial never given and for a destroyed object's.
    T* Find(uint64_t serial) {
        if (serial == 0) {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find(serial);
        return it == m_objects.end() ? nullptr : it->second;
    }

private:
    std::mutex m_mutex;
    uint64_t m_last = 0;
    std::unordered_map<uint64_t, T*> m_objects;
};
