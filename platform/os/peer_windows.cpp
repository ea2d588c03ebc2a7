/*
 * Resolves a window's two captions to the one of the system locale, then looks up or posts by
 * class and that caption. Single lookups and posts hand both to the os window calls; the broadcast
 * lists by class and compares captions itself.
 */
#include "os/peer_windows.h"

#include "os/locale.h"

namespace os {

std::string LocaleCaption(const PeerWindow& window) {
    return IsJapaneseLocale() ? window.japanese : window.english;
}

bool FindPeerWindow(const PeerWindow& window, WindowInfo* found) {
    return FindWindow(window.className, LocaleCaption(window), found);
}

bool PostToPeerWindow(const PeerWindow& window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return PostMessageToWindow(window.className, LocaleCaption(window), message, wParam, lParam);
}

int PostToEveryPeerWindow(const PeerWindow& window, uint32_t message, WPARAM wParam,
                          LPARAM lParam) {
    const std::string caption = LocaleCaption(window);
    int posted = 0;
    for (const WindowInfo& found : ListWindows(window.className)) {
        // The listing goes by class alone, so the caption is checked here; a failed post is not
        // counted.
        if (found.caption == caption && PostMessageToWindow(found, message, wParam, lParam)) {
            ++posted;
        }
    }
    return posted;
}

}  // namespace os
