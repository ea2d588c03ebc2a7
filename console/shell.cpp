// The prompt, the command table, the help and the shared rules (busy check,
// yes/no question).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "console/closesignals.h"
#include "console/internal.h"
#include "console/lineedit.h"
#include "os/peer_windows.h"
#include "os/process.h"
#include "os/text.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/runprocess.h"

namespace console {

namespace {

// String resource 104: the version when the program's own cannot be read.
constexpr const char* kVersionResource104 = "4.1.2.1";

std::string VersionText() {
    std::string version;
    if (!GetModuleFileVersion(nullptr, version)) {
        version = kVersionResource104;
    }
    std::replace(version.begin(), version.end(), ',', '.');
    version.erase(std::remove(version.begin(), version.end(), ' '), version.end());
    return version;
}

// shortName is null for a command without one. run returns false to end the console and true to go
// back to the prompt.
struct Command {
    const char* name;
    const char* shortName;
    std::function<bool(Console&, const std::string&)> run;
};

// Built on the first call and kept. Commands that return nothing are wrapped to return true, so
// they cannot end the console.
const std::vector<Command>& CommandTable() {
    static const std::vector<Command> table = {
        {"help", nullptr,
         [](Console& c, const std::string&) {
             CmdHelp(c);
             return true;
         }},
        {"import_panels", "import_p", CmdImportPanels},
        {"export_t", nullptr,
         [](Console& c, const std::string& a) {
             CmdExportTenant(c, a);
             return true;
         }},
        {"import_t", nullptr,
         [](Console& c, const std::string& a) {
             CmdImportTenant(c, a);
             return true;
         }},
        {"save_serverinfo", "save_s",
         [](Console& c, const std::string& a) { return CmdSaveServerInfo(c, a, true); }},
        {"save_tenantinfo", "save_t",
         [](Console& c, const std::string& a) { return CmdSaveTenantInfo(c, a, true); }},
        {"save_all", nullptr, CmdSaveAll},
    };
    return table;
}

}  // namespace

// Returns one of the two literals unformatted, so it can also serve as an argument to another
// text.
const char* Pick(const Text& text) {
    return IsJapaneseSystem() ? text.ja : text.en;
}

// Callers take an empty result as no data folder and skip what would be copied from it.
std::string DataFolderOrEmpty() {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, false)) {
        return std::string();
    }
    return folder;
}

namespace {

constexpr int kOpenerWaitSeconds = 3;

// What the opener's thread tells the waiting console: its failure, or, once
// the thread lets go of it, that the opener ended without one.
class OpenerOutcome {
public:
    // To be called once: a promise gives out its future a single time and throws on a second
    // request.
    std::future<OpenFailure> Future() { return m_told.get_future(); }
    void Tell(OpenFailure failure) {
        // A second call would throw, as a promise takes one value. m_done is set after the value
        // so that the destructor does not set another.
        m_told.set_value(std::move(failure));
        m_done = true;
    }
    // An empty failure means success. Without it the dying promise would make get() throw in the
    // waiting console.
    ~OpenerOutcome() {
        if (!m_done) {
            m_told.set_value({});
        }
    }

private:
    std::promise<OpenFailure> m_told;
    bool m_done = false;
};

}  // namespace

// An empty result means the opener ended without a failure or is still running after the wait; a
// reason means it failed in time.
OpenFailure OpenFolderWithDesktop(const std::string& folder) {
    // The opener may run as long as the file manager it starts: only its
    // first seconds are waited for. Only its thread holds the outcome, so an
    // opener that opened the folder ends the wait as it ends.
    auto outcome = std::make_shared<OpenerOutcome>();
    // The future has to be taken before outcome is moved into the callback, which leaves the local
    // pointer null.
    std::future<OpenFailure> failure = outcome->Future();
    OpenWithDesktop(folder, [outcome = std::move(outcome)](const std::string& reason,
                                                           const std::string& subject) {
        outcome->Tell({reason, subject});
    });
    // A promise's future does not block when destroyed, so a timeout returns at once, and a
    // failure told later goes unread.
    if (failure.wait_for(std::chrono::seconds(kOpenerWaitSeconds)) == std::future_status::ready) {
        return failure.get();
    }
    return {};
}

// "* /tmp/out" gives "*" and "/tmp/out". The ID ends at the first blank; the folder may contain
// blanks.
void SplitTenantArgs(const std::string& args, std::string& tenantId, std::string& rest) {
    SplitCommand(args, tenantId, rest);
}

// False covers both a no and the end of input; inputEnded tells them apart, so that callers return
// to the prompt after a no and end the console otherwise.
bool Confirm(Console& c, const std::string& question, bool& inputEnded) {
    const Answer answer = AskYesNo(c, question);
    inputEnded = answer == Answer::kEndOfInput;
    return answer == Answer::kYes;
}

// Stops at the first program found, so one message is printed even when both run. A caller must
// give up its command on true.
bool ReportBusy(Console& c, bool importWording) {
    if (os::FindPeerWindow(os::kStrataWindow)) {
        Say(c, importWording ? texts::kBusyHttpServerImport : texts::kBusyHttpServer);
        return true;
    }
    if (os::FindPeerWindow(os::kFerrowWindow)) {
        Say(c, importWording ? texts::kBusyFerrowImport : texts::kBusyFerrow);
        return true;
    }
    return false;
}

void CmdHelp(Console& c) {
    for (const Text* text :
         {&texts::kHelpTitle, &texts::kHelpHint, &texts::kHelpImportPanels,
          &texts::kHelpImportPanelsText, &texts::kHelpSaveServer, &texts::kHelpSaveServerText,
          &texts::kHelpSaveTenant, &texts::kHelpSaveTenantText, &texts::kHelpSaveAll,
          &texts::kHelpSaveAllText, &texts::kHelpSavedPasswords, &texts::kHelpEnd}) {
        Say(c, *text);
    }
}

void CmdExportTenant(Console& c, const std::string&) {
    Say(c, texts::kExportTenant1);
    Say(c, texts::kExportTenant2);
    Say(c, texts::kExportTenant3);
}

void CmdImportTenant(Console& c, const std::string&) {
    Say(c, texts::kImportTenant1);
    Say(c, texts::kImportTenant2);
    Say(c, texts::kImportTenant3);
}

// Returns what the command returns, false meaning that the console ends. An empty line matches no
// name and gets the invalid-command message.
bool RunCommandLine(Console& c, std::string_view line) {
    std::string word, args;
    SplitCommand(CutLine(line), word, args);
    for (const Command& command : CommandTable()) {
        // The null check must come before the comparison, as most entries have no short name.
        if (os::EqualsNoCaseAscii(word, command.name) ||
            (command.shortName && os::EqualsNoCaseAscii(word, command.shortName))) {
            return command.run(c, args);
        }
    }
    Say(c, texts::kInvalidCommand);
    return true;
}

int RunConsole(Console& c) {
    // What the tenant store sets up is its own business; the result is not
    // needed.
    QVXMV_Configuration_Initialize();
    Say(c, texts::kBanner, VersionText().c_str());
    Say(c, texts::kBannerHint);
    for (;;) {
        std::string line;
        if (!c.input.ReadLine("> ", line, LineKind::kCommand)) {
            std::fflush(c.out);
            return 0;
        }
        bool more = false;
        {
            // The scope closes before the next prompt is read, so the deferral covers the command
            // alone. AskYesNo lifts it while it waits for an answer.
            DeferCloseSignals works(c.out);
            more = RunCommandLine(c, line);
        }
        if (!more) {
            std::fflush(c.out);
            return 0;
        }
        std::fputs("\n", c.out);
    }
}

int RunConsole() {
    // Line editing needs a terminal at both ends; with either one redirected, plain lines are
    // read.
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        EditLineSource input(stdout);
        Console c{input, stdout};
        return RunConsole(c);
    }
    StreamLineSource input(stdin, stdout);
    Console c{input, stdout};
    return RunConsole(c);
}

}  // namespace console
