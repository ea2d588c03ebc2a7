// Fixtures for the suites that show a program's windows as a new user meets
// them, under a window manager, in English and in Japanese, and the checks
// each of those windows passes.
//
//   class TapwellFirstStart : public guitest::WindowManagerSuite<> {
//   protected:
//       static constexpr const char* kProgram = "Tapwell";
//       void SetUp() override { ASSERT_TRUE(WindowManagerOk()); }
//   };
//   using TapwellFirstStartJapanese = guitest::JapaneseSuite<TapwellFirstStart>;
#pragma once

#include <gmock/gmock.h>

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "shared/gui/i18n.h"
#include "tests/support/guitest.h"
#include "tests/support/xscreen.h"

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

// True while the tests of a JapaneseSuite run.
inline bool& JapaneseSuiteRunning() {
    static bool running = false;
    return running;
}

// A Japanese suite's locale again, for a test whose environment set it back
// to C.
inline void RestoreSuiteLocale() {
    if (JapaneseSuiteRunning()) {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
    }
}

// The Japanese twin of a suite: a suite (and so a process) of its own, as it
// switches the locale and loads the translations of Suite::kProgram for all
// its tests, and undoes both after them.
template <class Suite>
class JapaneseSuite : public Suite {
protected:
    static void SetUpTestSuite() {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        JapaneseSuiteRunning() = true;
        InitProgramTranslations(Suite::kProgram);
        Suite::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        Suite::TearDownTestSuite();
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
        JapaneseSuiteRunning() = false;
    }
};

// A window as a new user must find it: framed by the window manager, on the
// screen's work area, every control whole and, given the words a Japanese
// screen keeps, no other English. Its screenshot is `shot`.
inline void ExpectWhole(wxTopLevelWindow* window, const std::string& shot,
                        const std::set<std::string>* japaneseKeeps = nullptr) {
    SCOPED_TRACE(shot);
    ASSERT_TRUE(WaitFramed(window));
    EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(window->GetScreenRect()));
    EXPECT_THAT(LayoutProblems(window), ::testing::IsEmpty());
    if (japaneseKeeps) {
        EXPECT_THAT(EnglishTexts(VisibleTexts(window), *japaneseKeeps), ::testing::IsEmpty());
    }
    EXPECT_NE(SaveScreenshot(window, shot), "");
}

// Whether another process's window of that caption settles with its whole
// frame at `expected`, within a few pixels, in 20 seconds. A busy machine
// may leave the window a while where the window manager first put it before
// the program has moved or sized it: a settled look elsewhere is looked at
// again until the time is up.
inline ::testing::AssertionResult SettlesAt(const std::string& caption, const wxRect& expected) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    wxRect shown;
    bool settled = false;
    while (std::chrono::steady_clock::now() < until) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 until - std::chrono::steady_clock::now())
                                 .count());
        int frame[4] = {};
        if (!SettledFrameRect(caption, frame, std::max(left, 1))) {
            continue;
        }
        settled = true;
        shown = wxRect(frame[0], frame[1], frame[2], frame[3]);
        const int off[] = {shown.x - expected.x, shown.y - expected.y, shown.width - expected.width,
                           shown.height - expected.height};
        if (std::all_of(std::begin(off), std::end(off), [](int d) { return std::abs(d) <= 3; })) {
            return ::testing::AssertionSuccess();
        }
    }
    if (!settled) {
        return ::testing::AssertionFailure() << "no settled window \"" << caption << "\"";
    }
    return ::testing::AssertionFailure()
           << "frame at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
           << ", expected " << expected.x << "," << expected.y << " " << expected.width << "x"
           << expected.height;
}

}  // namespace guitest
