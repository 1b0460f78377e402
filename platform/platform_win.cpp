#include "platform/platform.h"

#include <cstring>
#include <windows.h>

namespace Platform {

namespace {

HWND toHwnd(int handle)
{
    // Window handles are 32-bit values, sign-extended where pointers are wider.
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
}

// A window that can hold the preview: the desktop is none.
bool isPane(HWND window)
{
    return IsWindow(window) && window != GetDesktopWindow();
}

} // namespace

void quitOnStopRequests() { }

void setScreenSaverRunning(bool running)
{
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, nullptr, 0);
}

bool screenSaverRunning()
{
    BOOL running = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

bool setParent(QWindow *, Handle childHandle, int host)
{
    const HWND pane = toHwnd(host);
    // SetParent takes a null parent to mean the desktop, so a missing pane is caught first.
    if (!isPane(pane))
        return false;
    // A null result may also be a null previous parent: only the error code tells a failure.
    SetLastError(ERROR_SUCCESS);
    return SetParent(reinterpret_cast<HWND>(childHandle), pane) != nullptr
        || GetLastError() == ERROR_SUCCESS;
}

bool getClientRect(int host, Rect *rect)
{
    RECT client;
    const HWND pane = toHwnd(host);
    if (!isPane(pane) || !GetClientRect(pane, &client))
        return false;
    rect->left = client.left;
    rect->top = client.top;
    rect->right = client.right;
    rect->bottom = client.bottom;
    return true;
}

Message translate(const char *eventType, const void *message, Handle)
{
    if (!message)
        return Message::None;
    if (!eventType || std::strcmp(eventType, "windows_generic_MSG") != 0)
        return Message::Other;
    switch (static_cast<const MSG *>(message)->message) {
    case WM_DESTROY:
        return Message::Destroy;
    case WM_SYSCOMMAND:
        return Message::SysCommand;
    case WM_CLOSE:
        return Message::Close;
    default:
        return Message::Other;
    }
}

} // namespace Platform
