#pragma once
// What a PostgreSQL database needs so that the program's SQL gives there what it gives on the
// file: the program's schema "vlbrk" (first in every connection's search path), its column
// types (datetime, currency, yesno), the text comparison of UNOCASE (letter case never counts
// and Ё is Е: the operators =, <>, LIKE and NOT LIKE on text, the collation unocase that orders
// text alike and the function unofold they fold through) and the Jet functions the program's
// queries call (IIf, Nz, Round with ties to even, Int, Fix, CLng, CDbl, CCur, CStr, Chr, UCase,
// LCase, Len, Left, Right, Mid, InStr, the date parts, DateValue, LineAmount...), NextNumber (the
// next number of a counter of NumCntr, which keys of the description draw) and the casts to
// a number as the file makes them. A connection installs them into a database that lacks them or
// holds an older set.
#include <QString>
#include <QStringList>

namespace db::pg {

// The schema of the program's tables and functions.
inline constexpr const char* ProgramSchema = "vlbrk";
// The version of the set; the schema's comment names the one installed.
inline constexpr int ServerFunctionsVersion = 9;
QString serverFunctionsMark();
// The table of the database's data mark, which the set makes (no table of the program's own).
inline constexpr const char* DataMarkTable = "vlbrk.data_mark";

// The statements that install the set (in one transaction, in this order).
QStringList serverFunctionsSql();

}  // namespace db::pg
