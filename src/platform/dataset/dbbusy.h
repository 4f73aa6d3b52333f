#pragma once
// A failure of the database in the user's words. The engine's own text ("database is locked",
// "database or disk is full") and the program's internal names never reach a message: the user
// reads what happened and what to do, by the failure's kind (errors.h), in the session's
// language; the engine's text goes to the program's log (category "vlbrk.db" on standard
// error). Every failed write is worded here, whichever way it is written, and here is the one
// rule that tells a failure that passes (busy, full, read-only, a lost share: the same write may
// go through later, so what the user typed stays on screen) from one that does not.
#include "platform/errors.h"
#include "platform/i18n/resourcestring.h"

#include <QLoggingCategory>
#include <QString>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

VLBRK_RESOURCESTRING(frm_dm, rs901, "База данных занята другой копией программы, попробуйте ещё раз.")
VLBRK_RESOURCESTRING(dberror, rs001, "На диске с базой данных не осталось места. Освободите место на диске и сохраните ещё раз.")
VLBRK_RESOURCESTRING(dberror, rs002,
                     "База данных доступна только для чтения: нет права записи в папку программы или её файлы, либо диск "
                     "подключён только для чтения. Восстановите право записи и сохраните ещё раз.")
VLBRK_RESOURCESTRING(dberror, rs003,
                     "Файл базы данных не читается или не записывается: диск или сетевая папка с ним недоступны. Проверьте "
                     "подключение и сохраните ещё раз.")
VLBRK_RESOURCESTRING(dberror, rs004,
                     "Файл базы данных не открывается: он перемещён или удалён, либо сетевая папка с ним отключена. "
                     "Проверьте, на месте ли база данных, и повторите.")
VLBRK_RESOURCESTRING(dberror, rs005,
                     "Файл базы данных повреждён. Закройте программу на всех рабочих местах и восстановите базу данных из "
                     "резервной копии.")
VLBRK_RESOURCESTRING(dberror, rs006,
                     "База данных не приняла изменения: они противоречат уже сохранённым данным. Проверьте введённое.")
VLBRK_RESOURCESTRING(dberror, rs007,
                     "Ошибка базы данных. Подробности записаны в журнал программы; сообщите о ней администратору.")

// The kind of a failure: a database error's own, Program for any other error.
TDbErrorKind FailureKind(const std::exception& error);
// A failure that passes: the same write may go through once its cause is gone (another copy
// lets go of the file, room is made on the disk, the share comes back), so what was typed is
// kept for another try.
bool FailurePasses(TDbErrorKind kind);
// The error is the engine's "busy" or "locked".
bool DatabaseBusy(const std::exception& error);
// The user's words for a failure of the database of that kind, with what to do; empty for
// Program (the error's own words are the program's).
QString DatabaseFailureWords(TDbErrorKind kind);
// The text of an error for the user: a failure of the database in the user's words (its own
// text, with the context given, goes to the log), the program's own message otherwise.
QString ErrorText(const std::exception& error, const QString& context = QString());
