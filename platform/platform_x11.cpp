#include "platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace Platform {

namespace {

bool running = false;

bool onXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asks the X server, on a connection of our own, about `host`. Fills `rect` with its size
// when `host` is a window (a pixmap or a free id is not).
bool queryWindow(int host, Rect *rect)
{
    if (host <= 0 || !onXcb())
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool isWindow = false;
    if (!xcb_connection_has_error(connection)) {
        const auto window = static_cast<xcb_window_t>(host);
        const xcb_get_window_attributes_cookie_t attributesCookie
            = xcb_get_window_attributes(connection, window);
        const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
        xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
        isWindow = attributes && geometry;
        if (isWindow && rect) {
            rect->left = 0;
            rect->top = 0;
            rect->right = geometry->width;
            rect->bottom = geometry->height;
        }
        std::free(attributes);
        std::free(geometry);
    }
    xcb_disconnect(connection);
    return isWindow;
}

} // namespace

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
    // The foreign window must outlive the child that it now parents; the application
    // object is destroyed after every window.
    static_cast<QObject *>(pane)->setParent(QCoreApplication::instance());
    child->setParent(pane);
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
    if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY) {
        const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (destroy->window == window)
            return Message::Destroy;
    }
    return Message::Other;
}

} // namespace Platform
