"""The program measured from outside, as a user meets it: the real vlbrk on a database of the
benchmarks' realistic workshop (bench/common/make_workshop), on a virtual X display without the
accessibility bridge, driven by real X events (XTest); when a window was painted is read from the
X server's damage reports of it (XDamage), resident memory is VmRSS from /proc.

    tests/e2e/run-under-xvfb /usr/bin/python3 bench/outside/measure.py \\
        --bin build/bin --dbkey build/tests/e2e_dbkey --maker build/bench/make_workshop \\
        --repairs 100000 --out /tmp/outside [--runs 5] [--lang ru|en]
    tests/e2e/run-under-xvfb /usr/bin/python3 bench/outside/measure.py \\
        --bin build/bin --dbkey build/tests/e2e_dbkey --workshop /work/data/million --out /tmp/outside

The workshop is generated once per size into OUT/workshop-REPAIRS, or taken from a program folder
that make_workshop made (--workshop; a million repairs take minutes to generate, so make them
once: `make_workshop FOLDER 1000000`); each start begins on a fresh copy of its database, the
folder itself is never written. Measured, as medians of the runs:
  - the start to the login window shown, and the most resident memory (VmHWM) by then (a file
    made by an earlier build is brought up to date during that start, on every copy);
  - Enter on the login window (Admin by name) to the main window's first picture flushed whole;
    resident then and 3 s later, once the list has been read;
  - Enter on a repair of the list (its third row, reached by the keyboard the list has from the
    start; Enter as a double-click does) to its card painted: the last damage report before half a
    second without any (the model hint on, as the settings start), one repair a start, once the
    list has been read and painted; resident after it;
  - back on the list (Ctrl+1), the whole list paged through by the keyboard (Ctrl+End, PageUp
    screen by screen for a while, Ctrl+Home, PageDown likewise), each key waited for until the
    list has painted its move: the most resident memory (VmHWM) of the process by then. A key the
    list does not answer stops the run (the list did not have the keyboard).
  - Enter on the login window with "only the password" set and a user's password typed, among
    the workshop's 51 enabled users, to the main window's first picture.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import drive as d  # noqa: E402
import harness  # noqa: E402
from database import Database  # noqa: E402
from xpaint import Painting, peak_mib, resident_mib  # noqa: E402

PASSWORD_USER = 25  # the workshop's users are "Мастер N" with the password "пароль-N"
# The least damage (pixels) that answers a key on the list: a row that becomes current repaints
# its whole width (some 20,000 pixels); a tool button that takes the focus, or a text cursor's
# blink, far less.
KEY_ANSWER = 10000


def workshop(args):
    """The database of the workshop measured: the one named by --workshop, or the generated program
    folder of that size, made once and kept for later runs."""
    if args.workshop:
        return os.path.join(os.path.abspath(args.workshop), "vlbrk.mdb")
    folder = os.path.join(os.path.abspath(args.out), f"workshop-{args.repairs}")
    db = os.path.join(folder, "vlbrk.mdb")
    if not os.path.exists(db):
        shutil.rmtree(folder, ignore_errors=True)
        print(f"generating {args.repairs} repairs into {folder} ...", flush=True)
        out = subprocess.run([args.maker, folder, str(args.repairs)], capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"make_workshop failed: {out.stderr}")
        print(out.stdout, flush=True)
    return db


class Measured(harness.Session):
    """A program folder with a copy of the workshop, the program started there on the display
    without the accessibility bridge (as a user's desktop without a screen reader starts it):
    windows are found by their X names, keys are X events."""

    def __init__(self, args, tag):
        super().__init__(f"outside-{args.repairs}-{tag}", args.lang, os.path.abspath(args.bin),
                         os.path.abspath(args.dbkey), os.path.abspath(args.out))
        self.template = workshop(args)
        self.repairs = args.repairs

    def env(self):
        e = super().env()
        e.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        return e

    def make_program_folder(self):
        program = os.path.join(self.bin_dir, "vlbrk")
        try:
            os.link(program, os.path.join(self.folder, "vlbrk"))
        except OSError:
            shutil.copy2(program, self.folder)
        for f in os.listdir(self.bin_dir):
            if re.fullmatch(r"mrp\d+\.lrf", f):
                shutil.copy2(os.path.join(self.bin_dir, f), self.folder)

    def fresh_database(self):
        """The workshop as generated: every start begins on the same data."""
        self.drop_database()
        shutil.copy2(self.template, os.path.join(self.folder, "vlbrk.mdb"))

    def drop_database(self):
        """The copy of the workshop goes (gigabytes at a million repairs); the logs stay."""
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(os.path.join(self.folder, "vlbrk.mdb" + suffix)):
                os.remove(os.path.join(self.folder, "vlbrk.mdb" + suffix))
        if os.path.exists(os.path.join(self.folder, "vlbrk.ldb")):
            os.remove(os.path.join(self.folder, "vlbrk.ldb"))

    def launch(self):
        self.fresh_database()
        if self.only_password:
            set_only_password(self)
        log = os.path.join(self.work, f"vlbrk-{int(time.time() * 1000)}.log")
        exe = os.path.join(self.folder, "vlbrk")
        started = time.monotonic()
        proc = subprocess.Popen([exe], cwd=self.folder, env=self.env(), stdout=open(log, "w"), stderr=subprocess.STDOUT)
        # Known to the harness as its copy of the program: it ends it with the run.
        self.program = harness.Program(proc, "vlbrk", exe, self.folder, log)
        self.shared["programs"].append(self.program)
        login = d.wait_for(lambda: d.x_windows(self.proc.pid), 120, what="the login window")[0]
        # The start as the user waits for it: on an older file it includes bringing the structure
        # up to date, whose memory the most resident then shows.
        self.start_ms = (time.monotonic() - started) * 1000
        self.peak_at_login = peak_mib(self.proc.pid)
        if not self.shared["keyboard_ready"]:
            d.prepare_keyboard()
            self.shared["keyboard_ready"] = True
        d.xdo("windowfocus", "--sync", str(login))
        time.sleep(0.5)

    def main_window(self):
        ids = d.x_windows(self.proc.pid)
        named = [w for w in ids if re.search(r"\[.+\]", d.xdo("getwindowname", str(w), check=False))]
        return named[0] if named else None

    def login(self, paint, password=None):
        """Enter on the login window (the password typed first when given): the time to the main
        window painted and the resident memory then and 3 s later."""
        self.launch()
        if password is not None:
            d.type_keys(password)
            time.sleep(0.3)
        paint.clear()
        sent = paint.key("Return")
        # The reports are read meanwhile: the window's damage is watched from its creation on.
        win = d.wait_for(lambda: paint.pump(0.01) or self.main_window(), 60, interval=0.01, what="the main window")
        done = paint.painted(win, sent)
        rss = resident_mib(self.proc.pid)
        paint.pump(3.0)
        return (done - sent) * 1000, rss, resident_mib(self.proc.pid), win

    def open_card(self, paint, win):
        """Enter on a repair of the list (as a double-click does) to its card painted."""
        d.xdo("windowfocus", "--sync", str(win))
        # The list is read to its end first, as a user looks at it: meanwhile its grid is painted
        # again and again, which would pass for the card.
        paint.quiet(win, 1.0)
        # The third row, by the keyboard that the list has from the start.
        for _ in range(2):
            self.list_key(paint, win, "Down")
        paint.quiet(win, 0.5)
        paint.clear()
        sent = paint.key("Return")
        done = paint.settled(win, sent)
        if done is None:
            self.screenshot("card")
            raise RuntimeError("the card was not painted")
        return (done - sent) * 1000

    def scroll_list(self, paint, win, screens=40):
        """Back on the list, paged through from its end and from its start by the keyboard; each
        screen waited for until painted (never more screens than a list of that size has, so that
        every key moves it)."""
        screens = min(screens, self.repairs // 50)
        paint.key("1", "Control_L")
        paint.quiet(win, 0.5)
        for name, step in (("End", "Prior"), ("Home", "Next")):
            self.list_key(paint, win, name, "Control_L", timeout=30)
            for _ in range(screens):
                self.list_key(paint, win, step)

    def list_key(self, paint, win, name, modifier=None, timeout=10):
        """A key to the list, waited for until the list has painted its answer. A key that the list
        does not answer in time means that it does not have the keyboard: the run stops there
        instead of sending the next keys nowhere."""
        sent = paint.key(name, modifier)
        if paint.settled(win, sent, quiet=0.05, least=KEY_ANSWER, timeout=timeout) is None:
            self.screenshot("list-keys")
            raise RuntimeError(f"the list did not answer {modifier + '+' if modifier else ''}{name} within {timeout} s: "
                               "it does not have the keyboard")

    def stop(self):
        self.kill()
        self.program = None


def set_only_password(session):
    """The login asks for the password alone (the setting stored in the database's Cfg)."""
    sql = ("UPDATE Cfg SET Data = '[OnlyPwdAuth]' || char(13) || char(10) || 'Enable=1' || char(13) || char(10) "
           "|| Coalesce(Data, '');\n")
    out = subprocess.run(["sqlcipher", "-batch", session.db.path], input=session.db.script_head() + sql,
                         capture_output=True, text=True)
    if out.returncode != 0 or out.stderr.strip():
        raise RuntimeError(f"sqlcipher: {out.stderr.strip()}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--dbkey", required=True)
    p.add_argument("--maker", help="make_workshop, which generates the workshop unless --workshop names one")
    p.add_argument("--workshop", help="a program folder made by make_workshop, measured on copies of its database")
    p.add_argument("--repairs", type=int, default=100000, help="the size of the workshop to generate")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--lang", default="ru", choices=sorted(harness.LOCALES))
    p.add_argument("--out", required=True)
    args = p.parse_args()
    if args.workshop:
        if not os.path.exists(os.path.join(args.workshop, "vlbrk.mdb")):
            p.error(f"{args.workshop} holds no vlbrk.mdb (make it with make_workshop FOLDER REPAIRS)")
        args.workshop = os.path.abspath(args.workshop)
    elif not args.maker:
        p.error("either --workshop FOLDER or --maker make_workshop is needed")
    else:
        args.maker = os.path.abspath(args.maker)
    template = workshop(args)
    contents = workshop_contents(args, os.path.dirname(template))
    args.repairs = contents["repairs"]
    paint = Painting()
    load = os.getloadavg()[0]

    start_ms, peak_login, login_ms, rss_main, rss_read, card_ms, rss_cards, peak = [], [], [], [], [], [], [], []
    s = Measured(args, "name")
    s.only_password = False
    s.make_program_folder()
    try:
        for run in range(args.runs):
            ms, rss, rss3, win = s.login(paint)
            start_ms.append(s.start_ms)
            peak_login.append(s.peak_at_login)
            login_ms.append(ms)
            rss_main.append(rss)
            rss_read.append(rss3)
            cards = [s.open_card(paint, win)]
            card_ms.extend(cards)
            rss_cards.append(resident_mib(s.proc.pid))
            paging = time.monotonic()
            s.scroll_list(paint, win)
            paging = time.monotonic() - paging
            peak.append(peak_mib(s.proc.pid))
            print(f"run {run + 1}: start to the login window {s.start_ms:.0f} ms, most {s.peak_at_login:.0f} MB, "
                  f"login {ms:.0f} ms, resident {rss:.0f} / {rss3:.0f} MB, cards "
                  f"{', '.join(f'{c:.0f}' for c in cards)} ms, resident {rss_cards[-1]:.0f} MB, the list paged through "
                  f"in {paging:.1f} s, most {peak[-1]:.0f} MB", flush=True)
            s.stop()
    finally:
        s.kill()
        s.drop_database()

    pwd_ms = []
    s = Measured(args, "password")
    s.only_password = True
    s.make_program_folder()
    try:
        for run in range(args.runs):
            ms, _, _, _ = s.login(paint, harness_password())
            pwd_ms.append(ms)
            print(f"run {run + 1}: login by the password alone {ms:.0f} ms", flush=True)
            s.stop()
    finally:
        s.kill()
        s.drop_database()

    print_table(args, contents, load, {
        "start": start_ms, "peak_login": peak_login, "login": login_ms, "rss_main": rss_main, "rss_read": rss_read, "card": card_ms, "rss_cards": rss_cards,
        "peak": peak, "password": pwd_ms})


def workshop_contents(args, folder):
    """What the workshop holds, counted in its database."""
    db = Database(folder, os.path.abspath(args.dbkey))
    counts = {}
    for name, table in (("repairs", "Dvc"), ("clients", "Clnt"), ("status rows", "DvcStsHst"), ("works", "DvcWrk"),
                        ("goods", "TMC"), ("goods rows", "TMCMv"), ("money rows", "Csh"), ("enabled users", "Usr")):
        counts[name] = db.count(table, "Enabled <> 0" if table == "Usr" else None)
    counts["file MB"] = os.path.getsize(os.path.join(folder, "vlbrk.mdb")) / 1048576
    return counts


def print_table(args, contents, load, figures):
    """The figures a reviewer reads: each measure's median, its spread over the starts and its aim."""
    big = args.repairs > 100000
    rows = [
        ("start to the login window", "start", "ms", None),
        ("most resident at the login window", "peak_login", "MB", None),
        ("login by name to the main window painted", "login", "ms", 150 if big else 100),
        ("resident at the main window", "rss_main", "MB", 200 if big else 100),
        ("resident 3 s later (the list read)", "rss_read", "MB", 200 if big else 120),
        ("card opened from the list, painted", "card", "ms", 100),
        ("resident after the card", "rss_cards", "MB", 200 if big else 120),
        ("most resident, the list paged through", "peak", "MB", 200 if big else 120),
        ("login by the password alone, painted", "password", "ms", 300),
    ]
    print()
    print(f"Workshop {args.workshop or 'generated'}: " + ", ".join(
        f"{v:.0f} {k}" if isinstance(v, float) else f"{v} {k}" for k, v in contents.items()))
    print(f"{args.runs} starts on Xvfb, language {args.lang}; load average {load:.1f} when the run began"
          + ("" if load < 1.5 else " (a busy machine: the times are ratios to each other, not the program's own)"))
    print(f"{'measure':44} {'median':>9} {'least':>9} {'most':>9}  {'aim':>9}  verdict")
    for title, key, unit, aim in rows:
        values = figures[key]
        med = statistics.median(values)
        spread = f"{title:44} {med:6.0f} {unit} {min(values):6.0f} {unit} {max(values):6.0f} {unit}"
        print(spread + (f"  <= {aim:3d} {unit}  " + ("met" if med <= aim else "NOT met") if aim is not None else ""))
    print("(MB are MiB of VmRSS, the most resident is VmHWM; the card is Enter on the list's third row to the card's "
          "last damage before half a second of quiet, the model hint on)")


def harness_password():
    return f"пароль-{PASSWORD_USER}"


if __name__ == "__main__":
    main()
