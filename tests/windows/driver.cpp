// Built by tst_windowsbuild for 32-bit Windows with MinGW, together with platform_win.cpp; it
// calls every function of the platform layer. The build machine cannot run it. Run on
// Windows, it exits with the number of checks that failed, 0 when all hold.

#include "platform/platform.h"

#include <cstdint>
#include <windows.h>

// The values that the saver's behaviour is defined by, as the target's own headers give them.
static_assert(sizeof(void *) == 4, "a 32-bit target");
static_assert(sizeof(HWND) == sizeof(Platform::Handle), "a Handle holds an HWND");
static_assert(sizeof(int) == sizeof(HWND), "an int holds a window handle whole");
static_assert(
    WM_DESTROY == 0x0002 && WM_CLOSE == 0x0010 && WM_SYSCOMMAND == 0x0112, "message numbers");
static_assert(SPI_SETSCREENSAVERRUNNING == 0x0061 && SPI_GETSCREENSAVERRUNNING == 0x0072,
    "SystemParametersInfo actions");

namespace {

int failures = 0;

void check(bool condition)
{
    if (!condition)
        ++failures;
}

int handle(HWND window)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(window));
}

} // namespace

int main()
{
    const char *const type = "windows_generic_MSG";
    MSG message = {};
    const struct
    {
        UINT number;
        Platform::Message meaning;
    } rows[] = {{WM_DESTROY, Platform::Message::Destroy},
        {WM_SYSCOMMAND, Platform::Message::SysCommand}, {WM_CLOSE, Platform::Message::Close},
        {WM_PAINT, Platform::Message::Other}, {WM_MOUSEMOVE, Platform::Message::Other}};
    for (const auto &row : rows) {
        message.message = row.number;
        check(Platform::translate(type, &message, 0) == row.meaning);
    }
    message.message = WM_DESTROY;
    check(Platform::translate(type, nullptr, 0) == Platform::Message::None);
    check(Platform::translate("xcb_generic_event_t", &message, 0) == Platform::Message::Other);
    check(Platform::translate(nullptr, &message, 0) == Platform::Message::Other);

    // A handle that names no window: both calls fail, and the rectangle is left alone.
    Platform::Rect rect;
    rect.right = 7;
    check(!Platform::getClientRect(0, &rect) && rect.right == 7);
    check(!Platform::setParent(nullptr, 0, 0));

    // The desktop is a window but no pane: refused like a handle that names none.
    check(!Platform::getClientRect(handle(GetDesktopWindow()), &rect) && rect.right == 7);
    check(!Platform::setParent(nullptr, 0, handle(GetDesktopWindow())));

    // A window of our own is a pane: its client rectangle starts at (0, 0).
    const HWND pane = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    check(pane && Platform::getClientRect(handle(pane), &rect) && rect.left == 0 && rect.top == 0
        && rect.right == 64 && rect.bottom == 48);
    if (pane)
        DestroyWindow(pane);

    // Stop requests are a POSIX matter: nothing to set up here.
    Platform::quitOnStopRequests();

    // Writes the state that it read, so a run changes nothing.
    const bool running = Platform::screenSaverRunning();
    Platform::setScreenSaverRunning(running);
    check(Platform::screenSaverRunning() == running);

    return failures;
}
