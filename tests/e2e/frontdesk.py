"""The front desk's day: the books filled in; mail, the Ready status's message and the register
set in the settings window; a device taken in with a work from the book and one priced by hand;
Ready set and its mail arriving at a local relay; the payment with a receipt on the emulated
register; the device issued and its act printed; the program closed by its title bar and started
again, the issue and the warranty still there."""
import datetime
import os
import re
import subprocess
import time
import unicodedata

import drive as d
import fiscal
from admin import check_box_set, field, open_settings, settings_page
from harness import main, strip_amp
from mailrelay import Relay
from mailrelay import text_of as mail_text


def open_book(s, menu_item, title):
    d.choose_from_menu_button(d.find(s.main, "push button", s.T("Справочники", "tfrmmain.tbhb.caption")), s.T(menu_item))
    return d.find_window(s.app, title)


def type_rows(s, book, rows):
    """Types rows into a book's grid as a user does: the first row after "Add", cells and
    further rows with Tab, the last row stored with Enter."""
    d.press(d.find(book, "push button", s.T("Добавить запись")))
    table = d.find(book, "table")
    d.wait_for(lambda: table.getState().contains(d.pyatspi.STATE_FOCUSED), 5, what="the grid to take the focus")
    for i, row in enumerate(rows):
        for j, value in enumerate(row):
            d.type_keys(value)
            if j < len(row) - 1 or i < len(rows) - 1:
                d.keys("Tab")
    d.keys("Return")
    return table


def close_book(s, book):
    """The title bar's close; should the book stay, the user tries Escape."""
    desc = d.describe(book)
    if not d.title_bar_close(s.proc.pid, book, lambda: not d.alive_showing(book)):
        s.expect(False, f"{desc} stayed open after the title bar's close")
        d.keys("Escape", window=book)
        d.wait_for(lambda: not d.alive_showing(book), 5, what=f"{desc} to close on Escape")


def pick_in_lookup(s, field, typed):
    """Types the start of a value into a lookup field and takes the list's first match with Enter."""
    d.type_into(field, typed)
    d.wait_for(lambda: popup_matches(s), 5, what=f"the matches listed under {field.name!r}")
    time.sleep(0.3)
    d.keys("Return")


def lookup_text(s, panel, label):
    return d.find(panel, "text", s.T(label))


def shown_date(date):
    """The ways a date may be written in the session's short form."""
    return {date.strftime(f) for f in ("%d.%m.%Y", "%d.%m.%y", "%m/%d/%Y", "%-m/%-d/%Y", "%-m/%-d/%y")}


def popup_matches(s):
    """Whether a lookup's list of matches is up with at least one row."""
    for w in d.windows(s.app):
        if w.name == "PopUp":
            for view in d.find_all(w, re.compile("^(table|list|tree table)$")):
                if view.queryTable().nRows > 0:
                    return True
    return False


def add_status(s, card, status):
    """Adds a status on the card's "Other" page as the user does: "Add status", the first letters
    typed into the new row's cell, which completes them, and Enter to take the match and store
    the row."""
    d.click(d.find(card, "page tab", s.T("Разное")))
    statuses = d.find(card, "table", pred=lambda t: s.T("Статус") in d.read_table(t)[0])
    before = len(d.read_table(statuses)[1])
    d.press(d.find(card, "push button", s.T("Добавить статус")))
    d.wait_for(lambda: len(d.read_table(statuses)[1]) == before + 1, 5, what="a new row in the statuses")
    col = d.read_table(statuses)[0].index(s.T("Статус"))
    d.wait_for(lambda: "focused" in d.states(d.cell(statuses, before, col)), 5, what="the new row's status cell current")
    time.sleep(0.2)
    d.type_keys(status[:4])
    time.sleep(0.5)
    d.keys("Return")
    d.wait_for(lambda: any(r[col] == status for r in d.read_table(statuses)[1]), 5,
               what=f"{status!r} in the new row (shown: {d.read_table(statuses)[1]})")
    return statuses


def settings(s, relay):
    """Mail through the local relay, the Ready status's message and the register, set in the
    settings window."""
    T = s.T
    s.step("the settings window: mail through the local relay, the Ready status's message, the register")
    cfg = open_settings(s)
    settings_page(s, cfg, "Уведомления")
    check_box_set(d.find(cfg, "check box", T("Включить уведомления о смене статуса")), True)
    d.type_into(field(s, cfg, "SMTP сервер:"), relay.host)
    d.type_into(field(s, cfg, "Порт:"), str(relay.port))
    d.type_into(field(s, cfg, "Адрес отпр.:"), "desk@example.test")
    pick_in_lookup(s, field(s, cfg, "Статус:"), T("Готово")[:3])
    d.wait_for(lambda: d.text_of(field(s, cfg, "Статус:")) == T("Готово"), 5, what="the Ready status chosen")
    check_box_set(d.find(cfg, "check box", T("Уведомлять об этом статусе")), True)
    d.type_into(field(s, cfg, "Кому:"), "[ClntEml]")
    d.type_into(field(s, cfg, "Тема:"), "[Brnd] [Mdl]: [StsNm]")
    d.type_into(field(s, cfg, "Текст:"), "[ClntNm], [DvcTp] [Brnd] [Mdl] [DvcSn]: [StsNm]")
    settings_page(s, cfg, "Разное")
    pick_in_lookup(s, field(s, cfg, "Ед. изм. по умолчанию:"), "шт")
    settings_page(s, cfg, "Фискальный регистратор")
    check_box_set(d.find(cfg, "check box", T("Использовать фискальный регистратор")), True)
    d.type_into(field(s, cfg, "ФИО кассира:"), "Петрова Анна")
    # The register's unit of the workshop's unit, chosen in its row of the units grid.
    units = d.find(cfg, "table", pred=lambda t: T("Ед.изм. в чеке ФР") in d.read_table(t)[0])
    hdr, rows = d.read_table(units)
    d.click(d.cell(units, [r[hdr.index(T("Ед.изм. в Velbrosket"))] for r in rows].index("шт."), hdr.index(T("Ед.изм. в чеке ФР"))))
    d.keys("F2")
    d.type_keys(T("штука")[:3])
    time.sleep(0.5)
    d.keys("Return")
    d.wait_for(lambda: T("штука") in [r[hdr.index(T("Ед.изм. в чеке ФР"))] for r in d.read_table(units)[1]], 5,
               what=f"the register's unit chosen (shown: {d.read_table(units)[1]})")
    d.answer(cfg, "OK")
    s.equal(s.sql("SELECT NtfEnbl, NtfToEmlTmpl, NtfSbjTmpl FROM DvcSts WHERE StsID = 5"),
            [["1", "[ClntEml]", "[Brnd] [Mdl]: [StsNm]"]], "the Ready status's message stored")
    s.check(s.sql("SELECT FRUntID FROM Unt") != [[""]], "the register's unit of the unit stored")


def run(s):
    with Relay() as relay:
        day(s, relay)


def day(s, relay):
    T = s.T
    main_window = s.start()
    amount = s.amount

    s.step("device types, makers and units: rows typed with Tab between them")
    for menu, title, rows in (("Тип устройств...", T("Справочник: <Тип устройств>"), [["Ноутбук"], ["Телефон"]]),
                              ("Изготовитель...", T("Справочник: <Изготовитель>"), [["Lenovo"], ["Samsung"]]),
                              ("Ед. измерения...", T("Справочник: <Ед. измерения>"), [["шт.", "796"]])):
        book = open_book(s, menu, title)
        table = type_rows(s, book, rows)
        d.wait_for(lambda: len(d.read_table(table)[1]) >= 1, 5, what="rows in the book")
        shown = [r[0] for r in d.read_table(table)[1]]
        s.expect(sorted(shown) == sorted(r[0] for r in rows), f"{title} shows {shown}, typed {rows}")
        d.answer(book, "OK")
    # Text columns compare with the program's own collation, which the shell lacks: filtered here.
    types = {r[0] for r in s.sql("SELECT DvcTpNm FROM DvcTp")}
    s.expect({"Ноутбук", "Телефон"} <= types, f"both device types typed are stored: {sorted(types)}")
    makers = {r[0] for r in s.sql("SELECT BrndNm FROM Brnd")}
    s.expect({"Lenovo", "Samsung"} <= makers, f"both makers typed are stored: {sorted(makers)}")
    s.equal(s.sql("SELECT Nm, Code FROM Unt"), [["шт.", "796"]], "the unit typed is stored")

    settings(s, relay)

    s.step("a client in the clients book")
    book = open_book(s, "Клиенты...", T("Справочник: <Клиенты>"))
    table = type_rows(s, book, [["Иванов Пётр", "+7 900 123-45-67", "client@example.test"]])
    d.wait_for(lambda: d.read_table(table)[1] and d.read_table(table)[1][0][0], 5, what="the client's row")
    d.answer(book, "OK")
    s.equal(s.sql("SELECT Nm, Tel, Eml FROM Clnt"), [["Иванов Пётр", "+7 900 123-45-67", "client@example.test"]],
            "the client stored")

    s.step("a work with its price in the works book")
    book = open_book(s, "Работы...", T("Справочник: <Работы>"))
    d.press(d.find(book, "push button", T("Добавить элемент в текущую папку")))
    table = d.find(book, "table")
    d.type_keys("Замена экрана")
    d.keys("Tab")
    d.type_keys(amount("1500"))
    d.keys("Return")
    d.wait_for(lambda: any(r[1] == "Замена экрана" for r in d.read_table(table)[1]), 5, what="the work in the book")
    row = next(r for r in d.read_table(table)[1] if r[1] == "Замена экрана")
    s.equal(row[2], amount("1500", decimals=0), "the work's price in the book")
    close_book(s, book)
    s.equal([float(r[1]) for r in s.sql("SELECT WrkNm, WrkPrc FROM Wrk") if r[0] == "Замена экрана"], [1500.0],
            "the work's price stored")

    s.step("take a device in")
    d.press(d.find(main_window, "push button", T("Добавить", "tfrmmain.tbadd.caption")))
    client = d.find(main_window, "panel", T("Клиент"))
    device = d.find(main_window, "panel", T("Устройство"))
    pick_in_lookup(s, lookup_text(s, client, "Наим./ФИО:"), "Иванов")
    d.wait_for(lambda: d.text_of(lookup_text(s, client, "Телефон:")) == "+7 900 123-45-67", 5,
               what="the client's phone filled in from the book")
    pick_in_lookup(s, lookup_text(s, device, "Тип:"), "Теле")
    pick_in_lookup(s, lookup_text(s, device, "Изготовитель:"), "Sams")
    d.type_into(lookup_text(s, device, "Модель:"), "Galaxy A52")
    d.keys("Tab")
    d.type_into(d.find(device, "text", T("Сер. №:")), "SN-0001")
    d.keys("Tab")
    d.type_into(d.find(main_window, "spin button", T("Гарантия")), "30")
    d.keys("Tab")
    pick_in_lookup(s, d.find(main_window, None, T("Единица гарантии"), pred=lambda a: a.getRoleName() in ("text", "combo box")),
                   T("дней")[:3])
    s.equal(d.text_of(lookup_text(s, device, "Тип:")), "Телефон", "the device type picked")
    s.equal(d.text_of(lookup_text(s, device, "Изготовитель:")), "Samsung", "the maker picked")

    s.step("the work from the book: its price arrives, the amount and the totals follow")
    d.click(d.find(main_window, "page tab", T("Работы")))
    works = d.find(main_window, "table", T("Работы"))
    d.press(d.find(main_window, "push button", T("Добавить работу")))
    ask = d.message_box(s.app)
    d.answer(ask, s.yes)
    book = d.find_window(s.app, T("Справочник: <Работы>"))
    d.wait_for(lambda: any(r[1] == "Замена экрана" for r in d.read_table(d.find(book, "table"))[1]), 5,
               what="the work listed in the book")
    d.answer(book, "OK")
    d.wait_for(lambda: d.read_table(works)[1], 5, what="a row in the card's works")
    hdr, rows = d.read_table(works)
    col = {h: i for i, h in enumerate(hdr)}
    s.equal(len(rows), 1, "rows in the card's works")
    s.equal(rows[0][col[T("Наименование")]], "Замена экрана", "the work's name in the card")
    s.expect(rows[0][col[T("Цена")]] == amount("1500"), f"the price from the book: {rows[0][col[T('Цена')]]!r}, "
             f"expected {amount('1500')!r}")
    s.expect(rows[0][col[T("Сумма")]] == amount("1500"), f"the work's amount: {rows[0][col[T('Сумма')]]!r}, "
             f"expected {amount('1500')!r}")

    s.step("a second work, its price typed by hand")
    d.press(d.find(main_window, "push button", T("Добавить работу")))
    book = d.find_window(s.app, T("Справочник: <Работы>"))
    d.press(d.find(book, "push button", T("Добавить элемент в текущую папку")))
    d.type_keys("Диагностика")
    d.keys("Return")
    d.wait_for(lambda: any(r[1] == "Диагностика" for r in d.read_table(d.find(book, "table"))[1]), 5,
               what="the new work in the book")
    d.answer(book, "OK")
    d.wait_for(lambda: len(d.read_table(works)[1]) == 2, 5, what="the second row in the card's works")
    hdr, rows = d.read_table(works)
    r = next(i for i, row in enumerate(rows) if row[col[T("Наименование")]] == "Диагностика")
    d.click(d.cell(works, r, col[T("Цена")]))
    d.type_keys(amount("1250.50"))
    d.keys("Return")
    d.wait_for(lambda: d.read_table(works)[1][r][col[T("Сумма")]] == amount("1250.50"), 5,
               what=f"the typed price's amount {amount('1250.50')!r} (shown: {d.read_table(works)[1][r]})")
    total = d.find(main_window, "label", T("Итого"))
    d.wait_for(lambda: amount("2750.50") in (total.description or ""), 5,
               what=f"the totals to show {amount('2750.50')} (shown: {total.description!r})")

    s.step("store the repair")
    d.press(d.find(main_window, "push button", "OK"))
    d.wait_for(lambda: any("Galaxy A52" in row for row in d.read_table(d.find(main_window, "table", timeout=1))[1]), 10,
               what="the repair in the list after OK")
    stored = s.sql("SELECT w.WrkNm, dw.Prc, dw.Qnt FROM DvcWrk dw JOIN Wrk w ON w.WrkID = dw.Wrk")
    s.equal(sorted((n, float(p), float(q)) for n, p, q in stored), [("Диагностика", 1250.5, 1.0), ("Замена экрана", 1500.0, 1.0)],
            "the works stored")

    s.step("Ready set on the card: its message shown, sent, and arrived at the relay")
    listed = d.find(main_window, "table")
    d.double_click(d.cell(listed, 0, 3))
    add_status(s, main_window, T("Готово"))
    note = d.find_window(s.app, T("Уведомление"), "dialog")
    shown = {label: d.text_of(d.find(note, "text", strip_amp(T(label)))) for label in ("&Адрес получателя:", "&Тема:")}
    s.equal(shown, {"&Адрес получателя:": "client@example.test", "&Тема:": f"Samsung Galaxy A52: {T('Готово')}"},
            "the message shown before it goes")
    d.answer(note, "OK")
    mail = d.wait_for(relay.received, 30, what="the message at the relay")[0]
    s.equal(mail["to"], ["client@example.test"], "the message's recipient")
    s.equal(mail["from"], "desk@example.test", "the message's sender")
    s.equal(str(mail["message"]["Subject"]), f"Samsung Galaxy A52: {T('Готово')}", "the message's subject")
    body = mail_text(mail["message"])
    s.expect(f"Иванов Пётр, Телефон Samsung Galaxy A52 SN-0001: {T('Готово')}" in body,
             f"the message's text names the client, the device and the status: {body!r}")
    d.wait_for(lambda: s.sql("SELECT Sts FROM Ntf") == [["2"]], 10, what="the notification stored as sent")
    # The card's own page of that name, beside "Other" (the main window has one too).
    d.click(next(t for t in d.find_all(main_window, "page tab", T("Уведомления"))
                 if any(c.name == T("Разное") for c in d.children(t.parent))))
    sent = d.find(main_window, "table", T("Уведомления"))
    d.wait_for(lambda: [r for r in d.read_table(sent)[1] if T("Отправлено") in r], 10,
               what=f"the message listed as sent on the card (shown: {d.read_table(sent)[1]})")

    s.step("the payment through the cash posting, with a receipt on the register")
    d.click(d.find(main_window, "page tab", T("Деньги")))
    d.press(d.find(main_window, "push button", T("Провести по кассе...")))
    cash = d.find_window(s.app, T("Провести по кассе"))
    received = d.find(cash, "spin button", T("Получено:"))
    s.expect(d.text_of(received) == amount("2750.50"), f"the amount offered to receive: {d.text_of(received)!r}")
    to_pay = d.text_of(d.find(cash, "text", T("Сумма:")))
    s.expect(to_pay == amount("2750.50"), f"the amount to pay reads as money: {to_pay!r}")
    with_receipt = d.find(cash, "push button", T("С чеком ФР"))
    s.expect("is default" in d.states(with_receipt), "Enter takes the receipt once the register is in use")
    d.press(with_receipt)
    receipt = d.find_window(s.app, T("Печать чека на ФР"))
    d.press(d.find(receipt, "push button", re.compile("^" + re.escape(T("Наличными")))))
    d.wait_for(lambda: not d.alive_showing(receipt) and not d.alive_showing(cash), 20, what="the receipt printed")
    closed = fiscal.receipts(s.config_dir)
    s.equal(len(closed), 1, "receipts closed on the register")
    s.equal(closed[0]["total"], 2750.5, "the receipt's total")
    s.equal([p[1] for p in closed[0]["payments"]], [2750.5], "the receipt's payments")
    s.equal(sorted((p[0], p[3]) for p in closed[0]["positions"]), [("Диагностика", 1250.5), ("Замена экрана", 1500.0)],
            "the receipt's positions")
    d.wait_for(lambda: s.sql("SELECT Amt FROM Csh"), 10, what="the money row stored")
    rows = s.sql("SELECT Amt, Nts FROM Csh")
    s.equal([float(r[0]) for r in rows], [2750.5], "the money rows stored")
    number = fiscal.state(s.config_dir)["lastReceiptNumber"]
    s.expect(rows[0][1].endswith(f"{T('Наличными')}; {T('Чек ФР №')} {number}"),
             f"the money row names the receipt {number}: {rows[0][1]!r}")
    money = d.find(main_window, "table", pred=lambda t: T("Операция") in d.read_table(t)[0])
    d.wait_for(lambda: any(amount("2750.50") in r for r in d.read_table(money)[1]), 5,
               what=f"the money row on the card (shown: {d.read_table(money)[1]})")

    s.step("the device issued: the warranty starts today")
    add_status(s, main_window, T("Выданные"))
    today = datetime.date.today()
    start = d.find(main_window, None, T("с:"), pred=lambda a: a.getRoleName() in ("text", "date editor", "spin button"))
    d.wait_for(lambda: d.text_of(start) in shown_date(today), 5,
               what=f"the warranty's start on the card (shown: {d.text_of(start)!r})")
    d.press(d.find(main_window, "push button", "OK"))
    d.wait_for(lambda: any("Galaxy A52" in row for row in d.read_table(d.find(main_window, "table", timeout=1))[1]), 10,
               what="the list after OK")
    end = today + datetime.timedelta(days=30)
    stored = s.sql("SELECT LSts, date(WrntBgn), date(WrntEnd) FROM Dvc")
    s.equal(stored, [["6", today.isoformat(), end.isoformat()]], "the issue and the warranty stored")

    s.step("the work act printed to PDF through the print dialog and read back")
    d.press(d.find(main_window, "push button", T("Печать", "tfrmmain.btprn.caption")))
    choice = d.find_window(s.app, T("Печать", "tfrmprn.caption"), "dialog")
    act = T("2. Акт выполненных работ")
    d.click(d.find(choice, "radio button", act))
    d.press(d.find(choice, "push button", T("Просмотр")))
    preview = d.find_window(s.app, act)
    d.press(d.find(preview, "push button", T("Печать", "tfrmmain.btprn.caption")))
    printing = d.wait_for(lambda: next((w for w in d.windows(s.app) if w not in (choice, preview) and w.getRoleName() == "dialog"
                                        and d.find_all(w, "push button", re.compile(r"\.\.\.$"))), None), 15,
                          what="the print dialog")
    pdf = os.path.join(s.work, "act.pdf")
    target = d.find(printing, "text")
    d.type_into(target, pdf)
    d.keys("Return")
    d.wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 15, what="the PDF written")
    time.sleep(0.5)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    flat = " ".join(unicodedata.normalize("NFKC", text).split())  # "ﬁ" as the two letters
    for what in ("Иванов Пётр", "Galaxy A52", "SN-0001", "Замена экрана", "Диагностика",
                 amount("1500"), amount("1250.50"), amount("2750.50")):
        s.expect(what in flat, f"the printed act shows {what!r}")
    words = {"ru": "Две тысячи семьсот пятьдесят рублей 50 копеек", "en": "Two thousand seven hundred fifty dollars 50 US cents"}
    s.expect(words[s.lang] in flat, f"the printed act's amount in words {words[s.lang]!r}")
    warranty = f"с {today:%d.%m.%Y} по {end:%d.%m.%Y}"
    s.expect(warranty in flat, f"the printed act's warranty {warranty!r}")
    for w in (preview, choice):
        if d.alive_showing(w):
            d.close_window(s.proc.pid, w)

    s.step("close by the title bar and start again")
    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")
    s.check(not os.path.exists(os.path.join(s.folder, "vlbrk.mdb-wal")), "a -wal file is left after the program ended")
    main_window = s.start()
    listed = d.find(main_window, "table")
    d.wait_for(lambda: d.read_table(listed)[1], 10, what="the repair in the list after the restart")
    hdr, rows = d.read_table(listed)
    s.check(any("Galaxy A52" in row for row in rows), f"the repair listed after the restart: {rows}")
    s.check(any(T("Выданные") in row for row in rows), f"the repair listed as issued after the restart: {rows}")
    d.double_click(d.cell(listed, 0, 3))
    start = d.find(main_window, None, T("с:"), pred=lambda a: a.getRoleName() in ("text", "date editor", "spin button"))
    d.wait_for(lambda: d.text_of(start) in shown_date(today), 5,
               what=f"the warranty's start on the card after the restart (shown: {d.text_of(start)!r})")
    s.equal(s.sql("SELECT LSts, date(WrntBgn), date(WrntEnd) FROM Dvc"), [["6", today.isoformat(), end.isoformat()]],
            "the issue and the warranty after the restart")
    d.press(d.find(main_window, "push button", T("Отмена", "tfrmmain.btcancel.caption")))
    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")
    s.check(not os.path.exists(os.path.join(s.folder, "vlbrk.mdb-wal")), "a -wal file is left after the second run")


if __name__ == "__main__":
    main(run)
