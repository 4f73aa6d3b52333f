#pragma once
// The program's SQL as the PostgreSQL server takes it. The program writes one SQL for both
// engines, in the forms the file's engine knows; the few forms only that engine knows are
// turned into the server's here, and only here:
//   - parameters ":pNm", "?", "?N" become "$N" (a name used twice is one parameter);
//   - names are taken without regard to letter case, as the file does: every name goes to the
//     server in lower case, names in brackets or quotes too ("[Min-Dt]" is "min-dt"); the names
//     of result columns come back as the statement (or the table's description) spells them;
//   - "a IS b" and "a IS NOT b" compare with Nulls as values (IS [NOT] DISTINCT FROM);
//   - Now() and Date() read the program's clock (bound values), as the file's functions do;
//   - "LIMIT -1" is no limit; "==" is "="; CAST(... AS INTEGER/REAL) are the program's functions
//     that read a number as the file does (a text's leading number, 0 for none, a fraction cut
//     toward zero); the Jet function Int() is called by its quoted name;
//   - the structure (CREATE TABLE, INDEX, TRIGGER) in the shared description: its declared types
//     become the server's (INTEGER PRIMARY KEY AUTOINCREMENT an identity, DATETIME, CURRENCY and
//     YESNO the program's domains, TEXT(n) varchar(n), BLOB bytea), its triggers functions.
// Texts compare as on the file (case and Ё ignored) through the operators and the collation that
// the server functions (pgfunctions.h) install; the dialect leaves comparisons as written.
#include <QHash>
#include <QString>
#include <QStringList>

namespace db::pg {

enum class StatementKind {
    Select,  // SELECT, WITH, VALUES: gives rows
    Insert,
    Update,
    Delete,
    Begin,  // BEGIN [DEFERRED]
    BeginImmediate,  // BEGIN IMMEDIATE / EXCLUSIVE: takes the write lock at once
    Commit,
    Rollback,  // ROLLBACK of the whole transaction
    Savepoint,
    Release,
    RollbackTo,
    Definition,  // CREATE, DROP, ALTER
    Other,
};

// BEGIN, COMMIT, ROLLBACK, savepoints: the connection's transaction, not a statement of its own.
inline bool isTransactionControl(StatementKind kind) { return kind >= StatementKind::Begin && kind <= StatementKind::RollbackTo; }

struct Translation {
    QString text;  // for the server
    StatementKind kind = StatementKind::Other;
    QStringList parameterNames;  // index i is $i+1; empty for "?"
    QHash<QString, QString> spelled;  // a name in lower case -> as the statement writes it
    QString table;  // INSERT, UPDATE, DELETE: the table written (lower case)
    // Now() and Date() of the Jet functions: parameters after the statement's own, which take
    // the program's clock ('N' now, 'D' today at midnight), as on the file.
    QList<char> clock;
};

// One statement of the program's SQL (DML, transaction control).
Translation translateStatement(const QString& sql);

// True for statements that change the database.
bool writes(StatementKind kind);

// A name as the server is to read it: lower case, quoted only where it has to be.
QString serverName(const QString& name);

// The structure of one table as the shared description declares it.
struct DescribedColumn {
    QString name;  // as spelled
    QString type;  // as declared ("TEXT(255) COLLATE UNOCASE", "INTEGER PRIMARY KEY AUTOINCREMENT")
    bool text = false;  // compared as text
};
struct DescribedTable {
    QString name;
    QString key;  // the INTEGER PRIMARY KEY column, if any
    bool autoKey = false;  // AUTOINCREMENT
    QList<DescribedColumn> columns;
};
// The comment of a column holds its name as the description spells it, followed by this mark
// for a key the server numbers that the description declares NOT NULL.
inline constexpr const char* NotNullMark = " NOT NULL";
// The name a column's comment holds (and whether it is so marked).
QString commentedName(const QString& comment, bool* declaredNotNull = nullptr);

// What the translation of the structure knew of the tables so far (of one connection).
using DescribedTables = QHash<QString, DescribedTable>;  // by lower-case name

// One statement of the shared description (CREATE TABLE / INDEX / TRIGGER, DROP, ALTER TABLE ADD
// COLUMN) as the statements the server runs; tables is told of every table described. Raises
// EDatabaseError for a form it does not know.
QStringList translateDefinition(const QString& sql, DescribedTables& tables);

}  // namespace db::pg
