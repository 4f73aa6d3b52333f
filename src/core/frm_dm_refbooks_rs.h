#pragma once
// Texts of the rules of users, labels, other data, orders and model documentation.
#include "core/frm_dm_works_rs.h"  // frm_dm.rs011 "Удалить <%s>?"
#include "platform/i18n/resourcestring.h"

// Users.
VLBRK_RESOURCESTRING(frm_dm, rs010, "Пользователя <%s> удалить нельзя.")
VLBRK_RESOURCESTRING(frm_dm, rs012, "Пользователя <Admin> нельзя переименовать или отключить.")
VLBRK_RESOURCESTRING(frm_dm, rs061, "Сначала введите имя пользователя.")
// Another row named "Admin" would log in with the built-in user's full rights.
VLBRK_RESOURCESTRING(frm_dm, rs942, "Имя <Admin> принадлежит встроенному пользователю, другому пользователю его дать нельзя.")

// Labels and other data of a repair.
VLBRK_RESOURCESTRING(frm_dm, rs017, "Прежде чем добавлять прочие данные необходимо сохранить ремонт.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs047, "Удалить метку <%0:s> от %1:s ?")
VLBRK_RESOURCESTRING(frm_dm, rs048, "Прежде чем добавлять метки необходимо сохранить данные.%s Выполнить сохранение?")

// Model documentation folders.
VLBRK_RESOURCESTRING(frm_dm, rs069, "Удалить папку с документацией на модель %s?")
VLBRK_RESOURCESTRING(frm_dm, rs070, "Не удалось удалить папку %s?")

// The question before an order is deleted is the orders page's text, so it keeps that
// window's catalogue name.
inline const ResourceString OrderDeleteQuestion{"frm_main.rs062", "Удалить наряд "};
