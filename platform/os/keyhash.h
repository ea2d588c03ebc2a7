// Hashes for tables keyed by what comes from outside (files, peers,
// operators): SipHash-1-3 under a key drawn at random once per process, so
// a set of keys chosen offline to share one bucket shares none here.
//
//   os::TextMap<int> byName;                 // searched by a string_view too
//   std::unordered_set<int, os::KeyHash> ids;
//   size_t home = os::HashBytes(key.data(), key.size()) & (slots - 1);
//
// Thread-safe; the key never changes while the process runs. A table's
// order of iteration therefore differs from run to run: nothing stored or
// shown may depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace os {

uint64_t HashBytes(const void* data, size_t size);
uint64_t HashNumber(uint64_t number);

// For std::unordered_map and std::unordered_set over texts and numbers;
// transparent, so a map keyed by std::string is searched by a string_view.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
        return static_cast<size_t>(HashBytes(text.data(), text.size()));
    }
    size_t operator()(const std::string& text) const noexcept {
        return static_cast<size_t>(HashBytes(text.data(), text.size()));
    }
    size_t operator()(const char* text) const noexcept { return (*this)(std::string_view(text)); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    size_t operator()(T number) const noexcept {
        return static_cast<size_t>(HashNumber(static_cast<uint64_t>(number)));
    }
};

// The standard tables keyed by texts under that hash.
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
template <typename Value>
using TextMultimap = std::unordered_multimap<std::string, Value, KeyHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

}  // namespace os
