// The e-mail as it goes on the wire: headers and text read back by Python's own e-mail package
// exactly as written, no header that a value could smuggle in, short lines, and DATA's
// dot-stuffing.
#include "mailtestsupport.h"
#include "platform/clock.h"
#include "platform/mail/mimemessage.h"
#include "platform/mail/sendmail.h"
#include "platform/mail/smtpclient.h"

#include <QJsonArray>

using namespace mail;
using namespace mailtest;

// Builds messages with MimeMessage and compares what the shared Python decoder reads from them
// with what went in; dotStuffing checks dotStuffed alone on raw bytes.
class TstMailMessage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reset in cleanupTestCase, which ends its Python process while the scratch directory still
    // exists.
    std::unique_ptr<MessageDecoder> m_decoder;

    // Addresses and mailer stay fixed, so only the name, subject or text under test differs
    // between messages.
    static QByteArray build(const QString& name, const QString& subject, const QString& text)
    {
        MimeMessage message;
        message.setFrom(name, QStringLiteral("from@shop.test"));
        message.addTo(QStringLiteral("client@client.test"));
        message.setSubject(subject);
        message.setXMailer(QStringLiteral("Velbrosket"));
        message.setText(text);
        return message.encode();
    }

    // Every line is 7-bit, within its limit, and the head holds exactly our headers.
    static void checkShape(const QByteArray& encoded, const QJsonObject& decoded)
    {
        // The head ends at the first empty line; once it is split on LF, each head line but the
        // last must end in CR, and the last one ends just before the CR LF CR LF.
        const qsizetype split = encoded.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QList<QByteArray> head = encoded.left(split).split('\n');
        for (qsizetype i = 0; i < head.size(); ++i) {
            QByteArray line = head.at(i);
            QVERIFY2(line.endsWith('\r') || i == head.size() - 1, line.constData());
            line.chop(line.endsWith('\r') ? 1 : 0);
            QVERIFY2(line.size() <= 78, line.constData());
        }
        for (const QByteArray& line : encoded.mid(split + 4).split('\n'))
            QVERIFY2(line.size() <= 77, line.constData());  // 76 and the CR
        for (const char c : encoded)
            QVERIFY(uchar(c) < 0x80);
        // The decoder's header names must equal these nine in this order, so a header that a value
        // broke out into fails here even when the value itself reads back right.
        const QStringList expectedHeaders = {"Date",         "From",         "To",
                                             "Subject",      "Message-ID",   "X-Mailer",
                                             "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};
        QCOMPARE(decoded.value("headers").toVariant().toStringList(), expectedHeaders);
        QCOMPARE(decoded.value("defects").toArray().size(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_decoder = std::make_unique<MessageDecoder>(m_dir.path());
    }

    void cleanupTestCase() { m_decoder.reset(); }

    void sender_data()
    {
        // name goes in and displayName is what Python decodes; fromLine, when not empty, is the
        // exact header expected on the wire, and names that need encoding leave it empty.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QByteArray>("fromLine");

        // The name as typed: quoted where it holds specials, encoded where it holds more.
        QTest::newRow("quotes and brackets") << "Foo \"Bar\" <x>"
                                             << "Foo \"Bar\" <x>" << QByteArray("From: \"Foo \\\"Bar\\\" <x>\" <from@shop.test>");
        QTest::newRow("cyrillic with quotes") << "ООО \"Ремонт-Сервис\""
                                              << "ООО \"Ремонт-Сервис\"" << QByteArray();
        QTest::newRow("specials quoted") << "Ivan I. Ivanov, repairs"
                                         << "Ivan I. Ivanov, repairs"
                                         << QByteArray("From: \"Ivan I. Ivanov, repairs\" <from@shop.test>");
        QTest::newRow("backslash") << "A\\B"
                                   << "A\\B" << QByteArray("From: \"A\\\\B\" <from@shop.test>");
        QTest::newRow("no name") << ""
                                 << "" << QByteArray("From: <from@shop.test>");
        QTest::newRow("cyrillic") << "Сервисный центр «Мастер»"
                                  << "Сервисный центр «Мастер»" << QByteArray();
        // At 108 Cyrillic characters the encoded name cannot fit one 78-character line and has to
        // be folded.
        QTest::newRow("long cyrillic") << QString(QStringLiteral("Мастерская ремонта техники ")).repeated(4).trimmed()
                                       << QString(QStringLiteral("Мастерская ремонта техники ")).repeated(4).trimmed()
                                       << QByteArray();
        // The CR LF must not start a header of its own: the decoder sees a single space in the
        // name, and checkShape's list shows that no Bcc appeared.
        QTest::newRow("line break") << "Shop\r\nBcc: evil@x.test"
                                    << "Shop Bcc: evil@x.test" << QByteArray();
        // A name that already looks like an encoded word must come back literally, not decoded.
        QTest::newRow("looks encoded") << "=?UTF-8?B?0JA=?="
                                       << "=?UTF-8?B?0JA=?=" << QByteArray();
    }

    void sender()
    {
        QFETCH(QString, name);
        QFETCH(QString, displayName);
        QFETCH(QByteArray, fromLine);
        const QByteArray encoded = build(name, QStringLiteral("s"), QStringLiteral("t"));
        if (!fromLine.isEmpty())
            QVERIFY2(encoded.contains("\r\n" + fromLine + "\r\n"), encoded.constData());
        const QJsonObject decoded = m_decoder->decode(encoded);
        checkShape(encoded, decoded);
        QCOMPARE(decoded.value("from_name").toString(), displayName);
        QCOMPARE(decoded.value("from_addr").toString(), QStringLiteral("from@shop.test"));
        QCOMPARE(decoded.value("to_addrs").toVariant().toStringList(), QStringList{"client@client.test"});
    }

    void subject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ascii") << "Repair 25-0001 is ready"
                               << "Repair 25-0001 is ready";
        QTest::newRow("cyrillic") << "Ремонт №25-0001: Готово"
                                  << "Ремонт №25-0001: Готово";
        // Long subjects must be folded to keep every line within the limit, yet decode to the same
        // text.
        const QString longCyrillic = QString(QStringLiteral("Ваш аппарат отремонтирован и ждёт вас. ")).repeated(6);
        QTest::newRow("long cyrillic") << longCyrillic << longCyrillic;
        const QString longAscii = QString(QStringLiteral("Your device is ready for pickup. ")).repeated(5);
        QTest::newRow("long ascii") << longAscii << longAscii;
        // Characters outside the BMP are surrogate pairs in QString and four bytes in UTF-8, and
        // they must decode back whole.
        QTest::newRow("emoji") << "Готово \U0001F527\U0001F527\U0001F527 ok"
                               << "Готово \U0001F527\U0001F527\U0001F527 ok";
        // Each break character becomes one space: the CR LF gives two, the lone LF one.
        QTest::newRow("line break") << "Hi\r\nBcc: evil@x.test\nX: y"
                                    << "Hi  Bcc: evil@x.test X: y";
        QTest::newRow("looks encoded") << "=?UTF-8?B?0JA=?="
                                       << "=?UTF-8?B?0JA=?=";
        QTest::newRow("empty") << ""
                               << "";
    }

    // X-Mailer is checked too, so a subject of any length must not swallow the header that follows
    // it.
    void subject()
    {
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        const QByteArray encoded = build(QStringLiteral("Shop"), subject, QStringLiteral("t"));
        const QJsonObject decoded = m_decoder->decode(encoded);
        checkShape(encoded, decoded);
        QCOMPARE(decoded.value("subject").toString(), expected);
        QCOMPARE(decoded.value("x-mailer").toString(), QStringLiteral("Velbrosket"));
    }

    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // expected is Python's decoding: CR LF and lone CR become LF, and a missing final line
        // break is added.
        QTest::newRow("cyrillic lines") << "Здравствуйте, Иванов!\r\nРемонт 25-0001: Готово.\r\n"
                                        << "Здравствуйте, Иванов!\nРемонт 25-0001: Готово.\n";
        // Leading dots come back as written, so encode() itself does no dot-stuffing.
        QTest::newRow("dots") << ".\n..\n.hidden\nend"
                              << ".\n..\n.hidden\nend\n";
        QTest::newRow("trailing blanks") << "a  \nb\t\n  "
                                         << "a  \nb\t\n  \n";
        QTest::newRow("equals and tabs") << "1=2\t=3D"
                                         << "1=2\t=3D\n";
        // Twelve copies of a 29-character phrase make a 348-character line ending in =, which must
        // be split for the limit yet decode as one line.
        const QString longLine = QString(QStringLiteral("Длинная строка без переносов=")).repeated(12);
        QTest::newRow("long line") << longLine << longLine + "\n";
        QTest::newRow("CR only") << "one\rtwo\r\rfour"
                                 << "one\ntwo\n\nfour\n";
        QTest::newRow("empty") << ""
                               << "\n";
    }

    void text()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QByteArray encoded = build(QStringLiteral("Shop"), QStringLiteral("s"), text);
        const QJsonObject decoded = m_decoder->decode(encoded);
        checkShape(encoded, decoded);
        // The body must stay a single text/plain part declared as UTF-8, whatever the text holds.
        QCOMPARE(decoded.value("content_type").toString(), QStringLiteral("text/plain"));
        QCOMPARE(decoded.value("charset").toString(), QStringLiteral("utf-8"));
        QCOMPARE(decoded.value("body").toString(), expected);
    }

    // Fixes the clock so that Date can be checked exactly, and resets it before any check that
    // could fail and leave it fixed.
    void dateAndMessageId()
    {
        const QDateTime fixed(QDate(2025, 3, 7), QTime(14, 5, 9));
        SetCurrentDateTimeForTests(fixed);
        const QByteArray first = build(QStringLiteral("Shop"), QStringLiteral("s"), QStringLiteral("t"));
        const QByteArray second = build(QStringLiteral("Shop"), QStringLiteral("s"), QStringLiteral("t"));
        SetCurrentDateTimeForTests({});
        const QJsonObject decoded = m_decoder->decode(first);
        const QDateTime date = QDateTime::fromString(decoded.value("date").toString(), Qt::RFC2822Date);
        QVERIFY(date.isValid());
        // Comparing epoch milliseconds accepts any zone offset in the header, as long as it names
        // the same instant.
        QCOMPARE(date.toMSecsSinceEpoch(), fixed.toMSecsSinceEpoch());
        const QString id = decoded.value("message-id").toString();
        QVERIFY2(QRegularExpression("^<[0-9a-f]{32}@shop\\.test>$").match(id).hasMatch(), qPrintable(id));
        // Two messages built at the same fixed time still get different IDs, so the ID cannot come
        // from the clock alone.
        QVERIFY(m_decoder->decode(second).value("message-id").toString() != id);
        QCOMPARE(decoded.value("mime-version").toString(), QStringLiteral("1.0"));
    }

    // A dot at the start of any line gets doubled, every line end becomes CR LF, and a last line
    // without an end gets one; empty input stays empty.
    void dotStuffing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("onTheWire");

        QTest::newRow("lone dot") << QByteArray("a\r\n.\r\nb\r\n") << QByteArray("a\r\n..\r\nb\r\n");
        QTest::newRow("first line") << QByteArray(".x\r\n") << QByteArray("..x\r\n");
        QTest::newRow("two dots") << QByteArray("..\r\n") << QByteArray("...\r\n");
        QTest::newRow("dot inside") << QByteArray("a.b\r\n") << QByteArray("a.b\r\n");
        QTest::newRow("unended") << QByteArray("a\r\n.") << QByteArray("a\r\n..\r\n");
        // A bare LF or CR would let a server that takes it as a line end see "." alone.
        QTest::newRow("bare LF") << QByteArray("a\n.\nb") << QByteArray("a\r\n..\r\nb\r\n");
        QTest::newRow("bare CR") << QByteArray("a\r.\r") << QByteArray("a\r\n..\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void dotStuffing()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, onTheWire);
        QCOMPARE(dotStuffed(message), onTheWire);
    }
};

QTEST_GUILESS_MAIN(TstMailMessage)
#include "tst_mailmessage.moc"
