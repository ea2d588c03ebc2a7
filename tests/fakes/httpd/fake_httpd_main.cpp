// fake_httpd --root DIR --port-file FILE [--log FILE] [--rules FILE] [--port N]
//
// Serves DIR on 127.0.0.1 until SIGTERM or SIGINT. The port it listens on is
// written to FILE (atomically) once it accepts connections; each request
// line is appended to the log. The rules file is read again before every
// request, one rule a line: "<path> <words>", the words as in ParseHttpRule
// ("/DlInfo.xml status=500", "/feed.xml delay=3000", "/x redirect=file:///etc/passwd").
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "httpd/fake_httpd.h"
#include "os/fileio.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, portFile, log, rules;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--root") {
            root = argv[i + 1];
        } else if (opt == "--port-file") {
            portFile = argv[i + 1];
        } else if (opt == "--log") {
            log = argv[i + 1];
        } else if (opt == "--rules") {
            rules = argv[i + 1];
        } else if (opt == "--port") {
            port = std::stoi(argv[i + 1]);
        }
    }
    if (root.empty() || portFile.empty()) {
        std::fprintf(stderr,
                     "usage: fake_httpd --root DIR --port-file FILE [--log FILE] "
                     "[--rules FILE] [--port N]\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    fakes::FakeHttpd server(root, log);
    if (!rules.empty()) {
        server.SetRulesFile(rules);
    }
    if (!server.Start(port) || !os::WriteFileAtomic(portFile, std::to_string(server.Port()))) {
        std::fprintf(stderr, "fake_httpd: cannot listen\n");
        return 1;
    }
    while (!g_stop) {
        usleep(50000);
    }
    server.Stop();
    return 0;
}
