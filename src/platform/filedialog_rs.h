#pragma once
// Texts of the program's file dialogs.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(filedialog, rs001, "Файл <%1> — файл базы данных программы, его выбрать нельзя. Выберите другой файл.")
