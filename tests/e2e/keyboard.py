"""The repair card from the keyboard alone: Tab goes from the device's maker to its model (never
back to the type's book button); from the serial number on, Tab reaches the reported fault, the
complect and OK forwards; Tab at the works grid's last cell and Shift+Tab at its first leave the
grid, as they do at the statuses grid; Enter on the focused OK button stores the card. Back on the
list after a card (OK, Cancel, Ctrl+2) or another page, by Ctrl+1 or its tab, PageDown, Ctrl+Home
and Ctrl+End move the list at once, without a click on it first; a page shown by its key has its
list ready for the keys."""
import drive as d
import steps
from harness import main

# More Tabs than a card has controls: a focus that has not arrived by then never will.
TABS = 60


def focus_moved(previous, seconds=2):
    """The node that takes the focus next; the one before when nothing takes it in time (a Tab
    that goes nowhere)."""
    try:
        return d.wait_for(lambda: d.focused() is not previous and d.focused(), seconds, what="the focus to move")
    except TimeoutError:
        return previous


def tab_until(arrived, limit=TABS, chord="Tab"):
    """Presses Tab until arrived(focused node) holds; returns the nodes the focus went through,
    and whether it arrived."""
    path = []
    node = d.focused()
    for _ in range(limit):
        d.keys(chord)
        node = focus_moved(node)
        path.append(d.describe(node))
        if arrived(node):
            return True, path
        if len(path) >= 5 and len(set(path[-5:])) == 1:
            return False, path  # five Tabs on one node: it keeps the focus
    return False, path


def inside(node, root):
    """Whether a node lies in root (root itself included)."""
    while node is not None:
        if node == root:
            return True
        if node.getRoleName() == "application":
            return False
        node = node.parent
    return False


def named(role, name):
    return lambda node: node is not None and node.getRoleName() == role and node.name == name


def list_follows_keys(s, listed, how):
    """PageDown, Ctrl+Home and Ctrl+End move the list's current row at once: its grid has the
    keyboard. A check for each key; the first key that does nothing ends them."""
    last = len(d.read_table(listed)[1]) - 1
    for chord, arrived, where in (("Next", lambda row: row is not None and row > 0, "down a screen"),
                                  ("ctrl+Home", lambda row: row == 0, "to the first row"),
                                  ("ctrl+End", lambda row: row == last, "to the last row")):
        d.keys(chord)
        try:
            d.wait_for(lambda: arrived(steps.focused_row(listed)), 3, what=f"{chord} to move the list")
        except TimeoutError:
            s.check(False, f"{how}: {chord} moves the list {where} without a click on it first "
                           f"(the current row stayed {steps.focused_row(listed)}, the focus on {d.describe(d.focused())})")
            return


def page_list_focused(listed, seconds=3):
    """Whether a grid other than the repair list (or one of its cells) takes the focus."""
    def taken():
        node = d.focused()
        return node is not None and node.getRoleName() in ("table", "table cell") and not inside(node, listed)
    try:
        d.wait_for(taken, seconds, what="another page's list to take the focus")
        return True
    except TimeoutError:
        return False


def first_row_with_keyboard(s, listed):
    """A click on the list's first row: the list current there and its grid given the keyboard."""
    d.click(d.cell(listed, 0, 3))
    d.wait_for(lambda: steps.focused_row(listed) == 0, 5, what="the list's first row current")
    steps.grid_focused(listed)


def run(s):
    T = s.T
    s.start()
    steps.fill_books(s, [("Тип устройств...", "Тип устройств", [["Телефон"]]), ("Изготовитель...", "Изготовитель", [["Samsung"]])])
    book = steps.open_book(s, "Работы...", T("Справочник: <Работы>"))
    steps.add_book_item(s, book, ["Диагностика", "500"])
    steps.close_book(s, book)

    s.step("a new card: Tab from the maker goes on to the model")
    client, device = steps.new_card(s)
    d.type_into(steps.lookup_text(s, client, "Наим./ФИО:"), "Клавиатурный Клиент")
    steps.pick_in_lookup(s, steps.lookup_text(s, device, "Тип:"), "Теле", "Телефон")
    maker = steps.lookup_text(s, device, "Изготовитель:")
    steps.pick_in_lookup(s, maker, "Sams", "Samsung")
    model = steps.lookup_text(s, device, "Модель:")
    d.focus(maker)
    type_book = d.find(device, "push button", T("Справочник: <Тип устройств>"))
    reached, path = tab_until(lambda node: node == model or node == type_book, limit=3)
    s.check(reached and d.focused() == model, f"Tab from the maker reaches the model, not the type's book: {path}")
    d.focus(model)
    d.type_keys("Galaxy A12")

    s.step("a new card: from the serial number Tab reaches the reported fault, the complect and OK")
    d.type_into(d.find(device, "text", T("Сер. №:")), "SN-4242")
    for what, arrived in (("the reported fault", named("text", T("Заявленная неисправность:"))),
                          ("the complect's button", named("push button", T("Добавить деталь комплекта"))),
                          ("OK", named("push button", "OK"))):
        reached, path = tab_until(arrived)
        s.check(reached, f"Tab reaches {what} forwards: went through {path[-8:]} ({len(path)} Tabs)")
        if not reached:
            break

    s.step("Enter on the focused OK stores the card")
    ok = d.find(s.main, "push button", "OK")
    d.focus(ok)
    d.keys("Return")
    try:
        d.wait_for(lambda: any("Galaxy A12" in row for row in d.read_table(d.find(s.main, "table", timeout=1))[1]), 10,
                   what="the repair in the list after Enter on OK")
        stored = True
    except TimeoutError:
        stored = False
    s.check(stored, "Enter on the focused OK button stores the card")
    if not stored:
        steps.card_ok(s, "Galaxy A12")

    s.step("two more repairs, so that the list has screens to page through")
    for model in ("Galaxy A22", "Galaxy A32"):
        steps.take_in(s, "Клавиатурный Клиент", ("Клав", "Теле", "Sams"), "Телефон", "Samsung", model)
        steps.card_ok(s, model)

    s.step("back on the list after a card or another page: the list has the keyboard")
    listed = steps.repair_list(s)
    card_shown = lambda: d.find_all(s.main, "panel", T("Устройство"))
    for how, leave, back in (("OK on the card", "Return", "OK"),
                             ("Cancel on the card", "Return", T("Отмена", "tfrmmain.btcancel.caption")),
                             ("Ctrl+2 then Ctrl+1", "ctrl+2", None),
                             ("Ctrl+3 then Ctrl+1", "ctrl+3", None),
                             ("Ctrl+4 then the list's tab", "ctrl+4", "tab")):
        first_row_with_keyboard(s, listed)
        d.keys(leave)
        if leave in ("Return", "ctrl+2"):
            d.wait_for(card_shown, 10, what=f"{how}: the card")
        else:
            d.wait_for(lambda: not d.showing(listed), 10, what=f"{how}: the other page")
            s.check(page_list_focused(listed), f"{how}: the page shown gives its own list the keyboard "
                                                f"(the focus on {d.describe(d.focused())})")
        if back == "tab":
            steps.open_tab(d.find(s.main, "page tab", T("Список")))
        else:
            if back is not None:
                d.press(d.find(s.main, "push button", back))
                d.wait_for(lambda: not card_shown(), 10, what=f"{how}: the card left")
            d.keys("ctrl+1")
        d.wait_for(lambda: d.showing(listed), 10, what=f"{how}: the list shown again")
        list_follows_keys(s, listed, how)
    s.screenshot("list-paged-by-keys")

    s.step("the works grid: Tab at its last cell and Shift+Tab at its first leave it")
    steps.open_repair(s, "Galaxy A12")
    works, _ = steps.add_work(s, "Диагностика")
    d.wait_for(lambda: d.read_table(works)[1], 10, what="the work on the card")
    d.wait_for(lambda: works.getState().contains(d.pyatspi.STATE_ENABLED), 5, what="the works grid")
    for chord, column, where in (("Tab", -1, "last"), ("shift+Tab", 0, "first")):
        d.click(d.cell(works, 0, column % len(d.read_table(works)[0])))
        d.wait_for(lambda: steps.focused_row(works) == 0, 5, what=f"the work's {where} cell current")
        reached, path = tab_until(lambda node: not inside(node, works), limit=4, chord=chord)
        s.check(reached, f"{chord} at the works grid's {where} cell leaves the grid: went through {path}")

    s.step("the statuses grid: Tab and Shift+Tab leave it")
    steps.card_page(s, "Разное")
    statuses = d.find(s.main, "table", pred=lambda t: T("Статус") in d.read_table(t)[0])
    for chord in ("Tab", "shift+Tab"):
        d.click(d.cell(statuses, 0, 0))
        d.wait_for(lambda: steps.focused_row(statuses) == 0, 5, what="the status row current")
        reached, path = tab_until(lambda node: not inside(node, statuses), limit=6, chord=chord)
        s.check(reached, f"{chord} in the statuses grid leaves the grid: went through {path}")

    d.press(d.find(s.main, "push button", T("Отмена", "tfrmmain.btcancel.caption")))
    s.close_main_window()


if __name__ == "__main__":
    main(run)
