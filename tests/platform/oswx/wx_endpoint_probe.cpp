// A wx program whose frame has an endpoint, for the tests across processes.
//
//   wx_endpoint_probe --window-class <class> (GTK takes --class itself) --log <file>
//   [--single-instance <mutex>] [--owned-at <left>:<top>]
//
// With --owned-at the frame shows a dialog of its own there, whose endpoint
// ("<class> Owned") names the frame's as its owner; a posted 0x7FF0 moves
// that dialog to (wParam, lParam).
//
// Appends one line per handled record to the log, with where it ran
// (ui=1 on the UI thread): "ready", "post <message> <wParam> <lParam> ui=<0|1>",
// "copydata <number> <text> ui=<0|1>" (answers number + 1),
// "activate shown=<0|1>", "close ui=<0|1>", "closed". A posted WM_CLOSE
// closes the frame (the endpoint's own doing, as for a window of its class)
// and ends the program. A second start with --single-instance activates the first,
// logs "second start" and ends.
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/thread.h>

#include <cstdio>
#include <string>

#include "os/single_instance.h"
#include "oswx/window_endpoint.h"

namespace {

FILE* g_log = nullptr;

void LogLine(const std::string& line) {
    if (g_log) {
        std::fprintf(g_log, "%s\n", line.c_str());
        std::fflush(g_log);
    }
}

std::string Ui() {
    return wxThread::IsMain() ? " ui=1" : " ui=0";
}

class ProbeFrame : public wxFrame {
public:
    ProbeFrame(const std::string& className)
        : wxFrame(nullptr, wxID_ANY, "Lumelle Probe", wxDefaultPosition, wxSize(200, 100)) {
        os::MessageHandlers handlers;
        handlers.onMessage = [this](uint32_t message, os::WPARAM w, os::LPARAM l) {
            LogLine("post " + std::to_string(message) + " " + std::to_string(w) + " " +
                    std::to_string(l) + Ui());
            if (message == kMoveOwned) {
                MoveOwned(int(w), int(l));
            }
            return os::LRESULT(0);
        };
        handlers.onCopyData = [](uintptr_t number, const std::string& data) {
            LogLine("copydata " + std::to_string(number) + " " + data + Ui());
            return os::LRESULT(number + 1);
        };
        handlers.onActivate = [this] {
            LogLine(std::string("activate shown=") + (IsShown() ? "1" : "0"));
        };
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
            LogLine("close" + Ui());
            Destroy();
        });
        m_registered = m_endpoint.Attach(this, className, "Lumelle Probe", std::move(handlers));
    }
    // A dialog the frame owns, shown at a place, with an endpoint naming the
    // frame's as its owner.
    bool ShowOwned(const std::string& className, const wxPoint& at) {
        m_owned = new wxDialog(this, wxID_ANY, "Owned", at, wxSize(120, 60));
        m_owned->Show();
        return m_ownedEndpoint.Attach(m_owned, className + " Owned", "Owned", {}, &m_endpoint);
    }
    void MoveOwned(int left, int top) {
        if (m_owned) {
            m_owned->Move(left, top);
        }
    }
    ~ProbeFrame() override { LogLine("closed"); }
    bool Registered() const { return m_registered; }

private:
    static constexpr uint32_t kMoveOwned = 0x7FF0;

    os::WindowEndpoint m_endpoint;
    bool m_registered = false;
    wxDialog* m_owned = nullptr;
    os::WindowEndpoint m_ownedEndpoint;
};

class ProbeApp : public wxApp {
public:
    bool OnInit() override {
        std::string className, logPath, mutexName;
        wxPoint ownedAt = wxDefaultPosition;
        for (int i = 1; i + 1 < argc; i += 2) {
            std::string arg = argv[i].ToStdString();
            std::string value = argv[i + 1].ToStdString();
            if (arg == "--window-class") {
                className = value;
            } else if (arg == "--log") {
                logPath = value;
            } else if (arg == "--single-instance") {
                mutexName = value;
            } else if (arg == "--owned-at") {
                std::sscanf(value.c_str(), "%d:%d", &ownedAt.x, &ownedAt.y);
            }
        }
        g_log = std::fopen(logPath.c_str(), "a");
        if (!mutexName.empty()) {
            bool activated = false;
            if (m_instance.TakeOrActivate(mutexName, className, &activated) ==
                os::SingleInstance::kOtherRunning) {
                LogLine(activated ? "second start" : "second start, first not found");
                return false;
            }
        }
        auto* frame = new ProbeFrame(className);
        if (!frame->Registered() ||
            (ownedAt != wxDefaultPosition && !frame->ShowOwned(className, ownedAt))) {
            LogLine("register failed");
            frame->Destroy();
            return false;
        }
        // Started hidden, so the activation has something to show.
        LogLine("ready");
        return true;
    }

private:
    os::SingleInstance m_instance;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
