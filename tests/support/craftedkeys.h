// Keys a file could be made of to slow a hash table whose hash is known
// beforehand, for the tests that the tables answer for them as for any keys
// and the benchmarks that show the lookups cost no more with them than with
// ordinary keys. Each set is worked out against a fixed
// hash that any reader of the code could know, the one the tables once used
// or the one the standard containers give a number:
//
//   - texts of one home slot: FNV-1a over the lower-case bytes, folded to 32
//     bits, of which the low bits chose the slot;
//   - numbers of one home slot: the upper half of the number times a fixed
//     odd constant, of which the low bits chose the slot;
//   - numbers of one bucket: multiples of the bucket count a standard
//     unordered container of numbers has after the given inserts, as such a
//     container hashes a number to itself.
//
// The first two share the low 15 bits of the slot, so they share one home
// in every table of up to 32,768 slots (16,384 keys). Working them out costs
// about a second for 16,000 keys, so each set is kept for the process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace craftedkeys {

constexpr uint64_t kSlotBits = 0x7FFF;

inline uint64_t FnvStep(uint64_t hash, char c) {
    const auto u = static_cast<unsigned char>(c);
    return (hash ^ (u >= 'A' && u <= 'Z' ? u + 32u : u)) * 1099511628211ull;
}

// `count` texts of `prefix` and `length` characters of `alphabet` that share
// one home slot; the same call gives the same texts in the same order.
inline std::vector<std::string> TextsOfOneSlot(const std::string& prefix, std::string_view alphabet,
                                               size_t length, size_t count) {
    static std::map<std::string, std::vector<std::string>> kept;
    std::vector<std::string>& found = kept[prefix + '|' + std::string(alphabet)];
    if (found.size() < count) {
        found.clear();
        std::vector<uint64_t> states(length + 1);
        states[0] = 1469598103934665603ull;
        for (char c : prefix) {
            states[0] = FnvStep(states[0], c);
        }
        std::string text = prefix + std::string(length, alphabet[0]);
        // An odometer over the characters; the last one turns in a tight loop.
        std::vector<size_t> digits(length, 0);
        for (size_t depth = 0; depth + 1 < length; ++depth) {
            states[depth + 1] = FnvStep(states[depth], alphabet[0]);
        }
        while (found.size() < count) {
            const size_t last = length - 1;
            for (char c : alphabet) {
                const uint64_t hash = FnvStep(states[last], c);
                if (((hash ^ (hash >> 32)) & kSlotBits) == 0) {
                    text[prefix.size() + last] = c;
                    found.push_back(text);
                }
            }
            size_t depth = last;
            while (depth > 0 && ++digits[depth - 1] == alphabet.size()) {
                digits[depth - 1] = 0;
                --depth;
            }
            if (depth == 0) {
                break;  // every text of this length tried
            }
            for (size_t d = depth - 1; d < last; ++d) {
                text[prefix.size() + d] = alphabet[digits[d]];
                states[d + 1] = FnvStep(states[d], alphabet[digits[d]]);
            }
        }
    }
    return std::vector<std::string>(found.begin(),
                                    found.begin() + std::ptrdiff_t(std::min(count, found.size())));
}

// `count` numbers that share one home slot, the smallest there are: below
// 2^31 (a reservation ID) for up to 65,536 of them.
inline std::vector<uint32_t> NumbersOfOneSlot(size_t count) {
    static std::vector<uint32_t> found;
    if (found.size() < count) {
        found.clear();
        for (uint64_t n = 1; n <= UINT32_MAX && found.size() < count; ++n) {
            if (((n * 0x9E3779B97F4A7C15ull) >> 32 & kSlotBits) == 0) {
                found.push_back(uint32_t(n));
            }
        }
    }
    return std::vector<uint32_t>(found.begin(),
                                 found.begin() + std::ptrdiff_t(std::min(count, found.size())));
}

// `count` multiples of the bucket count of a standard set of numbers after
// reserve(reserved), or of a standard map of numbers after `count` inserts
// without reserve (reserved == 0).
inline std::vector<uint32_t> NumbersOfOneBucket(size_t count, size_t reserved) {
    size_t buckets = 0;
    if (reserved > 0) {
        std::unordered_set<uint32_t> set;
        set.reserve(reserved);
        buckets = set.bucket_count();
    } else {
        std::unordered_map<int, void*> map;
        for (size_t i = 0; i < count; ++i) {
            map.emplace(int(i), nullptr);
        }
        buckets = map.bucket_count();
    }
    std::vector<uint32_t> numbers;
    for (size_t i = 1; i <= count; ++i) {
        numbers.push_back(uint32_t(i * buckets));
    }
    return numbers;
}

}  // namespace craftedkeys
