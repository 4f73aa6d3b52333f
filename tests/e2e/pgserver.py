"""The database server of a scenario whose workstations work on a server: a throwaway PostgreSQL
cluster started by the project's own script (scripts/pg-cluster) for one run and stopped at its
end, with one database for the workshop. The workstations reach it as machines on a network do:
over TCP with TLS whose certificate is checked (verify-full, the server's certificate issued to
"localhost"), the password in each workstation's ~/.pgpass and the authority's certificate in
its ~/.postgresql/root.crt. The scenario's own reads go over the cluster's private socket.

A server that can't start stops the run: a scenario on the server never falls back to the file.
"""
import os
import re
import shutil
import subprocess

from database import ServerDatabase

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "pg-cluster")
DATABASE = "workshop"


class ServerError(RuntimeError):
    pass


class TestServer:
    def __init__(self, state):
        self.state = state
        self.started = False

    def _script(self, *args):
        out = subprocess.run([SCRIPT, args[0], self.state] + list(args[1:]), capture_output=True, text=True, timeout=180)
        if out.returncode != 0:
            raise ServerError(f"pg-cluster {args[0]} failed: {out.stderr.strip() or out.stdout.strip()}")
        return out.stdout.strip()

    def _read(self, name):
        with open(os.path.join(self.state, name), encoding="utf-8") as f:
            return f.read().strip()

    def start(self):
        """Starts the cluster and makes the workshop's empty database; returns what pg-cluster said."""
        said = self._script("start", "--tcp")
        self.started = True
        self.socket = self._read("conninfo")
        self.port = int(re.search(r"\bport=(\d+)", self._read("conninfo-tcp")).group(1))
        out = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", self.socket, "-c",
                              f"CREATE DATABASE {DATABASE} ENCODING 'UTF8' TEMPLATE template0"],
                             capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise ServerError(f"the workshop's database was not made: {out.stderr.strip()}")
        self.db = ServerDatabase(f"{self.socket} dbname={DATABASE}")
        return said

    def restart(self):
        """The server stopped and started again, its data kept: every connection is dropped."""
        return self._script("restart")

    def stop(self):
        if self.started:
            self.started = False
            self._script("stop")

    def settings(self):
        """Section [DB] of a workstation's vlbrk.cfg: the server by name and port, its certificate
        checked; no password (it lies in the workstation's ~/.pgpass)."""
        return (f"[DB]\nHost=localhost\nPort={self.port}\nDatabase={DATABASE}\nUser=vlbrk\nSslMode=verify-full\n")

    def admit(self, home):
        """A workstation's home made ready for the server: the password file and the authority
        that signed the server's certificate, where libpq looks for them."""
        pgpass = os.path.join(home, ".pgpass")
        shutil.copyfile(os.path.join(self.state, "pgpass"), pgpass)
        os.chmod(pgpass, 0o600)
        os.makedirs(os.path.join(home, ".postgresql"), exist_ok=True)
        shutil.copyfile(os.path.join(self.state, "root.crt"), os.path.join(home, ".postgresql", "root.crt"))
