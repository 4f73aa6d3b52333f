// The standard functions: text, numbers, dates and STR; a Null argument gives Null.
#include "exprtestvalues.h"
#include "platform/clock.h"
#include "platform/report/expressionparser.h"

#include <QLocale>
#include <QtTest>
#include <limits>

using namespace report;

// Each private slot is a QtTest case; initTestCase runs before the first and cleanupTestCase after
// the last, so every row below sees the same locale and clock.
class TstExprFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With the C locale, FORMATFLOAT prints ',' between thousands and '.' before decimals, as
        // the rows expect; separatorsOfTheLocale and sessionDateForm switch it and set it back to
        // C.
        QLocale::setDefault(QLocale::c());
        // Every date row traces from this instant; for example, DATE() + 20 is 16 days to the end
        // of March plus 4, which gives 2024-04-04.
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 15), QTime(12, 5, 9)));
    }

    // Hands an empty QDateTime to the clock hook once all slots have run, after the fixed instant
    // from initTestCase has served every case.
    void cleanupTestCase() { SetCurrentDateTimeForTests(QDateTime()); }

    void functions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // The expression text is both the row's tag and the input, read as UTF-8 so the Cyrillic
        // literals reach the parser intact; two rows with the same expression would share a tag.
        auto row = [](const char* expr, const QVariant& expected) { QTest::newRow(expr) << QString::fromUtf8(expr) << expected; };
        // text
        row("COPY('Отвертка', 2, 3)", QStringLiteral("тве"));
        // Positions count from 1; a start of 0 still copies from the first character, a start past
        // the end or a negative count gives an empty string.
        row("COPY('abc', 0, 2)", QStringLiteral("ab"));
        // A count running past the end stops at the last character: from position 3 of 'abc' only
        // 'c' is left.
        row("COPY('abc', 3, 10)", QStringLiteral("c"));
        row("COPY('abc', 4, 1)", QString());
        row("COPY('abc', 1, -1)", QString());
        // A number is copied as its text: '12345' from position 2 for 2 characters gives '23'.
        row("COPY(12345, 2, 2)", QStringLiteral("23"));
        // POS gives the 1-based place of the first match and 0 when there is none; the match is
        // case-sensitive, so 'B' is not found in 'abc'.
        row("POS('b', 'abcb')", qint64(2));
        row("POS('x', 'abc')", qint64(0));
        row("POS('B', 'abc')", qint64(0));
        // LENGTH counts characters, not UTF-8 bytes, so the four Cyrillic letters give 4.
        row("LENGTH('Ёжик')", qint64(4));
        row("TRIM('  a b  ')", QStringLiteral("a b"));
        row("UPPERCASE('ёж Abc')", QStringLiteral("ЁЖ ABC"));
        row("LOWERCASE('ЁЖ Abc')", QStringLiteral("ёж abc"));
        // numbers
        row("ROUND(2.5)", qint64(2));
        row("ROUND(3.5)", qint64(4));
        row("ROUND(-2.5)", qint64(-2));
        // With places the result is a double, and the tie again goes to the even digit: 2.345
        // keeps the 4, while 2.355 goes up to 6.
        row("ROUND(2.345, 2)", 2.34);
        row("ROUND(2.355, 2)", 2.36);
        // Negative places round to the left of the point: 1234 to hundreds is 1200, returned as a
        // double.
        row("ROUND(1234, -2)", 1200.0);
        // Money rounded to places stays money, with 10.25 giving 10.2 by the even rule, while
        // ROUND(m) and INT(m) give the integer 10.
        row("ROUND(m, 1)", money("10.2"));
        row("ROUND(m)", qint64(10));
        // INT cuts toward zero, so -7.9 gives -7, not -8.
        row("INT(7.9)", qint64(7));
        row("INT(-7.9)", qint64(-7));
        row("INT(m)", qint64(10));
        // FRAC keeps the argument's kind: a double gives 0.25, money gives money, an integer gives
        // 0.
        row("FRAC(7.25)", 0.25);
        row("FRAC(m)", money("0.25"));
        row("FRAC(7)", qint64(0));
        row("FORMATFLOAT('#,##0.00', 1234567.5)", QStringLiteral("1,234,567.50"));
        row("FORMATFLOAT('0.##', 2.5)", QStringLiteral("2.5"));
        row("FORMATFLOAT('0.##', 2)", QStringLiteral("2"));
        // Unlike ROUND, a half rounds away from zero here: 0.25 to one place gives 0.3, and 1.005
        // to two places gives 1.01.
        row("FORMATFLOAT('0.0', 0.25)", QStringLiteral("0.3"));
        row("FORMATFLOAT('0.00', 1.005)", QStringLiteral("1.01"));
        row("FORMATFLOAT('000', 7)", QStringLiteral("007"));
        // A '#' before the point drops the leading zero, so 0.5 prints as '.5'.
        row("FORMATFLOAT('#.##', 0.5)", QStringLiteral(".5"));
        // -0.001 rounds to zero at two places and prints with no minus sign.
        row("FORMATFLOAT('0.00', -0.001)", QStringLiteral("0.00"));
        // Text in doubled quotes inside the expression's literal becomes quoted text in the
        // pattern, which is printed as it stands after the number.
        row("FORMATFLOAT('0.00 ''руб.''', m)", QStringLiteral("10.25 руб."));
        // A pattern split by ';' holds the positive, negative and zero forms: -3 takes '(0.00)'
        // with no sign of its own, and 0 takes the quoted 'zero'.
        row("FORMATFLOAT('0.00;(0.00);''zero''', -3)", QStringLiteral("(3.00)"));
        row("FORMATFLOAT('0.00;(0.00);''zero''', 0)", QStringLiteral("zero"));
        row("FORMATFLOAT('0', -3.6)", QStringLiteral("-4"));
        // dates
        row("DATE()", QDate(2024, 3, 15));
        row("TIME()", QTime(12, 5, 9));
        row("NOW()", QDateTime(QDate(2024, 3, 15), QTime(12, 5, 9)));
        // 'mm' is the month, but right after 'h' it is the minutes, as 'h:mm' giving 12:05 shows;
        // 'nn' gives the minutes in the first row.
        row("FORMATDATETIME('dd.mm.yyyy hh:nn:ss', NOW())", QStringLiteral("15.03.2024 12:05:09"));
        row("FORMATDATETIME('d-m-yy h:mm', NOW())", QStringLiteral("15-3-24 12:05"));
        row("FORMATDATETIME('yyyy-mm-dd', DATE() + 20)", QStringLiteral("2024-04-04"));
        // 'mmmm' is the full English month name under the C locale, and the quoted 'at' is copied
        // as text.
        row("FORMATDATETIME('mmmm d, yyyy ''at'' hh', NOW())", QStringLiteral("March 15, 2024 at 12"));
        // A date given as text in yyyy-mm-dd form is read as a date first; 'ddd' gives the short
        // day name.
        row("FORMATDATETIME('ddd dd mmm', '2024-03-16')", QStringLiteral("Sat 16 Mar"));
        row("DAYOF(NOW())", qint64(15));
        row("MONTHOF(NOW())", qint64(3));
        row("YEAROF(DATE())", qint64(2024));
        row("YEAROF('2023-12-31')", qint64(2023));
        // STR and Null
        row("STR(12) + STR(0.5) + STR(m) + STR(True)", QStringLiteral("120.510.25True"));
        // 'n' resolves to an empty QVariant, and each function then yields Null instead of an
        // error.
        row("LENGTH(n)", QVariant());
        row("COPY('abc', n, 1)", QVariant());
        row("FORMATFLOAT('0.00', n)", QVariant());
        row("STR(n)", QVariant());
        row("DAYOF(n)", QVariant());
        // names in any case
        row("uppercase('a') + Trim(' b ')", QStringLiteral("Ab"));
    }

    void functions()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        ExpressionParser parser;
        // Returning false tells the parser the name is unknown; 'n' returns true without setting
        // value, which the Null rows expect to stay invalid.
        parser.setVariableResolver([](const QString& name, QVariant& value) {
            if (name == QLatin1String("m"))
                value = money("10.25");
            else if (name != QLatin1String("n"))
                return false;
            return true;
        });
        COMPARE_VALUE(parser.evaluate(expression), expected);
    }

    // Money at the end of its range, huge numbers and far dates: the overflow error (or a
    // value where one exists), never a wrapped integer.
    void overflows_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");  // invalid: the overflow error
        // The number is written out digit by digit: 1 followed by 300 zeros is 1e300, and 17
        // followed by 307 zeros is 1.7e308, close to the largest double.
        const QString huge = QLatin1Char('1') + QString(300, QLatin1Char('0')) + QStringLiteral(".0");  // 1e300
        const QString largest = QStringLiteral("17") + QString(307, QLatin1Char('0')) + QStringLiteral(".0");  // 1.7e308
        // 'big' holds the raw INT64_MAX, and the rows imply four decimal places in the raw value:
        // its last raw digits 5807 round up to a whole unit, which has no room left.
        QTest::newRow("ROUND of the largest money") << "ROUND(big)" << QVariant();
        QTest::newRow("ROUND of the largest money to cents")
            << "ROUND(big, 2)" << QVariant::fromValue(Currency::fromRaw(INT64_MAX - 7));
        QTest::newRow("ROUND of the largest money to tenths") << "ROUND(big, 1)" << QVariant();
        QTest::newRow("ROUND of the smallest money") << "ROUND(-big)" << QVariant();
        QTest::newRow("ROUND of money that fits") << "ROUND(big, 4)" << QVariant::fromValue(Currency::fromRaw(INT64_MAX));
        // Places far beyond any real precision leave 2.5 unchanged, and places far to the left
        // give 0.0, with no overflowing power of ten.
        QTest::newRow("ROUND with countless places") << "ROUND(2.5, 100000000000)" << QVariant(2.5);
        QTest::newRow("ROUND to the far left") << "ROUND(2.5, -100000000000)" << QVariant(0.0);
        // A text in the expected column means an error whose description holds that text, rather
        // than the default overflow message.
        QTest::newRow("ROUND of a huge number") << "ROUND(" + huge + ")" << QVariant(QStringLiteral("too large"));
        // Rounding 1.7e308 to a multiple of 1e308 gives 2e308, beyond the largest double, while to
        // 1e307 it stays 17 times that.
        QTest::newRow("ROUND up past the largest double") << "ROUND(" + largest + ", -308)" << QVariant();
        QTest::newRow("ROUND of the largest double to its place") << "ROUND(" + largest + ", -307)" << QVariant(1.7e308);
        // INT of 1e300 returns a double because the value cannot fit a 64-bit integer, whereas
        // ROUND of the same number raises 'too large'.
        QTest::newRow("INT of a huge number") << "INT(" + huge + ")" << QVariant(1e300);
        QTest::newRow("INT of an infinite field") << "INT(inf)" << QVariant();
        QTest::newRow("FRAC of an infinite field") << "FRAC(inf)" << QVariant();
        QTest::newRow("ROUND of an infinite field") << "ROUND(inf, 2)" << QVariant();
        QTest::newRow("FORMATFLOAT of an infinite field") << "FORMATFLOAT('0.00', inf)" << QVariant();
        // The day numbers are read as dates; the row names place 2958465 in the year 9999, and
        // both larger numbers must raise the overflow error.
        QTest::newRow("date of a huge day number") << "YEAROF(200000000000000)" << QVariant();
        QTest::newRow("date past the year 9999") << "YEAROF(3000000)" << QVariant();
        QTest::newRow("date in the year 9999") << "YEAROF(2958465)" << QVariant(qint64(9999));
        QTest::newRow("date of a huge number") << "FORMATDATETIME('yyyy', " + huge + ")" << QVariant();
    }

    void overflows()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        ExpressionParser parser;
        parser.setVariableResolver([](const QString& name, QVariant& value) {
            if (name == QLatin1String("big"))
                value = QVariant::fromValue(Currency::fromRaw(INT64_MAX));
            else if (name == QLatin1String("inf"))
                value = std::numeric_limits<double>::infinity();
            else
                return false;
            return true;
        });
        // A valid expected value other than text is a plain result; an invalid one or a text means
        // an error must be thrown.
        if (expected.isValid() && expected.typeId() != QMetaType::QString) {
            COMPARE_VALUE(parser.evaluate(expression), expected);
            return;
        }
        const QString message = expected.isValid() ? expected.toString() : QStringLiteral("Overflow");
        try {
            const QVariant value = parser.evaluate(expression);
            // Reaching this line means evaluate returned normally, so the case fails and shows the
            // value it got.
            QFAIL(qPrintable(QStringLiteral("no error, but %1").arg(value.toString())));
        } catch (const EExprError& e) {
            QVERIFY2(e.description().contains(message), qPrintable(e.message()));
            // Every expression in the table begins with the failing function, so the error is
            // expected at position 1.
            QCOMPARE(e.position(), 1);
        }
    }

    void separatorsOfTheLocale()
    {
        // The ',' and '.' of a number pattern and the '/' of a date pattern come out as the German
        // separators, so the same patterns give '1.234,50' and '15.03.2024'.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ExpressionParser parser;
        QCOMPARE(parser.evaluate(QStringLiteral("FORMATFLOAT('#,##0.00', 1234.5)")), QVariant(QStringLiteral("1.234,50")));
        QCOMPARE(parser.evaluate(QStringLiteral("FORMATDATETIME('dd/mm/yyyy', DATE())")), QVariant(QStringLiteral("15.03.2024")));
        // Restores the C locale for the slots that follow.
        QLocale::setDefault(QLocale::c());
    }

    // The session's date form, as the program's lists show dates, beside a form written out:
    // ddddd, SHORTDATE and a date without a format follow the desktop; dd.mm.yyyy stays fixed.
    void sessionDateForm_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        const QLocale russian(QLocale::Russian, QLocale::Russia), american(QLocale::English, QLocale::UnitedStates),
            german(QLocale::German, QLocale::Germany);
        const QString shortDate = QStringLiteral("FORMATDATETIME('ddddd', DATE())");
        const QString withTime = QStringLiteral("FORMATDATETIME('ddddd hh:nn', NOW())");
        const QString fixed = QStringLiteral("FORMATDATETIME('dd.mm.yyyy', DATE())");
        // 'ddddd' is the locale's short date with the year in full: day first with dots for
        // Russian and German, month first with slashes for American.
        QTest::newRow("ddddd, Russian") << russian << shortDate << "15.03.2024";
        QTest::newRow("ddddd, American") << american << shortDate << "03/15/2024";
        QTest::newRow("ddddd, German") << german << shortDate << "15.03.2024";
        QTest::newRow("with the time, American") << american << withTime << "03/15/2024 12:05";
        // A pattern written out in full keeps its dots even under the American locale.
        QTest::newRow("fixed form, American") << american << fixed << "15.03.2024";
        QTest::newRow("SHORTDATE, American") << american << "SHORTDATE(DATE())"
                                             << "03/15/2024";
        // A second argument of 2 to SHORTDATE shortens the year to two digits in each locale's
        // order.
        QTest::newRow("SHORTDATE, two digits, Russian") << russian << "SHORTDATE(DATE(), 2)"
                                                        << "15.03.24";
        QTest::newRow("SHORTDATE, two digits, American") << american << "SHORTDATE(DATE(), 2)"
                                                         << "03/15/24";
        // STR of a date gives the locale's short date, not an ISO form.
        QTest::newRow("a date as text, American") << american << "STR(DATE())"
                                                  << "03/15/2024";
        QTest::newRow("a date as text, German") << german << "STR(DATE())"
                                                << "15.03.2024";
        // The text '03/16/2024' from STR is read back in the same American order as March 16.
        QTest::newRow("a date as text reads back, American") << american << "FORMATDATETIME('yyyy-mm-dd', STR(DATE() + 1))"
                                                             << "2024-03-16";
    }
    void sessionDateForm()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        // The locale is set before the parser exists and evaluates, and it is restored before
        // QCOMPARE, which returns early on failure.
        QLocale::setDefault(locale);
        ExpressionParser parser;
        const QVariant value = parser.evaluate(expression);
        QLocale::setDefault(QLocale::c());
        // Both sides are compared as text, whatever kind of QVariant evaluate returns.
        QCOMPARE(value.toString(), expected);
    }

    void badArguments()
    {
        ExpressionParser parser;
        // The three cases are a text where a number is needed, a text that is not a date, and an
        // argument to a function that takes none; each must throw EExprError.
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(QStringLiteral("ROUND('x')")));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(QStringLiteral("DAYOF('not a date')")));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(QStringLiteral("NOW(1)")));
    }
};

QTEST_GUILESS_MAIN(TstExprFunctions)
#include "tst_exprfunctions.moc"
