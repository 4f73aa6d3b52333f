"""The front desk's day: the books filled in, a device taken in with a work from the book and
one priced by hand, the program closed by its title bar and started again."""
import os
import re
import subprocess
import time

import drive as d
from harness import main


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
    def matches():
        for w in d.windows(s.app):
            if w.name == "PopUp":
                for view in d.find_all(w, re.compile("^(table|list|tree table)$")):
                    if view.queryTable().nRows > 0:
                        return True
        return False
    d.wait_for(matches, 5, what=f"the matches listed under {field.name!r}")
    time.sleep(0.3)
    d.keys("Return")


def lookup_text(s, panel, label):
    return d.find(panel, "text", s.T(label))


def run(s):
    T = s.T
    main_window = s.start()
    amount = s.amount

    s.step("device types and makers: two rows each, typed with Tab between them")
    for menu, title, rows in (("Тип устройств...", T("Справочник: <Тип устройств>"), [["Ноутбук"], ["Телефон"]]),
                              ("Изготовитель...", T("Справочник: <Изготовитель>"), [["Lenovo"], ["Samsung"]])):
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

    s.step("the payment through the cash posting")
    listed = d.find(main_window, "table")
    d.double_click(d.cell(listed, 0, 3))
    d.click(d.find(main_window, "page tab", T("Деньги")))
    d.press(d.find(main_window, "push button", T("Провести по кассе...")))
    cash = d.find_window(s.app, T("Провести по кассе"))
    received = d.find(cash, "spin button", T("Получено:"))
    s.expect(d.text_of(received) == amount("2750.50"), f"the amount offered to receive: {d.text_of(received)!r}")
    d.press(d.find(cash, "push button", T("Без чека ФР")))
    d.wait_for(lambda: not d.alive_showing(cash), 10, what="the cash posting window to close")
    paid = [float(r[0]) for r in s.sql("SELECT Amt FROM Csh")]
    s.equal(paid, [2750.5], "the money rows stored")
    total = d.find(main_window, "label", T("Итого"))
    d.wait_for(lambda: (amount("2750.50") + " ") in (total.description or "") or (total.description or "").count(amount("2750.50")) >= 2,
               5, what=f"the totals to show the payment (shown: {total.description!r})")
    d.press(d.find(main_window, "push button", "OK"))
    d.wait_for(lambda: any("Galaxy A52" in row for row in d.read_table(d.find(main_window, "table", timeout=1))[1]), 10,
               what="the list after OK")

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
    flat = " ".join(text.split())
    for what in ("Иванов Пётр", "Galaxy A52", "SN-0001", "Замена экрана", "Диагностика",
                 amount("1500"), amount("1250.50"), amount("2750.50")):
        s.expect(what in flat, f"the printed act shows {what!r}")
    if s.lang == "ru":
        s.expect("Две тысячи семьсот пятьдесят рублей 50 копеек" in flat, "the printed act's amount in words")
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
    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")


if __name__ == "__main__":
    main(run)
