"""An English session on a German desktop (de_DE.UTF-8): amounts are typed and shown as that
desktop writes them ("1.250,50"), stored as numbers, and printed so on the work act; the act
itself is in the session's language, without Cyrillic."""
import os
import re

import drive as d
import steps
from harness import main

CYRILLIC = re.compile("[а-яА-ЯёЁ]+")
PRICE = "1250.50"


def run(s):
    T = s.T
    s.start()
    s.step("a device type, a maker and a client")
    steps.fill_books(s, [("Тип устройств...", "Тип устройств", [["Laptop"]]), ("Изготовитель...", "Изготовитель", [["Lenovo"]]),
                         ("Клиенты...", "Клиенты", [["Jürgen Schmidt", "+49 30 1234567"]])])

    s.step("a repair with a work priced by hand as the German desktop writes it")
    steps.take_in(s, "Jürgen Schmidt", ("Jürg", "Lap", "Leno"), "Laptop", "Lenovo", "ThinkPad X1")
    works, r = steps.add_work(s, "Display tausch", new_in_book=True)
    price, amount = (steps.column(s, works, h) for h in ("Цена", "Сумма"))
    d.click(d.cell(works, r, price))
    typed = s.amount(PRICE)
    s.equal(typed, "1.250,50", "the amount as the German desktop writes it")
    steps.type_cell(works, typed)
    d.keys("Return")
    try:
        d.wait_for(lambda: d.read_table(works)[1][r][amount] == typed, 10, what="the typed price's amount")
    except TimeoutError:
        pass
    s.equal(d.read_table(works)[1][r][price], typed, "the typed price shown")
    s.equal(d.read_table(works)[1][r][amount], typed, "the work's amount shown")
    steps.card_ok(s, "ThinkPad X1")
    s.equal([float(r[0]) for r in s.db.rows("SELECT Prc FROM DvcWrk")], [1250.5], "the price stored")

    s.step("the work act printed to PDF")
    steps.open_repair(s, "ThinkPad X1")
    text = steps.flat(steps.print_to_pdf(s, "2. Акт выполненных работ", os.path.join(s.work, "act.pdf")))
    s.check(typed in text, f"the printed act shows the price and the total as {typed}: {text!r}")
    s.check("Jürgen Schmidt" in text and "ThinkPad X1" in text, f"the printed act names the client and the device: {text!r}")
    s.check(not CYRILLIC.search(text), f"the act printed in an English session has no Cyrillic: {CYRILLIC.findall(text)[:20]}")
    s.check("CERTIFICATE OF COMPLETION" in text.upper(), f"the act printed in an English session is titled in English: {text!r}")
    d.press(d.find(s.main, "push button", T("Отмена", "tfrmmain.btcancel.caption")))
    s.close_main_window()


if __name__ == "__main__":
    main(run)
