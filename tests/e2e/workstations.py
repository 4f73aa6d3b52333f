"""Two workstations on one server: the front desk and the cashier's PC, each a machine of its own
(its program folder with vlbrk.cfg naming the server, its home with the password file, its
settings and its register), on a throwaway PostgreSQL server started for the run. A repair taken
in at the front desk shows at the cashier's after "Перечитать"; both edit it, and the one who
stores second gets the conflict dialog and keeps its own; the cashier takes the payment with a
receipt on its register; the maintenance that needs the database alone is refused while both are
connected; the server restarts under both while each has a row typed and not stored, and each
keeps its row on screen and stores it once the server is back. The database is read on the
server with psql."""
from decimal import Decimal

import drive as d
import fiscal
import steps
from harness import main
from steps import field, open_settings, settings_page

CLIENT, TEL = "Сидоров Олег", "+7 900 555-01-02"
MODEL = "Redmi Note 9"
WORK, PRICE = "Замена разъёма", 1800


def books(s):
    s.step("the front desk fills the books: a device type, a maker, a unit, a client and a priced work")
    steps.fill_books(s, [("Тип устройств...", "Тип устройств", [["Телефон"]]),
                         ("Изготовитель...", "Изготовитель", [["Xiaomi"]]),
                         ("Ед. измерения...", "Ед. измерения", [["шт.", "796"]])])
    book = steps.open_book(s, "Клиенты...", s.T("Справочник: <Клиенты>"))
    steps.type_rows(s, book, [[CLIENT, TEL]])
    d.answer(book, "OK")
    book = steps.open_book(s, "Работы...", s.T("Справочник: <Работы>"))
    steps.add_book_item(s, book, [WORK, s.amount(PRICE, group=False)])
    steps.close_book(s, book)
    s.equal(s.db.rows("SELECT Nm, Tel FROM Clnt"), [[CLIENT, TEL]], "the client stored on the server")
    s.equal([Decimal(r[0]) for r in s.db.rows("SELECT WrkPrc FROM Wrk")], [Decimal(PRICE)], "the work's price on the server")


def intake(s):
    s.step("the front desk takes the device in, with the work")
    steps.page(s, "Список")
    steps.take_in(s, CLIENT, ("Сидо", "Теле", "Xia"), "Телефон", "Xiaomi", MODEL)
    steps.add_work(s, WORK)
    steps.card_ok(s, MODEL)
    rows = s.db.rows("SELECT N, DvcNm FROM Dvc")
    s.equal([r[1] for r in rows], [MODEL], "the repair stored on the server")
    return rows[0][0] if rows else ""


def front(ws):
    """The workstation's turn: its main window active on its own screen, where the keys go."""
    d.raise_window(ws.main)
    d.activate(ws.main)


def message(ws, timeout=15):
    """The message box the workstation shows (over a window of its own that is a dialog too)."""
    box = d.find_window(ws.app, None, "alert", timeout)
    return {"window": box, "texts": d.labels(box)}


def listed(ws, text):
    return any(text in row for row in d.read_table(steps.repair_list(ws))[1])


def shows_after_reload(s, b):
    s.step("the cashier's list shows the repair after \"Перечитать\"")
    front(b)
    steps.page(b, "Список")
    d.press(d.find(b.main, "push button", b.T("Перечитать", "tfrmmain.btrefresh.caption")))
    d.wait_for(lambda: listed(b, MODEL), 15, what=f"the repair {MODEL!r} in the cashier's list after the reload")


def dialogs(ws):
    return [w for w in d.windows(ws.app) if w.getRoleName() in ("alert", "dialog")]


def serial_typed(ws, serial):
    _, device = steps.card_panels(ws)
    d.type_into(d.find(device, "text", ws.T("Сер. №:")), serial)
    d.keys("Tab")


def conflict(s, b):
    T = b.T
    s.step("both open the repair; the front desk stores a serial number first")
    front(s)
    steps.open_repair(s, MODEL)
    front(b)
    steps.open_repair(b, MODEL)
    front(s)
    serial_typed(s, "SN-DESK")
    d.press(d.find(s.main, "push button", "OK"))
    # Nobody stored the repair meanwhile: OK closes the card without a question.
    shown = d.wait_for(lambda: dialogs(s) or (listed(s, MODEL) and "list"), 15, what="the front desk's card to close")
    if shown != "list":
        s.check(False, f"the front desk, first to store, was asked: {[(w.name, d.labels(w)) for w in shown]}")
        d.answer(shown[0], d.find_all(shown[0], "push button")[0].name)
        d.wait_for(lambda: listed(s, MODEL), 15, what="the front desk's list")
    s.equal(s.db.rows("SELECT SN FROM Dvc"), [["SN-DESK"]], "the front desk's serial number on the server")

    s.step("the cashier stores its own serial number second: the conflict dialog, its own kept")
    front(b)
    serial_typed(b, "SN-CASH")
    d.press(d.find(b.main, "push button", "OK"))
    dialog = d.find_window(b.app, T("Конфликт данных"), "dialog", 15)
    s.check(T("Данные были изменены другим пользователем") in d.labels(dialog),
            f"the dialog says another user changed the data: {d.labels(dialog)}")
    ok = d.find(dialog, "push button", "OK")
    s.check(not d.enabled(ok), "OK waits for a choice")
    d.click(d.find(dialog, "radio button", T("Сохранить мои изменения и удалить чужие")))
    d.wait_for(lambda: d.enabled(ok), 5, what="OK enabled once a choice is made")
    d.answer(dialog, "OK")
    d.wait_for(lambda: listed(b, MODEL), 15, what="the cashier's card stored and closed")
    d.wait_for(lambda: s.db.rows("SELECT SN FROM Dvc") == [["SN-CASH"]], 10, what="the cashier's serial number stored")


def register_on(b):
    T = b.T
    b.step("the cashier's workstation uses its fiscal register; the default unit and the register's unit of it")
    front(b)
    cfg = open_settings(b)
    settings_page(b, cfg, "Разное")
    steps.pick_in_lookup(b, field(b, cfg, "Ед. изм. по умолчанию:"), "шт", "шт.")
    steps.register_in_use(b, cfg, "Петрова Анна", "шт.", T("штука"))
    d.answer(cfg, "OK")


def payment(s, b):
    T = b.T
    register_on(b)
    s.step("the cashier takes the payment with a receipt on its register")
    steps.open_repair(b, MODEL)
    steps.card_page(b, "Деньги")
    d.press(d.find(b.main, "push button", T("Провести по кассе...")))
    cash = d.find_window(b.app, T("Провести по кассе"))
    s.equal(d.text_of(d.find(cash, "text", T("Сумма:"))), b.amount(PRICE), "the amount to pay at the cashier's")
    d.press(d.find(cash, "push button", T("С чеком ФР")))
    receipt = d.find_window(b.app, T("Печать чека на ФР"))
    d.press(d.find(receipt, "push button", steps.starting(T("Наличными"))))
    d.wait_for(lambda: not d.alive_showing(receipt) and not d.alive_showing(cash), 20, what="the receipt printed")
    closed = fiscal.receipts(b.config_dir)
    s.equal([(r["total"], [p[1] for p in r["payments"]]) for r in closed], [(PRICE, [PRICE])],
            "the receipt closed on the cashier's register: its total and its cash payment")
    s.equal(fiscal.receipts(s.config_dir), [], "no receipt on the front desk's register")
    d.wait_for(lambda: s.db.rows("SELECT Amt FROM Csh"), 10, what="the money row stored on the server")
    rows = s.db.rows("SELECT Amt, Nts FROM Csh")
    s.equal([Decimal(r[0]) for r in rows], [Decimal(PRICE)], "the money row on the server")
    number = fiscal.state(b.config_dir)["lastReceiptNumber"]
    s.check(rows and rows[0][1].endswith(f"{T('Чек ФР №')} {number}"), f"the money row names the receipt {number}: {rows}")
    steps.card_ok(b, MODEL)


def maintenance_refused(s):
    T = s.T
    s.step("the optimisation, which needs the database alone, is refused while both are connected")
    front(s)
    s.check(len(s.db.sessions()) >= 2, f"both workstations connected to the server: {s.db.sessions()}")
    cfg = open_settings(s)
    settings_page(s, cfg, "Обслуживание БД")
    d.press(d.find(cfg, "push button", T("Выполнить оптимизацию БД")))
    box = message(s)
    s.check(T("Необходим монопольный доступ к БД. Закройте все другие запущенные копии программы и повторите попытку.")
            in box["texts"], f"the refusal names the other copies: {box['texts']}")
    d.answer(box, "OK")
    d.answer(cfg, "OK")


def row_typed(ws, menu, name, rows):
    """A book opened and a row typed into it, not stored."""
    front(ws)
    book = steps.open_book(ws, menu, ws.T(f"Справочник: <{name}>"))
    steps.type_rows(ws, book, rows, store=False)
    return book


def stored_after_restart(s, ws, book, typed, stored):
    """Enter on the typed row: the lost connection told, the row kept; Enter again stores it."""
    T = ws.T
    table = d.find(book, "table")
    d.raise_window(book)
    d.activate(book)
    d.keys("Return")
    box = message(ws, 30)
    lost = T("Связь с сервером базы данных прервалась: сервер перезапущен или сеть недоступна. Введённое осталось на экране; "
             "когда сервер снова доступен, сохраните ещё раз — программа подключится к нему заново.")
    s.check(any(lost in t for t in box["texts"]), f"{ws.tag or 'the front desk'}: the lost connection told: {box['texts']}")
    d.answer(box, "OK")
    s.check(any(typed in row for row in d.read_table(table)[1]) or d.focused_text() == typed,
            f"the typed row kept on screen: {d.read_table(table)[1]}")
    s.equal(stored(), [], "nothing stored by the failed save")
    d.activate(book)
    d.keys("Return")
    d.wait_for(lambda: stored() == [[typed]], 15, what=f"{typed!r} stored on the second try")
    # Enter on a row with nothing left to store is the book's OK.
    if d.alive_showing(book):
        d.answer(book, "OK")


def restart_under_both(s, b):
    s.step("each has a row typed and not stored; the server restarts under both")
    desk = row_typed(s, "Клиенты...", "Клиенты", [["Клиент после перезапуска", "+7 900 000-00-99"]])
    cash = row_typed(b, "Ед. измерения...", "Ед. измерения", [["компл.", "839"]])
    s.step(s.server.restart())
    s.step("the front desk stores its client, the cashier its unit")
    stored_after_restart(s, s, desk, "Клиент после перезапуска",
                         lambda: [r for r in s.db.rows("SELECT Nm FROM Clnt") if r[0] == "Клиент после перезапуска"])
    stored_after_restart(s, b, cash, "компл.", lambda: [r for r in s.db.rows("SELECT Nm FROM Unt") if r[0] == "компл."])
    s.check(len(s.db.sessions()) >= 2, f"both workstations connected again: {s.db.sessions()}")


def run(s):
    s.start()
    b = s.workstation("b")
    b.start()
    books(s)
    intake(s)
    shows_after_reload(s, b)
    conflict(s, b)
    payment(s, b)
    maintenance_refused(s)
    restart_under_both(s, b)
    b.close_main_window()
    s.close_main_window()
    s.equal(s.db.sessions(), [], "no workstation left connected")


if __name__ == "__main__":
    main(run, server=True)
