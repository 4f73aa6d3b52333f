#pragma once
// Texts of the 47 rights as the users window lists them: item n + 1 of its check list is right n.
// Seven rights grant a report; their items are built from the report's name in the print dialog.
#include "core/frm_prn_rs.h"
#include "core/usrprm.h"
#include "platform/i18n/resourcestring.h"

#include <array>

VLBRK_RESOURCESTRING(frm_usrs, rs001, "1. Доступ к справочнику пользователей (это окно)")  // right 0
VLBRK_RESOURCESTRING(frm_usrs, rs002, "2. Разрешить удаление устройства из базы")  // right 1
VLBRK_RESOURCESTRING(frm_usrs, rs003, "3. Доступ к редактору шаблонов отчетов")  // right 2
VLBRK_RESOURCESTRING(frm_usrs, rs004, ". Доступ к отчету ")  // head of a report item
VLBRK_RESOURCESTRING(frm_usrs, rs005, "8. Доступ к количеству печатаемых копий")  // right 7
VLBRK_RESOURCESTRING(frm_usrs, rs006, "9. Доступ к настройкам программы")  // right 8
VLBRK_RESOURCESTRING(frm_usrs, rs007, "10. Доступ к полям \"Дата\" и \"Номер\" документа")  // right 9
VLBRK_RESOURCESTRING(frm_usrs, rs008, "11. Разрешить добавление записей о работах ремонта")  // right 10
VLBRK_RESOURCESTRING(frm_usrs, rs009, "12. Разрешить редактирование записей о работах ремонта")  // right 11
VLBRK_RESOURCESTRING(frm_usrs, rs010, "13. Разрешить удаление записей о работах ремонта")  // right 12
VLBRK_RESOURCESTRING(frm_usrs, rs011, "14. Разрешить добавление записей о статусе ремонта")  // right 13
VLBRK_RESOURCESTRING(frm_usrs, rs012, "15. Разрешить редактирование записей о статусе ремонта")  // right 14
VLBRK_RESOURCESTRING(frm_usrs, rs013, "16. Разрешить удаление записей о статусе ремонта")  // right 15
VLBRK_RESOURCESTRING(frm_usrs, rs014, "17. Полный доступ к справочнику работ")  // right 16
VLBRK_RESOURCESTRING(frm_usrs, rs015,
                     "18. Запретить печать Акта вып. работ если нет статусов <Готово>(<Без ремонта>) и <Выданные>")  // right 17
VLBRK_RESOURCESTRING(frm_usrs, rs016,
                     "19. Запретить печать <Гарант. акт приемки> если не установлен флажок <Гарантийный ремонт>")  // right 18
VLBRK_RESOURCESTRING(frm_usrs, rs017, "20. Показывать вкладки <Уведомления>")  // right 19
VLBRK_RESOURCESTRING(frm_usrs, rs018, "21. Показывать вкладку <Склад>")  // right 20
VLBRK_RESOURCESTRING(frm_usrs, rs019, "22. Доступ к справочнику \"Склады\"")  // right 21
VLBRK_RESOURCESTRING(frm_usrs, rs020,
                     "23. Запретить печать <Акт приемки> если нет оплаты (только для не гарантийных)")  // right 22
VLBRK_RESOURCESTRING(frm_usrs, rs021, "24. Доступ к полю \"Заметки\"")  // right 23
VLBRK_RESOURCESTRING(frm_usrs, rs022, "25. Не показывать закупочные цены")  // right 24
VLBRK_RESOURCESTRING(frm_usrs, rs023, "26. Запретить печать <Акт вып. работ> если нет оплаты")  // right 25
VLBRK_RESOURCESTRING(frm_usrs, rs024, "27. Показывать вкладки <Касса> и <Деньги> ")  // right 26
VLBRK_RESOURCESTRING(frm_usrs, rs025, "28. Не сохранять ремонт если не заполнено поле <Наименование/ФИО>")  // right 27
VLBRK_RESOURCESTRING(frm_usrs, rs026, "29. Не сохранять ремонт если не заполнено поле <Телефон>")  // right 28
VLBRK_RESOURCESTRING(frm_usrs, rs027, "30. Запретить печать <Акт приемки> если есть статус <Выданные>")  // right 29
VLBRK_RESOURCESTRING(frm_usrs, rs028, "31. Доступ к колонке <Исполнитель> работ ремонта")  // right 30
VLBRK_RESOURCESTRING(frm_usrs, rs029, "32. Полный доступ к справочнику материалов ")  // right 31
VLBRK_RESOURCESTRING(frm_usrs, rs030, "33. Разрешить добавление записей о материалах ремонта")  // right 32
VLBRK_RESOURCESTRING(frm_usrs, rs031, "34. Разрешить редактирование записей о материалах ремонта")  // right 33
VLBRK_RESOURCESTRING(frm_usrs, rs032, "35. Разрешить удаление записей о материалах ремонта")  // right 34
VLBRK_RESOURCESTRING(frm_usrs, rs033, "36. Доступ к полю <Мастер> вкладки <Подробно>")  // right 35
VLBRK_RESOURCESTRING(frm_usrs, rs034, "40. Открывать акт выполненных работ при установке статуса <Выданные>")  // right 39
VLBRK_RESOURCESTRING(frm_usrs, rs035, "41. Запретить редактирование ремонтов с актуальным статусом <Выданные>")  // right 40
VLBRK_RESOURCESTRING(frm_usrs, rs036, "42. Показывать ремонты только своего филиала")  // right 41
VLBRK_RESOURCESTRING(frm_usrs, rs037, "43. Показывать только те ремонты, где этот пользователь назначен мастером")  // right 42
VLBRK_RESOURCESTRING(frm_usrs, rs038, "44. Доступ к справочнику <Клиенты>")  // right 43
VLBRK_RESOURCESTRING(frm_usrs, rs039, "Установлены следующие флажки:")  // the ticks the users window set
VLBRK_RESOURCESTRING(frm_usrs, rs040, "Сняты следующие флажки:")  // the ticks it cleared
VLBRK_RESOURCESTRING(frm_usrs, rs041, "45. Запретить статус <Выданные> если нет статусов <Готово> или <Без ремонта>")  // right 44
VLBRK_RESOURCESTRING(frm_usrs, rs042, "46. Открывать акт выполненных работ при полной оплате ремонта")  // right 45
VLBRK_RESOURCESTRING(frm_usrs, rs043, "47. Показывать только свои данные в отчете <19. Исполнители и ремонты>")  // right 46

// Names of the warehouse operations (bits of WarehouseOpRights), the column titles of the users window.
VLBRK_RESOURCESTRING(gunit, rs009, "Оприходование")
VLBRK_RESOURCESTRING(gunit, rs010, "Списание со склада")
VLBRK_RESOURCESTRING(gunit, rs011, "Списание в ремонт")

// Where the text of one right comes from: its own resource string, or a report name.
struct RightTextSource {
    int right;
    const ResourceString* text;  // nullptr for a report right
    const ResourceString* report;  // nullptr for a right with its own text
};

// All 47 rights in order of their numbers.
const std::array<RightTextSource, UserRightCount>& RightTextSources();

// The check-list text of right n in the current language, e.g. "4. Доступ к отчету <5. Наличие на
// складе>" for right 3; empty for a number outside 0..46.
QString RightItemText(int n);
