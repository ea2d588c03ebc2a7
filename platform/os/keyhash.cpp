/*
 * Computes keyed 64-bit hashes with SipHash-1-3, so that someone choosing the input can't foresee
 * which keys collide. Both public functions seed a fresh state from one key per process, mix in
 * 64-bit words, then finish. Hashes therefore agree only within a process and must not be stored
 * or sent elsewhere.
 */
#include "os/keyhash.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace os {

namespace {

struct SipKey {
    uint64_t k0;
    uint64_t k1;
};

// Drawn once, never waiting: a program started early at boot, before the
// kernel's pool is ready, or a machine without getrandom, still gets a key
// no file can predict (the clock and an address the loader placed).
SipKey DrawKey() {
    SipKey key{};
    if (getrandom(&key, sizeof key, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof key)) {
        const auto now =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.k0 = now ^ reinterpret_cast<uintptr_t>(&key);
        key.k1 = (now << 17) ^ reinterpret_cast<uintptr_t>(&DrawKey);
    }
    return key;
}

const SipKey& ProcessKey() {
    // The static local is initialised once, even when threads race here; a changing key would make
    // equal inputs hash differently.
    static const SipKey key = DrawKey();
    return key;
}

// b must stay within 1 to 63, since a shift by 64 is undefined.
inline uint64_t Rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    uint64_t v0, v1, v2, v3;

    explicit SipState(const SipKey& key)
        : v0(key.k0 ^ 0x736f6d6570736575ull),
          v1(key.k1 ^ 0x646f72616e646f6dull),
          v2(key.k0 ^ 0x6c7967656e657261ull),
          v3(key.k1 ^ 0x7465646279746573ull) {}

    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }
    void Word(uint64_t m) {
        v3 ^= m;
        Round();
        v0 ^= m;
    }
    uint64_t Finish() {
        v2 ^= 0xff;
        Round();
        Round();
        Round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

inline uint64_t LoadLittle(const unsigned char* p, size_t n) {
    uint64_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        m |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return m;
}

}  // namespace

uint64_t HashBytes(const void* data, size_t size) {
    SipState s(ProcessKey());
    const auto* p = static_cast<const unsigned char*>(data);
    const size_t whole = size & ~static_cast<size_t>(7);
    for (size_t i = 0; i < whole; i += 8) {
        s.Word(LoadLittle(p + i, 8));
    }
    // The tail is at most 7 bytes, so it never reaches the top byte, which holds size modulo 256.
    // For 11 bytes, whole is 8, three bytes fill bits 0 to 23 and 11 sits on top.
    s.Word((static_cast<uint64_t>(size) << 56) | LoadLittle(p + whole, size - whole));
    return s.Finish();
}

uint64_t HashNumber(uint64_t number) {
    SipState s(ProcessKey());
    s.Word(number);
    // Matches the closing word HashBytes makes for 8 bytes, so the result equals hashing the
    // number's little-endian bytes.
    s.Word(static_cast<uint64_t>(8) << 56);
    return s.Finish();
}

}  // namespace os
