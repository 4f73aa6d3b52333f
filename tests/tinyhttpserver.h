#pragma once
// A small HTTP server on 127.0.0.1 for tests of what the program asks the network.
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

// Answers every GET with the body it is given and records the request paths.
class TinyHttpServer : public QObject {
public:
    QByteArray body;
    QList<QUrl> requests;
    TinyHttpServer()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer += socket->readAll();
                    if (!buffer.contains("\r\n\r\n"))
                        return;
                    const QByteArray target = buffer.split(' ').value(1);
                    buffer.clear();
                    requests << QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(target));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QTcpServer server;

private:
    QByteArray buffer;
};
