#ifndef XCBEVENTS_H
#define XCBEVENTS_H

// X events as Qt hands them to a widget's nativeEvent(), built by hand for a given window, and
// the platform layer's messages as test data.

#include "platform/platform.h"

#include <QByteArray>
#include <QMetaType>

#include <cstring>
#include <xcb/xcb.h>

namespace TestSupport {

// 32 bytes: a DestroyNotify, an UnmapNotify or a ConfigureNotify for `window`.
inline QByteArray xcbEvent(uint8_t responseType, xcb_window_t window)
{
    QByteArray bytes(32, '\0');
    if ((responseType & ~0x80) == XCB_CONFIGURE_NOTIFY) {
        xcb_configure_notify_event_t event {};
        event.response_type = responseType;
        event.event = window;
        event.window = window;
        std::memcpy(bytes.data(), &event, sizeof event);
    } else {
        // DestroyNotify and UnmapNotify share this layout up to the window field.
        xcb_destroy_notify_event_t event {};
        event.response_type = responseType;
        event.event = window;
        event.window = window;
        std::memcpy(bytes.data(), &event, sizeof event);
    }
    return bytes;
}

enum class Event { Null, DestroyOwn, DestroyOther, DestroyOwnSent, UnmapOwn, ConfigureOwn };

// The event `kind` as it concerns the window `own`; a null array for no event at all.
inline QByteArray eventBytes(Event kind, xcb_window_t own)
{
    switch (kind) {
    case Event::Null:
        return QByteArray();
    case Event::DestroyOwn:
        return xcbEvent(XCB_DESTROY_NOTIFY, own);
    case Event::DestroyOther:
        return xcbEvent(XCB_DESTROY_NOTIFY, own + 1);
    case Event::DestroyOwnSent:
        return xcbEvent(XCB_DESTROY_NOTIFY | 0x80, own);
    case Event::UnmapOwn:
        return xcbEvent(XCB_UNMAP_NOTIFY, own);
    case Event::ConfigureOwn:
        return xcbEvent(XCB_CONFIGURE_NOTIFY, own);
    }
    return QByteArray();
}

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::Event)
Q_DECLARE_METATYPE(Platform::Message)

#endif // XCBEVENTS_H
