/*
 * Checks how prompt texts are filled from string arguments and which answers the prompt without a
 * user gives.
 */
#include <gtest/gtest.h>

#include "shared/prompt.h"

namespace {

TEST(PromptText, PlaceholdersAreFilledInOrderOrByNumber) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // Arguments are text, yet padding follows printf: "-7" in %04d becomes -007, with the zeros
    // after the sign, and 12345 in %03d is not cut. A precision on %s counts bytes but splits no
    // character, so %.1s of a three-byte character gives nothing. A missing argument becomes empty
    // text.
    const Case cases[] = {
        {"Plug-in ID \"%s\" is duplicated.", {"ZUNA"}, "Plug-in ID \"ZUNA\" is duplicated."},
        {"%d of %d panels", {"3", "7"}, "3 of 7 panels"},
        {"%-5s|%08ld|%.2f", {"a", "b", "c"}, "a    |0000000b|c"},
        // Widths pad as printf pads numbers; a width is no numbered argument.
        {"%4d/%02d/%02d %2d:%02d", {"2026", "3", "5", "7", "9"}, "2026/03/05  7:09"},
        {"[%4d][%-4d][%04d][%03d]", {"7", "7", "-7", "12345"}, "[   7][7   ][-007][12345]"},
        {"%2d:00", {"8"}, " 8:00"},
        {"%.3d|%+d|%5.2s|%.1s", {"5", "5", "abc", "\xe6\x97\xa5x"}, "005|+5|   ab|"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"100%% done", {}, "100% done"},
        {"missing %s and %s", {"x"}, "missing x and "},
        {"a lone %! sign", {"x"}, "a lone %! sign"},
        {"trailing %", {}, "trailing %"},
        {"UTF-8 \xe6\x97\xa5\xe6\x9c\xac %s",
         {"\xe8\xaa\x9e"},
         "UTF-8 \xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prompt::FormatText(c.format, c.args), c.expected) << c.format;
    }
}

TEST(PromptText, DefaultAnswersNeverConfirmADestructiveQuestion) {
    // Answers without asking anyone: the declining button where there is one, and Ok where it is
    // the sole choice.
    prompt::DefaultPrompt p;
    prompt::Request r;
    r.buttons = prompt::Buttons::YesNo;
    EXPECT_EQ(p.Ask(r), prompt::Answer::No);
    r.buttons = prompt::Buttons::OkCancel;
    EXPECT_EQ(p.Ask(r), prompt::Answer::Cancel);
    r.buttons = prompt::Buttons::Ok;
    EXPECT_EQ(p.Ask(r), prompt::Answer::Ok);
}

}  // namespace
