// The main windows of the suite's outside programs that ours look for, each
// by its class and its caption in both languages. The caption that counts is
// the one the system locale chooses (os::IsJapaneseLocale): a program
// showing the other language's caption is not the one looked for.
//
//   if (os::FindPeerWindow(os::kFerrowWindow)) ...   // Ferrow runs
//   os::PostToPeerWindow(os::kSkeddaWindow, os::WM_RESERVE_LIST_UPDATED, 0, 0);
#pragma once

#include <string>
#include <vector>

#include "os/messages.h"

namespace os {

struct PeerWindow {
    const char* className;
    const char* english;
    const char* japanese;
};

inline constexpr PeerWindow kFerrowWindow{"Lumelle Ferrow MainWndClass", "Kolta Orvanta Ferrow",
                                          "Lumelle Ferrow"};
inline constexpr PeerWindow kStrataWindow{"StrataManager_ClassName", "Kolta Orvanta HTTP Server",
                                          "Lumelle 簡易WEBサーバ"};
inline constexpr PeerWindow kSkeddaWindow{"Lumelle_Skedda_ClassName",
                                          "Distribution Tool of Schedule - Kolta Orvanta",
                                          "スケジュール配信ツール － Lumelle"};
inline constexpr PeerWindow kCadenzaWindow{"Lumelle_Cadenza_ClassName", "Kolta Orvanta Cadenza",
                                           "Lumelle Cadenza"};
inline constexpr PeerWindow kShowboxWindow{"Lumelle_Showbox_ClassName", "Kolta Orvanta Showbox",
                                           "Lumelle Showbox"};
inline constexpr PeerWindow kTickoWindow{"Lumelle_Ticko_ClassName", "Kolta Orvanta Ticko",
                                         "Lumelle Ticko"};

// The suite's own programs that others reach.
inline constexpr PeerWindow kMarvikWindow{"Lumelle Marvik MainWndClass", "Kolta Orvanta Marvik",
                                          "Lumelle Marvik"};
inline constexpr PeerWindow kTemporaWindow{"Lumelle_Tempora_ClassName", "Kolta Orvanta Tempora",
                                           "Lumelle Tempora"};
inline constexpr PeerWindow kNewsloomWindow{"Lumelle_Newsloom_ClassName", "Newsloom", "Newsloom"};
inline constexpr PeerWindow kNewsglassWindow{"Lumelle_Newsglass_ClassName", "Newsglass",
                                             "Newsglass"};

// The caption of the system locale's language.
std::string LocaleCaption(const PeerWindow& window);
// The first window of the class with the locale's caption.
bool FindPeerWindow(const PeerWindow& window, WindowInfo* found = nullptr);
// Posts to that window; false when there is none.
bool PostToPeerWindow(const PeerWindow& window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Posts to every window of the class with the locale's caption; the number
// posted to.
int PostToEveryPeerWindow(const PeerWindow& window, uint32_t message, WPARAM wParam, LPARAM lParam);

}  // namespace os
