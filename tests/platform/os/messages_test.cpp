/*
 * Drives message endpoints, which stand in for windows found by class name, from the sending side
 * and checks what the receiver records. Most receivers are fakes with a UI thread inside the test
 * process; the tests that need a real exit, a kill or a separate log spawn a child and read its
 * log file. A receiver must be started, or a child have logged "ready", before anything is sent to
 * it. Posts return before they are handled, so tests wait for a record count or for the child's
 * exit before they compare, while a copy-data send waits for its answer.
 */
#include "os/messages.h"
#include "os/logsink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "os/wm_messages.h"
#include "tests/support/testsupport.h"

namespace {

using fakes::FakeProgram;
using fakes::ReceivedRecord;

const char* const kFerrow = "Lumelle Ferrow MainWndClass";
const char* const kMarvik = "Lumelle Marvik MainWndClass";

// A fake program in a process of its own.
struct ChildProgram {
    // Above zero only while this object still has a child to end. Whoever reaps the child
    // elsewhere must set it back to -1.
    pid_t pid = -1;
    std::string log;

    ChildProgram(const testsupport::ScopedTestEnvironment& env, const std::string& className,
                 std::vector<std::string> extra = {}) {
        // Static, so two children in one test, such as a first and a second start of the same
        // class, write to different logs: child1.log, then child2.log.
        static int counter = 0;
        log = env.Root() / ("child" + std::to_string(++counter) + ".log");
        std::vector<std::string> argv = {testsupport::HelperPath("fake_endpoint_program"),
                                         "--class", className, "--log", log};
        // The extra options go after the fixed ones, before the child is spawned, as the whole
        // command line is passed at once.
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid = fakes::SpawnChild(argv);
    }
    ~ChildProgram() {
        // The guard matters: kill() with a pid of -1 would signal every process this user may
        // signal. The waitpid after it keeps a killed child from staying behind as a zombie.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The child logs "ready" itself, so a test that waits for the line does not race the start-up
    // of the other process.
    bool WaitReady() { return pid > 0 && fakes::WaitForLine(log, "ready"); }
    // Ends it with a posted WM_CLOSE; its exit status, -1 when it did not end.
    int Close(const std::string& className) {
        // -2 tells a post that found no receiver from a child that did not end. The pid is kept in
        // that case, so the destructor still kills the child.
        if (!os::PostMessageToClass(className, os::WM_CLOSE, 0, 0)) {
            return -2;
        }
        int status = fakes::WaitChildExit(pid);
        // A reaped pid may be given to another process, so it is forgotten here and the destructor
        // leaves it alone.
        pid = -1;
        return status;
    }
};

// Raw bytes to an endpoint, as a broken or hostile peer would send them.
void SendRaw(const std::string& className, const std::string& bytes) {
    // The assertions in this helper return from the helper only; a caller's loop goes on to its
    // next case with the failure recorded.
    os::PreparedEndpoint endpoint;
    ASSERT_TRUE(os::PrepareEndpoint(className, endpoint));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, endpoint.Address(), endpoint.length), 0);
    // MSG_NOSIGNAL turns a write to a closed peer into an error return. Without it SIGPIPE would
    // end the whole test process.
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    // Closing ends the stream, so a record cut short reaches the receiver as an early end and not
    // as a pause.
    close(fd);
}

// The record header as it lies on the wire, in host byte order. The defaults make a complete post
// without data, so a test changes just the field it is about. Type 1 is a post and type 2 a
// copy-data, whose data bytes follow the header.
struct RawHeader {
    uint32_t magic = 0x47534D4C;
    uint16_t version = 1;
    uint16_t type = 1;
    uint32_t message = 0x536;
    // Count of data bytes after the header: 5 for a copy-data of "hello", 0 for a post.
    uint32_t length = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint64_t number = 0;
    uint64_t reserved = 0;

    // Copies the object's memory as it stands, which gives the right bytes only while the fields
    // leave no padding between them.
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(this), 48); }
};
// 4+2+2+4+4 bytes, then four fields of 8, make 48. A field added or reordered so that padding
// appears would break Bytes(), and this stops the build first.
static_assert(sizeof(RawHeader) == 48);

class MessagesTest : public ::testing::Test {
protected:
    // Made anew for each test and destroyed after the test body's locals, so programs started in a
    // body are gone before their environment is. Child logs are placed under its root.
    testsupport::ScopedTestEnvironment m_env;
};

TEST_F(MessagesTest, PostsArriveOnceInOrderOnTheReceiversUiThread) {
    FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(kFerrow, "Kolta Orvanta Ferrow"));
    ASSERT_TRUE(os::PostMessageToClass(kFerrow, os::WM_DIST_RESERVE_CHANGED, 7, -3));
    // The extreme values of both parameters show that the full width and the sign survive the
    // trip.
    ASSERT_TRUE(
        os::PostMessageToClass(kFerrow, os::WM_DIST_HOSTS_CHANGED, UINTPTR_MAX, INTPTR_MIN));
    ASSERT_TRUE(ferrow.WaitForCount(2, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // nothing more may come
    std::vector<ReceivedRecord> got = ferrow.Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, ReceivedRecord::kPost);
    // Plain numbers here and below, not the constants, so a changed constant in the header fails
    // the test.
    EXPECT_EQ(got[0].message, 0x536u);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, -3);
    EXPECT_EQ(got[1].message, 0x538u);
    EXPECT_EQ(got[1].wParam, UINTPTR_MAX);
    EXPECT_EQ(got[1].lParam, INTPTR_MIN);
    for (const ReceivedRecord& r : got) {
        EXPECT_EQ(r.thread, ferrow.UiThread());
    }
}

TEST_F(MessagesTest, FindAnswersOnlyWhileTheWindowIsRegistered) {
    EXPECT_FALSE(os::FindWindowByClass(kFerrow));
    EXPECT_FALSE(os::PostMessageToClass(kFerrow, os::WM_DIST_RESERVE_CHANGED, 0, 0));
    {
        // The inner scope ends the program: its destructor has to give up the class for the checks
        // after the block to hold.
        FakeProgram ferrow;
        ASSERT_TRUE(ferrow.Start(kFerrow, "Kolta Orvanta Ferrow"));
        EXPECT_TRUE(os::FindWindowByClass(kFerrow));
        std::string caption;
        EXPECT_TRUE(os::FindWindowCaption(kFerrow, &caption));
        EXPECT_EQ(caption, "Kolta Orvanta Ferrow");
        EXPECT_FALSE(os::FindWindowByClass(kMarvik));
        // A second window of a live class is refused.
        os::MessageEndpoint second;
        EXPECT_FALSE(second.Register(kFerrow, "", {}));
    }
    EXPECT_FALSE(os::FindWindowByClass(kFerrow));
    os::MessageEndpoint again;
    // The class is free again once its holder has gone, so the registration refused above now
    // succeeds.
    EXPECT_TRUE(again.Register(kFerrow, "", {}));
}

TEST_F(MessagesTest, ClassesThatDifferOnlyInUnsafeCharactersStayApart) {
    FakeProgram spaced, underscored;
    ASSERT_TRUE(spaced.Start("Lumelle Tempora"));
    ASSERT_TRUE(underscored.Start("Lumelle_Tempora"));
    // The two posts carry different parameters, 1 and 2, so a mix-up of the two classes shows in
    // the values and not only in the counts.
    ASSERT_TRUE(os::PostMessageToClass("Lumelle Tempora", os::WM_HOST_DATA_CHANGED, 1, 0));
    ASSERT_TRUE(os::PostMessageToClass("Lumelle_Tempora", os::WM_HOST_DATA_CHANGED, 2, 0));
    ASSERT_TRUE(spaced.WaitForCount(1, 5000));
    ASSERT_TRUE(underscored.WaitForCount(1, 5000));
    EXPECT_EQ(spaced.Received()[0].wParam, 1u);
    EXPECT_EQ(underscored.Received()[0].wParam, 2u);
}

TEST_F(MessagesTest, WindowsSharingAClassAreFoundByTheirCaption) {
    const char* const kTicko = "Lumelle_Ticko_ClassName";
    os::EndpointOptions shared;
    // Both windows of the class ask for sharing. The registration without it, below, is refused
    // although the live windows allow it.
    shared.shareClass = true;
    FakeProgram english, japanese, third;
    ASSERT_TRUE(english.Start(kTicko, "Kolta Orvanta Ticko", shared));
    ASSERT_TRUE(japanese.Start(kTicko, "Lumelle Ticko", shared));
    // Without sharing, a live class is still refused.
    os::MessageEndpoint refused;
    EXPECT_FALSE(refused.Register(kTicko, "", {}));

    std::vector<os::WindowInfo> listed = os::ListWindows(kTicko);
    ASSERT_EQ(listed.size(), 2u);
    // The list is expected in order of registration, which the empty caption below depends on too.
    EXPECT_EQ(listed[0].id, english.Id());
    EXPECT_EQ(listed[1].id, japanese.Id());
    EXPECT_EQ(listed[1].className, kTicko);
    EXPECT_EQ(listed[1].caption, "Lumelle Ticko");

    // An empty caption matches the first window of the class. Otherwise the caption must match
    // exactly: a different case or one trailing space finds nothing.
    const struct {
        const char* caption;
        FakeProgram* expected;  // null: not found
    } cases[] = {{"Lumelle Ticko", &japanese},
                 {"Kolta Orvanta Ticko", &english},
                 {"", &english},
                 {"kolta orvanta ticko", nullptr},
                 {"Kolta Orvanta Ticko ", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        os::WindowInfo found;
        ASSERT_EQ(os::FindWindow(kTicko, c.caption, &found), c.expected != nullptr) << c.caption;
        if (c.expected) {
            EXPECT_EQ(found.id, c.expected->Id()) << c.caption;
        }
        EXPECT_EQ(os::PostMessageToWindow(kTicko, c.caption, os::WM_CRASH_TEST, 0, 0),
                  c.expected != nullptr);
    }
    // The loop posts twice to the first window, by its caption and by the empty one, and once to
    // the second.
    ASSERT_TRUE(english.WaitForCount(2, 5000));
    ASSERT_TRUE(japanese.WaitForCount(1, 5000));

    // The window that held the class goes: the class is still found, posts
    // and copy-data reach the one left, and a newcomer takes the free place.
    english.Stop();
    EXPECT_TRUE(os::FindWindowByClass(kTicko));
    ASSERT_TRUE(os::PostMessageToClass(kTicko, os::WM_CRASH_TEST, 7, 0));
    os::LRESULT result = 0;
    EXPECT_EQ(os::SendCopyData(kTicko, 1, "x", 5000, &result), os::SendResult::kOk);
    // Three records: the one from the loop, the post with 7, and the copy-data. The post is
    // therefore at index 1.
    ASSERT_TRUE(japanese.WaitForCount(3, 5000));
    EXPECT_EQ(japanese.Received()[1].wParam, 7u);
    ASSERT_TRUE(third.Start(kTicko, "Kolta Orvanta Ticko", shared));
    listed = os::ListWindows(kTicko);
    ASSERT_EQ(listed.size(), 2u);
    // The newcomer is listed ahead of the older window because it took the place the first one
    // left.
    EXPECT_EQ(listed[0].id, third.Id());
    japanese.Stop();
    third.Stop();
    EXPECT_TRUE(os::ListWindows(kTicko).empty());
    EXPECT_FALSE(os::FindWindowByClass(kTicko));
}

TEST_F(MessagesTest, AnOwnedWindowTellsItsOwnerAndWhereItStands) {
    FakeProgram skedda;
    ASSERT_TRUE(skedda.Start("Lumelle_Skedda_ClassName", "Distribution Tool of Schedule"));
    os::EndpointOptions options;
    options.ownerId = skedda.Id();
    options.position = os::WindowPosition{120, 80};
    os::MessageEndpoint dialog;
    ASSERT_TRUE(dialog.Register("Skedda Dialog", "Send", {}, options));

    // Looks through the windows of all classes and returns a default WindowInfo, with an empty id,
    // when none matches. The check after Unregister relies on that empty id.
    auto find = [](const std::string& id) {
        for (const os::WindowInfo& window : os::ListWindows()) {
            if (window.id == id) {
                return window;
            }
        }
        return os::WindowInfo();
    };
    os::WindowInfo main = find(skedda.Id());
    EXPECT_EQ(main.className, "Lumelle_Skedda_ClassName");
    EXPECT_EQ(main.ownerId, "");
    EXPECT_EQ(main.position, std::nullopt);
    os::WindowInfo owned = find(dialog.Id());
    EXPECT_EQ(owned.className, "Skedda Dialog");
    EXPECT_EQ(owned.caption, "Send");
    EXPECT_EQ(owned.ownerId, skedda.Id());
    EXPECT_EQ(owned.position, (os::WindowPosition{120, 80}));

    dialog.SetPosition({-5, 2000});
    // Positions may be negative, and the list shows the new one without a fresh registration.
    EXPECT_EQ(find(dialog.Id()).position, (os::WindowPosition{-5, 2000}));
    // The window description was taken before the move; the post still reaches the window with it.
    EXPECT_TRUE(os::PostMessageToWindow(owned, os::WM_CLOSE, 0, 0));
    // No dispatcher is set, so the test thread pumps the endpoint itself. The one waiting post
    // counts as 1 even though the handlers are empty.
    EXPECT_EQ(dialog.Pump(5000), 1);
    dialog.Unregister();
    EXPECT_FALSE(os::PostMessageToWindow(owned, os::WM_CLOSE, 0, 0)) << "gone";
    EXPECT_EQ(find(owned.id).id, "");
    // An id that names no endpoint file is refused.
    os::WindowInfo elsewhere;
    elsewhere.id = "../wnd-x.sock";
    EXPECT_FALSE(os::PostMessageToWindow(elsewhere, os::WM_CLOSE, 0, 0));
}

TEST_F(MessagesTest, CopyDataReturnsTheReceiversResultOrFailsClearly) {
    FakeProgram marvik;
    marvik.SetCopyDataResult(-42);
    ASSERT_TRUE(marvik.Start(kMarvik));
    // The length is given because the text holds a NUL, at which a plain literal would be cut. The
    // 28 written bytes and the literal's own closing NUL make 29, so the test also covers a NUL at
    // the end.
    const std::string text("PANELALERT: /tmp/a.txt\0tail\xff", 29);
    os::LRESULT result = 0;
    ASSERT_EQ(os::SendCopyData(kMarvik, 5, text, 5000, &result), os::SendResult::kOk);
    EXPECT_EQ(result, -42);
    ASSERT_EQ(marvik.Count(), 1u);  // handled before the send returned
    EXPECT_EQ(marvik.Received()[0].number, 5u);
    EXPECT_EQ(marvik.Received()[0].data, text);

    EXPECT_EQ(os::SendCopyData("Lumelle_Peeker_ClassName", 0, "x", 5000, &result),
              os::SendResult::kNotFound);
    // One byte above the limit is refused as a failure, not reported as a missing receiver,
    // although the receiver is running.
    EXPECT_EQ(os::SendCopyData(kMarvik, 0, std::string(os::kMaxCopyData + 1, 'x'), 5000, &result),
              os::SendResult::kFailed);

    // With the receiver's UI thread held, the text cannot be handled, so the send has to end by
    // its own limit of 200 ms.
    marvik.Hold(true);
    EXPECT_EQ(os::SendCopyData(kMarvik, 1, "late", 200, &result), os::SendResult::kTimeout);
}

TEST_F(MessagesTest, WaitingSenderFailsAtOnceWhenTheReceiverGoesAway) {
    FakeProgram marvik;
    ASSERT_TRUE(marvik.Start(kMarvik));
    marvik.Hold(true);
    std::thread stopper([&] {
        // The pause gives the main thread time to be waiting inside the send before the receiver
        // stops.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        marvik.Stop();
    });
    os::LRESULT result = 0;
    // The limit of 20 s is far beyond the 100 ms pause, so kFailed can only come from the
    // receiver's going; waiting out the limit would give kTimeout.
    EXPECT_EQ(os::SendCopyData(kMarvik, 1, "x", 20000, &result), os::SendResult::kFailed);
    stopper.join();
}

TEST_F(MessagesTest, DispatcherHandsEachRecordToTheUiThread) {
    // A stand-in UI thread with a queue of calls, as wx's CallAfter provides.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> calls;
    bool stop = false;
    std::thread ui([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // Ends only when told to stop and the queue is empty, so calls queued before the stop
        // still run.
        while (!stop || !calls.empty()) {
            cv.wait(lock, [&] { return stop || !calls.empty(); });
            while (!calls.empty()) {
                auto call = std::move(calls.front());
                calls.pop_front();
                // The lock is released while a call runs, so the endpoint can queue the next one
                // meanwhile and a call that queues another does not deadlock.
                lock.unlock();
                call();
                lock.lock();
            }
        }
    });
    // Written by the UI thread without a lock; reading it is sound only after the join below.
    std::vector<std::pair<uint32_t, std::thread::id>> seen;
    int activations = 0;
    os::MessageEndpoint endpoint;
    os::MessageHandlers handlers;
    handlers.onMessage = [&](uint32_t message, os::WPARAM, os::LPARAM) {
        seen.emplace_back(message, std::this_thread::get_id());
        return os::LRESULT(0);
    };
    handlers.onCopyData = [&](uintptr_t number, const std::string&) {
        seen.emplace_back(uint32_t(number), std::this_thread::get_id());
        // Computed from the number sent, so 21 must come back as 42. That shows the handler's own
        // result crossed from the UI thread to the sender.
        return os::LRESULT(number * 2);
    };
    handlers.onActivate = [&] { ++activations; };
    // Set before Register, so no record can arrive while there is no way to hand it over.
    endpoint.SetDispatcher([&](std::function<void()> call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
        cv.notify_all();
    });
    ASSERT_TRUE(endpoint.Register(kMarvik, "", std::move(handlers)));
    ASSERT_TRUE(os::PostMessageToClass(kMarvik, os::WM_DIST_STATUS_CHANGED, 1, 0));
    ASSERT_TRUE(os::ActivateWindowByClass(kMarvik));
    os::LRESULT result = 0;
    // Sent last and waits for its answer, so it acts as a barrier: the calls queued ahead of it
    // have run by the time it returns.
    ASSERT_EQ(os::SendCopyData(kMarvik, 21, "", 5000, &result), os::SendResult::kOk);
    EXPECT_EQ(result, 42);
    // Unregistered before the UI thread is told to stop, so no call is queued with nobody left to
    // run it.
    endpoint.Unregister();
    // Taken before the join, since a joined thread no longer has an id.
    const std::thread::id uiId = ui.get_id();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        cv.notify_all();
    }
    ui.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, os::WM_DIST_STATUS_CHANGED);
    EXPECT_EQ(seen[1].first, 21u);
    EXPECT_EQ(seen[0].second, uiId);
    EXPECT_EQ(seen[1].second, uiId);
    EXPECT_EQ(activations, 1);
}

TEST_F(MessagesTest, SignalSafePostReachesAPreparedEndpoint) {
    os::PreparedEndpoint cadenza;
    // Prepared while no program of the class runs; the same prepared endpoint is used again below
    // once one has started. Preparing thus needs no live receiver.
    ASSERT_TRUE(os::PrepareEndpoint("Lumelle_Cadenza_ClassName", cadenza));
    EXPECT_FALSE(os::PostMessageSignalSafe(cadenza, os::WM_PROGRAM_CRASHED, 0, 2));  // not running
    // An endpoint that was never prepared gives a plain false.
    EXPECT_FALSE(os::PostMessageSignalSafe(os::PreparedEndpoint(), os::WM_PROGRAM_CRASHED, 0, 2));
    FakeProgram fake;
    ASSERT_TRUE(fake.Start("Lumelle_Cadenza_ClassName"));
    EXPECT_TRUE(os::PostMessageSignalSafe(cadenza, os::WM_PROGRAM_CRASHED, 0, 2));
    ASSERT_TRUE(fake.WaitForCount(1, 5000));
    EXPECT_EQ(fake.Received()[0].message, 0x4D5u);
    EXPECT_EQ(fake.Received()[0].lParam, 2);
}

// What the endpoint logs, for the tests that look for a log line.
struct LogCapture {
    // Static, like the lines, because the sink captures nothing and can be called from the
    // endpoint's threads.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    LogCapture() {
        os::SetLogSink([](os::LogLevel, const std::string& message) {
            std::lock_guard<std::mutex> lock(Mutex());
            Lines().push_back(message);
        });
    }
    ~LogCapture() {
        // The sink is taken out before the lines are cleared, so the next case starts with an
        // empty list.
        os::SetLogSink(nullptr);
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }
    bool Has(const std::string& text) const {
        // Held for the whole search, as the receiver may log from another thread meanwhile.
        std::lock_guard<std::mutex> lock(Mutex());
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// A connection carries one record. A sender that writes several, and then
// more than the socket buffer holds, while the receiver's UI thread is busy
// must learn at once that the rest is refused rather than block until the
// receiver gets round to it; the first record is handled as if alone.
TEST_F(MessagesTest, RecordsAfterTheFirstOnAConnectionAreRefusedAtOnce) {
    RawHeader post;
    post.message = 0x536;
    post.wParam = 11;
    RawHeader copyData;
    copyData.type = 2;
    copyData.number = 9;
    copyData.length = 5;
    const struct {
        const char* name;
        std::string first;
        ReceivedRecord::Kind kind;
    } cases[] = {{"post first", post.Bytes(), ReceivedRecord::kPost},
                 {"copy-data first", copyData.Bytes() + "hello", ReceivedRecord::kCopyData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the receiver and so destroyed after it, which keeps the sink in place
        // while the receiver stops.
        LogCapture log;
        FakeProgram marvik;
        marvik.SetCopyDataResult(77);
        ASSERT_TRUE(marvik.Start(kMarvik));
        // Held from before the first byte is sent, so the refusal cannot depend on the UI thread
        // having handled the first record.
        marvik.Hold(true);
        std::string more;
        // At 48 bytes a header, 4 MiB takes 87382 well-formed posts. They are refused for their
        // place on the connection and not for their content.
        for (int i = 0; more.size() < (size_t(4) << 20); ++i) {
            RawHeader next;
            next.wParam = os::WPARAM(i);
            more += next.Bytes();
        }

        os::PreparedEndpoint endpoint;
        ASSERT_TRUE(os::PrepareEndpoint(kMarvik, endpoint));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, endpoint.Address(), endpoint.length), 0);
        // Carries the sender's errno to the main thread, or 0 if all the bytes were taken, and
        // lets the wait have a time limit that a join would not.
        std::promise<int> sendError;
        std::future<int> sent = sendError.get_future();
        std::thread sender([&] {
            const std::string bytes = c.first + more;
            size_t done = 0;
            while (done < bytes.size()) {
                // A stream socket may take only part of the bytes, so the loop goes on from where
                // the last send stopped.
                const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n < 0) {
                    sendError.set_value(errno);
                    return;
                }
                done += size_t(n);
            }
            sendError.set_value(0);
        });
        // A sender blocked until the UI thread is free would still be sending.
        const bool told = sent.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Released before the join: a sender that was left blocked can then finish, and the test
        // fails below instead of hanging.
        marvik.Hold(false);
        sender.join();
        ASSERT_TRUE(told) << "the sender was left blocked";
        const int error = sent.get();
        // Which of the two errors comes depends on how the receiver's close meets the write, so
        // either is accepted.
        EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << std::strerror(error);

        ASSERT_TRUE(marvik.WaitForCount(1, 5000));
        if (c.kind == ReceivedRecord::kCopyData) {
            // The first record is answered on the same connection.
            char reply[24] = {};
            // The refusal stops the sender's writes but not the answer. MSG_WAITALL gathers the
            // whole 24-byte reply, whose last 8 bytes, from offset 16, are the result.
            ASSERT_EQ(recv(fd, reply, sizeof reply, MSG_WAITALL), ssize_t(sizeof reply));
            int64_t result = 0;
            std::memcpy(&result, reply + 16, 8);
            EXPECT_EQ(result, 77);
        }
        close(fd);
        // Only what a later connection posts arrives after the first record.
        ASSERT_TRUE(os::PostMessageToClass(kMarvik, os::WM_DIST_FOLDER_CHANGED, 0, 0));
        // This post comes over a new connection. Had any of the refused records got through, the
        // counts and the second message below would not fit.
        ASSERT_TRUE(marvik.WaitForCount(2, 5000));
        marvik.Stop();
        const std::vector<ReceivedRecord> got = marvik.Received();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, c.kind);
        // 11 marks the first post; the refused ones number theirs from 0, so the first of them
        // could not pass for it.
        EXPECT_EQ(got[0].wParam, c.kind == ReceivedRecord::kPost ? 11u : 0u);
        EXPECT_EQ(got[0].number, c.kind == ReceivedRecord::kCopyData ? 9u : 0u);
        EXPECT_EQ(got[0].data, c.kind == ReceivedRecord::kCopyData ? "hello" : "");
        EXPECT_EQ(got[1].message, os::WM_DIST_FOLDER_CHANGED);
        EXPECT_TRUE(log.Has("more than one record")) << "the refusal is logged";
    }
}

// --- Across processes ----------------------------------------------------

TEST_F(MessagesTest, FindFollowsTheOwnerProcessAndAStaleFileIsReplaced) {
    ChildProgram ferrow(m_env, kFerrow);
    ASSERT_TRUE(ferrow.WaitReady());
    EXPECT_TRUE(os::FindWindowByClass(kFerrow));
    // SIGKILL leaves the program no chance to clean up, which is how a socket file without an
    // owner comes about.
    kill(ferrow.pid, SIGKILL);
    waitpid(ferrow.pid, nullptr, 0);
    ferrow.pid = -1;

    os::PreparedEndpoint endpoint;
    ASSERT_TRUE(os::PrepareEndpoint(kFerrow, endpoint));
    struct stat st {};
    // Checks that the file is still there, so the failed lookups below are due to the missing
    // listener and not to a missing file.
    ASSERT_EQ(stat(endpoint.SocketPath(), &st), 0) << "the dead program's socket file stays";
    EXPECT_FALSE(os::FindWindowByClass(kFerrow));
    EXPECT_FALSE(os::PostMessageToClass(kFerrow, os::WM_DIST_RESERVE_CHANGED, 0, 0));
    os::LRESULT result = 0;
    EXPECT_EQ(os::SendCopyData(kFerrow, 0, "x", 5000, &result), os::SendResult::kNotFound);

    FakeProgram replacement;
    // Registering has to replace the dead program's file; finding the class again shows that the
    // new one answers.
    ASSERT_TRUE(replacement.Start(kFerrow));
    EXPECT_TRUE(os::FindWindowByClass(kFerrow));
}

TEST_F(MessagesTest, TenThousandPostsArriveInOrderWithNoneLost) {
    ChildProgram ferrow(m_env, kFerrow);
    ASSERT_TRUE(ferrow.WaitReady());
    const int kCount = 10000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(os::PostMessageToClass(kFerrow, os::WM_DIST_RESERVE_CHANGED, os::WPARAM(i), -i))
            << i;
    }
    // WM_CLOSE is posted after the others and the child's exit awaited, so the log is complete
    // when it is read and needs no polling.
    ASSERT_EQ(ferrow.Close(kFerrow), 0);
    std::vector<std::string> lines = fakes::ReadLines(ferrow.log);
    // One line for "ready", one for each of the 10000 posts and one for the close.
    ASSERT_EQ(lines.size(), size_t(kCount + 2));
    EXPECT_EQ(lines.front(), "ready");
    for (int i = 0; i < kCount; ++i) {
        // 1334 is 0x536 in decimal, as the child logs it. Post i stands on line i + 1, after
        // "ready", so a lost, doubled or swapped post fails at its own index.
        ASSERT_EQ(lines[size_t(i + 1)],
                  "post 1334 " + std::to_string(i) + " " + std::to_string(-i));
    }
    EXPECT_EQ(lines.back(), "post 16 0 0");
}

TEST_F(MessagesTest, CopyDataAcrossProcessesAnswersOrTimesOut) {
    ChildProgram marvik(m_env, kMarvik, {"--reply", "7"});
    ASSERT_TRUE(marvik.WaitReady());
    os::LRESULT result = 0;
    ASSERT_EQ(os::SendCopyData(kMarvik, 3, "MRVKCTRL: PUT a b", 5000, &result),
              os::SendResult::kOk);
    EXPECT_EQ(result, 7);
    // No wait is needed: the answer has come back, so the child must have logged the text already.
    EXPECT_TRUE(fakes::WaitForLine(marvik.log, "copydata 3 MRVKCTRL: PUT a b", 0));

    const char* kPeeker = "Lumelle_Peeker_ClassName";
    ChildProgram stuck(m_env, kPeeker, {"--hold"});
    ASSERT_TRUE(stuck.WaitReady());
    EXPECT_EQ(os::SendCopyData(kPeeker, 0, "/tmp/x.dli", 200, &result), os::SendResult::kTimeout);
}

TEST_F(MessagesTest, GarbledRecordsAreDroppedAndTheReceiverRunsOn) {
    ChildProgram ferrow(m_env, kFerrow);
    ASSERT_TRUE(ferrow.WaitReady());
    // From here on each header breaks one rule and keeps the valid defaults otherwise, so every
    // check of the receiver is met by itself.
    RawHeader wrongMagic;
    wrongMagic.magic = 0xdeadbeef;
    RawHeader wrongVersion;
    wrongVersion.version = 9;
    RawHeader unknownType;
    unknownType.type = 77;
    RawHeader oversized;
    oversized.type = 2;
    // Announces the largest length the field can hold with no data behind it; the receiver must
    // refuse it by the number alone.
    oversized.length = 0xffffffff;
    RawHeader postWithData;
    postWithData.length = 4;
    RawHeader cutCopyData;
    cutCopyData.type = 2;
    // Announces 100 bytes, but the case sends 10 and closes.
    cutCopyData.length = 100;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a few bytes", "hello"},
        {"random bytes", std::string(300, '\xa5')},
        {"wrong magic", wrongMagic.Bytes()},
        {"wrong version", wrongVersion.Bytes()},
        {"unknown type", unknownType.Bytes()},
        {"oversized length", oversized.Bytes()},
        {"post with data", postWithData.Bytes() + "abcd"},
        {"copy-data cut short", cutCopyData.Bytes() + "only ten.."},
        {"header cut short", RawHeader().Bytes().substr(0, 47)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        SendRaw(kFerrow, bytes);
    }
    // A valid post after the garbled ones shows that the receiver still runs.
    ASSERT_TRUE(os::PostMessageToClass(kFerrow, os::WM_DIST_FOLDER_CHANGED, 0, 0));
    ASSERT_EQ(ferrow.Close(kFerrow), 0);
    // The whole log is compared, so a garbled record that was handled after all would show up as
    // an extra line.
    std::vector<std::string> expected = {"ready", "post 1337 0 0", "post 16 0 0"};
    EXPECT_EQ(fakes::ReadLines(ferrow.log), expected);
}

// Peers that begin a record and then say nothing more (twenty from one
// process, as a stalled or hostile program would) hold up nobody else: the
// others are answered at once, and the silent ones are dropped.
TEST_F(MessagesTest, SilentPeersDoNotHoldUpTheOthers) {
    ChildProgram marvik(m_env, kMarvik, {"--reply", "7"});
    ASSERT_TRUE(marvik.WaitReady());
    os::PreparedEndpoint endpoint;
    ASSERT_TRUE(os::PrepareEndpoint(kMarvik, endpoint));
    RawHeader copyData;
    copyData.type = 2;
    copyData.length = 100;
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        // Most stop inside the header, some inside the data.
        const std::string begun =
            i % 4 == 3 ? copyData.Bytes() + "ten bytes." : RawHeader().Bytes().substr(0, 5);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, endpoint.Address(), endpoint.length), 0);
        ASSERT_EQ(send(fd, begun.data(), begun.size(), MSG_NOSIGNAL), ssize_t(begun.size()));
        // Kept open until the answer has come: a closed socket would end the record and the peer
        // would no longer be silent.
        silent.push_back(fd);
    }
    // Well below the second each silent peer is given, let alone twenty.
    os::LRESULT result = 0;
    // i % 4 == 3 holds for 5 of the 20 peers, which stop after 10 of 100 data bytes; the other 15
    // stop after 5 header bytes. The send must succeed with both kinds still open.
    EXPECT_EQ(os::SendCopyData(kMarvik, 3, "MRVKCTRL: PUT a b", 900, &result), os::SendResult::kOk);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(os::FindWindowByClass(kMarvik));
    for (int fd : silent) {
        close(fd);
    }
    ASSERT_EQ(marvik.Close(kMarvik), 0);
    const std::vector<std::string> expected = {"ready", "copydata 3 MRVKCTRL: PUT a b",
                                               "post 16 0 0"};
    // The unfinished records leave no trace in the log.
    EXPECT_EQ(fakes::ReadLines(marvik.log), expected);
}

TEST_F(MessagesTest, SecondStartActivatesTheFirstAndEnds) {
    const char* kScheduler = "Lumelle_Tempora_ClassName";
    ChildProgram first(m_env, kScheduler, {"--single-instance", "Global\\QVX Tempora App"});
    ASSERT_TRUE(first.WaitReady());
    ChildProgram second(m_env, kScheduler, {"--single-instance", "Global\\QVX Tempora App"});
    // The second start ends by itself with status 3, its sign that another instance was there. A
    // start that took over the class would keep running.
    EXPECT_EQ(fakes::WaitChildExit(second.pid), 3);
    second.pid = -1;
    // The second process has ended, so its line must be there without waiting. The first is still
    // running and may log "activate" a little later, so that check waits.
    EXPECT_TRUE(fakes::WaitForLine(second.log, "second start", 0));
    EXPECT_TRUE(fakes::WaitForLine(first.log, "activate"));
    EXPECT_EQ(first.Close(kScheduler), 0);

    // With the first gone, the next start is a first start again.
    ChildProgram third(m_env, kScheduler, {"--single-instance", "Global\\QVX Tempora App"});
    // "ready" comes only from a start that goes on to run, so the first one's exit must have freed
    // the instance name.
    EXPECT_TRUE(third.WaitReady());
}

}  // namespace
