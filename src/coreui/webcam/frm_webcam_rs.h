/*
 * Registers eight localisable texts for the frm_webcam group through VLBRK_RESOURCESTRING. Each
 * one pairs an id from rs001 to rs008 with its Russian text.
 */
#pragma once
// Texts of the camera window.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_webcam, rs001, "Выполняется подключение к камере...")
VLBRK_RESOURCESTRING(frm_webcam, rs002, "Просмотр")
VLBRK_RESOURCESTRING(frm_webcam, rs003, "Не удалось подключится к камере.")
VLBRK_RESOURCESTRING(frm_webcam, rs004, "Ошибка")
VLBRK_RESOURCESTRING(frm_webcam, rs005, "Нет")
VLBRK_RESOURCESTRING(frm_webcam, rs006, "Выполняется отключение от камеры...")
VLBRK_RESOURCESTRING(frm_webcam, rs007, "Инициализация...")
VLBRK_RESOURCESTRING(frm_webcam, rs008, "Камера не найдена.")
