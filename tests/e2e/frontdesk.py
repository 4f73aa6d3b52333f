"""The front desk's day: the books filled in; mail, the Ready status's message and the register
set in the settings window; a client with discounts on works and on parts; goods received into
the warehouse; a device taken in with its complect, its reported fault and a typical damage from its book, two works (one from
the book twice at the client's discount, one priced by hand at a discount of its own) and a
material three times; every amount checked on the card, in the database, on the printed acts
and on the register's receipt; the intake act's and the work act's number and date; Ready set
and its mail arriving at a local relay; the payment with a receipt on the emulated register;
the device issued; the program closed by its title bar and started again, all of it still
there."""
import datetime
import os
from decimal import ROUND_HALF_EVEN, Decimal

import drive as d
import fiscal
import steps
from harness import main, strip_amp
from mailrelay import Relay
from mailrelay import text_of as mail_text
from steps import check_box_set, field, lookup_text, open_settings, pick_in_lookup, popup_choice, settings_page

CLIENT = {"name": "Иванов Пётр", "tel": "+7 900 123-45-67", "mail": "client@example.test", "parts": 5, "works": 10}
SCREEN, DIAGNOSIS, FILM = "Замена экрана", "Диагностика", "Плёнка защитная"
# The lines of the repair: name -> (price, quantity, discount %). The screen comes from the book
# at the client's works discount; the diagnosis is added after the card's works discount was
# changed, so it has a discount of its own; the film at the client's parts discount.
OWN_DISCOUNT = 20
LINES = {SCREEN: ("1500", 2, CLIENT["works"]), DIAGNOSIS: ("1250.50", 1, OWN_DISCOUNT), FILM: ("350", 3, CLIENT["parts"])}
FILM_RECEIVED, FILM_PURCHASE = 10, "120"
COMPLECT = ["Зарядное устройство", "Чехол"]
FAULT = "Не включается, разбит экран"
# A typical damage from its book, added under the fault typed at intake.
DAMAGE = "Следы влаги"
DECLARED = f"{FAULT}\n{DAMAGE}"
WORDS = {"ru": "Четыре тысячи шестьсот девяносто семь рублей 90 копеек",
         "en": "Four thousand six hundred ninety seven dollars 90 US cents"}


def line_amount(price, quantity, discount):
    """A line's amount as the workshop counts it: price × quantity less the discount rounded to
    the cent (half to even)."""
    gross = Decimal(price) * quantity
    return gross - (gross * discount / 100).quantize(Decimal("0.01"), ROUND_HALF_EVEN)


AMOUNTS = {name: line_amount(*line) for name, line in LINES.items()}
TOTAL = sum(AMOUNTS.values())
WORKS_TOTAL = AMOUNTS[SCREEN] + AMOUNTS[DIAGNOSIS]


def books(s):
    s.step("device types, makers, units and complect parts: rows typed with Tab between them")
    steps.fill_books(s, [("Тип устройств...", "Тип устройств", [["Ноутбук"], ["Телефон"]]),
                         ("Изготовитель...", "Изготовитель", [["Lenovo"], ["Samsung"]]),
                         ("Ед. измерения...", "Ед. измерения", [["шт.", "796"]]),
                         ("Детали комплекта...", "Детали комплекта", [[c] for c in COMPLECT]),
                         ("Типовые неисправности...", "Типовые неисправности", [[DAMAGE]])])
    # Text columns are compared here, not in SQL (see database.py).
    types = {r[0] for r in s.db.rows("SELECT DvcTpNm FROM DvcTp")}
    s.check({"Ноутбук", "Телефон"} <= types, f"both device types typed are stored: {sorted(types)}")
    makers = {r[0] for r in s.db.rows("SELECT BrndNm FROM Brnd")}
    s.check({"Lenovo", "Samsung"} <= makers, f"both makers typed are stored: {sorted(makers)}")
    s.equal(s.db.rows("SELECT Nm, Code FROM Unt"), [["шт.", "796"]], "the unit typed is stored")
    s.equal(sorted(r[0] for r in s.db.rows("SELECT CmplNm FROM Cmpl")), sorted(COMPLECT), "the complect parts stored")
    s.equal([r[0] for r in s.db.rows("SELECT DmgNm FROM Dmg")], [DAMAGE], "the typical damage stored")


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
    pick_in_lookup(s, field(s, cfg, "Статус:"), T("Готово")[:3], T("Готово"))
    check_box_set(d.find(cfg, "check box", T("Уведомлять об этом статусе")), True)
    d.type_into(field(s, cfg, "Кому:"), "[ClntEml]")
    d.type_into(field(s, cfg, "Тема:"), "[Brnd] [Mdl]: [StsNm]")
    d.type_into(field(s, cfg, "Текст:"), "[ClntNm], [DvcTp] [Brnd] [Mdl] [DvcSn]: [StsNm]")
    settings_page(s, cfg, "Разное")
    pick_in_lookup(s, field(s, cfg, "Ед. изм. по умолчанию:"), "шт", "шт.")
    steps.register_in_use(s, cfg, "Петрова Анна", "шт.", T("штука"))
    d.answer(cfg, "OK")
    ready = s.db.status_key(s.T("Готово"))
    s.equal(s.db.rows(f"SELECT NtfEnbl, NtfToEmlTmpl, NtfSbjTmpl FROM DvcSts WHERE StsID = {ready}"),
            [["1", "[ClntEml]", "[Brnd] [Mdl]: [StsNm]"]], "the Ready status's message stored")
    s.check(s.db.rows("SELECT FRUntID FROM Unt") != [[""]], "the register's unit of the unit stored")


def client_and_work(s):
    s.step("a client with discounts on parts and on works, in the clients book")
    c = CLIENT
    book = steps.open_book(s, "Клиенты...", s.T("Справочник: <Клиенты>"))
    steps.type_rows(s, book, [[c["name"], c["tel"], c["mail"], "", str(c["parts"]), str(c["works"])]])
    d.answer(book, "OK")
    s.equal(s.db.rows("SELECT Nm, Tel, Eml, TDsc, WDsc FROM Clnt"),
            [[c["name"], c["tel"], c["mail"], str(c["parts"]), str(c["works"])]], "the client stored")

    s.step("a work with its price in the works book")
    book = steps.open_book(s, "Работы...", s.T("Справочник: <Работы>"))
    table = steps.add_book_item(s, book, [SCREEN, s.amount(LINES[SCREEN][0], group=False)])
    r = steps.row_of(table, 1, SCREEN)
    s.equal(d.read_table(table)[1][r][2], s.amount(LINES[SCREEN][0]), "the work's price in the book, with its cents")
    steps.close_book(s, book)
    s.equal([float(r[1]) for r in s.db.rows("SELECT WrkNm, WrkPrc FROM Wrk") if r[0] == SCREEN], [1500.0],
            "the work's price stored")


def take_in(s):
    T = s.T
    s.step("take a device in: the client with its discounts, the device, its complect and its fault")
    steps.page(s, "Список")
    client, device = steps.new_card(s)
    pick_in_lookup(s, lookup_text(s, client, "Наим./ФИО:"), "Иванов", CLIENT["name"])
    d.wait_for(lambda: d.text_of(lookup_text(s, client, "Телефон:")) == CLIENT["tel"], 5,
               what="the client's phone filled in from the book")
    discounts = [d.text_of(d.find(client, "spin button", T(label))) for label in ("Скидка запч.(%):", "Скидка раб.(%):")]
    s.equal(discounts, [str(CLIENT["parts"]), str(CLIENT["works"])], "the client's discounts on the card")
    pick_in_lookup(s, lookup_text(s, device, "Тип:"), "Теле", "Телефон")
    pick_in_lookup(s, lookup_text(s, device, "Изготовитель:"), "Sams", "Samsung")
    d.type_into(lookup_text(s, device, "Модель:"), "Galaxy A52")
    d.keys("Tab")
    d.type_into(d.find(device, "text", T("Сер. №:")), "SN-0001")
    d.keys("Tab")
    d.type_into(d.find(s.main, "spin button", T("Гарантия")), "30")
    d.keys("Tab")
    pick_in_lookup(s, d.find(s.main, None, T("Единица гарантии"), pred=lambda a: a.getRoleName() in ("text", "combo box")),
                   T("дней")[:3], T("дней"))

    steps.card_page(s, "Разное")
    d.press(d.find(s.main, "push button", T("Добавить деталь комплекта")))
    picker = d.find_window(s.app, T("Добавить деталь комплекта"))
    choices = d.find(picker, "list")
    for item in COMPLECT:
        box = d.find(choices, "list item", item, into_opaque=True)
        d.click(box)
        d.keys("space")
        d.wait_for(lambda: "checked" in d.states(box), 5, what=f"{item} ticked")
    d.answer(picker, d.find(picker, "push button", pred=lambda b: b.name.lower() == "ok").name)
    complect = d.find(s.main, "list")
    d.wait_for(lambda: sorted(r[0] for r in d.read_table(complect)[1]) == sorted(COMPLECT), 5,
               what=f"the complect listed on the card (shows {d.read_table(complect)[1]})")
    declared = d.find(s.main, "text", T("Заявленная неисправность:"))
    d.type_into(declared, FAULT)
    # The first of the page's two pickers of typical damages is the declared one's.
    picker = d.find(s.main, "text", T("Добавить типовую неисправность"))
    d.type_into(picker, DAMAGE[:5])
    d.wait_for(lambda: (popup_choice(s) or [[]])[0][:1] == [[DAMAGE]], 10,
               what=f"the typical damages' popup on {DAMAGE!r} (shows {popup_choice(s)})")
    d.keys("Return")
    d.wait_for(lambda: d.text_of(declared) == DECLARED, 10,
               what=f"the typical damage added under the fault typed (shows {d.text_of(declared)!r})")


def works_and_material(s):
    T = s.T
    s.step("the work from the book twice, at the client's works discount")
    works, r = steps.add_work(s, SCREEN)
    name, price, quantity = (steps.column(s, works, h) for h in ("Наименование", "Цена", "Кол-во"))
    d.click(d.cell(works, r, quantity))
    steps.type_cell(works, str(LINES[SCREEN][1]))
    d.keys("Return")

    s.step("the card's works discount changed; a second work, priced by hand, takes it as its own")
    client, _ = steps.card_panels(s)
    d.type_into(d.find(client, "spin button", T("Скидка раб.(%):")), str(OWN_DISCOUNT))
    d.keys("Tab")
    works, r = steps.add_work(s, DIAGNOSIS, new_in_book=True)
    d.click(d.cell(works, r, price))
    steps.type_cell(works, s.amount(LINES[DIAGNOSIS][0], group=False))
    d.keys("Return")

    s.step("the material picked from stock three times, at the client's parts discount")
    steps.card_page(s, "Материалы")
    materials = d.find(s.main, "table", T("Материалы"))
    d.press(d.find(s.main, "push button", T("Добавить материал ...")))
    pick = d.find_window(s.app, T("Поиск материалов"))
    found = d.find(pick, "table", T("Результаты поиска"))
    r = steps.row_of(found, steps.column(s, found, "Наименование"), FILM)
    d.double_click(d.cell(found, r, steps.column(s, found, "Наименование")))  # takes the goods' price
    d.wait_for(lambda: d.text_of(d.find(pick, "spin button", T("Цена:"))) == s.amount(LINES[FILM][0]), 5,
               what="the goods' price taken")
    d.type_into(d.find(pick, "spin button", T("Количество:")), str(LINES[FILM][1]))
    d.answer(pick, "OK")
    steps.row_of(materials, steps.column(s, materials, "Наименование"), FILM)


def amounts_on_card(s):
    T = s.T
    s.step("the amounts on the card: each line, the totals")
    steps.card_page(s, "Работы")
    works = d.find(s.main, "table", T("Работы"))
    want = {n: (s.amount(LINES[n][0]), str(LINES[n][1]), str(LINES[n][2]), s.amount(AMOUNTS[n])) for n in (SCREEN, DIAGNOSIS)}

    def shown(grid, names):
        cols = [steps.column(s, grid, h) for h in ("Наименование", "Цена", "Кол-во", "Скидка (%)", "Сумма")]
        return {r[cols[0]]: tuple(r[c] for c in cols[1:]) for r in d.read_table(grid)[1] if r[cols[0]] in names}
    try:
        d.wait_for(lambda: shown(works, want) == want, 10, what="the works' lines")
    except TimeoutError:
        pass
    s.equal(shown(works, want), want, "the works' price, quantity, discount and amount on the card")
    steps.card_page(s, "Материалы")
    materials = d.find(s.main, "table", T("Материалы"))
    want = {FILM: (s.amount(LINES[FILM][0]), str(LINES[FILM][1]), str(LINES[FILM][2]), s.amount(AMOUNTS[FILM]))}
    s.equal(shown(materials, want), want, "the material's price, quantity, discount and amount on the card")
    totals = d.find(s.main, "label", T("Итого")).description or ""
    for what, value in (("works", WORKS_TOTAL), ("materials", AMOUNTS[FILM]), ("total", TOTAL)):
        s.check(s.amount(value) in totals, f"the totals show the {what}' {s.amount(value)}: {totals!r}")


def stored_lines(s):
    """name -> (price, quantity, discount) of the repair's works and materials in the database."""
    works = s.db.rows("SELECT w.WrkNm, dw.Prc, dw.Qnt, dw.Dsc FROM DvcWrk dw JOIN Wrk w ON w.WrkID = dw.Wrk")
    goods = s.db.rows("SELECT t.TMCNm, m.PrcOut, m.Qnt, m.Dsc FROM TMCMv m JOIN TMCDoc doc ON doc.TMCDocID = m.TMCDoc"
                      " JOIN TMC t ON t.TMCID = m.TMC WHERE doc.Dvc IS NOT NULL")
    return {n: (Decimal(p).quantize(Decimal("0.01")), float(q), float(dsc or 0)) for n, p, q, dsc in works + goods}


def store_repair(s):
    s.step("store the repair: the lines, the complect and the fault in the database")
    steps.card_ok(s, "Galaxy A52")
    want = {n: (Decimal(p).quantize(Decimal("0.01")), float(q), float(dsc)) for n, (p, q, dsc) in LINES.items()}
    s.equal(stored_lines(s), want, "the lines stored (price, quantity, discount)")
    stored = {n: line_amount(p, int(q), int(dsc)) for n, (p, q, dsc) in stored_lines(s).items()}
    s.equal(stored, AMOUNTS, "the stored lines' amounts")
    s.equal(s.db.count("TMCMv", "Qnt = 3"), 1, "the material's write-off row")
    row = s.db.rows("SELECT N, Cmpl, DmgNm FROM Dvc")
    s.check(len(row) == 1 and sorted(row[0][1].splitlines()) == sorted(COMPLECT), f"the complect stored: {row}")
    s.check(len(row) == 1 and row[0][2] == DECLARED, f"the reported fault and the typical damage stored: {row}")
    return row[0][0] if row else ""


def intake_act(s, number, taken):
    s.step("the intake act printed to PDF: its number and date, the complect and the fault")
    text = steps.flat(steps.print_to_pdf(s, "1. Акт приемки", os.path.join(s.work, "intake-act.pdf")))
    title = steps.flat(f"№ {number} от {s.short_date(taken)}" if s.lang == "ru" else f"No {number} of {s.short_date(taken)}")
    s.check(title in text, f"the intake act's number and date {title!r}: {text!r}")
    for what in [CLIENT["name"], "Galaxy A52", "SN-0001", FAULT, DAMAGE] + COMPLECT:
        s.check(what in text, f"the intake act shows {what!r}")


def ready_and_mail(s, relay):
    T = s.T
    s.step("Ready set on the card: its message shown, sent, and arrived at the relay")
    steps.open_repair(s, "Galaxy A52")
    steps.add_status(s, T("Готово"))
    note = d.find_window(s.app, T("Уведомление"), "dialog")
    # The labels' texts as the catalogue writes them, with their mnemonics.
    shown = {label: d.text_of(d.find(note, "text", strip_amp(T(label)))) for label in ("&Адрес получателя:", "&Тема:")}
    s.equal(shown, {"&Адрес получателя:": CLIENT["mail"], "&Тема:": f"Samsung Galaxy A52: {T('Готово')}"},
            "the message shown before it goes")
    d.answer(note, "OK")
    mail = d.wait_for(relay.received, 30, what="the message at the relay")[0]
    s.equal(mail["to"], [CLIENT["mail"]], "the message's recipient")
    s.equal(mail["from"], "desk@example.test", "the message's sender")
    s.equal(str(mail["message"]["Subject"]), f"Samsung Galaxy A52: {T('Готово')}", "the message's subject")
    body = mail_text(mail["message"])
    s.check(f"{CLIENT['name']}, Телефон Samsung Galaxy A52 SN-0001: {T('Готово')}" in body,
            f"the message's text names the client, the device and the status: {body!r}")
    d.wait_for(lambda: s.db.rows("SELECT Sts FROM Ntf") == [["2"]], 10, what="the notification stored as sent")
    steps.card_page(s, "Уведомления")
    sent = d.find(s.main, "table", T("Уведомления"))
    d.wait_for(lambda: [r for r in d.read_table(sent)[1] if T("Отправлено") in r], 10,
               what=f"the message listed as sent on the card (shown: {d.read_table(sent)[1]})")


def payment(s):
    T = s.T
    s.step("the payment through the cash posting, with a receipt on the register")
    steps.card_page(s, "Деньги")
    d.press(d.find(s.main, "push button", T("Провести по кассе...")))
    cash = d.find_window(s.app, T("Провести по кассе"))
    received = d.find(cash, "spin button", T("Получено:"))
    s.check(d.text_of(received) == s.amount(TOTAL), f"the amount offered to receive: {d.text_of(received)!r}")
    to_pay = d.text_of(d.find(cash, "text", T("Сумма:")))
    s.check(to_pay == s.amount(TOTAL), f"the amount to pay: {to_pay!r}, expected {s.amount(TOTAL)!r}")
    with_receipt = d.find(cash, "push button", T("С чеком ФР"))
    s.check("is default" in d.states(with_receipt), "Enter takes the receipt once the register is in use")
    d.press(with_receipt)
    receipt = d.find_window(s.app, T("Печать чека на ФР"))
    d.press(d.find(receipt, "push button", steps.starting(T("Наличными"))))
    d.wait_for(lambda: not d.alive_showing(receipt) and not d.alive_showing(cash), 20, what="the receipt printed")
    closed = fiscal.receipts(s.config_dir)
    s.equal(len(closed), 1, "receipts closed on the register")
    if closed:
        s.equal(Decimal(str(closed[0]["total"])), TOTAL, "the receipt's total")
        s.equal([Decimal(str(p[1])) for p in closed[0]["payments"]], [TOTAL], "the receipt's payments")
        s.equal(sorted((p[0], Decimal(str(p[2])), Decimal(str(p[3])).quantize(Decimal("0.01"))) for p in closed[0]["positions"]),
                sorted((n, Decimal(LINES[n][1]), AMOUNTS[n]) for n in LINES),
                "the receipt's positions: name, quantity and amount after the discount")
    d.wait_for(lambda: s.db.rows("SELECT Amt FROM Csh"), 10, what="the money row stored")
    rows = s.db.rows("SELECT Amt, Nts FROM Csh")
    s.equal([Decimal(r[0]).quantize(Decimal("0.01")) for r in rows], [TOTAL], "the money rows stored")
    number = fiscal.state(s.config_dir)["lastReceiptNumber"]
    s.check(rows and rows[0][1].endswith(f"{T('Наличными')}; {T('Чек ФР №')} {number}"),
            f"the money row names the receipt {number}: {rows}")
    money = d.find(s.main, "table", pred=lambda t: T("Операция") in d.read_table(t)[0])
    d.wait_for(lambda: any(s.amount(TOTAL) in r for r in d.read_table(money)[1]), 5,
               what=f"the money row on the card (shown: {d.read_table(money)[1]})")


def issue(s, today):
    T = s.T
    s.step("the device issued: the warranty starts today")
    steps.add_status(s, T("Выданные"))
    start = d.find(s.main, None, T("с:"), pred=lambda a: a.getRoleName() in ("text", "date editor", "spin button"))
    d.wait_for(lambda: d.text_of(start) in steps.shown_date(today), 5,
               what=f"the warranty's start on the card (shown: {d.text_of(start)!r})")
    steps.card_ok(s, "Galaxy A52")
    return issued_state(s, today)


def issued_state(s, today):
    end = today + datetime.timedelta(days=30)
    want = [[str(s.db.status_key(s.T("Выданные"))), today.isoformat(), end.isoformat()]]
    return want, s.db.rows("SELECT LSts, date(WrntBgn), date(WrntEnd) FROM Dvc")


def work_act(s, number, today):
    s.step("the work act printed to PDF: its number and date, every line's amount after its discount, the total")
    text = steps.flat(steps.print_to_pdf(s, "2. Акт выполненных работ", os.path.join(s.work, "act.pdf")))
    title = steps.flat(f"№ {number} от {s.short_date(today)}" if s.lang == "ru" else f"No {number} of {s.short_date(today)}")
    s.check(title in text, f"the work act's number and date {title!r}: {text!r}")
    for what in (CLIENT["name"], "Galaxy A52", "SN-0001", FAULT, SCREEN, DIAGNOSIS, FILM):
        s.check(what in text, f"the printed act shows {what!r}")
    for n, (price, quantity, discount) in LINES.items():
        printed = f"{n} {quantity} {s.amount(price)} {discount} {s.amount(AMOUNTS[n])}"
        s.check(printed in text, f"the printed act's line {printed!r}")
    s.check(f"{s.amount(TOTAL)}" in text, f"the printed act's total {s.amount(TOTAL)}")
    s.check(WORDS[s.lang] in text, f"the printed act's amount in words {WORDS[s.lang]!r}")
    end = today + datetime.timedelta(days=30)
    dates = (s.short_date(today), s.short_date(end))
    warranty = "с {} по {}".format(*dates) if s.lang == "ru" else "from {} to {}".format(*dates)
    s.check(warranty in text, f"the printed act's warranty {warranty!r}")


def restart(s, today):
    s.step("close by the title bar and start again: the repair, its lines and its issue still there")
    s.close_main_window()
    s.check(not os.path.exists(os.path.join(s.folder, "vlbrk.mdb-wal")), "a -wal file is left after the program ended")
    main_window = s.start()
    listed = d.find(main_window, "table")
    d.wait_for(lambda: d.read_table(listed)[1], 10, what="the repair in the list after the restart")
    rows = d.read_table(listed)[1]
    s.check(any("Galaxy A52" in row for row in rows), f"the repair listed after the restart: {rows}")
    s.check(any(s.T("Выданные") in row for row in rows), f"the repair listed as issued after the restart: {rows}")
    steps.open_repair(s, "Galaxy A52")
    start = d.find(main_window, None, s.T("с:"), pred=lambda a: a.getRoleName() in ("text", "date editor", "spin button"))
    d.wait_for(lambda: d.text_of(start) in steps.shown_date(today), 5,
               what=f"the warranty's start on the card after the restart (shown: {d.text_of(start)!r})")
    s.equal(*reversed(issued_state(s, today)), "the issue and the warranty after the restart")
    s.equal({n: line_amount(p, int(q), int(dsc)) for n, (p, q, dsc) in stored_lines(s).items()}, AMOUNTS,
            "the lines' amounts after the restart")
    d.press(d.find(main_window, "push button", s.T("Отмена", "tfrmmain.btcancel.caption")))
    s.close_main_window()
    s.check(not os.path.exists(os.path.join(s.folder, "vlbrk.mdb-wal")), "a -wal file is left after the second run")
    s.equal(s.db.integrity(), ["ok"], "the database's integrity check")


def run(s):
    with Relay() as relay:
        today = datetime.date.today()
        s.start()
        books(s)
        settings(s, relay)
        client_and_work(s)
        steps.receive_goods(s, "F-100", FILM, FILM_RECEIVED, FILM_PURCHASE, LINES[FILM][0])
        s.equal([[float(v) for v in r] for r in s.db.rows("SELECT Qnt, PrcIn, PrcOut FROM TMCMv")],
                [[float(FILM_RECEIVED), float(FILM_PURCHASE), float(LINES[FILM][0])]], "the received row stored")
        take_in(s)
        works_and_material(s)
        amounts_on_card(s)
        number = store_repair(s)
        intake_act(s, number, today)
        ready_and_mail(s, relay)
        payment(s)
        want, stored = issue(s, today)
        s.equal(stored, want, "the issue and the warranty stored")
        work_act(s, number, today)
        restart(s, today)


if __name__ == "__main__":
    main(run)
