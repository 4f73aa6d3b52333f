"""One scenario's run: a program folder made as an installation is (vlbrk-newdb on a new
database, the program and its templates beside it), the program started in a desktop session of
the scenario's language, and what the run leaves behind.

Every run keeps a folder of its own, build/e2e/<scenario>-<language>[-<n>] (a second run of the
same scenario takes the next n; nothing is ever deleted): its log, the program's output, the
screenshots taken at each fault, the windows' trees, the program folder with its database, and
the core and backtrace of a program that crashed.

The rule of the checks, one for every scenario: a check (`Session.check`, `Session.equal`) never
stops the run. A failed check is written to the log with a screenshot and the run goes on, so that
one run shows every fault; the scenario fails at its end. What stops a run is a step that can't be
done: a wait that passes its time limit, a window or control that is not there, `Session.stop`,
or a program that ended under the scenario. A program that ends by a signal is a failure with its
backtrace, whenever it happens.

A scenario is a function run(s) given a Session; see main().
"""
import argparse
import copy
import glob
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
import steps
from database import Database

# The desktop locale of each session language; a scenario may put a session of one language
# on a desktop of another locale (--desktop).
LOCALES = {"ru": "ru_RU.UTF-8", "en": "en_US.UTF-8"}
# How the desktop writes amounts: group separator, decimal separator.
NUMBER_FORMATS = {"ru_RU": (" ", ","), "en_US": (",", "."), "de_DE": (".", ",")}
# How the desktop writes a short date.
DATE_FORMATS = {"ru_RU": "%d.%m.%Y", "en_US": "%m/%d/%Y", "de_DE": "%d.%m.%Y"}
HERE = os.path.dirname(os.path.abspath(__file__))

# Watchers of a whole run (the lock guard of the database's files, for one): objects with
# environment(session, env) called on the environment a copy of the program starts with (it
# may add to it), started(session, program) called once the copy is up, and finished(session),
# which returns the faults they saw. A watcher module appends itself here when imported.
GUARDS = []


class FolderGuard:
    """A watcher of GUARDS made of a guard of one program folder, guard(folder), made before the
    folder's first copy starts, told of each copy by guard.watch(pid), and asked for its faults
    by guard.stop() at the run's end (the lock guard's own form)."""

    def __init__(self, make):
        self.make, self.guards = make, {}

    def environment(self, session, env):
        # Called as each copy starts, and once before the folder's database exists (nothing to
        # watch then).
        if session.db.path and os.path.exists(session.db.path) and session.folder not in self.guards:
            self.guards[session.folder] = self.make(session.folder)

    def started(self, session, program):
        if session.folder in self.guards:  # a folder without the database's file has no guard
            self.guards[session.folder].watch(program.pid)

    def finished(self, session):
        guard = self.guards.pop(session.folder, None)
        return guard.stop() if guard else []


def strip_amp(text):
    return re.sub(r"&(.)", r"\1", text)


def allow_core_dump():
    """In the program's process before it starts: a crash leaves its core (where the system's
    core pattern says; see find_core)."""
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class StepFailed(AssertionError):
    """A step that can't be done: the run stops."""


class ProgramEnded(StepFailed):
    pass


class Catalogue:
    """The interface texts of the session's language, looked up by their Russian originals in
    the program's own English catalogue, so that one scenario reads the same in both."""

    def __init__(self, lang, po_path, report_po_path=None):
        self.lang = lang
        self.by_id = {}
        self.exact = {}  # as written, before a mnemonic's '&' is dropped
        self.by_ctx = {}
        self.report_texts = {}
        if lang == "ru":
            return
        entries = self.read_po(po_path)
        if report_po_path:
            # The report pack's own texts are English, with a Russian catalogue: read backwards.
            self.report_texts = {msgstr: msgid for _, msgid, msgstr in self.read_po(report_po_path) if msgid and msgstr}
        self.index(entries)

    def report(self, text):
        """A text of the report pack (its preview and designer) in the session's language."""
        if self.lang == "ru":
            return text
        if text not in self.report_texts:
            raise KeyError(f"no report pack text {text!r}")
        return self.report_texts[text]

    @staticmethod
    def read_po(po_path):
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
        return entries

    def index(self, entries):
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

    def pattern(self, text, ctx=None):
        """A message with %s, %0:s, %1 ... places as a regex that takes any value there."""
        parts = re.split(r"%(?:\d+:)?[sdn]|%\d+", self(text, ctx))
        return re.compile("^" + ".+".join(re.escape(p) for p in parts) + "$", re.S)


class Program:
    """One started copy of the program: its process and what the harness knows of its end."""

    def __init__(self, proc, label, exe, cwd, log):
        self.proc, self.label, self.exe, self.cwd, self.log = proc, label, exe, cwd, log
        self.started = time.time()
        self.ending = False  # a close was asked for: its end is no surprise (a signal still is)
        self.killed = False  # ended by the harness
        self.reported = False

    @property
    def pid(self):
        return self.proc.pid


class Session:
    def __init__(self, name, lang, bin_dir, dbkey_tool, out_dir, desktop=None):
        self.name, self.lang = name, lang
        self.desktop = desktop or LOCALES[lang]
        self.bin_dir, self.dbkey_tool = bin_dir, dbkey_tool
        self.work = unique_folder(os.path.join(out_dir, f"{name}-{lang}"))
        self.folder = os.path.join(self.work, "program")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.folder)
        os.makedirs(self.home)
        self.tag = ""
        lang_dir = os.path.join(HERE, "..", "..", "resources", "lang")
        self.T = Catalogue(lang, os.path.join(lang_dir, "en.po"), os.path.join(lang_dir, "lr_const.ru.po"))
        self.db = Database(self.folder, dbkey_tool)
        self.server = None  # the database server of the run, when its workstations work on one
        self.program = None
        self.app = None
        self.main = None
        self.log = open(os.path.join(self.work, "scenario.log"), "w", encoding="utf-8")
        self.display = None  # the run's X display; a workstation of its own has another
        self.shared = {"keyboard_ready": set(), "displays": {}, "faults": [], "xfails": [], "programs": [], "started": time.monotonic()}
        d.watchers.append(self.watch_programs)

    @property
    def faults(self):
        return self.shared["faults"]

    @property
    def proc(self):
        return self.program.proc if self.program else None

    def other_copy(self, tag):
        """A second workplace on the same program folder: its own home (settings, register),
        started with start() like the first. Faults, log and programs are shared."""
        other = copy.copy(self)
        other.tag = tag
        other.home = os.path.join(self.work, f"home-{tag}")
        os.makedirs(other.home, exist_ok=True)
        other.program = other.app = other.main = None
        return other

    def workstation(self, tag):
        """Another machine on the run's server: a program folder and a home of its own (its
        vlbrk.cfg naming the server, its password file and settings), started with start() like
        the first. Faults, log and programs are shared."""
        if self.server is None:
            raise RuntimeError("a workstation of its own needs the run's server (main(run, server=True))")
        other = self.other_copy(tag)
        other.folder = os.path.join(self.work, f"program-{tag}")
        os.makedirs(other.folder)
        # A screen of its own, as another machine has: neither program's windows cover the
        # other's or take its keyboard.
        other.display = start_display()
        self.shared["displays"][tag] = other.display
        other.install_program()
        other.server.admit(other.home)
        return other

    # ------------------------------------------------------------ numbers as the user sees them
    def short_date(self, day):
        """A date written in the desktop's short form ("15.12.2026", "12/15/2026")."""
        return day.strftime(DATE_FORMATS[self.desktop.split(".")[0]])

    def amount(self, value, decimals=2, group=True):
        """An amount written as the session's desktop writes it ("1 250,50", "1,250.50",
        "1.250,50")."""
        whole, _, frac = f"{float(value):.{decimals}f}".partition(".")
        sep, dec = NUMBER_FORMATS[self.desktop.split(".")[0]]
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

    @property
    def no(self):
        return "Нет" if self.lang == "ru" else "No"

    # ------------------------------------------------------------ the program
    def make_program_folder(self):
        """As an installation is made: a new database (in the folder, or on the run's server
        that the folder's vlbrk.cfg names), then the program and its templates."""
        newdb = [os.path.join(self.bin_dir, "vlbrk-newdb"), self.folder]
        if self.server is not None:
            self.server.admit(self.home)
            self.write_server_settings()
            newdb.insert(1, "--server")
        out = subprocess.run(newdb, capture_output=True, text=True, env=self.env())
        if out.returncode != 0:
            raise RuntimeError(f"vlbrk-newdb failed: {out.stderr}")
        self.install_program()

    def write_server_settings(self):
        with open(os.path.join(self.folder, "vlbrk.cfg"), "w", encoding="utf-8") as f:
            f.write(self.server.settings())

    def install_program(self):
        """The program and its report templates put into the program folder."""
        if self.server is not None and not os.path.exists(os.path.join(self.folder, "vlbrk.cfg")):
            self.write_server_settings()
        # A hard link where it can be: every run's folder would otherwise hold a copy of the
        # whole program (some 170 MB).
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
        for k in list(e):
            if k.startswith("LC_"):
                del e[k]
        language = LOCALES[self.lang]
        if self.desktop == language:
            e.update(LANG=language, LC_ALL=language)
        else:
            # The desktop's formats with the interface in the session's language.
            e.update(LANG=self.desktop, LC_MESSAGES=language)
        e.update(LANGUAGE="", HOME=self.home,
                 XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                 XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                 XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                 TMPDIR=self.home)
        e.pop("VLBRK_AUTO_ANSWER", None)
        e["QT_QPA_PLATFORM"] = "xcb"
        if self.display:
            e["DISPLAY"] = self.display.name
        for guard in GUARDS:
            if hasattr(guard, "environment"):
                guard.environment(self, e)
        return e

    @property
    def config_dir(self):
        """The workplace's settings folder (the fiscal register keeps its files there too)."""
        return os.path.join(self.home, ".config", "Velbrosket")

    def launch(self):
        """Starts vlbrk from its folder; returns its login window."""
        self.step(f"start the program{' (copy ' + self.tag + ')' if self.tag else ''}")
        label = f"vlbrk{'-' + self.tag if self.tag else ''}"
        log = os.path.join(self.work, f"{label}-{int(time.time() * 1000)}.log")
        out = open(log, "w")
        exe = os.path.join(self.folder, "vlbrk")
        d.track_focus()
        proc = subprocess.Popen([exe], cwd=self.folder, env=self.env(), stdout=out, stderr=subprocess.STDOUT,
                                preexec_fn=allow_core_dump)
        self.program = Program(proc, label, exe, self.folder, log)
        self.shared["programs"].append(self.program)
        if self.display:
            d.on_display(proc.pid, self.display.name)
        self.app = d.find_app(proc.pid, 60)
        login = d.find_window(self.app, re.compile("."), "dialog", 60)
        display = self.display.name if self.display else None
        if display not in self.shared["keyboard_ready"]:
            d.prepare_keyboard(display)
            self.shared["keyboard_ready"].add(display)
        for guard in GUARDS:
            if hasattr(guard, "started"):
                guard.started(self, self.program)
        return login

    def start(self, user=None, password=""):
        """Starts vlbrk and logs in (as Admin with the empty password unless told)."""
        login = self.launch()
        return steps.log_in(self, login, user, password)

    def watch_programs(self):
        """Called in every wait: a program that ended while nobody closed it stops the run."""
        for p in self.shared["programs"]:
            if not p.ending and not p.killed and p.proc.poll() is not None:
                p.ending = True
                raise ProgramEnded(f"{p.label} ended under the scenario: {ending_of(p.proc.returncode)}")

    def exit_question(self):
        pattern = self.T.pattern("Вы действительно хотите выйти из %s ?")
        for w in d.windows(self.app):
            if w.getRoleName() == "alert" and any(pattern.match(t) for t in d.labels(w)):
                return w
        return None

    def close_main_window(self, other=None, timeout=30):
        """Ends the program as a user does: the main window's close in the title bar, the exit
        question answered Yes. Checks that the question came and that the program ended with
        code 0; returns the exit code. Any other message before the end is given to other(box),
        which answers it (a program with typed work pending may ask about it); without other,
        such a message is a fault, answered with its first button."""
        self.step("close the main window by its title bar")
        program = self.program
        program.ending = True

        def next_box():
            if program.proc.poll() is not None:
                return "ended"
            return next((w for w in d.windows(self.app) if w.getRoleName() in ("alert", "dialog")), None)

        d.close_by_title_bar(program.pid, self.main)
        asked = False
        for _ in range(10):
            box = d.wait_for(next_box, timeout, what="the program to ask or end")
            if box == "ended":
                break
            if self.exit_question() is not None:
                asked = True
                d.answer(box, self.yes)
            elif other is not None:
                other(box)
            else:
                texts, buttons = d.labels(box), [b.name for b in d.find_all(box, "push button")]
                self.check(False, f"asked instead of the exit question: {texts} {buttons}")
                d.answer(box, buttons[0])
        self.check(asked, "the program asks whether to quit before it ends")
        try:
            code = program.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end after its main window was closed and Yes answered; showing: "
                             f"{[d.describe(w) for w in d.windows(self.app)]}")
        self.check(code == 0, f"the program's exit code: {ending_of(code)}")
        self.program = None
        return code

    def kill(self):
        """Ends every copy still running (the end of a run that failed)."""
        for p in self.shared["programs"]:
            if p.proc.poll() is None:
                p.killed = True
                p.proc.send_signal(signal.SIGKILL)
                p.proc.wait()

    # ------------------------------------------------------------ reporting
    def step(self, what):
        line = f"[{time.monotonic() - self.shared['started']:6.1f}s] {what}"
        print(line, flush=True)
        self.log.write(line + "\n")
        self.log.flush()

    def check(self, cond, what):
        """A check: when it fails, the fault is recorded with a screenshot and the run goes on."""
        if not cond:
            self.faults.append(what)
            self.step("FAULT: " + what)
            self.screenshot(f"fault{len(self.faults)}")
        return bool(cond)

    def equal(self, got, want, what):
        return self.check(got == want, f"{what}: got {got!r}, expected {want!r}")

    def xfail(self, cond, what, waits_for):
        """A check known to fail until `waits_for` lands: its failure is reported but passes; once
        it holds, the run fails, so that the mark is taken off."""
        if cond:
            self.check(False, f"XPASS: {what} now holds: take off its expected-failure mark ({waits_for})")
        else:
            self.shared["xfails"].append(f"{what} (until {waits_for})")
            self.step(f"XFAIL: {what} (until {waits_for})")
            self.screenshot(f"xfail{len(self.shared['xfails'])}")

    def stop(self, what):
        """A step that can't be done: the run stops here."""
        raise StepFailed(what)

    def screenshot(self, tag):
        """The screen now (and the screen of each workstation of its own, named after it)."""
        path = os.path.join(self.work, f"{self.name}-{self.lang}-{tag}.png")
        subprocess.run(["import", "-window", "root", path], capture_output=True)
        for other, display in self.shared["displays"].items():
            subprocess.run(["import", "-window", "root", os.path.join(self.work, f"{self.name}-{self.lang}-{tag}-{other}.png")],
                           capture_output=True, env=dict(os.environ, DISPLAY=display.name))
        return path

    def dump_windows(self):
        path = os.path.join(self.work, "windows.txt")
        with open(path, "w", encoding="utf-8") as f:
            for p in self.shared["programs"]:
                if p.proc.poll() is not None:
                    continue
                f.write(f"== {p.label} (pid {p.pid})\n")
                try:
                    app = d.find_app(p.pid, 2)
                    for w in d.windows(app):
                        f.write("\n".join(d.dump(w)) + "\n\n")
                except Exception as e:  # the tree is a help to read a failure, never one more
                    f.write(f"(tree unreadable: {e})\n")
        return path

    def report_ended_programs(self):
        """Every copy that ended by a signal: a fault, with its core's backtrace."""
        for p in self.shared["programs"]:
            code = p.proc.poll()
            if code is None or p.killed or p.reported or code >= 0:
                continue
            p.reported = True
            self.check(False, f"{p.label} (pid {p.pid}) crashed: {ending_of(code)}")
            print(backtrace(p, self.work), flush=True)


def ending_of(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            return f"ended by signal {signal.Signals(-code).name}"
        except ValueError:
            return f"ended by signal {-code}"
    return f"exit code {code}"


class Display:
    """A virtual X display of its own (Xvfb), ended with end()."""

    def __init__(self, proc, name):
        self.proc, self.name = proc, name

    def end(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def start_display():
    """A new virtual display, the size of the run's; the server picks a free number itself."""
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()  # written once the server takes connections
    if not number:
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return Display(proc, f":{number}")


def unique_folder(base):
    """base, or base-2, base-3 ... the first that does not exist yet, made."""
    n = 1
    while True:
        path = base if n == 1 else f"{base}-{n}"
        try:
            os.makedirs(path)
            return path
        except FileExistsError:
            n += 1


def find_core(program):
    """The core a crashed copy left, by the system's core pattern: a file pattern (relative to
    the program's folder, its working folder) or systemd-coredump's store. None if none."""
    try:
        pattern = open("/proc/sys/kernel/core_pattern").read().strip()
    except OSError:
        pattern = "core"
    if pattern.startswith("|"):
        if "systemd-coredump" in pattern and shutil.which("coredumpctl"):
            out = os.path.join(os.path.dirname(program.log), f"core.{program.pid}")
            got = subprocess.run(["coredumpctl", "dump", str(program.pid), "--output", out], capture_output=True, timeout=120)
            return out if got.returncode == 0 and os.path.exists(out) else None
        return None
    if not os.path.isabs(pattern):
        pattern = os.path.join(program.cwd, pattern)
    names = {"p": str(program.pid), "P": str(program.pid), "e": os.path.basename(program.exe)[:15], "%": "%"}
    wanted = re.sub(r"%(.)", lambda m: names.get(m.group(1), "*"), pattern)
    found = glob.glob(wanted)
    try:
        if open("/proc/sys/kernel/core_uses_pid").read().strip() == "1" and "%p" not in pattern:
            found += glob.glob(f"{wanted}.{program.pid}")
    except OSError:
        pass
    found = [f for f in found if os.path.getmtime(f) >= program.started - 1]
    return max(found, key=os.path.getmtime) if found else None


def backtrace(program, work):
    """Where the crashed copy was: gdb's backtrace of every thread, from its core."""
    core = find_core(program)
    if core is None:
        try:
            pattern = open("/proc/sys/kernel/core_pattern").read().strip()
        except OSError:
            pattern = "?"
        return f"no core of {program.label} found (core pattern {pattern!r}, working folder {program.cwd})"
    if not shutil.which("gdb"):
        return f"its core: {core} (no gdb here for a backtrace)"
    # The crashing thread first (gdb's current one), then every thread.
    out = subprocess.run(["gdb", "-batch", "-nx", "-ex", "set pagination off", "-ex", "echo == the crashing thread\\n",
                          "-ex", "bt", "-ex", "echo == every thread\\n", "-ex", "thread apply all bt", program.exe, core],
                         capture_output=True, text=True, timeout=300)
    text = out.stdout + out.stderr
    path = os.path.join(work, f"backtrace-{program.label}-{program.pid}.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    crashing = text.split("== every thread")[0]
    lines = [line for line in crashing.splitlines() if not line.startswith(("[New LWP", "[Thread debugging", "Using host", "warning:"))]
    return f"its core: {core}\nbacktrace (every thread: {path}):\n" + "\n".join(lines[:120])


def main(run, server=False):
    """Command line of a scenario: --lang ru|en --bin PROGRAM_DIR --dbkey TOOL --out DIR
    [--desktop LOCALE]. With server, the run's database lies on a server of its own, started
    by the project's script before the program folder is made and stopped at the run's end
    (s.server; s.db reads it)."""
    p = argparse.ArgumentParser()
    p.add_argument("--lang", choices=sorted(LOCALES), required=True)
    p.add_argument("--bin", required=True)
    p.add_argument("--dbkey", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--desktop", help="the desktop's locale, when not the language's own (e.g. de_DE.UTF-8)")
    a = p.parse_args()
    registered = len(GUARDS)
    try:
        import lockguard  # a module that registers itself in GUARDS, or offers LockGuard(folder)
        if len(GUARDS) == registered and hasattr(lockguard, "LockGuard"):
            GUARDS.append(FolderGuard(lockguard.LockGuard))
    except ModuleNotFoundError:
        pass
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    s = Session(name, a.lang, os.path.abspath(a.bin), os.path.abspath(a.dbkey), os.path.abspath(a.out), a.desktop)
    print(f"this run's folder: {s.work}", flush=True)
    ok = False
    try:
        if server:
            import pgserver
            s.server = pgserver.TestServer(os.path.join(s.work, "server"))
            s.step(s.server.start())
            s.db = s.server.db
        s.make_program_folder()
        run(s)
        ok = True
    except BaseException:
        traceback.print_exc()
        s.log.write(traceback.format_exc())
        shot = s.screenshot("failure")
        tree = s.dump_windows()
        print(f"screenshot: {shot}\nwindows: {tree}", flush=True)
    finally:
        d.watchers.clear()
        s.report_ended_programs()
        for guard in GUARDS:
            for fault in (guard.finished(s) if hasattr(guard, "finished") else None) or ():
                s.check(False, fault)
        s.kill()
        for display in s.shared["displays"].values():
            display.end()
        if s.server is not None:
            try:
                s.server.stop()
            except Exception as e:  # the server left running is one more fault, not the run's end
                s.check(False, f"the run's server did not stop: {e}")
        for x in s.shared["xfails"]:
            print(f"expected failure: {x}", flush=True)
        if s.faults:
            print("faults seen:\n  " + "\n  ".join(s.faults), flush=True)
            s.log.write("faults seen:\n  " + "\n  ".join(s.faults) + "\n")
        ok = ok and not s.faults
        s.step(("passed" if ok else "FAILED") + f"; folder: {s.work}")
    sys.exit(0 if ok else 1)
