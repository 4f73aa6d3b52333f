#pragma once
// Texts of the data module: the names of the system statuses and of the warranty units,
// which the interface language writes into the database at start.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_dm, rs001, "Принят")
VLBRK_RESOURCESTRING(frm_dm, rs002, "На согласовании")
VLBRK_RESOURCESTRING(frm_dm, rs003, "Ожидание запчастей")
VLBRK_RESOURCESTRING(frm_dm, rs004, "В ремонте")
VLBRK_RESOURCESTRING(frm_dm, rs005, "Готово")
VLBRK_RESOURCESTRING(frm_dm, rs006, "Выданные")
VLBRK_RESOURCESTRING(frm_dm, rs007, "Без ремонта")
VLBRK_RESOURCESTRING(frm_dm, rs040, "Заявка")
VLBRK_RESOURCESTRING(frm_dm, rs041, "Сделано на месте")
VLBRK_RESOURCESTRING(frm_dm, rs066, "дней")
VLBRK_RESOURCESTRING(frm_dm, rs067, "мес.")

// Connection checks.
VLBRK_RESOURCESTRING(frm_dm, rs030, "Error connecting to database.")
VLBRK_RESOURCESTRING(frm_dm, rs031, "Invalid database version.")
VLBRK_RESOURCESTRING(frm_dm, rs050, "БД недоступна для записи. Проверьте права доступа на папку программы и файлы в ней.")
// The session could not join the list of sessions connected to the file: the other copies
// don't count it, and the maintenance that needs the file alone is refused meanwhile.
VLBRK_RESOURCESTRING(frm_dm, rs904,
                     "Этот сеанс не внесён в список подключений к БД: файл vlbrk.ldb в папке программы недоступен для "
                     "записи. Другие копии программы не видят этот сеанс, поэтому обслуживание БД, которому нужен "
                     "монопольный доступ, будет запрещено. Попросите администратора дать этому файлу те же права доступа "
                     "и владельца, что у файла БД vlbrk.mdb.")
// Follows rs031 when the program folder holds the record of an update that was not finished.
VLBRK_RESOURCESTRING(frm_dm, rs905,
                     "Обновление программы не завершено: БД ещё не обновлена для этой версии программы. Запустите "
                     "программу обновления vlbrkupd ещё раз, чтобы завершить обновление.")
// On the splash while a file made by an earlier build gets the current indexes: on a workshop's
// years of repairs that takes a while.
VLBRK_RESOURCESTRING(frm_dm, rs966, "Обновление структуры БД, это может занять несколько минут...")
// Then, as it goes on: the share done.
VLBRK_RESOURCESTRING(frm_dm, rs967, "Обновление структуры БД... %d%")
// Another copy holds the database's write lock longer than a write waits for it: rs901 in
// platform/dataset/dbbusy.h, with every failed write's wording.

// Repairs and statuses.
VLBRK_RESOURCESTRING(frm_dm, rs013, "Заполните поле <Тип устройства>.")
VLBRK_RESOURCESTRING(frm_dm, rs014, "Заполните поле <Изготовитель>.")
VLBRK_RESOURCESTRING(frm_dm, rs015, "Прежде чем добавлять статусы необходимо сохранить данные.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs016, "Сначала добавьте ремонт.")
VLBRK_RESOURCESTRING(frm_dm, rs039, "Прежде чем добавлять файлы необходимо сохранить данные.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs028, "Нет разрешения на удаление.")
VLBRK_RESOURCESTRING(frm_dm, rs029,
                     "Удалить устройство <%s> и все данные о нем ?%1:s(также будут удалены все связанные с ремонтом движения ТМЦ "
                     "по складу, уведомления и кассовые операции)")
VLBRK_RESOURCESTRING(frm_dm, rs032, "Удалить статус <%0:s> от %1:s ?")
VLBRK_RESOURCESTRING(frm_dm, rs033, "Должно быть не менее одной записи о статусе.")
VLBRK_RESOURCESTRING(frm_dm, rs044, "Ремонт задающий код удалить нельзя.")
VLBRK_RESOURCESTRING(frm_dm, rs049, "Удалить строку?")
VLBRK_RESOURCESTRING(frm_dm, rs056, "Наименования статусов с кодом меньше 101 изменить нельзя.")
VLBRK_RESOURCESTRING(frm_dm, rs068, "Для статуса <Выданные> необходимо наличие статусов <Готово> или <Без ремонта>")
// A user status that repairs carry in their history stays: they would point to no status.
VLBRK_RESOURCESTRING(frm_dm, rs965, "Статус <%s> установлен ремонтам, удалить его нельзя.")
// Another copy stored the repair inside a write that can't stop to ask the user.
VLBRK_RESOURCESTRING(frm_dm, rs902, "Ремонт изменён другим пользователем во время сохранения.")
// A user's stored list filters could not be read: the list starts without them.
VLBRK_RESOURCESTRING(frm_dm, rs903, "Сохранённые фильтры списка повреждены и не загружены: список открыт без них.")
// A write the user's rights do not allow, refused where the data is written; %s is the right's
// text as the users window lists it.
VLBRK_RESOURCESTRING(frm_dm, rs941, "Права пользователя не разрешают это изменение (%s).")
// The default name of a new status. The statuses book of the main window titles its name
// column with the same text, so the text keeps that window's catalogue name; the window's text
// header refers to this one.
inline const ResourceString NewStatusName{"frm_main.rs078", "Наименование статуса"};
// The update check's texts in the About window.
VLBRK_RESOURCESTRING(frm_dm, rs051, "Обновлений нет")
VLBRK_RESOURCESTRING(frm_dm, rs053, "выполняется проверка...")
VLBRK_RESOURCESTRING(frm_dm, rs054, "проверено")
VLBRK_RESOURCESTRING(frm_dm, rs055, "Доступно обновление")
