#pragma once
// Numbers of new repairs, drawn from the counter Cfg.DocCntr shared by every workplace.
#include "platform/db/database.h"
#include "platform/errors.h"
#include "platform/ini/inifile.h"

#include <QDate>
#include <QString>

// The number text: counter in decimal, zero-padded to width characters (a longer number
// stays whole); every "[N]" of the pattern, in any letter case, replaced by it, then every
// "[YY]" by the last two digits of the year of today.
QString FormatDocNumber(const QString& pattern, int width, qint64 counter, const QDate& today);

// Draws a new repair number: in one write transaction reads Cfg.Data into sharedSettings
// (fresh settings) and the counter (Null counts as 1), writes the counter plus 1 and commits,
// so two workplaces never draw the same value (inside a transaction of the caller the draw
// joins it). The number follows AutoNum/Fmt and
// AutoNum/NumCharCnt and the year of CurrentDate().
// A number whose counter can't be stored (the write lock refused, a read-only file) is no
// number: the failure is raised and the counter stays as it was, so no number is handed out
// twice.
QString GetNewDocN(db::Database& database, IniFile& sharedSettings);
