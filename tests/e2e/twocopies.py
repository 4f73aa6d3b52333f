"""Two copies of the program on one program folder, each a workplace with its own home: the second
stores clients one after another while the first loads a receipt's rows from a file in the
program folder and opens the template designer's file dialog there (both dialogs list the folder
that holds the database's files). Neither copy crashes, and nothing either stored is lost: every
row is in the database while both run, after both have closed, and the database's structure is
sound. The lock guard of the database's files, when present, watches both copies."""
import os

import drive as d
import steps
from harness import main

ROWS = [("Аксессуары", "A-100", "Чехол книжка", 4, 350), ("Аксессуары", "A-200", "Держатель", 2, 500),
        ("Кабели", "C-300", "Кабель Lightning", 6, 250)]


class Writer:
    """The second copy, storing clients one by one in its clients book (each row by Enter)."""

    def __init__(self, b):
        self.b = b
        self.book = steps.open_book(b, "Клиенты...", b.T("Справочник: <Клиенты>"))
        self.names = []

    def write(self, count, why):
        self.b.step(f"the second copy stores {count} client(s) {why}")
        for _ in range(count):
            name = f"Клиент {len(self.names) + 1:02d}"
            steps.type_rows(self.b, self.book, [[name, f"+7 900 000-{len(self.names) + 1:04d}"]])
            self.names.append(name)

    def close(self):
        d.answer(self.book, "OK")


def listed(win, name):
    """Whether a file dialog lists a file of that name."""
    views = d.find_all(win, None, pred=lambda a: a.getRoleName() in ("tree", "tree table", "table", "list"))
    return any(name in row for view in views for row in d.read_table(view)[1])


def import_rows(s, writer):
    T = s.T
    path = os.path.join(s.folder, "incoming.txt")
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        for folder, article, name, quantity, price in ROWS:
            f.write("\t".join([folder, article, name, str(quantity), s.amount(price, group=False)]) + "\r\n")
    s.step("the first copy loads a receipt's rows from a file in the program folder")
    steps.page(s, "Склад", "tfrmmain.tstmc.caption")
    d.press(d.find(s.main, "push button", T("Добавить новый документ.")))
    operation = d.find(s.main, "text", T("Операция"))
    d.wait_for(lambda: d.text_of(operation) == T("Оприходование"), 5, what="a new receipt document")
    d.press(d.find(s.main, "push button", T("Загрузить позиции из файла...")))
    opened = d.find_window(s.app, "Открыть" if s.lang == "ru" else "Open", "dialog")
    name_field = d.find(opened, "text", "Имя файла:" if s.lang == "ru" else "File name:")
    d.type_into(name_field, s.folder)
    d.keys("Return")
    d.wait_for(lambda: listed(opened, "incoming.txt"), 10, what="the program folder listed in the file dialog")
    writer.write(2, "while the first copy's file dialog lists the program folder")
    d.type_into(name_field, "incoming.txt")
    d.keys("Return")
    ask = d.message_box(s.app)
    d.answer(ask, s.yes)
    rows = d.find(s.main, "table", T("Позиции документа"))
    d.wait_for(lambda: len(d.read_table(rows)[1]) == len(ROWS), 15, what="the loaded rows in the document")


def designer_dialog(s, writer):
    T = s.T
    s.step("the first copy opens the template designer's file dialog in the program folder")
    d.press(d.find(s.main, "push button", T("Шаблоны")))
    designer = d.find_window(s.app, steps.starting(T.report("Редактор шаблонов отчетов")))
    d.press(d.find(designer, "push button", T.report("Открыть")))
    dialog = d.find_window(s.app, T.report("Открыть шаблон отчета"))
    d.find(dialog, "combo box", s.folder)
    d.wait_for(lambda: listed(dialog, "mrp1.lrf"), 10, what="the templates listed in the designer's file dialog")
    writer.write(2, "while the designer's file dialog lists the program folder")
    d.answer(dialog, "Отмена" if s.lang == "ru" else "Cancel")
    d.press(d.find(designer, "push button", T.report("Закрыть")))
    d.wait_for(lambda: not d.alive_showing(designer), 10, what="the designer to close")


def first_copy_writes(s):
    s.step("the first copy stores a client of its own")
    book = steps.open_book(s, "Клиенты...", s.T("Справочник: <Клиенты>"))
    steps.type_rows(s, book, [["Первая копия", "+7 900 111-11-11"]])
    d.answer(book, "OK")


def everything_stored(s, writer, when):
    clients = {r[0] for r in s.db.rows("SELECT Nm FROM Clnt")}
    s.equal(sorted(set(writer.names) - clients), [], f"the second copy's clients missing {when}")
    s.check("Первая копия" in clients, f"the first copy's client stored {when}")
    goods = sorted(r[0] for r in s.db.rows("SELECT t.TMCArt FROM TMCMv m JOIN TMC t ON t.TMCID = m.TMC"))
    s.equal(goods, sorted(r[1] for r in ROWS), f"the loaded rows stored {when}")
    s.equal(s.db.integrity(), ["ok"], f"the database's structure {when}")


def run(s):
    s.start()
    b = s.other_copy("b")
    b.start()
    writer = Writer(b)
    writer.write(2, "before the first copy does anything")
    import_rows(s, writer)
    writer.write(1, "after the rows were loaded")
    designer_dialog(s, writer)
    first_copy_writes(s)
    writer.write(2, "after the first copy stored its own")
    everything_stored(s, writer, "while both copies run")
    writer.close()
    b.close_main_window()
    s.close_main_window()
    everything_stored(s, writer, "after both copies closed")


if __name__ == "__main__":
    main(run)
