/*
 * Russian source texts of the picture frames' prompts and messages, each declared with
 * VLBRK_RESOURCESTRING under a group name and an id. The fram_dbimglst group is handed to the
 * TframDBImgLst base constructor. "%s" marks where a file or folder name goes.
 */
#pragma once
// Texts of the picture frames.
#include "platform/i18n/resourcestring.h"

// The two texts of the group named fram_dbimg.
VLBRK_RESOURCESTRING(fram_dbimg, rs001, "Очистить изображение?")
VLBRK_RESOURCESTRING(fram_dbimg, rs002, "Сначала необходимо добавить запись.")

VLBRK_RESOURCESTRING(fram_dbimglst, rs001, "Переименовать...")
VLBRK_RESOURCESTRING(fram_dbimglst, rs002, "Новое наименование:")
VLBRK_RESOURCESTRING(fram_dbimglst, rs003, "Удалить изображение <%s>?")
VLBRK_RESOURCESTRING(fram_dbimglst, rs004, "Загрузка файлов")
VLBRK_RESOURCESTRING(fram_dbimglst, rs005, "Файл <%s> уже существует.")
VLBRK_RESOURCESTRING(fram_dbimglst, rs006, "Не удалось создать файл <%s>.")

VLBRK_RESOURCESTRING(fram_dbflslst, rs001, "Переименовать...")
VLBRK_RESOURCESTRING(fram_dbflslst, rs002, "Новое наименование:")
VLBRK_RESOURCESTRING(fram_dbflslst, rs003, "Удалить <%s>?")
VLBRK_RESOURCESTRING(fram_dbflslst, rs004, "Загрузка файлов")
VLBRK_RESOURCESTRING(fram_dbflslst, rs005, "Файл <%s> уже существует.")
VLBRK_RESOURCESTRING(fram_dbflslst, rs006, "Не удалось создать файл <%s>.")
VLBRK_RESOURCESTRING(fram_dbflslst, rs007, "Папка не существует, создать?")
// The repair's folder can't be made or used: photos would have nowhere to go.
VLBRK_RESOURCESTRING(fram_dbflslst, rs901, "Папка <%s> недоступна: снимки с камеры сохранить некуда.")
