/*
 * Asks the X server about windows, their frames, focus and pixels, and sends close requests, for
 * tests that check what is really on the screen. Each public function opens its own connection to
 * the display DISPLAY names and closes it before it returns, so no state is kept between calls and
 * a display that cannot be opened reads as "not found". Windows are looked up by exact caption,
 * either in the client lists a window manager keeps on the root window or, in ViewableWindowRect,
 * by walking the window tree, which needs no window manager. The frame functions build on one
 * another: extents, then the frame's rectangle, then polling until that rectangle holds still.
 */
#include "tests/support/xscreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace guitest {

namespace {

// Cuts one colour out of a pixel and scales it to 0..255, whatever the mask's width. With mask
// 0xf800 the shift is 11 and the field's maximum 31, so a field of 16 gives 16 * 255 / 31 = 131
// and 31 gives 255. The mask's bits must be contiguous.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no lowest set bit, so the loop below would never find its shift.
    if (!mask) {
        return 0;
    }
    int shift = 0;
    while (!((mask >> shift) & 1)) {
        ++shift;
    }
    return (unsigned char)(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The values of a 32-bit property (CARDINAL or WINDOW lists) of a window.
std::vector<unsigned long> LongProperty(Display* display, Window window, const char* name,
                                        Atom type) {
    // Stays empty when the property is missing, has another type or holds no values; callers
    // cannot tell these apart. The request's length counts 32-bit units, so at most 4096 values
    // come back.
    std::vector<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands out format 32 data as an array of C longs, even where a long has 64 bits;
        // reading it as 32-bit integers would split the values there.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    // Xlib may allocate a buffer even when the type or format does not match, so it is freed
    // outside the success branch.
    if (data) {
        XFree(data);
    }
    return values;
}

// Reads only _NET_WM_NAME as UTF-8, so a window that sets just the older WM_NAME counts as having
// no caption. The length is in 32-bit units: longer captions are cut at 16384 bytes.
std::string Caption(Display* display, Window window) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string caption;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096,
                           False, XInternAtom(display, "UTF8_STRING", False), &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        caption.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    return caption;
}

// The window manager's client windows of that caption, in its order.
std::vector<Window> ClientsCaptioned(Display* display, const std::string& caption) {
    std::vector<Window> clients;
    for (unsigned long client :
         LongProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (Caption(display, Window(client)) == caption) {
            clients.push_back(Window(client));
        }
    }
    return clients;
}

// The window's parent (0 for the root or when the window is gone) and its
// children, bottom first.
Window QueryTree(Display* display, Window window, std::vector<Window>* children = nullptr) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    // On failure `children` is left as it was, so callers pass an empty vector and then see no
    // children.
    if (!XQueryTree(display, window, &root, &parent, &list, &count)) {
        return 0;
    }
    if (children) {
        children->assign(list, list + count);
    }
    if (list) {
        XFree(list);
    }
    return parent;
}

// The first viewable window of that caption below `parent`, depth first.
Window ViewableCaptioned(Display* display, Window parent, const std::string& caption) {
    std::vector<Window> children;
    QueryTree(display, parent, &children);
    for (Window child : children) {
        // A window below an unmapped one cannot be viewable, so the whole branch is skipped.
        // Siblings come bottom first: of two with the same caption, the lower one in the stack is
        // found.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, child, &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (Caption(display, child) == caption) {
            return child;
        }
        if (const Window found = ViewableCaptioned(display, child, caption)) {
            return found;
        }
    }
    return 0;
}

}  // namespace

bool ViewableWindowRect(const std::string& caption, int rect[4]) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Window window = ViewableCaptioned(display, root, caption);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to root coordinates instead. The size is that of
    // the window without its frame. `rect` is written only on success.
    const bool found = window && XGetWindowAttributes(display, window, &attributes) &&
                       XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    if (found) {
        rect[0] = x;
        rect[1] = y;
        rect[2] = attributes.width;
        rect[3] = attributes.height;
    }
    XCloseDisplay(display);
    return found;
}

bool WindowManagerRunning() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    // A window manager that ended leaves the root's property behind, naming
    // its check window, which went with it (an earlier suite's openbox in
    // this process): running means that window is still a child of the root
    // and names itself.
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> check =
        LongProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    bool running = false;
    if (!check.empty() && check[0] != 0) {
        std::vector<Window> children;
        QueryTree(display, root, &children);
        // The tree is searched first so that the property is read only from a window just listed:
        // asking for one that is gone raises an X error, which by default ends the process.
        running =
            std::find(children.begin(), children.end(), Window(check[0])) != children.end() &&
            LongProperty(display, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
    }
    XCloseDisplay(display);
    return running;
}

// Tests that a window manager is handling events, not just that it has announced itself: it is
// asked for the frame extents of a window that is never mapped, and must answer by setting the
// property on it.
bool WindowManagerAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root with the substructure masks, because a window manager selects those events
    // there.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(display, False);
    bool answered = false;
    // Up to 20 looks 10 ms apart, so about 200 ms before the answer is no.
    for (int waited = 0; waited < 200 && !answered; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answered = LongProperty(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return answered;
}

bool ManagedFrameExtents(const std::string& caption, int extents[4]) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    bool found = false;
    for (Window client : ClientsCaptioned(display, caption)) {
        const std::vector<unsigned long> frame =
            LongProperty(display, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        // A client without the four values, such as one not framed yet, is passed over for the
        // next of the same caption. The order is left, right, top, bottom, on which
        // ManagedFrameRect relies.
        if (frame.size() == 4) {
            for (int i = 0; i < 4; ++i) {
                extents[i] = int(frame[size_t(i)]);
            }
            found = true;
            break;
        }
    }
    XCloseDisplay(display);
    return found;
}

bool ManagedFrameRect(const std::string& caption, int rect[4]) {
    int extents[4] = {};
    if (!ManagedFrameExtents(caption, extents)) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    bool found = false;
    const std::vector<Window> clients = ClientsCaptioned(display, caption);
    if (!clients.empty()) {
        Window root = 0, child = 0;
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(display, clients[0], &root, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(display, clients[0], root, 0, 0, &rootX, &rootY, &child)) {
            // A client at 105,130 of 400 x 300 with extents 5, 5, 30, 5 gives the frame 100,100 of
            // 410 x 335. The x and y from XGetGeometry are relative to the parent and so not used.
            rect[0] = rootX - extents[0];
            rect[1] = rootY - extents[2];
            rect[2] = int(width) + extents[0] + extents[1];
            rect[3] = int(height) + extents[2] + extents[3];
            found = true;
        }
    }
    XCloseDisplay(display);
    return found;
}

bool SettledFrameRect(const std::string& caption, int rect[4], int ms) {
    // A window manager places a window, then sizes it again once the
    // program has heard of the frame and asked for its size: a few equal
    // looks in a row.
    constexpr int kStep = 50, kSteady = 6;
    std::array<int, 4> last{};
    int steady = 0;
    for (int waited = 0; waited < ms && steady < kSteady; waited += kStep) {
        std::array<int, 4> now{};
        const bool managed = ManagedFrameRect(caption, now.data());
        // A look that finds no frame starts the count again, even though its zeros may equal the
        // last ones. The first real look only sets the reference, so success takes seven looks,
        // and `ms` must be above 300 to allow them.
        steady = managed && now == last ? steady + 1 : 0;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStep));
    }
    if (steady < kSteady) {
        return false;
    }
    std::copy(last.begin(), last.end(), rect);
    return true;
}

std::vector<ManagedWindow> StackedWindows() {
    std::vector<ManagedWindow> windows;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return windows;
    }
    // This list runs from the bottom window to the top one, unlike _NET_CLIENT_LIST, which is not
    // in stacking order.
    for (unsigned long client : LongProperty(display, DefaultRootWindow(display),
                                             "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
        windows.push_back({client, Caption(display, Window(client))});
    }
    XCloseDisplay(display);
    return windows;
}

// Returns the nearest window with a caption, from the focused one upwards. The result stays empty
// when focus is on nothing, follows the pointer or is at the root, or when the walk reaches the
// root or a window that is gone.
ManagedWindow FocusedWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return {};
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    ManagedWindow found;
    // The toolkit may focus a window inside its client window: walk up.
    while (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        const std::string caption = Caption(display, focus);
        if (!caption.empty()) {
            found = {focus, caption};
            break;
        }
        focus = QueryTree(display, focus);
    }
    XCloseDisplay(display);
    return found;
}

// Asks the program to close the first client of that caption, as a title bar's close button does.
// True means the request was sent: the program may still ask the user or stay open, so callers
// must wait for the window to go.
bool CloseManagedWindow(const std::string& caption) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    bool sent = false;
    const std::vector<Window> clients = ClientsCaptioned(display, caption);
    if (!clients.empty()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = clients[0];
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(display, clients[0], False, NoEventMask, &event) != 0;
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>& rgb,
                int* grabbedWidth, int* grabbedHeight) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    int screen = DefaultScreen(display);
    // Clipped to the screen, since XGetImage fails for an area reaching outside it. With x = -10
    // and width = 100 the grab is 90 wide and its first pixel is screen column 0, not x. An area
    // wholly outside gives false and leaves the outputs alone.
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + width, DisplayWidth(display, screen));
    int bottom = std::min(y + height, DisplayHeight(display, screen));
    XImage* shot = nullptr;
    if (right > left && bottom > top) {
        shot = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(right - left),
                         unsigned(bottom - top), AllPlanes, ZPixmap);
    }
    if (!shot) {
        XCloseDisplay(display);
        return false;
    }
    *grabbedWidth = right - left;
    *grabbedHeight = bottom - top;
    rgb.clear();
    rgb.reserve(size_t(*grabbedWidth) * size_t(*grabbedHeight) * 3);
    for (int row = 0; row < *grabbedHeight; ++row) {
        for (int column = 0; column < *grabbedWidth; ++column) {
            // Rows go from the top down, three bytes a pixel without padding, so a pixel starts at
            // 3 * (row * grabbedWidth + column).
            unsigned long pixel = XGetPixel(shot, column, row);
            rgb.push_back(Channel(pixel, shot->red_mask));
            rgb.push_back(Channel(pixel, shot->green_mask));
            rgb.push_back(Channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    XCloseDisplay(display);
    return true;
}

}  // namespace guitest
