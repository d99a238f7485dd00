// Sends the window manager's close (WM_DELETE_WINDOW) to the top-level window with the given
// name, as a close button, Alt+F4 or a taskbar's Close would. Without a window manager every
// top-level window is a child of the root window.
//
//   vorn_send_window_close NAME     exit status 0 when sent, 1 when no such window exists

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

bool HasName(Display* display, Window window, const char* name) {
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) == 0 || windowName == nullptr) {
        return false;
    }
    const bool same = std::strcmp(windowName, name) == 0;
    XFree(windowName);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW-NAME\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count);
    Window target = 0;
    for (unsigned i = 0; i < count && target == 0; ++i) {
        if (HasName(display.get(), children[i], argv[1])) {
            target = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    if (target == 0) {
        std::fprintf(stderr, "%s: no top-level window named %s\n", argv[0], argv[1]);
        return 1;
    }

    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), target, False, NoEventMask, &event);
    XFlush(display.get());
    return 0;
}
