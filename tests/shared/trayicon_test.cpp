/*
 * Drives CTrayIcon against a fake shell, so refusals, retries and waits can be played through
 * without a desktop. The test sets the shell's behaviour in a State, the tray calls the shell, and
 * the test then reads the recorded calls, the last tip, the time slept and the log lines. The last
 * test also needs a running event loop, since there the retries come from a timer.
 */
#include <gtest/gtest.h>

#include <wx/bitmap.h>

#include "shared/gui/trayicon.h"
#include "tests/support/guitest.h"

namespace {

// A shell that refuses as told and records what it was asked.
class FakeShell : public CTrayIcon::Shell {
public:
    struct State {
        int addRefusals = 0;  // the first n adds fail
        bool modifyWorks = true;
        bool available = true;
        std::vector<std::string> calls;
        std::string tip;
        int slept = 0;
    };
    // The tray owns the shell, so the state lives outside it and is held by reference, where the
    // test can change and read it.
    explicit FakeShell(State& state) : m_state(state) {}
    bool Add(const Record& r) override {
        m_state.calls.push_back("add");
        m_state.tip = r.tip;
        // Compares the value before counting down: with 2 the first two adds fail and the third
        // succeeds.
        return m_state.addRefusals-- <= 0;
    }
    bool Modify(const Record& r) override {
        m_state.calls.push_back("modify");
        m_state.tip = r.tip;
        return m_state.modifyWorks;
    }
    bool Delete(const Record&) override {
        m_state.calls.push_back("delete");
        return true;
    }
    bool PopupMenu(wxMenu*) override { return true; }
    int LastError() override { return 1460; }
    // Adds up the time instead of waiting, so minutes of retries pass at once.
    void Sleep(int ms) override { m_state.slept += ms; }
    bool IsAvailable() override { return m_state.available; }

private:
    State& m_state;
};

struct TrayFixture {
    TrayFixture() : tray(std::make_unique<FakeShell>(state)) {
        tray.SetLog([this](bool error, const std::string& line) {
            lines.push_back((error ? "E " : "T ") + line);
        });
    }
    // Must stay declared before tray: the tray's shell refers to it, and members are destroyed in
    // reverse order.
    FakeShell::State state;
    CTrayIcon tray;
    std::vector<std::string> lines;
    wxBitmapBundle icon{wxBitmap(16, 16)};
};

TEST(TrayIcon, AddsOnceWithATipOfAtMost63BytesAndRemovesOnce) {
    TrayFixture f;
    EXPECT_FALSE(f.tray.SetIcon(f.icon));  // nothing added yet: no shell call
    EXPECT_FALSE(f.tray.SetTip(nullptr));
    EXPECT_TRUE(f.state.calls.empty());

    std::string tip(100, 't');
    ASSERT_TRUE(f.tray.Create(nullptr, f.icon, 128, &tip));
    EXPECT_EQ(f.state.tip, std::string(63, 't'));
    // A tip cut inside a character keeps the character whole.
    std::string wide(62, 'w');
    wide.append("\xe3\x81\x82");
    EXPECT_TRUE(f.tray.SetTip(&wide));
    // 62 bytes and a three-byte character make 65. Cutting at 63 would keep one byte of that
    // character, so it is dropped as a whole.
    EXPECT_EQ(f.state.tip, std::string(62, 'w'));

    // A second Create is refused and logged without a call to the shell; the list of calls below
    // holds a single add.
    EXPECT_FALSE(f.tray.Create(nullptr, f.icon, 128, nullptr));
    EXPECT_EQ(f.lines, std::vector<std::string>{"E Tray icon is already created."});
    EXPECT_TRUE(f.tray.IsAdded());

    EXPECT_TRUE(f.tray.Remove());
    // Removing again succeeds but sends no second delete.
    EXPECT_TRUE(f.tray.Remove());
    EXPECT_EQ(f.state.calls, (std::vector<std::string>{"add", "modify", "delete"}));
}

TEST(TrayIcon, ARefusedAddIsRetriedOrTakenOverByModify) {
    {
        // The icon is still there after a restart of the shell.
        TrayFixture f;
        f.state.addRefusals = 1;
        // After the refused add a modify is tried. Its success shows that the icon is there, so
        // Create counts it as added without waiting.
        EXPECT_TRUE(f.tray.Create(nullptr, f.icon, 128, nullptr));
        EXPECT_EQ(f.lines, std::vector<std::string>{"E Shell_NotifyIcon(ADD) failed(1460), but "
                                                    "Shell_NotifyIcon(MODIFY) succeed(0)."});
        EXPECT_EQ(f.state.slept, 0);
    }
    {
        TrayFixture f;
        f.state.addRefusals = 2;
        f.state.modifyWorks = false;
        EXPECT_TRUE(f.tray.Create(nullptr, f.icon, 128, nullptr));
        EXPECT_EQ(f.lines, std::vector<std::string>{"T Shell_NotifyIcon Retried... 2"});
        // Two rounds in which both add and modify failed, with 3000 ms of waiting after each; the
        // third add worked.
        EXPECT_EQ(f.state.slept, 6000);
    }
    {
        // Six minutes of refusals: the icon is given up but still removed.
        TrayFixture f;
        f.state.addRefusals = 1000;
        f.state.modifyWorks = false;
        EXPECT_FALSE(f.tray.Create(nullptr, f.icon, 128, nullptr));
        EXPECT_EQ(f.lines, std::vector<std::string>{"E Shell_NotifyIcon Failed... 1460, 120"});
        // 120 tries with 3000 ms each, the same 120 that ends the log line.
        EXPECT_EQ(f.state.slept, 360000);
        f.tray.Remove();
        EXPECT_EQ(f.state.calls.back(), "delete");
    }
    {
        TrayFixture f;
        // An empty bundle is refused before the shell is asked.
        EXPECT_FALSE(f.tray.Create(nullptr, wxBitmapBundle(), 128, nullptr));
        EXPECT_EQ(f.lines, std::vector<std::string>{"E Cannot load tray icon data."});
        EXPECT_TRUE(f.state.calls.empty());
    }
}

TEST(TrayIcon, AnAddingWithoutWaitingTriesOnItsTimerUntilTheAreaIsThere) {
    // One notification area comes after the first try; the other adding is
    // ended by a Remove before its second try.
    TrayFixture f;
    f.state.available = false;
    TrayFixture removed;
    removed.state.available = false;
    std::string tip = "Kolta Orvanta Tempora";
    // True means that the adding is under way, not that the icon is there, as IsAdded shows below.
    ASSERT_TRUE(f.tray.CreateWithoutWaiting(nullptr, f.icon, 132, &tip));
    ASSERT_TRUE(removed.tray.CreateWithoutWaiting(nullptr, removed.icon, 132, nullptr));
    EXPECT_FALSE(f.tray.IsAdded());
    // A try counts even when the missing area kept the shell from being asked.
    EXPECT_EQ(f.tray.Tries(), 1);
    EXPECT_TRUE(f.state.calls.empty()) << "no area: the shell is not asked";
    // An adding still under way blocks a second one just as an added icon does.
    EXPECT_FALSE(f.tray.CreateWithoutWaiting(nullptr, f.icon, 132, nullptr));
    EXPECT_EQ(f.lines, std::vector<std::string>{"E Tray icon is already created."});
    EXPECT_TRUE(removed.tray.Remove());

    f.state.available = true;
    ASSERT_TRUE(guitest::PumpUntil([&] { return f.tray.IsAdded(); }, 6000));
    // Keeps the events running a little longer, so a timer that went on after the success would
    // show as a second add.
    guitest::Pump(300);
    EXPECT_EQ(f.state.calls, std::vector<std::string>{"add"});
    EXPECT_EQ(f.state.tip, tip);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"E Tray icon is already created.",
                                                 "T Shell_NotifyIcon Retried... 1"}));
    EXPECT_EQ(f.state.slept, 0) << "the caller never waited";
    // Still the first try: Remove stopped the timer. The list of calls alone could not show this,
    // since without an area the shell is not asked anyway.
    EXPECT_EQ(removed.tray.Tries(), 1);
    EXPECT_FALSE(removed.tray.IsAdded());
    EXPECT_TRUE(removed.state.calls.empty());
}

}  // namespace
