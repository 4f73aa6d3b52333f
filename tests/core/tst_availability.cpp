// The availability built for what is asked gives exactly the rows and values of the statement
// over the saved queries (which totals every movement, then filters), for every form of the
// lists: a warehouse, a goods key, a name pattern, an analogue group, a folder, shop goods, all,
// each with and without the flags and a period; and it reaches the movements of the goods
// asked for through indexes instead of reading every movement.
#include "core/availability.h"
#include "core/savedqueries.h"
#include "core/schema.h"
#include "newdatabase.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each row of a dataset as a text: every field with its type, in field order.
QStringList rowsOf(TQuery& query)
{
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList cells;
        for (TField* f : query.Fields()) {
            const QVariant v = f->Value();
            cells << (v.isNull() ? QStringLiteral("null") : QStringLiteral("%1:%2").arg(v.typeName(), f->AsString()));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList fieldTypesOf(TQuery& query)
{
    QStringList types;
    for (TField* f : query.Fields())
        types << QStringLiteral("%1:%2").arg(f->FieldName()).arg(int(f->DataType()));
    return types;
}

const char* const ParamNames[] = {"[pSthID]", "[pTMCID]", "[pTMCNm]", "[pCmptb]",  "[pUpID]",
                                  "[pShop]",  "[pFDt]",   "[pLDt]",   "[pIgnFlgs]"};

void setParams(TQuery& query, const QVariantMap& values)
{
    for (const char* name : ParamNames)
        query.FindOrAddParam(QLatin1String(name)).Value = values.value(QLatin1String(name));
}

}  // namespace

class TestAvailability : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    NewProgramDatabase m_new;
    db::Database m_db;

    qint64 addDoc(const QVariant& dt, const QVariant& sthI, const QVariant& sthO, const QVariant& dvc = QVariant())
    {
        db::Statement st(m_db, QStringLiteral("INSERT INTO TMCDoc (Dt, SthI, SthO, Dvc) VALUES (:pDt, :pI, :pO, :pDvc)"));
        st.bind(QStringLiteral("pDt"), dt);
        st.bind(QStringLiteral("pI"), sthI);
        st.bind(QStringLiteral("pO"), sthO);
        st.bind(QStringLiteral("pDvc"), dvc);
        return db::insertAndReadBackKey(st);
    }

    void addLine(qint64 doc, int tmc, const QVariant& qnt, const QVariant& prcIn, const QVariant& prcOut, const QVariant& flgs)
    {
        db::Statement st(m_db, QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) "
                                              "VALUES (:pDoc, :pTMC, :pQnt, :pIn, :pOut, :pFlgs)"));
        st.bind(QStringLiteral("pDoc"), doc);
        st.bind(QStringLiteral("pTMC"), tmc);
        st.bind(QStringLiteral("pQnt"), qnt);
        st.bind(QStringLiteral("pIn"), prcIn);
        st.bind(QStringLiteral("pOut"), prcOut);
        st.bind(QStringLiteral("pFlgs"), flgs);
        st.execute();
    }

    // The saved-query statement and the built one over the same parameters.
    void compare(const QVariantMap& values)
    {
        TQuery reference(&m_db);
        QString saved = SavedAvailabilitySql();
        // The saved queries tell the number 0 from the text "0" (any goods, shop goods only); a
        // server types each parameter once, and the same test there reads every value as a text.
        if (testserver::Active())
            saved.replace(QStringLiteral("(IFNULL([pShop], 0) = 0 OR [pShop] = '%' OR"),
                          QStringLiteral("(IFNULL(CAST([pShop] AS TEXT), '0') IN ('0', '%') OR"));
        reference.SetSQL(ExpandSavedQueries(saved));
        setParams(reference, values);
        reference.Open();
        TQuery built(&m_db);
        UseAvailabilityStatement(built);
        setParams(built, values);
        built.Open();
        QCOMPARE(fieldTypesOf(built), fieldTypesOf(reference));
        QStringList expected = rowsOf(reference);
        QStringList actual = rowsOf(built);
        // Rows of the same name keep no order of their own in the saved-query statement.
        const QStringList names = [&] {
            QStringList list;
            for (built.First(); !built.Eof(); built.Next())
                list << built.FieldByName(QStringLiteral("TMCNm")).AsString();
            return list;
        }();
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(names.at(i - 1).compare(names.at(i), Qt::CaseInsensitive) <= 0, qPrintable(names.join(QLatin1Char(','))));
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        m_new.open(m_db, path, "k");
        m_db.exec(QStringLiteral("INSERT INTO Sth (SthID, SthNm) VALUES (2, 'Second'), (3, 'Third')"));
        // Goods: two shop goods, an analogue group, a folder with goods in it, a name with "%",
        // a goods item never moved, goods without a name.
        m_db.exec(QStringLiteral("INSERT INTO TMC (TMCID, UpID, IsFld, TMCArt, TMCNm, Dsc, Shop, Cmptb) VALUES "
                                 "(1, 0, 0, 'A1', 'Screen', 'big', 0, 7), (2, 0, 0, 'A2', 'Cable', NULL, 1, 7), "
                                 "(3, 0, 1, NULL, 'Folder', NULL, 0, NULL), (4, 3, 0, 'A4', 'Battery 50%', NULL, 1, NULL), "
                                 "(5, 3, 0, 'A5', 'cable short', NULL, 0, 8), (6, 0, 0, 'A6', 'Never moved', NULL, 0, NULL), "
                                 "(7, 0, 0, NULL, NULL, NULL, 0, NULL), (8, 0, 0, 'A8', 'Screen', 'twin name', 0, NULL)"));
        // Warehouse 99 has documents but no row in Sth (its name is Null).
        const qint64 r1 = addDoc(QStringLiteral("2025-01-10 09:00:00"), 1, QVariant());
        addLine(r1, 1, 10.0, 100.0, 150.0, 1);
        addLine(r1, 2, 5.5, 20.0, 30.0, QVariant());
        addLine(r1, 4, 3.0, 7.0, 9.0, 0);  // not posted
        addLine(r1, 7, 1.0, 1.0, 2.0, 1);
        const qint64 r2 = addDoc(QStringLiteral("2025-02-01 10:00:00"), 1, QVariant());
        addLine(r2, 1, 2.0, 110.0, 160.0, 3);
        addLine(r2, 1, 1.0, 111.0, 161.0, 2);  // flag bit 0 clear: counted only when flags are ignored
        addLine(r2, 2, QVariant(), 21.0, 31.0, 1);  // no quantity
        const qint64 r3 = addDoc(QStringLiteral("2025-02-01 10:00:00"), 2, QVariant());  // same date, other warehouse
        addLine(r3, 1, 4.0, 105.0, 155.0, 1);
        addLine(r3, 5, 0.25, 3.0, 4.0, 1);
        // A transfer 1 -> 2, a write-off from 2, a return into 1 from a repair, a document that
        // receives into and issues from the same warehouse, a document without a date.
        const qint64 t = addDoc(QStringLiteral("2025-03-01 08:00:00"), 2, 1);
        addLine(t, 1, 3.0, 100.0, 150.0, 1);
        addLine(t, 2, 2.5, 20.0, 30.0, 1);
        const qint64 w = addDoc(QStringLiteral("2025-03-05 08:00:00"), QVariant(), 2);
        addLine(w, 1, 1.0, 0.0, 170.0, 1);
        addLine(w, 5, 0.25, 0.0, 5.0, 1);
        const qint64 ret = addDoc(QStringLiteral("2025-04-01 12:00:00"), 1, QVariant(), 1);
        addLine(ret, 1, -1.0, 90.0, 140.0, 1);
        const qint64 same = addDoc(QStringLiteral("2025-04-02 12:00:00"), 3, 3);
        addLine(same, 4, 2.0, 8.0, 10.0, 1);
        const qint64 undated = addDoc(QVariant(), 3, QVariant());
        addLine(undated, 8, 6.0, 50.0, 60.0, 1);
        addLine(undated, 8, 1.0, 51.0, 61.0, 1);
        const qint64 elsewhere = addDoc(QStringLiteral("2025-05-01 12:00:00"), 99, QVariant());
        addLine(elsewhere, 2, 1.0, 22.0, 32.0, 1);
        const qint64 issued = addDoc(QStringLiteral("2025-05-02 12:00:00"), QVariant(), 3);
        addLine(issued, 5, 1.0, 0.0, 6.0, QVariant());  // issued without a receipt
    }

    // Every form of the lists: the filters asked for, each with the flags counted or ignored and
    // with or without a period.
    void matchesSavedQueries_data()
    {
        QTest::addColumn<QVariantMap>("values");
        const QVariant any = QStringLiteral("%");
        QTest::newRow("all, Null") << QVariantMap{};
        QTest::newRow("all, %") << QVariantMap{{"[pSthID]", any}, {"[pTMCID]", any}, {"[pTMCNm]", any},
                                               {"[pCmptb]", any}, {"[pUpID]", any},  {"[pShop]", any}};
        QTest::newRow("warehouse number") << QVariantMap{{"[pSthID]", 1}};
        QTest::newRow("warehouse text") << QVariantMap{{"[pSthID]", QStringLiteral("2")}, {"[pTMCNm]", any}};
        QTest::newRow("warehouse empty text") << QVariantMap{{"[pSthID]", QString()}};
        QTest::newRow("warehouse unknown to Sth") << QVariantMap{{"[pSthID]", 99}};
        QTest::newRow("goods number") << QVariantMap{{"[pTMCID]", 1}};
        QTest::newRow("goods text, warehouse") << QVariantMap{{"[pTMCID]", QStringLiteral("2")}, {"[pSthID]", 1}};
        QTest::newRow("goods never moved") << QVariantMap{{"[pTMCID]", 6}};
        QTest::newRow("goods in another warehouse") << QVariantMap{{"[pTMCID]", 8}, {"[pSthID]", 1}};
        QTest::newRow("phrase") << QVariantMap{{"[pTMCNm]", QStringLiteral("%cab%")}};
        QTest::newRow("phrase, warehouse") << QVariantMap{{"[pTMCNm]", QStringLiteral("%CAB%")}, {"[pSthID]", 2}};
        QTest::newRow("phrase with escaped %") << QVariantMap{{"[pTMCNm]", QStringLiteral("%50\\%%")}};
        QTest::newRow("phrase matching nothing") << QVariantMap{{"[pTMCNm]", QStringLiteral("%zzz%")}};
        QTest::newRow("analogue group") << QVariantMap{{"[pCmptb]", 7}};
        QTest::newRow("analogue group text, warehouse") << QVariantMap{{"[pCmptb]", QStringLiteral("7")}, {"[pSthID]", 2}};
        QTest::newRow("folder") << QVariantMap{{"[pUpID]", 3}};
        QTest::newRow("root folder, warehouse text")
            << QVariantMap{{"[pUpID]", QStringLiteral("0")}, {"[pSthID]", QStringLiteral("1")}};
        QTest::newRow("shop goods") << QVariantMap{{"[pShop]", 255}};
        QTest::newRow("shop 0") << QVariantMap{{"[pShop]", 0}};
        if (!testserver::Active())  // see compare()
            QTest::newRow("shop text 0") << QVariantMap{{"[pShop]", QStringLiteral("0")}};
        QTest::newRow("shop, folder, warehouse") << QVariantMap{{"[pShop]", 255}, {"[pUpID]", 3}, {"[pSthID]", 3}};
        QTest::newRow("everything asked") << QVariantMap{{"[pShop]", 1},      {"[pUpID]", 0},  {"[pSthID]", 1},
                                                         {"[pTMCNm]", "%a%"}, {"[pCmptb]", 7}, {"[pTMCID]", 2}};
    }

    void matchesSavedQueries()
    {
        QFETCH(QVariantMap, values);
        const QVariant flags[] = {QVariant(), false, true};
        const std::pair<QVariant, QVariant> periods[] = {
            {QVariant(), QVariant()},
            {QStringLiteral("2025-02-01 00:00:00"), QStringLiteral("2025-03-31 23:59:59")},
            {QStringLiteral("2025-02-01 10:00:00"), QVariant()}};
        for (const QVariant& ignore : flags) {
            for (const auto& [from, to] : periods) {
                QVariantMap form = values;
                form.insert(QStringLiteral("[pIgnFlgs]"), ignore);
                form.insert(QStringLiteral("[pFDt]"), from);
                form.insert(QStringLiteral("[pLDt]"), to);
                compare(form);
                if (QTest::currentTestFailed()) {
                    qWarning() << "form" << form;
                    return;
                }
            }
        }
    }

    // The refresh statement of a row gives the row as the whole list has it, and nothing for a
    // pair that never moved.
    void rowStatementMatchesList()
    {
        for (const QVariant& ignore : {QVariant(false), QVariant(true)}) {
            TQuery list(&m_db);
            UseAvailabilityStatement(list);
            setParams(list, {{"[pIgnFlgs]", ignore}});
            list.Open();
            QVERIFY(list.RecordCount() > 10);
            TQuery row(&m_db);
            row.SetSQL(AvailabilityRowStatement());
            setParams(row, {{"[pIgnFlgs]", ignore}});
            for (list.First(); !list.Eof(); list.Next()) {
                row.Close();
                row.FindOrAddParam(QStringLiteral("NEW_AvlID")).Value = list.FieldByName(QStringLiteral("AvlID")).Value();
                row.Open();
                QCOMPARE(row.RecordCount(), 1);
                for (TField* f : list.Fields())
                    QCOMPARE(row.FieldByName(f->FieldName()).Value(), f->Value());
            }
            for (const char* key : {"1-6", "2-8", "-", ""}) {
                row.Close();
                row.FindOrAddParam(QStringLiteral("NEW_AvlID")).Value = QString::fromLatin1(key);
                row.Open();
                QVERIFY2(row.IsEmpty(), key);
            }
        }
    }

    // A few goods or one warehouse reach their movements through an index: the engine never
    // reads every movement or every document for them.
    void filtersReachMovementsThroughIndexes_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::newRow("phrase") << QVariantMap{{"[pTMCNm]", QStringLiteral("%cab%")}, {"[pSthID]", 1}};
        QTest::newRow("goods") << QVariantMap{{"[pTMCID]", 1}, {"[pSthID]", 1}};
        QTest::newRow("goods, any warehouse") << QVariantMap{{"[pTMCID]", 1}};
        QTest::newRow("folder") << QVariantMap{{"[pUpID]", 3}};
        QTest::newRow("analogues") << QVariantMap{{"[pCmptb]", 7}};
        QTest::newRow("warehouse") << QVariantMap{{"[pSthID]", 2}};
    }

    void filtersReachMovementsThroughIndexes()
    {
        QFETCH(QVariantMap, values);
        TQuery list(&m_db);
        UseAvailabilityStatement(list);
        setParams(list, values);
        list.Open();  // builds the statement for the parameters
        const QString sql = list.Params().engineSql(list.SQLText());
        QStringList steps;
        if (testserver::Active()) {
            // The server weighs a whole read of a small table cheaper than an index: with whole
            // reads made the last resort, a table read whole has no index to be reached by.
            m_db.exec(QStringLiteral("SET enable_seqscan = off"));
            db::Statement plan(m_db, QStringLiteral("EXPLAIN ") + sql);
            const QStringList names = plan.parameterNames();
            for (int i = 0; i < names.size(); ++i)
                if (TParam* p = list.Params().FindParam(names.at(i)))
                    plan.bind(i + 1, p->Value);
            while (plan.step())
                steps << plan.text(0);
            m_db.exec(QStringLiteral("RESET enable_seqscan"));
        } else {
            db::Statement plan(m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            while (plan.step())
                steps << plan.text(3);
        }
        for (const QString& step : steps)
            for (const char* whole : {"SCAN TABLE TMCMv", "SCAN TABLE TMCDoc", "Seq Scan on tmcmv", "Seq Scan on tmcdoc"})
                QVERIFY2(!step.trimmed().remove(QStringLiteral("-> ")).startsWith(QLatin1String(whole)),
                         qPrintable(steps.join(QLatin1Char('\n'))));
        // The totals add the quantities from the index of goods lines alone: a cold file reads
        // the few pages of that index, not a page of the lines' table for every line.
        if (!testserver::Active()) {
            int lineSteps = 0;
            for (const QString& step : steps)
                if (step.contains(QLatin1String("TMCMv AS m "))) {
                    ++lineSteps;
                    QVERIFY2(step.contains(QLatin1String("COVERING INDEX")), qPrintable(steps.join(QLatin1Char('\n'))));
                }
            QVERIFY2(lineSteps >= 3, qPrintable(steps.join(QLatin1Char('\n'))));
        }
    }
};

QTEST_GUILESS_MAIN(TestAvailability)
#include "tst_availability.moc"
