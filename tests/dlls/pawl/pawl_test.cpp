#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "endpoint/fake_program.h"
#include "os/wm_messages.h"
#include "pawl/pawl.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

namespace {

using testsupport::RunXdotool;

constexpr const char* kWatcher = "Lumelle_Tapwell_ClassName";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Nothing watches in the process here: before PawlTest, or after it, which
// ends its watch and takes the marks of its keys.
TEST(PawlWithoutDisplay, StartsNothingAndKeepsTheSlotCallsHarmless) {
    const char* old = std::getenv("DISPLAY");
    std::string saved = old ? old : "";
    ::unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PawlStart(kWatcher, 1), 0);
    std::string err = testing::internal::GetCapturedStderr();
    if (old) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    }
    EXPECT_NE(err.find("not watched"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    KeyHookSet(0, 1, 0, 1, 86);
    KeyHookSet(0, 0, 0, 0, 0);
    EXPECT_EQ(GetAndClearEvent(), 0);
    EXPECT_EQ(GetAndClearMouseEvent(), 0);
    PawlEnd();
}

class PawlTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_env = new testsupport::ScopedTestEnvironment;
        s_display = new testsupport::PrivateDisplay;
    }
    static void TearDownTestSuite() {
        PawlEnd();
        GetAndClearEvent();
        GetAndClearMouseEvent();
        delete s_display;
        delete s_env;
    }
    void SetUp() override {
        ASSERT_TRUE(s_display->Ok()) << s_display->Error();
        s_watcher = std::make_unique<fakes::FakeProgram>();
        ASSERT_TRUE(s_watcher->Start(kWatcher));
        ASSERT_EQ(PawlStart(kWatcher, 1), 1);
        SetKeyHookMode(1, 1);
        for (int slot = 0; slot < kPawlSlotCount; ++slot) {
            KeyHookSet(slot, 0, 0, 0, 0);
        }
        GetAndClearEvent();
        GetAndClearMouseEvent();
    }
    void TearDown() override { s_watcher.reset(); }

    // The slots the watcher was told about since the test began, in order.
    static std::vector<os::WPARAM> FiredSlots() {
        std::vector<os::WPARAM> slots;
        for (const auto& r : s_watcher->Received()) {
            EXPECT_EQ(r.message, os::WM_HOOK_EVENT);
            slots.push_back(r.wParam);
        }
        return slots;
    }

    static testsupport::ScopedTestEnvironment* s_env;
    static testsupport::PrivateDisplay* s_display;
    // A fresh receiver per test, so each sees only its own posts.
    static inline std::unique_ptr<fakes::FakeProgram> s_watcher;
};

testsupport::ScopedTestEnvironment* PawlTest::s_env = nullptr;
testsupport::PrivateDisplay* PawlTest::s_display = nullptr;

TEST_F(PawlTest, AWatchedCombinationPostsItsSlotAndOnlyWithExactlyItsModifiers) {
    KeyHookSet(0, 1, 0, 1, 86);   // Ctrl+Alt+V
    KeyHookSet(2, 1, 1, 0, 116);  // Ctrl+Shift+F5
    KeyHookSet(7, 0, 0, 0, 53);   // 5 alone
    KeyHookSet(20, 0, 0, 0, 65);  // no such slot: A never fires
    KeyHookSet(-1, 0, 0, 0, 66);  // nor B

    ASSERT_TRUE(RunXdotool({"key", "ctrl+alt+v"}));
    ASSERT_TRUE(s_watcher->WaitForCount(1, 5000));
    // Wrong modifiers, a slot number out of range and a plain key that no
    // slot holds fire nothing; Caps Lock does not count as a modifier.
    ASSERT_TRUE(RunXdotool({"key", "ctrl+v", "alt+v", "ctrl+alt+shift+v", "a", "b", "ctrl+5"}));
    ASSERT_TRUE(RunXdotool({"key", "Caps_Lock", "ctrl+shift+F5", "Caps_Lock"}));
    ASSERT_TRUE(RunXdotool({"key", "5"}));
    ASSERT_TRUE(s_watcher->WaitForCount(3, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(FiredSlots(), (std::vector<os::WPARAM>{0, 2, 7}));
}

TEST_F(PawlTest, AClearedSlotNoLongerFires) {
    KeyHookSet(0, 1, 0, 1, 86);
    KeyHookSet(1, 0, 0, 1, 112);  // Alt+F1
    ASSERT_TRUE(RunXdotool({"key", "ctrl+alt+v"}));
    ASSERT_TRUE(s_watcher->WaitForCount(1, 5000));

    KeyHookSet(0, 0, 0, 0, 0);
    ASSERT_TRUE(RunXdotool({"key", "ctrl+alt+v", "alt+F1"}));
    ASSERT_TRUE(s_watcher->WaitForCount(2, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(FiredSlots(), (std::vector<os::WPARAM>{0, 1}));

    // With the key mode off nothing fires, though the slot is set.
    // (The click after it shows that the press was handled: events are
    // handled in order.)
    SetKeyHookMode(0, 1);
    ASSERT_TRUE(RunXdotool({"key", "alt+F1", "click", "1"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearMouseEvent() != 0; }));
    SetKeyHookMode(1, 1);
    ASSERT_TRUE(RunXdotool({"key", "alt+F1"}));
    ASSERT_TRUE(s_watcher->WaitForCount(3, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(FiredSlots(), (std::vector<os::WPARAM>{0, 1, 1}));
}

TEST_F(PawlTest, KeysSetTheEventMarkButtonsTheMouseMarkAndReadingClearsThem) {
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearEvent() != 0; }));
    EXPECT_EQ(GetAndClearEvent(), 0);
    EXPECT_EQ(GetAndClearMouseEvent(), 0);

    ASSERT_TRUE(RunXdotool({"click", "1"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearMouseEvent() != 0; }));
    EXPECT_EQ(GetAndClearMouseEvent(), 0);
    EXPECT_EQ(GetAndClearEvent(), 0);

    // A wheel step is a button press too.
    ASSERT_TRUE(RunXdotool({"click", "5"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearMouseEvent() != 0; }));

    // Pointer motion sets neither mark: the key after it is seen first.
    ASSERT_TRUE(RunXdotool({"mousemove", "10", "10", "mousemove", "600", "500"}));
    ASSERT_TRUE(RunXdotool({"key", "b"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearEvent() != 0; }));
    EXPECT_EQ(GetAndClearMouseEvent(), 0);

    // With the mouse mode off a click leaves no mark.
    SetKeyHookMode(1, 0);
    ASSERT_TRUE(RunXdotool({"click", "1"}));
    ASSERT_TRUE(RunXdotool({"key", "c"}));
    ASSERT_TRUE(WaitUntil([] { return GetAndClearEvent() != 0; }));
    EXPECT_EQ(GetAndClearMouseEvent(), 0);
}

}  // namespace
