// The stand-in distributor as a program, for tests across processes.
//
//   fake_ferrow [--script <file>] [--log <file>] [--lifetime-ms <n>]
//               [--results <fixture folder> --viewer-status <folder>]
//
// Registers "Lumelle Ferrow MainWndClass" (caption by the locale), works
// through the store once at start and again on every WM_DIST_RESERVE_CHANGED,
// posting WM_DIST_STATUS_CHANGED (wParam the data type) to the manager's
// window "Lumelle Marvik MainWndClass" after each step that changed entries
// and for entries the manager cancelled while they waited.
// WM_DIST_FOLDER_CHANGED reopens the store. A posted WM_CLOSE ends it, and so
// does the end of its lifetime (default 60 s), so a failed test leaves no
// process behind. The log gets "ready", one "received <message> <wParam>"
// line per record and one "posted <type>" line per status notice. The script
// is FakeFerrow's (see fake_ferrow.h), and so are the result fixtures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "os/locale.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/wm_messages.h"
#include "qvxdist/qvxdist.h"
#include "tests/fakes/ferrow/fake_ferrow.h"

namespace {

constexpr const char* kFerrowClass = os::kFerrowWindow.className;
constexpr const char* kManagerClass = "Lumelle Marvik MainWndClass";

}  // namespace

int main(int argc, char** argv) {
    std::string scriptPath, logPath, results, viewerStatus;
    long lifetimeMs = 60000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--script") {
            scriptPath = argv[i + 1];
        } else if (arg == "--log") {
            logPath = argv[i + 1];
        } else if (arg == "--results") {
            results = argv[i + 1];
        } else if (arg == "--viewer-status") {
            viewerStatus = argv[i + 1];
        } else if (arg == "--lifetime-ms") {
            lifetimeMs = std::atol(argv[i + 1]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!logPath.empty())
        fakes::OpenProgramLog(logPath);

    fakes::FakeFerrow ferrow;
    if (!scriptPath.empty()) {
        std::string text, bad;
        if (!os::ReadWholeFile(scriptPath, text) || !ferrow.LoadScript(text, &bad)) {
            std::fprintf(stderr, "bad script %s: %s\n", scriptPath.c_str(), bad.c_str());
            return 2;
        }
    }
    ferrow.SetResultFixtures(results, viewerStatus);
    ferrow.SetStatusNotifier([](int type) {
        const bool posted =
            os::PostMessageToClass(kManagerClass, os::WM_DIST_STATUS_CHANGED, os::WPARAM(type), 0);
        fakes::ProgramLogLine((posted ? "posted " : "not posted ") + std::to_string(type));
    });
    if (!QVXDIST_Initialize(1))
        return 1;

    bool closing = false;
    os::MessageHandlers handlers;
    handlers.onMessage = [&](uint32_t message, os::WPARAM w, os::LPARAM) -> os::LRESULT {
        fakes::ProgramLogLine("received " + std::to_string(message) + " " + std::to_string(w));
        if (message == os::WM_CLOSE) {
            closing = true;
        } else if (message == os::WM_DIST_RESERVE_CHANGED) {
            ferrow.RunUntilSettled();
        } else if (message == os::WM_DIST_FOLDER_CHANGED) {
            QVXDIST_Initialize(1);
        }
        return 0;
    };
    os::MessageEndpoint endpoint;
    const char* caption = os::IsJapaneseLocale() ? "Lumelle Ferrow" : "Kolta Orvanta Ferrow";
    if (!endpoint.Register(kFerrowClass, caption, handlers))
        return 1;
    fakes::ProgramLogLine("ready");
    // Requests left in the store while no distributor ran.
    ferrow.RunUntilSettled();

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
    while (!closing && std::chrono::steady_clock::now() < end)
        endpoint.Pump(100);
    endpoint.Unregister();
    QVXDIST_Uninitialize();
    return 0;
}
