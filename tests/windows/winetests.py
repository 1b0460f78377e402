#!/usr/bin/env python3
"""The real Tolvek.scr under Wine, started by the project's Win32 host (winhost.exe) on the X
display in DISPLAY. The host checks what user32 shows (windows, sizes, flags, exit codes); this
script sends real X input with xdotool and looks at the screen. Run by scripts/test-windows.sh:

    winetests.py single    preview, bad handles, full screen, about dialog (one screen)
    winetests.py multi     full screen on a three-screen display

Environment: TOLVEK_WINE (Wine's loader), TOLVEK_WINE_SAVER (a folder with Tolvek.scr and
winhost.exe). Every wait has a generous deadline; what counts is what the saver did."""

import ctypes
import os
import queue
import subprocess
import sys
import threading
import time

WINE = os.environ["TOLVEK_WINE"]
FOLDER = os.environ["TOLVEK_WINE_SAVER"]
HOST = os.path.join(FOLDER, "winhost.exe")
SCR = "Z:" + os.path.realpath(os.path.join(FOLDER, "Tolvek.scr")).replace("/", "\\")
# The grain colours of saver/sandcolors.h.
SAND = {0xEDC9AF, 0xF4A460, 0xE1A95F, 0xC2B280, 0xC19A6B, 0x967117}

failures = []


def check(condition, what):
    print(("PASS  " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


class Host:
    """winhost.exe running one scenario; its lines arrive in a queue."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([WINE, HOST, *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def wait_for(self, text, deadline=180):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            try:
                line = self.queue.get(timeout=1)
            except queue.Empty:
                continue
            if line is None:
                return False
            self.lines.append(line)
            print("    " + line, flush=True)
            if line == text:
                return True
        return False

    def finish(self, deadline=240):
        try:
            code = self.process.wait(timeout=deadline)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = -1
        self.wait_for(None, 10)
        return code

    def values(self, name):
        return [line.split(" ", 1)[1] for line in self.lines if line.startswith(name + " ")]

    def value(self, name):
        found = self.values(name)
        return found[0] if found else None


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def screenshot():
    """The root window as (width, height, rows of 0xRRGGBB)."""
    data = subprocess.run(["import", "-window", "root", "ppm:-"], capture_output=True,
                          timeout=120).stdout
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][-width * height * 3:]
    return width, height, pixels


def sand_in(shot, rect):
    width, _, pixels = shot
    x, y, w, h = rect
    count = 0
    for row in range(y, y + h, 2):
        line = pixels[(row * width + x) * 3:(row * width + x + w) * 3]
        for i in range(0, len(line), 6):
            if (line[i] << 16 | line[i + 1] << 8 | line[i + 2]) in SAND:
                count += 1
    return count


def parse_rect(text):
    origin, size = text.split()
    x, y = (int(v) for v in origin.split(","))
    w, h = (int(v) for v in size.split("x"))
    return x, y, w, h


def cursor_is_blank():
    """XFixes's image of the cursor that the pointer shows now: blank when every pixel is 0."""

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return None
    image = xfixes.XFixesGetCursorImage(display)
    blank = None
    if image:
        c = image.contents
        blank = all((c.pixels[i] & 0xFFFFFFFF) == 0 for i in range(c.width * c.height))
    x11.XCloseDisplay(display)
    return blank


def host_run(name, *arguments, deadline=240):
    print("--- " + name, flush=True)
    host = Host(*arguments)
    code = host.finish(deadline)
    check(code == 0, name)
    return host


def start(name, mode, what):
    """Starts the host in `mode` on the saver; None, once checked, when it never gets ready."""
    print("--- " + name, flush=True)
    host = Host(mode, SCR)
    ready = host.wait_for("READY")
    check(ready, name + ": " + what)
    if not ready:
        host.finish(30)
        return None
    return host


def full_screen(name, ending, screens=None, look=True):
    host = start(name, "saver", "the windows are up")
    if not host:
        return
    windows = [int(w) for w in host.values("xwindow")]
    rects = [parse_rect(r) for r in host.values("window")]
    if screens is not None:
        check(len(windows) == screens, "%s: %d windows" % (name, screens))
    print("    SPI_GETSCREENSAVERRUNNING before, while, after: %s, %s, %s"
          % (host.value("spi-before"), host.value("spi-running"), "(below)"), flush=True)
    if look:
        time.sleep(2)
        shot = screenshot()
        for rect in rects:
            check(sand_in(shot, rect) > 50, "%s: sand on the screen at %s" % (name, rect))
        check(cursor_is_blank() is True, name + ": the cursor is hidden")
    ending(host, windows, rects)
    code = host.finish()
    print("    SPI_GETSCREENSAVERRUNNING after: %s" % host.value("spi-after"), flush=True)
    check(code == 0, name + ": ended with 0, Movar1 false")


def end_by_key(host, windows, rects):
    xdotool("windowfocus", "--sync", str(windows[0]))
    xdotool("key", "space")


def end_by_click(host, windows, rects):
    xdotool("click", "1")


def end_by_moves(host, windows, rects):
    x, y, w, h = rects[0]
    for i in range(11):
        xdotool("mousemove", str(x + 100 + 20 * i), str(y + 100 + 10 * i))
        time.sleep(0.3)
    time.sleep(2)
    check(host.process.poll() is None, "eleven mouse moves leave the saver running")
    xdotool("mousemove", str(x + 400), str(y + 300))


def about(name, key=None, click=False, size=(432, 336), dpi="96"):
    host = start(name, "about", "the dialog is up")
    if not host:
        return
    check(host.value("dpi") == dpi, "%s: %s DPI" % (name, dpi))
    got = (int(host.value("client-width") or 0), int(host.value("client-height") or 0))
    check(got == size, "%s: client size %dx%d (got %dx%d)" % (name, *size, *got))
    window = host.value("xwindow")
    time.sleep(1)
    if click:
        # The OK button, bottom right, as the client origin and size place it.
        x, y, _, _ = parse_rect(host.value("client"))
        xdotool("mousemove", "--sync", str(x + size[0] - 50), str(y + size[1] - 24))
        xdotool("click", "1")
    else:
        xdotool("windowfocus", "--sync", window)
        xdotool("key", key)
    code = host.finish()
    check(code == 0, name + ": ended with 0, Movar3 false")


def set_dpi(dpi):
    subprocess.run([WINE, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], capture_output=True, timeout=120)
    subprocess.run([os.environ.get("WINESERVER", "wineserver"), "-w"], timeout=120)


def single():
    for action in ("syscommand", "destroy", "movar1", "movar3"):
        host_run("preview, ended by " + action, "preview", SCR, action)
    for which in ("zero", "destroyed"):
        host_run("preview of a handle that names no window: " + which, "badhandle", SCR, which)
    full_screen("full screen, ended by a key", end_by_key, screens=1)
    full_screen("full screen, ended by a click", end_by_click, look=False)
    full_screen("full screen, ended by the twelfth mouse move", end_by_moves, look=False)
    for key in ("Escape", "Return", "KP_Enter"):
        about("about dialog, ended by " + key, key=key)
    about("about dialog, ended by OK", click=True)
    set_dpi(120)
    about("about dialog at 120 DPI", key="Escape", size=(540, 420), dpi="120")
    set_dpi(96)


def multi():
    full_screen("full screen on three screens, ended by a key", end_by_key, screens=3)


if __name__ == "__main__":
    {"single": single, "multi": multi}[sys.argv[1]]()
    print("%d failed" % len(failures), flush=True)
    sys.exit(1 if failures else 0)
