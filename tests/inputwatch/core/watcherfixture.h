// A CWatcher on a private data folder and runtime folder, with a scripted
// hook, a recording frame and prompt, and a fake Cadenza that records what
// the watcher posts to it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "endpoint/fake_program.h"
#include "inputwatch/core/watcher.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace watchertest {

// Hook marks come from a script; slot changes are recorded.
class ScriptedHook : public tapwell::IInputHook {
public:
    struct SlotSet {
        int slot, ctrl, shift, alt, key;
        bool operator==(const SlotSet&) const = default;
    };
    void SetKeyHookMode(int, int) override { ++modeCalls; }
    void KeyHookSet(int slot, int ctrl, int shift, int alt, int key) override {
        slots.push_back({slot, ctrl, shift, alt, key});
    }
    int GetAndClearEvent() override { return std::exchange(keys, 0); }
    int GetAndClearMouseEvent() override { return std::exchange(mouse, 0); }

    int keys = 0;
    int mouse = 0;
    int modeCalls = 0;
    std::vector<SlotSet> slots;
};

// The frame's side: timer state and a log of sleeps and raises, shared with
// the peers below so the order of posts and pauses shows.
class RecordingWindow : public tapwell::IWatcherWindow {
public:
    explicit RecordingWindow(std::vector<std::string>& log) : m_log(log) {}
    void StartIdleTimer() override {
        running = true;
        ++starts;
    }
    void StopIdleTimer() override { running = false; }
    void Sleep(int ms) override { m_log.push_back("sleep " + std::to_string(ms)); }
    void BringToFront() override { m_log.push_back("raise"); }

    bool running = false;
    int starts = 0;

private:
    std::vector<std::string>& m_log;
};

class LoggingPeers : public tapwell::COsPeerWindows {
public:
    explicit LoggingPeers(std::vector<std::string>& log) : m_log(log) {}
    bool Post(const std::string& windowClass, const std::string& caption, uint32_t message,
              os::WPARAM w, os::LPARAM l) override {
        m_log.push_back("post " + std::to_string(message) + " " + std::to_string(w));
        return COsPeerWindows::Post(windowClass, caption, message, w, l);
    }

private:
    std::vector<std::string>& m_log;
};

struct Post {
    uint32_t message;
    os::WPARAM wParam;
    bool operator==(const Post&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Post& p);

class WatcherTest : public testing::Test {
protected:
    WatcherTest();
    ~WatcherTest() override;

    // A watcher over the settings file as it is now, created.
    tapwell::CWatcher& Start(unsigned returnTime = 0);
    void WriteIni(const std::string& text);
    // Runs n timer ticks with the given marks set before each.
    void Ticks(int n, bool keys = false, bool mouse = false);
    // What Cadenza received since the last call, in order.
    std::vector<Post> Sent();

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
    std::vector<std::string> m_log;
    ScriptedHook m_hook;
    RecordingWindow m_window{m_log};
    LoggingPeers m_peers{m_log};
    testsupport::ScriptedPrompt m_prompt;
    fakes::FakeProgram m_cadenza;
    fakes::FakeProgram m_showbox;
    std::unique_ptr<tapwell::CWatcher> m_watcher;

private:
    size_t m_seen = 0;
};

}  // namespace watchertest
