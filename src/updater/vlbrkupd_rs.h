#pragma once
// Texts of the updater: its window, its log and its messages.
#include "platform/i18n/resourcestring.h"

// The window.
VLBRK_RESOURCESTRING(vlbrkupd, rs001, "Обновление Velbrosket")
VLBRK_RESOURCESTRING(vlbrkupd, rs002, "Это обновление предназначено для версии: %1")
VLBRK_RESOURCESTRING(vlbrkupd, rs003, "Версия программы после обновления: %1")
VLBRK_RESOURCESTRING(vlbrkupd, rs004, "1. Укажите расположение программы Velbrosket:")
VLBRK_RESOURCESTRING(vlbrkupd, rs005, "Папка Velbrosket")
VLBRK_RESOURCESTRING(vlbrkupd, rs006, "2. Завершите работу всех запущенных копий программы Velbrosket.")
VLBRK_RESOURCESTRING(vlbrkupd, rs007, "Далее >>")
VLBRK_RESOURCESTRING(vlbrkupd, rs008, "Выбрать папку")
VLBRK_RESOURCESTRING(vlbrkupd, rs009, "Описание обновления")
VLBRK_RESOURCESTRING(vlbrkupd, rs047, "Журнал обновления")

// The release notes of this release.
VLBRK_RESOURCESTRING(vlbrkupd, rs040, "Обновление программы Velbrosket до версии %1.")
VLBRK_RESOURCESTRING(vlbrkupd, rs041, "Файл программы заменяется новым, БД приводится к версии %1.")
VLBRK_RESOURCESTRING(vlbrkupd, rs042, "Перед обновлением завершите работу программы на всех рабочих местах.")
VLBRK_RESOURCESTRING(vlbrkupd, rs043, "Резервные копии БД и программы сохраняются в папке программы.")

// The steps and their outcome.
VLBRK_RESOURCESTRING(vlbrkupd, rs010, "Ошибка обновления.")
VLBRK_RESOURCESTRING(vlbrkupd, rs011, "Проверка текущей версии Velbrosket...")
VLBRK_RESOURCESTRING(vlbrkupd, rs012, "В папке %1 программа не найдена!")
VLBRK_RESOURCESTRING(vlbrkupd, rs013, "Это обновление применяется к версии \n<%1>, \nа обнаружена версия \n<%2>!")
VLBRK_RESOURCESTRING(vlbrkupd, rs014, "Неизвестная БД: %1")
VLBRK_RESOURCESTRING(vlbrkupd, rs015, "Это обновление применяется к БД версии <%1>, а обнаружена версия <%2>!")
VLBRK_RESOURCESTRING(vlbrkupd, rs016,
                     "Невозможно обновить файл <%1>!\nЗавершите работу всех копий программы и попробуйте еще раз.")
VLBRK_RESOURCESTRING(vlbrkupd, rs017, "Обновление БД...")
VLBRK_RESOURCESTRING(vlbrkupd, rs018, "Обновление файла %1...")
VLBRK_RESOURCESTRING(vlbrkupd, rs019, "Выполняется обновление бланков отчетов ...")
VLBRK_RESOURCESTRING(vlbrkupd, rs020, "Обновление завершено.")
VLBRK_RESOURCESTRING(vlbrkupd, rs021, "Обновление прошло успешно!")
VLBRK_RESOURCESTRING(vlbrkupd, rs022, "Резервные копии бланков отчетов сохранены в файлах mrpXX%1.lrf")

// What the updater checks, keeps and puts back so that nothing is lost or left half done.
VLBRK_RESOURCESTRING(vlbrkupd, rs030, "Файл программы в обновлении поврежден: его контрольная сумма не совпадает.")
VLBRK_RESOURCESTRING(vlbrkupd, rs031, "Недостаточно места на диске: для обновления нужно %1 МБ, свободно %2 МБ.")
VLBRK_RESOURCESTRING(vlbrkupd, rs032, "Резервная копия БД: %1")
VLBRK_RESOURCESTRING(vlbrkupd, rs033, "Резервная копия программы: %1")
VLBRK_RESOURCESTRING(vlbrkupd, rs034, "Изменения БД отменены.")
VLBRK_RESOURCESTRING(vlbrkupd, rs035, "Файл %1 восстановлен из резервной копии.")
VLBRK_RESOURCESTRING(vlbrkupd, rs036, "Не удалось восстановить файл %1 из резервной копии %2: %3")
VLBRK_RESOURCESTRING(vlbrkupd, rs037, "Файл %1 удален.")
VLBRK_RESOURCESTRING(vlbrkupd, rs038, "%1\n\nБД и файлы программы оставлены как были.")
// Some file could not be put back: the installation is not as it was. %2: a line rs049 per file.
VLBRK_RESOURCESTRING(vlbrkupd, rs048,
                     "%1\n\nБД и файлы программы НЕ оставлены как были: не все файлы удалось восстановить из резервных "
                     "копий.\n%2\nЗапустите обновление еще раз, чтобы завершить его, или восстановите эти файлы вручную.")
VLBRK_RESOURCESTRING(vlbrkupd, rs049, "Скопируйте резервную копию %1 на место файла %2.")
// A second run finds the update that an earlier one left unfinished, and finishes it.
VLBRK_RESOURCESTRING(vlbrkupd, rs050, "Найдено незавершенное обновление: оно будет завершено.")
VLBRK_RESOURCESTRING(vlbrkupd, rs051,
                     "%1\n\nБД уже обновлена, а обновление файлов не завершено. Устраните причину и запустите обновление "
                     "еще раз.")
// A server's database is backed up by the server's own tools; the update changes it in one
// transaction, which a failure rolls back.
VLBRK_RESOURCESTRING(vlbrkupd, rs052,
                     "БД на сервере %1: её изменения выполняются одной транзакцией; резервную копию сервера делает pg_dump.")
VLBRK_RESOURCESTRING(vlbrkupd, rs039, "Ресурс %1 не найден в обновлении.")
VLBRK_RESOURCESTRING(vlbrkupd, rs044, "Не удалось записать файл %1: %2")
VLBRK_RESOURCESTRING(vlbrkupd, rs045, "Не удалось прочитать файл %1: %2")
VLBRK_RESOURCESTRING(vlbrkupd, rs046, "Записанный файл %1 не совпадает с исходным.")
