// A small screen-saver host for the tests under Wine, built with MinGW and no Qt. It starts
// Tolvek.scr the way the Windows host does and checks what the saver does through user32:
//
//   winhost preview SCR ACTION   ACTION: syscommand, destroy, movar1 or movar3
//   winhost badhandle SCR WHICH  WHICH: zero or destroyed
//   winhost saver SCR            full screen; prints READY, then waits for the saver to end
//   winhost about SCR            the about dialog; prints READY and its client size, then waits
//   winhost spi                  prints SPI_GETSCREENSAVERRUNNING ("spi 0" or "spi 1") and exits
//                                with that value (2 when the call fails)
//
// Each line it prints is "name value" or "FAIL what"; it exits with 0 when every check held.

#include <windows.h>

#include "../previewpane.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        ++failures;
        std::printf("FAIL %s\n", what);
        std::fflush(stdout);
    }
}

void say(const char *name, long long value)
{
    std::printf("%s %lld\n", name, value);
    std::fflush(stdout);
}

// Waits, dispatching this thread's messages so that the host's windows answer.
void pump(DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Waits for the process to end, pumping messages; returns false at the deadline.
bool waitForExit(HANDLE process, DWORD deadline)
{
    const ULONGLONG end = GetTickCount64() + deadline;
    while (GetTickCount64() < end) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            return true;
        pump(20);
    }
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

std::wstring iniPath(const std::wstring &scr)
{
    const std::wstring::size_type slash = scr.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring(L".") : scr.substr(0, slash))
        + L"\\Tolvek.ini";
}

// A flag as QSettings writes it: "true" or "false" in [General]; missing reads as false.
bool readFlag(const std::wstring &scr, const wchar_t *key)
{
    wchar_t value[16] = {};
    GetPrivateProfileStringW(L"General", key, L"false", value, 16, iniPath(scr).c_str());
    return lstrcmpiW(value, L"true") == 0;
}

void writeFlag(const std::wstring &scr, const wchar_t *key, bool value)
{
    WritePrivateProfileStringW(L"General", key, value ? L"true" : L"false", iniPath(scr).c_str());
}

struct Process
{
    PROCESS_INFORMATION info = {};
    bool started = false;
};

// Starts `program` with `arguments` after its quoted path on its command line. Without
// `withOutput` it gets no standard handles.
bool launch(const std::wstring &program, const std::wstring &arguments, bool withOutput,
    PROCESS_INFORMATION *info)
{
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!withOutput)
        startup.dwFlags = STARTF_USESTDHANDLES;
    return CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
               &startup, info)
        != FALSE;
}

Process start(const std::wstring &scr, const std::wstring &arguments)
{
    Process process;
    process.started = launch(scr, arguments, true, &process.info);
    check(process.started, "the saver starts");
    return process;
}

long long exitCode(const Process &process)
{
    DWORD code = 0;
    GetExitCodeProcess(process.info.hProcess, &code);
    return code;
}

struct WindowSearch
{
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<WindowSearch *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && IsWindowVisible(window))
        search->found.push_back(window);
    return TRUE;
}

// The visible top-level windows of a process.
std::vector<HWND> windowsOf(DWORD pid)
{
    WindowSearch search = {pid, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    reinterpret_cast<std::vector<RECT> *>(data)->push_back(info.rcMonitor);
    return TRUE;
}

std::vector<RECT> monitors()
{
    std::vector<RECT> found;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool sameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Wine's X11 driver keeps the X window of a top-level window in this property; the tests send
// their X input to it.
void sayXWindow(HWND window)
{
    std::printf("xwindow %llu\n",
        static_cast<unsigned long long>(
            reinterpret_cast<ULONG_PTR>(GetPropW(window, L"__wine_x11_whole_window"))));
    std::fflush(stdout);
}

void sayRect(const char *name, const RECT &r)
{
    std::printf("%s %ld,%ld %ldx%ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
}

long long screenSaverRunning()
{
    BOOL running = FALSE;
    const BOOL ok = SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return ok ? (running ? 1 : 0) : -1;
}

// SPI_GETSCREENSAVERRUNNING as a process started now reads it: Wine keeps the state in the
// registry, but each process keeps its first read of it, so this one's would stay stale.
long long freshScreenSaverRunning()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    PROCESS_INFORMATION info = {};
    // No standard handles: its line would mix with this host's own.
    if (!launch(self, L"spi", false, &info))
        return -1;
    DWORD code = 2;
    if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &code);
    else
        TerminateProcess(info.hProcess, 2);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code <= 1 ? code : -1;
}

int handleValue(HWND window)
{
    return static_cast<int>(reinterpret_cast<INT_PTR>(window));
}

HWND makeWindow(HWND parent, int x, int y, int width, int height)
{
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        windowClass.lpszClassName = L"TolvekTestHost";
        registered = RegisterClassW(&windowClass) != 0;
    }
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return CreateWindowExW(0, L"TolvekTestHost", L"Tolvek test host", style, x, y, width, height,
        parent, nullptr, instance, nullptr);
}

int preview(const std::wstring &scr, const std::wstring &action)
{
    DeleteFileW(iniPath(scr).c_str());
    HWND host = makeWindow(nullptr, 50, 50, 400, 300);
    HWND pane
        = makeWindow(host, 20, 30, TestSupport::previewPaneWidth, TestSupport::previewPaneHeight);
    check(host && pane, "the host makes its pane");
    pump(200);
    RECT client;
    GetClientRect(pane, &client);
    sayRect("pane", client);

    Process saver = start(scr, L"/p " + std::to_wstring(handleValue(pane)));
    if (!saver.started)
        return 1;
    HWND child = nullptr;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (!child && GetTickCount64() < end) {
        child = FindWindowExW(pane, nullptr, nullptr, nullptr);
        if (!child)
            pump(50);
    }
    check(child != nullptr, "the preview becomes a child of the pane");
    if (child) {
        DWORD owner = 0;
        GetWindowThreadProcessId(child, &owner);
        check(owner == saver.info.dwProcessId, "the pane's child is the saver's window");
        // SetParent leaves WS_CHILD unset, so GetParent names no parent; the ancestry does.
        check(GetAncestor(child, GA_PARENT) == pane, "the pane is the parent of the preview");
        // Qt shows the window once its constructor has placed it; wait for that.
        for (ULONGLONG until = GetTickCount64() + 30000;
             !IsWindowVisible(child) && GetTickCount64() < until;)
            pump(50);
        check(IsWindowVisible(child), "the preview is visible");
        pump(500);
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, pane, reinterpret_cast<POINT *>(&r), 2);
        sayRect("preview", r);
        check(r.left == 0 && r.top == 0, "the preview stands at (0, 0) of the pane");
        check(r.right == client.right && r.bottom == client.bottom,
            "the preview has the pane's client size");
    }
    const bool movar2 = readFlag(scr, L"Movar2");
    say("movar2-running", movar2);
    check(movar2, "Movar2 is true while the preview runs");

    const ULONGLONG before = GetTickCount64();
    if (action == L"syscommand") {
        PostMessageW(child, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    } else if (action == L"destroy") {
        DestroyWindow(pane);
    } else if (action == L"movar1") {
        writeFlag(scr, L"Movar1", true);
    } else if (action == L"movar3") {
        writeFlag(scr, L"Movar3", true);
    } else {
        check(false, "a known action");
    }
    const bool ended = waitForExit(saver.info.hProcess, 60000);
    check(ended, "the preview ends");
    say("ended-after-ms", static_cast<long long>(GetTickCount64() - before));
    if (!ended) {
        TerminateProcess(saver.info.hProcess, 99);
        return 1;
    }
    say("exit", exitCode(saver));
    check(exitCode(saver) == 0, "exit code 0");
    const bool movar2After = readFlag(scr, L"Movar2");
    say("movar2-after", movar2After);
    check(!movar2After, "Movar2 is false after the preview");
    DestroyWindow(host);
    return failures ? 1 : 0;
}

int badHandle(const std::wstring &scr, const std::wstring &which)
{
    DeleteFileW(iniPath(scr).c_str());
    int handle = 0;
    if (which == L"destroyed") {
        HWND gone = makeWindow(nullptr, 0, 0, 100, 100);
        handle = handleValue(gone);
        DestroyWindow(gone);
        check(!IsWindow(gone), "the window is gone");
    }
    const ULONGLONG before = GetTickCount64();
    Process saver = start(scr, L"/p " + std::to_wstring(handle));
    if (!saver.started)
        return 1;
    bool shown = false;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (WaitForSingleObject(saver.info.hProcess, 0) != WAIT_OBJECT_0 && GetTickCount64() < end) {
        shown = shown || !windowsOf(saver.info.dwProcessId).empty();
        pump(10);
    }
    const bool ended = WaitForSingleObject(saver.info.hProcess, 0) == WAIT_OBJECT_0;
    check(ended, "the preview ends at once");
    say("ended-after-ms", static_cast<long long>(GetTickCount64() - before));
    if (!ended) {
        TerminateProcess(saver.info.hProcess, 99);
        return 1;
    }
    say("shown", shown);
    check(!shown, "no window is shown");
    say("exit", exitCode(saver));
    check(exitCode(saver) == 1, "exit code 1");
    say("movar2-after", readFlag(scr, L"Movar2"));
    check(!readFlag(scr, L"Movar2"), "Movar2 is false after the preview");
    return failures ? 1 : 0;
}

// Waits until the process shows `count` windows; returns them.
std::vector<HWND> waitForWindows(const Process &process, size_t count)
{
    std::vector<HWND> windows;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end) {
        windows = windowsOf(process.info.dwProcessId);
        if (windows.size() >= count)
            break;
        pump(50);
    }
    return windows;
}

// After READY the test sends its input; the saver must then end by itself. False when it
// did not, and was ended here.
bool finish(const Process &process, const std::wstring &scr, const wchar_t *flag)
{
    std::printf("READY\n");
    std::fflush(stdout);
    const bool ended = waitForExit(process.info.hProcess, 180000);
    check(ended, "the saver ends");
    if (!ended) {
        TerminateProcess(process.info.hProcess, 99);
        return false;
    }
    say("exit", exitCode(process));
    check(exitCode(process) == 0, "exit code 0");
    const bool after = readFlag(scr, flag);
    say("flag-after", after);
    check(!after, "the flag is false after the end");
    return true;
}

int saver(const std::wstring &scr)
{
    DeleteFileW(iniPath(scr).c_str());
    const long long spiBefore = freshScreenSaverRunning();
    say("spi-before", spiBefore);
    check(spiBefore == 0, "SPI_GETSCREENSAVERRUNNING is 0 before the saver runs");
    const std::vector<RECT> screens = monitors();
    say("monitors", static_cast<long long>(screens.size()));
    Process process = start(scr, L"/s");
    if (!process.started)
        return 1;
    std::vector<HWND> windows = waitForWindows(process, screens.size());
    pump(1000);
    windows = windowsOf(process.info.dwProcessId);
    say("windows", static_cast<long long>(windows.size()));
    check(windows.size() == screens.size(), "one window per monitor");
    for (const RECT &screen : screens) {
        sayRect("monitor", screen);
        bool covered = false;
        for (HWND window : windows) {
            RECT r;
            GetWindowRect(window, &r);
            covered = covered || sameRect(r, screen);
        }
        check(covered, "a window has the monitor's geometry");
    }
    for (HWND window : windows) {
        RECT r;
        GetWindowRect(window, &r);
        sayRect("window", r);
        sayXWindow(window);
    }
    const bool movar1 = readFlag(scr, L"Movar1");
    say("movar1-running", movar1);
    check(movar1, "Movar1 is true while the saver runs");
    const long long spiRunning = freshScreenSaverRunning();
    say("spi-running", spiRunning);
    check(spiRunning == 1, "SPI_GETSCREENSAVERRUNNING is 1 while the saver runs");
    if (!finish(process, scr, L"Movar1"))
        return 1;
    const long long spiAfter = freshScreenSaverRunning();
    say("spi-after", spiAfter);
    check(spiAfter == 0, "SPI_GETSCREENSAVERRUNNING is 0 after the saver");
    return failures ? 1 : 0;
}

int about(const std::wstring &scr)
{
    DeleteFileW(iniPath(scr).c_str());
    Process process = start(scr, L"");
    if (!process.started)
        return 1;
    std::vector<HWND> windows = waitForWindows(process, 1);
    pump(500);
    windows = windowsOf(process.info.dwProcessId);
    say("windows", static_cast<long long>(windows.size()));
    check(windows.size() == 1, "one window");
    if (!windows.empty()) {
        RECT r;
        GetClientRect(windows.front(), &r);
        sayXWindow(windows.front());
        POINT origin = {0, 0};
        ClientToScreen(windows.front(), &origin);
        RECT onScreen = {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
        sayRect("client", onScreen);
        say("client-width", r.right);
        say("client-height", r.bottom);
        HDC screen = GetDC(nullptr);
        say("dpi", GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    const bool movar3 = readFlag(scr, L"Movar3");
    say("movar3-running", movar3);
    check(movar3, "Movar3 is true while the dialog is open");
    finish(process, scr, L"Movar3");
    return failures ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"spi") {
        const long long running = screenSaverRunning();
        say("spi", running);
        return running < 0 ? 2 : int(running);
    }
    if (argc < 3) {
        std::printf("usage: winhost preview|badhandle|saver|about SCR [ARG], or winhost spi\n");
        return 2;
    }
    const std::wstring command = argv[1];
    wchar_t full[MAX_PATH];
    GetFullPathNameW(argv[2], MAX_PATH, full, nullptr);
    const std::wstring scr = full;
    const std::wstring argument = argc > 3 ? argv[3] : L"";
    if (command == L"preview")
        return preview(scr, argument);
    if (command == L"badhandle")
        return badHandle(scr, argument);
    if (command == L"saver")
        return saver(scr);
    if (command == L"about")
        return about(scr);
    std::printf("unknown command\n");
    return 2;
}
