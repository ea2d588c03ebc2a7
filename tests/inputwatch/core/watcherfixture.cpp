/*
 * Gives each test a data folder, a running fake Cadenza and a watcher wired to the recording
 * ports. Start has to come before Ticks, which calls the watcher directly. Sent closes each batch
 * of posts with a sentinel message and remembers where it stopped reading.
 */
#include "watcherfixture.h"

#include <ostream>

#include "inputwatch/core/launchconf.h"
#include "os/fileio.h"
#include "shared/datafolder.h"

namespace watchertest {

namespace {
// Must differ from every message the watcher posts, or Sent would stop at a real one.
constexpr uint32_t kSentinel = 0x7FFF;
}

std::ostream& operator<<(std::ostream& out, const Post& p) {
    return out << "{0x" << std::hex << p.message << std::dec << ", " << p.wParam << "}";
}

WatcherTest::WatcherTest() {
    ResetDataFolderCacheForTest();
    GetDataFolder(m_data, os::MAX_PATH_LONG, true);
    EXPECT_TRUE(m_cadenza.Start(tapwell::kCadenzaClass, "Kolta Orvanta Cadenza"));
}

WatcherTest::~WatcherTest() {
    // The watcher goes first, while the ports it was given still exist.
    m_watcher.reset();
    ResetDataFolderCacheForTest();
}

tapwell::CWatcher& WatcherTest::Start(unsigned returnTime) {
    tapwell::CWatcher::Ports ports{m_hook, m_peers, m_window, m_prompt};
    m_watcher =
        std::make_unique<tapwell::CWatcher>(ports, m_data, tapwell::TapwellIniPath(), returnTime);
    m_watcher->Create();
    return *m_watcher;
}

void WatcherTest::WriteIni(const std::string& text) {
    testsupport::WriteFile(os::JoinPath(m_data, "Tapwell.ini"), text);
}

void WatcherTest::Ticks(int n, bool keys, bool mouse) {
    for (int i = 0; i < n; ++i) {
        // Set again for every tick, because the hook clears a mark when it is read.
        m_hook.keys = keys;
        m_hook.mouse = mouse;
        m_watcher->OnIdleTimer();
    }
}

std::vector<Post> WatcherTest::Sent() {
    // Posts of one thread arrive in order: once the sentinel is in, so is
    // everything the watcher posted before it.
    os::PostMessageToClass(tapwell::kCadenzaClass, kSentinel, 0, 0);
    std::vector<Post> posts;
    for (int i = 0; i < 500; ++i) {
        auto records = m_cadenza.Received();
        for (size_t k = m_seen; k < records.size(); ++k) {
            if (records[k].message == kSentinel) {
                m_seen = k + 1;
                return posts;
            }
            posts.push_back({records[k].message, records[k].wParam});
        }
        // The next round reads again from m_seen, so keeping a partial batch would list its posts
        // twice.
        posts.clear();
        m_cadenza.WaitForCount(records.size() + 1, 20);
    }
    ADD_FAILURE() << "Cadenza never received the sentinel";
    return posts;
}

}  // namespace watchertest
