// The filter part of the repair list's statement: values only as parameters, LIKE patterns that
// take the user's text literally, and the conditions of each filter.
#include "mainwindow/list/repairlistfilter.h"
#include "platform/db/likepattern.h"

#include <QtTest>

class TestRepairListFilter : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs typed text with the pattern expected from it. The text is wrapped in % on
    // both sides, and each %, _ and backslash gets a backslash before it. For example "50%"
    // becomes %50\%%. Quotes stay as typed because the pattern travels as a bound value. Empty
    // text gives %%, which matches any value.
    void likePattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "abc"
                               << "%abc%";
        QTest::newRow("percent") << "50%"
                                 << "%50\\%%";
        QTest::newRow("underscore") << "a_b"
                                    << "%a\\_b%";
        QTest::newRow("escape character") << "C:\\x"
                                          << "%C:\\\\x%";
        QTest::newRow("quotes stay") << "O'Brien \"x\""
                                     << "%O'Brien \"x\"%";
        QTest::newRow("empty") << ""
                               << "%%";
    }
    void likePattern()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QCOMPARE(db::ContainsLikePattern(text), pattern);
    }

    // Each status gets its own numbered parameter in the order of statusIds, so {1, 4, 101} yields
    // pFltSts0..pFltSts2 and 101 lands in pFltSts2. With no other filter set, furtherLine stays
    // empty.
    void statusesAreBoundOneByOne()
    {
        TRepairListFilter filter;
        filter.statusIds = {1, 4, 101};
        const TComposedFilter c = ComposeRepairListFilter(filter);
        QCOMPARE(c.statusLine, QStringLiteral(" AND ((Dvc.LSts) In (:pFltSts0,:pFltSts1,:pFltSts2))"));
        QCOMPARE(c.params.value(QStringLiteral("pFltSts2")).toInt(), 101);
        QVERIFY(c.furtherLine.isEmpty());
    }

    // A filter with no statuses still produces an IN list. It holds the single parameter pFltSts0
    // bound to 0, so the statement's shape does not depend on how many statuses are chosen.
    void noStatusListsTheImpossibleOne()
    {
        const TComposedFilter c = ComposeRepairListFilter(TRepairListFilter());
        QCOMPARE(c.statusLine, QStringLiteral(" AND ((Dvc.LSts) In (:pFltSts0))"));
        QCOMPARE(c.params.value(QStringLiteral("pFltSts0")).toInt(), 0);
    }

    // The user filter's condition is the program's own text; what the user typed into a filter
    // value travels only as a bound parameter, so no value changes the statement.
    void userFilterValueNeverChangesTheStatement_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Nokia";
        QTest::newRow("quote and comment") << "x') OR 1=1 --";
        QTest::newRow("second statement") << "x'; DELETE FROM Dvc; --";
        QTest::newRow("parameter name") << ":pFltSts0";
        QTest::newRow("line break") << "a\r\n) OR (1=1";
    }
    // The statement is composed twice: once with "-" as a reference value, once with the row's
    // value. Both statement parts must equal the reference text, and the value must not appear in
    // furtherLine. The value must also reach params unchanged under pUsrFltV0, next to the status
    // parameter.
    void userFilterValueNeverChangesTheStatement()
    {
        QFETCH(QString, value);
        // Builds a filter with one status and a fixed extCondition that names pUsrFltV0, so only
        // the bound value differs between calls.
        const auto compose = [](const QString& typed) {
            TRepairListFilter filter;
            filter.statusIds = {1};
            filter.extCondition = QStringLiteral("(Dvc.DvcNm = :pUsrFltV0)");
            filter.extParams.insert(QStringLiteral("pUsrFltV0"), typed);
            return ComposeRepairListFilter(filter);
        };
        const TComposedFilter reference = compose(QStringLiteral("-"));
        const TComposedFilter c = compose(value);
        QCOMPARE(c.statusLine, reference.statusLine);
        QCOMPARE(c.furtherLine, reference.furtherLine);
        QVERIFY(!c.furtherLine.contains(value));
        QCOMPARE(c.params.value(QStringLiteral("pUsrFltV0")).toString(), value);
        QCOMPARE(c.params.value(QStringLiteral("pFltSts0")).toInt(), 1);
    }

    // Clients already found: their keys bound in groups of 8, 16, 32 ... (the last repeated, Null
    // for none), so that few statement texts serve every search.
    void clientKeysAreBoundInGroups_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<int>("bound");
        QTest::newRow("none") << QList<qint64>{} << 8;
        QTest::newRow("one") << QList<qint64>{42} << 8;
        QTest::newRow("eight") << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8} << 8;
        QTest::newRow("nine") << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 16;
    }
    // Slot i is bound to the key at min(i, size-1), so the last key fills the spare slots: {42}
    // gives eight slots all holding 42. Nine keys give sixteen slots, with slots 8 to 15 repeating
    // key 9. With no keys every slot is Null. No slot at index bound may exist, and no pFltQFnd
    // may be bound while keys are used.
    void clientKeysAreBoundInGroups()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(int, bound);
        TRepairListFilter filter;
        filter.statusIds = {1};
        // Quick find on the address field with clientKeys set, so the composed condition uses the
        // key list instead of the text.
        filter.quickFindOn = true;
        filter.quickFindField = qfAdr;
        filter.quickFindText = "x";
        filter.clientKeys = keys;
        const TComposedFilter c = ComposeRepairListFilter(filter);
        QStringList names;
        for (int i = 0; i < bound; ++i) {
            const QString name = QStringLiteral("pQFClnt%1").arg(i);
            names << QLatin1Char(':') + name;
            QCOMPARE(c.params.value(name), keys.isEmpty() ? QVariant() : QVariant(keys.at(std::min(i, int(keys.size()) - 1))));
        }
        QCOMPARE(c.furtherLine, QStringLiteral(" AND (Dvc.Clnt In (") + names.join(QLatin1Char(',')) + QStringLiteral(")) "));
        QVERIFY(!c.params.contains(QStringLiteral("pQFClnt%1").arg(bound)));
        QVERIFY(!c.params.contains(QStringLiteral("pFltQFnd")));
        // Walked along the list, each repair's client is tested as before.
        filter.clientWay = TClientFindWay::AlongList;
        // Along the list, the text is matched against Clnt.Adr with LIKE for each row, so pFltQFnd
        // is bound again.
        QCOMPARE(ComposeRepairListFilter(filter).furtherLine, QStringLiteral(" AND (Clnt.Adr Like :pFltQFnd ESCAPE '\\') "));
    }

    // The kind number selects the case in conditions() that sets up the filter. Only the
    // client-field search goes through a subquery on Clnt; repair fields use LIKE directly, and
    // the key field uses =.
    void conditions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("client field")
            << 0 << " AND (Dvc.Clnt In (SELECT Clnt.ClntID FROM Clnt WHERE Clnt.Nm Like :pFltQFnd ESCAPE '\\')) ";
        QTest::newRow("repair field") << 5 << " AND (Dvc.SN Like :pFltQFnd ESCAPE '\\') ";
        QTest::newRow("key field") << 1 << " AND (Dvc.Brnd = :pFltQFnd) ";
        QTest::newRow("only under warranty") << 2 << " AND (Dvc.WrntEnd > :pFltToday) ";
        QTest::newRow("warranty repairs") << 3 << " AND (Dvc.WrntRpr = :pFltWrntRpr)";
        QTest::newRow("period") << 4 << " AND ((Dvc.Dt >= :pFltFDt) AND (Dvc.Dt <= :pFltLDt))";
    }
    // Each case sets one filter member on top of status 1. statusLine must contain (+Dvc.LSts)
    // exactly when quick find is on.
    void conditions()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        TRepairListFilter filter;
        filter.statusIds = {1};
        filter.today = QDate(2024, 7, 1);
        switch (kind) {
        case 0:
            filter.quickFindOn = true;
            filter.quickFindField = qfClnt;
            // The quote is kept in the bound pattern "%x'y%" because it never enters the statement
            // text.
            filter.quickFindText = "x'y";
            break;
        case 1:
            filter.quickFindOn = true;
            filter.quickFindField = qfBrnd;
            break;  // Null key counts as 0
        case 2:
            filter.onlyUnderWarranty = true;
            break;
        case 3:
            // A value of 0 still yields the warranty-repair condition, bound through pFltWrntRpr.
            filter.warrantyRepair = 0;
            break;
        case 4:
            filter.periodOn = true;
            filter.periodStart = QDate(2024, 1, 1);
            filter.periodEnd = QDate(2024, 1, 31);
            break;
        case 5:
            filter.quickFindOn = true;
            filter.quickFindField = qfSN;
            filter.quickFindText = "7";
            break;
        }
        const TComposedFilter c = ComposeRepairListFilter(filter);
        QCOMPARE(c.furtherLine, line);
        // A quick find keeps the engine off the status index (its own rows are few).
        QCOMPARE(c.statusLine.contains(QLatin1String("(+Dvc.LSts)")), filter.quickFindOn);
        if (kind == 0)
            QCOMPARE(c.params.value("pFltQFnd").toString(), QStringLiteral("%x'y%"));
        if (kind == 1)
            QCOMPARE(c.params.value("pFltQFnd").toInt(), 0);
        if (kind == 2)
            QCOMPARE(c.params.value("pFltToday").toString(), QStringLiteral("2024-07-01 00:00:00"));
        if (kind == 4)
            QCOMPARE(c.params.value("pFltLDt").toString(), QStringLiteral("2024-01-31 00:00:00"));
    }
};

// Runs without an application object, since nothing in these tests draws or handles events.
QTEST_APPLESS_MAIN(TestRepairListFilter)
#include "tst_repairlistfilter.moc"
