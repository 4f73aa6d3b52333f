"""The administrator: mail and the register set in the settings window and still there when it
opens again; a repairer without money and settings rights, who then finds neither by mouse, by
keyboard shortcuts nor by stepping through the pages."""
import re

import drive as d
from harness import main


def open_settings(s):
    d.press(d.find(s.main, "push button", s.T("Настройки", "tfrmmain.tbcfg.caption")))
    return d.find_window(s.app, s.T("Настройки", "tfrmcfg.caption"))


def settings_page(s, win, page):
    pages = d.find(win, "list", s.T("Настройки", "tfrmcfg.caption"))
    d.click(d.find(pages, "list item", s.T(page), into_opaque=True))


def field(s, win, label):
    return d.find(win, None, s.T(label), pred=lambda a: a.getRoleName() in ("text", "spin button", "password text"))


def current_page(s, window):
    """The name of the main window's current page, as its tab list says."""
    return d.find(window, "page tab list").name


def check_box_set(box, checked):
    """Ticks or clears a check box from the keyboard, as it may sit scrolled out of view."""
    if ("checked" in d.states(box)) != checked:
        d.focus(box)
        d.keys("space")
    d.wait_for(lambda: ("checked" in d.states(box)) == checked, 5, what=f"{d.describe(box)} {'ticked' if checked else 'cleared'}")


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

    s.step("the settings window again: the values are still there")
    cfg = open_settings(s)
    settings_page(s, cfg, "Уведомления")
    s.expect("checked" in d.states(d.find(cfg, "check box", T("Включить уведомления о смене статуса"))),
             "the notifications kept switched on")
    for label, value in (("SMTP сервер:", "127.0.0.1"), ("Порт:", "2525"), ("Адрес отпр.:", "desk@example.test")):
        got = d.text_of(field(s, cfg, label))
        s.expect(got == value, f"{label} kept: {got!r}, expected {value!r}")
    settings_page(s, cfg, "Фискальный регистратор")
    s.expect("checked" in d.states(d.find(cfg, "check box", T("Использовать фискальный регистратор"))),
             "the register kept switched on")
    got = d.text_of(field(s, cfg, "ФИО кассира:"))
    s.expect(got == "Петрова Анна", f"the cashier's name kept: {got!r}")
    d.close_window(s.proc.pid, cfg)

    s.step("a repairer without money or settings rights in the users window")
    d.choose_from_menu_button(d.find(s.main, "push button", T("Справочники", "tfrmmain.tbhb.caption")),
                              T("Пользователи и права доступа..."))
    users = d.find_window(s.app, T("Пользователи и права доступа"))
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
    stored = [r for r in s.sql("SELECT UsrNm, UsrPwd, Enabled FROM Usr") if r[0] == "Мастер"]
    s.check(stored, "the new user stored")
    s.expect(stored[0][1] not in ("", "m1pass"), "the password stored, and not as typed")
    s.expect(stored[0][2] == "1", "the new user enabled")

    s.step("log in as the repairer")
    d.press(d.find(s.main, "push button", T("Сменить пользователя", "tfrmmain.btlogout.caption")))
    login = d.find_window(s.app, re.compile("."), "dialog")
    d.type_into(d.find(login, "text", T("Пользователь", "tfrmauth.lbcuser.caption")), "Мастер")
    d.keys("Tab")
    d.type_into(d.find(login, "password text"), "m1pass")
    d.keys("Return")
    s.main = d.find_window(s.app, re.compile(r"\[Мастер\]"), "frame", 30)
    d.activate(s.main)

    s.step("money and settings unreachable by mouse, shortcuts and stepping through the pages")
    cash = T("Касса", "tfrmmain.tscsh.caption")
    tabs = [t.name for t in d.find_all(s.main, "page tab") if d.on_screen(t)]
    s.expect(cash not in tabs, f"the cash page is offered: {tabs}")
    settings = [b for b in d.find_all(s.main, "push button", T("Настройки", "tfrmmain.tbcfg.caption")) if d.on_screen(b)]
    s.expect(not settings or not d.enabled(settings[0]), "the settings button works for the repairer")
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
    s.expect(cash not in seen, f"the cash page reached by keys: {seen}")
    s.expect(T("Наличие") in seen, f"stepping through the pages went past the cash page's place: {seen}")

    s.step("the card of the repairer has no money page")
    d.keys_answering(s.main, "ctrl+1")
    d.press(d.find(s.main, "push button", T("Добавить", "tfrmmain.tbadd.caption")))
    works_tab = d.find(s.main, "page tab", T("Работы"))
    names = [t.name for t in d.find_all(works_tab.parent, "page tab") if d.on_screen(t)]
    s.expect(T("Деньги") not in names, f"the card's money page is offered: {names}")
    s.expect(not [b for b in d.find_all(s.main, "push button", T("Провести по кассе...")) if d.on_screen(b) and d.enabled(b)],
             "the cash posting button works for the repairer")
    d.press(d.find(s.main, "push button", T("Отмена", "tfrmmain.btcancel.caption")))
    d.keys_answering(s.main, "Escape")
    code = s.close_main_window()
    s.equal(code, 0, "the program's exit code")


if __name__ == "__main__":
    main(run)
