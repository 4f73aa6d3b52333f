/*
 * Sends SQL to a proxy process on the local host, one TCP exchange per statement. The driver
 * checks the port setting and builds a connection. The connection's exchange sends one
 * length-framed request and returns one length-framed reply body. A prepared statement holds its
 * text, the parameter names from sqlParameterNames and one optional value per parameter. It builds
 * each request with ProxyWriter and parses the reply with ProxyReader. A query's rows are fetched
 * whole on the first step or column question and cached. Binding or resetting drops that cache, so
 * the next step sends the query again.
 */
#include "zproxysql.h"

#include "platform/db/database.h"
#include "platform/db/sqlparameters.h"
#include "platform/errors.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace db {

namespace {

// The code an error the proxy sent back is raised with: the engine's "SQL error".
constexpr int ProxySqlErrorCode = 1;

// Raised when a reply's kind does not fit the request: a query expects Rows and an update expects
// UpdateCount.
[[noreturn]] void packetTypeError() { throw EDatabaseError(QStringLiteral("Packet type error"), 0); }

[[noreturn]] void cutShort(qsizetype arrived, qsizetype expected, const char* what)
{
    throw EDatabaseError(QStringLiteral("The proxy's reply is cut short: %1 of the %2 bytes of its %3 arrived")
                             .arg(arrived)
                             .arg(expected)
                             .arg(QLatin1String(what)),
                         0);
}

// An error reply: its text is the error.
[[noreturn]] void raiseReplyError(ProxyReader& reader)
{
    // The message is read before expectEnd, so an error reply with trailing bytes is reported as
    // damaged rather than as its message.
    const QString message = reader.text();
    reader.expectEnd();
    throw EDatabaseError(message, ProxySqlErrorCode);
}

// A Qt waitFor call given -1 waits forever. Clamping to 0 makes waits after the deadline return at
// once.
int msecsLeft(const QDeadlineTimer& deadline) { return int(qMax<qint64>(0, deadline.remainingTime())); }

}  // namespace

// ---------------------------------------------------------------- driver

TZProxySQL_Driver::TZProxySQL_Driver(std::function<ProxyPortSetting()> portSetting) : m_portSetting(std::move(portSetting)) {}

quint16 TZProxySQL_Driver::checkedPort(const ProxyPortSetting& setting)
{
    // Surrounding spaces are trimmed, so " 8080 " is accepted.
    const QString text = setting.value.trimmed();
    if (text.isEmpty())
        throw EDatabaseError(QStringLiteral("The proxy's port is not set: %1").arg(setting.key), 0);
    bool ok = false;
    // toLongLong with ok refuses text such as "12ab". The range check then refuses "0" and
    // "70000".
    const qlonglong port = text.toLongLong(&ok);
    if (!ok || port < 1 || port > 65535)
        throw EDatabaseError(QStringLiteral("The proxy's port %1 is not a TCP port (1-65535): %2").arg(text, setting.key), 0);
    return quint16(port);
}

std::unique_ptr<Connection> TZProxySQL_Driver::connect(const ConnectParams& params)
{
    // Without a callback the setting is empty, so checkedPort raises "not set" with an empty key.
    const quint16 port = checkedPort(m_portSetting ? m_portSetting() : ProxyPortSetting{});
    return std::make_unique<TZProxySQL_Connection>(port, params.properties);
}

// ---------------------------------------------------------------- connection

TZProxySQL_Connection::TZProxySQL_Connection(quint16 port, const QStringList& properties) : m_port(port)
{
    // Properties is inherited; request sends it with every statement.
    Properties = properties;
}

void TZProxySQL_Connection::close()
{
    endPendingReads();
    // After this, exchange and newCursor raise "The database is not connected."
    m_open = false;
}

void TZProxySQL_Connection::exec(const QString& sql)
{
    // Each piece runs as its own unbound update request on a temporary statement, one exchange per
    // piece.
    for (const QString& statement : splitStatements(sql))
        TZProxySQL_PreparedStatement(*this, statement).execute();
}

std::unique_ptr<Cursor> TZProxySQL_Connection::newCursor(const QString& sql)
{
    if (!m_open)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 0);
    return std::make_unique<TZProxySQL_PreparedStatement>(*this, sql);
}

void TZProxySQL_Connection::takeUpdateReply(int count, qint64 key, bool withKey)
{
    // The count is always replaced. The key changes only for requests that asked for one, so
    // lastInsertId keeps the last generated key.
    m_changes = count;
    if (withKey)
        m_lastKey = key;
}

QByteArray TZProxySQL_Connection::exchange(const QByteArray& request)
{
    if (!m_open)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 0);
    // One deadline covers the whole exchange: connecting, writing and every read share the 120 s
    // budget.
    const QDeadlineTimer deadline(TimeoutMs);
    QTcpSocket socket;
    const auto fail = [&socket]() {
        throw EDatabaseError(QStringLiteral("Connect error: %1: %2").arg(int(socket.error())).arg(socket.errorString()),
                             int(socket.error()));
    };
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    if (!socket.waitForConnected(msecsLeft(deadline)))
        fail();

    ProxyWriter frame;
    // The frame is a 4-byte little-endian length followed by the request; the reply is framed the
    // same way.
    frame.int32(qint32(request.size()));
    socket.write(frame.data() + request);
    // write may only buffer, so the loop waits until every byte has left.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(msecsLeft(deadline)))
            fail();

    // Reads until `need` bytes are in; false when the proxy closed before.
    QByteArray in;
    // read never asks for more than still needed, so reading the 4-byte header leaves the body in
    // the socket.
    const auto readUpTo = [&](qsizetype need) {
        while (in.size() < need) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(msecsLeft(deadline))) {
                // A proxy that closed early returns false, so the caller can report how many bytes
                // arrived. A timeout or other failure raises through fail.
                if (socket.error() == QAbstractSocket::RemoteHostClosedError ||
                    socket.state() == QAbstractSocket::UnconnectedState)
                    return false;
                fail();
            }
            in += socket.read(need - in.size());
        }
        return true;
    };
    if (!readUpTo(4))
        cutShort(in.size(), 4, "length");
    ProxyReader header(in);
    // The length is taken as unsigned, so 0xFFFFFFFF is about 4 GiB, not -1, and is refused
    // against MaxReplyBytes (1 GiB) before any read.
    const qint64 length = quint32(header.int32());
    if (length > MaxReplyBytes)
        ProxyReader::damaged(QStringLiteral("a length of %1 bytes").arg(length));
    // Cleared so the returned array holds only the body.
    in.clear();
    if (!readUpTo(length))
        cutShort(in.size(), length, "body");
    socket.disconnectFromHost();
    return in;
}

// ---------------------------------------------------------------- statement

TZProxySQL_PreparedStatement::TZProxySQL_PreparedStatement(TZProxySQL_Connection& connection, const QString& sql)
    : m_connection(connection), m_text(sql), m_parameterNames(sqlParameterNames(sql))
{
    // One slot per parameter. An empty optional is unbound and is left out of the request.
    m_values.resize(size_t(m_parameterNames.size()));
}

int TZProxySQL_PreparedStatement::parameterIndex(const QString& name) const
{
    // A leading ':', '@' or '$' is dropped, so ":id" and "id" both match the stored "id". The
    // result is 1-based, and 0 means not found.
    QStringView key(name);
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')) || key.startsWith(QLatin1Char('$')))
        key = key.mid(1);
    for (qsizetype i = 0; i < m_parameterNames.size(); ++i)
        if (m_parameterNames.at(i) == key)
            return int(i) + 1;
    return 0;
}

void TZProxySQL_PreparedStatement::bind(const QString& name, const QVariant& value)
{
    const int index = parameterIndex(name);
    if (index == 0)
        throw EDatabaseError(QStringLiteral("Parameter %1 not found").arg(name), 25);
    bind(index, value);
}

void TZProxySQL_PreparedStatement::bind(int index, const QVariant& value)
{
    if (index < 1 || index > int(m_values.size()))
        throw EDatabaseError(QStringLiteral("column index out of range"), 25);
    // Dropping the cached rows first makes the next step resend the query with the new values.
    reset();
    m_values[size_t(index - 1)] = value;
}

void TZProxySQL_PreparedStatement::clearBindings()
{
    reset();
    for (auto& v : m_values)
        v.reset();
}

QByteArray TZProxySQL_PreparedStatement::request(qint32 kind, qint32 keyMode) const
{
    std::vector<int> bound;
    // Only bound parameters are sent. With three parameters and only 1 and 3 bound, the request
    // carries 2 values, the numbers 1 and 3, and their two names.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i])
            bound.push_back(int(i));
    ProxyWriter w;
    w.int32(kind);
    w.text(m_text);
    w.int32(qint32(bound.size()));
    for (int i : bound)
        w.value(*m_values[size_t(i)]);
    // Where each value goes: the parameter's number and its name, which the proxy checks.
    w.int32(qint32(bound.size()));
    for (int i : bound)
        w.int32(i + 1);
    w.int32(qint32(bound.size()));
    for (int i : bound)
        w.text(m_parameterNames.at(i));
    const QStringList& properties = m_connection.Properties;
    // A flag byte of 0 means no properties; 1 is followed by their count and texts.
    w.int8(properties.isEmpty() ? 0 : 1);
    if (!properties.isEmpty()) {
        w.int32(qint32(properties.size()));
        for (const QString& p : properties)
            w.text(p);
    }
    // The key mode is written only in update requests.
    if (kind == TZProxySQL_Connection::Update)
        w.int32(keyMode);
    return w.data();
}

const TZProxySQL_CachedResultSet& TZProxySQL_PreparedStatement::result() const
{
    // m_result is mutable, so const column questions can trigger the one exchange that fills it.
    if (!m_result) {
        const QByteArray reply = m_connection.exchange(request(TZProxySQL_Connection::Query, TZProxySQL_Connection::NoKey));
        ProxyReader reader(reply);
        const qint32 kind = reader.int32();
        if (kind == TZProxySQL_Connection::Error)
            raiseReplyError(reader);
        if (kind != TZProxySQL_Connection::Rows)
            packetTypeError();
        TZProxySQL_CachedResultSet rows(reply, reader);
        reader.expectEnd();
        m_result = std::move(rows);
    }
    return *m_result;
}

bool TZProxySQL_PreparedStatement::step()
{
    const TZProxySQL_CachedResultSet& rows = result();
    // m_row starts at -1 and stops at rowCount. With 2 rows, steps return true, true, false,
    // false, and so on.
    if (m_row < rows.rowCount())
        ++m_row;
    return m_row < rows.rowCount();
}

qint64 TZProxySQL_PreparedStatement::runUpdate(bool withKey)
{
    // Any cached query rows are dropped; an update never fills m_result.
    reset();
    const QByteArray reply = m_connection.exchange(
        request(TZProxySQL_Connection::Update, withKey ? TZProxySQL_Connection::GeneratedKey : TZProxySQL_Connection::NoKey));
    ProxyReader reader(reply);
    const qint32 kind = reader.int32();
    if (kind == TZProxySQL_Connection::Error)
        raiseReplyError(reader);
    if (kind != TZProxySQL_Connection::UpdateCount)
        packetTypeError();
    const qint32 count = reader.int32();
    if (count < 0)
        ProxyReader::damaged(QStringLiteral("an update count of %1").arg(count));
    // The key is in the reply only when it was requested.
    const qint64 key = withKey ? reader.int64() : 0;
    reader.expectEnd();
    m_connection.takeUpdateReply(count, key, withKey);
    return key;
}

void TZProxySQL_PreparedStatement::execute() { runUpdate(false); }

qint64 TZProxySQL_PreparedStatement::executeAndReadBackKey() { return runUpdate(true); }

void TZProxySQL_PreparedStatement::reset()
{
    m_result.reset();
    m_row = -1;
}

int TZProxySQL_PreparedStatement::columnCount() const { return result().metadata().columnCount(); }

QString TZProxySQL_PreparedStatement::columnName(int column) const { return result().metadata().column(column).name; }

QString TZProxySQL_PreparedStatement::columnDeclType(int column) const { return result().metadata().column(column).declType; }

QString TZProxySQL_PreparedStatement::columnTable(int column) const { return result().metadata().column(column).table; }

QString TZProxySQL_PreparedStatement::columnOrigin(int column) const { return result().metadata().column(column).origin; }

ValueKind TZProxySQL_PreparedStatement::kind(int column) const
{
    // Without fetched rows, every column reads as Null, empty or zero.
    return m_result ? m_result->kind(m_row, column) : ValueKind::Null;
}

QVariant TZProxySQL_PreparedStatement::value(int column) const { return m_result ? m_result->value(m_row, column) : QVariant(); }

qint64 TZProxySQL_PreparedStatement::int64(int column) const { return m_result ? m_result->int64(m_row, column) : 0; }

double TZProxySQL_PreparedStatement::real(int column) const { return m_result ? m_result->real(m_row, column) : 0; }

QString TZProxySQL_PreparedStatement::text(int column) const
{
    if (!m_result)
        return {};
    switch (m_result->kind(m_row, column)) {
    case ValueKind::Integer:
        return QString::number(m_result->int64(m_row, column));
    case ValueKind::Real:
        // Fifteen significant digits, so 0.1 prints as "0.1" rather than its long binary
        // expansion.
        return QString::number(m_result->real(m_row, column), 'g', 15);
    default:
        // Text, Blob and Null columns are all decoded from their bytes as UTF-8.
        return QString::fromUtf8(m_result->bytes(m_row, column));
    }
}

// Copies the view into an array of its own.
QByteArray TZProxySQL_PreparedStatement::blob(int column) const { return bytes(column).toByteArray(); }

QByteArrayView TZProxySQL_PreparedStatement::bytes(int column) const
{
    return m_result ? m_result->bytes(m_row, column) : QByteArrayView();
}

}  // namespace db
