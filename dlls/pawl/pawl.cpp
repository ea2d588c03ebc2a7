/*
 * Turns raw key and button presses from an X connection into posted messages and two marks that
 * callers poll. PawlStart opens a Watcher, which selects the events, loads the keyboard map and
 * starts a thread waiting on both the X socket and a stop descriptor. Key presses and releases
 * keep a set of held keys; a press is then matched against the slot table in Shared, whose mutex
 * guards slots, modes and receiver, while the marks are atomics. g_lifeMutex serializes PawlStart
 * and PawlEnd and is taken before the shared mutex.
 */
#include "pawl/pawl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/messages.h"
#include "os/wm_messages.h"

namespace {

struct Slot {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    KeySym keysym = NoSymbol;  // lower case; NoSymbol: the slot never fires
};

// What the watcher's calls change and the watching thread reads.
struct Shared {
    std::mutex mutex;  // slots, modes and the receiver
    Slot slots[kPawlSlotCount];
    bool keysOn = true;
    bool mouseOn = true;
    std::string receiver;
    std::atomic<int> eventMark{0};
    std::atomic<int> mouseMark{0};
};

// Never destroyed: a watching thread may outlive static destruction when a
// program ends without PawlEnd.
Shared& State() {
    static Shared* shared = new Shared;
    return *shared;
}

// Each range maps by offset: 86 gives XK_a + 21, which is XK_v. Letters map to the lower-case
// symbols because RowHolds compares lower-cased ones. Code 0 falls through to NoSymbol, which is
// how a slot is cleared.
KeySym KeySymOfVirtualKey(int virtualKey) {
    if (virtualKey >= 48 && virtualKey <= 57) {
        return XK_0 + KeySym(virtualKey - 48);
    }
    if (virtualKey >= 65 && virtualKey <= 90) {
        return XK_a + KeySym(virtualKey - 65);
    }
    if (virtualKey >= 112 && virtualKey <= 123) {
        return XK_F1 + KeySym(virtualKey - 112);
    }
    return NoSymbol;
}

// One X connection and the thread that reads it.
class Watcher {
public:
    // Also cleans up after an Open that failed halfway, since null and -1 mark what was not
    // opened. It does not end the thread: once Start has run, Stop must come first, because
    // destroying a joinable std::thread terminates the program.
    ~Watcher() {
        if (m_stopFd >= 0) {
            ::close(m_stopFd);
        }
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }

    // Empty on success, else why nothing can be watched.
    std::string Open() {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            return "no X display (DISPLAY is not set)";
        }
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            return std::string("cannot open the X display ") + name;
        }
        int event = 0, error = 0;
        if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
            return "the X server has no XInputExtension";
        }
        // 2.1 and later deliver raw events while another client grabs the
        // keyboard (an open menu), which 2.0 does not.
        int major = 2, minor = 2;
        // The call announces 2.2 and writes back the version the server will use; only its major
        // number is tested.
        if (XIQueryVersion(m_display, &major, &minor) != Success || major < 2) {
            return "the X server has no XInputExtension 2";
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask;
        // With XIAllDevices a press would arrive twice, once from the physical device and once
        // from its master.
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        LoadKeyboardMap();
        char keys[32] = {};
        // Seeds the held keys, so a Ctrl already down at the start counts. Taken after the events
        // are selected, so a key that changes in between still arrives as an event. Keycode 37 is
        // byte 4, bit 5.
        XQueryKeymap(m_display, keys);
        for (int code = 0; code < 256; ++code) {
            if (keys[code / 8] & (1 << (code % 8))) {
                m_down.set(size_t(code));
            }
        }
        // False keeps the events already queued, so presses made since the selection are still
        // handled once Run starts.
        XSync(m_display, False);
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        if (m_stopFd < 0) {
            return "cannot make the stop signal";
        }
        return "";
    }

    void Start() {
        m_thread = std::thread([this] { Run(); });
    }

    // The write makes the eventfd readable, which wakes the poll in Run. After the join nothing
    // else uses the X connection, so the Watcher can be deleted. The watching thread must not call
    // this, as it would join itself.
    void Stop() {
        uint64_t one = 1;
        if (::write(m_stopFd, &one, sizeof one) < 0) {
            // The thread then ends only with the X connection; nothing to do.
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void Run() {
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        for (;;) {
            // Empty Xlib's own queue before sleeping: events it has already read from the socket
            // no longer make the descriptor readable, so poll could block while they wait.
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                Handle(event);
            }
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents) {
                return;
            }
            // poll reports these conditions unasked and without waiting, so going on would make
            // the loop spin.
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                return;
            }
        }
    }

    void Handle(XEvent& event) {
        // The server sends this to clients without being asked. The first call refreshes Xlib's
        // cache, the second our copies; m_down stays valid because it is indexed by keycode, not
        // by symbol.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            LoadKeyboardMap();
            return;
        }
        // XGetEventData comes last because its data must be released once it succeeds. From here
        // on every case leaves by break, not return, to reach XFreeEventData.
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode ||
            !XGetEventData(m_display, &event.xcookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        int code = raw->detail;
        Shared& shared = State();
        switch (event.xcookie.evtype) {
            case XI_RawKeyPress:
                if (code > 0 && code < 256) {
                    // Test before set, or every flagged press would look like a repeat. A flagged
                    // press of a key not known to be down still counts as a first press.
                    bool repeat = (raw->flags & XIKeyRepeat) != 0 && m_down.test(size_t(code));
                    m_down.set(size_t(code));
                    if (!repeat) {
                        Match(code);
                    }
                }
                // After the match, so a caller that sees the mark knows the
                // press was fully handled.
                shared.eventMark.store(1);
                break;
            case XI_RawKeyRelease:
                if (code > 0 && code < 256) {
                    m_down.reset(size_t(code));
                }
                break;
            case XI_RawButtonPress: {
                std::lock_guard<std::mutex> lock(shared.mutex);
                // Read under the lock, so once SetKeyHookMode has turned the mouse off no later
                // press sets the mark; a mark already set stays.
                if (shared.mouseOn) {
                    shared.mouseMark.store(1);
                }
                break;
            }
            default:
                break;
        }
        XFreeEventData(m_display, &event.xcookie);
    }

    // Posts the lowest slot whose combination this press completes.
    void Match(int code) {
        // Any key mapped to a modifier will do: if keycodes 37 and 105 are both Control keys,
        // holding either makes ctrl true.
        bool ctrl = (m_down & m_ctrlKeys).any();
        bool shift = (m_down & m_shiftKeys).any();
        bool alt = (m_down & m_altKeys).any();
        // The receiver is copied under the lock and the message posted after it is released, so
        // posting does not hold up callers that change slots or modes.
        std::string receiver;
        int fired = -1;
        {
            Shared& shared = State();
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (!shared.keysOn) {
                return;
            }
            // The modifiers must be equal, not merely included: Ctrl+Shift+Alt+V does not fire a
            // slot set to Ctrl+Alt+V. The loop ends at the first hit, which makes the lowest slot
            // win.
            for (int i = 0; i < kPawlSlotCount && fired < 0; ++i) {
                const Slot& slot = shared.slots[i];
                if (slot.keysym != NoSymbol && slot.ctrl == ctrl && slot.shift == shift &&
                    slot.alt == alt && RowHolds(code, slot.keysym)) {
                    fired = i;
                    receiver = shared.receiver;
                }
            }
        }
        if (fired >= 0 && !receiver.empty()) {
            os::PostMessageToClass(receiver, os::WM_HOOK_EVENT, os::WPARAM(fired), 0);
        }
    }

    bool RowHolds(int code, KeySym wanted) const {
        if (code < m_minKeycode || m_perKeycode <= 0) {
            return false;
        }
        // The map is flat, one row per keycode. With a lowest keycode of 8 and 7 symbols per key,
        // keycode 55 starts at 47 * 7 = 329. The bound on m_map also covers an empty map.
        size_t row = size_t(code - m_minKeycode) * size_t(m_perKeycode);
        for (int level = 0; level < m_perKeycode && row + size_t(level) < m_map.size(); ++level) {
            KeySym sym = m_map[row + size_t(level)];
            if (sym == NoSymbol) {
                continue;
            }
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(sym, &lower, &upper);
            if (lower == wanted) {
                return true;
            }
        }
        return false;
    }

    // Runs in Open before the thread exists and later on that thread, so the tables need no lock.
    // They are emptied first: if the server returns no map, no slot matches, and without a
    // modifier map no modifier counts as held.
    void LoadKeyboardMap() {
        int maxKeycode = 0;
        XDisplayKeycodes(m_display, &m_minKeycode, &maxKeycode);
        m_map.clear();
        m_perKeycode = 0;
        KeySym* syms = XGetKeyboardMapping(m_display, KeyCode(m_minKeycode),
                                           maxKeycode - m_minKeycode + 1, &m_perKeycode);
        if (syms) {
            m_map.assign(syms, syms + size_t(maxKeycode - m_minKeycode + 1) * size_t(m_perKeycode));
            XFree(syms);
        }
        m_ctrlKeys.reset();
        m_shiftKeys.reset();
        m_altKeys.reset();
        XModifierKeymap* modifiers = XGetModifierMapping(m_display);
        if (!modifiers) {
            return;
        }
        auto take = [&](int index, std::bitset<256>& into) {
            for (int j = 0; j < modifiers->max_keypermod; ++j) {
                // The modifier map holds one row of max_keypermod keycodes per modifier. With 4
                // per row, Control (index 2) takes entries 8 to 11; zero entries are padding.
                KeyCode code = modifiers->modifiermap[index * modifiers->max_keypermod + j];
                if (code) {
                    into.set(code);
                }
            }
        };
        take(ShiftMapIndex, m_shiftKeys);
        take(ControlMapIndex, m_ctrlKeys);
        // Alt means whatever keys the server has on Mod1.
        take(Mod1MapIndex, m_altKeys);
        XFreeModifiermap(modifiers);
    }

    Display* m_display = nullptr;
    int m_xiOpcode = 0;
    int m_stopFd = -1;
    std::thread m_thread;
    std::vector<KeySym> m_map;
    int m_minKeycode = 0;
    int m_perKeycode = 0;
    // Indexed by keycode; X keycodes are 8 bits wide, so 256 bits cover them.
    std::bitset<256> m_down, m_ctrlKeys, m_shiftKeys, m_altKeys;
};

std::mutex g_lifeMutex;
// Guarded by g_lifeMutex; set from a successful start until PawlEnd.
Watcher* g_watcher = nullptr;

}  // namespace

extern "C" {

// The receiver is stored before anything can fail, so it changes even when the call returns 0. A
// null class becomes an empty receiver, for which Match posts nothing.
int PawlStart(const char* windowClass, int flags) {
    std::lock_guard<std::mutex> life(g_lifeMutex);
    {
        Shared& shared = State();
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.receiver = windowClass ? windowClass : "";
    }
    if (g_watcher) {
        return 1;
    }
    if (flags == 0) {
        return 0;
    }
    auto watcher = std::make_unique<Watcher>();
    std::string why = watcher->Open();
    if (!why.empty()) {
        std::fprintf(stderr, "Pawl: %s; keyboard and mouse are not watched.\n", why.c_str());
        return 0;
    }
    watcher->Start();
    g_watcher = watcher.release();
    return 1;
}

void PawlEnd(void) {
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (!g_watcher) {
        return;
    }
    // Stop first: the destructor closes the X connection that the thread is reading.
    g_watcher->Stop();
    delete g_watcher;
    g_watcher = nullptr;
}

void SetKeyHookMode(int keyMode, int mouseMode) {
    Shared& shared = State();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Off silences the slots only; key presses still set the event mark.
    shared.keysOn = keyMode != 0;
    shared.mouseOn = mouseMode != 0;
}

void KeyHookSet(int slot, int ctrl, int shift, int alt, int virtualKey) {
    if (slot < 0 || slot >= kPawlSlotCount) {
        return;
    }
    Shared& shared = State();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // All fields change under one lock, so Match never sees half of an old combination and half of
    // a new one.
    Slot& s = shared.slots[slot];
    s.ctrl = ctrl != 0;
    s.shift = shift != 0;
    s.alt = alt != 0;
    s.keysym = KeySymOfVirtualKey(virtualKey);
}

// Reading and clearing are one atomic step, so a press in between is not lost. Several presses
// give a single 1, and auto-repeat sets the mark too.
int GetAndClearEvent(void) {
    return State().eventMark.exchange(0);
}

int GetAndClearMouseEvent(void) {
    return State().mouseMark.exchange(0);
}

}  // extern "C"
