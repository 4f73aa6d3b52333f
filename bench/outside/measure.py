"""The program measured from outside, as a user meets it: the real vlbrk on a database of the
benchmarks' realistic workshop (bench/common/make_workshop), on a virtual X display without the
accessibility bridge, driven by real X events (XTest); when a window was painted is read from the
X server's damage reports of it (XDamage), resident memory is VmRSS from /proc.

    tests/e2e/run-under-xvfb /usr/bin/python3 bench/outside/measure.py \\
        --bin build/bin --dbkey build/tests/e2e_dbkey --maker build/bench/make_workshop \\
        --repairs 100000 --out /tmp/outside [--runs 5] [--lang ru|en]

The workshop is generated once per size into OUT/workshop-REPAIRS; each start begins on a fresh
copy of it. Measured, as medians of the runs:
  - Enter on the login window (Admin by name) to the main window's first picture flushed whole;
    resident then and 3 s later, once the list has been read;
  - Enter on a repair of the list (as a double-click does) to its card painted: the last damage report
    before half a second without any (the model hint on, as the settings start), one repair a
    start, once the list has been read and painted; resident after it;
  - back on the list (Ctrl+1), the whole list paged through by the keyboard (Ctrl+End, PageUp
    screen by screen for a while, Ctrl+Home, PageDown likewise): the most resident memory
    (VmHWM) of the process by then;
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
from xpaint import Painting, peak_mib, resident_mib  # noqa: E402

PASSWORD_USER = 25  # the workshop's users are "Мастер N" with the password "пароль-N"


def workshop(args):
    """The generated program folder of that size: made once, kept for later runs."""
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
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(os.path.join(self.folder, "vlbrk.mdb" + suffix)):
                os.remove(os.path.join(self.folder, "vlbrk.mdb" + suffix))
        if os.path.exists(os.path.join(self.folder, "vlbrk.ldb")):
            os.remove(os.path.join(self.folder, "vlbrk.ldb"))
        shutil.copy2(self.template, os.path.join(self.folder, "vlbrk.mdb"))

    def launch(self):
        self.fresh_database()
        if self.only_password:
            set_only_password(self)
        out = open(os.path.join(self.work, f"vlbrk-{int(time.time() * 1000)}.log"), "w")
        self.proc = subprocess.Popen([os.path.join(self.folder, "vlbrk")], cwd=self.folder, env=self.env(), stdout=out,
                                     stderr=subprocess.STDOUT)
        login = d.wait_for(lambda: d.x_windows(self.proc.pid), 120, what="the login window")[0]
        if not self.keyboard_ready:
            d.prepare_keyboard()
            self.keyboard_ready = True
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
        # A click on the list's third row (below the tool bars) selects it and gives the list
        # the keyboard.
        d.xdo("mousemove", "--window", str(win), "300", "245", "click", "1")
        # The list is read to its end first, as a user looks at it: meanwhile its grid is painted
        # again and again, which would pass for the card.
        paint.quiet(win, 1.0)
        paint.clear()
        sent = paint.key("Return")
        done = paint.settled(win, sent)
        if done is None:
            self.screenshot("card")
            raise RuntimeError("the card was not painted")
        return (done - sent) * 1000

    def scroll_list(self, paint, win, screens=40):
        """Back on the list, paged through from its end and from its start by the keyboard; each
        screen waited for until painted."""
        paint.key("1", "Control_L")
        paint.quiet(win, 0.5)
        for name, step in (("End", "Prior"), ("Home", "Next")):
            paint.settled(win, paint.key(name, "Control_L"), quiet=0.2, least=1, timeout=30)
            for _ in range(screens):
                paint.settled(win, paint.key(step), quiet=0.05, least=1, timeout=5)

    def stop(self):
        self.kill()
        self.proc = None


def set_only_password(session):
    session.sql("UPDATE Cfg SET Data = '[OnlyPwdAuth]' || char(13) || char(10) || 'Enable=1' || char(13) || char(10) "
                "|| Coalesce(Data, '')")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--dbkey", required=True)
    p.add_argument("--maker", required=True)
    p.add_argument("--repairs", type=int, default=100000)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--lang", default="ru", choices=sorted(harness.LOCALES))
    p.add_argument("--out", required=True)
    args = p.parse_args()
    args.maker = os.path.abspath(args.maker)
    paint = Painting()

    login_ms, rss_main, rss_read, card_ms, rss_cards, peak = [], [], [], [], [], []
    s = Measured(args, "name")
    s.only_password = False
    s.make_program_folder()
    try:
        for run in range(args.runs):
            ms, rss, rss3, win = s.login(paint)
            login_ms.append(ms)
            rss_main.append(rss)
            rss_read.append(rss3)
            cards = [s.open_card(paint, win)]
            card_ms.extend(cards)
            rss_cards.append(resident_mib(s.proc.pid))
            s.scroll_list(paint, win)
            peak.append(peak_mib(s.proc.pid))
            print(f"run {run + 1}: login {ms:.0f} ms, resident {rss:.0f} / {rss3:.0f} MB, cards "
                  f"{', '.join(f'{c:.0f}' for c in cards)} ms, resident {rss_cards[-1]:.0f} MB", flush=True)
            s.stop()
    finally:
        s.kill()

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

    med = statistics.median
    big = args.repairs > 100000
    print(f"\n{args.repairs} repairs, {args.runs} starts, medians (lang {args.lang}):")
    print(f"  login (by name) to the main window painted   {med(login_ms):7.0f} ms   aim <= {150 if big else 100} ms")
    print(f"  resident at the main window                  {med(rss_main):7.0f} MB   aim <= {200 if big else 100} MB")
    print(f"  resident 3 s later (list read)               {med(rss_read):7.0f} MB   aim <= {200 if big else 120} MB")
    print(f"  card opened from the list, painted           {med(card_ms):7.0f} ms   aim <= 100 ms   (of {len(card_ms)})")
    print(f"  resident after the cards                     {med(rss_cards):7.0f} MB")
    print(f"  peak, the list then paged through            {max(peak):7.0f} MB   aim <= {200 if big else 120} MB")
    print(f"  login by the password alone, painted         {med(pwd_ms):7.0f} ms   (51 enabled users)")


def harness_password():
    return f"пароль-{PASSWORD_USER}"


if __name__ == "__main__":
    main()
