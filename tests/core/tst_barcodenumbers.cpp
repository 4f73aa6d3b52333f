// Barcode numbers: making codes, reading them back, the check character and the EAN-13 digit;
// zint's EAN-13 encoder (which refuses a wrong check digit) takes every EAN-13 code made.
#include "core/barcodenumbers.h"

#include <QTest>
#include <zint.h>

#include <limits>
#include <memory>

namespace {
// Holds a zint symbol with ZBarcode_Delete as its deleter, so the symbol is freed when zintEan13
// returns, whatever ZBarcode_Encode answered.
struct ZintSymbol {
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol{ZBarcode_Create(), ZBarcode_Delete};
};

// zint's answer for an EAN-13 text: 0 when it encodes it, an error code when it refuses.
int zintEan13(const QString& code)
{
    ZintSymbol s;
    // Given thirteen digits, zint takes the last one as the check digit and verifies it, as
    // zintTakesEveryEan13Code first confirms with a right and a wrong digit.
    s.symbol->symbology = BARCODE_EANX;
    // toLatin1 gives one byte per character, and the codes passed here are digits only.
    const QByteArray data = code.toLatin1();
    return ZBarcode_Encode(s.symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
}
}  // namespace

class TestBarcodeNumbers : public QObject {
    Q_OBJECT

private slots:
    void makeBCode_data();
    void makeBCode();
    void parseBCode_data();
    void parseBCode();
    void oneChangedDigitIsRefused_data();
    void oneChangedDigitIsRefused();
    void checkChar_data();
    void checkChar();
    void ean13CheckDigit_data();
    void ean13CheckDigit();
    void zintTakesEveryEan13Code();
};

void TestBarcodeNumbers::makeBCode_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("format");
    QTest::addColumn<QChar>("prefix");
    QTest::addColumn<QString>("code");
    // Each expected code is the prefix, the key zero-padded to ten digits, then one check
    // character; the EAN-13 rows add the EAN digit after those twelve. For "1000000012309",
    // weights 1 and 3 alternating over 100000001230 give 1 + 1 + 6 + 3 = 11, and 10 - 1 = 9.
    QTest::newRow("goods 123, Code 39") << 123 << 0 << QChar(u'1') << "100000001230";
    QTest::newRow("goods 123, EAN-13") << 123 << 1 << QChar(u'1') << "1000000012309";
    QTest::newRow("device 1, Code 39") << 1 << 0 << QChar(u'0') << "000000000018";
    QTest::newRow("device 1, EAN-13") << 1 << 1 << QChar(u'0') << "0000000000185";
    // Any format other than 1 yields the Code 39 form.
    QTest::newRow("another format is Code 39") << 123 << 7 << QChar(u'1') << "100000001230";
    QTest::newRow("largest key") << 2147483647 << 0 << QChar(u'2') << "221474836474";
    QTest::newRow("largest key, EAN-13") << 2147483647 << 1 << QChar(u'2') << "2214748364746";
    // A letter makes the check character '?', and the EAN-13 form thirteen zeros, which is also
    // what EAN13CheckDigit gives for values it refuses.
    QTest::newRow("a letter as prefix, Code 39") << 5 << 0 << QChar(u'A') << "A0000000005?";
    QTest::newRow("a letter as prefix, EAN-13") << 5 << 1 << QChar(u'A') << "0000000000000";
}

void TestBarcodeNumbers::makeBCode()
{
    QFETCH(int, key);
    QFETCH(int, format);
    QFETCH(QChar, prefix);
    QFETCH(QString, code);
    QCOMPARE(MakeBCode(key, format, prefix), code);
}

void TestBarcodeNumbers::parseBCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("key");
    QTest::addColumn<QChar>("prefix");
    // Each row gives the text and format in, and the key and prefix expected; key 0 means the text
    // was refused.
    QTest::newRow("goods, Code 39") << "100000001230" << 0 << 123 << QChar(u'1');
    QTest::newRow("goods, EAN-13") << "1000000012309" << 1 << 123 << QChar(u'1');
    QTest::newRow("device, Code 39") << "000000000018" << 0 << 1 << QChar(u'0');
    QTest::newRow("device, EAN-13") << "0000000000185" << 1 << 1 << QChar(u'0');
    // In EAN-13 text only the Code 39 check character is verified, not the final digit, so 0 in
    // place of 9 still reads as 123.
    QTest::newRow("EAN-13 digit not checked") << "1000000012300" << 1 << 123 << QChar(u'1');
    // The check character 0 stands for remainders 0 and 10: 123's code with 2 turned to 3.
    QTest::newRow("check 0, remainder 10") << "100000001330" << 0 << 133 << QChar(u'1');
    // Text shorter than twelve is padded with zeros on the left: "18" becomes "000000000018",
    // device 1's code, while "12300" becomes "000000012300", which fails its check, so key 0 with
    // prefix '0'.
    QTest::newRow("short text padded on the left") << "12300" << 0 << 0 << QChar(u'0');
    QTest::newRow("short valid code") << "18" << 0 << 1 << QChar(u'0');
    QTest::newRow("Code 39 read as EAN-13") << "100000001230" << 1 << 0 << QChar(u'1');
    QTest::newRow("wrong check character") << "100000001231" << 0 << 0 << QChar(u'1');
    // Prefix '?' marks text that is not digits, an unknown format or a key over 32 bits; a
    // well-formed text with a bad check character or a bad length still reports the prefix read.
    QTest::newRow("letters") << "ABCDEFGHIJKL" << 0 << 0 << QChar(u'?');
    QTest::newRow("letter in the key") << "10000000A230" << 0 << 0 << QChar(u'?');
    QTest::newRow("letter as check character") << "10000000123X" << 0 << 0 << QChar(u'?');
    QTest::newRow("sign in the key") << "1-00000012300" << 0 << 0 << QChar(u'?');
    QTest::newRow("empty, Code 39") << "" << 0 << 0 << QChar(u'?');
    QTest::newRow("empty, EAN-13") << "" << 1 << 0 << QChar(u'?');
    // The key 5000000123 exceeds 2147483647.
    QTest::newRow("key beyond 32 bits") << "150000001230" << 0 << 0 << QChar(u'?');
    QTest::newRow("key of 32 bits") << "221474836474" << 0 << 2147483647 << QChar(u'2');
    QTest::newRow("unknown format") << "100000001230" << 2 << 0 << QChar(u'?');
    QTest::newRow("too long") << "1000000001230" << 0 << 0 << QChar(u'1');
}

void TestBarcodeNumbers::parseBCode()
{
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(int, key);
    QFETCH(QChar, prefix);
    // 'x' is neither a digit nor '?', so each row proves that ParseBCode writes the prefix, even
    // when it refuses the text.
    QChar read = u'x';
    QCOMPARE(ParseBCode(text, format, read), key);
    QCOMPARE(read, prefix);
}

void TestBarcodeNumbers::oneChangedDigitIsRefused_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("Code 39") << 0;
    QTest::newRow("EAN-13") << 1;
}

void TestBarcodeNumbers::oneChangedDigitIsRefused()
{
    QFETCH(int, format);
    // Device 1 gives "000000000018", or "0000000000185" for EAN-13.
    const QString code = MakeBCode(1, format, u'0');
    QChar prefix;
    QCOMPARE(ParseBCode(code, format, prefix), 1);
    // Positions 0 to 10 are the prefix and the ten key digits. The EAN-13 digit is not checked on
    // reading, so in both formats the check character at position 11 alone must catch each change.
    for (int position = 0; position < 11; ++position) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (code.at(position) == QLatin1Char(digit))
                continue;
            QString changed = code;
            changed[position] = QLatin1Char(digit);
            QVERIFY2(ParseBCode(changed, format, prefix) == 0, qPrintable(changed));
            // The prefix read stays, unless the key no longer fits in 32 bits.
            const bool fits = changed.mid(1, 10).toLongLong() <= std::numeric_limits<qint32>::max();
            QCOMPARE(prefix, fits ? changed.at(0) : QChar(u'?'));
        }
    }
}

void TestBarcodeNumbers::checkChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("check");
    QTest::newRow("goods 123") << "10000000123"
                               << "0";
    QTest::newRow("device 1") << "00000000001"
                              << "8";
    // The weights these rows fit rise toward the left: the last character weighs 8, the one before
    // it 10, and the eleven weights add up to 70. The sum is taken modulo 11, so 28 leaves 6 and
    // 630 leaves 3.
    QTest::newRow("one digit uses the last weight") << "1"
                                                    << "8";
    QTest::newRow("two digits") << "21"
                                << "6";  // 2 x 10 + 1 x 8 = 28
    QTest::newRow("eleven nines") << "99999999999"
                                  << "3";  // 9 x 70 = 630
    // Only one to eleven digits are accepted; anything else gives "?".
    QTest::newRow("twelve characters") << "100000001230"
                                       << "?";
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("a letter") << "12a"
                              << "?";
    QTest::newRow("a blank") << "1 2"
                             << "?";
}

void TestBarcodeNumbers::checkChar()
{
    QFETCH(QString, text);
    QFETCH(QString, check);
    QCOMPARE(BCodeCheckChar(text), check);
}

void TestBarcodeNumbers::ean13CheckDigit_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("code");
    QTest::newRow("goods 123") << qint64(100000001230) << "1000000012309";
    // 18 is padded to twelve digits before its EAN digit is computed: the final 1 and 8 take
    // weights 1 and 3, giving 1 + 24 = 25, so the digit is 5.
    QTest::newRow("device 1") << qint64(18) << "0000000000185";
    QTest::newRow("zero") << qint64(0) << "0000000000000";
    QTest::newRow("twelve digits") << qint64(400638133393) << "4006381333931";
    // A value of more than twelve digits, like a negative one, gives thirteen zeros.
    QTest::newRow("thirteen digits") << qint64(1000000012309) << "0000000000000";
    QTest::newRow("negative") << qint64(-18) << "0000000000000";
}

void TestBarcodeNumbers::ean13CheckDigit()
{
    QFETCH(qint64, value);
    QFETCH(QString, code);
    QCOMPARE(EAN13CheckDigit(value), code);
}

void TestBarcodeNumbers::zintTakesEveryEan13Code()
{
    // zint checks the digit it is given: a wrong one is refused.
    QCOMPARE(zintEan13(QStringLiteral("1000000012309")), 0);
    QCOMPARE(zintEan13(QStringLiteral("1000000012308")), ZINT_ERROR_INVALID_CHECK);
    // Three prefixes times 10001 keys give 30003 codes, each one made, encoded by zint and read
    // back.
    for (const QChar prefix : {u'0', u'1', u'2'}) {
        for (int key = 0; key <= 10000; ++key) {
            const QString code = MakeBCode(key, BCodeFormatEAN13, prefix);
            QCOMPARE(code.size(), 13);
            if (const int error = zintEan13(code); error != 0)
                QFAIL(qPrintable(QStringLiteral("zint refuses %1 (error %2)").arg(code).arg(error)));
            QChar read;
            // Reading a code back must give the same key and prefix, so making and parsing
            // round-trip.
            if (ParseBCode(code, BCodeFormatEAN13, read) != key || read != prefix)
                QFAIL(qPrintable(QStringLiteral("%1 does not read back as %2").arg(code).arg(key)));
        }
    }
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBarcodeNumbers)
#include "tst_barcodenumbers.moc"
