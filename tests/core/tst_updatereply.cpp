// The update server's reply, version order, the request address and the check spacing.
#include "core/updatereply.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

// Tests the update helpers that work without a network: reading the server's reply into a version
// and a link, ordering versions, building the request address, hashing a file, drawing the check
// interval and deciding whether a check is due. Each data-driven slot pairs with a `_data` slot
// whose rows QtTest feeds in one at a time through QFETCH. The slots share no state, so they can
// run in any order.
class TestUpdateReply : public QObject {
    Q_OBJECT

private slots:
    // The rows cover LF endings, a missing final line feed and CRLF endings; in every case the
    // expected version and link carry no trailing CR or LF.
    void readableReply_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("link");
        QTest::newRow("two lines") << QByteArray("2026.1.2.3\nhttps://example.org/get\n") << "2026.1.2.3"
                                   << "https://example.org/get";
        QTest::newRow("no last line feed") << QByteArray("1.10.0.0\nhttp://example.org/a?b=1") << "1.10.0.0"
                                           << "http://example.org/a?b=1";
        QTest::newRow("carriage returns") << QByteArray("1.2.3.4\r\nhttps://example.org/\r\n") << "1.2.3.4"
                                          << "https://example.org/";
    }
    void readableReply()
    {
        QFETCH(QByteArray, bytes);
        // ParseUpdReply returns an empty optional for a reply it refuses, so has_value() is the
        // accept/reject result.
        const std::optional<TUpdReply> reply = ParseUpdReply(bytes);
        QVERIFY(reply.has_value());
        QFETCH(QString, version);
        QFETCH(QString, link);
        QCOMPARE(reply->versionText, version);
        // The parsed version must equal QVersionNumber's reading of the same text, and versionText
        // must keep that text as it was.
        QCOMPARE(reply->version, QVersionNumber::fromString(version));
        QCOMPARE(reply->link, link);
    }

    // Each row must be refused: a wrong line count, a version that is not four non-negative
    // numbers, a link whose scheme is not http or https or that has no host, a page with no line
    // structure, or an oversized body.
    void unreadableReply_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one line") << QByteArray("1.2.3.4\n");
        QTest::newRow("three lines") << QByteArray("1.2.3.4\nhttps://example.org/\nmore\n");
        QTest::newRow("three parts") << QByteArray("1.2.3\nhttps://example.org/\n");
        QTest::newRow("five parts") << QByteArray("1.2.3.4.5\nhttps://example.org/\n");
        QTest::newRow("letters") << QByteArray("1.2.x.4\nhttps://example.org/\n");
        QTest::newRow("negative") << QByteArray("1.-2.3.4\nhttps://example.org/\n");
        QTest::newRow("file link") << QByteArray("9.9.9.9\nfile:///etc/passwd\n");
        QTest::newRow("javascript link") << QByteArray("9.9.9.9\njavascript:alert(1)\n");
        QTest::newRow("no host") << QByteArray("9.9.9.9\nhttps://\n");
        QTest::newRow("html page") << QByteArray("<html><body>Not found</body></html>");
        // The padding alone is UpdReplyMaxBytes long, so the whole body goes over the limit even
        // though its version and link are valid.
        QTest::newRow("too long") << QByteArray("9.9.9.9\nhttps://example.org/") + QByteArray(UpdReplyMaxBytes, 'a') +
                                         QByteArray("\n");
    }
    void unreadableReply()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!ParseUpdReply(bytes).has_value());
    }

    // Versions compare part by part as numbers. 1.10 beats 1.9 although it sorts lower as text,
    // and 01 equals 1, so the "same" row is not newer.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("numbers, not text") << "1.10.0.0"
                                           << "1.9.0.0" << true;
        QTest::newRow("older") << "1.9.0.0"
                               << "1.10.0.0" << false;
        QTest::newRow("same") << "2025.12.01.1602"
                              << "2025.12.1.1602" << false;
        QTest::newRow("last part") << "2025.12.1.1603"
                                   << "2025.12.01.1602" << true;
        // A candidate with only two parts is never newer, while an empty current version lets any
        // readable candidate count as newer.
        QTest::newRow("unreadable candidate") << "2.0"
                                              << "1.0.0.0" << false;
        QTest::newRow("unreadable current") << "1.0.0.0"
                                            << "" << true;
    }
    void versionOrder()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerVersion(candidate, current), newer);
    }

    // The program name holds a space, an ampersand and an equals sign to show that its value
    // cannot break into extra query items.
    void requestAddressEncodesEveryValue()
    {
        TUpdRequestValues values;
        values.programVersion = QStringLiteral("2025.12.01.1602");
        values.exeFileName = QStringLiteral("my vlbrk&p9=0.bin");
        values.exeMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        values.dbId = QStringLiteral("{AB#CD}");
        values.repairCount = 42;
        const QUrl url = UpdRequestUrl(QStringLiteral("http://127.0.0.1:8080/upd/"), values);
        // The script name is appended to the base address, so a base ending in /upd/ gives the
        // path /upd/upd_chk2.php.
        QCOMPARE(url.path(), QStringLiteral("/upd/upd_chk2.php"));
        const QUrlQuery query(url);
        // There must be exactly nine items, named p1 to p9 in that order.
        QCOMPARE(query.queryItems().size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(query.queryItems().at(i).first, QStringLiteral("p%1").arg(i + 1));
        QCOMPARE(query.queryItemValue(QStringLiteral("p4")), values.programVersion);
        // The space in the name is sent as '*', while & and = stay part of the value.
        QCOMPARE(query.queryItemValue(QStringLiteral("p5"), QUrl::FullyDecoded), QStringLiteral("my*vlbrk&p9=0.bin"));
        QCOMPARE(query.queryItemValue(QStringLiteral("p6")), values.exeMd5);
        QCOMPARE(query.queryItemValue(QStringLiteral("p8"), QUrl::FullyDecoded), values.dbId);
        QCOMPARE(query.queryItemValue(QStringLiteral("p9")), QStringLiteral("42"));
        // The encoded text is checked as well, because & and = must be percent-escaped there; left
        // raw, they would start a new p9 item.
        QVERIFY(url.toEncoded().contains("p5=my*vlbrk%26p9%3D0.bin&"));
    }

    // The expected value is the lowercase hex MD5 of the written bytes. That is 32 characters, and
    // a missing file gives an empty string.
    void fileMd5()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("exe")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("some bytes");
        file.close();
        QCOMPARE(FileMd5Hex(file.fileName()),
                 QString::fromLatin1(QCryptographicHash::hash("some bytes", QCryptographicHash::Md5).toHex()));
        QCOMPARE(FileMd5Hex(file.fileName()).size(), 32);
        QVERIFY(FileMd5Hex(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void intervalsAreDrawnFromTheSteps()
    {
        // The fixed seed makes the draws repeatable. With 2000 draws, every step from 10 to 50 in
        // fives should appear and nothing else, which is nine distinct values.
        QRandomGenerator random(7);
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(DrawUpdIntervalMinutes(random));
        QCOMPARE(seen, (QSet<int>{10, 15, 20, 25, 30, 35, 40, 45, 50}));
    }

    // The boundary is 720 minutes. A check 719 minutes ago is not yet due, 720 minutes ago is due,
    // and one made at the same instant is not due.
    void checkSpacing_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<bool>("due");
        QTest::newRow("719") << 719 << false;
        QTest::newRow("720") << 720 << true;
        QTest::newRow("a day") << 1440 << true;
        QTest::newRow("just now") << 0 << false;
    }
    void checkSpacing()
    {
        QFETCH(int, minutesAgo);
        QFETCH(bool, due);
        const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        // The cast makes the minutes-to-seconds product 64-bit before addSecs moves the last-check
        // time back from the fixed now.
        QCOMPARE(UpdCheckDue(now, now.addSecs(-qint64(minutesAgo) * 60)), due);
        // A null last-check time, meaning no check has happened yet, always counts as due.
        QVERIFY(UpdCheckDue(now, QDateTime()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateReply)
#include "tst_updatereply.moc"
