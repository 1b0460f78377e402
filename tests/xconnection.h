#ifndef XCONNECTION_H
#define XCONNECTION_H

// A connection of a test's own to an X server, to see windows as the server sees them. Free
// of Qt, so that the stand-in preview host can use it too.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <vector>

namespace TestSupport {

// The XFIXES extension, spoken directly: only its version and the cursor image are needed.
// xcb knows an extension by the address of this one object.
inline xcb_extension_t *xfixesExtension()
{
    static xcb_extension_t extension = {"XFIXES", 0};
    return &extension;
}

struct XfixesQueryVersion
{
    uint8_t major;
    uint8_t minor;
    uint16_t length;
    uint32_t clientMajor;
    uint32_t clientMinor;
};

struct XfixesGetCursorImage
{
    uint8_t major;
    uint8_t minor;
    uint16_t length;
};

struct XfixesCursorImageReply
{
    uint8_t responseType;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t length;
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
    uint16_t xhot;
    uint16_t yhot;
    uint32_t serial;
    uint8_t pad1[8];
};

class XConnection
{
public:
    // `display` as in $DISPLAY; null for $DISPLAY itself.
    explicit XConnection(const char *display = nullptr)
        : connection(xcb_connect(display, &screenNumber))
    { }
    ~XConnection() { xcb_disconnect(connection); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool isOpen() const { return !xcb_connection_has_error(connection); }

    // The screen that the display name chose (screen 0 when it named none).
    const xcb_screen_t *screen() const
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        return screens.rem > 0 ? screens.data : nullptr;
    }

    xcb_window_t root() const
    {
        const xcb_screen_t *chosen = screen();
        return chosen ? chosen->root : xcb_window_t(XCB_WINDOW_NONE);
    }

    // A round trip: every event that the server made before it has arrived after it. False
    // once the connection has broken.
    bool sync()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return isOpen();
    }

    // The number of children of `window`; -1 when it names no window.
    int childCount(xcb_window_t window)
    {
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : -1;
        std::free(tree);
        return count;
    }

    // The map state of `window`, or -1 when it names no window.
    int mapState(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr);
        const int state = reply ? reply->map_state : -1;
        std::free(reply);
        return state;
    }

    bool isViewable(xcb_window_t window) { return mapState(window) == XCB_MAP_STATE_VIEWABLE; }

    // The atom of `name`; XCB_ATOM_NONE when the server gives none.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // _NET_WM_PID of `window`, which Qt sets on every window it makes; 0 when there is none.
    uint32_t pidOf(xcb_window_t window)
    {
        if (pidAtom == XCB_ATOM_NONE)
            pidAtom = atom("_NET_WM_PID");
        if (pidAtom == XCB_ATOM_NONE)
            return 0;
        xcb_get_property_reply_t *property = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (property && xcb_get_property_value_length(property) == 4)
            std::memcpy(&pid, xcb_get_property_value(property), 4);
        std::free(property);
        return pid;
    }

    // From now on the connection hears of every window mapped on the root window.
    bool watchTopLevelMaps()
    {
        if (!isOpen())
            return false;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(connection,
            xcb_change_window_attributes_checked(connection, root(), XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        return !error;
    }

    // After watchTopLevelMaps(): the windows mapped on the root window since the last call,
    // up to now (a round trip first). Other events are dropped.
    std::vector<xcb_window_t> takeMappedTopLevels()
    {
        sync();
        std::vector<xcb_window_t> mapped;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                mapped.push_back(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
            std::free(event);
        }
        return mapped;
    }

    // The same, for the windows of process `pid` alone (one already destroyed has no pid).
    std::vector<xcb_window_t> takeMapsOf(uint32_t pid)
    {
        std::vector<xcb_window_t> mapped;
        for (const xcb_window_t window : takeMappedTopLevels()) {
            if (pidOf(window) == pid)
                mapped.push_back(window);
        }
        return mapped;
    }

    // What the root window shows in the rectangle, as 0x00RRGGBB values row by row; empty
    // when the server does not give it as 24-bit colour in 32-bit pixels.
    std::vector<uint32_t> rootImage(int x, int y, int width, int height)
    {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), int16_t(x), int16_t(y),
                uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        std::vector<uint32_t> pixels;
        if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) == width * height * 4) {
            const uint8_t *data = xcb_get_image_data(reply);
            pixels.resize(size_t(width) * size_t(height));
            std::memcpy(pixels.data(), data, pixels.size() * 4);
            for (uint32_t &pixel : pixels)
                pixel &= 0xFFFFFF;
        }
        std::free(reply);
        return pixels;
    }

    bool hasXfixes()
    {
        const xcb_query_extension_reply_t *data
            = xcb_get_extension_data(connection, xfixesExtension());
        if (!data || !data->present)
            return false;
        XfixesQueryVersion request = {0, 0, 0, 4, 0};
        xcb_generic_error_t *error = nullptr;
        void *reply = xcb_wait_for_reply(connection, sendXfixes(0, &request), &error);
        std::free(error);
        const bool ok = reply != nullptr;
        std::free(reply);
        return ok;
    }

    // The ARGB pixels of the cursor that the pointer shows now; empty when there is none.
    std::vector<uint32_t> cursorImage()
    {
        XfixesGetCursorImage request = {0, 0, 0};
        xcb_generic_error_t *error = nullptr;
        auto *reply = static_cast<XfixesCursorImageReply *>(
            xcb_wait_for_reply(connection, sendXfixes(4, &request), &error));
        std::free(error);
        std::vector<uint32_t> pixels;
        if (reply) {
            const auto *first = reinterpret_cast<const uint32_t *>(reply + 1);
            pixels.assign(first, first + reply->width * reply->height);
        }
        std::free(reply);
        return pixels;
    }

    int screenNumber = 0;
    xcb_connection_t *const connection;

private:
    xcb_atom_t pidAtom = XCB_ATOM_NONE;

    template<typename Request>
    unsigned int sendXfixes(uint8_t minor, Request *request)
    {
        const xcb_protocol_request_t info = {2, xfixesExtension(), minor, 0};
        struct iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof(Request);
        parts[3].iov_base = nullptr;
        parts[3].iov_len = -sizeof(Request) & 3;
        return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &info);
    }
};

} // namespace TestSupport

#endif // XCONNECTION_H
