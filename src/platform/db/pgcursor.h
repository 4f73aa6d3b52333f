#pragma once
// A statement of the PostgreSQL engine (pgconnection.h). On a connection of the program it
// runs when it is first asked for its rows or its columns, with the values bound then, and
// keeps its rows; a statement run again is prepared on the server. On a reader connection a
// SELECT reads through a server cursor, in pieces that grow from the first screen's hundred
// rows, inside a read-only transaction that keeps the state of the moment it opened.
#include "platform/db/pgconnection.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace db {

class PgCursor final : public Cursor {
public:
    PgCursor(PgConnection& connection, const QString& sql);
    ~PgCursor() override;
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    Connection& connection() const override;
    const QString& text() const override { return m_text; }
    QStringList parameterNames() const override { return m_t.parameterNames; }
    int parameterIndex(const QString& name) const override;
    void bind(const QString& name, const QVariant& value) override;
    void bind(int index, const QVariant& value) override;
    void clearBindings() override;

    bool step() override;
    void execute() override;
    qint64 executeAndReadBackKey() override;
    void reset() override;

    int columnCount() const override;
    QString columnName(int column) const override;
    QString columnDeclType(int column) const override;
    QString columnTable(int column) const override;
    QString columnOrigin(int column) const override;
    ValueKind kind(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;
    QByteArrayView bytes(int column) const override;

    // The connection closed: the statement can do nothing more.
    void orphan();
    // The connection was made again: what the statement had on the server is gone.
    void serverStateLost();

    // Rows a reader's first piece holds, and the most of any piece.
    static constexpr int FirstPiece = 100;
    static constexpr int LargestPiece = 16384;

private:
    struct Column {
        QString name;
        ValueKind kind = ValueKind::Text;
        bool boolean = false;
        PgConnection::ColumnSource source;
    };
    PgConnection& live() const;
    // Runs the statement with the values bound now; its rows wait for the steps.
    void run();
    void runHere();
    void runOnReader();
    // The bound values as libpq takes them (pointers into m_values); sets m_types.
    struct Sent {
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    Sent valuesToSend();
    // After the server could not type a parameter (1-based): send it as a text; false if it was already.
    bool sendAsText(int parameter);
    bool fetchMore();
    void closeServerCursor();
    void takeResult(PgResult result);
    void describe(const PGresult* result) const;
    // The values to send: the statement's own, then the program's clock.
    void fillClock();
    const char* cell(int column) const;

    PgConnection* m_connection;
    QString m_text;
    pg::Translation m_t;
    QByteArray m_serverText;
    bool m_keyRead = false;  // an insert reads its key back
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    std::vector<Oid> m_types;  // 0: the server decides
    std::vector<Oid> m_forced;  // types the server could not decide
    std::vector<int> m_formats;
    QByteArray m_prepared;  // the server's prepared statement, once run again
    std::vector<Oid> m_preparedTypes;
    int m_runs = 0;
    PgResult m_result;
    int m_row = -1;
    int m_rows = 0;
    bool m_ran = false;  // the result holds the rows of the values bound now
    bool m_stepping = false;
    bool m_done = false;
    QByteArray m_cursorName;  // reader: the server cursor open
    int m_piece = FirstPiece;
    bool m_exhausted = false;
    mutable bool m_described = false;
    mutable std::vector<Column> m_columns;
    mutable std::vector<QByteArray> m_decoded;  // the current row's blobs
};

}  // namespace db
