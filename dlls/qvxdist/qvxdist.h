// QVXDist: the distribution store. The manager adds reserve (schedule),
// interrupt (break-in program, scroll message, viewer update) and command
// entries for the pull side (viewers that call the HTTP server, `pull` = 1)
// and the push side (viewers reached by FTP, `pull` = 0); the distributor
// `Ferrow` works through them in its own process and changes their status;
// the manager fetches what changed, cancels and deletes.
//
// The store is one SQLite file, "QVXDist.db" in the data folder, shared by
// every process of the user (WAL journal, busy timeout). Every call opens it
// on first use; QVXDIST_Initialize opens (or reopens) it explicitly. A store
// found damaged when it opens is refused, once, for the run.
//
// Guarantees callers rely on:
//   - identifiers are positive, unique per data type over both sides, and
//     never reused, also across restarts (a stale identifier in a state file
//     must never match a newer entry, not even of a panel that changed side);
//   - each side has its own changed list; an entry is on it once however
//     often its status changed, and a fetch removes exactly the entries it
//     returns, giving each entry's record as it is at the fetch;
//   - a cancelled entry comes back as CANCELED through the changed list;
//   - records are copied in and out; the store keeps nothing of the caller.
//
// Records are plain structures of fixed size (little-endian, no padding).
// Text fields are UTF-8, zero-terminated within their width. Fill host keys
// and paths with qvxdist::SetText, which refuses text that does not fit
// rather than cutting it; names and messages may be cut with
// qvxdist::SetTextCut, which never splits a character. The store refuses an
// array holding a text field without its terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "os/text.h"

// Status codes (the status field of every record).
enum QVXDIST_STATUS : uint32_t {
    QVXDIST_STATUS_WAITING = 0,
    QVXDIST_STATUS_COMMUNICATING = 1,
    QVXDIST_STATUS_SUCCESS = 2,
    QVXDIST_STATUS_CANCELED = 3,
    QVXDIST_STATUS_ERROR = 4,
    QVXDIST_STATUS_CANCELING = 5,
    QVXDIST_STATUS_BOOTING = 6,
    QVXDIST_STATUS_DELAY4SHUTTING = 7,
};

// Data types; also the wParam of WM_DIST_STATUS_CHANGED.
constexpr int QVXDIST_TYPE_RESERVE = 1;
constexpr int QVXDIST_TYPE_INTERRUPT = 2;
constexpr int QVXDIST_TYPE_COMMAND = 3;

constexpr int QVXDIST_SIDE_PUSH = 0;
constexpr int QVXDIST_SIDE_PULL = 1;

// Year, month, day, hour, minute, second; each 0xFFFFFFFF in a send time
// means "no valid date".
struct QVXDIST_DATETIME {
    uint32_t Year;
    uint32_t Month;
    uint32_t Day;
    uint32_t Hour;
    uint32_t Minute;
    uint32_t Second;
};
static_assert(sizeof(QVXDIST_DATETIME) == 24);

// A schedule distribution.
struct QVXDIST_RESERVE_DATA {
    int32_t Id;                  // 0 when added; the store writes the new one here
    char Tag[32];                // kept as written; the manager leaves it empty
    char HostKey[32];            // the panel's host key
    uint32_t Status;             // QVXDIST_STATUS, written by the store
    QVXDIST_DATETIME StartDate;  // written by the store
    QVXDIST_DATETIME EndDate;    // written by the store
    char Message[256];           // failure text, written by the store
    uint32_t Kind;               // 0
    char RequestedName[256];     // the schedule's name at request time
    char Package[520];           // cab path (push) or "cab path|cab name" (pull)
    QVXDIST_DATETIME SendTime;   // when to distribute
    uint32_t PowerOn;            // power the viewer PC on before
    uint32_t PowerOff;           // power the viewer PC off after
    uint32_t Reserved;           // zero
    char ContentsFolder[520];    // package without contents only
    uint32_t WithoutContents;    // nonzero: a package without contents
};

// A break-in program, scroll message or viewer update: the reserve record's
// fields up to the send time, then the contents folder and the flag.
struct QVXDIST_INTERRUPT_DATA {
    int32_t Id;
    char Tag[32];
    char HostKey[32];
    uint32_t Status;
    QVXDIST_DATETIME StartDate;
    QVXDIST_DATETIME EndDate;
    char Message[256];
    uint32_t Kind;  // 0 break-in program, 2 telop, 1 and 3..5 updater
    char RequestedName[256];
    char Package[520];
    char ContentsFolder[520];
    uint32_t WithoutContents;
};

// A command to a viewer (status watch, file retrieval, control, stop).
struct QVXDIST_COMMAND_DATA {
    int32_t Id;
    char Tag[32];
    char HostKey[32];
    uint32_t Status;
    QVXDIST_DATETIME StartDate;
    QVXDIST_DATETIME EndDate;
    char Message[256];
    uint32_t CommandClass;    // 0 stop, 1 watch/log/file retrieval, 3 control
    uint32_t Kind;            // item bits, stop kind or control code
    char ResultFolder[520];   // where fetched files are put
    uint32_t Reserved1;       // zero
    uint32_t ViewerAnswered;  // zero when sent; the distributor may set it
    char CommandText[64];     // monitor control command
    uint32_t Reserved2;       // zero
    uint32_t Value;           // value of PC control code 5
    uint32_t Reserved3;       // zero
};

static_assert(sizeof(QVXDIST_RESERVE_DATA) == 1716);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Tag) == 4);
static_assert(offsetof(QVXDIST_RESERVE_DATA, HostKey) == 36);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Status) == 68);
static_assert(offsetof(QVXDIST_RESERVE_DATA, StartDate) == 72);
static_assert(offsetof(QVXDIST_RESERVE_DATA, EndDate) == 96);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Message) == 120);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Kind) == 376);
static_assert(offsetof(QVXDIST_RESERVE_DATA, RequestedName) == 380);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Package) == 636);
static_assert(offsetof(QVXDIST_RESERVE_DATA, SendTime) == 1156);
static_assert(offsetof(QVXDIST_RESERVE_DATA, PowerOn) == 1180);
static_assert(offsetof(QVXDIST_RESERVE_DATA, PowerOff) == 1184);
static_assert(offsetof(QVXDIST_RESERVE_DATA, Reserved) == 1188);
static_assert(offsetof(QVXDIST_RESERVE_DATA, ContentsFolder) == 1192);
static_assert(offsetof(QVXDIST_RESERVE_DATA, WithoutContents) == 1712);

static_assert(sizeof(QVXDIST_INTERRUPT_DATA) == 1680);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, HostKey) == 36);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, Status) == 68);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, Message) == 120);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, Kind) == 376);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, RequestedName) == 380);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, Package) == 636);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, ContentsFolder) == 1156);
static_assert(offsetof(QVXDIST_INTERRUPT_DATA, WithoutContents) == 1676);

static_assert(sizeof(QVXDIST_COMMAND_DATA) == 988);
static_assert(offsetof(QVXDIST_COMMAND_DATA, HostKey) == 36);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Status) == 68);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Message) == 120);
static_assert(offsetof(QVXDIST_COMMAND_DATA, CommandClass) == 376);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Kind) == 380);
static_assert(offsetof(QVXDIST_COMMAND_DATA, ResultFolder) == 384);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Reserved1) == 904);
static_assert(offsetof(QVXDIST_COMMAND_DATA, ViewerAnswered) == 908);
static_assert(offsetof(QVXDIST_COMMAND_DATA, CommandText) == 912);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Reserved2) == 976);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Value) == 980);
static_assert(offsetof(QVXDIST_COMMAND_DATA, Reserved3) == 984);

// ---- The manager's calls -------------------------------------------------

// Opens the store (reopens it when already open, so a changed data folder
// takes effect). The argument is 1 in every call of the suite. 0 when the
// store cannot be opened or created, when another program holds it locked
// past the busy time-out, or when it is found damaged (then no call uses
// it); qvxdist::StoreOpenFailure says which. An empty file (0 bytes) is
// taken as a new store, with a log line.
int QVXDIST_Initialize(int mode);
// Closes the store and forgets a refusal; the next call opens it again.
void QVXDIST_Uninitialize();

// Adds `count` records to a side. On success (nonzero) every element's Id is
// the new identifier and its status WAITING. A count of 0 succeeds and adds
// nothing. 0 when any record is malformed or the store fails: then nothing
// of the array is added.
int QVXDIST_AddReserveArray(int pull, QVXDIST_RESERVE_DATA* records, int count);
int QVXDIST_AddInterruptArray(int pull, QVXDIST_INTERRUPT_DATA* records, int count);
int QVXDIST_AddCommandArray(int pull, QVXDIST_COMMAND_DATA* records, int count);

// Cancels the entries named. A WAITING entry becomes CANCELED (and goes on
// the changed list); an entry already CANCELED counts as cancelled; each
// cancelled identifier in the array is overwritten with -1. An entry being
// carried out, ended otherwise, or unknown keeps its identifier. Returns
// nonzero when every identifier was cancelled.
int QVXDIST_CancelReserveArray(int pull, int32_t* ids, int count);
int QVXDIST_CancelInterruptArray(int pull, int32_t* ids, int count);
int QVXDIST_CancelCommandArray(int pull, int32_t* ids, int count);

// Deletes the entries named, with their changed notices. Unknown identifiers
// are ignored. Nonzero when the store could be written.
int QVXDIST_DeleteReserveArray(int pull, const int32_t* ids, int count);
int QVXDIST_DeleteInterruptArray(int pull, const int32_t* ids, int count);
int QVXDIST_DeleteCommandArray(int pull, const int32_t* ids, int count);
int QVXDIST_DeleteCommandData(int pull, int32_t id);

// Changed entries of one side: with (null, 0) the number waiting; otherwise
// up to `max` records in the order of their first change, removed from the
// changed list. Returns the number of records written.
int QVXDIST_GetChangedReserveArray(int pull, QVXDIST_RESERVE_DATA* records, int max);
int QVXDIST_GetChangedInterruptArray(int pull, QVXDIST_INTERRUPT_DATA* records, int max);
int QVXDIST_GetChangedCommandArray(int pull, QVXDIST_COMMAND_DATA* records, int max);
// The same over both sides (pull side first).
int QVXDIST_GetAllChangedReserveArray(QVXDIST_RESERVE_DATA* records, int max);
int QVXDIST_GetAllChangedInterruptArray(QVXDIST_INTERRUPT_DATA* records, int max);
int QVXDIST_GetAllChangedCommandArray(QVXDIST_COMMAND_DATA* records, int max);

// 1 and the entry's record when found, else 0 (record untouched).
int QVXDIST_FindReserveData(int pull, int32_t id, QVXDIST_RESERVE_DATA* record);
int QVXDIST_FindInterruptData(int pull, int32_t id, QVXDIST_INTERRUPT_DATA* record);
int QVXDIST_FindCommandData(int pull, int32_t id, QVXDIST_COMMAND_DATA* record);

// The entry at `index` (from 1, in identifier order) of a side: nonzero and
// its record while one exists.
int QVXDIST_EnumReserveData(int pull, int index, QVXDIST_RESERVE_DATA* record);
int QVXDIST_EnumInterruptData(int pull, int index, QVXDIST_INTERRUPT_DATA* record);
int QVXDIST_EnumCommandData(int pull, int index, QVXDIST_COMMAND_DATA* record);

// Cancels whatever the entry's status: it becomes CANCELED and goes on the
// changed list. Nonzero when the entry existed.
int QVXDIST_ForceCancelReserveData(int pull, int32_t id);
int QVXDIST_ForceCancelInterruptData(int pull, int32_t id);
int QVXDIST_ForceCancelCommandData(int pull, int32_t id);

// ---- The distributor's calls ---------------------------------------------

// Moves an entry from status `from` to status `to` in one step, so that a
// cancel and the distributor never both win. COMMUNICATING and BOOTING set
// the start date, SUCCESS, ERROR and CANCELED the end date (local time);
// `message` (may be null) is stored, cut at a character boundary. The entry
// goes on its side's changed list. Nonzero when the entry was in `from`.
int QVXDIST_ChangeStatus(int type, int pull, int32_t id, uint32_t from, uint32_t to,
                         const char* message);
// Sets the command record's ViewerAnswered field (no changed notice).
int QVXDIST_SetCommandViewerAnswered(int pull, int32_t id, uint32_t value);

// ---- Text fields ---------------------------------------------------------

namespace qvxdist {

// The store's file: "QVXDist.db" in the data folder.
std::string StorePath();

// Why the last open of the store failed. Every failure is logged once, in
// its own words.
enum class OpenFailure {
    kNone,
    // SQLite's integrity check found damage, the schema holds code no store
    // of ours has, or an empty file has a log beside it. The store is
    // refused for the run: while the file at its path stays the same, no
    // call opens it again (nor writes it or its side files), and the check
    // left no side file of its own beside it; the log names what is wrong.
    kDamaged,
    // Another program held the store locked for longer than the busy
    // time-out. A lock passes: the next call tries again.
    kBusy,
    // It could not be opened, read or set up (no data folder, permissions,
    // I/O); the next call tries again.
    kFailed,
};
OpenFailure StoreOpenFailure();

// The busy time-out of the opens that follow, in ms (10,000 unless a test
// sets a shorter one); 0 or less restores it.
void SetBusyTimeoutForTest(int ms);

// The status word used in log lines ("WAITING" .. "DELAY4SHUTTING", "OTHER").
const char* StatusName(uint32_t status);

// Logs an ERROR line naming what did not fit.
void LogRefusedText(const char* what, std::string_view text, size_t width);

// Copies text into the field when it fits with its terminator; otherwise
// leaves the field alone, logs `what` and returns false.
template <size_t N>
bool SetText(char (&field)[N], std::string_view text, const char* what) {
    if (text.size() >= N || text.find('\0') != std::string_view::npos) {
        LogRefusedText(what, text, N);
        return false;
    }
    std::memcpy(field, text.data(), text.size());
    std::memset(field + text.size(), 0, N - text.size());
    return true;
}

// Copies as much of text as fits with its terminator, never splitting a
// character.
template <size_t N>
void SetTextCut(char (&field)[N], std::string_view text) {
    const size_t n = os::Utf8CutLength(text.substr(0, text.find('\0')), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The field's text up to its terminator (or its whole width).
template <size_t N>
std::string GetText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace qvxdist
