#include "manager/core/messagequeue.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "endpoint/fake_program.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "os/wm_messages.h"
#include "qvxdist/qvxdist.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"

namespace {

// One store call as seen from the queue: which function, which side (1 pull, 0 push) and how many
// records. The defaulted comparison lets a test compare the whole list of calls at once, order
// included.
struct Call {
    std::string function;
    int pull;
    int count;
    bool operator==(const Call&) const = default;
};

// Forwards to the real store, recording every call; a side can be made to
// fail its add calls.
struct Recorder {
    std::vector<Call> calls;
    // The side is passed as 1 or 0, so -1 matches neither and nothing fails unless a test sets it.
    int failingSide = -1;

    template <typename Fn>
    auto Wrap(const char* name, Fn real) {
        // The array parameter is generic because the nine functions take different record types.
        // The lambda keeps a pointer to this recorder, so the recorder must stay in place for as
        // long as a queue uses the functions.
        return [this, name, real](int pull, auto* array, int count) {
            // Recorded before the failure check, so a refused call shows up in the list as well.
            calls.push_back({name, pull, count});
            // Only the add functions can be refused; cancels and deletes on the failing side still
            // reach the store.
            if (pull == failingSide && std::string(name).find("Add") != std::string::npos) {
                // Zero is the store's failure result. The records are not touched, so none of them
                // receives an identifier.
                return 0;
            }
            return real(pull, array, count);
        };
    }

    // Starts from the queue's own store functions and wraps each one, so a test sees the calls
    // while the store still does its work.
    CMessageQueue::DistApi Api() {
        CMessageQueue::DistApi real = CMessageQueue::StoreApi();
        CMessageQueue::DistApi api;
        api.AddReserveArray = Wrap("AddReserve", real.AddReserveArray);
        api.AddInterruptArray = Wrap("AddInterrupt", real.AddInterruptArray);
        api.AddCommandArray = Wrap("AddCommand", real.AddCommandArray);
        api.CancelReserveArray = Wrap("CancelReserve", real.CancelReserveArray);
        api.CancelInterruptArray = Wrap("CancelInterrupt", real.CancelInterruptArray);
        api.CancelCommandArray = Wrap("CancelCommand", real.CancelCommandArray);
        api.DeleteReserveArray = Wrap("DeleteReserve", real.DeleteReserveArray);
        api.DeleteInterruptArray = Wrap("DeleteInterrupt", real.DeleteInterruptArray);
        api.DeleteCommandArray = Wrap("DeleteCommand", real.DeleteCommandArray);
        return api;
    }
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        QVXDIST_Uninitialize();
        ASSERT_EQ(QVXDIST_Initialize(1), 1);
        // Installed after the store is initialized, because the wrapped functions end up in it.
        queue.SetDistApi(recorder.Api());
        // Looking up an unknown item adds an empty name to the map instead of failing.
        queue.SetPanelNameFunction([this](const CPanelItem& item) { return names[&item]; });
    }
    void TearDown() override {
        QVXDIST_Uninitialize();
        ResetDataFolderCacheForTest();
    }

    // A panel with a tree item named `name`; pull when `pull`.
    CPanelStatus& Panel(const std::string& hostKey, bool pull, const std::string& name = "") {
        // The panel lives behind a pointer, so the reference handed out stays valid when later
        // panels make the vector grow.
        auto& p = panels.emplace_back(std::make_unique<CPanelStatus>(hostKey));
        if (pull)
            p->PullPlugin = PullOwnerMarker();
        if (!name.empty()) {
            const auto& item = items.emplace_back(std::make_unique<CPanelItem>());
            // The serial is the only link from a panel to its tree item. Without a name no item is
            // made, and the log lines for that panel carry no name or host key.
            p->ItemSerial = item->Serial();
            names[item.get()] = name;
        }
        return *p;
    }

    static std::unique_ptr<QVXDIST_RESERVE_DATA> Reserve(const CPanelStatus& panel) {
        // Only the host key is filled in, which is enough to tell whose record the store holds;
        // the other fields keep their initial values.
        auto r = std::make_unique<QVXDIST_RESERVE_DATA>();
        EXPECT_TRUE(qvxdist::SetText(r->HostKey, panel.HostKey, "host key"));
        return r;
    }
    // Queues a schedule request the way the builder does.
    void RequestSchedule(CPanelStatus& panel) {
        // State and flags are set before queueing, so a test can see whether the flush keeps them
        // or takes them back.
        panel.Schedule.State = SCHEDULE_STATE_REQUESTED;
        panel.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
        queue.AddReserve(&panel, Reserve(panel));
    }

    // Joins the contents of all log files. The order in which the folder is read is unspecified,
    // so callers search for single lines and do not rely on the order between files. A missing
    // folder gives an empty text.
    std::string Log() const {
        std::string all;
        const std::string folder = env.DefaultDataFolder() + "/Log";
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* e = readdir(dir)) {
                if (e->d_name[0] != '.')
                    all += testsupport::ReadFile(folder + "/" + e->d_name);
            }
            closedir(dir);
        }
        return all;
    }

    // Declared first, so the test environment is in place before the other members are made and is
    // taken down after them. For the same reason the recorder outlives the queue that calls it.
    testsupport::ScopedTestEnvironment env;
    Recorder recorder;
    CMessageQueue queue;
    std::vector<std::unique_ptr<CPanelStatus>> panels;
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::map<const CPanelItem*, std::string> names;
};

// The queue order is pull, push, pull, but the calls are grouped by side. The third request is
// thus the second record of the pull array, and its identifier must still find its way back to the
// third panel.
TEST_F(MessageQueueTest, OneAddCallPerSideAndEachPanelGetsItsOwnIdentifier) {
    CPanelStatus& a = Panel("@viewer-a", true, "Lobby");
    CPanelStatus& push = Panel("10.0.0.5", false, "Hall");
    CPanelStatus& b = Panel("@viewer-b", true);
    RequestSchedule(a);
    RequestSchedule(push);
    RequestSchedule(b);
    queue.FlushAddReserve(0);

    EXPECT_EQ(recorder.calls, (std::vector<Call>{{"AddReserve", 1, 2}, {"AddReserve", 0, 1}}));
    EXPECT_EQ(queue.PendingCount(), 0u);
    for (CPanelStatus* p : {&a, &push, &b}) {
        QVXDIST_RESERVE_DATA stored{};
        // Looking the identifier up on the panel's own side and comparing the host key would
        // expose identifiers that were swapped between panels or sides.
        ASSERT_EQ(QVXDIST_FindReserveData(p->IsPull(), p->Schedule.RequestId, &stored), 1)
            << p->HostKey;
        EXPECT_EQ(qvxdist::GetText(stored.HostKey), p->HostKey);
        EXPECT_EQ(p->Schedule.State, SCHEDULE_STATE_REQUESTED);
    }
    EXPECT_NE(a.Schedule.RequestId, b.Schedule.RequestId);

    const std::string log = Log();
    EXPECT_NE(log.find("[MessageQueue(Add) PULL] RESERVE / Lobby(@viewer-a)\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("[MessageQueue(Add) PULL] RESERVE / \r\n"), std::string::npos)
        << "no tree item, no panel suffix";
    EXPECT_NE(log.find("[MessageQueue(FLUSH)] Call QVXDIST_AddReserveArray (3 DATA)"),
              std::string::npos);
    // The identifier appears twice in a result line, once in the prefix and once after the kind,
    // so the expected text is built from the value the store gave.
    const std::string ret = "[<" + std::to_string(push.Schedule.RequestId) +
                            ">Ret PUSH] RESERVE ID=" + std::to_string(push.Schedule.RequestId) +
                            " / Hall(10.0.0.5)";
    EXPECT_NE(log.find(ret), std::string::npos) << log;
}

// The two sides are separate calls, so one can fail while the other succeeds. The panels of the
// failed side lose identifier, flags and requested state; the push panel between them in the queue
// must keep all three.
TEST_F(MessageQueueTest, AFailingPullCallResetsOnlyThePullSections) {
    CPanelStatus& a = Panel("@a", true, "A");
    CPanelStatus& push = Panel("host", false);
    CPanelStatus& b = Panel("@b", true);
    for (CPanelStatus* p : {&a, &push, &b})
        p->Schedule.Name = "Weekday";
    RequestSchedule(a);
    RequestSchedule(push);
    RequestSchedule(b);
    // Set after queueing, since the store is called only by the flush.
    recorder.failingSide = 1;
    queue.FlushAddReserve(0);

    for (CPanelStatus* p : {&a, &b}) {
        EXPECT_EQ(p->Schedule.RequestId, -1);
        EXPECT_EQ(p->Schedule.Flags, 0);
        EXPECT_EQ(p->Schedule.State, SCHEDULE_STATE_ASSIGNED) << "can be confirmed again";
        EXPECT_EQ(p->Schedule.Name, "Weekday") << "the assignment stays";
    }
    EXPECT_GT(push.Schedule.RequestId, 0);
    EXPECT_EQ(push.Schedule.Flags, DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED);
    const std::string log = Log();
    // A refused entry still gets its result line, with -1 in place of an identifier.
    EXPECT_NE(log.find("[<-1>Ret PULL] RESERVE ID=-1 / A(@a)"), std::string::npos);
    EXPECT_NE(
        log.find(": ERROR: [MessageQueue(FLUSH)] QVXDIST_AddReserveArray refused 2 PULL DATA"),
        std::string::npos);
}

// The record's kind decides which section of the panel receives the identifier: 0 the interrupt, 2
// the telop, 1 and 4 both the updater. Kind 7 belongs to none, so its identifier is written to no
// section.
TEST_F(MessageQueueTest, InterruptIdentifiersGoToTheSectionTheKindNames) {
    struct Case {
        uint32_t kind;
        // A pointer to member lets the loop below compare sections without a switch; null matches
        // none of the three.
        CDistSection CPanelStatus::*section;  // null: none
    } cases[] = {
        {0, &CPanelStatus::Interrupt},
        {2, &CPanelStatus::Telop},
        {1, &CPanelStatus::Updater},
        {4, &CPanelStatus::Updater},
        {7, nullptr},
    };
    for (const Case& c : cases) {
        // Each kind gets a new panel, so an identifier from an earlier round cannot satisfy the
        // check.
        CPanelStatus& p = Panel("host" + std::to_string(c.kind), false);
        auto r = std::make_unique<QVXDIST_INTERRUPT_DATA>();
        r->Kind = c.kind;
        queue.AddInterrupt(&p, std::move(r));
        queue.FlushAddInterrupt(CMessageQueue::kNoNotice);
        for (CDistSection CPanelStatus::*s :
             {&CPanelStatus::Interrupt, &CPanelStatus::Telop, &CPanelStatus::Updater}) {
            // Compares two booleans: a section has a positive identifier exactly when it is the
            // expected one. For kind 7 the right side is false three times, so all three sections
            // must stay without one.
            EXPECT_EQ((p.*s).RequestId > 0, s == c.section) << "kind " << c.kind;
        }
    }
}

// The kind alone is not enough for commands: kind 1 goes to the interrupt in class 0 but to the
// data request in class 1. Within class 1, kind 0x268 goes to the watch request instead.
TEST_F(MessageQueueTest, CommandIdentifiersGoToTheSectionClassAndKindName) {
    struct Case {
        uint32_t commandClass, kind;
        int (*read)(const CPanelStatus&);
    } cases[] = {
        {0, 1, [](const CPanelStatus& p) { return p.Interrupt.RequestId; }},
        {0, 2, [](const CPanelStatus& p) { return p.Telop.RequestId; }},
        {1, 1, [](const CPanelStatus& p) { return p.DataRequestId; }},
        {1, 0x268, [](const CPanelStatus& p) { return p.WatchRequestId; }},
        {3, 2, [](const CPanelStatus& p) { return p.ControlRequestId; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.commandClass << ", kind " << c.kind);
        CPanelStatus& p = Panel("h", true);
        auto r = std::make_unique<QVXDIST_COMMAND_DATA>();
        r->CommandClass = c.commandClass;
        r->Kind = c.kind;
        queue.AddCommand(&p, std::move(r));
        queue.FlushAddCommand(CMessageQueue::kNoNotice);
        const int id = c.read(p);
        QVXDIST_COMMAND_DATA stored{};
        // Finding the record under the identifier read from the expected field proves that the
        // field holds this command's identifier and not a leftover value.
        ASSERT_EQ(QVXDIST_FindCommandData(1, id, &stored), 1) << c.commandClass << "/" << c.kind;
        EXPECT_EQ(stored.Kind, c.kind);
    }
}

// Class 1 with kind 0x10C00 is handled as a watch command that also carries a log request. When
// the store refuses it, both parts must be reset, or the panel would go on showing a running
// command that was not queued.
TEST_F(MessageQueueTest, AFailedWatchCommandResetsTheWatchAndItsLogRequest) {
    CPanelStatus& p = Panel("host", false);
    p.WatchState = COMMAND_STATE_RUNNING;
    p.WatchName = "Get log files";
    p.LogRequestState = 1;
    p.LogRequestItems = 0x10C00;
    auto r = std::make_unique<QVXDIST_COMMAND_DATA>();
    r->CommandClass = 1;
    r->Kind = 0x10C00;
    queue.AddCommand(&p, std::move(r));
    // The panel is a push panel, so side 0 is the one to refuse.
    recorder.failingSide = 0;
    queue.FlushAddCommand(CMessageQueue::kNoNotice);
    EXPECT_EQ(p.WatchRequestId, -1);
    EXPECT_EQ(p.WatchState, COMMAND_STATE_NONE);
    EXPECT_EQ(p.WatchName, "");
    EXPECT_EQ(p.LogRequestState, 0);
    EXPECT_EQ(p.LogRequestItems, 0);
}

// The flushes get notice 0, the value that would tell Ferrow if something had been sent. A cancel
// flush with nothing to do counts as success.
TEST_F(MessageQueueTest, EmptyFlushesCallNothingAndPostNothing) {
    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));
    queue.FlushAddReserve(0);
    queue.FlushAddInterrupt(0);
    queue.FlushAddCommand(0);
    EXPECT_TRUE(queue.FlushCancelReserve(0));
    EXPECT_TRUE(queue.FlushCancelInterrupt(0));
    EXPECT_TRUE(queue.FlushCancelCommand(0));
    queue.FlushDeleteReserve(0);
    queue.FlushDeleteInterrupt(0);
    queue.FlushDeleteCommand(0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(Log().find("FLUSH"), std::string::npos);
    // A notice after the empty flushes arrives first: none came before it.
    queue.NotifyReserveChanged(7);
    ASSERT_TRUE(ferrow.WaitForCount(1, 5000));
    // The value passed to the notice arrives as wParam, so 7 marks this message apart from any
    // notice 0 sent by the flushes.
    EXPECT_EQ(ferrow.Received()[0].wParam, 7u);
}

// An action that flushes several kinds passes kNoNotice to each flush and sends one notice at the
// end, so two kinds give one message. The single delete afterwards uses its own notice, which
// makes two in all.
TEST_F(MessageQueueTest, FerrowIsToldOncePerActionWhateverTheNumberOfKinds) {
    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName, CMessageQueue::FerrowCaption()));
    CPanelStatus& p = Panel("host", false);
    RequestSchedule(p);
    auto command = std::make_unique<QVXDIST_COMMAND_DATA>();
    command->CommandClass = 3;
    queue.AddCommand(&p, std::move(command));
    queue.FlushAddReserve(CMessageQueue::kNoNotice);
    queue.FlushAddCommand(CMessageQueue::kNoNotice);
    queue.NotifyReserveChanged(0);
    // One kind flushed with notice 0 tells Ferrow itself.
    queue.DeleteCommand(&p, p.ControlRequestId);
    queue.FlushDeleteCommand(0);
    ASSERT_TRUE(ferrow.WaitForCount(2, 5000));
    // Stopped before the messages are copied, so the exact count is taken from a list that no
    // longer grows.
    ferrow.Stop();
    const auto received = ferrow.Received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& r : received) {
        EXPECT_EQ(r.message, os::WM_DIST_RESERVE_CHANGED);
        EXPECT_EQ(r.wParam, 0u);
        EXPECT_EQ(r.lParam, 0);
    }
    EXPECT_NE(Log().find("[Send Message to Ferrow] WM_DIST_RESERVE_CHANGED (WindowHandle="),
              std::string::npos);
}

// No Ferrow window is started here, so the search for it fails. The failure is reported only when
// the time chart exists and a notice is wanted; the three calls drop one condition, then the
// other, then neither.
TEST_F(MessageQueueTest, AMissingFerrowIsLoggedAndToldOnlyOnceTheTimeChartExists) {
    bool chartExists = false;
    int told = 0;
    queue.SetTimeChartExistsFunction([&] { return chartExists; });
    queue.SetDistributorMissingFunction([&] { ++told; });
    const std::string notFound = "[Not Found] ::FindWindow( FERROW_CLASSNAME , FERROW_CAPTION);";
    queue.NotifyReserveChanged(0);
    EXPECT_EQ(Log().find(notFound), std::string::npos) << "start-up logs nothing";
    chartExists = true;
    queue.NotifyReserveChanged(CMessageQueue::kNoNotice);
    EXPECT_EQ(Log().find(notFound), std::string::npos) << "no notice wanted";
    EXPECT_EQ(told, 0);
    queue.NotifyReserveChanged(0);
    EXPECT_NE(Log().find(notFound), std::string::npos);
    EXPECT_EQ(told, 1);
}

// Without an owner there is no side to send an entry to and no panel to write to, so add, cancel
// and delete all drop it at once.
TEST_F(MessageQueueTest, NullOwnersQueueNothing) {
    queue.AddReserve(nullptr, std::make_unique<QVXDIST_RESERVE_DATA>());
    queue.CancelCommand(nullptr, 5);
    queue.DeleteInterrupt(nullptr, 5);
    EXPECT_EQ(queue.PendingCount(), 0u);
}

// Cancelling depends on the status in the store: a waiting entry can be cancelled, one already
// being carried out is refused. The flush reports the refusal through its result but does not keep
// the entry for another try.
TEST_F(MessageQueueTest, ACancelledWaitingEntryComesBackAsCanceledThroughTheChangedList) {
    CPanelStatus& waiting = Panel("@w", true, "W");
    CPanelStatus& running = Panel("host", false);
    RequestSchedule(waiting);
    RequestSchedule(running);
    queue.FlushAddReserve(CMessageQueue::kNoNotice);
    // Moves the push entry from waiting to communicating, as a distributor that has picked it up
    // would.
    ASSERT_EQ(QVXDIST_ChangeStatus(QVXDIST_TYPE_RESERVE, 0, running.Schedule.RequestId,
                                   QVXDIST_STATUS_WAITING, QVXDIST_STATUS_COMMUNICATING, nullptr),
              1);
    QVXDIST_RESERVE_DATA drain[4];
    // Reads off the push side's changed records before the cancels begin.
    QVXDIST_GetChangedReserveArray(0, drain, 4);

    queue.CancelReserve(&waiting, waiting.Schedule.RequestId);
    EXPECT_TRUE(queue.FlushCancelReserve(0));
    QVXDIST_RESERVE_DATA changed{};
    ASSERT_EQ(QVXDIST_GetChangedReserveArray(1, &changed, 1), 1);
    // The panel keeps its identifier after the cancel, which is how the changed record can be
    // matched to it.
    EXPECT_EQ(changed.Id, waiting.Schedule.RequestId);
    EXPECT_EQ(changed.Status, QVXDIST_STATUS_CANCELED);

    queue.CancelReserve(&running, running.Schedule.RequestId);
    EXPECT_FALSE(queue.FlushCancelReserve(0)) << "being carried out: refused";
    EXPECT_EQ(queue.PendingCount(), 0u) << "the entries are gone all the same";
    const std::string log = Log();
    const std::string id = std::to_string(waiting.Schedule.RequestId);
    EXPECT_NE(log.find("[<" + id + ">MessageQueue(Cancel) PULL] RESERVE ID=" + id + " / W(@w)"),
              std::string::npos);
    EXPECT_NE(log.find("[MessageQueue(FLUSH)] Call QVXDIST_CancelReserveArray (1 DATA)"),
              std::string::npos);
}

// An entry without a panel can still be deleted through the two placeholder owners, which only
// supply the side. The records are added straight to the store, so the recorder sees nothing but
// the deletes.
TEST_F(MessageQueueTest, DeletesGoToTheirOwnersSideIncludingThePlaceholders) {
    QVXDIST_INTERRUPT_DATA pull{}, push{};
    ASSERT_EQ(QVXDIST_AddInterruptArray(1, &pull, 1), 1);
    ASSERT_EQ(QVXDIST_AddInterruptArray(0, &push, 1), 1);
    queue.DeleteInterrupt(&thePullOwner, pull.Id);
    queue.DeleteInterrupt(&thePushOwner, push.Id);
    queue.FlushDeleteInterrupt(0);
    EXPECT_EQ(recorder.calls,
              (std::vector<Call>{{"DeleteInterrupt", 1, 1}, {"DeleteInterrupt", 0, 1}}));
    QVXDIST_INTERRUPT_DATA found{};
    // Each record must be gone from its own side; a delete sent to the wrong one would leave it
    // there.
    EXPECT_EQ(QVXDIST_FindInterruptData(1, pull.Id, &found), 0);
    EXPECT_EQ(QVXDIST_FindInterruptData(0, push.Id, &found), 0);
    EXPECT_NE(Log().find("MessageQueue(Delete) PULL] INTERRUPT ID="), std::string::npos);
}

// Both captions come from one process, so the locale has to be read at each call and not
// remembered from the first.
TEST(FerrowCaption, FollowsTheLocale) {
    testsupport::ScopedTestEnvironment env;
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(CMessageQueue::FerrowCaption(), "Lumelle Ferrow");
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(CMessageQueue::FerrowCaption(), "Kolta Orvanta Ferrow");
}

}  // namespace

#include "tests/fakes/ferrow/fake_ferrow.h"

namespace {

TEST_F(MessageQueueTest, TheStandInDistributorMovesQueuedRequestsAsItsScriptSays) {
    CPanelStatus& ok = Panel("@ok", true);
    CPanelStatus& bad = Panel("@bad", true);
    CPanelStatus& refused = Panel("host-c", false);
    CPanelStatus& held = Panel("host-h", false);
    for (CPanelStatus* p : {&ok, &bad, &refused, &held})
        RequestSchedule(*p);
    queue.FlushAddReserve(CMessageQueue::kNoNotice);

    fakes::FakeFerrow ferrow;
    ASSERT_TRUE(
        ferrow.LoadScript("# outcomes\n@bad ERROR Disk full\r\nhost-c CANCELED\n"
                          "host-h HOLD\n* SUCCESS\n",
                          nullptr));
    std::vector<int> notices;
    ferrow.SetStatusNotifier([&](int type) { notices.push_back(type); });

    // Collects the changed records of both sides into one map. The key is the identifier alone, so
    // this relies on the two sides not giving out the same one.
    auto fetch = [] {
        std::map<int32_t, QVXDIST_RESERVE_DATA> byId;
        for (int pull : {1, 0}) {
            QVXDIST_RESERVE_DATA records[8];
            const int n = QVXDIST_GetChangedReserveArray(pull, records, 8);
            for (int i = 0; i < n; ++i)
                byId[records[i].Id] = records[i];
        }
        return byId;
    };

    // Three of the four requests move; the one on HOLD is not counted.
    EXPECT_EQ(ferrow.Step(), 3);
    auto changed = fetch();
    ASSERT_EQ(changed.size(), 3u);
    for (CPanelStatus* p : {&ok, &bad, &refused}) {
        EXPECT_EQ(changed[p->Schedule.RequestId].Status, QVXDIST_STATUS_COMMUNICATING);
    }

    EXPECT_EQ(ferrow.RunUntilSettled(), 3);
    changed = fetch();
    EXPECT_EQ(changed[ok.Schedule.RequestId].Status, QVXDIST_STATUS_SUCCESS);
    EXPECT_EQ(changed[bad.Schedule.RequestId].Status, QVXDIST_STATUS_ERROR);
    EXPECT_EQ(qvxdist::GetText(changed[bad.Schedule.RequestId].Message), "Disk full");
    EXPECT_EQ(changed[refused.Schedule.RequestId].Status, QVXDIST_STATUS_CANCELED);
    // Uses count because the index operator would insert an empty record for the missing
    // identifier.
    EXPECT_EQ(changed.count(held.Schedule.RequestId), 0u) << "HOLD leaves it waiting";
    // Three requests changed status twice, yet there are two notices, so a notice stands for a
    // step and not for a record.
    EXPECT_EQ(notices, (std::vector<int>{QVXDIST_TYPE_RESERVE, QVXDIST_TYPE_RESERVE}));

    std::string error;
    // An unknown outcome rejects the script, and the error is the offending line itself.
    EXPECT_FALSE(ferrow.LoadScript("host SOMETIMES\n", &error));
    EXPECT_EQ(error, "host SOMETIMES");
}

}  // namespace

namespace {

// The queue outlives the panels it has entries for, so a flush must check that an owner still
// exists before it reads or writes it. Here the model owns both the panels and the queue, in place
// of the fixture's own.
TEST_F(MessageQueueTest, APanelRemovedBetweenQueueingAndFlushIsSkipped) {
    CMarvikDocModel model;
    model.RequestQueue.SetDistApi(recorder.Api());
    std::vector<std::unique_ptr<CPanelItem>> items;
    for (const char* key : {"kept", "gone"}) {
        items.push_back(std::make_unique<CPanelItem>());
        items.back()->HostKey = key;
    }
    model.RebuildPanels({items[0].get(), items[1].get()});
    CPanelStatus* kept = model.FindPanel("kept");
    CPanelStatus* gone = model.FindPanel("gone");
    ASSERT_TRUE(kept && gone);
    kept->Schedule.State = gone->Schedule.State = SCHEDULE_STATE_REQUESTED;
    // The panel to be removed is queued first, so the surviving one only gets the right identifier
    // if the skipped entry does not shift the pairing.
    model.RequestQueue.AddReserve(gone, Reserve(*gone));
    model.RequestQueue.AddReserve(kept, Reserve(*kept));
    auto command = std::make_unique<QVXDIST_COMMAND_DATA>();
    command->CommandClass = 3;
    model.RequestQueue.AddCommand(gone, std::move(command));

    // The operator deletes "gone" from the tree before the action flushes:
    // its record is freed by the rebuild.
    model.RebuildPanels({items[0].get()});
    ASSERT_EQ(model.FindPanel("gone"), nullptr);
    model.RequestQueue.FlushAddReserve(CMessageQueue::kNoNotice);
    model.RequestQueue.FlushAddCommand(CMessageQueue::kNoNotice);

    // Both keys belong to push panels, yet the pull side is called with a count of 0, because one
    // reserve entry was left to send. The command's only entry was skipped, so neither side is
    // called for it.
    EXPECT_EQ(recorder.calls, (std::vector<Call>{{"AddReserve", 1, 0}, {"AddReserve", 0, 1}}))
        << "only the panel that still exists is sent; nothing for the command";
    EXPECT_EQ(model.RequestQueue.PendingCount(), 0u);
    EXPECT_GT(kept->Schedule.RequestId, 0);
    EXPECT_NE(Log().find("[MessageQueue(FLUSH)] RESERVE / gone: the panel no longer exists"),
              std::string::npos)
        << Log();
}

}  // namespace
