#pragma once
// The driver of the protocol "ZProxySQL": no engine of its own; each statement goes over TCP
// to a proxy process on 127.0.0.1, which runs it and sends back its rows, its count of changed
// rows or its error (one exchange per statement, docs/proxy-sql.md). The port is a setting of
// the installation; the program's own connections never use this driver.
#include "platform/db/driver.h"
#include "platform/db/zproxysql_resultset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

inline constexpr const char* ProxyProtocol = "ZProxySQL";

// The proxy's port as the installation sets it: where it is set (named in every error about
// it) and its text.
struct ProxyPortSetting {
    QString key;
    QString value;
};

class TZProxySQL_Driver final : public Driver {
public:
    explicit TZProxySQL_Driver(std::function<ProxyPortSetting()> portSetting);
    QString protocol() const override { return QString::fromLatin1(ProxyProtocol); }
    // Reads and checks the port first: missing, or not a number in 1..65535, raises naming
    // the setting, and nothing is connected.
    std::unique_ptr<Connection> connect(const ConnectParams& params) override;

    static quint16 checkedPort(const ProxyPortSetting& setting);

private:
    std::function<ProxyPortSetting()> m_portSetting;
};

class TZProxySQL_Connection final : public Connection {
public:
    // Request kinds, and the key read-back of an update request.
    enum RequestKind : qint32 { Query = 1, Update = 4 };
    enum KeyMode : qint32 { NoKey = 0, GeneratedKey = 2 };
    // Reply kinds.
    enum ReplyKind : qint32 { Rows = 0, UpdateCount = 2, Error = 3 };
    static constexpr int TimeoutMs = 120000;
    // A reply larger than this is refused before it is read.
    static constexpr qint64 MaxReplyBytes = qint64(1) << 30;

    TZProxySQL_Connection(quint16 port, const QStringList& properties);

    quint16 port() const { return m_port; }
    bool isOpen() const override { return m_open; }
    void close() override;
    void exec(const QString& sql) override;
    std::unique_ptr<Cursor> newCursor(const QString& sql) override;
    // Other clients of the proxy write unseen: a list read through it is never taken as current.
    QPair<qint64, qint64> changeMark() override { return {-1, ++m_marks}; }
    qint64 lastInsertId() const override { return m_lastKey; }
    int changes() const override { return m_changes; }

    // One exchange: connects, sends the request, reads the whole reply and closes. Socket
    // failures raise "Connect error: <number>: <text>"; the reply's body is returned unread.
    QByteArray exchange(const QByteArray& request);
    // An update request's reply: the count of changed rows (and the new key in key mode).
    void takeUpdateReply(int count, qint64 key, bool withKey);

private:
    quint16 m_port;
    bool m_open = true;
    qint64 m_lastKey = 0;
    int m_changes = 0;
    qint64 m_marks = 0;
};

class TZProxySQL_PreparedStatement final : public Cursor {
public:
    TZProxySQL_PreparedStatement(TZProxySQL_Connection& connection, const QString& sql);

    Connection& connection() const override { return m_connection; }
    const QString& text() const override { return m_text; }
    QStringList parameterNames() const override { return m_parameterNames; }
    int parameterIndex(const QString& name) const override;
    void bind(const QString& name, const QVariant& value) override;
    void bind(int index, const QVariant& value) override;
    void clearBindings() override;

    // The first step (or a question about the columns) sends the query; its rows come whole.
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
    bool isNull(int column) const override { return kind(column) == ValueKind::Null; }
    QVariant value(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;
    QByteArrayView bytes(int column) const override;

    // The request's bytes (without the exchange's length).
    QByteArray request(qint32 kind, qint32 keyMode) const;

private:
    const TZProxySQL_CachedResultSet& result() const;
    qint64 runUpdate(bool withKey);

    TZProxySQL_Connection& m_connection;
    QString m_text;
    QStringList m_parameterNames;
    std::vector<std::optional<QVariant>> m_values;  // by index; unbound parameters are Null
    mutable std::optional<TZProxySQL_CachedResultSet> m_result;
    qsizetype m_row = -1;
};

}  // namespace db
