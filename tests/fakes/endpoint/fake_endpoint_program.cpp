// A stand-in program with one window endpoint, for tests across processes.
//
//   fake_endpoint_program --class <class> [--caption <text>] [--log <file>]
//                         [--reply <n>] [--hold] [--single-instance <mutex>]
//                         [--share-class] [--owned-at <left>:<top>]
//
// --share-class registers beside a live window of the class. --owned-at
// also shows a window that the first one owns (class "<class> Owned", no
// caption) at that position, as a program's dialog would.
//
// Registers the class and appends one line per handled record to the log:
//   ready | post <message> <wParam> <lParam> | copydata <number> <text> |
//   activate
// A posted WM_CLOSE (0x10) ends it with status 0. --hold never handles
// anything (copy-data senders time out). With --single-instance a second
// start activates the first, logs "second start" and ends with status 3.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "endpoint/child_process.h"
#include "os/messages.h"
#include "os/single_instance.h"

int main(int argc, char** argv) {
    std::string className, caption, logPath, mutexName;
    os::LRESULT reply = 1;
    bool hold = false;
    os::EndpointOptions options;
    std::optional<os::WindowPosition> ownedAt;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--hold") {
            hold = true;
            continue;
        }
        if (arg == "--share-class") {
            options.shareClass = true;
            continue;
        }
        ++i;
        if (arg == "--class") {
            className = value;
        } else if (arg == "--caption") {
            caption = value;
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--reply") {
            reply = std::atoll(value.c_str());
        } else if (arg == "--single-instance") {
            mutexName = value;
        } else if (arg == "--owned-at") {
            os::WindowPosition at;
            if (std::sscanf(value.c_str(), "%d:%d", &at.left, &at.top) != 2) {
                std::fprintf(stderr, "--owned-at takes <left>:<top>\n");
                return 2;
            }
            ownedAt = at;
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (className.empty()) {
        std::fprintf(stderr, "--class is required\n");
        return 2;
    }
    if (!logPath.empty()) {
        fakes::OpenProgramLog(logPath);
    }
    os::SingleInstance instance;
    if (!mutexName.empty()) {
        bool activated = false;
        if (instance.TakeOrActivate(mutexName, className, &activated) ==
            os::SingleInstance::kOtherRunning) {
            fakes::ProgramLogLine(activated ? "second start" : "second start, first not found");
            return 3;
        }
    }
    bool closing = false;
    os::MessageHandlers handlers;
    handlers.onMessage = [&](uint32_t message, os::WPARAM w, os::LPARAM l) {
        fakes::ProgramLogLine("post " + std::to_string(message) + " " + std::to_string(w) + " " +
                              std::to_string(l));
        closing = closing || message == 0x10;
        return os::LRESULT(0);
    };
    handlers.onCopyData = [&](uintptr_t number, const std::string& data) {
        fakes::ProgramLogLine("copydata " + std::to_string(number) + " " + data);
        return reply;
    };
    handlers.onActivate = [&] { fakes::ProgramLogLine("activate"); };
    os::MessageEndpoint endpoint;
    if (!endpoint.Register(className, caption, std::move(handlers), options)) {
        fakes::ProgramLogLine("register failed");
        return 1;
    }
    os::MessageEndpoint owned;
    if (ownedAt) {
        os::EndpointOptions ownedOptions;
        ownedOptions.ownerId = endpoint.Id();
        ownedOptions.position = ownedAt;
        if (!owned.Register(className + " Owned", "", {}, ownedOptions)) {
            fakes::ProgramLogLine("register failed");
            return 1;
        }
    }
    fakes::ProgramLogLine("ready");
    while (!closing) {
        if (hold) {
            ::pause();  // records arrive and wait; nothing is handled
            continue;
        }
        endpoint.Pump(100);
    }
    return 0;
}
