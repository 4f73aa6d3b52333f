// The language: literals, operators and their precedence, Null, text, dates, money, IF,
// variables, fields, owners' functions, errors with their positions, the compile cache.
#include "exprtestvalues.h"
#include "platform/clock.h"
#include "platform/report/expressionparser.h"

#include <QLocale>
#include <QtTest>

using namespace report;

// Tests ExpressionParser against the fixed variables of sampleVariable, the single field qrDvc."N"
// and the clock pinned in initTestCase.
class TstExpressionParser : public QObject {
    Q_OBJECT

private:
    // A function-local static, so every call returns the same dt value.
    static const QDateTime& sampleDateTime()
    {
        static const QDateTime dt(QDate(2024, 3, 15), QTime(10, 30));
        return dt;
    }

    static QVariant sampleVariable(const QString& name)
    {
        if (name == QLatin1String("n"))
            return QVariant();
        if (name == QLatin1String("i"))
            return qint64(6);
        if (name == QLatin1String("d"))
            return 2.5;
        if (name == QLatin1String("m"))
            return money("10.25");
        if (name == QLatin1String("b"))
            return true;
        if (name == QLatin1String("s"))
            return QStringLiteral("Иванов");
        if (name == QLatin1String("dt"))
            return sampleDateTime();
        if (name == QLatin1String("day"))
            return QDate(2024, 3, 10);
        // Any other name gives a marker text, which the resolver in installSamples treats as
        // unknown.
        return QStringLiteral("<unknown>");
    }

    static void installSamples(ExpressionParser& parser)
    {
        parser.setVariableResolver([](const QString& name, QVariant& value) {
            value = sampleVariable(name);
            // A name counts as known unless the marker came back, so n still counts as found even
            // though its value is Null.
            return value != QVariant(QStringLiteral("<unknown>"));
        });
        parser.setFieldResolver([](const QString& dataset, const QString& field, QVariant& value) {
            // Only qrDvc."N" resolves; any other dataset or field returns false, which the errors
            // test expects to see reported as Unknown field.
            if (dataset != QLatin1String("qrDvc") || field != QLatin1String("N"))
                return false;
            value = QStringLiteral("A-17");
            return true;
        });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Now() and Date() read this pinned time, noon on 2024-03-15, so dt < Now() holds and
        // Date() equals day + 5.
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    }

    void cleanupTestCase() { SetCurrentDateTimeForTests(QDateTime()); }

    void results_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // Each row is named after its own expression text.
        auto row = [](const char* expr, const QVariant& expected) { QTest::newRow(expr) << QString::fromUtf8(expr) << expected; };
        // precedence
        row("1 + 2 * 3", qint64(7));
        row("(1 + 2) * 3", qint64(9));
        // Subtraction is left-associative: (10 - 4) - 3 = 3, not 10 - (4 - 3) = 9.
        row("10 - 4 - 3", qint64(3));
        // Division gives a double: 3.5 here, and 5.0 for 10 / 4 * 2 even though that result is
        // whole.
        row("7 / 2", 3.5);
        row("10 / 4 * 2", 5.0);
        row("7 mod 3 + 1", qint64(2));
        row("-2 * -3", qint64(6));
        row("2 * 3 = 6 and 1 < 2", true);
        // and binds tighter than or: false or (true and false) is false.
        row("1 = 2 or 2 = 2 and 3 = 4", false);
        row("not 1 = 2", true);
        row("not i = 6 or b", true);
        row("[i] + 1", qint64(7));
        // An integer sum past the largest qint64 comes back as a double equal to 2^63 instead of
        // wrapping around.
        row("9223372036854775807 + 1", 9223372036854775808.0);
        // Null propagates; and/or follow three-valued logic
        row("n + 1", QVariant());
        row("n * 0", QVariant());
        row("n = n", QVariant());
        row("n <> 1", QVariant());
        row("'a' + n", QVariant());
        row("not n", QVariant());
        // Three-valued logic: Null and False is False, Null and True stays Null; Null or True is
        // True, Null or False stays Null.
        row("n = 1 and 1 = 2", false);
        row("n = 1 and 1 = 1", QVariant());
        row("n = 1 or 1 = 1", true);
        row("n = 1 or 1 = 2", QVariant());
        // text
        row("'abc' + 'def'", QStringLiteral("abcdef"));
        // Adding an integer to text turns the integer into text.
        row("'No ' + i", QStringLiteral("No 6"));
        row("'It''s'", QStringLiteral("It's"));
        row("\"double\"", QStringLiteral("double"));
        row("s = 'иванов'", true);
        row("'abc' < 'abd'", true);
        row("'b' > 'A'", true);
        // Text and a number can be compared, and '10' = 10 holds.
        row("'10' = 10", true);
        // dates
        row("dt > day", true);
        row("day < dt", true);
        row("dt = '2024-03-15 10:30:00'", true);
        row("dt < '2024-03-16'", true);
        // A number added to a date counts as days, and the result is a date-time: day + 1 is
        // 2024-03-11 00:00.
        row("day + 1", QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
        row("dt - 0.5", QDateTime(QDate(2024, 3, 14), QTime(22, 30)));
        // Subtracting dates gives days as a double: 5 days and 10:30, where 10.5 / 24 = 0.4375, so
        // 5.4375.
        row("dt - day", 5.4375);
        row("dt < Now()", true);
        row("Date() = day + 5", true);
        // money stays exact with integers and money
        row("m + 1", money("11.25"));
        row("m * 3", money("30.75"));
        row("m * m", money("105.0625"));
        row("m - m", money("0"));
        row("m + 0.1", 10.35);
        row("m / 2", 5.125);
        row("m = 10.25", true);
        row("m > 10", true);
        row("-m", money("-10.25"));
        // IF evaluates only the branch it takes
        row("IF(i = 6, 'six', 1 / 0)", QStringLiteral("six"));
        row("IF(n, 'yes', 'no')", QStringLiteral("no"));
        row("IF(b, m, 0)", money("10.25"));
        row("if(i > 5, IF(not b, 'a', 'b'), 'c')", QStringLiteral("b"));
        // nested calls and fields
        row("UPPERCASE(COPY(s, 1, 3)) + '.'", QStringLiteral("ИВА."));
        row("LENGTH(TRIM('  ab  ')) + POS('b', 'abc')", qint64(4));
        // ROUND(30.75, 1) gives 30.8, and the two-decimal format turns it into 30.80.
        row("FormatFloat('0.00', ROUND(m * 3, 1))", QStringLiteral("30.80"));
        // A field is written as the dataset name, a dot, and the field name in double quotes.
        row("qrDvc.\"N\"", QStringLiteral("A-17"));
        row("COPY(qrDvc.\"N\", 3, 2) = '17'", true);
        row("True and b", true);
    }

    void results()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        ExpressionParser parser;
        installSamples(parser);
        COMPARE_VALUE(parser.evaluate(expression), expected);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("message");
        // Positions count from 1. For (( the error is at 3, just past the end of the text.
        QTest::newRow("unclosed") << "((" << 3 << "expression expected";
        QTest::newRow("dangling operator") << "1 +" << 4 << "expression expected";
        QTest::newRow("two operands") << "1 2" << 3 << "unexpected '2'";
        QTest::newRow("extra parenthesis") << "i = 6)" << 6 << "unexpected ')'";
        // The text is 12 characters long, so position 13 is the end of the text.
        QTest::newRow("missing parenthesis") << "COPY(s, 1, 2" << 13 << "')' or ',' expected";
        QTest::newRow("unknown character") << "i # 2" << 3 << "unexpected character '#'";
        QTest::newRow("unclosed text") << "s = 'abc" << 5 << "text not closed";
        QTest::newRow("keyword as operand") << "i = and" << 5 << "unexpected 'and'";
        QTest::newRow("field without quotes") << "qrDvc.N" << 7 << "field name in double quotes";
        QTest::newRow("argument count") << "i + COPY('a', 1)" << 5 << "COPY takes 3 arguments, not 2";
        // Some errors point at the start of the call or field (position 1), while arithmetic
        // errors point at their operator, such as the / at 3 in i / (i - 6).
        QTest::newRow("IF argument count") << "IF(b, 1)" << 1 << "IF takes 3 arguments";
        QTest::newRow("unknown variable") << "i + Unknown" << 5 << "Unknown variable 'Unknown'";
        QTest::newRow("unknown field") << "qrDvc.\"X\"" << 1 << "Unknown field qrDvc.\"X\"";
        QTest::newRow("unknown function") << "1 + Foo(1)" << 5 << "Unknown function 'FOO'";
        QTest::newRow("division by zero") << "i / (i - 6)" << 3 << "Division by zero";
        QTest::newRow("not a number") << "i * 'abc'" << 3 << "'abc' is not a number";
        QTest::newRow("date times number") << "dt * 2" << 4 << "Operator * cannot take a date-time and an integer";
        QTest::newRow("not a date") << "dt < 'soon'" << 4 << "'soon' is not a date";
        QTest::newRow("not a Boolean") << "s and b" << 3 << "'Иванов' is not a Boolean";
        // The position is that of the inner /, character 24, not the start of either enclosing
        // call.
        QTest::newRow("error in a nested call") << "UPPERCASE(COPY(s, 1, 1 / 0))" << 24 << "Division by zero";
        // Results beyond what their kind holds are the overflow error, never a wrapped value.
        QTest::newRow("date plus huge days") << "NOW() + 200000000000000" << 7 << "Overflow";
        QTest::newRow("days plus date") << "-200000000000000 + dt" << 18 << "Overflow";
        QTest::newRow("date past the year 9999") << "dt + 3000000" << 4 << "Overflow";
        QTest::newRow("date before the year 100") << "day - 750000" << 5 << "Overflow";
        // afterHuge is the position of the operator that follows huge and one blank.
        const QString huge = QLatin1Char('1') + QString(300, QLatin1Char('0')) + QStringLiteral(".0");  // 1e300
        const int afterHuge = int(huge.size()) + 2;
        QTest::newRow("date minus a huge number") << "dt - " + huge << 4 << "Overflow";
        QTest::newRow("number times number") << huge + " * " + huge << afterHuge << "Overflow";
        QTest::newRow("number divided") << huge + " / (1 / " + huge + ")" << afterHuge << "Overflow";
        // Two values of 1.7e308 add up to more than the largest double, about 1.8e308, so the sum
        // overflows.
        const QString nearMax = QStringLiteral("17") + QString(307, QLatin1Char('0')) + QStringLiteral(".0");  // 1.7e308
        QTest::newRow("number plus number") << nearMax + " + " + nearMax << int(nearMax.size()) + 2 << "Overflow";
    }

    void errors()
    {
        QFETCH(QString, expression);
        QFETCH(int, position);
        QFETCH(QString, message);
        ExpressionParser parser;
        installSamples(parser);
        try {
            parser.evaluate(expression);
            QFAIL("no error raised");
        } catch (const EExprError& e) {
            // description holds the text of the error alone, and message appends " at position N"
            // to it.
            QVERIFY2(e.description().contains(message), qPrintable(e.message()));
            QCOMPARE(e.position(), position);
            QVERIFY(e.message().endsWith(QStringLiteral(" at position %1").arg(position)));
        }
    }

    void hugeExpressionsAreRefused()
    {
        ExpressionParser parser;
        // A 1 followed by 999 "+ 1" terms, 1000 terms in all, is accepted. One more term is
        // refused, and so are 100000 nested parentheses or minus signs.
        QString sum = QStringLiteral("1");
        for (int i = 0; i < 999; ++i)
            sum += QStringLiteral(" + 1");
        QCOMPARE(parser.evaluate(sum), QVariant(qint64(1000)));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(sum + QStringLiteral(" + 1")));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(QString(100000, QLatin1Char('('))));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.evaluate(QString(100000, QLatin1Char('-')) + QLatin1Char('1')));
    }

    void errorIsAnAppError()
    {
        ExpressionParser parser;
        // EExprError is caught as EAppError, so code that handles application errors also catches
        // expression errors.
        QVERIFY_THROWS_EXCEPTION(EAppError, parser.evaluate(QStringLiteral("((")));
    }

    void namesAsTheOwnerChooses()
    {
        QStringList asked;
        auto resolver = [&asked](const QString& name, QVariant& value) {
            asked << name;
            if (name != QLatin1String("ActualStatus") && name != QLatin1String("clntnm"))
                return false;
            value = qint64(6);
            return true;
        };
        // CaseSensitive passes names as written. asked shows the resolver was asked for
        // actualstatus, refused it, and that refusal became the error.
        ExpressionParser exact(VariableNames::CaseSensitive);
        exact.setVariableResolver(resolver);
        QCOMPARE(exact.evaluate(QStringLiteral("ActualStatus = 6")), QVariant(true));
        QVERIFY_THROWS_EXCEPTION(EExprError, exact.evaluate(QStringLiteral("actualstatus = 6")));
        QCOMPARE(asked, (QStringList{"ActualStatus", "actualstatus"}));

        asked.clear();
        // LowerCase lowers each name before asking, so both spellings reach the resolver as
        // clntnm, and 6 + 6 = 12.
        ExpressionParser lower(VariableNames::LowerCase);
        lower.setVariableResolver(resolver);
        QCOMPARE(lower.evaluate(QStringLiteral("ClntNm + CLNTNM")), QVariant(qint64(12)));
        QCOMPARE(asked, (QStringList{"clntnm", "clntnm"}));
    }

    void functionsGetNameAndArguments()
    {
        ExpressionParser parser;
        installSamples(parser);
        // Argument 1 of these functions, counting from 0, is handed over as raw text instead of
        // being parsed.
        parser.setRawArguments(QStringLiteral("GetAData"), {1});
        parser.setRawArguments(QStringLiteral("GetStsDate"), {1});
        QString seenName;
        QStringList texts;
        QVariantList values;
        // The handler receives the name upper-cased. For the raw-argument functions it returns the
        // text of argument 1; for ROUNDTO it returns the value of argument 0.
        parser.setFunctionHandler([&](const QString& name, const ExprArguments& args, QVariant& result) {
            seenName = name;
            texts.clear();
            values.clear();
            for (const ExprArgument& a : args)
                texts << a.text();
            if (name == QLatin1String("GETADATA") || name == QLatin1String("GETSTSDATE")) {
                values << args.at(0).value();
                result = texts.at(1);
                return true;
            }
            if (name == QLatin1String("ROUNDTO")) {
                for (const ExprArgument& a : args)
                    values << a.value();
                result = values.at(0);
                return true;
            }
            return false;
        });

        // The raw argument is text as written, even when it is no expression.
        QCOMPARE(parser.evaluate(QStringLiteral("GetAData(i + 1, Серийный номер (блока))")),
                 QVariant(QStringLiteral("Серийный номер (блока)")));
        QCOMPARE(seenName, QStringLiteral("GETADATA"));
        QCOMPARE(texts, (QStringList{"i + 1", "Серийный номер (блока)"}));
        COMPARE_VALUE(values.at(0), qint64(7));

        // Raw text keeps its quotes: 'a, b' comes back with its apostrophes, and the comma inside
        // them does not split the arguments.
        QCOMPARE(parser.evaluate(QStringLiteral("getadata(i, 'a, b')")), QVariant(QStringLiteral("'a, b'")));
        QCOMPARE(parser.evaluate(QStringLiteral("GetStsDate(i, 5)")), QVariant(QStringLiteral("5")));

        // Evaluated arguments, nested in a standard function.
        QCOMPARE(parser.evaluate(QStringLiteral("STR(RoundTo(m * 2, -1))")), QVariant(QStringLiteral("20.5")));
        QCOMPARE(texts, (QStringList{"m * 2", "-1"}));
        COMPARE_VALUE(values.at(1), qint64(-1));

        // An argument is evaluated only when the owner asks for its value.
        QCOMPARE(parser.evaluate(QStringLiteral("GetAData(i, 1 / 0)")), QVariant(QStringLiteral("1 / 0")));
        try {
            parser.evaluate(QStringLiteral("RoundTo(1, i / 0)"));
            QFAIL("no error raised");
        } catch (const EExprError& e) {
            QCOMPARE(e.position(), 14);
        }
    }

    void compiledOnceAndCached()
    {
        ExpressionParser parser;
        installSamples(parser);
        // compile returns a shared pointer, and compiling the same text again returns the same
        // object from the cache.
        const auto first = parser.compile(QStringLiteral("i * 2"));
        QCOMPARE(parser.compile(QStringLiteral("i * 2")).get(), first.get());
        COMPARE_VALUE(parser.evaluate(*first), qint64(12));

        // A broken text fails the same way every time.
        for (int i = 0; i < 2; ++i) {
            try {
                parser.evaluate(QStringLiteral("(("));
                QFAIL("no error raised");
            } catch (const EExprError& e) {
                QCOMPARE(e.position(), 3);
            }
        }

        ExpressionParser other;
        // A compiled expression belongs to its parser; another parser refuses to evaluate it.
        QVERIFY_THROWS_EXCEPTION(EExprError, other.evaluate(*first));
    }

    // An owner's function that evaluates other texts may fill the cache, which then starts
    // again: the expression being evaluated stays alive until its evaluation ends.
    void nestedEvaluationsMayFillTheCache()
    {
        ExpressionParser parser;
        // FILL evaluates 5000 different texts through the same parser, each giving i - i + 1 = 1.
        // It returns 5000, so the outer result is 9 + 5000 = 5009, followed by b and x.
        parser.setFunctionHandler([&parser](const QString& name, const ExprArguments&, QVariant& result) {
            if (name != QLatin1String("FILL"))
                return false;
            qint64 sum = 0;
            for (int i = 0; i < 5000; ++i)
                sum += parser.evaluate(QStringLiteral("%1 - %1 + 1").arg(i)).toLongLong();
            result = sum;
            return true;
        });
        COMPARE_VALUE(parser.evaluate(QStringLiteral("(1 + 2) * 3 + FILL() + COPY('abc', 2, 1) + 'x'")),
                      QStringLiteral("5009bx"));
        // The same check through isTrue: the outer expression must survive the nested evaluations
        // here too.
        QVERIFY(parser.isTrue(QStringLiteral("FILL() = 5000 and (1 + 1) * 2 = 4")));
    }

    void slotsBypassTheCallBack()
    {
        ExpressionParser parser;
        int calls = 0;
        parser.setVariableResolver([&calls](const QString&, QVariant& value) {
            ++calls;
            value = qint64(1);
            return true;
        });
        // bindSlot returns an index whose value setSlotValue sets. A bound name is read from its
        // slot without calling the resolver, while Other still goes to the resolver, giving 1 + 2
        // = 3.
        const int status = parser.bindSlot(QStringLiteral("ActualStatus"));
        parser.setSlotValue(status, qint64(6));
        QCOMPARE(parser.evaluate(QStringLiteral("ActualStatus = 6")), QVariant(true));
        parser.setSlotValue(status, qint64(2));
        QCOMPARE(parser.evaluate(QStringLiteral("ActualStatus = 6")), QVariant(false));
        QCOMPARE(calls, 0);
        QCOMPARE(parser.evaluate(QStringLiteral("Other + ActualStatus")), QVariant(qint64(3)));
        QCOMPARE(calls, 1);
    }

    void dateResultsAreLocalDateTimes()
    {
        ExpressionParser parser;
        installSamples(parser);
        const QDateTime result = parser.evaluate(QStringLiteral("dt + 1")).toDateTime();
        // Date arithmetic returns local wall-clock date-times.
        QCOMPARE(result.timeSpec(), Qt::LocalTime);
        QCOMPARE(result, QDateTime(QDate(2024, 3, 16), QTime(10, 30)));
        // A UTC date-time from the owner is a wall-clock value like any other.
        parser.setVariableResolver([](const QString&, QVariant& value) {
            value = QDateTime(QDate(2024, 3, 15), QTime(23, 0), Qt::UTC);
            return true;
        });
        // 23:00 UTC is still day 15 and still later than 22:59, so the value is used without any
        // time zone conversion.
        QCOMPARE(parser.evaluate(QStringLiteral("DAYOF(x) + 0")), QVariant(qint64(15)));
        QCOMPARE(parser.evaluate(QStringLiteral("x > '2024-03-15 22:59'")), QVariant(true));
    }

    void isTrueTakesNullAsFalse()
    {
        ExpressionParser parser;
        installSamples(parser);
        // isTrue accepts True and the integer 6, takes Null as false, and raises for a date-time.
        QVERIFY(parser.isTrue(QStringLiteral("b")));
        QVERIFY(!parser.isTrue(QStringLiteral("n")));
        QVERIFY(parser.isTrue(QStringLiteral("i")));
        QVERIFY_THROWS_EXCEPTION(EExprError, parser.isTrue(QStringLiteral("dt")));
    }

    void textOfValuesFollowsTheLocale()
    {
        // Numbers and dates follow the default locale: a comma for decimals and dd.MM.yyyy dates.
        // Booleans stay True and Null gives empty text. The locale is set back to C at the end.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ExpressionParser parser;
        installSamples(parser);
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("d"))), QStringLiteral("2,5"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("m + 1000"))), QStringLiteral("1010,25"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("day"))), QStringLiteral("10.03.2024"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("day + 1"))), QStringLiteral("11.03.2024"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("dt"))), QStringLiteral("15.03.2024 10:30:00"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("b"))), QStringLiteral("True"));
        QCOMPARE(valueToText(parser.evaluate(QStringLiteral("n"))), QString());
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TstExpressionParser)
#include "tst_expressionparser.moc"
