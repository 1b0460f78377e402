#ifndef PLATFORM_H
#define PLATFORM_H

#include <cstdint>

class QWindow;

// The few native window-system services the saver needs: user32 on Windows, X11 elsewhere.
// This header stays free of Qt and system headers so every platform's source builds alone.
namespace Platform {

// A native window: an HWND on Windows, an X window id on X11.
using Handle = std::uintptr_t;

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a native event means to a window, whichever platform delivered it.
enum class Message {
    None, // no message at all (a null pointer)
    Destroy, // the window is being destroyed (WM_DESTROY, X DestroyNotify)
    SysCommand, // a system command (WM_SYSCOMMAND); X11 has none
    Close, // a request to close (WM_CLOSE)
    Other
};

// SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING); elsewhere the state is kept per process.
void setScreenSaverRunning(bool running);
bool screenSaverRunning();

// Lets the system's stop requests end the application's event loop the ordinary way, through
// QCoreApplication::quit(), so that the windows are destroyed and their flags cleared: on POSIX
// SIGTERM, SIGINT and SIGHUP, each unless it was ignored when the process started. Call once,
// after the application object is built. Nothing to do on Windows.
void quitOnStopRequests();

// SetParent: makes `child` (its QWindow and native handle) a child of the window `host`.
// Returns false when `host` names no window, or the desktop (root) window; nothing is changed
// then.
bool setParent(QWindow *child, Handle childHandle, int host);

// GetClientRect: the client rectangle of `host`, with left and top 0.
// Returns false, leaving `rect` alone, when `host` names no window, or the desktop (root)
// window.
bool getClientRect(int host, Rect *rect);

// Turns a native event, as a widget's nativeEvent() receives it, into a Message for `window`.
// An event of any other platform's type is never read: it is Other.
Message translate(const char *eventType, const void *message, Handle window);

} // namespace Platform

#endif // PLATFORM_H
