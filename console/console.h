// The maintenance console MarvikUtil of the web-server edition: a banner,
// then commands read at a "> " prompt until the input ends. It imports panel
// lists into tenants and gathers server, tenant and log files into a folder
// for fault analysis.
//
// Every command takes a Console: where its lines come from, where its texts
// go, and how a folder is opened for the operator. The program wires it to
// the terminal (line editing through libedit) or to plain streams (pipes and
// files, so transcripts are byte-exact); tests wire it to files and record
// the folders opened.
//
//   console::StreamLineSource in(stdin, stdout);
//   console::Console c{in, stdout};
//   return console::RunConsole(c);
//
// Commands that ask the operator return false when the input ended while
// they waited for an answer: the program then ends (status 0).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Lines are cut to this many bytes (at a character boundary) before they are
// taken apart, as the fixed buffer of the Windows program did.
constexpr size_t kMaxLineBytes = 1023;

enum class LineKind { kCommand, kAnswer };

// Where the console's lines come from.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Shows `prompt` (it may hold line ends) and reads one whole line without
    // its line end, cut at the first NUL byte. False at the end of input.
    // Command lines are remembered for recall where the source can.
    virtual bool ReadLine(const std::string& prompt, std::string& line, LineKind kind) = 0;
};

// Pipes and files: the prompt is printed to `out` and a line read from `in`.
class StreamLineSource : public LineSource {
public:
    StreamLineSource(FILE* in, FILE* out) : m_in(in), m_out(out) {}
    bool ReadLine(const std::string& prompt, std::string& line, LineKind kind) override;

private:
    FILE* m_in;
    FILE* m_out;
};

// Why the desktop's opener could not open a folder: an English reason with
// one "%s" for `subject` (shared/runprocess.h); an empty reason when it
// opened the folder or still runs.
struct OpenFailure {
    std::string reason;
    std::string subject;
};

// Starts the desktop's opener on the folder (xdg-open) and waits a moment:
// an opener that ends at once has told whether it could open it.
OpenFailure OpenFolderWithDesktop(const std::string& folder);

struct Console {
    LineSource& input;
    FILE* out;
    std::function<OpenFailure(const std::string& folder)> openFolder = OpenFolderWithDesktop;
};

// ---------------------------------------------------------------------------
// Shell

// The first kMaxLineBytes bytes of a line, as the Windows program's buffer
// held them.
std::string_view CutLine(std::string_view line);
// The command word (before the first blank) and the argument text (the
// rest), both trimmed.
void SplitCommand(std::string_view line, std::string& word, std::string& args);

// Prints the banner, initialises the tenant store, then runs commands until
// the input ends. Returns the program's exit status.
int RunConsole(Console& console);
// The program on stdin and stdout: line editing when both are terminals.
int RunConsole();
// Runs one command line (any length); false when the input ended.
bool RunCommandLine(Console& console, std::string_view line);

void CmdHelp(Console& console);
void CmdExportTenant(Console& console, const std::string& args);
void CmdImportTenant(Console& console, const std::string& args);

enum class Answer { kYes, kNo, kEndOfInput };
// Asks until the answer is y or n (either case).
Answer AskYesNo(Console& console, const std::string& question);

// The busy check: the local HTTP server or Ferrow runs (found by their
// window classes). Prints its message (the import's Japanese wording when
// asked) and returns true when busy.
bool ReportBusy(Console& console, bool importWording);

// ---------------------------------------------------------------------------
// Saving server and tenant information

bool CmdSaveServerInfo(Console& console, const std::string& args, bool offerToOpen);
bool CmdSaveTenantInfo(Console& console, const std::string& args, bool offerToOpen);
bool CmdSaveAll(Console& console, const std::string& args);

// Why a save left a file out.
enum class LeftOutReason {
    kCannotRead,           // the file (or the folder holding it) cannot be read
    kCannotWrite,          // it cannot be written into the target folder
    kPasswordsNotEmptied,  // a panel table whose passwords cannot all be emptied
};
struct LeftOutFile {
    std::string path;  // the source file or folder; a file written anew: its target
    LeftOutReason reason;
};

// "serverinfo.txt": OSVer, AppVer, UtilVer lines.
bool WriteServerInfo(const std::string& path);
// Windows event logs have no counterpart here: nothing is written.
void ExportEventLogs(const std::string& folder);
// Copies the files directly in source whose names match a mask (ignoring
// case) into target, replacing files there. Links are passed over. Copies
// are mode 0600; INI files keep their password keys with empty values, panel
// tables ("Hosts*.csv") with empty FTP passwords. Returns the files that were
// not copied (a source folder that exists but cannot be read stands for its
// files); a missing source folder has nothing to copy.
std::vector<LeftOutFile> CopyFilesByMasks(const std::string& source, const std::string& target,
                                          const std::vector<std::string>& masks);
// The viewer status of a tenant: source's "*.access" files, and for each
// folder whose name begins with '@' (links passed over) its "*.xml" files in
// a folder of the same name. Returns what was not copied, as above.
std::vector<LeftOutFile> CopyViewerStatusXml(const std::string& source, const std::string& target);
// Lists folder and everything below it (linked folders are not entered)
// into listFile, names sorted, lines written as they are found.
bool WriteFileList(const std::string& folder, const std::string& listFile);

// ---------------------------------------------------------------------------
// Panel list import

bool CmdImportPanels(Console& console, const std::string& args);

}  // namespace console
