/*
 * Drives the entries of the distribution store from waiting to an end state chosen by a rule per
 * host key. Step makes one pass over the three data types and both sides, copies fixture files for
 * fetch commands about to succeed and reports each type that changed; RunUntilSettled repeats it
 * until a pass moves nothing. An entry's status lives in the store alone, while the rules, fixture
 * folders and the types already told of live in the object. The caller has to open the store
 * first, since nothing here does.
 */
#include "tests/fakes/ferrow/fake_ferrow.h"

#include <sstream>
#include <vector>

#include "os/fileio.h"
#include "qvxdist/qvxdist.h"
#include "shared/filefuncs.h"

namespace fakes {

namespace {

struct Held {
    int32_t id;
    uint32_t status;
    std::string hostKey;
};

// The entries of one type and side, read before any is moved.
template <typename Record>
std::vector<Held> List(int pull, int (*enumerate)(int, int, Record*)) {
    std::vector<Held> held;
    Record r{};
    // Indexes start at 1, and the first zero return ends the list.
    for (int i = 1; enumerate(pull, i, &r); ++i) {
        held.push_back({r.Id, r.Status, qvxdist::GetText(r.HostKey)});
    }
    return held;
}

// What a viewer sends for each item of a status watch: it answers only the
// items asked. Other fixture files go along whatever was asked.
struct WatchFile {
    uint32_t bit;
    const char* name;
};
const WatchFile kWatchFiles[] = {
    {0x08, "PrintScreen.jpg"},  {0x20, "PanelStatus.ini"},        {0x40, "OnAirProgram.ini"},
    {0x100, "FileVersion.ini"}, {0x200, "SystemInformation.ini"},
};

// A file name missing from the table counts as answered. With kind 0x28, PrintScreen.jpg (0x08)
// and PanelStatus.ini (0x20) pass, while FileVersion.ini (0x100) is held back.
bool Answered(const std::string& name, uint32_t kind) {
    for (const WatchFile& f : kWatchFiles) {
        if (name == f.name) {
            return (kind & f.bit) != 0;
        }
    }
    return true;
}

// Passes no buffer because only the returned number matters, summed over the pull and push sides.
int ChangedCount(int type) {
    int n = 0;
    for (int pull : {1, 0}) {
        switch (type) {
            case QVXDIST_TYPE_RESERVE:
                n += QVXDIST_GetChangedReserveArray(pull, nullptr, 0);
                break;
            case QVXDIST_TYPE_INTERRUPT:
                n += QVXDIST_GetChangedInterruptArray(pull, nullptr, 0);
                break;
            default:
                n += QVXDIST_GetChangedCommandArray(pull, nullptr, 0);
                break;
        }
    }
    return n;
}

std::vector<Held> ListOf(int type, int pull) {
    switch (type) {
        case QVXDIST_TYPE_RESERVE:
            return List(pull, QVXDIST_EnumReserveData);
        case QVXDIST_TYPE_INTERRUPT:
            return List(pull, QVXDIST_EnumInterruptData);
        default:
            return List(pull, QVXDIST_EnumCommandData);
    }
}

}  // namespace

bool FakeFerrow::LoadScript(const std::string& text, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Reading words skips a carriage return as white space, but the ERROR message and the line
        // handed back in *error would keep it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string host, outcome;
        if (!(words >> host) || host[0] == '#')
            continue;
        words >> outcome;
        FerrowRule rule;
        if (outcome == "SUCCESS") {
            rule.outcome = FerrowRule::kSuccess;
        } else if (outcome == "ERROR") {
            rule.outcome = FerrowRule::kError;
            // The message is the rest of the line without its leading blanks, so "@viewer-b ERROR
            // Disk full" stores "Disk full". With nothing after ERROR it stays empty.
            std::getline(words >> std::ws, rule.message);
        } else if (outcome == "CANCELED") {
            rule.outcome = FerrowRule::kCanceled;
        } else if (outcome == "HOLD") {
            rule.outcome = FerrowRule::kHold;
        } else {
            // A missing outcome ends up here too. Rules from the lines before the bad one stay in
            // force.
            if (error)
                *error = line;
            return false;
        }
        m_rules[host] = rule;
    }
    return true;
}

const FerrowRule& FakeFerrow::RuleFor(const std::string& hostKey) const {
    // Static because a reference to it is returned. The order is the exact host key, then "*",
    // then this default of success.
    static const FerrowRule success;
    auto it = m_rules.find(hostKey);
    if (it == m_rules.end())
        it = m_rules.find("*");
    return it == m_rules.end() ? success : it->second;
}

int FakeFerrow::Step() {
    int moved = 0;
    for (int type : {QVXDIST_TYPE_RESERVE, QVXDIST_TYPE_INTERRUPT, QVXDIST_TYPE_COMMAND}) {
        int movedOfType = 0;
        for (int pull : {1, 0}) {
            // The status in e is the one read at listing time, so a pass takes an entry one stage
            // only. A single waiting entry that succeeds needs two passes, and RunUntilSettled
            // makes a third that moves nothing and returns 2.
            for (const Held& e : ListOf(type, pull)) {
                const FerrowRule& rule = RuleFor(e.hostKey);
                int ok = 0;
                if (e.status == QVXDIST_STATUS_WAITING && rule.outcome != FerrowRule::kHold) {
                    ok = QVXDIST_ChangeStatus(type, pull, e.id, QVXDIST_STATUS_WAITING,
                                              QVXDIST_STATUS_COMMUNICATING, nullptr);
                } else if (e.status == QVXDIST_STATUS_COMMUNICATING) {
                    // HOLD only keeps a waiting entry back. One that is already communicating when
                    // its rule becomes HOLD ends with success here.
                    const uint32_t end = rule.outcome == FerrowRule::kError ? QVXDIST_STATUS_ERROR
                                         : rule.outcome == FerrowRule::kCanceled
                                             ? QVXDIST_STATUS_CANCELED
                                             : QVXDIST_STATUS_SUCCESS;
                    QVXDIST_COMMAND_DATA record{};
                    // The files are put in place before the status changes, so that whoever sees
                    // SUCCESS finds them there.
                    if (end == QVXDIST_STATUS_SUCCESS && type == QVXDIST_TYPE_COMMAND &&
                        !m_fixtures.empty() && QVXDIST_FindCommandData(pull, e.id, &record) == 1) {
                        DropResultFiles(pull, record);
                    }
                    ok = QVXDIST_ChangeStatus(
                        type, pull, e.id, QVXDIST_STATUS_COMMUNICATING, end,
                        end == QVXDIST_STATUS_ERROR ? rule.message.c_str() : nullptr);
                }
                movedOfType += ok;
            }
        }
        // Told once per type and pass, after both sides are done, however many entries moved.
        // m_told keeps RunUntilSettled from telling of the type again at the end.
        if (movedOfType > 0 && m_notify) {
            m_notify(type);
            m_told.insert(type);
        }
        moved += movedOfType;
    }
    return moved;
}

void FakeFerrow::DropResultFiles(int pull, const QVXDIST_COMMAND_DATA& record) const {
    if (record.CommandClass != 1) {
        return;
    }
    // Kind 1 is compared as a whole value, the log bits as a mask: 0x400 gives "log", 0x28 gives
    // "watch".
    const char* kind = record.Kind == 1 ? "viewer" : (record.Kind & 0x1FC00) ? "log" : "watch";
    const std::string target = pull ? os::JoinPath(m_viewerStatus, qvxdist::GetText(record.HostKey))
                                    : qvxdist::GetText(record.ResultFolder);
    // Without a viewer status folder, a pull result has no base folder to go to, so nothing is
    // copied.
    if (target.empty() || (pull && m_viewerStatus.empty())) {
        return;
    }
    CreateFolderPath(target);
    const bool watch = std::string(kind) == "watch";
    const std::string hostKey = qvxdist::GetText(record.HostKey);
    std::vector<std::string> sources = {os::JoinPath(m_fixtures, kind)};
    // The host key becomes a folder name here, so only a key that names a direct child of the
    // kind's folder is used. Its files are copied second and thereby replace the general ones of
    // the same name.
    if (!hostKey.empty() && hostKey.find('/') == std::string::npos && hostKey != "." &&
        hostKey != "..") {
        sources.push_back(os::JoinPath(sources[0], hostKey));
    }
    for (const std::string& source : sources) {
        std::vector<std::string> files;
        os::ListFilesBelow(source, files);
        for (const std::string& name : files) {
            // A slash in the name means the file lies in a sub-folder, such as the one of a host
            // key, and is left out.
            if (name.find('/') == std::string::npos && (!watch || Answered(name, record.Kind))) {
                os::CopyFileOver(os::JoinPath(source, name), os::JoinPath(target, name));
            }
        }
    }
}

int FakeFerrow::RunUntilSettled(int maxSteps) {
    m_told.clear();
    int total = 0;
    for (int i = 0; i < maxSteps; ++i) {
        const int moved = Step();
        // Held entries do not count as moved, so they cannot keep the loop going. If maxSteps runs
        // out first, entries may be left halfway.
        if (moved == 0)
            break;
        total += moved;
    }
    // Entries the manager cancelled while they waited changed without us:
    // the manager still has to hear of them.
    for (int type : {QVXDIST_TYPE_RESERVE, QVXDIST_TYPE_INTERRUPT, QVXDIST_TYPE_COMMAND}) {
        if (m_notify && !m_told.count(type) && ChangedCount(type) > 0) {
            m_notify(type);
        }
    }
    return total;
}

}  // namespace fakes
