"""Work typed and not yet stored when a window or the program is closed: a book's row typed and the
book closed by its title bar; a repair's found fault typed and the program closed; a new repair
typed on the card and the program closed; a warehouse row picked through "Find parts" and the
program closed. Each time the exit question is answered Yes, and the program either stores what
was typed or asks about it (answered so that it is stored) - never drops it. The database is
read after each restart."""
import re

import drive as d
import steps
from harness import main

GOODS = ("K-200", "Кабель USB-C", 5, "150", "300")


def store_when_asked(s, asked):
    """Answers a question about typed work so that it is stored: Yes, or the button that saves."""
    def answer(box):
        texts = d.labels(box)
        buttons = [b.name for b in d.find_all(box, "push button")]
        asked.append(" ".join(texts))
        s.step(f"asked about the typed work: {texts} {buttons}")
        keep = next((b for b in buttons if b in (s.yes, s.T("Сохранить")) or re.match(r"(?i)^(save|сохранить)", b)), None)
        if keep is None:
            s.check(False, f"the question about the typed work offers no way to store it: {texts} {buttons}")
            keep = buttons[0]
        d.answer(box, keep)
    return answer


def close_keeping(s):
    """The main window's close with typed work pending; returns what the program asked about it."""
    asked = []
    s.close_main_window(other=store_when_asked(s, asked))
    return asked


def book_row(s):
    s.step("a client typed into the clients book, the book closed by its title bar")
    book = steps.open_book(s, "Клиенты...", s.T("Справочник: <Клиенты>"))
    steps.type_rows(s, book, [["Сидоров Олег", "+7 900 555-00-11"]], store=False)
    asked = []
    answer = store_when_asked(s, asked)
    d.close_by_title_bar(s.proc.pid, book)
    d.wait_for(lambda: not d.alive_showing(book) or next((w for w in d.windows(s.app) if w.getRoleName() == "alert"), None),
               15, what="the book to close or ask")
    for box in [w for w in d.windows(s.app) if w.getRoleName() == "alert"]:
        answer(box)
    d.wait_for(lambda: not d.alive_showing(book), 15, what="the book to close")
    s.equal(s.db.rows("SELECT Nm, Tel FROM Clnt"), [["Сидоров Олег", "+7 900 555-00-11"]],
            "the client typed before the book was closed, stored")


def stored_repair(s):
    s.step("a repair taken in and stored")
    steps.take_in(s, "Сидоров Олег", ("Сидор", "Ноут", "Leno"), "Ноутбук", "Lenovo", "ThinkPad T14")
    steps.card_ok(s, "ThinkPad T14")
    return s.db.one("SELECT Max(DvcID) FROM Dvc")


def found_fault(s, key):
    s.step("the repair opened, its found fault typed, the program closed")
    steps.open_repair(s, "ThinkPad T14")
    d.type_into(d.find(s.main, "text", s.T("Выявленная неисправность:")), "Залит клавиатурный блок")
    asked = close_keeping(s)
    s.start()
    stored = s.db.one(f"SELECT FDmgNm FROM Dvc WHERE DvcID = {key}")
    s.check(stored == "Залит клавиатурный блок",
            f"the found fault typed before the close, after the restart: {stored!r} (asked: {asked})")


def new_repair(s):
    s.step("a new repair typed on the card (client, type, maker, model, serial), the program closed")
    before = s.db.count("Dvc")
    client, device = steps.new_card(s)
    d.type_into(steps.lookup_text(s, client, "Наим./ФИО:"), "Кузнецова Анна")
    d.keys("Tab")
    steps.pick_in_lookup(s, steps.lookup_text(s, device, "Тип:"), "Теле", "Телефон")
    steps.pick_in_lookup(s, steps.lookup_text(s, device, "Изготовитель:"), "Sams", "Samsung")
    d.type_into(steps.lookup_text(s, device, "Модель:"), "Galaxy S21")
    d.keys("Tab")
    d.type_into(d.find(device, "text", s.T("Сер. №:")), "SN-7788")
    d.keys("Tab")
    asked = close_keeping(s)
    s.start()
    repairs = s.db.rows("SELECT d.DvcNm, d.SN, c.Nm FROM Dvc d LEFT JOIN Clnt c ON c.ClntID = d.Clnt")
    s.check(s.db.count("Dvc") == before + 1 and ["Galaxy S21", "SN-7788", "Кузнецова Анна"] in repairs,
            f"the repair typed before the close, after the restart: {repairs} (asked: {asked})")
    listed = d.read_table(steps.repair_list(s))[1]
    s.check(any("Galaxy S21" in row for row in listed), f"the repair typed before the close listed: {listed}")


def picked_row(s, write_off):
    """A warehouse document's row picked and left as the picking window leaves it: in a write-off
    through "Find parts" (the goods in stock), in a receipt through the goods book."""
    T = s.T
    article, name = GOODS[0], GOODS[1]
    kind = "write-off" if write_off else "receipt"
    s.step(f"a {kind} document, its row picked through {'Find parts' if write_off else 'the goods book'}, the program closed")
    steps.page(s, "Склад", "tfrmmain.tstmc.caption")
    last = int(s.db.one("SELECT IFNULL(Max(TMCDocID), 0) FROM TMCDoc"))
    d.press(d.find(s.main, "push button", T("Добавить новый документ.")))
    operation = d.find(s.main, "text", T("Операция"))
    d.wait_for(lambda: d.text_of(operation) == T("Оприходование"), 5, what="a new document")
    if write_off:
        steps.choose_in_lookup_list(s, operation, T("Списание"))
    rows = d.find(s.main, "table", T("Позиции документа"))
    d.press(d.find(s.main, "push button", T("Добавить позицию")))
    if write_off:
        pick = d.find_window(s.app, T("Поиск материалов"))
        found = d.find(pick, "table", T("Результаты поиска"))
        r = steps.row_of(found, steps.column(s, found, "Наименование"), name)
        d.double_click(d.cell(found, r, steps.column(s, found, "Наименование")))  # takes the goods' price
        d.wait_for(lambda: d.text_of(d.find(pick, "spin button", T("Цена:"))) == s.amount(GOODS[4]), 5,
                   what="the goods' price taken")
    else:
        pick = d.find_window(s.app, T("Справочник: <Материалы>"))
        goods = d.find(pick, "table")
        r = steps.row_of(goods, steps.column(s, goods, "Наименование"), name)
        d.click(d.cell(goods, r, steps.column(s, goods, "Наименование")))
    d.answer(pick, "OK")
    steps.row_of(rows, steps.column(s, rows, "Наименование"), name)
    document = d.wait_for(lambda: int(s.db.one("SELECT IFNULL(Max(TMCDocID), 0) FROM TMCDoc")) > last
                          and s.db.one("SELECT Max(TMCDocID) FROM TMCDoc"), 10, what="the new document stored")
    asked = close_keeping(s)
    s.start()
    stored = s.db.rows(f"SELECT t.TMCArt FROM TMCMv m JOIN TMC t ON t.TMCID = m.TMC WHERE m.TMCDoc = {document}")
    s.check(stored == [[article]], f"the {kind}'s row picked before the close, after the restart: {stored} (asked: {asked})")


def run(s):
    s.start()
    s.step("device types and makers")
    steps.fill_books(s, [("Тип устройств...", "Тип устройств", [["Ноутбук"], ["Телефон"]]),
                         ("Изготовитель...", "Изготовитель", [["Lenovo"], ["Samsung"]])])
    steps.receive_goods(s, *GOODS)
    steps.page(s, "Список")
    book_row(s)
    key = stored_repair(s)
    found_fault(s, key)
    new_repair(s)
    picked_row(s, write_off=True)
    picked_row(s, write_off=False)
    s.close_main_window()


if __name__ == "__main__":
    main(run)
