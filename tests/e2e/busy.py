"""A busy database: another copy's long write, played by a `sqlcipher` shell that holds the
database's write lock for 20 seconds, longer than the program waits. Meanwhile the settings
window, the users window and a book row stored by Enter write. Each time the program says why in
the session's language (not the engine's words, not its datasets' names), keeps the window and
what was typed on screen, and once the lock is gone the user's second try stores it."""
import itertools
import re

import drive as d
import steps
from harness import main

HOLD = 20.0
CYRILLIC = re.compile("[а-яА-ЯёЁ]")
# What the engine says of a lock it could not get.
ENGINE = "database is locked"
SHOTS = itertools.count(1)


def alerts(s):
    return [w for w in d.windows(s.app) if w.getRoleName() == "alert"]


def responsive(s):
    """Whether the program answers the accessibility bus (it answers nothing while it waits for
    the lock)."""
    return any(w.name == s.main.name for w in d.windows(s.app))


def answer_messages(s, messages, wait=0):
    """Answers the messages the program shows, once it answers again; returns when it shows none."""
    deadline = wait
    while True:
        d.wait_for(lambda: responsive(s) and (alerts(s) or deadline <= 0), max(wait, 1) + HOLD + 30,
                   what="the program to answer again")
        if not alerts(s):
            return
        deadline = 0
        box = alerts(s)[0]
        messages.append(" ".join(d.labels(box)))
        s.screenshot(f"busy-message-{next(SHOTS)}")
        d.answer(box, [b.name for b in d.find_all(box, "push button")][0])


def written_under_lock(s, what, press):
    """press() writes while the lock is held; the message that comes is read and answered.
    Returns the lock, still held, and the messages."""
    lock = s.db.hold_write_lock()
    s.step(f"{what}, the database's write lock held by another program")
    press()
    messages = []
    # The program waits for the lock before it gives up, and answers nothing meanwhile.
    answer_messages(s, messages, wait=HOLD)
    return lock, messages


def released(s, lock, what, messages):
    """The lock let go once it has been held its time; messages that come meanwhile are answered,
    and every message is checked."""
    d.wait_for(lambda: lock.held_for() >= HOLD, HOLD + 5, what="the other program's write to end")
    lock.release()
    s.step("the write lock released")
    answer_messages(s, messages)
    s.check(messages, f"a message after {what} says why nothing was stored")
    for text in messages:
        s.check(in_users_words(s, text),
                f"the message after {what} is in the session's language, without a dataset's name: {text!r}")


def in_users_words(s, text):
    """A message in the session's language: the engine's own words are not enough (they are
    English whatever the session), a Russian one has none of them, an English one no Cyrillic,
    and neither names the program's datasets."""
    if re.search(r"\b(tb|qr|uds)[A-Z]\w*", text):
        return False
    if s.lang == "ru":
        return bool(CYRILLIC.search(text)) and ENGINE not in text
    rest = re.sub(r"[^A-Za-z]+", " ", text.replace(ENGINE, " ")).split()
    return not CYRILLIC.search(text) and len(rest) >= 3


def stored_within(stored, seconds=15):
    try:
        return bool(d.wait_for(stored, seconds, what="stored"))
    except TimeoutError:
        return False


def settings_window(s):
    T = s.T
    cfg = steps.open_settings(s)
    steps.settings_page(s, cfg, "Уведомления")
    steps.check_box_set(d.find(cfg, "check box", T("Включить уведомления о смене статуса")), True)
    server = steps.field(s, cfg, "SMTP сервер:")
    d.type_into(server, "relay.example.test")
    what = "the settings window's OK"
    lock, messages = written_under_lock(s, what, lambda: d.press(d.find(cfg, "push button", "OK")))
    kept = d.alive_showing(cfg) and d.text_of(server) == "relay.example.test"
    s.check(kept, "the settings window and the server typed stay on screen after the write failed")
    released(s, lock, what, messages)
    if kept:
        d.answer(cfg, "OK")

    def stored():
        return "SMTPSrv=relay.example.test" in s.db.one("SELECT Data FROM Cfg").splitlines()
    s.check(stored_within(stored), "the settings stored once the lock was gone")


def users_window(s):
    T = s.T
    users = steps.open_book(s, "Пользователи и права доступа...", T("Пользователи и права доступа"))
    grid = d.find(users, "table")

    def typed():
        d.press(d.find(users, "push button", T("Добавить пользователя")))
        d.wait_for(lambda: len(d.read_table(grid)[1]) == 2, 5, what="a new row in the users grid")
        steps.type_cell(grid, "Кассир")
        d.keys("Tab")
        d.type_keys("k1pass")
        ok = d.find(users, "push button", "OK")
        d.keys("Return")
        # Enter stores the row where the window writes at once; where it writes on OK, nothing
        # happens before OK.
        if d.holds_for(lambda: responsive(s) and not alerts(s), 3):
            d.press(ok)
    what = "a new user with a password, stored by Enter or OK in the users window"
    lock, messages = written_under_lock(s, what, typed)
    kept = d.alive_showing(users) and any(r[0] == "Кассир" for r in d.read_table(grid)[1])
    s.check(kept, "the users window and the new user stay on screen after the write failed")
    released(s, lock, what, messages)
    if kept:
        d.answer(users, "OK")

    def stored():
        return [r for r in s.db.rows("SELECT UsrNm, UsrPwd FROM Usr") if r[0] == "Кассир" and r[1] not in ("", "k1pass")]
    s.check(stored_within(stored), "the new user and its password stored once the lock was gone")
    if d.alive_showing(users):
        d.answer(users, "OK")


def book_row(s):
    T = s.T
    book = steps.open_book(s, "Клиенты...", T("Справочник: <Клиенты>"))
    grid = d.find(book, "table")
    steps.type_rows(s, book, [["Орлова Мария", "+7 900 222-33-44"]], store=False)
    what = "a client's row stored by Enter in the clients book"
    lock, messages = written_under_lock(s, what, lambda: d.keys("Return"))
    kept = d.alive_showing(book) and any(r[0] == "Орлова Мария" for r in d.read_table(grid)[1])
    s.check(kept, "the typed client's row stays in the grid after the write failed")
    released(s, lock, what, messages)
    if kept:
        d.focus(grid)
        d.keys("Return")

    def stored():
        return [r for r in s.db.rows("SELECT Nm, Tel FROM Clnt") if r == ["Орлова Мария", "+7 900 222-33-44"]]
    s.check(stored_within(stored), "the client's row stored by Enter once the lock was gone")
    if d.alive_showing(book):
        d.answer(book, "OK")


def run(s):
    s.start()
    settings_window(s)
    users_window(s)
    book_row(s)
    s.close_main_window()


if __name__ == "__main__":
    main(run)
