"""The administrator: mail and the register set in the settings window, stored in the database
and the workplace's file, and still there when it opens again; a repairer without money and
settings rights, who then finds neither by mouse, by keyboard shortcuts nor by stepping through
the pages."""
import os
import re

import drive as d
import steps
from harness import main
from steps import check_box_set, field, open_settings, settings_page


def run(s):
    T = s.T
    s.start()

    s.step("mail and the register in the settings window")
    cfg = open_settings(s)
    settings_page(s, cfg, "Уведомления")
    check_box_set(d.find(cfg, "check box", T("Включить уведомления о смене статуса")), True)
    d.type_into(field(s, cfg, "SMTP сервер:"), "127.0.0.1")
    d.type_into(field(s, cfg, "Порт:"), "2525")
    d.type_into(field(s, cfg, "Адрес отпр.:"), "desk@example.test")
    settings_page(s, cfg, "Фискальный регистратор")
    check_box_set(d.find(cfg, "check box", T("Использовать фискальный регистратор")), True)
    d.type_into(field(s, cfg, "ФИО кассира:"), "Петрова Анна")
    d.press(d.find(cfg, "push button", T("Проверить соединение с ФР")))
    d.wait_for(lambda: "OK" in d.labels(cfg), 10, what=f"the register's answer (labels: {d.labels(cfg)})")
    d.answer(cfg, "OK")
    # The window is kept until the program ends: what it shows again proves nothing stored.
    stored = s.db.one("SELECT Data FROM Cfg").splitlines()
    for line in ("SMTPSrv=127.0.0.1", "SMTPPrt=2525", "FromEml=desk@example.test"):
        s.check(line in stored, f"the program's settings in the database hold {line!r}: {stored}")

    s.step("the settings window again: the values are still there")
    cfg = open_settings(s)
    settings_page(s, cfg, "Уведомления")
    s.check("checked" in d.states(d.find(cfg, "check box", T("Включить уведомления о смене статуса"))),
             "the notifications kept switched on")
    for label, value in (("SMTP сервер:", "127.0.0.1"), ("Порт:", "2525"), ("Адрес отпр.:", "desk@example.test")):
        got = d.text_of(field(s, cfg, label))
        s.check(got == value, f"{label} kept: {got!r}, expected {value!r}")
    settings_page(s, cfg, "Фискальный регистратор")
    s.check("checked" in d.states(d.find(cfg, "check box", T("Использовать фискальный регистратор"))),
             "the register kept switched on")
    got = d.text_of(field(s, cfg, "ФИО кассира:"))
    s.check(got == "Петрова Анна", f"the cashier's name kept: {got!r}")
    d.close_window(s.proc.pid, cfg)

    s.step("a repairer without money or settings rights in the users window")
    users = steps.open_book(s, "Пользователи и права доступа...", T("Пользователи и права доступа"))
    d.press(d.find(users, "push button", T("Добавить пользователя")))
    grid = d.find(users, "table")
    d.wait_for(lambda: len(d.read_table(grid)[1]) == 2, 5, what="a new row in the users grid")
    d.type_keys("Мастер")
    d.keys("Tab")
    d.type_keys("m1pass")
    d.keys("Return")
    d.wait_for(lambda: any(r[0] == "Мастер" for r in d.read_table(grid)[1]), 5, what="the new user's name in the grid")
    hdr, rows = d.read_table(grid)
    row = next(i for i, r in enumerate(rows) if r[0] == "Мастер")
    d.click(d.cell(grid, row, hdr.index(T("Включен"))))
    d.keys("space", "Return")
    d.click(d.cell(grid, row, 0))
    d.find(users, "panel", re.compile(re.escape(T("Права")) + " - Мастер"))
    for text in ("9. Доступ к настройкам программы", "27. Показывать вкладки <Касса> и <Деньги> "):
        check_box_set(d.find(users, "check box", T(text)), False)
    d.answer(users, "OK")
    stored = [r for r in s.db.rows("SELECT UsrNm, UsrPwd, Enabled FROM Usr") if r[0] == "Мастер"]
    s.check(stored, "the new user stored")
    s.check(stored[0][1] not in ("", "m1pass"), "the password stored, and not as typed")
    s.check(stored[0][2] == "1", "the new user enabled")

    steps.log_in(s, steps.log_out(s), "Мастер", "m1pass")

    s.step("money and settings unreachable by mouse, shortcuts and stepping through the pages")
    cash = T("Касса", "tfrmmain.tscsh.caption")
    tabs = [t.name for t in d.find_all(s.main, "page tab") if d.on_screen(t)]
    s.check(cash not in tabs, f"the cash page is offered: {tabs}")
    settings = [b for b in d.find_all(s.main, "push button", T("Настройки", "tfrmmain.tbcfg.caption")) if d.on_screen(b)]
    s.check(not settings or not d.enabled(settings[0]), "the settings button works for the repairer")
    seen = []
    for chord in ("ctrl+1", "ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5", "ctrl+Tab", "ctrl+Next", "ctrl+Prior"):
        d.keys_answering(s.main, chord)
        seen.append(d.find(s.main, "page tab list").name)
    # The pages' tab bar stepped through with the arrows, as a keyboard user does once Tab has
    # brought the focus there (a page that opens takes the focus, so it goes back each step).
    d.keys_answering(s.main, "ctrl+3")
    for chord in ["Right"] * 6 + ["Left"] * 6:
        d.focus(d.find(s.main, "page tab list"))
        d.keys_answering(s.main, chord)
        seen.append(d.find(s.main, "page tab list").name)
    s.check(cash not in seen, f"the cash page reached by keys: {seen}")
    s.check(T("Наличие") in seen, f"stepping through the pages went past the cash page's place: {seen}")

    s.step("the card of the repairer has no money page")
    d.keys_answering(s.main, "ctrl+1")
    d.press(d.find(s.main, "push button", T("Добавить", "tfrmmain.tbadd.caption")))
    works_tab = d.find(s.main, "page tab", T("Работы"))
    names = [t.name for t in d.find_all(works_tab.parent, "page tab") if d.on_screen(t)]
    s.check(T("Деньги") not in names, f"the card's money page is offered: {names}")
    s.check(not [b for b in d.find_all(s.main, "push button", T("Провести по кассе...")) if d.on_screen(b) and d.enabled(b)],
             "the cash posting button works for the repairer")
    d.press(d.find(s.main, "push button", T("Отмена", "tfrmmain.btcancel.caption")))
    d.keys_answering(s.main, "Escape")
    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")
    workplace = os.path.join(s.config_dir, "Velbrosket.ini")
    text = open(workplace, encoding="utf-8").read() if os.path.exists(workplace) else ""
    s.check("Cashier=Петрова Анна" in text.splitlines(), f"the workplace's file holds the cashier's name: {text!r}")


if __name__ == "__main__":
    main(run)
