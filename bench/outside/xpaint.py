"""When the program's windows are painted, seen from outside the program: the X server's damage
reports (XDamage) of every top-level window, and input sent as real X events (XTest), both through
the X libraries themselves (ctypes), so that the times hold no process start of a helper tool.
"""
import ctypes
import select
import time

_x11 = ctypes.CDLL("libX11.so.6")
_xd = ctypes.CDLL("libXdamage.so.1")
_xt = ctypes.CDLL("libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_xd.XDamageCreate.restype = ctypes.c_ulong
_xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

SUBSTRUCTURE_NOTIFY = 1 << 19
MAP_NOTIFY = 19
CREATE_NOTIFY = 16
DAMAGE_REPORT_RAW = 0


class Painting:
    """Records, with the time it arrived, every damage report of every top-level window."""

    def __init__(self):
        self.dpy = _x11.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("no X display")
        base, err = ctypes.c_int(), ctypes.c_int()
        if not _xd.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_event = base.value  # XDamageNotify
        self.root = _x11.XDefaultRootWindow(self.dpy)
        _x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY)
        self.watched = set()
        self.events = []  # (time, window)
        for w in self._toplevels():
            self._watch(w)
        _x11.XSync(self.dpy, 0)
        self.fd = _x11.XConnectionNumber(self.dpy)

    def _toplevels(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        _x11.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
        out = [kids[i] for i in range(n.value)]
        if kids:
            _x11.XFree(kids)
        return out

    def _watch(self, window):
        if window not in self.watched:
            self.watched.add(window)
            _xd.XDamageCreate(self.dpy, window, DAMAGE_REPORT_RAW)

    def pump(self, seconds=0.0):
        """Reads the reports for SECONDS (at least once)."""
        end = time.monotonic() + seconds
        buf = ctypes.create_string_buffer(192)
        while True:
            while _x11.XPending(self.dpy):
                _x11.XNextEvent(self.dpy, buf)
                now = time.monotonic()
                kind = ctypes.c_int.from_buffer(buf, 0).value
                if kind in (CREATE_NOTIFY, MAP_NOTIFY):
                    self._watch(ctypes.c_ulong.from_buffer(buf, 40).value)
                    _x11.XFlush(self.dpy)
                elif kind == self.damage_event:
                    self.events.append((now, ctypes.c_ulong.from_buffer(buf, 32).value))
            left = end - time.monotonic()
            if left <= 0:
                return
            select.select([self.fd], [], [], min(left, 0.005))

    def clear(self):
        self.pump()
        self.events.clear()

    def painted(self, window, since, quiet=0.25, timeout=60.0):
        """The time after SINCE at which WINDOW's painting ended: its last damage before QUIET
        seconds without any. None when it was not painted within TIMEOUT."""
        end = since + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            times = [t for t, w in self.events if w == window and t >= since]
            if times and time.monotonic() - times[-1] >= quiet:
                last = times[0]
                for t in times[1:]:
                    if t - last >= quiet:
                        break
                    last = t
                return last
        return None

    def windows_painted_since(self, since):
        return {w for t, w in self.events if t >= since}

    # ------------------------------------------------------------ input as X events
    def key(self, name):
        """Presses and releases a key (an X keysym name: "Return", "Escape"); gives the time it was sent."""
        code = _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(name.encode()))
        sent = time.monotonic()
        _xt.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        _xt.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        _x11.XFlush(self.dpy)
        return sent

    def double_click(self, x, y):
        _xt.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        _x11.XFlush(self.dpy)
        self.pump(0.1)
        sent = time.monotonic()
        for _ in range(2):
            _xt.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
            _xt.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        _x11.XFlush(self.dpy)
        return sent


def resident_mib(pid):
    """VmRSS of the process, from /proc."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


