// Vigilo as a program: a second start brings the first one forward and
// ends, and the first ends when another program asks its window to close.
#include <gtest/gtest.h>

#include "endpoint/child_process.h"
#include "os/messages.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kFrameClass = "Lumelle_Vigilo_ClassName";

int CountText(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

}  // namespace

TEST(VigiloProgram, ASecondStartEndsAndTheFirstClosesWhenAsked) {
    std::string data;
    ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    const std::string log = data + "/Log/Vigilo.log";
    const pid_t first = fakes::SpawnChild({testsupport::HelperPath("Vigilo")});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000));
    EXPECT_TRUE(fakes::WaitForText(log, "Vigilo Start... *****************************"));

    const pid_t second = fakes::SpawnChild({testsupport::HelperPath("Vigilo")});
    EXPECT_EQ(fakes::WaitChildExit(second, 20000), 0);
    EXPECT_EQ(CountText(fakes::ReadLines(log), "Vigilo Start"), 1) << "the second did not start";

    ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(fakes::WaitChildExit(first, 40000), 0);
}
