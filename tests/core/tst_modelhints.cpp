// The model hint list of the repair card: the distinct non-empty models of all repairs with their
// maker and type ("maker; type"), in the order of the model and then of "maker; type", narrowed to
// a device type, a maker or both.
#include "repairfixture.h"

#include "core/dm/modelhints.h"
#include "testserver.h"

#include <QtTest>

class TestModelHints : public QObject {
    Q_OBJECT

    std::unique_ptr<RepairFixture> f;
    int phone = 0, laptop = 0, acme = 0, zeta = 0;

    void repair(int type, int maker, const QVariant& model)
    {
        db::Statement insert(f->dm->DB, QStringLiteral("INSERT INTO Dvc (DvcTp, Brnd, DvcNm, LSts, WrntRpr) "
                                                       "VALUES (:pTp, :pBrnd, :pMdl, 1, 0)"));
        insert.bind(QStringLiteral("pTp"), type);
        insert.bind(QStringLiteral("pBrnd"), maker);
        insert.bind(QStringLiteral("pMdl"), model);
        insert.execute();
    }

    // The rows of the list as "model|maker; type|maker|type", the last two named by the keys of the row.
    QStringList hints(const QVariant& type, const QVariant& maker)
    {
        TReadOnlyQuery& list = f->dm->qrSelectDvcMdl;
        SetModelHintFilter(list, type, maker);
        list.Open();
        list.FetchAll();
        QStringList rows;
        for (list.First(); !list.Eof(); list.Next())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(list.FieldByName(QStringLiteral("DvcNm")).AsString(),
                             list.FieldByName(QStringLiteral("BrndTp")).AsString(),
                             f->scalar("SELECT BrndNm FROM Brnd WHERE BrndID = :pKey",
                                       {{QStringLiteral("pKey"), list.FieldByName(QStringLiteral("Brnd")).Value()}})
                                 .toString(),
                             f->scalar("SELECT DvcTpNm FROM DvcTp WHERE DvcTpID = :pKey",
                                       {{QStringLiteral("pKey"), list.FieldByName(QStringLiteral("DvcTp")).Value()}})
                                 .toString());
        list.Close();
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<RepairFixture>();
        phone = f->typeKey;
        acme = f->makerKey;
        f->exec("INSERT INTO DvcTp (DvcTpNm) VALUES ('Ноутбук')");
        f->exec("INSERT INTO Brnd (BrndNm) VALUES ('Zeta')");
        laptop = f->scalar("SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = 'Ноутбук'").toInt();
        zeta = f->scalar("SELECT BrndID FROM Brnd WHERE BrndNm = 'Zeta'").toInt();
        // Repeats, letter cases of one model, an empty and a missing model, one model of two
        // makers and of two types.
        repair(phone, acme, QStringLiteral("A10"));
        repair(phone, acme, QStringLiteral("A10"));
        repair(phone, acme, QStringLiteral("a10"));
        repair(phone, acme, QStringLiteral(""));
        repair(phone, acme, QVariant());
        repair(phone, zeta, QStringLiteral("A10"));
        repair(laptop, acme, QStringLiteral("A10"));
        repair(laptop, zeta, QStringLiteral("Book 5"));
        repair(phone, zeta, QStringLiteral("Ёлка"));
    }
    void cleanup() { f.reset(); }

    void narrowedByTypeAndMaker_data()
    {
        QTest::addColumn<bool>("byType");
        QTest::addColumn<bool>("byMaker");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* model, const char* maker, const char* type) {
            return QStringLiteral("%1|%2; %3|%2|%3")
                .arg(QString::fromUtf8(model), QString::fromUtf8(maker), QString::fromUtf8(type));
        };
        QTest::newRow("every model") << false << false
                                     << QStringList{row("A10", "Acme", "Ноутбук"), row("A10", "Acme", "Телефон"),
                                                    row("A10", "Zeta", "Телефон"), row("Book 5", "Zeta", "Ноутбук"),
                                                    row("Ёлка", "Zeta", "Телефон")};
        QTest::newRow("a type") << true << false
                                << QStringList{row("A10", "Acme", "Телефон"), row("A10", "Zeta", "Телефон"),
                                               row("Ёлка", "Zeta", "Телефон")};
        QTest::newRow("a maker") << false << true << QStringList{row("A10", "Acme", "Ноутбук"), row("A10", "Acme", "Телефон")};
        QTest::newRow("both") << true << true << QStringList{row("A10", "Acme", "Телефон")};
    }
    void narrowedByTypeAndMaker()
    {
        QFETCH(bool, byType);
        QFETCH(bool, byMaker);
        QFETCH(QStringList, expected);
        QStringList got = hints(byType ? QVariant(phone) : QVariant(), byMaker ? QVariant(acme) : QVariant());
        // "A10" and "a10" are one model: either spelling stands for it.
        got.replaceInStrings(QStringLiteral("a10|"), QStringLiteral("A10|"));
        QCOMPARE(got, expected);
    }

    void newModelShowsAtTheNextRead()
    {
        QCOMPARE(hints(phone, zeta).size(), 2);
        repair(phone, zeta, QStringLiteral("Z1"));
        QCOMPARE(hints(phone, zeta).size(), 3);
        // A maker with no models of that type gives none.
        QCOMPARE(hints(laptop, zeta), QStringList{QStringLiteral("Book 5|Zeta; Ноутбук|Zeta|Ноутбук")});
        QVERIFY(hints(laptop, 999).isEmpty());
    }

    // Repairs whose type, maker or both are no longer in their books: their models are listed
    // once per group as well (the missing names empty, before the named ones of the same model);
    // a maker whose repairs carry no model lists nothing. The first read of every model and a
    // later one see a model stored meanwhile, whatever group it joins.
    void everyModelOfEveryMakerAndType()
    {
        f->exec("INSERT INTO Brnd (BrndNm) VALUES ('Omega')");
        const int omega = f->scalar("SELECT BrndID FROM Brnd WHERE BrndNm = 'Omega'").toInt();
        const int noType = 0, noMaker = 999;
        repair(phone, omega, QStringLiteral(""));
        repair(phone, omega, QVariant());
        repair(noType, acme, QStringLiteral("A10"));
        repair(phone, noMaker, QStringLiteral("A10"));
        repair(noType, noMaker, QStringLiteral("a10"));
        repair(noType, noMaker, QStringLiteral("Z9"));
        repair(noType, noMaker, QStringLiteral("z9"));
        repair(laptop, noMaker, QVariant());
        const auto row = [](const char* model, const char* shown, const char* maker, const char* type) {
            return QStringLiteral("%1|%2|%3|%4")
                .arg(QString::fromUtf8(model), QString::fromUtf8(shown), QString::fromUtf8(maker), QString::fromUtf8(type));
        };
        const QStringList expected{row("A10", "", "", ""),
                                   row("A10", "", "", "Телефон"),
                                   row("A10", "", "Acme", ""),
                                   row("A10", "Acme; Ноутбук", "Acme", "Ноутбук"),
                                   row("A10", "Acme; Телефон", "Acme", "Телефон"),
                                   row("A10", "Zeta; Телефон", "Zeta", "Телефон"),
                                   row("Book 5", "Zeta; Ноутбук", "Zeta", "Ноутбук"),
                                   row("Z9", "", "", ""),
                                   row("Ёлка", "Zeta; Телефон", "Zeta", "Телефон")};
        const auto check = [&](const QStringList& expectedRows) {
            QStringList got = hints({}, {});
            got.replaceInStrings(QStringLiteral("a10|"), QStringLiteral("A10|"))
                .replaceInStrings(QStringLiteral("z9|"), QStringLiteral("Z9|"));
            // Rows of one model without a maker's or a type's name keep no order among themselves.
            const auto shown = [](const QStringList& rows) {
                QStringList firstTwo;
                for (const QString& r : rows)
                    firstTwo << r.section(QLatin1Char('|'), 0, 1);
                return firstTwo;
            };
            QCOMPARE(shown(got), shown(expectedRows));
            QStringList sortedGot = got, sortedExpected = expectedRows;
            sortedGot.sort();
            sortedExpected.sort();
            QCOMPARE(sortedGot, sortedExpected);
        };
        check(expected);
        repair(noType, zeta, QStringLiteral("Y1"));
        repair(laptop, acme, QStringLiteral("Z9"));
        QStringList later = expected;
        later.insert(7, row("Y1", "", "Zeta", ""));
        later.insert(9, row("Z9", "Acme; Ноутбук", "Acme", "Ноутбук"));
        check(later);
    }

    // Every model is read by seeking each group in the index of the repairs by maker, type and
    // model, never by reading every repair (a million of them took half a second).
    void everyModelIsReadBySeeksAlone()
    {
        if (testserver::Active())
            return;  // a server plans by its own statistics (the rows: the cases above, on both engines)
        TReadOnlyQuery& list = f->dm->qrSelectDvcMdl;
        SetModelHintFilter(list, {}, {});
        db::Statement plan(f->dm->DB, QStringLiteral("EXPLAIN QUERY PLAN ") + list.SQLText());
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        const QString text = steps.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QLatin1String("ixDvc_Brnd_DvcTp_DvcNm")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SCAN TABLE Dvc")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestModelHints)
#include "tst_modelhints.moc"
