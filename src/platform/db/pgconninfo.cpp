/*
 * Parses, rebuilds and queries libpq connection strings, and finds why a connection fails by
 * trying the server again in different ways. Settings are kept as an ordered keyword/value list:
 * parsing drops unset options, composing quotes values where needed, and lookups and overrides
 * work on the last entry for a keyword. The diagnosis first connects with a timeout added. If that
 * fails, it pings, sometimes with TLS relaxed, and then retries with other database names, turning
 * libpq's status codes into a ConnectFailure.
 */
#include "pgconninfo.h"

#include "platform/errors.h"

#include <libpq-fe.h>

#include <QStringList>
#include <memory>

namespace db::pg {

namespace {

// Deleter that closes connections with PQfinish on every return path; a failed connection still
// needs this call.
struct ConnFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnFinish>;

// A diagnosing connection waits this long for a host that does not answer (libpq's own
// connect_timeout of the settings wins when given).
constexpr const char* DiagnosisTimeoutSeconds = "5";

// Empty values and values with a space, quote, backslash or '=' are quoted; backslashes and quotes
// are escaped first. Example: my db becomes 'my db', a'b becomes 'a\'b', and an empty value
// becomes ''.
QString quoted(const QString& value)
{
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\'')) &&
        !value.contains(QLatin1Char('\\')) && !value.contains(QLatin1Char('=')))
        return value;
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Takes a copy and appends the pair, so the new value comes after any earlier one and overrides it
// for connSetting.
ConnSettings with(ConnSettings settings, const QString& keyword, const QString& value)
{
    settings.append({keyword, value});
    return settings;
}

// Adds the diagnosis timeout only when the settings give none.
ConnSettings forDiagnosis(const ConnSettings& settings)
{
    return connSetting(settings, QStringLiteral("connect_timeout")).isEmpty()
               ? with(settings, QStringLiteral("connect_timeout"), QLatin1String(DiagnosisTimeoutSeconds))
               : settings;
}

// PQconnectdb blocks until it connects or fails; the null check in callers covers libpq failing to
// allocate.
ConnPtr connectWith(const ConnSettings& settings) { return ConnPtr(PQconnectdb(composeConnInfo(settings).toUtf8().constData())); }

bool connects(const ConnSettings& settings)
{
    const ConnPtr c = connectWith(settings);
    return c && PQstatus(c.get()) == CONNECTION_OK;
}

// PQping only asks whether the server accepts connections, so it needs no credentials.
PGPing ping(const ConnSettings& settings) { return PQping(composeConnInfo(settings).toUtf8().constData()); }

}  // namespace

ConnSettings parseConnInfo(const QString& conninfo)
{
    ConnSettings out;
    // A blank string yields no settings without calling libpq.
    if (conninfo.trimmed().isEmpty())
        return out;
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!parsed) {
        const QString message = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        // If libpq gives no message, the only cause it reports is running out of memory.
        throw EDatabaseError(message, 14, TDbErrorKind::CantOpen);
    }
    // libpq returns every option it knows, ending at a null keyword; only options with a non-empty
    // value are kept.
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val && *o->val)
            out.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    PQconninfoFree(parsed);
    return out;
}

QString composeConnInfo(const ConnSettings& settings)
{
    QStringList parts;
    for (const auto& [keyword, value] : settings)
        parts << keyword + QLatin1Char('=') + quoted(value);
    return parts.join(QLatin1Char(' '));
}

QString connSetting(const ConnSettings& settings, const QString& keyword)
{
    // Searches from the end so that the last value for a repeated keyword wins.
    for (auto it = settings.crbegin(); it != settings.crend(); ++it)
        if (it->first == keyword)
            return it->second;
    return {};
}

bool isLocalHost(const QString& host)
{
    for (const QString& one : host.split(QLatin1Char(','))) {
        const QString h = one.trimmed();
        if (h.isEmpty() || h.startsWith(QLatin1Char('/')) || h.startsWith(QLatin1Char('@')) ||
            h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            continue;
        // The loopback addresses: 127.0.0.0/8 and ::1.
        const QStringList parts = h.split(QLatin1Char('.'));
        const bool loopback4 = parts.size() == 4 && parts.front() == QLatin1String("127");
        const bool loopback6 = h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1");
        if (!loopback4 && !loopback6)
            return false;
    }
    return true;
}

ConnectFailure diagnoseConnection(const QString& conninfo)
{
    // Parsing throws on an unreadable string, so that case never reaches the pings.
    const ConnSettings settings = forDiagnosis(parseConnInfo(conninfo));
    const ConnPtr first = connectWith(settings);
    if (!first)
        return ConnectFailure::Other;
    if (PQstatus(first.get()) == CONNECTION_OK)
        return ConnectFailure::None;
    // Read from the first failed connection before any other connection is tried.
    const bool passwordMissing = PQconnectionNeedsPassword(first.get()) != 0;

    switch (ping(settings)) {
    case PQPING_OK:
        break;
    case PQPING_REJECT:
    case PQPING_NO_ATTEMPT:
        return ConnectFailure::Other;
    case PQPING_NO_RESPONSE: {
        // A server that answers once its certificate is not checked (or once TLS is not
        // insisted on) is there: its certificate, or the lack of TLS, stopped the connection.
        const QString mode = connSetting(settings, QStringLiteral("sslmode"));
        const bool checked = mode == QLatin1String("require") || mode.startsWith(QLatin1String("verify"));
        // The appended sslmode=prefer overrides the earlier mode; any answer from this ping means
        // the server is there.
        if (checked && ping(with(settings, QStringLiteral("sslmode"), QStringLiteral("prefer"))) != PQPING_NO_RESPONSE)
            return ConnectFailure::Certificate;
        return ConnectFailure::Unreachable;
    }
    }
    // The server answered and refused: the user, or the database. The same user admitted to the
    // server's own databases means that the named one is the trouble.
    if (passwordMissing)
        return ConnectFailure::Authentication;
    // Reaching either built-in database as the same user shows the login works.
    for (const char* other : {"template1", "postgres"})
        if (connects(with(settings, QStringLiteral("dbname"), QLatin1String(other))))
            return ConnectFailure::NoDatabase;
    return ConnectFailure::Authentication;
}

}  // namespace db::pg
