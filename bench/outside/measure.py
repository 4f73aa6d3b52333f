"""The program measured from outside, as a user meets it: the real vlbrk on a database of the
benchmarks' realistic workshop (bench/common/make_workshop), on a virtual X display, driven by real
X events; "painted" is the end of the X server's damage reports of the window (no report for a
quarter of a second), resident memory is VmRSS from /proc.

    tests/e2e/run-under-xvfb /usr/bin/python3 bench/outside/measure.py \\
        --bin build/bin --dbkey build/tests/e2e_dbkey --maker build/bench/make_workshop \\
        --repairs 100000 --out /tmp/outside [--runs 5] [--lang ru|en]

The workshop is generated once per size into OUT/workshop-REPAIRS and copied for each start.
Measured, as medians of the runs:
  - Enter on the login window (Admin by name) to the main window painted; resident then and 3 s
    later, once the list has been read;
  - a double-click on a repair of the list to its card painted (the model hint on, as settings
    start), five repairs a start, and resident after them;
  - Enter on the login window with "only the password" set and a user's password typed, among
    the workshop's 51 enabled users, to the main window painted.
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
    def __init__(self, args, tag):
        super().__init__(f"outside-{args.repairs}-{tag}", args.lang, os.path.abspath(args.bin),
                         os.path.abspath(args.dbkey), os.path.abspath(args.out))
        self.template = workshop(args)

    def make_program_folder(self):
        shutil.copy2(self.template, os.path.join(self.folder, "vlbrk.mdb"))
        program = os.path.join(self.bin_dir, "vlbrk")
        try:
            os.link(program, os.path.join(self.folder, "vlbrk"))
        except OSError:
            shutil.copy2(program, self.folder)
        for f in os.listdir(self.bin_dir):
            if re.fullmatch(r"mrp\d+\.lrf", f):
                shutil.copy2(os.path.join(self.bin_dir, f), self.folder)

    def launch(self):
        out = open(os.path.join(self.work, f"vlbrk-{int(time.time() * 1000)}.log"), "w")
        self.proc = subprocess.Popen([os.path.join(self.folder, "vlbrk")], cwd=self.folder, env=self.env(), stdout=out,
                                     stderr=subprocess.STDOUT)
        self.app = d.find_app(self.proc.pid, 120)
        login = d.find_window(self.app, re.compile("."), "dialog", 120)
        if not self.keyboard_ready:
            d.prepare_keyboard()
            self.keyboard_ready = True
        d.activate(login)
        return login

    def main_window_id(self, timeout=60):
        ids = d.wait_for(lambda: d.x_windows(self.proc.pid, re.compile(r"\[.+\]")), timeout, what="the main window")
        return int(ids[0])

    def login(self, paint, password=None):
        """Enter on the login window (the password typed first when given): the time to the main
        window painted and the resident memory then and 3 s later."""
        self.launch()
        if password is not None:
            d.type_keys(password)
        time.sleep(0.5)
        paint.clear()
        sent = paint.key("Return")
        win = d.wait_for(lambda: self._main_xid(), 60, what="the main window")
        done = paint.painted(win, sent)
        rss = resident_mib(self.proc.pid)
        paint.pump(3.0)
        self.main = d.find_window(self.app, re.compile(r"\[.+\]"), "frame", 60)
        return (done - sent) * 1000, rss, resident_mib(self.proc.pid), win

    def _main_xid(self):
        try:
            ids = [int(w) for w in d.xdo("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", r"\[.+\]",
                                         check=False).split()]
        except ValueError:
            return None
        return ids[0] if ids else None

    def open_cards(self, paint, win, count=5):
        """Double-clicks on repairs of the list, each to its card painted; back to the list between."""
        times = []
        list_tab = self.T("Список")
        for n in range(count):
            table = d.find(self.main, "table", timeout=30)
            x, y, w, h = d.extents(d.cell(table, 1 + 2 * n, 1))
            paint.clear()
            sent = paint.double_click(x + w // 2, y + h // 2)
            done = paint.painted(win, sent)
            times.append((done - sent) * 1000)
            d.click(d.find(self.main, "page tab", list_tab, timeout=10))
            paint.pump(0.5)
        return times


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
    s.make_program_folder()
    try:
        for run in range(args.runs):
            ms, rss, rss3, win = s.login(paint)
            login_ms.append(ms)
            rss_main.append(rss)
            rss_read.append(rss3)
            cards = s.open_cards(paint, win)
            card_ms.extend(cards)
            rss_cards.append(resident_mib(s.proc.pid))
            peak.append(peak_mib(s.proc.pid))
            print(f"run {run + 1}: login {ms:.0f} ms, resident {rss:.0f} / {rss3:.0f} MB, cards "
                  f"{', '.join(f'{c:.0f}' for c in cards)} ms", flush=True)
            s.close_main_window()
    finally:
        s.kill()

    pwd_ms = []
    s = Measured(args, "password")
    s.make_program_folder()
    set_only_password(s)
    try:
        for run in range(args.runs):
            ms, _, _, _ = s.login(paint, harness_password())
            pwd_ms.append(ms)
            print(f"run {run + 1}: login by the password alone {ms:.0f} ms", flush=True)
            s.close_main_window()
    finally:
        s.kill()

    med = statistics.median
    print(f"\n{args.repairs} repairs, {args.runs} starts, medians (lang {args.lang}):")
    print(f"  login (by name) to the main window painted   {med(login_ms):7.0f} ms   aim <= {150 if args.repairs > 100000 else 100} ms")
    print(f"  resident at the main window                  {med(rss_main):7.0f} MB   aim <= 100 MB")
    print(f"  resident 3 s later (list read)               {med(rss_read):7.0f} MB   aim <= {200 if args.repairs > 100000 else 120} MB")
    print(f"  card opened from the list, painted           {med(card_ms):7.0f} ms   aim <= 100 ms   (of {len(card_ms)})")
    print(f"  resident after the cards                     {med(rss_cards):7.0f} MB;  peak {max(peak):.0f} MB")
    print(f"  login by the password alone, painted         {med(pwd_ms):7.0f} ms   (51 enabled users)")


def harness_password():
    return f"пароль-{PASSWORD_USER}"


if __name__ == "__main__":
    main()
