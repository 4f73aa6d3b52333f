"""One scenario's run: a program folder made as an installation is (vlbrk-newdb on a new
database, the program and its templates beside it), the program started in a desktop session of
the scenario's language, the database read with the sqlcipher shell, and on a failure a
screenshot and the windows' trees saved in the build folder.

A scenario is a function run(s) given a Session; see main().
"""
import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time
import traceback

import drive as d
import lockguard

LOCALES = {"ru": "ru_RU.UTF-8", "en": "en_US.UTF-8"}
HERE = os.path.dirname(os.path.abspath(__file__))


def strip_amp(text):
    return re.sub(r"&(.)", r"\1", text)


def allow_core_dump():
    """In the program's process before it starts: a crash leaves its core in the program folder,
    where the failure's report points to it."""
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class Catalogue:
    """The interface texts of the session's language, looked up by their Russian originals in
    the program's own English catalogue, so that one scenario reads the same in both."""

    def __init__(self, lang, po_path):
        self.lang = lang
        self.by_id = {}
        self.exact = {}  # as written, before a mnemonic's '&' is dropped
        self.by_ctx = {}
        if lang == "ru":
            return
        ctx, msgid, msgstr, cur = None, None, None, None
        entries = []

        def unquote(s):
            s = s.strip()[1:-1]
            return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)

        with open(po_path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("#:"):
                    if msgid is not None:
                        entries.append((ctx, msgid, msgstr))
                        msgid = msgstr = None
                    ctx = line[2:].strip()
                elif line.startswith("msgid "):
                    if msgid is not None:
                        entries.append((ctx, msgid, msgstr))
                        ctx = None
                    msgid, msgstr, cur = unquote(line[6:]), "", "id"
                elif line.startswith("msgstr "):
                    msgstr, cur = unquote(line[7:]), "str"
                elif line.startswith('"') and msgid is not None:
                    if cur == "id":
                        msgid += unquote(line)
                    else:
                        msgstr += unquote(line)
            if msgid is not None:
                entries.append((ctx, msgid, msgstr))
        for ctx, msgid, msgstr in entries:
            if not msgid or not msgstr:
                continue
            self.by_id.setdefault(msgid, set()).add(msgstr)
            self.exact.setdefault(msgid, set()).add(msgstr)
            # Labels carry their mnemonic's '&', which screen readers do not read.
            if "&" in msgid:
                self.by_id.setdefault(strip_amp(msgid), set()).add(strip_amp(msgstr))
            if ctx:
                for c in ctx.split():
                    self.by_ctx[c.lower()] = msgstr

    def __call__(self, text, ctx=None):
        if self.lang == "ru":
            return text
        if ctx is not None and ctx.lower() in self.by_ctx:
            return strip_amp(self.by_ctx[ctx.lower()]) if "&" not in text else self.by_ctx[ctx.lower()]
        found = self.by_id.get(text)
        if found and len(found) > 1 and len(self.exact.get(text, ())) == 1:
            found = self.exact[text]  # the text as written wins over one read without its '&'
        if not found:
            raise KeyError(f"no English text for {text!r}")
        if len(found) > 1:
            raise KeyError(f"{text!r} has several English texts {sorted(found)}: name the context")
        return next(iter(found))


class Session:
    def __init__(self, name, lang, bin_dir, dbkey_tool, out_dir):
        self.name, self.lang = name, lang
        self.bin_dir, self.dbkey_tool = bin_dir, dbkey_tool
        self.work = os.path.join(out_dir, f"{name}-{lang}")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.folder = os.path.join(self.work, "program")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.folder)
        os.makedirs(self.home)
        self.T = Catalogue(lang, os.path.join(HERE, "..", "..", "resources", "lang", "en.po"))
        self.proc = None
        self.app = None
        self.main = None
        self.log = open(os.path.join(self.work, "scenario.log"), "w", encoding="utf-8")
        self.keyboard_ready = False
        self.faults = []
        self.guard = None  # lockguard.LockGuard of the program folder, from its making on
        self.started = time.monotonic()

    # ------------------------------------------------------------ numbers as the user sees them
    def amount(self, value, decimals=2, group=True):
        """An amount written as the session's desktop writes it ("1 250,50", "1,250.50")."""
        whole, _, frac = f"{float(value):.{decimals}f}".partition(".")
        sep, dec = (" ", ",") if self.lang == "ru" else (",", ".")
        if group:
            digits = whole.lstrip("-")
            parts = []
            while len(digits) > 3:
                parts.insert(0, digits[-3:])
                digits = digits[:-3]
            parts.insert(0, digits)
            whole = ("-" if whole.startswith("-") else "") + sep.join(parts)
        return whole + (dec + frac if decimals else "")

    @property
    def yes(self):
        return "Да" if self.lang == "ru" else "Yes"

    # ------------------------------------------------------------ the program
    def make_program_folder(self):
        """As an installation is made: a new database, then the program and its templates."""
        out = subprocess.run([os.path.join(self.bin_dir, "vlbrk-newdb"), self.folder],
                             capture_output=True, text=True, env=self.env())
        if out.returncode != 0:
            raise RuntimeError(f"vlbrk-newdb failed: {out.stderr}")
        # A hard link where it can be: every scenario's folder would otherwise hold a copy of the
        # whole program (some 170 MB) after its run.
        program = os.path.join(self.bin_dir, "vlbrk")
        try:
            os.link(program, os.path.join(self.folder, "vlbrk"))
        except OSError:
            shutil.copy2(program, self.folder)
        templates = [f for f in os.listdir(self.bin_dir) if re.fullmatch(r"mrp\d+\.lrf", f)]
        if not templates:
            raise RuntimeError(f"no report templates in {self.bin_dir}")
        for f in templates:
            shutil.copy2(os.path.join(self.bin_dir, f), self.folder)

    def env(self):
        e = dict(os.environ)
        loc = LOCALES[self.lang]
        for k in list(e):
            if k.startswith("LC_"):
                del e[k]
        e.update(LANG=loc, LC_ALL=loc, LANGUAGE="", HOME=self.home,
                 XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                 XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                 XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                 TMPDIR=self.home)
        e.pop("VLBRK_AUTO_ANSWER", None)
        e["QT_QPA_PLATFORM"] = "xcb"
        return e

    @property
    def config_dir(self):
        """The workplace's settings folder (the fiscal register keeps its files there too)."""
        return os.path.join(self.home, ".config", "Velbrosket")

    def start(self):
        """Starts vlbrk from its folder and logs in as Admin with the empty password."""
        self.step("start the program")
        out = open(os.path.join(self.work, f"vlbrk-{int(time.time() * 1000)}.log"), "w")
        self.proc = subprocess.Popen([os.path.join(self.folder, "vlbrk")], cwd=self.folder, env=self.env(),
                                     stdout=out, stderr=subprocess.STDOUT, preexec_fn=allow_core_dump)
        self.guard.watch(self.proc.pid)
        self.app = d.find_app(self.proc.pid, 60)
        login = d.find_window(self.app, re.compile("."), "dialog", 60)
        if not self.keyboard_ready:
            d.prepare_keyboard()
            self.keyboard_ready = True
        d.activate(login)
        d.keys("Return")
        self.main = d.find_window(self.app, re.compile(r"\[Admin\]|Admin"), "frame", 60)
        d.activate(self.main)
        return self.main

    def close_main_window(self, timeout=20):
        """Ends the program as a user does: the main window's close in the title bar."""
        self.step("close the main window by its title bar")
        # The program asks whether to quit: the user says yes.
        asked = lambda: self.proc.poll() is not None or next((w for w in d.windows(self.app) if w.getRoleName() == "alert"), None)
        ask = d.title_bar_close(self.proc.pid, self.main, asked) or d.wait_for(asked, timeout, what="the program to end or ask")
        if ask is not True:
            d.answer(ask, self.yes)
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after its main window was closed")
        self.proc = None
        return code

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()

    # ------------------------------------------------------------ the database
    def sql(self, query):
        """Rows of a query on the program's database, read with the sqlcipher shell."""
        key = subprocess.run([self.dbkey_tool, self.folder], check=True, capture_output=True, text=True).stdout.rstrip("\n")
        script = "PRAGMA key = '" + key.replace("'", "''") + "';\n.mode list\n.separator \"\\t\"\n" + query.strip().rstrip(";") + ";\n"
        out = subprocess.run(["sqlcipher", "-batch", "-noheader", os.path.join(self.folder, "vlbrk.mdb")],
                             input=script, capture_output=True, text=True)
        if out.returncode != 0 or out.stderr.strip():
            raise RuntimeError(f"sqlcipher: {out.stderr.strip()} in {query!r}")
        return [line.split("\t") for line in out.stdout.splitlines() if line != "ok"]

    def one(self, query):
        rows = self.sql(query)
        if len(rows) != 1 or len(rows[0]) != 1:
            raise AssertionError(f"{query!r} gave {rows}, not one value")
        return rows[0][0]

    # ------------------------------------------------------------ reporting
    def step(self, what):
        line = f"[{time.monotonic() - self.started:6.1f}s] {what}"
        print(line, flush=True)
        self.log.write(line + "\n")
        self.log.flush()

    def expect(self, cond, what):
        """A check whose failure is reported at the end, so that one run shows every fault
        that does not stop the steps after it."""
        if not cond:
            self.faults.append(what)
            self.step("FAULT: " + what)
            self.screenshot(f"fault{len(self.faults)}")

    def check(self, cond, what):
        if not cond:
            raise AssertionError(what)

    def equal(self, got, want, what):
        if got != want:
            raise AssertionError(f"{what}: got {got!r}, expected {want!r}")

    def screenshot(self, tag):
        path = os.path.join(self.work, f"{self.name}-{self.lang}-{tag}.png")
        subprocess.run(["import", "-window", "root", path], capture_output=True)
        return path

    def dump_windows(self):
        path = os.path.join(self.work, "windows.txt")
        with open(path, "w", encoding="utf-8") as f:
            try:
                if self.app is not None:
                    for w in d.windows(self.app):
                        f.write("\n".join(d.dump(w)) + "\n\n")
            except Exception as e:  # the tree is a help to read a failure, never one more
                f.write(f"(tree unreadable: {e})\n")
        return path


def main(run):
    """Command line of a scenario: --lang ru|en --bin PROGRAM_DIR --dbkey TOOL --out DIR."""
    p = argparse.ArgumentParser()
    p.add_argument("--lang", choices=sorted(LOCALES), required=True)
    p.add_argument("--bin", required=True)
    p.add_argument("--dbkey", required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    s = Session(name, a.lang, os.path.abspath(a.bin), os.path.abspath(a.dbkey), os.path.abspath(a.out))
    ok = False
    try:
        s.make_program_folder()
        s.guard = lockguard.LockGuard(s.folder)
        run(s)
        s.faults += s.guard.stop()
        if s.faults:
            raise AssertionError("faults seen:\n  " + "\n  ".join(s.faults))
        ok = True
    except BaseException:
        traceback.print_exc()
        if s.guard is not None and s.guard.stop():
            print("the database's files: " + "; ".join(s.guard.faults), flush=True)
        s.log.write(traceback.format_exc())
        shot = s.screenshot("failure")
        tree = s.dump_windows()
        print(f"screenshot: {shot}\nwindows: {tree}\nfolder: {s.work}", flush=True)
        if s.proc is not None and s.proc.poll() is not None:
            # The program ended under the scenario: a negative code is the signal that ended it.
            print(f"the program had ended with exit code {s.proc.returncode}", flush=True)
            s.log.write(f"the program had ended with exit code {s.proc.returncode}\n")
            cores = [f for f in os.listdir(s.folder) if f == "core" or f.startswith("core.")]
            if cores:
                print(f"its core dump: {os.path.join(s.folder, cores[0])}", flush=True)
                s.log.write(f"its core dump: {os.path.join(s.folder, cores[0])}\n")
    finally:
        s.kill()
        s.step("passed" if ok else "FAILED")
    sys.exit(0 if ok else 1)
