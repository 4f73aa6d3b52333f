/*
 * Declares the translatable texts the data module uses for notifications. Four entries name the
 * send states shown in the lists. The next group explains why a send failed and is placed after
 * that state's number; several of these also tell the user what to check in the mail settings. The
 * last entry is the text for a link that did not open. Each VLBRK_RESOURCESTRING entry pairs a key
 * in the frm_dm catalogue with its source text.
 */
#pragma once
// Texts of the data module's notifications: the send states the lists show.
#include "platform/i18n/resourcestring.h"

// The four send-state names are separate keys, rs035 to rs038.
VLBRK_RESOURCESTRING(frm_dm, rs035, "Ожидание")
VLBRK_RESOURCESTRING(frm_dm, rs036, "Обработка")
VLBRK_RESOURCESTRING(frm_dm, rs037, "Отправлено")
VLBRK_RESOURCESTRING(frm_dm, rs038, "Ошибка")
// What a failed send state means, after its number, and what to do.
VLBRK_RESOURCESTRING(frm_dm, rs911, "сервер не принял имя пользователя или пароль: проверьте их в настройках почты")
VLBRK_RESOURCESTRING(frm_dm, rs912, "сервер отклонил отправителя")
VLBRK_RESOURCESTRING(frm_dm, rs913, "сервер отклонил получателя")
VLBRK_RESOURCESTRING(frm_dm, rs914, "сервер отклонил письмо")
VLBRK_RESOURCESTRING(frm_dm, rs915, "не указан адрес отправителя")
VLBRK_RESOURCESTRING(frm_dm, rs916, "не указан получатель")
VLBRK_RESOURCESTRING(frm_dm, rs917, "не указан почтовый сервер")
VLBRK_RESOURCESTRING(frm_dm, rs918, "не указан порт сервера")
VLBRK_RESOURCESTRING(frm_dm, rs919, "сервер не подтвердил вход")
VLBRK_RESOURCESTRING(frm_dm, rs935, "нет связи с почтовым сервером: проверьте его адрес и порт и подключение к сети")
VLBRK_RESOURCESTRING(frm_dm, rs936,
                     "сервер не установил соединение TLS, которое нужно на портах, кроме 25 и 587: проверьте порт в "
                     "настройках почты")
VLBRK_RESOURCESTRING(frm_dm, rs937,
                     "сервер не предлагает шифрования, и пароль не отправлен: укажите порт с TLS или разрешите вход без "
                     "шифрования")
VLBRK_RESOURCESTRING(frm_dm, rs930, "ссылка не открылась")
