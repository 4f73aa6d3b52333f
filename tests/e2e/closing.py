"""The main window's close after each window and book of the program has been opened and closed:
every title-bar close brings the exit question at once (answered "No" to go on), none is lost.
The final close is answered "Yes": the program ends with code 0, and the database holds what it
held before (opening and closing windows writes no rows), the user's list state stored at exit,
and no write-ahead log left. VLBRK_E2E_CLOSE_ROUNDS sets how many rounds of every window run
(one by default)."""
import os

import drive as d
import steps
from harness import main

# A close unanswered within this time is counted as lost.
ANSWER_WITHIN = 3.0


def table_counts(s):
    tables = [r[0] for r in s.db.rows("SELECT name FROM sqlite_master WHERE type = 'table'") if not r[0].startswith("sqlite_")]
    return {t: s.db.count(t) for t in tables}


def close_and_decline(s, after, lost):
    """One press of the main window's close; the question it brings is answered "No". A press
    that brings nothing is counted, and pressed again as a user would, to go on."""
    # A close while another window is up goes to that window's owner only once it has gone:
    # the press counts from when the main window stands alone.
    d.wait_for(lambda: [w.name for w in d.windows(s.app)] == [s.main.name], 10, what="the main window alone")
    for attempt in range(5):
        d.close_by_title_bar(s.proc.pid, s.main)
        try:
            box = d.wait_for(s.exit_question, ANSWER_WITHIN, what="the exit question")
        except TimeoutError:
            lost.append(after)
            s.step(f"LOST: the main window's close after {after} (press {attempt + 1}); "
                   f"showing: {[d.describe(w) for w in d.windows(s.app)]}")
            s.screenshot(f"lost{len(lost)}")
            continue
        d.answer(box, s.no)
        return
    s.stop(f"the main window's close after {after} went unanswered five times")


def close_window(s, win):
    desc = d.describe(win)
    d.wait_for(lambda: len(d.windows(s.app)) == 2, 10, what=f"{desc} alone over the main window")
    if not d.title_bar_close(s.proc.pid, win, lambda: not d.alive_showing(win)):
        s.check(False, f"{desc} stayed open after the title bar's close")
        d.keys("Escape", window=win)
        d.wait_for(lambda: not d.alive_showing(win), 5, what=f"{desc} to close on Escape")


def run(s):
    T = s.T
    s.start()
    rounds = int(os.environ.get("VLBRK_E2E_CLOSE_ROUNDS", "1"))
    books = [item.name for item in steps.menu_items(steps.open_menu(steps.books_button(s))) if item.name]
    d.keys("Escape")
    s.step(f"books in the menu: {books}")
    before = table_counts(s)
    lost = []
    close_and_decline(s, "the start", lost)
    for r in range(rounds):
        for number in range(1, 5):
            # The card's page on an empty list says to add a repair first: read and answered.
            d.keys_answering(s.main, f"ctrl+{number}")
            close_and_decline(s, f"page {number}", lost)
        d.press(d.find(s.main, "push button", T("Настройки", "tfrmmain.tbcfg.caption")))
        cfg = d.find_window(s.app, T("Настройки", "tfrmcfg.caption"))
        close_window(s, cfg)
        close_and_decline(s, "the settings window", lost)
        for book in books:
            before_windows = {w.path for w in d.windows(s.app)}
            steps.choose_from_menu(s, steps.books_button(s), book)
            win = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.path not in before_windows), None), 15,
                             what=f"the window of {book!r}")
            close_window(s, win)
            close_and_decline(s, book, lost)
        s.step(f"round {r + 1} of {rounds}: {len(lost)} closes lost so far")
    s.check(not lost, f"{len(lost)} main window closes went unanswered, after: {lost}")

    s.close_main_window()
    s.step("the database after the program ended")
    s.equal(table_counts(s), before, "rows of each table after windows were only opened and closed")
    s.equal(s.db.integrity(), ["ok"], "the database's integrity check")
    s.check(not os.path.exists(os.path.join(s.folder, "vlbrk.mdb-wal")), "a write-ahead log is left after the program ended")
    stored = [r for r in s.db.rows("SELECT UsrNm, length(FltrCfg) FROM Usr") if r[0] == "Admin"]
    s.check(stored and stored[0][1] not in ("", "0"), f"the user's list state stored at exit: {stored}")


if __name__ == "__main__":
    main(run)
