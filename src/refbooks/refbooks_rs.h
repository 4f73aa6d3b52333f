/*
 * Translatable texts of the two book windows, the frm_hdbk flat book and the frm_treehb tree book;
 * each macro declares one text under its group and key, and code reads it as, for example,
 * frm_treehb::rs901. The tree table raises frm_treehb rs901 and rs902 as errors when a table or
 * column name does not match the database.
 */
#pragma once
// Texts of the reference books.
#include "platform/i18n/resourcestring.h"

// Texts holding %s are filled by PascalFormat from an argument list in order: rs902 takes the
// column name as the caller wrote it first, then the table name, so a missing "Nm" in "Goods"
// gives <Nm> then <Goods>.
VLBRK_RESOURCESTRING(frm_hdbk, rs002, "Быстрый поиск по ")
VLBRK_RESOURCESTRING(frm_hdbk, rs003, "Удалить запись ?")
VLBRK_RESOURCESTRING(frm_hdbk, rs004, "Поддерживаются только иконки размером 16x16 пикселей.")
// A row posted without a value it must have: the column to fill in.
VLBRK_RESOURCESTRING(frm_hdbk, rs901, "Заполните поле <%s>.")

VLBRK_RESOURCESTRING(frm_treehb, rs001, "Невозможно удалить <%s>. Имеются вложенные элементы.")
VLBRK_RESOURCESTRING(frm_treehb, rs002, "Удалить <%s>.")
VLBRK_RESOURCESTRING(frm_treehb, rs004, "Создать папку.")
VLBRK_RESOURCESTRING(frm_treehb, rs005, "Переименовать.")
VLBRK_RESOURCESTRING(frm_treehb, rs006, "Удалить...")
VLBRK_RESOURCESTRING(frm_treehb, rs007, "Создать папку вложенную в <%s>")
VLBRK_RESOURCESTRING(frm_treehb, rs008, "Переименовать <%s>")
VLBRK_RESOURCESTRING(frm_treehb, rs009, "Удалить <%s>...")
VLBRK_RESOURCESTRING(frm_treehb, rs010, "Для удаления папки воспользуйтесь контекстным меню дерева папок.")
VLBRK_RESOURCESTRING(frm_treehb, rs011, "Удалить <%s> ?")
VLBRK_RESOURCESTRING(frm_treehb, rs012, "Для переименования папки воспользуйтесь контекстным меню дерева папок.")
VLBRK_RESOURCESTRING(frm_treehb, rs013, "Показать/спрятать колонку")
VLBRK_RESOURCESTRING(frm_treehb, rs014, "Должна быть видима минимум одна колонка.")
VLBRK_RESOURCESTRING(frm_treehb, rs015, "Поиск по <%s>")
VLBRK_RESOURCESTRING(frm_treehb, rs016, "Новый")
VLBRK_RESOURCESTRING(frm_treehb, rs017, "Все")
VLBRK_RESOURCESTRING(frm_treehb, rs018, "Нельзя переместить папку саму в себя.")
VLBRK_RESOURCESTRING(frm_treehb, rs019, "Закрыть")
VLBRK_RESOURCESTRING(frm_treehb, rs020, "Создать копию папки <%s>...")
VLBRK_RESOURCESTRING(frm_treehb, rs021, "копия")
VLBRK_RESOURCESTRING(frm_treehb, rs022, "Копировать папку <%s> и ее содержимое?")
// A book opened on a table or column the database does not have: refused before any SQL runs.
VLBRK_RESOURCESTRING(frm_treehb, rs901, "Таблица <%s> не найдена в базе данных.")
VLBRK_RESOURCESTRING(frm_treehb, rs902, "Колонка <%s> не найдена в таблице <%s>.")
