// Fixtures for the suites that show a program's windows as a new user meets
// them: under a window manager, in English and in Japanese.
//
//   class TapwellFirstStart : public guitest::WindowManagerSuite<> {
//   protected:
//       void SetUp() override { ASSERT_TRUE(WindowManagerOk()); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/guitest.h"

namespace guitest {

// One window manager (openbox) for all the tests of a suite; each test's
// SetUp asserts WindowManagerOk().
template <class Base = ::testing::Test>
class WindowManagerSuite : public Base {
protected:
    static void SetUpTestSuite() { s_windowManager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { s_windowManager.reset(); }
    static bool WindowManagerOk() { return s_windowManager && s_windowManager->Ok(); }

private:
    static inline std::unique_ptr<WindowManager> s_windowManager;
};

}  // namespace guitest
