// Colour rules: the first rule that holds wins; a rule that fails counts as False and the
// next rules are still tried; names match exactly as written.
#include "platform/clock.h"
#include "platform/report/colourrules.h"

#include <QtTest>

using namespace report;

namespace {

// One repair row. The resolver keeps a reference to it, so changing the row changes what the next
// evaluation sees.
struct RepairRow {
    QVariant status, chkDate, warranty;
};

ExpressionParser::VariableResolver resolverFor(const RepairRow& row)
{
    // Captures row by reference, so the row must outlive the ColourRules that uses this resolver.
    // Names are compared exactly, so actualstatus counts as unknown.
    return [&row](const QString& name, QVariant& value) {
        if (name == QLatin1String("ActualStatus"))
            value = row.status;
        else if (name == QLatin1String("ChkDate"))
            value = row.chkDate;
        else if (name == QLatin1String("WarrantyRepair"))
            value = row.warranty;
        else if (name == QLatin1String("Now"))
            value = CurrentDateTime();
        else
            return false;
        return true;
    };
}

}  // namespace

class TstColourRules : public QObject {
    Q_OBJECT

private slots:
    // Pins Now to noon on 2024-03-15 so that yesterday and tomorrow fall on either side of it;
    // cleanupTestCase clears it again with an invalid QDateTime.
    void initTestCase() { SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 15), QTime(12, 0))); }
    void cleanupTestCase() { SetCurrentDateTimeForTests(QDateTime()); }

    void firstMatch_data()
    {
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("chkDate");
        QTest::addColumn<QVariant>("warranty");
        QTest::addColumn<int>("expected");

        // Rule 1 never compiles, so rows that get past rule 0 go on to WarrantyRepair and ChkDate
        // < Now. expected is the index of the first rule that holds, or -1.
        const QStringList rules{"ActualStatus = 6", "((", "WarrantyRepair", "ChkDate < Now"};
        const QVariant yesterday = QDateTime(QDate(2024, 3, 14), QTime(0, 0));
        const QVariant tomorrow = QDateTime(QDate(2024, 3, 16), QTime(0, 0));
        QTest::newRow("status 6") << rules << 6 << tomorrow << QVariant(true) << 0;
        QTest::newRow("warranty repair after the broken rule") << rules << 2 << tomorrow << QVariant(true) << 2;
        QTest::newRow("control date passed") << rules << 2 << yesterday << QVariant(false) << 3;
        QTest::newRow("none holds") << rules << 2 << tomorrow << QVariant(false) << -1;
        // With a Null date and a Null warranty, both ChkDate < Now and WarrantyRepair give Null,
        // which does not count as holding.
        QTest::newRow("Null values hold nothing") << rules << 2 << QVariant() << QVariant() << -1;
        QTest::newRow("names are case-sensitive")
            << QStringList{"actualstatus = 6", "ActualStatus = 6"} << 6 << tomorrow << QVariant(false) << 1;
        QTest::newRow("lower-case name alone never matches")
            << QStringList{"actualstatus = 6"} << 6 << tomorrow << QVariant(false) << -1;
        // Colour is an unknown name and the empty rule fails, and both count as False. For status
        // 7, 7 > 5 and not False holds, so the answer is index 2.
        QTest::newRow("unknown name and empty rule")
            << QStringList{"Colour = 1", "", "ActualStatus > 5 and not WarrantyRepair"} << 7 << tomorrow << QVariant(false) << 2;
        // Dividing by zero raises during evaluation, yet the next rule is still tried: tomorrow is
        // before Now + 2 days, so the answer is index 1.
        QTest::newRow("a rule that raises at run time")
            << QStringList{"ActualStatus / 0 = 1", "ChkDate < Now + 2"} << 6 << tomorrow << QVariant(false) << 1;
    }

    void firstMatch()
    {
        QFETCH(QStringList, rules);
        QFETCH(int, status);
        QFETCH(QVariant, chkDate);
        QFETCH(QVariant, warranty);
        QFETCH(int, expected);
        RepairRow row{qint64(status), chkDate, warranty};
        ColourRules colourRules(resolverFor(row));
        QCOMPARE(colourRules.firstMatch(rules), expected);
    }

    void sameRulesForManyRows()
    {
        // The rules compile once and follow the row that the call-back reads.
        const QVariant later = QDateTime(QDate(2024, 3, 20), QTime(0, 0));
        const QVariant earlier = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        const RepairRow rows[] = {
            {qint64(6), later, false},   {qint64(1), later, false},  {qint64(1), later, true},
            {qint64(1), earlier, false}, {qint64(6), earlier, true},
        };
        // The last row has status 6, so it stops at rule 0 even though its date has passed and it
        // is a warranty repair.
        const int expected[] = {0, -1, 2, 3, 0};
        // One row variable, whose reference the resolver keeps; copying each rows[i] into it
        // switches the data without building the rules again.
        RepairRow row;
        ColourRules colourRules(resolverFor(row));
        const QStringList rules{"ActualStatus = 6", "((", "WarrantyRepair", "ChkDate < Now"};
        for (int i = 0; i < 5; ++i) {
            row = rows[i];
            QCOMPARE(colourRules.firstMatch(rules), expected[i]);
        }
    }

    // conditionHolds returns true only for a True result. A parse error, an unknown name, text or
    // an empty condition all give false rather than throwing.
    void conditionHoldsCountsErrorsAsFalse()
    {
        ExpressionParser parser;
        QVERIFY(conditionHolds(parser, QStringLiteral("1 = 1")));
        QVERIFY(!conditionHolds(parser, QStringLiteral("1 = 2")));
        QVERIFY(!conditionHolds(parser, QStringLiteral("((")));
        QVERIFY(!conditionHolds(parser, QStringLiteral("x = 1")));
        QVERIFY(!conditionHolds(parser, QStringLiteral("'text'")));
        QVERIFY(!conditionHolds(parser, QString()));
    }
};

QTEST_GUILESS_MAIN(TstColourRules)
#include "tst_colourrules.moc"
