"""Finds, reads and drives the program's windows as a screen reader and a user would: widgets
through the accessibility tree (role and accessible name), keys and clicks as real X events.

Runs with /usr/bin/python3 (Debian's pyatspi lives there) on the display and session bus that
run-under-xvfb gives. A program may run on an X display of its own (a workstation that stands
for another machine, on_display): the X events for its windows go to that display, and keys go
to the display of the window last made active, raised or clicked.
"""
import os
import re
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

# Events of nodes that went away before the event was read are left out, without a warning each.
GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *args: None)

WINDOW_ROLES = {"frame", "dialog", "alert", "window", "file chooser"}
# Views list every cell as a child: walking into them costs rows*columns calls.
OPAQUE_ROLES = {"table", "tree table", "tree", "list"}


class Gone(Exception):
    pass


# ---------------------------------------------------------------- waiting
def pump():
    ctx = GLib.MainContext.default()
    while ctx.pending():
        ctx.iteration(False)


# Called on every round of a wait: the harness checks there that the programs it started are
# still running, so that a crash ends the wait at once instead of at its time limit.
watchers = []


def wait_for(fn, timeout=10.0, interval=0.05, what="condition"):
    """Polls fn() until it gives something truthy and returns that; raises TimeoutError with
    `what` when the time limit passes first."""
    end = time.monotonic() + timeout
    last = None
    while True:
        pump()
        for watch in watchers:
            watch()
        try:
            r = fn()
            if r:
                return r
        except (GLib.GError, LookupError) as e:  # a node went away while the tree was walked
            last = e
        except Exception:
            # A program that ended between the watch and the read is the cause, not the read.
            for watch in watchers:
                watch()
            raise
        if time.monotonic() >= end:
            raise TimeoutError(f"{what}: not within {timeout}s" + (f" ({last})" if last else ""))
        time.sleep(interval)


def holds_for(fn, seconds, what="condition", interval=0.1):
    """Whether fn() stays truthy for the given time: only for showing that something does NOT
    happen (no box comes, no page opens), never to wait for the program to be ready."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump()
        for watch in watchers:
            watch()
        if not fn():
            return False
        time.sleep(interval)
    return True


# ---------------------------------------------------------------- facts about a node
def match(value, pattern):
    """None: any; str: exact; compiled regex: search."""
    if pattern is None:
        return True
    value = value or ""
    if isinstance(pattern, re.Pattern):
        return pattern.search(value) is not None
    return value == pattern


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def showing(acc):
    st = acc.getState()
    return st.contains(pyatspi.STATE_SHOWING) and st.contains(pyatspi.STATE_VISIBLE)


def alive_showing(acc):
    try:
        return showing(acc)
    except GLib.GError:  # destroyed
        return False


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def children(acc):
    # A child that went away while they were listed is left out.
    found = (acc.getChildAtIndex(i) for i in range(acc.childCount))
    return [c for c in found if c is not None]


def text_of(acc):
    """The Text content where there is one, else the name."""
    try:
        s = acc.queryText().getText(0, -1)
        if s:
            return s
    except NotImplementedError:
        pass
    return acc.name or ""


def describe(acc):
    try:
        return f"[{acc.getRoleName()}] {acc.name!r}"
    except GLib.GError:
        return "[gone]"


def dump(acc, depth=0, into_opaque=False, out=None, only_showing=True):
    """The tree below acc as lines: role, name, description, text, actions, states."""
    lines = out if out is not None else []
    try:
        if only_showing and depth and not showing(acc):
            return lines
        ifs = pyatspi.listInterfaces(acc)
        extra = []
        if acc.description:
            extra.append(f"desc={acc.description!r}")
        if "Text" in ifs and acc.getRoleName() != "label":
            extra.append(f"text={acc.queryText().getText(0, -1)!r}")
        if "Action" in ifs:
            a = acc.queryAction()
            extra.append("actions=" + ",".join(a.getName(i) for i in range(a.nActions)))
        if "Table" in ifs:
            t = acc.queryTable()
            extra.append(f"table={t.nRows}x{t.nColumns}")
        st = sorted(states(acc) & {"focused", "active", "enabled", "checked", "is default", "selected"})
        lines.append("  " * depth + f"{describe(acc)} {' '.join(extra)} [{','.join(st)}]")
        if into_opaque or acc.getRoleName() not in OPAQUE_ROLES:
            for c in children(acc):
                dump(c, depth + 1, into_opaque, lines, only_showing)
    except GLib.GError:
        lines.append("  " * depth + "[gone]")
    return lines


# ---------------------------------------------------------------- finding
def find_app(pid, timeout=30.0):
    def look():
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app is not None and app.get_process_id() == pid:
                return app
    return wait_for(look, timeout, what=f"application of pid {pid} on the accessibility bus")


def windows(app):
    return [w for w in children(app) if w.getRoleName() in WINDOW_ROLES and showing(w)]


def find_window(app, title=None, role=None, timeout=15.0):
    """A showing top-level by title (exact or regex) and/or role. Hidden dialogs stay in the
    tree after they close: they are skipped."""
    return wait_for(lambda: next((w for w in windows(app) if match(w.name, title) and match(w.getRoleName(), role)), None),
                    timeout, what=f"window {title!r} {role or ''}")


def find_all(root, role=None, name=None, pred=None, only_showing=True, into_opaque=False):
    """Breadth first below root, in tree order."""
    found, queue = [], children(root)
    while queue:
        acc = queue.pop(0)
        if acc is None:
            continue
        if only_showing and not showing(acc):
            continue
        if match(acc.getRoleName(), role) and match(acc.name, name) and (pred is None or pred(acc)):
            found.append(acc)
        if into_opaque or acc.getRoleName() not in OPAQUE_ROLES:
            queue.extend(children(acc))
    return found


def find(root, role=None, name=None, pred=None, timeout=10.0, index=0, **kw):
    def look():
        found = find_all(root, role, name, pred, **kw)
        return found[index] if len(found) > index else None
    return wait_for(look, timeout, what=f"{role!r} named {name!r} (#{index}) in {describe(root)}")


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def toplevel(acc):
    while acc.parent is not None and acc.parent.getRoleName() != "application":
        acc = acc.parent
    return acc


# ---------------------------------------------------------------- acting
def action_names(acc):
    a = acc.queryAction()
    return [a.getName(i) for i in range(a.nActions)]


def do_action(acc, action="Press"):
    """A named action, waiting for the program's reply: only for actions that open no modal
    window (Qt runs the slot, and so a dialog's exec(), inside the call)."""
    names = action_names(acc)
    if action not in names:
        raise LookupError(f"{describe(acc)} has no action {action!r}, only {names}")
    if not acc.queryAction().doAction(names.index(action)):
        raise RuntimeError(f"{action} on {describe(acc)} refused")


_a11y_bus = None


def fire_action(acc, action="Press"):
    """A named action without waiting for the reply: for menu items and check boxes whose slot
    may open a modal window."""
    global _a11y_bus
    import dbus

    names = action_names(acc)
    if action not in names:
        raise LookupError(f"{describe(acc)} has no action {action!r}, only {names}")
    if _a11y_bus is None:
        addr = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
        _a11y_bus = dbus.bus.BusConnection(addr)
    obj = _a11y_bus.get_object(acc.app.bus_name, acc.path, introspect=False)
    obj.DoAction(dbus.Int32(names.index(action)), dbus_interface="org.a11y.atspi.Action", ignore_reply=True)
    _a11y_bus.flush()


def press(acc):
    """A push button's click (Qt answers at once and clicks a moment later)."""
    if not enabled(acc):
        raise RuntimeError(f"{describe(acc)} is disabled")
    fire_action(acc, "Press")


# The X display of each program that runs on one of its own (pid -> display name), and the display
# that keys go to: the one of the window last made active, raised or clicked (None: the run's).
_displays = {}
_current = {"display": None}


def on_display(pid, display):
    """Tells that the program of that process shows on an X display of its own."""
    _displays[pid] = display


def display_of(pid):
    return _displays.get(pid)


def use_display_of(pid):
    _current["display"] = _displays.get(pid)


CURRENT = object()  # the display keys go to now


def x_env(display=CURRENT):
    """The environment of an X client for a display (None: the run's own)."""
    display = _current["display"] if display is CURRENT else display
    return dict(os.environ, DISPLAY=display) if display else None


def xdo(*args, check=True, display=CURRENT):
    return subprocess.run(["xdotool", *args], check=check, capture_output=True, text=True, env=x_env(display)).stdout


def ere(text):
    """text as a literal in xdotool's POSIX extended regex."""
    return re.sub(r"([.\[\](){}*+?|^$\\])", r"\\\1", text)


def x_windows(pid=None, title=None):
    """The program's visible X windows of that title. --all: xdotool's search otherwise takes a
    window matching any one condition, so every window of the program would be found."""
    args = ["search", "--all", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    args += ["--name", "^" + ere(title) + "$" if title is not None else "."]
    return [int(w) for w in xdo(*args, check=False, display=display_of(pid)).split()]


def activate(win):
    """Gives a top-level the X input focus. Without a window manager only the program's first
    window gets it by itself."""
    use_display_of(win.get_process_id())
    if win.getState().contains(pyatspi.STATE_ACTIVE):
        return
    wids = x_windows(win.get_process_id(), win.name)
    if not wids:
        raise LookupError(f"no X window for {describe(win)}")
    xdo("windowfocus", "--sync", str(wids[-1]))
    wait_for(lambda: win.getState().contains(pyatspi.STATE_ACTIVE), 5.0, what=f"{describe(win)} active")


def focus(acc):
    activate(toplevel(acc))
    if acc.getState().contains(pyatspi.STATE_FOCUSED):
        return
    if not acc.queryComponent().grabFocus():
        do_action(acc, "SetFocus")
    wait_for(lambda: acc.getState().contains(pyatspi.STATE_FOCUSED), 5.0, what=f"focus on {describe(acc)}")


def prepare_keyboard(display=None):
    """Latin, Cyrillic and the German letters in the X keymap, so that typing needs no remapped
    keys (which race with the program and lose characters: "Jürgen" arrived as "Jrgen"). Only
    works once the program's first window is up. Characters in none of these (« » —) are set with
    the accessibility tree's text, not typed."""
    subprocess.run(["setxkbmap", "-layout", "us,ru,de"], check=True, env=x_env(display))


def keys(*chords, window=None):
    """Key chords ('Tab', 'Return', 'ctrl+s', 'alt+F4') to the focused window."""
    if window is not None:
        activate(window)
    xdo("key", "--delay", "30", *chords)


def type_keys(text, delay_ms=12):
    """Types text at the focus as real keys."""
    if text:
        xdo("type", "--delay", str(delay_ms), "--", text)


def type_into(acc, text, clear=True):
    """Focuses a field and types into it as a user does."""
    focus(acc)
    if clear:
        keys("ctrl+a", "BackSpace")
    type_keys(text)


def move_mouse(x, y):
    """The pointer to a point of the screen. xdotool's --sync waits for the pointer to move, and
    so for about 15 s when it is there already (a click on a row where the last one was)."""
    at = dict(kv.split(":") for kv in xdo("getmouselocation").split() if ":" in kv)
    if (int(at.get("x", -1)), int(at.get("y", -1))) != (x, y):
        xdo("mousemove", "--sync", str(x), str(y))


def raise_window(acc):
    """Puts the window that holds a node on top, so that a click lands on it and not on another
    program's window over it (without a window manager nothing raises a window by itself)."""
    win = toplevel(acc)
    use_display_of(win.get_process_id())
    if win.getRoleName() not in WINDOW_ROLES or not win.name:
        return  # a popup: on top while it shows
    mine = x_windows(win.get_process_id(), win.name)
    if mine:
        xdo("windowraise", mine[-1].__str__())


def visible_part(acc):
    """(x, y, w, h) of the part of a node its parent shows (a grid's cell may be scrolled partly
    or wholly out of the grid's view); the node's extents for any other node."""
    x, y, w, h = extents(acc)
    parent = acc.parent
    if acc.getRoleName() != "table cell" or parent is None:
        return x, y, w, h
    px, py, pw, ph = extents(parent)
    left, top = max(x, px), max(y, py)
    right, bottom = min(x + w, px + pw), min(y + h, py + ph)
    return left, top, right - left, bottom - top


def into_view(acc):
    """A grid's cell scrolled out of its grid's view is made current first, which scrolls it in.
    Returns the part of it that shows."""
    def shows(node):
        part = visible_part(node)
        return part if part[2] >= 4 and part[3] >= 4 else None
    if shows(acc):
        return shows(acc)
    # A cell of the same row that shows is clicked, and the arrows go on to this one, as a user's
    # keys scroll the grid.
    grid = acc.parent.queryTable()
    row, col = next((r, c) for r in range(grid.nRows) for c in range(grid.nColumns) if grid.getAccessibleAt(r, c) == acc)
    start = next((c for c in range(grid.nColumns) if shows(grid.getAccessibleAt(row, c))), None)
    if start is None:
        raise LookupError(f"no cell of row {row} shows in its grid")
    x, y, w, h = shows(grid.getAccessibleAt(row, start))
    move_mouse(x + w // 2, y + h // 2)
    xdo("click", "1")
    for _ in range(abs(col - start)):
        keys("Left" if col < start else "Right")
    return wait_for(lambda: shows(acc), 5, what=f"{describe(acc)} scrolled into its grid's view")


def click(acc, button=1, dx=None, dy=None):
    """A real mouse click, at the middle of the widget unless told where."""
    raise_window(acc)
    x, y, w, h = into_view(acc)
    move_mouse(x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))
    xdo("click", str(button))


def double_click(acc):
    raise_window(acc)
    x, y, w, h = into_view(acc)
    move_mouse(x + w // 2, y + h // 2)
    xdo("click", "--repeat", "2", "--delay", "80", "1")


def x_close(window_id, display_name=None):
    """What the title bar's close button does: WM_DELETE_WINDOW to the window."""
    from Xlib import X, display, protocol

    d = display.Display(display_name)
    w = d.create_resource_object("window", window_id)
    ev = protocol.event.ClientMessage(
        window=w, client_type=d.intern_atom("WM_PROTOCOLS"),
        data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    w.send_event(ev, event_mask=X.NoEventMask)
    # A round trip before closing: a connection closed on data the server has not read yet may
    # be reset, and the server then drops the close it was sent.
    d.sync()
    d.close()


def close_by_title_bar(pid, win):
    wids = x_windows(pid, win.name)
    if not wids:
        raise LookupError(f"no X window for {describe(win)}")
    for wid in wids:
        x_close(wid, display_of(pid))


# ---------------------------------------------------------------- reading
def read_table(table):
    """(column headers, rows of cell texts) of a grid, rows scrolled out of view included."""
    t = table.queryTable()
    hdr = []
    for c in range(t.nColumns):
        h = t.getColumnHeader(c)
        hdr.append(h.name if h is not None else t.getColumnDescription(c))
    def cell_text(r, c):
        found = t.getAccessibleAt(r, c)
        if found is None:  # the rows were made anew while they were read
            raise LookupError(f"cell {r},{c} went away while the table was read")
        return text_of(found)
    rows = [[cell_text(r, c) for c in range(t.nColumns)] for r in range(t.nRows)]
    return hdr, rows


def column(table, header):
    hdr, rows = read_table(table)
    if header not in hdr:
        raise LookupError(f"no column {header!r} in {hdr}")
    i = hdr.index(header)
    return [r[i] for r in rows]


def cell(table, row, col):
    return table.queryTable().getAccessibleAt(row, col)


def labels(win):
    return [lab.name for lab in find_all(win, "label") if lab.name]


def message_box(app, title=None, timeout=15.0):
    """A message box or a small dialog: its window, title, texts and buttons."""
    box = find_window(app, title, re.compile(r"^(alert|dialog)$"), timeout)
    return {"window": box, "title": box.name, "texts": labels(box),
            "buttons": [b.name for b in find_all(box, "push button")]}


def answer(box, button):
    """Presses a button of a message box and waits until it has gone."""
    win = box["window"] if isinstance(box, dict) else box
    desc = describe(win)
    press(find(win, "push button", button))
    wait_for(lambda: not alive_showing(win), 10.0, what=f"{desc} to close")


_focus = {"listener": None, "node": None}


def track_focus():
    """Follows the keyboard focus from now on (cell editors are in no window's list of children:
    they are known by the focus they take)."""
    if _focus["listener"] is None:
        from gi.repository import Atspi

        def seen(ev):
            if ev.detail1:
                _focus["node"] = ev.source
        _focus["listener"] = Atspi.EventListener.new(seen)
        _focus["listener"].register("object:state-changed:focused")


def focused():
    """The node that last took the focus (track_focus must have been called before)."""
    pump()
    return _focus["node"]


def focused_text():
    """The text of the focused editor, or None when the focus is on no editor."""
    node = focused()
    try:
        if node is not None and node.getRoleName() in ("text", "spin button", "combo box", "password text"):
            return text_of(node)
    except GLib.GError:
        pass
    return None


def shown_after(act, role=None, timeout=5.0):
    """The node that starts showing after act() runs: popup menus are in no window's list, and
    are reached by the event of their showing."""
    return _after(act, "object:state-changed:showing", role, timeout, "showing")


def focused_after(act, role=None, timeout=5.0):
    """The node that takes the focus after act() runs."""
    return _after(act, "object:state-changed:focused", role, timeout, "focused")


def _after(act, event, role, timeout, what):
    from gi.repository import Atspi

    got = []
    listener = Atspi.EventListener.new(lambda ev: got.append(ev.source) if ev.detail1 else None)
    listener.register(event)
    try:
        act()
        return wait_for(lambda: next((a for a in reversed(got) if match(a.getRoleName(), role)), None), timeout,
                        what=f"a {what} {role or 'node'}")
    finally:
        listener.deregister(event)


def title_bar_close(pid, win, done, timeout=10.0):
    """The title bar's close, pressed once. Returns done()'s result, or None when the window
    did not answer in time."""
    close_by_title_bar(pid, win)
    try:
        return wait_for(done, timeout, what=f"{describe(win)} to answer its close")
    except TimeoutError:
        return None


def close_window(pid, win, timeout=10.0):
    """Closes a window by its title bar's close and waits until it has gone."""
    desc = describe(win)
    title_bar_close(pid, win, lambda: not alive_showing(win))
    wait_for(lambda: not alive_showing(win), timeout, what=f"{desc} to close")


def on_screen(acc):
    """Whether a node takes room on the screen (Qt lists hidden tabs as showing, without any
    place)."""
    try:
        x, y, w, h = extents(acc)
    except NotImplementedError:
        return False
    return w > 0 and h > 0


def keys_answering(window, chord, answer_with="OK", within=0.5):
    """Sends a chord to a window as a user does; a message box it brings up within the given time
    is read and answered. Returns the message's texts, if any."""
    keys(chord, window=window)
    app = window.parent

    def no_box():
        return not any(w.getRoleName() == "alert" for w in windows(app))
    if holds_for(no_box, within, "no message box"):
        return None
    box = next(w for w in windows(app) if w.getRoleName() == "alert")
    texts = labels(box)
    answer(box, answer_with)
    return texts
