/*
 * Turns queued panel requests into batched store calls and carries the answers back into the
 * panels. Adds take one path: the entry keeps the panel's serial, the flush looks the panel up
 * again, copies the records into one array per side, and an ApplyId overload picks the section
 * that takes each identifier. Cancels and deletes take a shorter path, because they need only an
 * identifier and a side. Both paths empty their list before calling the store, so a refused
 * request is not kept for a later flush. The log lines and the notice to the distributor come
 * after the store has answered.
 */
#include "manager/core/messagequeue.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "os/messages.h"
#include "os/wm_messages.h"
#include "shared/dailylog.h"
#include "shared/logfile.h"

namespace {

// Declared apart from its definition because GCC does not accept the attribute there. It makes the
// compiler check the arguments against the format, counting from the second parameter.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up the argument list it is given, so it works on a copy and leaves
    // the original for the real write.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    // A negative length is an encoding error and gives an empty string. Otherwise the string's own
    // terminator slot takes the closing zero: "ID=%d" with 12 measures 5, so 5 characters are
    // allocated and the write is told 6.
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Reads the owner without a null check, so the queueing methods must reject a null owner before
// they call this.
bool IsPull(const CPanelStatus* owner) {
    return owner->PullPlugin != nullptr;
}

const char* SideWord(bool pull) {
    return pull ? "PULL" : "PUSH";
}

// Where a flushed record's identifier goes: stores it in the owner's section
// that the record names, or, for -1 (the side's add failed), resets that
// section so the request shows as never made.
void ApplyId(CPanelStatus& owner, const QVXDIST_RESERVE_DATA&, int id) {
    if (id != -1) {
        owner.Schedule.RequestId = id;
        return;
    }
    owner.ResetSchedule();
    // Back to "assigned", so the schedule can be confirmed again rather than
    // staying "requested" with no request behind it.
    if (owner.Schedule.State == SCHEDULE_STATE_REQUESTED) {
        owner.Schedule.State = SCHEDULE_STATE_ASSIGNED;
    }
}

// Kind chooses the section: 0 is the interrupt, 2 the telop, and 1, 3, 4 and 5 share the updater.
// A record of kind 4 that comes back with -1 therefore resets the updater section, whichever of
// the four kinds filled it.
void ApplyId(CPanelStatus& owner, const QVXDIST_INTERRUPT_DATA& record, int id) {
    switch (record.Kind) {
        case 0:
            if (id != -1)
                owner.Interrupt.RequestId = id;
            else
                owner.ResetInterrupt();
            break;
        case 2:
            if (id != -1)
                owner.Telop.RequestId = id;
            else
                owner.ResetTelop();
            break;
        case 1:
        case 3:
        case 4:
        case 5:
            if (id != -1)
                owner.Updater.RequestId = id;
            else
                owner.ResetUpdater();
            break;
        default:  // no section: the log line is all
            break;
    }
}

// CommandClass is looked at first, and Kind only within classes 0 and 1. Any other class, or a
// class 0 command whose kind is neither 1 nor 2, changes no section and leaves just its log line.
void ApplyId(CPanelStatus& owner, const QVXDIST_COMMAND_DATA& record, int id) {
    const bool ok = id != -1;
    switch (record.CommandClass) {
        case 0:  // stop commands, held by the section they stop
            if (record.Kind == 1) {
                if (ok)
                    owner.Interrupt.RequestId = id;
                else
                    owner.ResetInterrupt();
            } else if (record.Kind == 2) {
                if (ok)
                    owner.Telop.RequestId = id;
                else
                    owner.ResetTelop();
            }
            break;
        case 1:
            if (record.Kind == 1) {
                if (ok)
                    owner.DataRequestId = id;
                else
                    owner.ResetDataRequest();
            } else if (ok) {
                // Within class 1, every kind other than 1 lands in the watch section.
                owner.WatchRequestId = id;
            } else {
                // A failed watch also clears the log request state, which is set to 0 here in
                // addition to the reset.
                owner.ResetWatch();
                owner.LogRequestState = 0;
            }
            break;
        case 3:
            // Class 3 has a single section, so Kind plays no part.
            if (ok)
                owner.ControlRequestId = id;
            else
                owner.ResetControl();
            break;
        default:
            break;
    }
}

}  // namespace

CMessageQueue::DistApi CMessageQueue::StoreApi() {
    // Each member needs a target: calling an empty std::function throws, and a flush calls its
    // member without testing it. Code that replaces the table does best to start from this one and
    // change single entries.
    DistApi api;
    api.AddReserveArray = QVXDIST_AddReserveArray;
    api.AddInterruptArray = QVXDIST_AddInterruptArray;
    api.AddCommandArray = QVXDIST_AddCommandArray;
    api.CancelReserveArray = QVXDIST_CancelReserveArray;
    api.CancelInterruptArray = QVXDIST_CancelInterruptArray;
    api.CancelCommandArray = QVXDIST_CancelCommandArray;
    api.DeleteReserveArray = QVXDIST_DeleteReserveArray;
    api.DeleteInterruptArray = QVXDIST_DeleteInterruptArray;
    api.DeleteCommandArray = QVXDIST_DeleteCommandArray;
    return api;
}

CMessageQueue::CMessageQueue() : m_api(StoreApi()) {}

CMessageQueue::~CMessageQueue() = default;

std::string CMessageQueue::FerrowCaption() {
    return os::LocaleCaption(os::kFerrowWindow);
}

// Adds whose panel has since gone still count here, as they are dropped only when their list is
// flushed.
size_t CMessageQueue::PendingCount() const {
    return m_addReserve.size() + m_addInterrupt.size() + m_addCommand.size() +
           m_cancelReserve.size() + m_cancelInterrupt.size() + m_cancelCommand.size() +
           m_deleteReserve.size() + m_deleteInterrupt.size() + m_deleteCommand.size();
}

std::string CMessageQueue::PanelSuffix(const CPanelStatus& owner) const {
    const CPanelItem* item = owner.Item();
    // Without a tree item the log line simply ends after its slash; neither the name nor the host
    // key is added.
    if (!item)
        return std::string();
    const std::string name = m_panelName ? m_panelName(*item) : std::string();
    return name + "(" + owner.HostKey + ")";
}

// ---- queueing

template <typename Record>
void CMessageQueue::QueueAdd(std::deque<AddEntry<Record>>& list, const char* word,
                             CPanelStatus* owner, std::unique_ptr<Record> record) {
    // A null record is ignored just like a null owner, so the flush can dereference every record
    // it finds.
    if (!owner || !record)
        return;
    const bool pull = IsPull(owner);
    theLog().Trace(Format("[MessageQueue(Add) %s] %s / ", SideWord(pull), word) +
                   PanelSuffix(*owner));
    // The side is fixed at this point. If PullPlugin changes before the flush, the request still
    // goes to the side it was logged under.
    list.push_back({owner->Serial(), pull, owner->HostKey, std::move(record)});
}

void CMessageQueue::AddReserve(CPanelStatus* owner, std::unique_ptr<QVXDIST_RESERVE_DATA> record) {
    QueueAdd(m_addReserve, "RESERVE", owner, std::move(record));
}

void CMessageQueue::AddInterrupt(CPanelStatus* owner,
                                 std::unique_ptr<QVXDIST_INTERRUPT_DATA> record) {
    QueueAdd(m_addInterrupt, "INTERRUPT", owner, std::move(record));
}

void CMessageQueue::AddCommand(CPanelStatus* owner, std::unique_ptr<QVXDIST_COMMAND_DATA> record) {
    QueueAdd(m_addCommand, "COMMAND", owner, std::move(record));
}

void CMessageQueue::QueueId(std::deque<IdEntry>& list, const char* verb, const char* word,
                            CPanelStatus* owner, int id) {
    if (!owner)
        return;
    theLog().Trace(Format("[<%d>MessageQueue(%s) %s] %s ID=%d / ", id, verb,
                          SideWord(IsPull(owner)), word, id) +
                   PanelSuffix(*owner));
    // No serial is kept, so a cancel or delete is still sent when its panel has been freed in the
    // meantime.
    list.push_back({IsPull(owner), int32_t(id)});
}

void CMessageQueue::CancelReserve(CPanelStatus* owner, int id) {
    QueueId(m_cancelReserve, "Cancel", "RESERVE", owner, id);
}
void CMessageQueue::CancelInterrupt(CPanelStatus* owner, int id) {
    QueueId(m_cancelInterrupt, "Cancel", "INTERRUPT", owner, id);
}
void CMessageQueue::CancelCommand(CPanelStatus* owner, int id) {
    QueueId(m_cancelCommand, "Cancel", "COMMAND", owner, id);
}
void CMessageQueue::DeleteReserve(CPanelStatus* owner, int id) {
    QueueId(m_deleteReserve, "Delete", "RESERVE", owner, id);
}
void CMessageQueue::DeleteInterrupt(CPanelStatus* owner, int id) {
    QueueId(m_deleteInterrupt, "Delete", "INTERRUPT", owner, id);
}
void CMessageQueue::DeleteCommand(CPanelStatus* owner, int id) {
    QueueId(m_deleteCommand, "Delete", "COMMAND", owner, id);
}

// ---- flushing

template <typename Record>
void CMessageQueue::FlushAdd(std::deque<AddEntry<Record>>& list, const char* word,
                             const char* function, const std::function<int(int, Record*, int)>& add,
                             int notice) {
    // Entries whose panel went away since they were queued (a rebuild freed
    // the record) are dropped: there is no section left to take the answer.
    struct Live {
        // A plain pointer is enough here because it lives only for the length of this flush;
        // between actions the serial stands in for it.
        CPanelStatus* owner;
        bool pull;
        std::unique_ptr<Record> record;
    };
    std::vector<Live> live;
    live.reserve(list.size());
    std::string dropped;
    for (AddEntry<Record>& entry : list) {
        if (CPanelStatus* owner = CPanelStatus::FromSerial(entry.owner)) {
            live.push_back({owner, entry.pull, std::move(entry.record)});
        } else {
            dropped += logfile::FormatErrorLine(
                Format("[MessageQueue(FLUSH)] %s / %s: the panel no longer exists; request "
                       "dropped",
                       word, entry.hostKey.c_str()));
        }
    }
    // The records have been moved out by now, so the remaining entries are empty shells. Clearing
    // before the early return also empties a list whose panels are all gone.
    list.clear();
    if (!dropped.empty()) {
        theLog().WriteLine(dropped);
    }
    const size_t n = live.size();
    // When every entry was dropped there is no store call and no notice either.
    if (n == 0)
        return;
    theLog().Trace(Format("[MessageQueue(FLUSH)] Call %s (%d DATA)", function, int(n)));

    // The store takes a plain array and a count, so the records are copied side by side. The
    // identifiers come back in these copies; the records held by the live entries keep their old
    // values.
    std::vector<Record> pull, push;
    pull.reserve(n);
    push.reserve(n);
    for (const Live& entry : live) {
        (entry.pull ? pull : push).push_back(*entry.record);
    }
    // The first argument selects the side, 1 for pull and 0 for push. Both calls are made even if
    // one array is empty, and a refusal of one does not hold back the other.
    const int pullResult = add(1, pull.data(), int(pull.size()));
    const int pushResult = add(0, push.data(), int(push.size()));
    if (!pullResult) {
        theLog().Error(
            Format("[MessageQueue(FLUSH)] %s refused %d PULL DATA", function, int(pull.size())));
    }
    if (!pushResult) {
        theLog().Error(
            Format("[MessageQueue(FLUSH)] %s refused %d PUSH DATA", function, int(push.size())));
    }

    // One write for all the lines of the flush: the day log opens its file
    // per write, which would cost more than the store call itself.
    std::string lines;
    // One cursor per side walks its array in step with the queued order. For push A, pull B, push
    // C the loop reads push[0], pull[0], push[1]. This holds only while the arrays are filled in
    // the order of the live entries and the store leaves each record in its place.
    size_t nextPull = 0, nextPush = 0;
    for (const Live& entry : live) {
        const Record& sent = entry.pull ? pull[nextPull++] : push[nextPush++];
        // A refused side gives -1 for all its records, whatever their Id fields hold. On an
        // accepted side a single record can still carry -1, and its section is then reset too.
        const int id = (entry.pull ? pullResult : pushResult) ? sent.Id : -1;
        ApplyId(*entry.owner, sent, id);
        lines += logfile::FormatTraceLine(
            Format("[<%d>Ret %s] %s ID=%d / ", id, SideWord(entry.pull), word, id) +
            PanelSuffix(*entry.owner));
    }
    // The sections are up to date before the notice goes out, and the notice goes out even if a
    // side was refused.
    theLog().WriteLine(lines);
    NotifyReserveChanged(notice);
}

void CMessageQueue::FlushAddReserve(int notice) {
    FlushAdd(m_addReserve, "RESERVE", "QVXDIST_AddReserveArray", m_api.AddReserveArray, notice);
}
void CMessageQueue::FlushAddInterrupt(int notice) {
    FlushAdd(m_addInterrupt, "INTERRUPT", "QVXDIST_AddInterruptArray", m_api.AddInterruptArray,
             notice);
}
void CMessageQueue::FlushAddCommand(int notice) {
    FlushAdd(m_addCommand, "COMMAND", "QVXDIST_AddCommandArray", m_api.AddCommandArray, notice);
}

// Success is read from the arrays, not from the return values of the calls: an identifier that has
// become -1 counts as done. If 7 and 9 are sent and come back as -1 and 9, the result is false. An
// entry queued as -1 would count as done from the start.
bool CMessageQueue::FlushIds(std::deque<IdEntry>& list, const char* function,
                             const std::function<int(int, int32_t*, int)>& call, int notice) {
    const size_t n = list.size();
    if (n == 0)
        return true;
    theLog().Trace(Format("[MessageQueue(FLUSH)] Call %s (%d DATA)", function, int(n)));
    std::vector<int32_t> pull, push;
    for (const IdEntry& entry : list) {
        (entry.pull ? pull : push).push_back(entry.id);
    }
    // Emptied before the calls, so an identifier the store leaves untouched is not sent again by
    // the next flush; the caller learns of it only through the result.
    list.clear();
    call(1, pull.data(), int(pull.size()));
    call(0, push.data(), int(push.size()));
    bool all = true;
    for (int32_t id : pull)
        all = all && id == -1;
    for (int32_t id : push)
        all = all && id == -1;
    NotifyReserveChanged(notice);
    return all;
}

bool CMessageQueue::FlushCancelReserve(int notice) {
    return FlushIds(m_cancelReserve, "QVXDIST_CancelReserveArray", m_api.CancelReserveArray,
                    notice);
}
bool CMessageQueue::FlushCancelInterrupt(int notice) {
    return FlushIds(m_cancelInterrupt, "QVXDIST_CancelInterruptArray", m_api.CancelInterruptArray,
                    notice);
}
bool CMessageQueue::FlushCancelCommand(int notice) {
    return FlushIds(m_cancelCommand, "QVXDIST_CancelCommandArray", m_api.CancelCommandArray,
                    notice);
}
// The delete flushes discard the result of FlushIds, so their callers are not told whether each
// identifier was removed.
void CMessageQueue::FlushDeleteReserve(int notice) {
    FlushIds(m_deleteReserve, "QVXDIST_DeleteReserveArray", m_api.DeleteReserveArray, notice);
}
void CMessageQueue::FlushDeleteInterrupt(int notice) {
    FlushIds(m_deleteInterrupt, "QVXDIST_DeleteInterruptArray", m_api.DeleteInterruptArray, notice);
}
void CMessageQueue::FlushDeleteCommand(int notice) {
    FlushIds(m_deleteCommand, "QVXDIST_DeleteCommandArray", m_api.DeleteCommandArray, notice);
}

// ---- notice

void CMessageQueue::NotifyReserveChanged(int notice) {
    if (notice == kNoNotice)
        return;
    // A missing window is not an error for the requests, which are already in the store by the
    // time a flush gets here.
    if (os::FindWindowByClass(kFerrowClassName)) {
        // There is no window handle here; the endpoint is found by class.
        theLog().Trace("[Send Message to Ferrow] WM_DIST_RESERVE_CHANGED (WindowHandle=0x0)");
        if (!os::PostMessageToClass(kFerrowClassName, os::WM_DIST_RESERVE_CHANGED,
                                    os::WPARAM(notice), 0)) {
            theLog().Error("[Send Message to Ferrow] WM_DIST_RESERVE_CHANGED could not be posted");
        }
    } else if (m_timeChartExists && m_timeChartExists()) {
        theLog().Trace("[Not Found] ::FindWindow( FERROW_CLASSNAME , FERROW_CAPTION);");
        // The callback is optional; without it the log line is the only sign.
        if (m_distributorMissing) {
            m_distributorMissing();
        }
    }
}
