// A stand-in for the screen-saver host: one grey X window, the preview pane, whose id it
// prints in decimal. It reads commands from standard input: "destroy" destroys the pane
// (the connection stays open); end of input ends the program. Run it with the pane's size:
//   previewhost WIDTH HEIGHT [X Y]

#include "xconnection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT [X Y]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int x = argc == 5 ? std::atoi(argv[3]) : 0;
    const int y = argc == 5 ? std::atoi(argv[4]) : 0;
    if (width < 1 || height < 1)
        return 2;

    TestSupport::XConnection server;
    if (!server.isOpen()) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_connection_t *connection = server.connection;
    const xcb_screen_t *screen = server.screen();

    const xcb_window_t pane = xcb_generate_id(connection);
    const uint32_t values[] = {0x808080, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, pane, screen->root, int16_t(x), int16_t(y),
        uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, pane);
    // A round trip: the pane exists and is mapped before anyone hears of its id.
    server.sync();
    std::printf("%u\n", unsigned(pane));
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "destroy", 7) == 0) {
            xcb_destroy_window(connection, pane);
            server.sync();
            std::printf("destroyed\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
