/*
 * Checks how the locale is read from environment variables, how the runtime folder is made, and
 * how characters in names are replaced. The locale test rewrites the process environment before
 * each call, so its rows hold only if the function reads the variables anew each time. The folder
 * test sets an override variable, inspects the folder on disk and clears the variable again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "os/locale.h"
#include "os/runtime.h"
#include "tests/support/testsupport.h"

TEST(LocaleTest, FirstSetVariableDecides) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool japanese;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {"", nullptr, "ja_JP.UTF-8", true},             // empty counts as unset
        {"C", nullptr, "ja_JP.UTF-8", false},           // LC_ALL first
        {nullptr, "ja_JP.eucJP", "en_US.UTF-8", true},  // then LC_MESSAGES
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "jam", true},
    };
    testsupport::ScopedTestEnvironment env;  // restores LANG and friends
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* v) {
            // setenv needs a string, so a null removes the variable instead; each row thus sets or
            // clears all three names and inherits nothing from the row before.
            if (v) {
                setenv(name, v, 1);
            } else {
                unsetenv(name);
            }
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(os::IsJapaneseLocale(), c.japanese)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(RuntimeFolder, CreatedPrivateAndNamesAreSafe) {
    testsupport::TempFolder tmp;
    std::string folder = tmp / "a/b/run";
    setenv("LUMELLE_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(os::GetRuntimeFolder(), folder);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    unsetenv("LUMELLE_RUNTIME_DIR");
    EXPECT_EQ(os::SafeRuntimeName("Global\\QVX Log Lock"), "Global_QVX_Log_Lock");
    // The slash becomes an underscore but the dots stay, which leaves a single path component.
    EXPECT_EQ(os::SafeRuntimeName("../x"), ".._x");
}
