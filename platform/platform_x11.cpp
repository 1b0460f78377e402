#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace Platform {

namespace {

bool running = false;

bool onXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asks the X server, on a connection of our own, about `host`. True when `host` is a window
// that the preview can live in: an InputOutput window on the screen where Qt makes its
// windows (a pixmap, a free id, an InputOnly window or one on another X screen is not).
// Fills `rect`, when given, with its client rectangle.
bool queryWindow(int host, Rect *rect)
{
    if (host <= 0 || !onXcb())
        return false;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    bool usable = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t root
            = screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);

        const auto window = static_cast<xcb_window_t>(host);
        const xcb_get_window_attributes_cookie_t attributesCookie
            = xcb_get_window_attributes(connection, window);
        const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
        // Errors come back through the error pointers, so they never reach an event queue.
        xcb_generic_error_t *attributesError = nullptr;
        xcb_generic_error_t *geometryError = nullptr;
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(connection, attributesCookie, &attributesError);
        xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(connection, geometryCookie, &geometryError);
        // The root window covers the screen and is no pane: a preview there could not be ended.
        usable = attributes && geometry && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT
            && geometry->root == root && window != root;
        if (usable && rect) {
            rect->left = 0;
            rect->top = 0;
            rect->right = geometry->width;
            rect->bottom = geometry->height;
        }
        std::free(attributesError);
        std::free(geometryError);
        std::free(attributes);
        std::free(geometry);
    }
    xcb_disconnect(connection);
    return usable;
}

const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler's end of the socket pair, and the event loop's end.
int stopWriter = -1;
int stopReader = -1;

extern "C" void onStopSignal(int)
{
    // Only async-signal-safe calls here: one byte wakes the event loop. A full socket already
    // holds a request, so a failed write loses nothing.
    const int savedErrno = errno;
    const char byte = 1;
    const ssize_t written = ::write(stopWriter, &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

} // namespace

void quitOnStopRequests()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || stopReader != -1)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    if (!setNonBlocking(ends[0]) || !setNonBlocking(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    stopReader = ends[0];
    stopWriter = ends[1];
    // The ends stay open for the life of the process: a signal that comes late must never
    // write into a descriptor that has been reused.
    auto *notifier = new QSocketNotifier(stopReader, QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[64];
        while (::read(stopReader, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    for (const int number : stopSignals) {
        struct sigaction previous;
        if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

void setScreenSaverRunning(bool value)
{
    running = value;
}

bool screenSaverRunning()
{
    return running;
}

bool setParent(QWindow *child, Handle, int host)
{
    if (!child || !queryWindow(host, nullptr))
        return false;
    QWindow *pane = QWindow::fromWinId(static_cast<WId>(static_cast<unsigned int>(host)));
    if (!pane)
        return false;
    // The foreign window must outlive the child that it parents: it goes with the child, or
    // at the latest with the application object, which is destroyed after every window.
    static_cast<QObject *>(pane)->setParent(QCoreApplication::instance());
    QObject::connect(child, &QObject::destroyed, pane, &QObject::deleteLater);
    child->setParent(pane);
    // The server has re-parented the window before anyone asks about the pane again: a pane
    // that goes away after this takes the child with it, one that went before fails the next
    // query.
    QGuiApplication::sync();
    return true;
}

bool getClientRect(int host, Rect *rect)
{
    Rect client;
    if (!queryWindow(host, &client))
        return false;
    *rect = client;
    return true;
}

Message translate(const char *eventType, const void *message, Handle window)
{
    if (!message)
        return Message::None;
    if (!eventType || std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return Message::Other;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client; it is a DestroyNotify all the same.
    if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY) {
        const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (destroy->window == window)
            return Message::Destroy;
    }
    return Message::Other;
}

} // namespace Platform
