"""The stock keeper's and the cashier's day: a receipt's rows loaded from a text file with one bad
line, the goods in the availability list and made analogues, price tags printed, a shop sale with
a fiscal receipt (refused whole until the default unit is set, as its message says where), and
the day's cash report printed."""
import os
import re

import drive as d
import fiscal
import steps
from harness import main
from steps import any_of, check_box_set, close_book, column, field, open_settings, page, settings_page, settings_section, type_rows

# The file's lines: folder, article, name, quantity, purchase price. The third is refused.
CASE, GLASS, BAD, CABLE = "Чехол силиконовый", "Стекло защитное", "Брак", "Кабель USB-C"
RECEIPT = [("Аксессуары", "C-100", CASE, 10, 250), ("Аксессуары", "G-200", GLASS, 20, 150),
           ("Аксессуары", "B-400", BAD, -5, 100), ("Кабели", "K-300", CABLE, 5, 300)]
PRICES = {CASE: 400, GLASS: 300, CABLE: 550}
SOLD = {CASE: 2, GLASS: 3, CABLE: 1}


def stock_by_name(s):
    """What the database holds in stock per goods item: received less written off."""
    rows = s.db.rows("SELECT t.TMCNm, Sum(CASE WHEN doc.SthI IS NOT NULL THEN m.Qnt ELSE 0 END)"
                 " - Sum(CASE WHEN doc.SthO IS NOT NULL THEN m.Qnt ELSE 0 END)"
                 " FROM TMCMv m JOIN TMCDoc doc ON doc.TMCDocID = m.TMCDoc JOIN TMC t ON t.TMCID = m.TMC GROUP BY m.TMC")
    return {name: float(q) for name, q in rows}


def register_receipt_from_print_dialog(s, sale_total):
    """A payment typed into the cash journal by hand, then its receipt issued on the register
    from the print dialog: the receipt window shows the row, the register closes a receipt of
    that amount, and the row's note names it."""
    s.step("a payment typed into the cash journal, its receipt issued on the register from the print dialog")
    page(s, "Касса")
    journal = d.find(s.main, "table", pred=lambda t: s.T("Операция") in d.read_table(t)[0]
                     and s.T("Примечания") in d.read_table(t)[0])
    d.wait_for(lambda: len(d.read_table(journal)[1]) == 1, 10,
               what=f"the sale's row in the cash journal (shows {d.read_table(journal)[1]})")
    d.press(d.find(s.main, "push button", s.T("Добавить запись")))
    d.type_keys(s.amount(150, group=False))
    d.keys("Return")
    d.wait_for(lambda: len(s.db.rows("SELECT Amt FROM Csh")) == 2, 10, what="the typed payment stored")
    typed_key = s.db.rows("SELECT Max(CshID) FROM Csh")[0][0]
    before = len(fiscal.receipts(s.config_dir))

    d.press(d.find(s.main, "push button", s.T("Печать", "tfrmmain.btprn.caption")))
    choice = d.find_window(s.app, s.T("Печать", "tfrmprn.caption"), "dialog")
    d.click(d.find(choice, "radio button", s.T("22. Чек")))
    d.click(d.find(choice, "radio button", s.T("На фискальном регистраторе")))
    d.press(d.find(choice, "push button", s.T("Просмотр")))
    receipt = d.find_window(s.app, s.T("Печать чека на ФР"))
    s.screenshot("receipt-from-print-dialog")
    lines = d.read_table(d.find(receipt, "table", s.T("Позиции чека")))[1]
    s.check(len(lines) == 1 and any(s.amount(150) in cell for cell in lines[0]),
             f"the receipt window shows the typed payment's one line of 150: {lines}")
    d.press(d.find(receipt, "push button", steps.starting(s.T("Наличными") + " ")))
    d.wait_for(lambda: not d.alive_showing(receipt), 15, what="the receipt printed")
    closed = fiscal.receipts(s.config_dir)
    s.equal(len(closed), before + 1, "receipts closed on the register")
    s.equal(closed[-1]["total"], 150.0, "the register's receipt of the typed payment")
    number = fiscal.state(s.config_dir)["lastReceiptNumber"]
    d.wait_for(lambda: s.db.rows(f"SELECT Nts FROM Csh WHERE CshID = {int(typed_key)}")[0][0].endswith(f"{s.T('Чек ФР №')} {number}"),
               10, what=f"the typed payment's note naming receipt {number} "
                        f"(stored: {s.db.rows(f'SELECT Nts FROM Csh WHERE CshID = {int(typed_key)}')})")
    s.equal(sorted(float(r[0]) for r in s.db.rows("SELECT Amt FROM Csh")), sorted([150.0, float(sale_total)]),
            "the money rows: the sale's and the typed payment, nothing more")
    for w in (choice,):
        if d.alive_showing(w):
            d.close_window(s.proc.pid, w)
    return typed_key


def cancelled_sale(s):
    """One piece of glass in the basket, "Sell!", then Cancel in the payment window: the sale
    and its money are one outcome, so the program asks whether to undo the sale or leave it owed;
    undone, the stock, the documents, the money and the register are as before, and no sale's
    document is shown."""
    T = s.T
    s.step("a sale cancelled at the payment: undone, nothing of it left")
    page(s, "Магазин", "tfrmmain.tsshop.caption")
    stock, stock_grid, basket, basket_grid = basket_parts(s)
    name_col, to_basket = column(s, stock_grid, "Наименование"), column(s, stock_grid, "В корзину")
    r = steps.row_of(stock_grid, name_col, GLASS)
    d.click(d.cell(stock_grid, r, to_basket))
    d.wait_for(lambda: any(row[1] == GLASS for row in d.read_table(basket_grid)[1]), 5, what=f"{GLASS} in the basket")
    before = {"stock": stock_by_name(s), "money rows": s.db.count("Csh"), "shop documents": s.db.count("ShopDoc"),
              "warehouse documents": s.db.count("TMCDoc"), "receipts": len(fiscal.receipts(s.config_dir))}
    windows = {w.path for w in d.windows(s.app)}
    d.press(d.find(basket, "push button", T("Продать!")))
    cash = d.find_window(s.app, T("Провести по кассе"))
    windows.add(cash.path)
    d.press(d.find(cash, "push button", any_of(s, "Отмена")))

    def outcome():
        fresh = [w for w in d.windows(s.app) if w.path not in windows]
        return next((w for w in fresh if w.getRoleName() == "alert"), None) or (fresh and fresh[0])
    # Either a question, or the sale's document shown as if it were sold, or nothing at all.
    try:
        shown = d.wait_for(outcome, 10, what="the program's answer to Cancel at the payment")
    except TimeoutError:
        shown = None
    asked = shown is not None and shown.getRoleName() == "alert" and len(d.find_all(shown, "push button")) >= 2
    s.check(asked, f"Cancel at the payment asks whether to undo the sale or leave it owed (shown: "
            f"{d.describe(shown) if shown else 'nothing'})")
    if asked:
        buttons = [b.name for b in d.find_all(shown, "push button")]
        undo = next((b for b in buttons if re.search(r"(?i)отмен|undo|cancel the sale|аннул", b)), None)
        s.step(f"asked: {d.labels(shown)} {buttons}")
        s.check(undo is not None, f"the question offers to undo the sale: {buttons}")
        d.answer(shown, undo or buttons[0])
    elif shown is not None:
        s.screenshot("cancelled-sale-shown")
        d.close_window(s.proc.pid, shown)
    after = {"stock": stock_by_name(s), "money rows": s.db.count("Csh"), "shop documents": s.db.count("ShopDoc"),
             "warehouse documents": s.db.count("TMCDoc"), "receipts": len(fiscal.receipts(s.config_dir))}
    for what in before:
        s.equal(after[what], before[what], f"the {what} after the sale was undone at the payment")
    d.wait_for(lambda: [w.path for w in d.windows(s.app)] == [s.main.path], 10, what="the main window alone")
    if d.read_table(basket_grid)[1]:
        d.press(d.find(basket, "push button", T("Очистить корзину")))
        if d.holds_for(lambda: not any(w.getRoleName() == "alert" for w in d.windows(s.app)), 1) is False:
            d.answer(next(w for w in d.windows(s.app) if w.getRoleName() == "alert"), s.yes)
        d.wait_for(lambda: not d.read_table(basket_grid)[1], 5, what="the basket emptied")


def second_receipt_refused(s, typed_key):
    """The typed payment, whose receipt the register has closed, printed once more as a register
    receipt from the print dialog: refused with the receipt's number, the register's journal
    untouched."""
    T = s.T
    s.step("the same payment's receipt asked of the register a second time: refused")
    number = fiscal.state(s.config_dir)["lastReceiptNumber"]
    journal = fiscal.journal(s.config_dir)
    page(s, "Касса")
    grid = d.find(s.main, "table", pred=lambda t: T("Операция") in d.read_table(t)[0] and T("Примечания") in d.read_table(t)[0])
    notes = column(s, grid, "Примечания")
    r = d.wait_for(lambda: next((i + 1 for i, row in enumerate(d.read_table(grid)[1])
                                 if row[notes].endswith(f"{T('Чек ФР №')} {number}")), None), 10,
                   what="the paid row in the cash journal") - 1
    d.click(d.cell(grid, r, notes))
    d.press(d.find(s.main, "push button", T("Печать", "tfrmmain.btprn.caption")))
    choice = d.find_window(s.app, T("Печать", "tfrmprn.caption"), "dialog")
    d.click(d.find(choice, "radio button", T("22. Чек")))
    d.click(d.find(choice, "radio button", T("На фискальном регистраторе")))
    d.press(d.find(choice, "push button", T("Просмотр")))
    shown = d.wait_for(lambda: next((w for w in d.windows(s.app) if w.getRoleName() == "alert"
                                     or w.name == T("Печать чека на ФР")), None), 15, what="the refusal or the receipt window")
    if shown.getRoleName() == "alert":
        text = " ".join(d.labels(shown))
        s.check(str(number) in text, f"the refusal names receipt {number}: {text!r}")
        d.answer(shown, [b.name for b in d.find_all(shown, "push button")][0])
    else:
        s.check(False, "the register's receipt window opens for a payment whose receipt the register already closed")
        # As the cashier went on.
        d.press(d.find(shown, "push button", steps.starting(T("Наличными") + " ")))
        d.wait_for(lambda: not d.alive_showing(shown), 15, what="the second receipt printed")
    s.equal(len(fiscal.journal(s.config_dir)), len(journal), "calls in the register's journal after the second receipt was asked")
    s.equal(fiscal.state(s.config_dir)["lastReceiptNumber"], number, "the register's last receipt")
    stored = s.db.one(f"SELECT Nts FROM Csh WHERE CshID = {int(typed_key)}")
    s.check(stored.count(T("Чек ФР №")) == 1, f"the payment's note names one receipt: {stored!r}")
    if d.alive_showing(choice):
        d.close_window(s.proc.pid, choice)


def register_on(s):
    s.step("the fiscal register switched on in the settings")
    cfg = open_settings(s)
    settings_page(s, cfg, "Фискальный регистратор")
    check_box_set(d.find(cfg, "check box", s.T("Использовать фискальный регистратор")), True)
    d.type_into(field(s, cfg, "ФИО кассира:"), "Петрова Анна")
    d.answer(cfg, "OK")


def load_receipt(s):
    T, amount = s.T, s.amount
    s.step("a receipt document, its rows loaded from a text file with one bad line")
    page(s, "Склад", "tfrmmain.tstmc.caption")
    d.press(d.find(s.main, "push button", T("Добавить новый документ.")))
    operation = d.find(s.main, "text", T("Операция"))
    d.wait_for(lambda: d.text_of(operation), 5, what="the new document's operation")
    s.equal(d.text_of(operation), T("Оприходование"), "the new document's operation")
    path = os.path.join(s.work, "receipt.txt")
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        for folder, article, name, quantity, price in RECEIPT:
            f.write("\t".join([folder, article, name, str(quantity), amount(price, group=False)]) + "\r\n")
    d.press(d.find(s.main, "push button", T("Загрузить позиции из файла...")))
    # Qt's own file dialog, in Qt's own words.
    opened = d.find_window(s.app, "Открыть" if s.lang == "ru" else "Open", "dialog")
    d.type_into(d.find(opened, "text", "Имя файла:" if s.lang == "ru" else "File name:"), path)
    d.keys("Return")
    ask = d.message_box(s.app)
    good = [r for r in RECEIPT if r[3] > 0]
    want = (T("Загружено позиций %0:s на сумму: %1:s").replace("%0:s", str(len(good)))
            .replace("%1:s", amount(sum(r[3] * r[4] for r in good))))
    refused = T("Отклонено строк: %0:s (строки %1:s).").replace("%0:s", "1").replace("%1:s", "3")
    text = " ".join(ask["texts"])
    s.check(want in text and refused in text, f"the import's question counts the lines: {text!r}, expected {want!r} and {refused!r}")
    # Nothing is written before the user says yes.
    s.equal(s.db.one("SELECT Count(*) FROM TMCMv"), "0", "rows written before the question was answered")
    s.equal(s.db.one("SELECT Count(*) FROM TMC WHERE IsFld = 0"), "0", "goods made before the question was answered")
    d.answer(ask, s.yes)
    rows_grid = d.find(s.main, "table", T("Позиции документа"))
    d.wait_for(lambda: len(d.read_table(rows_grid)[1]) == len(good), 10, what="the loaded rows in the document")
    stored = s.db.rows("SELECT t.TMCArt, t.TMCNm, m.Qnt, m.PrcIn FROM TMCMv m JOIN TMC t ON t.TMCID = m.TMC")
    s.equal(sorted((a, n, float(q), float(p)) for a, n, q, p in stored),
            sorted((a, n, float(q), float(p)) for _, a, n, q, p in good), "the rows stored")
    # Text columns compare with the program's own collation, which the shell lacks: filtered here.
    s.check(BAD not in {r[0] for r in s.db.rows("SELECT TMCNm FROM TMC")}, "goods made of the refused line")

    s.step("the shop prices typed into the rows")
    price_col = column(s, rows_grid, "Цена")
    for name, price in PRICES.items():
        r = next(i for i, row in enumerate(d.read_table(rows_grid)[1]) if name in row)
        d.click(d.cell(rows_grid, r, price_col))
        d.type_keys(amount(price, group=False))
        d.keys("Return")
        d.wait_for(lambda: d.read_table(rows_grid)[1][r][price_col] == amount(price), 5,
                   what=f"the price of {name} shown as {amount(price)}")
    prices = s.db.rows("SELECT t.TMCNm, m.PrcOut FROM TMCMv m JOIN TMC t ON t.TMCID = m.TMC")
    s.equal({n: float(p) for n, p in prices}, {n: float(p) for n, p in PRICES.items()}, "the shop prices stored")


def offer_in_shop(s):
    s.step("the goods offered in the shop, ticked in the goods book")
    book = steps.open_book(s, "Материалы...", s.T("Справочник: <Материалы>"))
    grid = d.find(book, "table", "")
    name_col, shop_col = column(s, grid, "Наименование"), column(s, grid, "Магазин")
    for folder in ("Аксессуары", "Кабели"):
        r = next(i for i, row in enumerate(d.read_table(grid)[1]) if row[name_col] == folder)
        d.double_click(d.cell(grid, r, name_col))
        d.wait_for(lambda: all(row[name_col] != folder for row in d.read_table(grid)[1]), 5, what=f"the folder {folder} opened")
        for r, row in enumerate(d.read_table(grid)[1]):
            d.click(d.cell(grid, r, shop_col))
            d.keys("space")
            d.wait_for(lambda: "checked" in d.states(d.cell(grid, r, shop_col)), 5, what=f"{row[name_col]} ticked for the shop")
        d.press(d.find(book, "push button", s.T("На уровень вверх")))
        d.wait_for(lambda: any(row[name_col] == folder for row in d.read_table(grid)[1]), 5, what="the top level again")
    close_book(s, book)
    offered = {r[0] for r in s.db.rows("SELECT TMCNm FROM TMC WHERE IsFld = 0 AND Shop <> 0")}
    s.equal(offered, set(PRICES), "the goods offered in the shop")


def availability(s, expected):
    page(s, "Наличие")
    grid = d.find(s.main, "table", s.T("Наличие"))
    name_col, qty_col = column(s, grid, "Наименование"), column(s, grid, "Кол-во")
    want = {n: s.amount(q, decimals=0) for n, q in expected.items()}
    d.wait_for(lambda: {r[name_col]: r[qty_col] for r in d.read_table(grid)[1]} == want, 10,
               what=f"the availability list to show {want} (shows {d.read_table(grid)[1]})")
    return grid


def make_analogues(s, grid):
    T = s.T
    s.step("the protective glass made an analogue of the case")
    rows = d.read_table(grid)[1]
    name_col, analogue_col = column(s, grid, "Наименование"), column(s, grid, "Аналоги")
    r = next(i for i, row in enumerate(rows) if row[name_col] == CASE)
    d.click(d.cell(grid, r, analogue_col))
    window = d.find_window(s.app, any_of(s, "Аналоги"), "dialog")
    d.fire_action(d.find(window, "push button", pred=lambda b: b.description == T("Добавить аналог...")))
    book = d.find_window(s.app, re.compile("^" + re.escape(T("Добавление аналога для ")) + r"\s*<" + re.escape(CASE) + ">"))
    goods = d.find(book, "table", "")
    name_col_b = column(s, goods, "Наименование")
    r = next(i for i, row in enumerate(d.read_table(goods)[1]) if row[name_col_b] == "Аксессуары")
    d.double_click(d.cell(goods, r, name_col_b))
    d.wait_for(lambda: any(row[name_col_b] == GLASS for row in d.read_table(goods)[1]), 5, what="the glass in the book")
    r = next(i for i, row in enumerate(d.read_table(goods)[1]) if row[name_col_b] == GLASS)
    d.click(d.cell(goods, r, name_col_b))
    d.answer(book, "OK")
    listed = d.find(window, "table", any_of(s, "Аналоги"))
    d.wait_for(lambda: [row[1] for row in d.read_table(listed)[1]] == [GLASS], 5, what="the glass listed as an analogue")
    d.close_window(s.proc.pid, window)
    groups = dict(s.db.rows("SELECT TMCNm, IFNULL(Cmptb, '') FROM TMC WHERE IsFld = 0"))
    s.check(groups[CASE] and groups[CASE] == groups[GLASS] and not groups[CABLE], f"the analogue groups stored: {groups}")
    d.wait_for(lambda: {row[name_col]: row[analogue_col] for row in d.read_table(grid)[1]}[GLASS] == groups[GLASS], 5,
               what="the availability list to show the group")


def price_tags(s):
    s.step("price tags of the receipt printed to PDF")
    page(s, "Склад", "tfrmmain.tstmc.caption")
    text = steps.print_to_pdf(s, "23. Ценники", os.path.join(s.work, "price-tags.pdf"))
    flat = " ".join(text.split())
    for name, price in PRICES.items():
        s.check(name in flat and s.amount(price) in flat, f"the price tag of {name} at {s.amount(price)}: {flat!r}")
    # The tags stand side by side: a name, then its price, then its code, column by column.
    lines = [line for line in text.splitlines() if line.strip()]
    names = next(re.split(r"\s{2,}", line.strip()) for line in lines if CABLE in line)
    codes = next(re.findall(r"\*(\w+)\*", line) for line in lines if "*" in line)
    s.equal(len(codes), len(names), f"codes under the names {names}")
    return dict(zip(names, codes))


def basket_parts(s):
    stock = d.find(s.main, "panel", s.T("Товары в наличии"))
    basket = d.find(s.main, "panel", s.T("Корзина"))
    return stock, d.find(stock, "table"), basket, d.find(basket, "table")


def fill_basket(s, cable_code):
    """Two goods by their "В корзину" cells, the cable by its code from the price tag and Enter,
    then the quantities typed."""
    T = s.T
    page(s, "Магазин", "tfrmmain.tsshop.caption")
    stock, stock_grid, basket, basket_grid = basket_parts(s)
    d.wait_for(lambda: len(d.read_table(stock_grid)[1]) == 3, 10, what="the goods in the shop")
    name_col, to_basket = column(s, stock_grid, "Наименование"), column(s, stock_grid, "В корзину")
    for name in (CASE, GLASS):
        r = next(i for i, row in enumerate(d.read_table(stock_grid)[1]) if row[name_col] == name)
        d.click(d.cell(stock_grid, r, to_basket))
        d.wait_for(lambda: any(row[1] == name for row in d.read_table(basket_grid)[1]), 5, what=f"{name} in the basket")
    d.keys("F10", window=s.main)
    search = d.find_window(s.app, T("Поиск штрих-кода"))
    d.type_into(d.find(search, "text", T("Штрих-код")), cable_code)
    d.keys("Return")
    d.wait_for(lambda: not d.alive_showing(search), 5, what="the barcode search to close")
    # The search leaves the focus on the code's row in the stock list: Enter puts it into the basket.
    d.wait_for(lambda: steps.focused_row(stock_grid) is not None
               and d.read_table(stock_grid)[1][steps.focused_row(stock_grid)][name_col] == CABLE, 5,
               what="the focus on the cable's row in the stock list")
    d.keys("Return", window=s.main)
    d.wait_for(lambda: any(row[1] == CABLE for row in d.read_table(basket_grid)[1]), 5, what="the cable in the basket")
    qty_col = column(s, basket_grid, "Кол-во")
    for name, quantity in SOLD.items():
        r = next(i for i, row in enumerate(d.read_table(basket_grid)[1]) if row[1] == name)
        d.click(d.cell(basket_grid, r, qty_col))
        d.keys("ctrl+a")
        d.type_keys(str(quantity))
        d.keys("Return")
        d.wait_for(lambda: d.read_table(basket_grid)[1][r][qty_col] == str(quantity), 5, what=f"{quantity} of {name}")
    return basket


def refused_sale(s, cable_code, stock, shot):
    """The basket filled and "Продать!" pressed with something the receipt needs missing: the
    message is read and answered, and nothing of the sale is written. Returns the message."""
    basket = fill_basket(s, cable_code)
    d.press(d.find(basket, "push button", s.T("Продать!")))
    told = d.message_box(s.app)
    message = " ".join(told["texts"])
    s.screenshot(shot)
    d.answer(told, "OK")
    s.equal(stock_by_name(s), stock, "the stock after the refused sale")
    s.equal(s.db.one("SELECT Count(*) FROM Csh"), "0", "money rows after the refused sale")
    s.equal(s.db.one("SELECT Count(*) FROM ShopDoc"), "0", "shop documents after the refused sale")
    s.check(not fiscal.receipts(s.config_dir), "a receipt on the register after the refused sale")
    return message


def run(s):
    T, amount = s.T, s.amount
    s.start()
    register_on(s)
    load_receipt(s)
    offer_in_shop(s)

    s.step("the availability page shows the goods received")
    grid = availability(s, {n: q for _, _, n, q, _ in RECEIPT if q > 0})
    make_analogues(s, grid)
    codes = price_tags(s)
    s.check(CABLE in codes, f"the cable's code on its price tag: {codes}")

    s.step("a sale before the units are set: refused whole, and the message says where to set the unit")
    received = stock_by_name(s)
    message = refused_sale(s, codes[CABLE], received, "unit-message")
    s.equal(message, T("Ед. измерения по умолчанию не найдена или не задана. Задайте её в окне <Настройки>, раздел <Разное>, "
                       "поле <Ед. изм. по умолчанию>."), "the message of a sale without the default unit")

    s.step("a unit of measure in the units book, made the default where the message said")
    window, section, place = re.findall(r"<([^<>]+)>", message)
    units = steps.open_book(s, "Ед. измерения...", T("Справочник: <Ед. измерения>"))
    type_rows(s, units, [["шт", "796"]])
    d.answer(units, "OK")
    s.equal(s.db.rows("SELECT Nm, Code FROM Unt"), [["шт", "796"]], "the unit stored")
    cfg = open_settings(s)
    s.equal(cfg.name, window, "the window the message named")
    settings_section(s, cfg, section)
    steps.pick_in_lookup(s, d.find(cfg, "text", re.compile("^" + re.escape(place) + ":?$")), "шт", "шт")
    d.answer(cfg, "OK")

    s.step("the sale again: refused whole, as the unit has no register unit, and the message says where to set it")
    message = refused_sale(s, codes[CABLE], received, "register-unit-message")
    s.equal(message, T("Для ед. измерения по умолчанию <%1> не задана ед. изм. в чеке ФР. Задайте её в окне <Настройки>, "
                       "раздел <Фискальный регистратор>, колонка <Ед.изм. в чеке ФР>.").replace("%1", "шт"),
            "the message of a sale whose default unit has no register unit")

    s.step("the register's unit of the default unit, where the message said")
    _, window, section, place = re.findall(r"<([^<>]+)>", message)
    cfg = open_settings(s)
    s.equal(cfg.name, window, "the window the message named")
    settings_section(s, cfg, section)
    register_units = d.find(cfg, "table", pred=lambda t: place in d.read_table(t)[0])
    place_col = d.read_table(register_units)[0].index(place)
    d.wait_for(lambda: [r[0] for r in d.read_table(register_units)[1]] == ["шт"], 5,
               what=f"the unit listed for the register (shows {d.read_table(register_units)[1]})")
    piece = T("штука")
    d.click(d.cell(register_units, 0, place_col))
    steps.choose_in_cell_list(s, register_units, piece)
    d.wait_for(lambda: d.read_table(register_units)[1][0][place_col] == piece, 5,
               what=f"the register's unit of шт (shows {d.read_table(register_units)[1]})")
    d.answer(cfg, "OK")

    cancelled_sale(s)

    s.step("the sale again, with a fiscal receipt")
    received = stock_by_name(s)
    receipts_before = len(fiscal.receipts(s.config_dir))
    basket = fill_basket(s, codes[CABLE])
    total = sum(PRICES[n] * q for n, q in SOLD.items())
    d.press(d.find(basket, "push button", T("Продать!")))
    cash = d.find_window(s.app, T("Провести по кассе"))
    received_field = d.find(cash, "spin button", T("Получено:"))
    s.equal(d.text_of(received_field), amount(total), "the amount offered to receive")
    with_receipt = d.find(cash, "push button", T("С чеком ФР"))
    s.check("is default" in d.states(with_receipt), "the receipt is Enter's choice with the register on")
    d.keys("Return", window=cash)
    receipt = d.find_window(s.app, T("Печать чека на ФР"))
    lines = d.read_table(d.find(receipt, "table", T("Позиции чека")))[1]
    s.equal(sorted((r[2], r[4]) for r in lines), sorted((n, str(q)) for n, q in SOLD.items()), "the receipt's lines")
    d.press(d.find(receipt, "push button", steps.starting(T("Наличными") + " ")))
    d.wait_for(lambda: not d.alive_showing(receipt), 15, what="the receipt printed")
    # The warranty card follows in its preview: the cashier closes it.
    card = d.find_window(s.app, re.compile("."), "dialog", 15)
    s.screenshot("warranty-card")
    d.close_window(s.proc.pid, card)

    s.step("the register's receipt, the stock and the money")
    closed = fiscal.receipts(s.config_dir)[receipts_before:]
    s.equal(len(closed), 1, "receipts closed on the register")
    s.equal(sorted(p[:3] for p in closed[0]["positions"]), sorted((n, float(PRICES[n]), float(q)) for n, q in SOLD.items()),
            "the receipt's positions on the register")
    s.equal(sum(p[1] for p in closed[0]["payments"]), float(total), "paid on the register")
    after = stock_by_name(s)
    s.equal(after, {n: q - SOLD.get(n, 0) for n, q in received.items()}, "the stock after the sale")
    money = s.db.rows("SELECT Amt FROM Csh")
    s.equal([float(r[0]) for r in money], [float(total)], "the money rows after the sale")
    availability(s, after)

    s.step("the day's cash report printed to PDF")
    def today(choice):
        start = d.find(choice, "text", T("Начало периода"))
        d.type_into(start, d.text_of(d.find(choice, "text", T("Конец периода"))))
        d.keys("Tab")
    text = steps.print_to_pdf(s, "11. Касса", os.path.join(s.work, "cash-report.pdf"), today)
    flat = " ".join(text.split())
    s.check(flat.count(amount(total)) >= 3, f"the cash report shows the sale's {amount(total)} as the row, the income and "
             f"the balance: {flat!r}")
    sold = s.db.one("SELECT N FROM ShopDoc WHERE ShopDocID = (SELECT Max(ShopDocID) FROM ShopDoc)")
    s.check(sold in flat, f"the cash report names the shop document {sold}: {flat!r}")

    typed_key = register_receipt_from_print_dialog(s, total)
    second_receipt_refused(s, typed_key)

    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")


if __name__ == "__main__":
    main(run)
