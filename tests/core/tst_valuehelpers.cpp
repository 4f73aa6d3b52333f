// Null mapping, discounts, warranty end dates, currency rounding and stored-stream padding.
#include "core/valuehelpers.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

// Lets addColumn and QFETCH take QVariant columns, which the warranty and conversion tables need.
Q_DECLARE_METATYPE(QVariant)

class TestValueHelpers : public QObject {
    Q_OBJECT

private slots:
    // Sets the default locale before any test runs. Expectations such as "2,5" and "1 234,50" with
    // a no-break space are written for it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Padding

    void padding_data()
    {
        // The rows fix the padding rule. An odd-length stream gains one 0x01 byte, a non-empty
        // even-length stream gains two 0x02 bytes, and an empty stream stays empty. So every
        // stored value has even length. Worked: "abcd" is four bytes, even, so it is stored as
        // "abcd" followed by 02 02.
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("1 byte") << QByteArray("\x07", 1) << QByteArray("\x07\x01", 2);
        QTest::newRow("3 bytes") << QByteArray("abc") << QByteArray("abc\x01");
        QTest::newRow("4 bytes") << QByteArray("abcd") << QByteArray("abcd\x02\x02");
        // Padding depends only on length, so data already ending in 01 or 02 still gets padded,
        // and reading strips only the added bytes.
        QTest::newRow("ends in 1, odd") << QByteArray("a\x01\x01", 3) << QByteArray("a\x01\x01\x01", 4);
        QTest::newRow("ends in 2, even") << QByteArray("\x02\x02", 2) << QByteArray("\x02\x02\x02\x02", 4);
    }

    // Checks the array form and the in-place buffer form of both directions. The buffer routines
    // must give the same bytes and leave the position at 0.
    void padding()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, stored);
        QCOMPARE(StreamToBlobField(stream), stored);
        // Even length is the rule the reading side depends on to recognise padded values.
        QCOMPARE(stored.size() % 2, 0);
        QCOMPARE(BlobFieldToStream(stored), stream);

        QBuffer buffer;
        buffer.setData(stream);
        buffer.open(QIODevice::ReadWrite);
        // Seeking to the end before each call shows the result does not depend on the starting
        // position and that the routine rewinds afterwards.
        buffer.seek(buffer.size());
        PadBlobStream(buffer);
        QCOMPARE(buffer.data(), stored);
        QCOMPARE(buffer.pos(), 0);
        buffer.seek(buffer.size());
        UnpadBlobStream(buffer);
        QCOMPARE(buffer.data(), stream);
        QCOMPARE(buffer.pos(), 0);
    }

    // Values that do not end in padding come back unchanged: odd lengths, and even lengths whose
    // last byte is 0, 3 or 255.
    void unpaddedValuesReadAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("odd length") << QByteArray("abc");
        // Odd length wins over the trailing 0x01: only even-length values are treated as padded.
        QTest::newRow("odd length ending in 1") << QByteArray("ab\x01", 3);
        QTest::newRow("even, last byte 0") << QByteArray("ab\x00\x00", 4);
        QTest::newRow("even, last byte 3") << QByteArray("ab\x03\x03", 4);
        QTest::newRow("even, last byte 255") << QByteArray("ab\xff\xff", 4);
        QTest::newRow("empty") << QByteArray();
    }

    void unpaddedValuesReadAsTheyAre()
    {
        QFETCH(QByteArray, stored);
        QCOMPARE(BlobFieldToStream(stored), stored);
    }

    // Money

    void applyDiscountPercent_data()
    {
        // The rows match amount * (100 - percent) / 100 rounded half to even at two decimals.
        // Worked: 10% off 99.99 is 89.991, which gives 89.99. The large rows check that values
        // near 10^8 keep exact cents.
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("10% of 99.99") << 10.0 << "99.99"
                                      << "89.99";
        QTest::newRow("no discount") << 0.0 << "123.4567"
                                     << "123.46";
        QTest::newRow("100%") << 100.0 << "50"
                              << "0";
        // 0.125 is an exact tie, so half-to-even gives 0.12, whose last digit is even.
        QTest::newRow("tie to even down") << 50.0 << "0.25"
                                          << "0.12";  // 0.125
        QTest::newRow("tie to even up") << 50.0 << "0.75"
                                        << "0.38";  // 0.375
        // 300 * 66.666666667 / 100 is 200.000000001, which rounds to 200.
        QTest::newRow("fractional percent") << 33.333333333 << "300"
                                            << "200";
        QTest::newRow("negative amount") << 10.0 << "-99.99"
                                         << "-89.99";
        QTest::newRow("largest amount, no discount") << 0.0 << "99999999.99"
                                                     << "99999999.99";
        QTest::newRow("large amount, no discount") << 0.0 << "49999999.99"
                                                   << "49999999.99";
        // 12345678.91 * 0.9 = 11111111.019, which rounds to 11111111.02.
        QTest::newRow("large amount less 10%") << 10.0 << "12345678.91"
                                               << "11111111.02";
    }

    void applyDiscountPercent()
    {
        QFETCH(double, percent);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        Currency a, e;
        // Both texts go through tryParse under the locale default, where "." is still accepted
        // according to the currencyParse rows.
        QVERIFY(Currency::tryParse(amount, &a));
        QVERIFY(Currency::tryParse(expected, &e));
        QCOMPARE(ApplyDiscountPercent(percent, a), e);
    }

    // DiscountPercentFromAmounts(target, base) gives the percent that turns base into target. For
    // (90, 100), (100 - 90) / 100 * 100 = 10. A zero base gives 0, and a target above base gives a
    // negative percent: 120 on 100 is -20.
    void discountPercentFromAmounts()
    {
        QCOMPARE(DiscountPercentFromAmounts(Currency::fromInt(90), Currency::fromInt(100)), 10.0);
        QCOMPARE(DiscountPercentFromAmounts(Currency::fromInt(100), Currency::fromInt(0)), 0.0);
        QCOMPARE(DiscountPercentFromAmounts(Currency::fromInt(100), Currency::fromInt(100)), 0.0);
        QCOMPARE(DiscountPercentFromAmounts(Currency::fromInt(120), Currency::fromInt(100)), -20.0);
        // the percent found turns the amount back into the target
        const double p = DiscountPercentFromAmounts(Currency::fromDouble(83.17), Currency::fromDouble(97.5));
        // The percent found is not exact in binary, yet rounding to cents brings 97.5 back to
        // exactly 83.17.
        QCOMPARE(ApplyDiscountPercent(p, Currency::fromDouble(97.5)), Currency::fromDouble(83.17));
    }

    void currencyRoundingHalfEven_data()
    {
        // Raw values are ten-thousandths: 1250 is 0.125. Rounding keeps that scale, so 0.12 is
        // 1200. Exact ties go to the even digit, anything past a tie (1251) rounds away, and
        // negatives mirror positives.
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0.125 -> 0.12") << qint64(1250) << 2 << qint64(1200);
        QTest::newRow("0.135 -> 0.14") << qint64(1350) << 2 << qint64(1400);
        QTest::newRow("0.1251 -> 0.13") << qint64(1251) << 2 << qint64(1300);
        QTest::newRow("-0.125 -> -0.12") << qint64(-1250) << 2 << qint64(-1200);
        QTest::newRow("-0.135 -> -0.14") << qint64(-1350) << 2 << qint64(-1400);
        QTest::newRow("2.5 -> 2") << qint64(25000) << 0 << qint64(20000);
        QTest::newRow("3.5 -> 4") << qint64(35000) << 0 << qint64(40000);
        // At four decimals nothing is dropped, so the raw value is unchanged.
        QTest::newRow("four decimals unchanged") << qint64(12345) << 4 << qint64(12345);
    }

    void currencyRoundingHalfEven()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(qint64, expected);
        QCOMPARE(Currency::fromRaw(raw).roundedHalfEven(decimals).raw(), expected);
    }

    void currencyArithmetic()
    {
        // currency times currency keeps four decimals, ties to even
        QCOMPARE((Currency::fromRaw(5) * Currency::fromRaw(5000)).raw(), qint64(2));  // 0.00025 -> 0.0002
        QCOMPARE((Currency::fromRaw(15) * Currency::fromRaw(5000)).raw(), qint64(8));  // 0.00075 -> 0.0008
        // Mixing fromDouble and fromInt multiplies the values themselves: 12.5 * 3 = 37.5.
        QCOMPARE((Currency::fromDouble(12.5) * Currency::fromInt(3)), Currency::fromDouble(37.5));
        // fromDoubleHalfEven keeps four decimals with ties to even: 2.00005 gives raw 20000 and
        // 2.00015 gives 20002.
        QCOMPARE(Currency::fromDoubleHalfEven(2.00005).raw(), qint64(20000));
        QCOMPARE(Currency::fromDoubleHalfEven(2.00015).raw(), qint64(20002));
        QCOMPARE(Currency::fromDoubleHalfEven(-1.23456).raw(), qint64(-12346));
        // 1e10 becomes raw 10^14, which needs the 64-bit raw type.
        QCOMPARE(Currency::fromDoubleHalfEven(1e10).raw(), qint64(100000000000000));
    }

    void currencyParse_data()
    {
        // tryParse accepts "." or "," as the decimal mark and a no-break space as the group
        // separator. It rounds a fifth decimal half to even (0.00005 gives 0, 0.000051 gives raw
        // 1) and rejects letters, empty text and two marks.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("plain") << "12.5" << true << qint64(125000);
        QTest::newRow("comma") << "12,5" << true << qint64(125000);
        QTest::newRow("groups") << QString::fromUtf8("1\u00a0234,50") << true << qint64(12345000);
        QTest::newRow("negative") << "-3" << true << qint64(-30000);
        QTest::newRow("fifth decimal tie") << "0.00005" << true << qint64(0);
        QTest::newRow("fifth decimal above") << "0.000051" << true << qint64(1);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("two marks") << "1.2.3" << false << qint64(0);
    }

    void currencyParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, raw);
        // Pre-loading 777 shows that a failed parse leaves the output unchanged.
        Currency c = Currency::fromRaw(777);
        QCOMPARE(Currency::tryParse(text, &c), valid);
        QCOMPARE(c.raw(), valid ? raw : qint64(777));
    }

    // Warranty

    void warrantyEndDate_data()
    {
        // Unit 1 adds days. Unit 2 adds months clamped to the month's end, so 31 Jan plus one
        // month is 28 Feb, or 29 Feb in 2024. The time of day is kept. Any other unit, a null
        // argument, or input that cannot be converted gives a null result.
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<QVariant>("expected");
        const QDateTime jan31(QDate(2025, 1, 31), QTime(10, 30));
        QTest::newRow("31 Jan + 1 month") << QVariant(jan31) << QVariant(1) << QVariant(2)
                                          << QVariant(QDateTime(QDate(2025, 2, 28), QTime(10, 30)));
        QTest::newRow("leap year") << QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))) << QVariant(1) << QVariant(2)
                                   << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        // 29 Feb 2024 plus 12 months has no 29 Feb in 2025, so it clamps to the 28th.
        QTest::newRow("12 months") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))) << QVariant(12) << QVariant(2)
                                   << QVariant(QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
        // 31 Jan 2025 plus 30 days: 28 days reach 28 Feb, and 2 more reach 2 Mar.
        QTest::newRow("30 days") << QVariant(jan31) << QVariant(30) << QVariant(1)
                                 << QVariant(QDateTime(QDate(2025, 3, 2), QTime(10, 30)));
        // A start given as "yyyy-MM-dd hh:mm:ss" text and a count and unit given as qint64 are
        // converted before the date arithmetic.
        QTest::newRow("date from the database") << QVariant(QStringLiteral("2025-01-31 00:00:00")) << QVariant(qint64(1))
                                                << QVariant(qint64(2)) << QVariant(QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
        QTest::newRow("unit 3") << QVariant(jan31) << QVariant(1) << QVariant(3) << QVariant();
        QTest::newRow("unit 0") << QVariant(jan31) << QVariant(1) << QVariant(0) << QVariant();
        QTest::newRow("null start") << QVariant() << QVariant(1) << QVariant(2) << QVariant();
        QTest::newRow("null count") << QVariant(jan31) << QVariant() << QVariant(2) << QVariant();
        QTest::newRow("null unit") << QVariant(jan31) << QVariant(1) << QVariant() << QVariant();
        QTest::newRow("bad start") << QVariant(QStringLiteral("soon")) << QVariant(1) << QVariant(2) << QVariant();
        QTest::newRow("bad count") << QVariant(jan31) << QVariant(QStringLiteral("x")) << QVariant(2) << QVariant();
    }

    void warrantyEndDate()
    {
        QFETCH(QVariant, start);
        QFETCH(QVariant, count);
        QFETCH(QVariant, unit);
        QFETCH(QVariant, expected);
        const QVariant result = WarrantyEndDate(start, count, unit);
        // Nullness is compared through IsNullValue first, and the dates only when a result is
        // expected.
        QCOMPARE(IsNullValue(result), IsNullValue(expected));
        if (!IsNullValue(expected))
            QCOMPARE(result.toDateTime(), expected.toDateTime());
    }

    // Null mapping

    void nullGivesTheDefaults()
    {
        // Each Nvl routine maps null to its type's default. The date default, ZeroDateTime, is
        // midnight on 30 Dec 1899, and NvlVariant returns the default it is given.
        const QVariant null;
        QCOMPARE(NvlStr(null), QString());
        QCOMPARE(NvlInt(null), 0);
        QCOMPARE(NvlFloat(null), 0.0);
        QCOMPARE(NvlCurr(null), Currency());
        QCOMPARE(NvlBool(null), false);
        QCOMPARE(NvlDateTime(null), ZeroDateTime());
        QCOMPARE(ZeroDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(NvlVariant(null, QVariant(42)), QVariant(42));
        QCOMPARE(NvlVariant(null, QVariant(QStringLiteral("x"))), QVariant(QStringLiteral("x")));
    }

    void conversions()
    {
        // NvlStr writes integers plainly, doubles with the locale's comma, Currency with a point,
        // and bytes read as UTF-8. Dates come out as dd.MM.yyyy, with the time added only when it
        // is not midnight.
        QCOMPARE(NvlStr(QVariant(qint64(12))), QStringLiteral("12"));
        QCOMPARE(NvlStr(QVariant(2.5)), QStringLiteral("2,5"));  // the locale's decimal mark
        QCOMPARE(NvlStr(QVariant::fromValue(Currency::fromDouble(3.25))), QStringLiteral("3.25"));
        QCOMPARE(NvlStr(QVariant(QByteArray("абв"))), QStringLiteral("абв"));
        QCOMPARE(NvlStr(QVariant(QDateTime(QDate(2025, 3, 4), QTime(0, 0)))), QStringLiteral("04.03.2025"));
        QCOMPARE(NvlStr(QVariant(QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7)))), QStringLiteral("04.03.2025 09:05:07"));
        // NvlInt trims text, rounds doubles half to even (2.5 gives 2, 3.5 gives 4) and turns true
        // into 1.
        QCOMPARE(NvlInt(QVariant(qint64(7))), 7);
        QCOMPARE(NvlInt(QVariant(QStringLiteral(" 12 "))), 12);
        QCOMPARE(NvlInt(QVariant(2.5)), 2);  // ties to even
        QCOMPARE(NvlInt(QVariant(3.5)), 4);
        QCOMPARE(NvlInt(QVariant(true)), 1);
        // NvlFloat accepts either decimal mark. A Currency with raw 12345 reads as 1.2345.
        QCOMPARE(NvlFloat(QVariant(QStringLiteral("1.5"))), 1.5);
        QCOMPARE(NvlFloat(QVariant(QStringLiteral("1,5"))), 1.5);
        QCOMPARE(NvlFloat(QVariant::fromValue(Currency::fromRaw(12345))), 1.2345);
        // 89.99 becomes 899900 ten-thousandths.
        QCOMPARE(NvlCurr(QVariant(89.99)), Currency::fromRaw(899900));
        QCOMPARE(NvlCurr(QVariant(qint64(5))), Currency::fromInt(5));
        QCOMPARE(NvlCurr(QVariant(QStringLiteral("1,25"))), Currency::fromRaw(12500));
        // NvlBool accepts 0 and 1 and true or false text in any letter case.
        QCOMPARE(NvlBool(QVariant(qint64(1))), true);
        QCOMPARE(NvlBool(QVariant(qint64(0))), false);
        QCOMPARE(NvlBool(QVariant(QStringLiteral("True"))), true);
        QCOMPARE(NvlBool(QVariant(QStringLiteral("false"))), false);
        QCOMPARE(NvlDateTime(QVariant(QStringLiteral("2025-01-31 10:20:30"))), QDateTime(QDate(2025, 1, 31), QTime(10, 20, 30)));
        QCOMPARE(NvlDateTime(QVariant(QDate(2025, 1, 31))), QDateTime(QDate(2025, 1, 31), QTime(0, 0)));
        // A double counts days from ZeroDateTime: 2.5 is two and a half days after 30 Dec 1899
        // midnight, which is noon on 1 Jan 1900.
        QCOMPARE(NvlDateTime(QVariant(2.5)), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
        // Text that is not a date gives ZeroDateTime instead of raising, unlike the failures in
        // conversionFailuresRaise.
        QCOMPARE(NvlDateTime(QVariant(QStringLiteral("not a date"))), ZeroDateTime());
    }

    void conversionFailuresRaise_data()
    {
        // Values that cannot be converted raise EConvertError rather than yielding a default. The
        // routine column picks the function, numbered as in the switch below.
        QTest::addColumn<int>("routine");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NvlInt text") << 0 << QVariant(QStringLiteral("abc"));
        // 2^40 does not fit in an int, so the narrowing raises.
        QTest::newRow("NvlInt too large") << 0 << QVariant(qint64(1) << 40);
        QTest::newRow("NvlFloat text") << 1 << QVariant(QStringLiteral("abc"));
        QTest::newRow("NvlCurr text") << 2 << QVariant(QStringLiteral("12 руб"));
        QTest::newRow("NvlBool text") << 3 << QVariant(QStringLiteral("yes please"));
        // -1 cannot become the unsigned type of the default, so NvlVariant raises.
        QTest::newRow("NvlVariant uint negative") << 4 << QVariant(-1);
    }

    void conversionFailuresRaise()
    {
        QFETCH(int, routine);
        QFETCH(QVariant, value);
        // The lambda is called at once inside the macro, so a throw from any branch is caught by
        // the check.
        QVERIFY_THROWS_EXCEPTION(EConvertError, [&] {
            switch (routine) {
            case 0:
                NvlInt(value);
                break;
            case 1:
                NvlFloat(value);
                break;
            case 2:
                NvlCurr(value);
                break;
            case 3:
                NvlBool(value);
                break;
            case 4:
                NvlVariant(value, QVariant(uint(0)));
                break;
            }
        }());
    }

    void nvlVariantTakesTheDefaultsType()
    {
        // NvlVariant converts the value to the default's type: "12" becomes int 12, 12 becomes
        // text, 1 becomes true, and 1.5 becomes Currency raw 15000. A bytes value with a date
        // default has no such conversion and comes back unchanged.
        QCOMPARE(NvlVariant(QVariant(QStringLiteral("12")), QVariant(0)), QVariant(12));
        QCOMPARE(NvlVariant(QVariant(qint64(12)), QVariant(QString())), QVariant(QStringLiteral("12")));
        QCOMPARE(NvlVariant(QVariant(qint64(1)), QVariant(false)), QVariant(true));
        QCOMPARE(NvlVariant(QVariant(qint64(3)), QVariant(0.0)).typeId(), int(QMetaType::Double));
        QCOMPARE(NvlVariant(QVariant(qint64(3)), QVariant(uint(0))), QVariant(uint(3)));
        QCOMPARE(NvlVariant(QVariant(1.5), QVariant::fromValue(Currency())).value<Currency>(), Currency::fromRaw(15000));
        // a default of another type leaves the value as it is
        const QVariant bytes(QByteArray("xy"));
        QCOMPARE(NvlVariant(bytes, QVariant(QDate(2025, 1, 1))), bytes);
    }

    void versionText()
    {
        // The version text must be exactly four dot-separated groups of digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ProgramVersionText()).hasMatch());
    }
};

// Runs with a core application and no GUI. The locale default comes from initTestCase, not from
// the system.
QTEST_GUILESS_MAIN(TestValueHelpers)
#include "tst_valuehelpers.moc"
