/*
 * Runs one translated SQL statement on a PgConnection and reads its rows as the engine's value
 * kinds. The constructor translates the SQL and sizes one text buffer for each named parameter,
 * then one for each clock slot. bind fills the buffers, and any later bind resets a run. step runs
 * the statement on first use and walks the rows. On a reader connection a select reads its rows in
 * growing pieces from a server cursor inside a read-only transaction. Result cells are libpq text,
 * converted on each read. The connection tracks its cursors through attach and detach, and can
 * call orphan or serverStateLost on them.
 */
#include "pgcursor.h"

#include "platform/clock.h"
#include "platform/currency.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace db {

namespace {

// Type oids compared by name. Bool marks boolean columns, bytea marks binary parameters, and text
// is forced onto a parameter the server could not type.
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid TextOid = 25;

// Booleans count as integers and read as 1 or 0. Every type not listed, dates included, reads as
// text.
ValueKind kindOfType(Oid type)
{
    switch (type) {
    case 16:  // bool
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
        return ValueKind::Integer;
    case 700:  // float4
    case 701:  // float8
    case 1700:  // numeric
        return ValueKind::Real;
    case ByteaOid:
        return ValueKind::Blob;
    default:
        return ValueKind::Text;
    }
}

// NaN and the infinities get PostgreSQL's float spellings; a to_chars failure gives an empty
// array.
QByteArray doubleText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QByteArray(buffer, ec == std::errc() ? int(end - buffer) : 0);
}

double parseDouble(const char* text, int length)
{
    double d = 0;
    const auto [end, ec] = std::from_chars(text, text + length, d);
    if (ec == std::errc() && end == text + length)
        return d;
    const QByteArray t(text, length);
    if (t == "NaN")
        return std::nan("");
    if (t == "Infinity")
        return HUGE_VAL;
    if (t == "-Infinity")
        return -HUGE_VAL;
    return t.toDouble();
}

// from_chars succeeds on any leading integer, so "12.5" gives 12. A cell with no leading integer,
// or one out of range, is read as a double and truncated.
qint64 parseInteger(const char* text, int length)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(text, text + length, v);
    if (ec == std::errc())
        return v;
    return qint64(parseDouble(text, length));
}

// A REAL as the file's engine writes it as text: 15 significant digits, ".0" on a whole number.
QByteArray realText(double d)
{
    // Non-finite values keep doubleText's spellings.
    if (!std::isfinite(d))
        return doubleText(d);
    char buffer[40];
    // Example: 0.1+0.2 prints as "0.3", and 2.0 prints as "2" and becomes "2.0". "1e+20" already
    // has an 'e', so nothing is added.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15);
    QByteArray out(buffer, ec == std::errc() ? int(end - buffer) : 0);
    if (!out.contains('.') && !out.contains('e'))
        out += ".0";
    return out;
}

// Hex-format bytea is "\x" followed by hex digits, so "\x4142" gives the bytes "AB"; any other
// text is returned as is.
QByteArray decodeBytea(const char* text, int length)
{
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        return QByteArray(text, length);
    return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
}

// These statements go through exec with the original text: no parameters, no preparing, and no
// rows kept.
bool directKind(pg::StatementKind kind) { return pg::isTransactionControl(kind) || kind == pg::StatementKind::Definition; }

// The parameter the server could not give a type, from its message.
int undecidedParameter(const EDatabaseError& e)
{
    // Compiled once. A message that does not match gives 0, which sendAsText rejects, so the error
    // is rethrown. Example: "...parameter $3" gives 3.
    static const QRegularExpression parameter(QStringLiteral("could not determine data type of parameter \\$(\\d+)"));
    const QRegularExpressionMatch m = parameter.match(e.message());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

PgCursor::PgCursor(PgConnection& connection, const QString& sql)
    : m_connection(&connection), m_text(sql), m_t(pg::translateStatement(sql)), m_serverText(m_t.text.toUtf8())
{
    // Clock slots follow the named parameters. All slots start null, untyped and in text format.
    const size_t n = size_t(m_t.parameterNames.size() + m_t.clock.size());
    m_values.resize(n);
    m_null.assign(n, true);
    m_forced.assign(n, 0);
    m_formats.assign(n, 0);
    connection.attach(this);
}

PgCursor::~PgCursor()
{
    if (!m_connection)
        return;
    // Exceptions are swallowed because a destructor must not throw.
    try {
        closeServerCursor();
    } catch (...) {}
    if (!m_prepared.isEmpty())
        m_connection->forgetPrepared(m_prepared);
    m_connection->detach(this);
}

// The connection is gone. Clearing the name stops closeServerCursor from touching it.
void PgCursor::orphan()
{
    m_connection = nullptr;
    m_cursorName.clear();
}

// The server has dropped its prepared statement and cursor. m_runs stays above zero, so the next
// run prepares under a new name.
void PgCursor::serverStateLost()
{
    m_prepared.clear();
    m_preparedTypes.clear();
    m_cursorName.clear();
}

// Every server call goes through here, so a detached or closed connection throws instead of being
// used.
PgConnection& PgCursor::live() const
{
    if (!m_connection || !m_connection->isOpen())
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    return *m_connection;
}

Connection& PgCursor::connection() const { return live(); }

int PgCursor::parameterIndex(const QString& name) const
{
    QStringView key(name);
    // One prefix character is stripped, so ":id", "@id" and "id" all find "id". The index is
    // 1-based, the first match wins, and 0 means not found.
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')) || key.startsWith(QLatin1Char('$')))
        key = key.mid(1);
    for (qsizetype i = 0; i < m_t.parameterNames.size(); ++i)
        if (m_t.parameterNames.at(i) == key)
            return int(i) + 1;
    return 0;
}

void PgCursor::bind(const QString& name, const QVariant& value)
{
    const int index = parameterIndex(name);
    if (index == 0)
        throw EDatabaseError(QStringLiteral("Parameter %1 not found").arg(name), 25);
    bind(index, value);
}

void PgCursor::bind(int index, const QVariant& value)
{
    // Only named parameters can be bound; the clock slots after them are filled by fillClock.
    if (index < 1 || index > m_t.parameterNames.size())
        throw EDatabaseError(QStringLiteral("Parameter %1 out of range").arg(index), 25);
    // Rebinding after a run resets the cursor, so the next step runs again with the new value.
    if (m_ran || m_stepping)
        reset();
    const size_t i = size_t(index - 1);
    m_formats[i] = 0;
    m_null[i] = false;
    switch (BindKind(value)) {
    case ValueKind::Null:
        m_null[i] = true;
        m_values[i].clear();
        break;
    case ValueKind::Integer: {
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.toLongLong());
        m_values[i] = QByteArray(buffer, ec == std::errc() ? int(end - buffer) : 0);
        break;
    }
    case ValueKind::Real:
        m_values[i] = value.typeId() == qMetaTypeId<Currency>() ? value.value<Currency>().toString().toUtf8()
                                                                : doubleText(value.toDouble());
        break;
    case ValueKind::Blob:
        m_values[i] = value.toByteArray();
        // Blobs go as raw bytes in binary format 1; every other kind goes as text in format 0.
        m_formats[i] = 1;
        break;
    case ValueKind::Text:
        m_values[i] = BindText(value).toUtf8();
        break;
    }
}

// Forced text types from sendAsText are kept.
void PgCursor::clearBindings()
{
    reset();
    m_null.assign(m_null.size(), true);
    for (QByteArray& v : m_values)
        v.clear();
}

void PgCursor::fillClock()
{
    const size_t first = size_t(m_t.parameterNames.size());
    for (qsizetype j = 0; j < m_t.clock.size(); ++j) {
        const QDateTime now = CurrentDateTime();
        // 'N' takes the current date-time; any other letter takes today's midnight. Each slot is
        // refilled on every run.
        const QDateTime value = m_t.clock.at(j) == 'N' ? now : QDateTime(now.date(), QTime(0, 0));
        m_values[first + size_t(j)] = dateTimeToText(value).toUtf8();
        m_null[first + size_t(j)] = false;
    }
}

void PgCursor::run()
{
    PgConnection& c = live();
    // Drops decoded blobs that refer to the previous result.
    m_decoded.clear();
    if (directKind(m_t.kind)) {
        c.exec(m_text);
        m_result.reset();
        m_rows = 0;
        m_ran = true;
        return;
    }
    if (pg::writes(m_t.kind))
        c.finishPendingReads();
    fillClock();
    if (c.isReader() && m_t.kind == pg::StatementKind::Select)
        runOnReader();
    else
        runHere();
    m_ran = true;
}

PgCursor::Sent PgCursor::valuesToSend()
{
    // The pointers point into m_values, so a Sent must not outlive a bind.
    Sent sent{std::vector<const char*>(m_values.size()), std::vector<int>(m_values.size())};
    m_types.resize(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        // A forced type wins, then bytea for binary values; 0 lets the server infer the type.
        m_types[i] = m_forced[i] ? m_forced[i] : (m_formats[i] == 1 ? ByteaOid : 0);
        sent.values[i] = m_null[i] ? nullptr : m_values[i].constData();
        sent.lengths[i] = int(m_values[i].size());
    }
    return sent;
}

bool PgCursor::sendAsText(int parameter)
{
    // A value compared with nothing typed: the server is told it is a text, once.
    if (parameter <= 0 || parameter > int(m_forced.size()) || m_forced[size_t(parameter - 1)] != 0)
        return false;
    m_forced[size_t(parameter - 1)] = TextOid;
    return true;
}

void PgCursor::runHere()
{
    PgConnection& c = live();
    // On the first run of an insert into a table with an integer key, RETURNING fetches the key.
    // The check stops RETURNING being added twice.
    if (m_t.kind == pg::StatementKind::Insert && m_runs == 0 && !m_keyRead && !m_serverText.contains(" RETURNING ")) {
        const QString key = c.integerKey(m_t.table);
        if (!key.isEmpty()) {
            m_serverText += " RETURNING " + pg::serverName(key).toUtf8();
            m_keyRead = true;
        }
    }
    for (;;) {
        const Sent sent = valuesToSend();
        const std::vector<const char*>& values = sent.values;
        const std::vector<int>& lengths = sent.lengths;
        std::vector<PgConnection::Command> commands;
        QByteArray prepared;
        // A prepared statement is reused only while the parameter types match the ones it was
        // prepared with.
        if (!m_prepared.isEmpty() && m_types == m_preparedTypes) {
            commands.push_back({PgConnection::Command::Prepared, m_prepared, {}, nullptr, &values, &lengths, &m_formats});
        } else if (m_runs > 0) {
            // Run again: prepared once on the server for the runs to come.
            prepared = c.newName("s");
            commands.push_back({PgConnection::Command::Prepare, prepared, m_serverText, &m_types});
            commands.push_back({PgConnection::Command::Prepared, prepared, {}, nullptr, &values, &lengths, &m_formats});
        } else {
            commands.push_back({PgConnection::Command::Text, m_serverText, {}, &m_types, &values, &lengths, &m_formats});
        }
        std::vector<PgResult> results;
        try {
            results = c.run(commands, m_t.kind);
        } catch (const EDatabaseError& e) {
            if (sendAsText(undecidedParameter(e)))
                continue;
            throw;
        }
        if (!prepared.isEmpty()) {
            // The new prepared statement replaces the old one, which is released on the
            // connection.
            if (!m_prepared.isEmpty())
                c.forgetPrepared(m_prepared);
            m_prepared = prepared;
            m_preparedTypes = m_types;
        }
        ++m_runs;
        // The last command's result: after Prepare plus Prepared, the execution's rows.
        takeResult(std::move(results.back()));
        return;
    }
}

void PgCursor::runOnReader()
{
    PgConnection& c = live();
    for (;;) {
        const Sent sent = valuesToSend();
        const std::vector<const char*>& values = sent.values;
        const std::vector<int>& lengths = sent.lengths;
        const QByteArray name = c.newName("c");
        // The cursor lives only inside the transaction opened just before it.
        const QByteArray declare = "DECLARE " + name + " NO SCROLL CURSOR FOR " + m_serverText;
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(FirstPiece) + " FROM " + name;
        std::vector<PgConnection::Command> commands{
            {PgConnection::Command::Text, QByteArrayLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY")},
            {PgConnection::Command::Text, declare, {}, &m_types, &values, &lengths, &m_formats},
            {PgConnection::Command::Text, fetch}};
        std::vector<PgResult> results;
        try {
            results = c.run(commands, pg::StatementKind::Select);
        } catch (const EDatabaseError& e) {
            // A failed BEGIN/DECLARE/FETCH leaves the transaction open, so it is rolled back
            // before a retry or rethrow.
            if (c.inTransaction())
                c.simple(QStringLiteral("ROLLBACK"));
            if (sendAsText(undecidedParameter(e)))
                continue;
            throw;
        }
        m_cursorName = name;
        m_piece = FirstPiece;
        ++m_runs;
        takeResult(std::move(results.back()));
        // Fewer rows than asked for means the end was reached, so the transaction ends now.
        m_exhausted = m_rows < m_piece;
        if (m_exhausted)
            closeServerCursor();
        return;
    }
}

bool PgCursor::fetchMore()
{
    if (m_exhausted || m_cursorName.isEmpty())
        return false;
    // The piece grows fourfold up to LargestPiece: FirstPiece, then 4x, then 16x, and so on.
    m_piece = std::min(m_piece * 4, LargestPiece);
    PgResult r = live().simple(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_piece).arg(QString::fromLatin1(m_cursorName)));
    m_result = std::move(r);
    m_rows = PQntuples(m_result.get());
    // step has already stepped past the old rows, so row 0 of the new piece becomes current.
    m_row = 0;
    m_exhausted = m_rows < m_piece;
    if (m_exhausted)
        closeServerCursor();
    return m_rows > 0;
}

void PgCursor::closeServerCursor()
{
    if (m_cursorName.isEmpty())
        return;
    // The name is cleared first, so a throw in endReadTransaction leaves nothing to close twice.
    m_cursorName.clear();
    if (m_connection && m_connection->isOpen())
        m_connection->endReadTransaction();  // a read-only transaction: nothing to keep
}

void PgCursor::takeResult(PgResult result)
{
    m_result = std::move(result);
    m_rows = m_result ? PQntuples(m_result.get()) : 0;
    m_row = -1;
    // Columns are described from the first result that has fields, and never from a key read-back.
    if (!m_described && m_result && PQnfields(m_result.get()) > 0 && !m_keyRead)
        describe(m_result.get());
    live().ran(m_t.kind, m_result.get());
    if (m_keyRead) {
        // The key is the first column of the last returned row. The rows are then hidden, so
        // stepping an insert yields nothing.
        if (m_rows > 0)
            live().setLastInsertId(
                parseInteger(PQgetvalue(m_result.get(), m_rows - 1, 0), PQgetlength(m_result.get(), m_rows - 1, 0)));
        m_rows = 0;
    }
}

void PgCursor::describe(const PGresult* result) const
{
    // Runs in a const method but fills the cached column list; the spelling is taken from the
    // translation first, then from the connection.
    PgConnection& c = live();
    m_columns.clear();
    const int n = PQnfields(result);
    for (int i = 0; i < n; ++i) {
        Column column;
        const QString lower = QString::fromUtf8(PQfname(result, i));
        const auto spelled = m_t.spelled.constFind(lower);
        column.name = spelled != m_t.spelled.constEnd() ? spelled.value() : c.spelledName(lower);
        const Oid type = PQftype(result, i);
        column.kind = kindOfType(type);
        column.boolean = type == BoolOid;
        column.source = c.columnSource(PQftable(result, i), PQftablecol(result, i));
        // A whole number the server reads through a union or a sub-select: declared an integer, as
        // the file's engine declares the column its first select reads.
        if (column.source.declType.isEmpty() && column.kind == ValueKind::Integer && !column.boolean)
            column.source.declType = QStringLiteral("INTEGER");
        m_columns.push_back(column);
    }
    m_described = true;
}

bool PgCursor::step()
{
    if (m_done)
        return false;
    // The first step runs the statement if needed. m_row -1 makes the first increment land on row
    // 0. Example: with 3 rows, steps give rows 0, 1 and 2, and the fourth step calls fetchMore.
    if (!m_stepping) {
        m_stepping = true;
        if (!m_ran)
            run();
        m_row = -1;
    }
    m_decoded.clear();
    if (++m_row < m_rows)
        return true;
    if (fetchMore())
        return true;
    m_done = true;
    return false;
}

void PgCursor::execute()
{
    // Always runs from scratch, then closes any server cursor; m_done makes later steps return
    // false.
    if (m_stepping || m_ran)
        reset();
    run();
    closeServerCursor();
    m_stepping = true;
    m_done = true;
}

qint64 PgCursor::executeAndReadBackKey()
{
    execute();
    // Returns the key that takeResult stored from RETURNING; without one, it returns whatever the
    // connection last recorded.
    return live().lastInsertId();
}

void PgCursor::reset()
{
    // Bindings and prepared statements survive a reset.
    if (m_connection)
        closeServerCursor();
    m_result.reset();
    m_rows = 0;
    m_row = -1;
    m_ran = false;
    m_stepping = false;
    m_done = false;
    m_exhausted = false;
    m_decoded.clear();
}

// ---------------------------------------------------------------- columns and values

int PgCursor::columnCount() const
{
    if (!m_described) {
        // An unrun select is run just to learn its columns. Any other statement not yet run
        // reports 0 columns.
        if (!m_ran && m_t.kind == pg::StatementKind::Select)
            const_cast<PgCursor*>(this)->run();
        if (!m_described)
            return 0;
    }
    return int(m_columns.size());
}

QString PgCursor::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].name : QString();
}

QString PgCursor::columnDeclType(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].source.declType : QString();
}

QString PgCursor::columnTable(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].source.table : QString();
}

QString PgCursor::columnOrigin(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].source.column : QString();
}

// No bounds check; callers check isNull first.
const char* PgCursor::cell(int column) const { return PQgetvalue(m_result.get(), m_row, column); }

bool PgCursor::isNull(int column) const
{
    // Also true before the first step and past the last row, so reads there give null or empty
    // values.
    return !m_result || m_row < 0 || m_row >= m_rows || PQgetisnull(m_result.get(), m_row, column);
}

ValueKind PgCursor::kind(int column) const { return isNull(column) ? ValueKind::Null : m_columns[size_t(column)].kind; }

QVariant PgCursor::value(int column) const
{
    switch (kind(column)) {
    case ValueKind::Null:
        return QVariant();
    case ValueKind::Integer:
        return QVariant(qlonglong(int64(column)));
    case ValueKind::Real:
        return QVariant(real(column));
    case ValueKind::Blob:
        return QVariant(blob(column));
    case ValueKind::Text:
        return QVariant(QString::fromUtf8(cell(column), PQgetlength(m_result.get(), m_row, column)));
    }
    return QVariant();
}

qint64 PgCursor::int64(int column) const
{
    if (isNull(column))
        return 0;
    const Column& c = m_columns[size_t(column)];
    const char* v = cell(column);
    if (c.boolean)
        return v[0] == 't' ? 1 : 0;
    return parseInteger(v, PQgetlength(m_result.get(), m_row, column));
}

double PgCursor::real(int column) const
{
    if (isNull(column))
        return 0;
    const Column& c = m_columns[size_t(column)];
    if (c.boolean)
        return cell(column)[0] == 't' ? 1 : 0;
    return parseDouble(cell(column), PQgetlength(m_result.get(), m_row, column));
}

QString PgCursor::text(int column) const
{
    if (isNull(column))
        return QString();
    const Column& c = m_columns[size_t(column)];
    if (c.boolean)
        return cell(column)[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    if (c.kind == ValueKind::Real)
        return QString::fromLatin1(realText(real(column)));
    if (c.kind == ValueKind::Blob)
        return QString::fromUtf8(blob(column));
    return QString::fromUtf8(cell(column), PQgetlength(m_result.get(), m_row, column));
}

QByteArray PgCursor::blob(int column) const
{
    if (isNull(column))
        return QByteArray();
    const char* v = cell(column);
    const int length = PQgetlength(m_result.get(), m_row, column);
    // Only bytea columns are decoded; other kinds return the raw cell bytes.
    return m_columns[size_t(column)].kind == ValueKind::Blob ? decodeBytea(v, length) : QByteArray(v, length);
}

QByteArrayView PgCursor::bytes(int column) const
{
    if (isNull(column))
        return QByteArrayView();
    if (m_columns[size_t(column)].kind == ValueKind::Blob) {
        if (m_decoded.size() < m_columns.size())
            m_decoded.resize(m_columns.size());
        // The decoded copy is kept per column, so the view stays valid until the next step, run or
        // reset clears m_decoded.
        m_decoded[size_t(column)] = blob(column);
        return QByteArrayView(m_decoded[size_t(column)]);
    }
    // Points into the libpq result, valid until the result is replaced.
    return QByteArrayView(cell(column), PQgetlength(m_result.get(), m_row, column));
}

}  // namespace db
