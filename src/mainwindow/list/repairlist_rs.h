#pragma once
// The messages of the repair list's grid commands, of its order buttons and of the user-filter
// editor.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs950, "Ремонты не выбраны.")
VLBRK_RESOURCESTRING(
    frm_main, rs951,
    "Выполнить замену типа устройства в выбранных(%s шт.) ремонтах на \"%s\"? Отменить опреацию будет невозможно.")
VLBRK_RESOURCESTRING(frm_main, rs952,
                     "Выполнить замену производителя в выбранных(%s шт.) ремонтах на \"%s\"? Отменить опреацию будет невозможно.")
VLBRK_RESOURCESTRING(frm_main, rs953,
                     "Выполнить замену модели в выбранных(%s шт.) ремонтах на \"%s\"? Отменить опреацию будет невозможно.")
VLBRK_RESOURCESTRING(frm_main, rs954, "Замена модели")
VLBRK_RESOURCESTRING(frm_main, rs955, "Введите новое наименование модели:")
// The hints of the order buttons, followed by the chosen order's number.
VLBRK_RESOURCESTRING(frm_main, rs990, "Добавить выделенные ремонты в наряд ")
VLBRK_RESOURCESTRING(frm_main, rs991, "Удалить выделенные ремонты из наряда ")
VLBRK_RESOURCESTRING(frm_extfltrcfg, rs001, "Не гарантийный")
VLBRK_RESOURCESTRING(frm_extfltrcfg, rs002, "Гарантийный")
VLBRK_RESOURCESTRING(frm_extfltrcfg, rs003, "Все")
VLBRK_RESOURCESTRING(frm_extfltrcfg, rs004, "Удалить строку?")
VLBRK_RESOURCESTRING(frm_extfltrcfg, rs005, "Поддерживаются иконки размером не более чем 24x24 пикселя.")
