// The saved stock queries over a small warehouse history.
#include "core/savedqueries.h"
#include "core/schema.h"
#include "newdatabase.h"
#include "platform/db/database.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Params {
    // The values run() binds to pFDt, pLDt and pIgnFlgs. A default-constructed QVariant is passed
    // when a test wants no date limit or leaves the flag switch unset.
    QVariant fromDate, toDate, ignoreFlags;
};

}  // namespace

class TestSavedQueries : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Creates the program database file for this test class; initTestCase relies on warehouse 1
    // already existing in it.
    NewProgramDatabase m_new;
    db::Database m_db;

    // Adds a document header and returns its new key. SthI is the warehouse goods go into and SthO
    // the one they leave; the fixture's transfer has both.
    qint64 addDoc(const QString& dt, const QVariant& sthI, const QVariant& sthO)
    {
        db::Statement st(m_db, QStringLiteral("INSERT INTO TMCDoc (Dt, SthI, SthO) VALUES (:pDt, :pSthI, :pSthO)"));
        st.bind(QStringLiteral("pDt"), dt);
        st.bind(QStringLiteral("pSthI"), sthI);
        st.bind(QStringLiteral("pSthO"), sthO);
        return db::insertAndReadBackKey(st);
    }

    // Adds one goods line to a document. In flgs, bit 0 marks a conducted line, and a null flag
    // counts as conducted (see the fixture).
    void addLine(qint64 doc, int tmc, double qnt, const QVariant& prcIn, const QVariant& prcOut, const QVariant& flgs)
    {
        db::Statement st(
            m_db,
            QStringLiteral(
                "INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, :pQnt, :pIn, :pOut, :pFlgs)"));
        st.bind(QStringLiteral("pDoc"), doc);
        st.bind(QStringLiteral("pTMC"), tmc);
        st.bind(QStringLiteral("pQnt"), qnt);
        st.bind(QStringLiteral("pIn"), prcIn);
        st.bind(QStringLiteral("pOut"), prcOut);
        st.bind(QStringLiteral("pFlgs"), flgs);
        st.execute();
    }

    // Runs a statement over the saved queries; each row as "a|b|c", numbers as doubles.
    QStringList run(const QString& sql, const Params& p, const QVariantMap& more = {})
    {
        // Expansion puts the definitions of the saved queries the statement uses in front of it,
        // so views like vwAvl run without existing in the database.
        db::Statement st(m_db, ExpandSavedQueries(sql));
        const QVariantMap values = {{"pFDt", p.fromDate}, {"pLDt", p.toDate}, {"pIgnFlgs", p.ignoreFlags}};
        // The three common parameters are bound only if the expanded statement has them
        // (parameterIndex is 1-based, 0 when absent). Values in more are bound unconditionally.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (st.parameterIndex(it.key()) > 0)
                st.bind(it.key(), it.value());
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            st.bind(it.key(), it.value());
        QStringList out;
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                cells << (!v.isValid()                                                           ? QStringLiteral("-")
                          : v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ? QString::number(v.toDouble())
                                                                                                 : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        m_new.open(m_db, path, "k");
        // Warehouse 2 is added so that a transfer can create a second stock pair.
        m_db.exec(QStringLiteral("INSERT INTO Sth (SthID, SthNm) VALUES (2, 'Second')"));
        m_db.exec(QStringLiteral(
            "INSERT INTO TMC (TMCID, UpID, IsFld, TMCNm, Shop) VALUES (1, 0, 0, 'Screen', 0), (2, 0, 0, 'Cable', 1)"));

        const qint64 receipt = addDoc("2025-01-10 09:00:00", 1, {});
        addLine(receipt, 1, 10, 5.0, 8.0, 1);
        // Item 2 is received with a null flag, so the expected results show whether null counts as
        // conducted.
        addLine(receipt, 2, 3, 1.0, 2.0, {});  // Null flags count
        const qint64 writeOff = addDoc("2025-02-01 10:00:00", {}, 1);
        addLine(writeOff, 1, 4, {}, 8.0, 1);
        const qint64 transfer = addDoc("2025-02-05 11:00:00", 2, 1);
        addLine(transfer, 1, 2, 6.0, 9.0, 3);
        const qint64 later = addDoc("2025-03-01 12:00:00", 1, {});
        addLine(later, 1, 5, 7.0, 11.0, 1);
        // Both lines share a document and date, so only entry order separates them. The last
        // receipt prices must be 7.5 and 12, not 7 and 11.
        addLine(later, 1, 1, 7.5, 12.0, 1);  // same date, entered last: its prices are the last
        const qint64 notConducted = addDoc("2025-04-01 12:00:00", 1, {});
        // Flag 2 has bit 0 clear, so this line appears only when flags are ignored; it adds 100 to
        // 1-1 in the "every row" case.
        addLine(notConducted, 1, 100, 99.0, 199.0, 2);  // bit 0 clear
    }

    void pairs()
    {
        // AvlID is "warehouse-item". Pairs exist only where goods moved: items 1 and 2 in
        // warehouse 1, and item 1 in warehouse 2 through the transfer. There is no 2-2.
        QCOMPARE(run(QStringLiteral("SELECT AvlID, SthID, TMCID FROM vwAvl_IDs ORDER BY AvlID"), {}),
                 (QStringList{"1-1|1|1", "1-2|1|2", "2-1|2|1"}));
    }

    void stock_data()
    {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QVariant>("ignoreFlags");
        QTest::addColumn<QStringList>("expected");
        // Conducted lines for 1-1 come in as 10 + 5 + 1 = 16 and go out as 4 (write-off) + 2
        // (transfer) = 6, leaving 10. Pair 1-2 gets 3 from its null-flag line, and 2-1 gets the
        // transferred 2.
        QTest::newRow("conducted rows") << QVariant() << QVariant() << QVariant(false)
                                        << QStringList{"1-1|16|6|10", "1-2|3|0|3", "2-1|2|0|2"};
        // A null switch must behave as false: same rows as the conducted case.
        QTest::newRow("Null flag switch") << QVariant() << QVariant() << QVariant()
                                          << QStringList{"1-1|16|6|10", "1-2|3|0|3", "2-1|2|0|2"};
        QTest::newRow("every row") << QVariant() << QVariant() << QVariant(true)
                                   << QStringList{"1-1|116|6|110", "1-2|3|0|3", "2-1|2|0|2"};
        // Only the write-off and the transfer fall in this range. Pair 1-1 shows 0 in and 6 out, a
        // balance of -6, because its earlier receipt lies outside the range.
        QTest::newRow("February") << QVariant(QDateTime(QDate(2025, 2, 1), QTime(0, 0)))
                                  << QVariant(QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59))) << QVariant(false)
                                  << QStringList{"1-1|0|6|-6", "1-2|0|0|0", "2-1|2|0|2"};
        // The bound ends after the receipt's time on the same day, so only the receipt counts.
        // Pair 2-1 still appears with zeros.
        QTest::newRow("until 10 January") << QVariant() << QVariant(QDateTime(QDate(2025, 1, 10), QTime(23, 0)))
                                          << QVariant(false) << QStringList{"1-1|10|0|10", "1-2|3|0|3", "2-1|0|0|0"};
    }

    void stock()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QVariant, ignoreFlags);
        QFETCH(QStringList, expected);
        // The query starts from vwAvl_IDs and left-joins the movements, so every pair is listed
        // even when none of its movements fall in range. IFNULL turns the missing side into 0
        // rather than null.
        const QString sql =
            QStringLiteral("SELECT i.AvlID, Sum(IFNULL(a.InQnt, 0)), Sum(IFNULL(a.OutQnt, 0)), Sum(IFNULL(a.InQnt, 0)) - "
                           "Sum(IFNULL(a.OutQnt, 0)) "
                           "FROM vwAvl_IDs AS i LEFT JOIN vwAvl AS a ON a.AvlID = i.AvlID GROUP BY i.AvlID ORDER BY i.AvlID");
        QCOMPARE(run(sql, {from, to, ignoreFlags}), expected);
    }

    void lastReceipt_data()
    {
        QTest::addColumn<QVariant>("ignoreFlags");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("prices");
        QTest::newRow("conducted rows") << QVariant(0)
                                        << QStringList{"1-1|1|1|2025-03-01 12:00:00", "1-2|1|2|2025-01-10 09:00:00",
                                                       "2-1|2|1|2025-02-05 11:00:00"}
                                        << QStringList{"1-1|7.5|12", "1-2|1|2", "2-1|6|9"};
        // With flags ignored, the unconducted document becomes the latest receipt for 1-1, and its
        // prices 99 and 199 win. Pair 2-1's last receipt is the transfer, at 6 and 9.
        QTest::newRow("every row") << QVariant(1)
                                   << QStringList{"1-1|1|1|2025-04-01 12:00:00", "1-2|1|2|2025-01-10 09:00:00",
                                                  "2-1|2|1|2025-02-05 11:00:00"}
                                   << QStringList{"1-1|99|199", "1-2|1|2", "2-1|6|9"};
    }

    void lastReceipt()
    {
        QFETCH(QVariant, ignoreFlags);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, prices);
        QCOMPARE(
            run(QStringLiteral("SELECT AvlID, SthI, TMC, LastInDt FROM vwAvl_LastInDt ORDER BY AvlID"), {{}, {}, ignoreFlags}),
            dates);
        QCOMPARE(
            run(QStringLiteral("SELECT AvlID, LastPrcIn, LastPrcOut FROM vwAvl_LastPrc ORDER BY AvlID"), {{}, {}, ignoreFlags}),
            prices);
    }

    void bracketedParametersAreBound()
    {
        const QString sql = QStringLiteral("SELECT i.AvlID FROM vwAvl_IDs AS i INNER JOIN TMC ON TMC.TMCID = i.TMCID "
                                           "WHERE i.SthID LIKE [pSthID] AND TMC.TMCNm LIKE [pTMCNm] ORDER BY i.AvlID");
        const QString expanded = ExpandSavedQueries(sql);
        // Square-bracketed names must turn into real bound parameters; the literal [pSthID] may
        // not survive into the SQL text.
        QVERIFY(expanded.startsWith(QLatin1String("WITH vwAvl_IDs AS (")));
        QVERIFY(!expanded.contains(QLatin1String("[pSthID]")));
        QCOMPARE(run(sql, {}, {{"pSthID", "%"}, {"pTMCNm", "%"}}), (QStringList{"1-1", "1-2", "2-1"}));
        // Warehouse 1 and a name pattern differing in case from the stored name still match,
        // leaving only item 2 there.
        QCOMPARE(run(sql, {}, {{"pSthID", "1"}, {"pTMCNm", "%CAB%"}}), QStringList{"1-2"});
        // The quote-laden value is bound as data and compared as text, so no name matches and the
        // statement runs unchanged.
        QCOMPARE(run(sql, {}, {{"pSthID", "1"}, {"pTMCNm", "'; DROP TABLE TMC; --"}}), QStringList{});
    }

    void dependenciesComeFirstAndOnce()
    {
        const QString expanded =
            ExpandSavedQueries(QStringLiteral("SELECT * FROM vwAvl_LastPrc INNER JOIN vwAvl_LastInDt USING (AvlID)"));
        // vwAvl_LastPrc also needs vwAvl_LastInDt. Expansion must emit that definition once,
        // though both the statement and the dependency ask for it, and place it before the query
        // that uses it.
        QCOMPARE(expanded.count(QLatin1String("vwAvl_LastInDt AS (")), 1);
        QVERIFY(expanded.indexOf(QLatin1String("vwAvl_LastInDt AS (")) < expanded.indexOf(QLatin1String("vwAvl_LastPrc AS (")));
        // The parameter list of a saved query includes those of the queries it depends on, in this
        // fixed order; vwAvl_IDs takes none.
        QCOMPARE(SavedQueryParameters(QStringLiteral("vwAvl_LastPrc")), (QStringList{"pIgnFlgs", "pFDt", "pLDt"}));
        QCOMPARE(SavedQueryParameters(QStringLiteral("vwAvl_IDs")), QStringList{});
    }

    void statementWithItsOwnWithClause()
    {
        const QString sql = QStringLiteral("WITH s AS (SELECT AvlID FROM vwAvl_IDs WHERE SthID = 2) SELECT AvlID FROM s");
        // The statement's own WITH clause must be merged with the saved definitions. Only
        // warehouse 2's pair is expected, 2-1.
        QCOMPARE(run(sql, {}), QStringList{"2-1"});
    }

    void statementWithoutSavedQueriesIsUnchanged()
    {
        // A name that only starts like a saved query is not one, so the text comes back identical.
        const QString sql = QStringLiteral("SELECT vwAvlX FROM Sth");
        QCOMPARE(ExpandSavedQueries(sql), sql);
    }

    void everySavedQueryRuns()
    {
        for (const QString& name : SavedQueryNames()) {
            QVERIFY(!SavedQuerySql(name).isEmpty());
            // Each saved query must yield at least one row over the fixture with no dates and no
            // flag switch bound.
            QVERIFY(!run(QStringLiteral("SELECT * FROM %1").arg(name), {}).isEmpty());
        }
    }
};

// Needs a core application object but no GUI.
QTEST_GUILESS_MAIN(TestSavedQueries)
#include "tst_savedqueries.moc"
