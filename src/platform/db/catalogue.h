#pragma once
// What a database's catalogue tells of the program's structure beyond a table's columns
// (Connection::tableColumns): its tables and the columns its indexes begin with, on either
// engine.
#include <QString>
#include <QStringList>

namespace db {

class Database;

// The tables of the program's structure, as it names them.
QStringList TableNames(Database& database);
// The column each index of a table begins with, one per index, as the structure names it.
QStringList IndexLeadingColumns(Database& database, const QString& table);

}  // namespace db
