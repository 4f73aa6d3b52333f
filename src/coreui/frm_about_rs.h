/*
 * Declares the About window's texts as resource strings of unit frm_about, each read through
 * text() where it is shown.
 */
#pragma once
// Texts of the About window.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_about, rs001, "О программе")
VLBRK_RESOURCESTRING(frm_about, rs002, "Проверить")
VLBRK_RESOURCESTRING(frm_about, rs003, "Программа для сервисного центра и ремонтной мастерской.")
VLBRK_RESOURCESTRING(frm_about, rs004, "Не удалось открыть ссылку.")
VLBRK_RESOURCESTRING(frm_about, rs005, "Версия")
