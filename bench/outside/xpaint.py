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
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_xd.XDamageCreate.restype = ctypes.c_ulong
_xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

SUBSTRUCTURE_NOTIFY = 1 << 19
MAP_NOTIFY = 19
CREATE_NOTIFY = 16
DESTROY_NOTIFY = 17
DAMAGE_REPORT_RAW = 0


# A window may go away between its report and the damage object made for it: such errors are
# expected and ignored (Xlib's own handler would end the process).
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda dpy, ev: 0)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
_x11.XSetErrorHandler(_ERROR_HANDLER)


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
        self.events = []  # (time, window, area)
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
                elif kind == DESTROY_NOTIFY:
                    # A later program may be given the same window id.
                    self.watched.discard(ctypes.c_ulong.from_buffer(buf, 40).value)
                elif kind == self.damage_event:
                    w = ctypes.c_ushort.from_buffer(buf, 68).value
                    h = ctypes.c_ushort.from_buffer(buf, 70).value
                    self.events.append((now, ctypes.c_ulong.from_buffer(buf, 32).value, w * h))
            left = end - time.monotonic()
            if left <= 0:
                return
            select.select([self.fd], [], [], min(left, 0.005))

    def clear(self):
        self.pump()
        self.events.clear()

    def quiet(self, window, seconds, timeout=120.0):
        """Waits until WINDOW has not been painted for SECONDS."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            last = max((t for t, w, _ in self.events if w == window), default=0.0)
            if time.monotonic() - last >= seconds:
                return

    def settled(self, window, since, quiet=0.5, least=5000, timeout=60.0):
        """The time of WINDOW's last damage report after SINCE that QUIET seconds without any
        followed: the end of everything the window painted in answer (a page that first shows
        and is then filled is painted only once it is filled). Reports smaller than LEAST
        pixels (a text cursor's blink repaints its editor) do not count. None when not within TIMEOUT."""
        end = since + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            mine = [t for t, w, a in self.events if w == window and t >= since and a >= least]
            if mine and time.monotonic() - mine[-1] >= quiet:
                return mine[-1]
        return None

    def size(self, window):
        attrs = ctypes.create_string_buffer(256)  # XWindowAttributes: x, y, width, height first
        _x11.XGetWindowAttributes(self.dpy, window, attrs)
        return ctypes.c_int.from_buffer(attrs, 8).value, ctypes.c_int.from_buffer(attrs, 12).value

    def painted(self, window, since, share=0.3, timeout=60.0):
        """The time after SINCE at which WINDOW was painted anew: the end of the first flush of
        the window's picture that covers at least SHARE of it (the damage reports of one flush
        come together; a row's selection or a cursor's blink covers far less). None when not
        within TIMEOUT."""
        width, height = self.size(window)
        least = share * width * height
        end = since + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            mine = [(t, a) for t, w, a in self.events if w == window and t >= since]
            start = next((i for i, (t, a) in enumerate(mine) if a >= least), None)
            if start is None:
                continue
            # The reports of the same flush arrive together: none more than 5 ms after the one
            # before (the list's grid, read while the program is idle, is painted again soon after).
            last = mine[start][0]
            for t, _ in mine[start + 1:]:
                if t - last > 0.005:
                    return last
                last = t
            if time.monotonic() - last > 0.005:
                return last
        return None

    # ------------------------------------------------------------ input as X events
    def key(self, name, modifier=None):
        """Presses and releases a key (an X keysym name: "Return", "Down"), with a modifier held
        ("Control_L"); gives the time it was sent."""
        code = _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(name.encode()))
        held = _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(modifier.encode())) if modifier else None
        sent = time.monotonic()
        if held:
            _xt.XTestFakeKeyEvent(self.dpy, held, 1, 0)
        _xt.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        _xt.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        if held:
            _xt.XTestFakeKeyEvent(self.dpy, held, 0, 0)
        _x11.XFlush(self.dpy)
        return sent


def _status_mib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def resident_mib(pid):
    """VmRSS of the process, from /proc."""
    return _status_mib(pid, "VmRSS")


def peak_mib(pid):
    """VmHWM of the process: the most it has held resident."""
    return _status_mib(pid, "VmHWM")
