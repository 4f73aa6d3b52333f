"""The main window's close after each window and book of the program has been opened and closed:
every title-bar close brings the exit question at once (answered "No" to go on), none is lost.
VLBRK_E2E_CLOSE_ROUNDS sets how many rounds of every window run (one by default)."""
import os
import time

import drive as d
from harness import main

# A close unanswered within this time is counted as lost.
ANSWER_WITHIN = 3.0


def menu_items(s, button):
    """The names of a tool button's popup menu items; the menu is closed again."""
    def open_and_step():
        d.press(button)
        time.sleep(0.3)
        d.keys("Down")
    first = d.focused_after(open_and_step, "menu item")
    names = [c.name for c in d.children(first.parent) if c.getRoleName() == "menu item" and c.name]
    d.keys("Escape")
    return names


def question(s):
    return next((w for w in d.windows(s.app) if w.getRoleName() == "alert"), None)


def close_and_decline(s, after, lost):
    """One press of the main window's close; the question it brings is answered "No". A press
    that brings nothing is counted, and pressed again as a user would, to go on."""
    # A close while another window is up goes to that window's owner only once it has gone:
    # the press counts from when the main window stands alone.
    d.wait_for(lambda: [w.name for w in d.windows(s.app)] == [s.main.name], 10,
               what="the main window alone")
    for attempt in range(5):
        d.close_by_title_bar(s.proc.pid, s.main)
        try:
            box = d.wait_for(lambda: question(s), ANSWER_WITHIN, what="the exit question")
        except TimeoutError:
            lost.append(after)
            s.step(f"LOST: the main window's close after {after} (press {attempt + 1}); "
                   f"showing: {[d.describe(w) for w in d.windows(s.app)]}")
            s.screenshot(f"lost{len(lost)}")
            continue
        d.answer(box, "Нет" if s.lang == "ru" else "No")
        return
    raise AssertionError(f"the main window's close after {after} went unanswered five times")


def close_window(s, win):
    desc = d.describe(win)
    d.wait_for(lambda: len(d.windows(s.app)) == 2, 10,
               what=f"{desc} alone over the main window")
    if not d.title_bar_close(s.proc.pid, win, lambda: not d.alive_showing(win)):
        s.expect(False, f"{desc} stayed open after the title bar's close")
        d.keys("Escape", window=win)
        d.wait_for(lambda: not d.alive_showing(win), 5, what=f"{desc} to close on Escape")


def run(s):
    T = s.T
    s.start()
    rounds = int(os.environ.get("VLBRK_E2E_CLOSE_ROUNDS", "1"))
    books_button = d.find(s.main, "push button", T("Справочники", "tfrmmain.tbhb.caption"))
    books = menu_items(s, books_button)
    s.step(f"books in the menu: {books}")
    lost = []
    close_and_decline(s, "the start", lost)
    for r in range(rounds):
        for page in range(1, 5):
            # The card's page on an empty list says to add a repair first: read and answered.
            d.keys_answering(s.main, f"ctrl+{page}", settle=0.5)
            close_and_decline(s, f"page {page}", lost)
        d.press(d.find(s.main, "push button", T("Настройки", "tfrmmain.tbcfg.caption")))
        cfg = d.find_window(s.app, T("Настройки", "tfrmcfg.caption"))
        close_window(s, cfg)
        close_and_decline(s, "the settings window", lost)
        for book in books:
            before = {w.name for w in d.windows(s.app)}
            d.choose_from_menu_button(books_button, book)
            win = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.name not in before), None), 15,
                             what=f"the window of {book!r}")
            close_window(s, win)
            close_and_decline(s, book, lost)
        s.step(f"round {r + 1} of {rounds}: {len(lost)} closes lost so far")
    s.check(not lost, f"{len(lost)} main window closes went unanswered, after: {lost}")
    s.close_main_window()


if __name__ == "__main__":
    main(run)
