/*
 * Pins the text helpers at their edges: which bytes count as blanks, line ends or letters, where a
 * UTF-8 string may be cut, and how numbers and lines are read. The helpers work on bytes, so
 * non-ASCII characters are mostly spelled as escapes. The tests share no state.
 */
#include "os/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Text, BlanksAndCaseTouchOnlyAscii) {
    EXPECT_EQ(os::TrimBlanks(" \t key = v \t"), "key = v");
    EXPECT_EQ(os::TrimBlanks(" \t "), "");
    EXPECT_EQ(os::TrimBlanks("\nx\r"), "\nx\r");  // only blanks and tabs
    EXPECT_TRUE(os::EqualsNoCaseAscii("Setting_A1", "sETTING_a1"));
    EXPECT_FALSE(os::EqualsNoCaseAscii("abc", "abcd"));
    // These pairs differ only in bit 0x20, as upper and lower case letters do, so folding by that
    // bit without a range check would call them equal.
    EXPECT_FALSE(os::EqualsNoCaseAscii("@[", "`{"));              // neighbours of the letter ranges
    EXPECT_FALSE(os::EqualsNoCaseAscii("\xc3\x84", "\xc3\xa4"));  // Ä and ä stay apart
    EXPECT_EQ(os::AsciiLower("AZaz@[`{\xc3\x84"), "azaz@[`{\xc3\x84");
}

TEST(Text, LineTrimsTakeBlanksAndLineEndsOnly) {
    EXPECT_EQ(os::TrimLine(" \t\r\n save  a b \r\n"), "save  a b");
    EXPECT_EQ(os::TrimLine("\r\n \t"), "");
    EXPECT_EQ(os::TrimLine("\vx\f"), "\vx\f");  // other white space stays
    EXPECT_EQ(os::TrimLineStart(" \r\n x \r\n"), "x \r\n");
    EXPECT_EQ(os::TrimLineStart(" \t"), "");
}

TEST(Text, Utf8CutNeverSplitsACharacter) {
    const std::string mixed = "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80";  // a ä € 😀: 1+2+3+4 bytes
    struct Case {
        size_t limit;
        size_t expected;
    };
    // Characters end at bytes 1, 3, 6 and 10. A limit of 5 falls inside the three-byte character
    // that starts at 3, so the cut goes back to 3; a limit of 99 gives the full length, 10.
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {9, 6}, {10, 10}, {99, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::Utf8CutLength(mixed, c.limit), c.expected) << "limit " << c.limit;
    }
    EXPECT_EQ(os::Utf8CutLength("abcdef", 4), 4u);
    // Stray continuation bytes are no character to keep whole.
    EXPECT_EQ(os::Utf8CutLength("ab" + std::string(20, '\x80'), 10), 10u);
    // The four-byte character is complete before the limit, so the cut between the two stray bytes
    // stays at 5.
    EXPECT_EQ(os::Utf8CutLength("\xf0\x9f\x98\x80\x80\x80", 5), 5u);
}

TEST(Text, LeadingIntReadsLikeAtoiAndSaturates) {
    struct Case {
        const char* text;
        int expected;
        bool hasDigits;
    };
    const Case cases[] = {
        {"42", 42, true},
        {"  \t\n-17xyz", -17, true},
        {"+8", 8, true},
        {"-0", 0, true},
        {"", 0, false},
        {"  ", 0, false},
        {"x1", 0, false},
        {"- 1", 0, false},
        {"+", 0, false},
        {"2147483647", 2147483647, true},
        {"2147483648", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"99999999999999999999999", 2147483647, true},
        {"-99999999999999999999999", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ParseLeadingInt(c.text), c.expected) << '"' << c.text << '"';
        // No row expects 77, so finding it afterwards shows that a failed read left the output
        // alone. Only the return value tells "-0" from "x1", as ParseLeadingInt gives 0 for both.
        int value = 77;
        EXPECT_EQ(os::ReadLeadingInt(c.text, value), c.hasDigits) << '"' << c.text << '"';
        EXPECT_EQ(value, c.hasDigits ? c.expected : 77) << '"' << c.text << '"';
    }
}

TEST(Text, ForEachLineTakesBothLineEndsAndKeepsEmptyLines) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A line end closes a line and opens no new one, so "a\n\nb\n" gives three lines, not four; a
    // carriage return alone is ordinary text.
    const Case cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb", {"a\rb"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        os::ForEachLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << '"' << c.text << '"';
    }
}
