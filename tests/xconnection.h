#ifndef XCONNECTION_H
#define XCONNECTION_H

// A connection of a test's own to an X server, to see windows as the server sees them. Free
// of Qt, so that the stand-in preview host can use it too.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace TestSupport {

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

    // _NET_WM_PID of `window`, which Qt sets on every window it makes; 0 when there is none.
    uint32_t pidOf(xcb_window_t window)
    {
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return 0;
        xcb_get_property_reply_t *property = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::free(atom);
        uint32_t pid = 0;
        if (property && xcb_get_property_value_length(property) == 4)
            std::memcpy(&pid, xcb_get_property_value(property), 4);
        std::free(property);
        return pid;
    }

    // From now on the connection hears of every window mapped on the root window.
    bool watchTopLevelMaps()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(connection,
            xcb_change_window_attributes_checked(connection, root(), XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        return !error;
    }

    int screenNumber = 0;
    xcb_connection_t *const connection;
};

} // namespace TestSupport

#endif // XCONNECTION_H
