// A proxy for the tests of the ZProxySQL driver: serves the database of a program folder
// through the db layer on 127.0.0.1, one request per connection, as docs/proxy-sql.md says.
// It reads and writes the exchange on its own (QDataStream, little-endian), not with the
// driver's code, so that the two sides check each other against the page.
//
//   vlbrk-proxytestserver FOLDER [normal | unknown-kind | cut-short | overcount]
//
// Prints "port N" once it listens on a free port and ends when its standard input closes.
// The modes other than normal spoil every reply in their way: a reply of kind 7; a reply whose
// connection closes halfway through its body; a rows reply that counts one row more than it
// holds.
#include "core/databasefile.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QHostAddress>
#include <QIODevice>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <unistd.h>

namespace {

// Answers framed database requests over loopback TCP so the proxy driver's tests have a real peer.
// Incoming bytes are buffered per socket until the 4-byte little-endian length and the whole body
// are in. `answer` then decodes the request, runs it through `db::Statement` and encodes a reply,
// and the frame is written before the connection is closed. `Reply`, `readValue` and `writeValue`
// share one value encoding: a qint32 tag, then the payload. A mode other than normal alters the
// finished reply just before it is framed or sent.
enum class Mode { Normal, UnknownKind, CutShort, Overcount };

// `body` must be declared before `out`, since members are built in declaration order and the
// stream is opened on `body`. `bytes` writes a qint32 length and then the raw bytes, and `text`
// sends a string that way as UTF-8.
struct Reply {
    QByteArray body;
    QDataStream out{&body, QIODevice::WriteOnly};
    Reply()
    {
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }
    void text(const QString& s) { bytes(s.toUtf8()); }
    void bytes(const QByteArray& b)
    {
        out << qint32(b.size());
        out.writeRawData(b.constData(), int(b.size()));
    }
};

// A negative length or a failed length read marks the stream corrupt and yields an empty array. A
// short read sets ReadPastEnd, so callers can read everything first and check the status once at
// the end.
QByteArray readBytes(QDataStream& in)
{
    qint32 n = 0;
    in >> n;
    if (n < 0 || in.status() != QDataStream::Ok) {
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    QByteArray b(n, Qt::Uninitialized);
    if (in.readRawData(b.data(), n) != n)
        in.setStatus(QDataStream::ReadPastEnd);
    return b;
}

QString readText(QDataStream& in) { return QString::fromUtf8(readBytes(in)); }

// The tags are 0 null, 1 qint64, 2 double, 3 UTF-8 text and 4 raw bytes. Any other tag marks the
// stream corrupt and gives a null value.
QVariant readValue(QDataStream& in)
{
    qint32 type = -1;
    in >> type;
    switch (type) {
    case 0:
        return QVariant();
    case 1: {
        qint64 v = 0;
        in >> v;
        return QVariant::fromValue(v);
    }
    case 2: {
        double v = 0;
        in >> v;
        return v;
    }
    case 3:
        return readText(in);
    case 4:
        return readBytes(in);
    default:
        in.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
}

// Uses the same tags as `readValue`. Text goes out as the column's stored bytes rather than being
// converted to a QString and back.
void writeValue(Reply& r, db::Statement& st, int column)
{
    switch (st.kind(column)) {
    case db::ValueKind::Null:
        r.out << qint32(0);
        break;
    case db::ValueKind::Integer:
        r.out << qint32(1) << qint64(st.int64(column));
        break;
    case db::ValueKind::Real:
        r.out << qint32(2) << st.real(column);
        break;
    case db::ValueKind::Text:
        r.out << qint32(3);
        r.bytes(st.bytes(column).toByteArray());
        break;
    case db::ValueKind::Blob:
        r.out << qint32(4);
        r.bytes(st.blob(column));
        break;
    }
}

// An error is a reply of kind 3 followed by its message, whatever step failed.
QByteArray errorReply(const QString& message)
{
    Reply r;
    r.out << qint32(3);
    r.text(message);
    return r.body;
}

class ProxyServer : public QObject {
public:
    ProxyServer(db::Database& database, Mode mode) : m_db(database), m_mode(mode)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ProxyServer::accept);
    }
    // Port 0 lets the system choose a free port, and LocalHost keeps the server reachable only
    // from this machine.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept()
    {
        // Drains every pending connection at once, because one newConnection signal can stand for
        // several sockets.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void readRequest(QTcpSocket* socket)
    {
        // A request may arrive over several readyRead calls, so bytes gather here until the frame
        // is complete. For example, a header of 10 with 12 bytes buffered leaves 8 body bytes,
        // which is fewer than 10, so the server keeps waiting.
        QByteArray& in = m_pending[socket];
        in += socket->readAll();
        if (in.size() < 4)
            return;
        QDataStream head(in);
        head.setByteOrder(QDataStream::LittleEndian);
        quint32 length = 0;
        head >> length;
        if (quint32(in.size() - 4) < length)
            return;
        const QByteArray request = in.mid(4, length);
        m_pending.remove(socket);
        QByteArray body = answer(request);
        // The body is thrown away and replaced by kind 7 and a zero.
        if (m_mode == Mode::UnknownKind) {
            body.clear();
            QDataStream out(&body, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            out << qint32(7) << qint32(0);
        }
        QByteArray frame;
        QDataStream out(&frame, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint32(body.size());
        // In cut-short mode the header still gives the full size while only half the body is sent.
        // With a 40-byte body the header says 40 but only 20 bytes follow.
        frame += m_mode == Mode::CutShort ? body.left(body.size() / 2) : body;
        socket->write(frame);
        // Each connection carries exactly one request and its reply.
        socket->disconnectFromHost();
    }

    QByteArray answer(const QByteArray& request)
    {
        // The order is: kind, SQL, the values, their parameter numbers, their parameter names, a
        // flag with an optional text list that is read and ignored, and the key mode for kind 4
        // only.
        QDataStream in(request);
        in.setByteOrder(QDataStream::LittleEndian);
        in.setFloatingPointPrecision(QDataStream::DoublePrecision);
        qint32 kind = 0;
        in >> kind;
        const QString sql = readText(in);
        qint32 count = 0;
        in >> count;
        QVariantList values;
        // Each loop stops at the first stream error, so a damaged count cannot drive endless
        // reads.
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
            values << readValue(in);
        QList<qint32> numbers;
        in >> count;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            qint32 n = 0;
            in >> n;
            numbers << n;
        }
        QStringList names;
        in >> count;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
            names << readText(in);
        quint8 present = 0;
        in >> present;
        if (present) {
            in >> count;
            for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
                readText(in);
        }
        qint32 keyMode = 0;
        if (kind == 4)
            in >> keyMode;
        // The request must be used up exactly, and it must hold one number and one name per value.
        if (in.status() != QDataStream::Ok || !in.atEnd() || numbers.size() != values.size() || names.size() != values.size())
            return errorReply(QStringLiteral("The request is damaged."));

        try {
            db::Statement st(m_db, sql);
            const QStringList engineNames = st.parameterNames();
            for (qsizetype i = 0; i < values.size(); ++i) {
                const int number = numbers.at(i);
                // Numbers are 1-based positions in the engine's parameter list and must name the
                // same parameter. With the names a and b, number 2 must come with the name b.
                if (number < 1 || number > engineNames.size() || engineNames.at(number - 1) != names.at(i))
                    return errorReply(QStringLiteral("Parameter %1 is not named %2.").arg(number).arg(names.at(i)));
                st.bind(number, values.at(i));
            }
            Reply r;
            // A kind 1 request gets reply kind 0 and the column count. Each column then has a flag
            // saying whether an origin table is known, its name and declared type, and the table
            // and origin column when the flag is set.
            if (kind == 1) {
                r.out << qint32(0) << qint32(st.columnCount());
                for (int c = 0; c < st.columnCount(); ++c) {
                    const QString table = st.columnTable(c);
                    r.out << quint8(table.isEmpty() ? 0 : 1);
                    r.text(st.columnName(c));
                    r.text(st.columnDeclType(c));
                    if (!table.isEmpty()) {
                        r.text(table);
                        r.text(st.columnOrigin(c));
                    }
                }
                // The rows go into their own buffer because their count comes before them but is
                // only known after stepping through them all.
                Reply rows;
                qint32 rowCount = 0;
                while (st.step()) {
                    ++rowCount;
                    for (int c = 0; c < st.columnCount(); ++c)
                        writeValue(rows, st, c);
                }
                r.out << qint32(m_mode == Mode::Overcount ? rowCount + 1 : rowCount);
                r.out.writeRawData(rows.body.constData(), int(rows.body.size()));
            } else if (kind == 4) {
                st.execute();
                r.out << qint32(2) << qint32(m_db.changes());
                if (keyMode == 2)
                    r.out << qint64(m_db.lastInsertId());
            } else {
                return errorReply(QStringLiteral("Unknown request kind %1.").arg(kind));
            }
            return r.body;
        } catch (const EAppError& e) {
            return errorReply(e.message());
        }
    }

    db::Database& m_db;
    Mode m_mode;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vlbrk-proxytestserver FOLDER [normal|unknown-kind|cut-short|overcount]\n");
        return 2;
    }
    // With no mode argument, or a name that is not recognised, the mode is normal.
    const QString modeName = args.value(2, QStringLiteral("normal"));
    const Mode mode = modeName == QLatin1String("unknown-kind") ? Mode::UnknownKind
                      : modeName == QLatin1String("cut-short")  ? Mode::CutShort
                      : modeName == QLatin1String("overcount")  ? Mode::Overcount
                                                                : Mode::Normal;
    db::Database database;
    try {
        OpenProgramDatabase(database, args.at(1));
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    ProxyServer server(database, mode);
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 2;
    }
    // The flush makes the port line reach the waiting test at once, even though stdout is a pipe.
    std::printf("port %d\n", int(server.port()));
    std::fflush(stdout);
    // The test holds standard input open while it needs the server.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        // Any byte that is read is ignored. End of input or a read error ends the event loop.
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}
