#pragma once
// The connection settings of a PostgreSQL server as libpq reads them, and what made a connection
// fail. The program never holds the server's password: libpq takes it from the user's password
// file, or the server admits the user by the system account (peer) or by a client certificate.
#include <QList>
#include <QPair>
#include <QString>

namespace db::pg {

using ConnSettings = QList<QPair<QString, QString>>;  // keyword, value

// The settings of a libpq connection string, in its order (an unreadable string raises
// EDatabaseError with libpq's reason).
ConnSettings parseConnInfo(const QString& conninfo);
// A libpq connection string of the settings (values quoted where they need it); a keyword given
// twice keeps its last value.
QString composeConnInfo(const ConnSettings& settings);
// The value of a keyword (the last one given), empty when missing.
QString connSetting(const ConnSettings& settings, const QString& keyword);

// The host lies on this machine: none (the default socket), a socket folder, localhost or a
// loopback address. Every other host is reached with TLS whose certificate is checked.
bool isLocalHost(const QString& host);

// Why a connection with these settings fails, found by asking the server again in other ways
// (libpq tells the reason in words only, in the language of whoever wrote them):
enum class ConnectFailure {
    None,  // it connects now
    Unreachable,  // no server answers at that host and port
    Certificate,  // the server answers, but its TLS certificate is not trusted (or it offers no TLS)
    Authentication,  // the server refuses the user (password, peer or certificate)
    NoDatabase,  // the user is admitted, but that database is not there (or not open to the user)
    Other,
};
ConnectFailure diagnoseConnection(const QString& conninfo);

}  // namespace db::pg
