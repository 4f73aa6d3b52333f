"""The guard of the program folder's database files, which are the engine's alone: a scenario
fails when, while it ran,

- any process opened a file of the database (vlbrk.mdb, -wal, -shm, -journal) read-only. The
  engine opens them only for writing, and so does the sqlcipher shell the scenarios read the
  database with: a read-only open is other code of the program looking at them (a file dialog
  telling a file's type by its first bytes, a thumbnail, a copy), whose close takes the classic
  locks of its process away. Seen by inotify on the folder, at no cost to the program;
- the program had the log's index (vlbrk.mdb-shm) open without its lock on the index's byte 128,
  which tells the other copies that it is connected: a copy that finds no such lock resets the
  index under the running program. Sampled from /proc/<pid>/fdinfo every 50 ms.

    guard = LockGuard(folder)      # before the program starts
    guard.watch(pid)               # each program started
    faults = guard.stop()          # at the scenario's end: the faults, each once
"""
import ctypes
import os
import select
import struct
import threading
import time

DATABASE_FILES = {"vlbrk.mdb", "vlbrk.mdb-wal", "vlbrk.mdb-shm", "vlbrk.mdb-journal"}
PRESENCE_BYTE = 128  # of the index: held by every connected copy
IN_CLOSE_NOWRITE = 0x10
IN_ISDIR = 0x40000000
EVENT = struct.Struct("iIII")
SAMPLE_SECONDS = 0.05
UNLOCKED_SAMPLES = 3  # in a row: a lock taken or given up just then is no fault


def holds_presence_lock(fdinfo):
    """True when a "lock:" line of an fdinfo text covers the presence byte, as
    "lock:\\t1: OFDLCK ADVISORY  READ -1 fe:00:123 128 128" (or POSIX, WRITE, a wider range)."""
    for line in fdinfo.splitlines():
        if not line.startswith("lock:"):
            continue
        words = line.split()
        try:
            start = int(words[-2])
            end = float("inf") if words[-1] == "EOF" else int(words[-1])
        except (IndexError, ValueError):
            continue
        if start <= PRESENCE_BYTE <= end:
            return True
    return False


class LockGuard:
    def __init__(self, folder):
        self.folder = os.path.realpath(folder)
        self.index = os.path.join(self.folder, "vlbrk.mdb-shm")
        self.pids = []
        self.faults = []
        self.unlocked = {}
        self._lock = threading.Lock()
        self._stop = threading.Event()
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, self.folder.encode(), IN_CLOSE_NOWRITE) < 0:
            raise OSError(ctypes.get_errno(), f"the database files of {self.folder} can't be watched")
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def watch(self, pid):
        with self._lock:
            self.pids.append(pid)

    def stop(self):
        """Ends the watch; the faults seen, each once."""
        if not self._stop.is_set():
            self._stop.set()
            self.thread.join()
            self._read_events()
            os.close(self.fd)
        return list(self.faults)

    def _fault(self, what):
        with self._lock:
            if what not in self.faults:
                self.faults.append(what)

    def _run(self):
        while not self._stop.is_set():
            select.select([self.fd], [], [], SAMPLE_SECONDS)
            self._read_events()
            self._sample()

    def _read_events(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            at = 0
            while at < len(data):
                _, mask, _, length = EVENT.unpack_from(data, at)
                name = data[at + EVENT.size:at + EVENT.size + length].split(b"\0", 1)[0].decode(errors="replace")
                at += EVENT.size + length
                if mask & IN_CLOSE_NOWRITE and not mask & IN_ISDIR and name in DATABASE_FILES:
                    self._fault(f"{name} was opened read-only and closed: not by the engine, which opens it "
                                f"only for writing")

    def _sample(self):
        with self._lock:
            pids = list(self.pids)
        for pid in pids:
            try:
                fds = os.listdir(f"/proc/{pid}/fd")
            except OSError:
                continue  # ended
            is_open = locked = False
            for fd in fds:
                try:
                    if os.readlink(f"/proc/{pid}/fd/{fd}") != self.index:
                        continue
                    is_open = True
                    with open(f"/proc/{pid}/fdinfo/{fd}") as f:
                        locked = locked or holds_presence_lock(f.read())
                except OSError:
                    continue  # closed meanwhile
            count = self.unlocked.get(pid, 0) + 1 if is_open and not locked else 0
            self.unlocked[pid] = count
            if count == UNLOCKED_SAMPLES:
                self._fault(f"the program (pid {pid}) had vlbrk.mdb-shm open without its lock on byte "
                            f"{PRESENCE_BYTE}, which tells other copies that it is connected")


def sample_self_test():
    """The fdinfo reading on this machine's own locks (python3 lockguard.py)."""
    import fcntl
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "vlbrk.mdb-shm")
        fd = os.open(path, os.O_RDWR | os.O_CREAT)
        try:
            assert not holds_presence_lock(open(f"/proc/self/fdinfo/{fd}").read())
            fcntl.lockf(fd, fcntl.LOCK_SH, 1, PRESENCE_BYTE)
            assert holds_presence_lock(open(f"/proc/self/fdinfo/{fd}").read())
        finally:
            os.close(fd)
        guard = LockGuard(folder)
        os.close(os.open(path, os.O_RDONLY))
        time.sleep(0.2)
        assert any("vlbrk.mdb-shm was opened read-only" in f for f in guard.stop()), guard.faults
    print("lockguard: ok")


if __name__ == "__main__":
    sample_self_test()
