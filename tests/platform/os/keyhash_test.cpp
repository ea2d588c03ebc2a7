// The process's keyed hash: the same key always lands in the same place,
// texts that differ anywhere hash apart, and numbers a fixed hash would put
// in one bucket (multiples of the bucket count) spread over them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "os/keyhash.h"

namespace {

TEST(KeyHash, EqualKeysHashEquallyAndTransparentLookupsFind) {
    const std::string key = "PANEL-0001";
    EXPECT_EQ(os::KeyHash{}(key), os::KeyHash{}(std::string_view(key)));
    EXPECT_EQ(os::KeyHash{}(42), os::KeyHash{}(42LL));
    os::TextSet names{"a", "PANEL-0001"};
    EXPECT_NE(names.find(std::string_view("PANEL-0001")), names.end());
    EXPECT_EQ(names.find(std::string_view("PANEL-0002")), names.end());
}

TEST(KeyHash, TextsThatDifferInOneByteOrInLengthHashApart) {
    std::unordered_set<uint64_t> seen;
    std::string text;
    for (int length = 0; length < 24; ++length) {
        for (int last = 0; last < 256; ++last) {
            std::string probe = text + static_cast<char>(last);
            EXPECT_TRUE(seen.insert(os::HashBytes(probe.data(), probe.size())).second) << length;
        }
        text += 'x';
    }
    // A text of NUL bytes differs from a shorter one.
    EXPECT_NE(os::HashBytes("\0\0", 2), os::HashBytes("\0", 1));
}

TEST(KeyHash, MultiplesOfTheBucketCountSpreadOverTheBuckets) {
    constexpr size_t kBuckets = 1024;
    std::vector<int> load(kBuckets);
    for (uint64_t i = 0; i < 16 * kBuckets; ++i) {
        ++load[os::HashNumber(i * kBuckets) % kBuckets];
    }
    // 16 a bucket on average; one bucket of many would show a fixed hash.
    EXPECT_LT(*std::max_element(load.begin(), load.end()), 64);
}

}  // namespace
