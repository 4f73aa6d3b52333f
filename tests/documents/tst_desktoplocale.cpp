// On a desktop whose decimal mark is a comma (the C library's locale, which the start of every Qt
// program takes from the desktop) money read from the database, rounding in SQL, a repair's
// totals and a printed act keep their values. The session's own form is pinned to C here, so
// that any comma in a result can only come from the C library.
#include "documents/reportfixture.h"

#include "documents/curr2str.h"

#include <clocale>
#include <cstdio>

class TestDesktopLocale : public QObject {
    Q_OBJECT

    QByteArray m_saved;

    // Switches the C library to a desktop locale, as a Russian or German session has it.
    static void useDesktopLocale(const QByteArray& name)
    {
        QVERIFY2(std::setlocale(LC_ALL, name.constData()), name.constData());  // made by scripts/install-deps
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        QCOMPARE(QByteArray(probe), QByteArray("0,5"));  // the fault's precondition holds
    }

    static void desktops()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("ru_RU") << QByteArray("ru_RU.UTF-8");
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
    }

private slots:
    void initTestCase() { m_saved = std::setlocale(LC_ALL, nullptr); }
    void cleanup() { std::setlocale(LC_ALL, m_saved.constData()); }

    void conversions_data() { desktops(); }
    void conversions()
    {
        QFETCH(QByteArray, desktop);
        ReportFixture f;
        useDesktopLocale(desktop);
        QCOMPARE(Currency::fromDoubleHalfEven(3500.0), Currency::fromRaw(35000000));
        QCOMPARE(Currency::fromDoubleHalfEven(-1234.56785), Currency::fromRaw(-12345678));
        QCOMPARE(Currency::fromDoubleHalfEven(1e-5), Currency::fromRaw(0));
        QCOMPARE(Currency::fromDouble(4750.5), Currency::fromRaw(47505000));
        QCOMPARE(db::scalar(f.dm->DB, QStringLiteral("SELECT Round(2.675, 2)")).toDouble(), 2.68);
        QCOMPARE(db::scalar(f.dm->DB, QStringLiteral("SELECT Round(0.125, 2)")).toDouble(), 0.12);
        QCOMPARE(db::scalar(f.dm->DB, QStringLiteral("SELECT Round(1234.5, 0)")).toDouble(), 1234.0);
    }

    // A work's price read back from the database reaches the line's amount and the card's totals.
    void moneyAndTotals_data() { desktops(); }
    void moneyAndTotals()
    {
        QFETCH(QByteArray, desktop);
        ReportFixture f;
        useDesktopLocale(desktop);
        CurrentUserRights->SetPrm(26, true);  // sees money
        const int repair = f.newRepair();
        f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 3500, 1);
        f.addMoney(1250.5, repair);
        f.dm->qrDvc.Refresh();
        QVERIFY(f.dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        f.dm->qrDvcWrk.Open();
        QCOMPARE(f.dm->qrDvcWrk.RecordCount(), 1);
        QCOMPARE(NvlCurr(f.dm->qrDvcWrk.FieldByName(QStringLiteral("clcAmnt")).Value()), Currency::fromRaw(35000000));
        f.dm->qrDvc_Ttl.Open();
        const QString totals = f.dm->qrDvc_Ttl.FieldByName(QStringLiteral("clcTxt")).AsString();
        const QString works = FmtMoney(Currency::fromRaw(35000000)), paid = FmtMoney(Currency::fromRaw(12505000));
        QVERIFY2(totals.contains(QStringLiteral("Работа: ") + works), qPrintable(totals));
        QVERIFY2(totals.contains(QStringLiteral("Итого: ") + works), qPrintable(totals));
        QVERIFY2(totals.contains(QStringLiteral("Деньги: ") + paid), qPrintable(totals));
        QVERIFY2(totals.endsWith(FmtMoney(Currency::fromRaw(22495000))), qPrintable(totals));
    }

    // The act of completed work: rows, total, the total in words and number formats.
    void printedAct_data() { desktops(); }
    void printedAct()
    {
        QFETCH(QByteArray, desktop);
        ReportFixture f;
        useDesktopLocale(desktop);
        const int repair = f.newRepair();
        f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 3500, 1, 0);
        f.addRepairWork(repair, f.addWork(QStringLiteral("Пайка разъёма")), 625.25, 2, 10);
        f.writeTemplate(QStringLiteral("mrp2.lrf"), QStringLiteral(R"(
<data dataset="frDBDS"><band type="row" height="6">
  <memo x="0" y="0" width="180" height="6" format="0.00">[frDBDS."Nm"] | [frDBDS."Qn"] | [frDBDS."Prc"] | [frDBDS."Dsc"] | [frDBDS."Amnt"]</memo>
</band></data>
<band type="summary" height="12">
  <memo x="0" y="0" width="180" height="6" format="#,##0.00">[SUM(frDBDS."Amnt")]</memo>
  <memo x="0" y="6" width="180" height="6">[MoneyToStr(SUM(frDBDS."Amnt"))] | [FORMATFLOAT('0.0', 0.25)] | [STR(1.5)]</memo>
</band>)"));
        PrnChoices().rgRpt02_ItemMode = 0;
        PrnChoices().rgRpt = PrnItem::CompletionAct;
        f.rdm->PrintRpt2();
        QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
        QString words;
        Curr2Str(true, Curr2StrRubles, words, Currency::fromRaw(46254500));
        QCOMPARE(f.lastLines(),
                 (QStringList{"Замена экрана | 1.00 | 3500.00 | 0.00 | 3500.00",
                              "Пайка разъёма | 2.00 | 625.25 | 10.00 | 1125.45", "4,625.45", words + " | 0.3 | 1.5"}));
    }
};

QTEST_MAIN(TestDesktopLocale)
#include "tst_desktoplocale.moc"
