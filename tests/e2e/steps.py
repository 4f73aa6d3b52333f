"""The steps scenarios share, each done as a user does it and each finished only when the
screen (or the database) shows it done: logging in, the books, rows typed into a grid, lookups,
the repair card, the settings window, the print dialog to a PDF file, the main window's pages.

A step waits on what the accessibility tree or the database shows, with a time limit, and never
sleeps a fixed time; when it can't be done it raises, which stops the run. Checks of results are
the scenario's own (Session.check, which goes on).
"""
import os
import re
import subprocess
import unicodedata

import drive as d

# ---------------------------------------------------------------- logging in


def log_in(s, login, user=None, password=""):
    """Logs in at the login window (the user last logged in when none is given) and returns the
    main window."""
    s.step(f"log in as {user or 'Admin'}")
    d.activate(login)
    if user is not None:
        d.type_into(d.find(login, "text", s.T("Пользователь", "tfrmauth.lbcuser.caption")), user)
        d.keys("Tab")
        d.type_into(d.find(login, "password text"), password)
        d.wait_for(lambda: d.find(login, "password text").queryText().characterCount == len(password), 5,
                   what="the password typed")
    d.keys("Return")
    s.main = d.find_window(s.app, re.compile(r"\[" + re.escape(user or "Admin") + r"\]"), "frame", 60)
    d.activate(s.main)
    return s.main


def log_out(s):
    """The main window's "change user": returns the login window."""
    d.press(d.find(s.main, "push button", s.T("Сменить пользователя", "tfrmmain.btlogout.caption")))
    return d.find_window(s.app, re.compile("."), "dialog")


# ---------------------------------------------------------------- menus, pages, books


def open_menu(button):
    """Opens a tool button's popup menu; returns the menu once it shows, with its items."""
    menu = d.shown_after(lambda: d.press(button), "popup menu")
    d.wait_for(lambda: d.find_all(menu, "menu item"), 5, what=f"the items of the menu of {d.describe(button)}")
    return menu


def menu_items(menu):
    return [c for c in d.children(menu) if c.getRoleName() == "menu item"]


def choose_from_menu(s, button, item):
    """A tool button's menu opened and one of its items chosen."""
    menu = open_menu(button)
    target = next((c for c in menu_items(menu) if c.name == item), None)
    if target is None:
        s.stop(f"no item {item!r} in the menu of {d.describe(button)}: {[c.name for c in menu_items(menu)]}")
    # The item's own action, as a screen reader's user takes it: it opens a modal window, so the
    # call does not wait for the program's reply.
    d.fire_action(target, "Press")


def books_button(s):
    return d.find(s.main, "push button", s.T("Справочники", "tfrmmain.tbhb.caption"))


def open_book(s, menu_item, title=None):
    """A book from the main window's books menu; returns its window."""
    before = {w.path for w in d.windows(s.app)}
    choose_from_menu(s, books_button(s), s.T(menu_item))
    if title is not None:
        return d.find_window(s.app, title)
    return d.wait_for(lambda: next((w for w in d.windows(s.app) if w.path not in before), None), 15,
                      what=f"the window of {menu_item!r}")


def book_title(s, name):
    """A flat or tree book's title: "Справочник: <name>"."""
    return s.T(f"Справочник: <{name}>")


def grid_focused(table):
    d.wait_for(lambda: table.getState().contains(d.pyatspi.STATE_FOCUSED) or
               any("focused" in d.states(c) for c in focused_cells(table)), 5, what="the grid to take the focus")


def focused_cells(table):
    t = table.queryTable()
    found = []
    for r in range(t.nRows):
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            if cell is not None and "focused" in d.states(cell):
                found.append(cell)
    return found


def focused_position(table):
    """(row, column) of the grid's focused cell, or None."""
    t = table.queryTable()
    for r in range(t.nRows):
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            if cell is not None and "focused" in d.states(cell):
                return r, c
    return None


def focused_row(table):
    """The row of the grid's focused cell, or None."""
    found = focused_position(table)
    return found[0] if found else None


def type_rows(s, book, rows, add="Добавить запись", store=True):
    """Types rows into a book's grid as a user does: "Add", the cells with Tab between them and
    between the rows, the last row stored with Enter (unless store is False: the last row is left
    typed, not stored). Returns the grid once it shows the rows typed."""
    table = d.find(book, "table")
    before = len(d.read_table(table)[1])
    d.activate(book)  # the keys go where the X focus is: another copy's window may hold it
    d.press(d.find(book, "push button", s.T(add)))
    d.wait_for(lambda: len(d.read_table(table)[1]) == before + 1 and table.getState().contains(d.pyatspi.STATE_FOCUSED),
               5, what="a new row in the grid, with the focus")
    # A new row keeps the column the grid was in: the typing starts in the first.
    at = d.wait_for(lambda: focused_position(table), 5, what="the new row's current cell")
    if at[1] != 0:
        d.click(d.cell(table, at[0], 0))
        d.wait_for(lambda: focused_position(table) == (at[0], 0), 5, what="the new row's first cell current")
    for i, row in enumerate(rows):
        for j, value in enumerate(row):
            type_cell(table, value)
            if j < len(row) - 1 or i < len(rows) - 1:
                d.keys("Tab")
        if i < len(rows) - 1:
            d.wait_for(lambda: len(d.read_table(table)[1]) >= before + i + 2, 5, what=f"row {i + 2} opened by Tab")
    if store:
        d.keys("Return")
    first = [r[0] for r in rows]
    d.wait_for(lambda: all(any(v in cells for cells in d.read_table(table)[1]) for v in first) or None, 10,
               what=f"the rows typed shown in the grid ({first}; shows {d.read_table(table)[1]})")
    return table


def type_cell(table, value):
    """Types a value into the grid's current cell, and waits until its editor shows it."""
    d.type_keys(value)
    d.wait_for(lambda: editor_shows(table, value), 5, what=f"{value!r} typed into the current cell (shows {d.focused_text()!r})")


def editor_shows(table, value):
    """Whether the grid's open cell editor (or, with none open, its current cell) shows the value."""
    text = d.focused_text()
    if text is not None:
        return text == value
    return any(d.text_of(c) == value for c in focused_cells(table))


def close_book(s, book):
    """The title bar's close; should the book stay, the user tries Escape (and the stay is a
    fault)."""
    desc = d.describe(book)
    if not d.title_bar_close(s.proc.pid, book, lambda: not d.alive_showing(book)):
        s.check(False, f"{desc} stayed open after the title bar's close")
        d.keys("Escape", window=book)
        d.wait_for(lambda: not d.alive_showing(book), 5, what=f"{desc} to close on Escape")


def add_book_item(s, book, cells):
    """A new item in a tree book's current folder: "Add", its cells typed with Tab between them,
    stored with Enter; done when the book lists it. Returns the book's grid."""
    table = d.find(book, "table")
    before = len(d.read_table(table)[1])
    d.activate(book)
    d.press(d.find(book, "push button", s.T("Добавить элемент в текущую папку")))
    d.wait_for(lambda: len(d.read_table(table)[1]) == before + 1, 5, what="a new row in the book")
    for j, value in enumerate(cells):
        type_cell(table, value)
        if j < len(cells) - 1:
            d.keys("Tab")
    d.keys("Return")
    # The cells typed start after the folder mark's column.
    name = column(s, table, "Наименование")
    row_of(table, name, cells[name - 1])
    return table


def fill_books(s, books):
    """Rows typed into flat books from the main window's books menu: (menu item, name in the
    title, rows), each book closed with OK."""
    for menu, name, rows in books:
        book = open_book(s, menu, s.T(f"Справочник: <{name}>"))
        type_rows(s, book, rows)
        d.answer(book, "OK")


def page(s, name, ctx=None):
    """A page of the main window by its tab."""
    open_tab(d.find(s.main, "page tab", s.T(name, ctx)))


def open_tab(tab):
    """A page tab clicked; done when its tab list names it as the current page."""
    d.click(tab)
    d.wait_for(lambda: tab.parent.name == tab.name, 5, what=f"the page {tab.name!r} open")


def any_of(s, text):
    """A name in any of the session's translations of a text (a column title may be translated
    differently in different grids)."""
    found = {text} if s.lang == "ru" else s.T.by_id.get(text, set())
    if not found:
        raise KeyError(f"no English text for {text!r}")
    return re.compile("^(" + "|".join(re.escape(t) for t in sorted(found)) + ")$")


def column(s, grid, text):
    """The index of a grid's column by its title."""
    hdr = d.read_table(grid)[0]
    pattern = any_of(s, text)
    found = [i for i, h in enumerate(hdr) if pattern.match(h)]
    if not found:
        raise LookupError(f"no column {text!r} in {hdr}")
    return found[0]


def row_of(grid, col, value):
    """The index of the first row whose cell in col reads value (waits for it)."""
    return d.wait_for(lambda: next((i + 1 for i, r in enumerate(d.read_table(grid)[1]) if r[col] == value), None), 10,
                      what=f"a row reading {value!r}") - 1


# ---------------------------------------------------------------- lookups


def popup_choice(s):
    """The rows of the lookup popup that shows and the index of its current row, or None."""
    for w in d.windows(s.app):
        if w.name == "PopUp":
            for view in d.find_all(w, re.compile("^(table|list|tree table)$")):
                rows = d.read_table(view)[1]
                t = view.queryTable()
                current = [r for r in range(t.nRows) if t.isRowSelected(r)]
                if rows:
                    return rows, current[0] if current else None
    return None


def pick_in_lookup(s, field, typed, expect):
    """Types the start of a value into a lookup field, waits for the popup's current row to be a
    match of what was typed, takes it with Enter, and waits until the field shows `expect`."""
    d.type_into(field, typed)

    def matched():
        found = popup_choice(s)
        if not found or found[1] is None:
            return False
        return any(cell.casefold().startswith(typed.casefold()) for cell in found[0][found[1]])
    d.wait_for(matched, 10, what=f"the popup under {field.name!r} on a match of {typed!r} (shows {popup_choice(s)})")
    d.keys("Return")
    d.wait_for(lambda: d.text_of(field) == expect, 10,
               what=f"{field.name!r} to show {expect!r} (shows {d.text_of(field)!r})")


def choose_in_lookup_list(s, field, value):
    """Opens a lookup field's list (Alt+Down), steps to value with the arrows, takes it with
    Enter, and waits until the field shows it."""
    d.focus(field)
    d.shown_after(lambda: d.keys("alt+Down"), None)
    rows, current = d.wait_for(lambda: popup_choice(s), 5, what=f"the list of {field.name!r}")
    names = [r[0] for r in rows]
    if value not in names:
        s.stop(f"no {value!r} in the list of {field.name!r}: {names}")
    target = names.index(value)
    def moved_from(previous):
        found = popup_choice(s)
        return found is not None and found[1] not in (None, previous) and [found[1]]
    while current != target:
        d.keys("Down" if current is None or current < target else "Up")
        current = d.wait_for(lambda: moved_from(current), 5, what=f"the list of {field.name!r} to move to {value!r}")[0]
    d.keys("Return")
    d.wait_for(lambda: d.text_of(field) == value, 5, what=f"{field.name!r} to show {value!r} (shows {d.text_of(field)!r})")


def complete_in_cell(table, typed, expect):
    """Types the start of a value into a grid's open lookup cell, waits until the cell completes
    it to `expect` (its list has found the match)."""
    d.type_keys(typed)
    d.wait_for(lambda: editor_shows(table, expect), 10, what=f"{typed!r} completed to {expect!r} (shows {d.focused_text()!r})")


def choose_in_cell_list(s, table, value):
    """Opens the current cell's editor (F2) and its list (Alt+Down), takes value from the list
    once it shows, and stores the cell: done when the grid shows the value."""
    d.keys("F2")
    d.wait_for(lambda: d.focused_text() is not None, 5, what="the cell's editor open")
    listed = d.shown_after(lambda: d.keys("alt+Down"), re.compile("^(list|table|tree table|window|combo box|menu)$"))
    d.wait_for(lambda: any(value in row for row in d.read_table(listed)[1]) if d.alive_showing(listed) else False, 5,
               what=f"{value!r} in the cell's list")
    d.keys("Return")
    d.wait_for(lambda: editor_shows(table, value), 5, what=f"{value!r} taken from the list (shows {d.focused_text()!r})")
    d.keys("Return")
    d.wait_for(lambda: any(value in row for row in d.read_table(table)[1]), 5,
               what=f"{value!r} stored in the cell (shows {d.read_table(table)[1]})")


def starting(text):
    """A name pattern: the text and anything after it."""
    return re.compile("^" + re.escape(text))


def lookup_text(s, panel, label):
    return d.find(panel, "text", s.T(label))


def shown_date(date):
    """The ways a date may be written in the session's short form."""
    return {date.strftime(f) for f in ("%d.%m.%Y", "%d.%m.%y", "%m/%d/%Y", "%-m/%-d/%Y", "%-m/%-d/%y")}


# ---------------------------------------------------------------- settings


def open_settings(s):
    d.press(d.find(s.main, "push button", s.T("Настройки", "tfrmmain.tbcfg.caption")))
    return d.find_window(s.app, s.T("Настройки", "tfrmcfg.caption"))


def settings_page(s, win, name):
    """A section of the settings window, by the (Russian) name of its list item."""
    settings_section(s, win, s.T(name))


def settings_section(s, win, shown):
    """A section of the settings window, by the name the window shows."""
    pages = d.find(win, "list", s.T("Настройки", "tfrmcfg.caption"))
    item = d.find(pages, "list item", shown, into_opaque=True)
    d.click(item)
    d.wait_for(lambda: "selected" in d.states(item), 5, what=f"the section {shown!r} chosen")


def field(s, win, label):
    return d.find(win, None, s.T(label), pred=lambda a: a.getRoleName() in ("text", "spin button", "password text"))


def check_box_set(box, checked):
    """Ticks or clears a check box from the keyboard, as it may sit scrolled out of view."""
    if ("checked" in d.states(box)) != checked:
        d.focus(box)
        d.keys("space")
    d.wait_for(lambda: ("checked" in d.states(box)) == checked, 5, what=f"{d.describe(box)} {'ticked' if checked else 'cleared'}")


def register_in_use(s, cfg, cashier, unit, register_unit):
    """In the settings window: the fiscal register used at this workplace by the cashier named,
    and the register's unit of the workshop's unit chosen in its row of the units grid."""
    T = s.T
    settings_page(s, cfg, "Фискальный регистратор")
    check_box_set(d.find(cfg, "check box", T("Использовать фискальный регистратор")), True)
    d.type_into(field(s, cfg, "ФИО кассира:"), cashier)
    units = d.find(cfg, "table", pred=lambda t: T("Ед.изм. в чеке ФР") in d.read_table(t)[0])
    hdr = d.read_table(units)[0]
    col = hdr.index(T("Ед.изм. в чеке ФР"))
    d.click(d.cell(units, row_of(units, hdr.index(T("Ед.изм. в Velbrosket")), unit), col))
    d.keys("F2")
    complete_in_cell(units, register_unit[:3], register_unit)
    d.keys("Return")
    d.wait_for(lambda: register_unit in [r[col] for r in d.read_table(units)[1]], 5,
               what=f"the register's unit chosen (shown: {d.read_table(units)[1]})")


def receive_goods(s, article, name, quantity, purchase, price):
    """A receipt document in the warehouse with one row: the goods made in the goods book from
    the document's "Add row", their prices and quantity typed into the row and stored."""
    T = s.T
    s.step(f"goods received: a receipt document of {quantity} {name}, the goods made in the goods book")
    page(s, "Склад", "tfrmmain.tstmc.caption")
    d.press(d.find(s.main, "push button", T("Добавить новый документ.")))
    operation = d.find(s.main, "text", T("Операция"))
    d.wait_for(lambda: d.text_of(operation) == T("Оприходование"), 5, what="a new receipt document")
    rows = d.find(s.main, "table", T("Позиции документа"))
    before = s.db.count("TMCMv")
    d.press(d.find(s.main, "push button", T("Добавить позицию")))
    book = d.find_window(s.app, T("Справочник: <Материалы>"))
    add_book_item(s, book, [article, name])
    d.answer(book, "OK")
    r = row_of(rows, column(s, rows, "Наименование"), name)
    hdr = d.read_table(rows)[0]
    local = next(i for i, h in enumerate(hdr) if h.startswith(T("Цена (закупка)")) and h.endswith(("₽", "$")))
    d.click(d.cell(rows, r, local))
    type_cell(rows, s.amount(purchase, group=False))
    d.keys("Tab")
    type_cell(rows, s.amount(price, group=False))
    d.keys("Tab")
    type_cell(rows, str(quantity))
    d.keys("Return")
    d.wait_for(lambda: s.db.count("TMCMv") == before + 1, 10, what="the received row stored")


# ---------------------------------------------------------------- the card


def card_panels(s):
    return d.find(s.main, "panel", s.T("Клиент")), d.find(s.main, "panel", s.T("Устройство"))


def card_page(s, name):
    # The card's page of that name, not the main window's (both have "Notifications").
    open_tab(next(t for t in d.find_all(s.main, "page tab", s.T(name))
                  if any(c.name == s.T("Разное") for c in d.children(t.parent))))


def new_card(s):
    """"Add" on the main window's tool bar: a new repair's card."""
    d.press(d.find(s.main, "push button", s.T("Добавить", "tfrmmain.tbadd.caption")))
    return card_panels(s)


def repair_list(s):
    return d.find(s.main, "table")


def open_repair(s, text):
    """Opens the repair whose list row shows text, by a double click on its row."""
    listed = repair_list(s)
    r = d.wait_for(lambda: next((i + 1 for i, row in enumerate(d.read_table(listed)[1]) if text in row), None), 10,
                   what=f"the repair {text!r} in the list") - 1
    d.double_click(d.cell(listed, r, 3))
    return d.wait_for(lambda: card_panels(s), 10, what="the card")


def card_ok(s, shows):
    """OK on the card: the list again, showing the repair."""
    d.press(d.find(s.main, "push button", "OK"))
    d.wait_for(lambda: any(shows in row for row in d.read_table(d.find(s.main, "table", timeout=1))[1]), 15,
               what=f"the repair {shows!r} in the list after OK")


def take_in(s, client, typed, device_type, maker, model):
    """A new repair's card: the client, type and maker picked from their books by the first
    letters typed, the model typed. Returns the card's client and device panels."""
    client_panel, device = new_card(s)
    pick_in_lookup(s, lookup_text(s, client_panel, "Наим./ФИО:"), typed[0], client)
    pick_in_lookup(s, lookup_text(s, device, "Тип:"), typed[1], device_type)
    pick_in_lookup(s, lookup_text(s, device, "Изготовитель:"), typed[2], maker)
    d.type_into(lookup_text(s, device, "Модель:"), model)
    d.keys("Tab")
    return client_panel, device


def add_work(s, name, new_in_book=False):
    """A work added on the card's works page from the works book (made there first when
    new_in_book); a new repair is stored first when the program asks. Returns the works grid and
    the work's row."""
    card_page(s, "Работы")
    works = d.find(s.main, "table", s.T("Работы"))
    before = {w.path for w in d.windows(s.app)}
    d.press(d.find(s.main, "push button", s.T("Добавить работу")))
    shown = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.path not in before), None), 15,
                       what="the works book or the question to store the repair first")
    if shown.getRoleName() == "alert":
        d.answer(shown, s.yes)  # the new repair is stored first
    book = d.find_window(s.app, s.T("Справочник: <Работы>"))
    if new_in_book:
        add_book_item(s, book, [name])
    row_of(d.find(book, "table"), 1, name)
    d.answer(book, "OK")
    return works, row_of(works, column(s, works, "Наименование"), name)


def add_status(s, status):
    """Adds a status on the card's "Other" page as the user does: "Add status", the first letters
    typed into the new row's cell, which completes them, and Enter to take the match and store
    the row."""
    card_page(s, "Разное")
    statuses = d.find(s.main, "table", pred=lambda t: s.T("Статус") in d.read_table(t)[0])
    before = len(d.read_table(statuses)[1])
    d.press(d.find(s.main, "push button", s.T("Добавить статус")))
    d.wait_for(lambda: len(d.read_table(statuses)[1]) == before + 1, 5, what="a new row in the statuses")
    col = d.read_table(statuses)[0].index(s.T("Статус"))
    d.wait_for(lambda: "focused" in d.states(d.cell(statuses, before, col)) or editor_shows(statuses, ""), 5,
               what="the new row's status cell current")
    complete_in_cell(statuses, status[:4], status)
    d.keys("Return")
    d.wait_for(lambda: any(r[col] == status for r in d.read_table(statuses)[1]), 5,
               what=f"{status!r} in the new row (shown: {d.read_table(statuses)[1]})")
    return statuses


# ---------------------------------------------------------------- printing


def pdf_text(path, layout=True):
    out = subprocess.run(["pdftotext"] + (["-layout"] if layout else []) + [path, "-"], capture_output=True, text=True)
    return out.stdout


def flat(text):
    """Text with its ligatures as letters and every run of blanks as one space."""
    return " ".join(unicodedata.normalize("NFKC", text).split())


def pdf_complete(path):
    """Whether a PDF file has been written to its end."""
    try:
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 1024))
            return b"%%EOF" in f.read()
    except OSError:
        return False


def print_preview_to_pdf(s, preview, pdf, before):
    """"Print" in a report preview, the print dialog's file name typed, the file written."""
    printing_button = s.T("Печать", "tfrmmain.btprn.caption")
    d.press(d.find(preview, "push button", printing_button))
    printing = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.path not in before and w.getRoleName() == "dialog"
                                        and w.path != preview.path
                                        and d.find_all(w, "push button", re.compile(r"\.\.\.$"))), None), 15,
                          what="the print dialog")
    d.type_into(d.find(printing, "text"), pdf)
    d.keys("Return")
    d.wait_for(lambda: not d.alive_showing(printing), 15, what="the print dialog to close")
    d.wait_for(lambda: pdf_complete(pdf), 30, what=f"{pdf} written")
    return pdf_text(pdf)


def print_to_pdf(s, document, pdf, conditions=None):
    """The print dialog from the main window's tool bar: a document chosen, its conditions set,
    the preview printed to a PDF file through the print dialog. Returns the PDF's text."""
    printing_button = s.T("Печать", "tfrmmain.btprn.caption")
    d.press(d.find(s.main, "push button", printing_button))
    choice = d.find_window(s.app, s.T("Печать", "tfrmprn.caption"), "dialog")
    d.click(d.find(choice, "radio button", s.T(document)))
    if conditions:
        conditions(choice)
    before = {w.path for w in d.windows(s.app)}

    def preview_or_purposes():
        fresh = [w for w in d.windows(s.app) if w.path not in before]
        return (next((w for w in fresh if d.find_all(w, "push button", printing_button)), None)
                or next((w for w in fresh if d.find_all(w, "check box")), None))

    d.press(d.find(choice, "push button", s.T("Просмотр")))
    # Some documents ask first which payment purposes to show: all of them.
    preview = d.wait_for(preview_or_purposes, 15, what="the preview")
    if not d.find_all(preview, "push button", printing_button):
        s.step("all payment purposes chosen")
        check_box_set(d.find(preview, "check box", s.T("установить/убрать все флажки")), True)
        d.answer(preview, d.find(preview, "push button", re.compile("^Ok$|^OK$")).name)
        preview = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.path not in before
                                           and d.find_all(w, "push button", printing_button)), None), 15,
                             what="the preview")
    text = print_preview_to_pdf(s, preview, pdf, before)
    for w in (preview, choice):
        if d.alive_showing(w):
            d.close_window(s.proc.pid, w)
    return text
