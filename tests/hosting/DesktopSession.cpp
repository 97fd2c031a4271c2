#include "DesktopSession.h"

// Xlib's macros clash with JUCE's names, so this file includes no JUCE.
#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int reportXError (Display* display, XErrorEvent* event)
{
    char text[160] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error: %s (request %d.%d)\n", text, (int) event->request_code, (int) event->minor_code);
    return 0;
}
} // namespace

void prepareDesktopSession()
{
    XInitThreads();
    XSetErrorHandler (reportXError);

    // Held open for the whole run: the server forgets its atoms when its last client leaves.
    static Display* session = XOpenDisplay (nullptr);

    if (session != nullptr)
    {
        const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" };
        for (const auto* name : names)
            XInternAtom (session, name, False);
        XFlush (session);
    }
}
