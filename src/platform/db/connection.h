#pragma once
// What the datasets need of a database connection and its statements, whatever carries them:
// the program's own encrypted file (Database, Statement) or another process reached through a
// driver (driver.h). Values travel as in database.h: an invalid QVariant is Null, dates as
// the stored text, Currency as REAL.
#include <QByteArray>
#include <QByteArrayView>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

// The kind of a value in a result row, as the engine keeps it.
enum class ValueKind { Null, Integer, Real, Text, Blob };

// A statement read only partly (a list whose rows are fetched as they are needed). The
// connection asks it to read its remaining rows before it writes, so that a list never sees a
// half-done change of its own connection, and before the connection closes.
class PendingRead {
public:
    virtual ~PendingRead() = default;
    virtual void finishReading() = 0;
    // The connection closes and the rest could not be read: the statement must go now.
    virtual void abandonReading() = 0;
};

class Connection;

// A column of a table as the engine declares it: the declared type in the shared spelling
// ("INTEGER", "TEXT(255)", "DATETIME", "CURRENCY", "YESNO", "REAL", "BLOB"), NOT NULL, the
// declared default as written, and the column's place in the primary key (0: not in it).
struct TableColumn {
    QString name;
    QString declType;
    bool notNull = false;
    QString defaultValue;  // null when none is declared
    int keyPosition = 0;
};

// A prepared statement of a connection: bind parameters (":pNm", by name or 1-based index),
// step through its rows, or run it to the end.
class Cursor {
public:
    virtual ~Cursor() = default;

    virtual Connection& connection() const = 0;
    virtual const QString& text() const = 0;  // the text it was prepared from

    // Parameter names without their colon; index i is parameter i + 1 (empty for "?").
    virtual QStringList parameterNames() const = 0;
    virtual int parameterIndex(const QString& name) const = 0;  // 0 when absent
    virtual void bind(const QString& name, const QVariant& value) = 0;
    virtual void bind(int index, const QVariant& value) = 0;
    virtual void clearBindings() = 0;

    // Steps once; true while a row is available.
    virtual bool step() = 0;
    // Runs to completion (for statements that return no rows).
    virtual void execute() = 0;
    // Runs an insert and gives the key of its new row, read back on the same connection in
    // the same step.
    virtual qint64 executeAndReadBackKey() = 0;
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Declared type of a result column ("INTEGER", "TEXT"...), empty for expressions.
    virtual QString columnDeclType(int column) const = 0;
    // The table and column a result column is read from; empty for expressions.
    virtual QString columnTable(int column) const = 0;
    virtual QString columnOrigin(int column) const = 0;

    virtual ValueKind kind(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    virtual qint64 int64(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QByteArray blob(int column) const = 0;
    // The bytes of a text (UTF-8) or blob value without a copy, valid until the next step.
    virtual QByteArrayView bytes(int column) const = 0;

    // Whether stepping it again from the start costs no more than its rows: false when it had
    // to sort them or build an index first (or when that is not known).
    virtual bool restartsCheaply() const { return false; }
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Runs one or more statements without parameters.
    virtual void exec(const QString& sql) = 0;

    // A new statement.
    virtual std::unique_ptr<Cursor> newCursor(const QString& sql) = 0;
    // A statement kept from an earlier use of the same text (a list reopened with another
    // filter value), else a new one; keepCursor resets it and keeps a few.
    virtual std::unique_ptr<Cursor> reuseCursor(const QString& sql) { return newCursor(sql); }
    virtual void keepCursor(std::unique_ptr<Cursor> cursor) { cursor.reset(); }

    // A connection of its own for one list that reads its rows on demand, given back when the
    // list has read its rows or closes; none (nullptr) where this connection keeps no readers:
    // the list then reads here.
    virtual Connection* leaseReader() { return nullptr; }
    virtual void returnReader(Connection* /*reader*/) {}

    // Marks the state of the data: two marks are equal only while no row was written in
    // between (rows read between them are still current).
    virtual QPair<qint64, qint64> changeMark() = 0;

    // Its LIKE folds text as db::LikeMatcher does (platform/db/jetfunctions.h), so that a
    // search of rows already read finds what the same LIKE would find in the database.
    virtual bool likeFoldsAsTheProgram() const { return false; }

    // The columns of a table in their order (none when there is no such table), as its
    // structure declares them.
    virtual std::vector<TableColumn> tableColumns(const QString& table);
    // The column that names a row of any table, also of one without a key of its own ("rowid"
    // for the file); empty where the engine has none (a row is then found by its key).
    virtual QString rowIdColumn() const { return QStringLiteral("rowid"); }
    // Key of the last row inserted, and rows changed by the last statement, on this connection.
    virtual qint64 lastInsertId() const = 0;
    virtual int changes() const = 0;
    // A transaction is open on this connection (its writes stand or fall together).
    virtual bool inTransaction() const { return false; }

    // Connection properties as "name=value" lines, as the data module sets them: "defaults"
    // (default true) re-reads a row inserted through an update object.
    QStringList Properties;
    QString property(const QString& name, const QString& fallback = QString()) const;

    // Lists still reading rows on this connection (a connection that stands for another one
    // passes them on to it).
    virtual void addPendingRead(PendingRead* reader);
    virtual void removePendingRead(PendingRead* reader);
    // Lets every pending list read its remaining rows (called before this connection writes).
    virtual void finishPendingReads();

protected:
    // The connection closes: lists still reading take their remaining rows while they can;
    // those that could not are given up.
    void endPendingReads();

private:
    std::vector<PendingRead*> m_pendingReads;
    bool m_finishingReads = false;
};

// Reads one value of the first row, Null when there is no row.
QVariant scalar(Connection& connection, const QString& sql, const QVariantMap& params = {});

}  // namespace db
