"""What the program's database holds, read with the `sqlcipher` shell, or with `psql` for a
database on a server (ServerDatabase, the same calls): the one way a scenario reads it, so that
what the shells can't do is handled here once.

The program's text columns use its own collation, UNOCASE, which the shell does not know: a
query whose plan takes an index on such a column stops with "no such collation sequence:
UNOCASE". So every table a query reads (after FROM or JOIN) is read here NOT INDEXED, which the
small databases of a scenario never notice, and Count(*) is written Count(1) (the engine counts
a whole table on an index even so). What still needs the collation - a text column in
WHERE, ORDER BY, GROUP BY or DISTINCT - is compared in Python on the rows read, or written
`Nm COLLATE BINARY = '...'`; the error then says so.

Keys of the rows the program made itself (the system statuses) are looked up by their names,
never written as numbers.
"""
import csv
import io
import re
import subprocess
import time

# A table after FROM or JOIN, with its alias if it has one; the words that may follow a table
# are not aliases.
_NOT_ALIAS = r"(?!(?:ON|USING|WHERE|JOIN|LEFT|INNER|CROSS|OUTER|NATURAL|GROUP|ORDER|LIMIT|UNION|EXCEPT|INTERSECT|NOT|INDEXED|HAVING)\b)"
_TABLE = re.compile(r"\b(FROM|JOIN)(\s+)(?>([A-Za-z_]\w*)((?:\s+(?:AS\s+)?" + _NOT_ALIAS + r"[A-Za-z_]\w*)?))(?!\s+NOT\s+INDEXED)",
                    re.IGNORECASE)


def not_indexed(query):
    """The query with each table it reads marked NOT INDEXED (once), and Count(*) as Count(1): the
    engine counts a whole table on its smallest index whatever NOT INDEXED says."""
    query = re.sub(r"\bCount\(\s*\*\s*\)", "Count(1)", query, flags=re.IGNORECASE)
    return _TABLE.sub(lambda m: f"{m.group(1)}{m.group(2)}{m.group(3)}{m.group(4)} NOT INDEXED", query)


def quoted(text):
    """A text as an SQL literal."""
    return "'" + str(text).replace("'", "''") + "'"


NULL = "@@NULL@@"


class DatabaseError(RuntimeError):
    pass


class Database:
    def __init__(self, folder, dbkey_tool):
        self.folder = folder
        self.path = f"{folder}/vlbrk.mdb"
        self._dbkey_tool = dbkey_tool
        self._key = None

    def key(self):
        """The database's key, as the program builds it from its folder."""
        if self._key is None:
            out = subprocess.run([self._dbkey_tool, self.folder], check=True, capture_output=True, text=True)
            self._key = out.stdout.rstrip("\n")
        return self._key

    def script_head(self):
        return "PRAGMA key = " + quoted(self.key()) + ";\n"

    def rows(self, query):
        """The rows of one SELECT, as lists of texts (NULL reads as ''; where NULL and '' differ,
        select IFNULL(column, 'NULL') or column IS NULL)."""
        sql = not_indexed(query.strip().rstrip(";"))
        script = self.script_head() + ".mode csv\n.nullvalue " + NULL + "\n.timeout 30000\n" + sql + ";\n"
        out = subprocess.run(["sqlcipher", "-batch", "-noheader", self.path], input=script, capture_output=True, text=True)
        error = out.stderr.strip()
        if out.returncode != 0 or error:
            if "UNOCASE" in error:
                error += (" - a text column compared, sorted or grouped in SQL needs the program's collation: do it in "
                          "Python on the rows, or write COLLATE BINARY")
            raise DatabaseError(f"sqlcipher: {error} in {sql!r}")
        # CSV keeps a text with line breaks in one value; NULL is marked so that a row of one
        # NULL is not an empty line.
        return [["" if v == NULL else v for v in row] for row in csv.reader(io.StringIO(out.stdout))]

    def one(self, query):
        """The one value of a query that gives one row of one column."""
        found = self.rows(query)
        if len(found) != 1 or len(found[0]) != 1:
            raise DatabaseError(f"{query!r} gave {found}, not one value")
        return found[0][0]

    def count(self, table, where=None):
        return int(self.one(f"SELECT Count(*) FROM {table}" + (f" WHERE {where}" if where else "")))

    def status_key(self, name):
        """The key of a status by the name the database holds (the program stores the system
        statuses' names in the session's language)."""
        found = [k for k, n in self.rows("SELECT StsID, StsNm FROM DvcSts") if n == name]
        if len(found) != 1:
            raise DatabaseError(f"no single status named {name!r}: {self.rows('SELECT StsID, StsNm FROM DvcSts')}")
        return int(found[0])

    def integrity(self):
        """The engine's check of the file's structure (quick_check: the full check compares
        indexes, which needs the collation)."""
        return [r[0] for r in self.rows("PRAGMA quick_check")]

    def hold_write_lock(self):
        """A `sqlcipher` shell that takes the database's write lock and keeps it until the
        returned holder is released (as another copy's long write would)."""
        return WriteLock(self)


class WriteLock:
    def __init__(self, db):
        self.proc = subprocess.Popen(["sqlcipher", "-batch", "-noheader", db.path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.proc.stdin.write(db.script_head() + ".timeout 30000\nBEGIN IMMEDIATE;\nSELECT 'locked';\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().strip()
        if line != "locked":
            self.proc.kill()
            raise DatabaseError(f"the write lock was not taken: {line!r} {self.proc.stderr.read()}")
        self.taken = time.monotonic()

    def held_for(self):
        return time.monotonic() - self.taken

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("COMMIT;\n.quit\n")
            self.proc.stdin.close()
            self.proc.wait(30)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


class ServerDatabase:
    """The program's database on a server, read with `psql` as the server's superuser: the calls
    of Database, for a scenario whose workstations work on a server. The server knows the
    program's text comparison, so text columns compare in SQL as the program compares them; its
    names are written as in the program (the server folds them to lower case)."""

    path = None  # no file: the guard of the database's files has nothing to watch

    def __init__(self, conninfo):
        self.conninfo = conninfo

    def rows(self, query):
        """The rows of one SELECT, as lists of texts (NULL reads as '')."""
        sql = query.strip().rstrip(";")
        script = f"\\pset null {NULL}\n{sql};\n"
        out = subprocess.run(["psql", "-X", "-q", "--csv", "-t", "-v", "ON_ERROR_STOP=1", self.conninfo], input=script,
                             capture_output=True, text=True, timeout=60)
        error = out.stderr.strip()
        if out.returncode != 0 or error:
            raise DatabaseError(f"psql: {error} in {sql!r}")
        return [["" if v == NULL else v for v in row] for row in csv.reader(io.StringIO(out.stdout))]

    one = Database.one
    count = Database.count
    status_key = Database.status_key

    def sessions(self):
        """The program's connections to the server now: their application names."""
        return [r[0] for r in self.rows("SELECT application_name FROM pg_catalog.pg_stat_activity "
                                        "WHERE datname = pg_catalog.current_database() AND pid <> pg_catalog.pg_backend_pid() "
                                        "AND backend_type = 'client backend'")]
