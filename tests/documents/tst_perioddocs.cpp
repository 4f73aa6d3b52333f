// The reports over the repairs of a period: the statuses and masters chosen in the real
// check-box picker, the performers' report of one status, the performers' own data under
// right 46, the status modes of "19. Исполнители и ремонты" and the client pattern of "15. По
// клиенту за период".
#include "documents/docsfixture.h"

#include "core/usrprm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/reportrights.h"

class TestPeriodDocs : public QObject {
    Q_OBJECT

private slots:
    // Each test function ends by handing an empty QDateTime to SetCurrentDateTimeForTests, so the
    // clock fixed by inMay and PeriodData::repair does not carry into the next test.
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }
    void performersOfEveryStatusChosen();
    void ownWorkOnlyUnderRight46();
    void statusModes_data();
    void statusModes();
    void clientPattern_data();
    void clientPattern();
    void warrantyRepairMarked_data();
    void warrantyRepairMarked();
};

namespace {
// Every date used here falls in May 2025, inside the period inMay sets. The hour defaults to 10,
// one hour after the 9 o'clock at which repair creates a repair, so a repair's Dt comes after its
// intake.
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2025, 5, day), QTime(hour, 0)); }

// A repair of the period with a work of a performer and a status history.
struct PeriodData {
    // Held by reference: a PeriodData must not outlive the DocsFixture it was built on.
    DocsFixture& f;
    // Taken in on the day (its first status "Принят" too); the clock goes back to the month's end.
    int repair(int day, const QVariant& client = QVariant())
    {
        // The clock is set to 9:00 on the day before newRepair, so the first status is dated that
        // day. It is then moved to noon on the 31st, the same moment inMay sets, so later writes
        // fall at the period's end.
        SetCurrentDateTimeForTests(at(day, 9));
        const int key = f.newRepair();
        SetCurrentDateTimeForTests(at(31, 12));
        f.setRepair(key, {{QStringLiteral("Dt"), at(day)}, {QStringLiteral("Clnt"), client}});
        return key;
    }
    void work(int repair, int performer, double price, const QString& name = QStringLiteral("Замена экрана"))
    {
        // Each call adds a new work named name, even when a work of that name exists. It then
        // links the work to the repair in one DvcWrk row with the given price and performer, Qnt 1
        // and Flgs 1.
        const int work = f.addWork(name);
        f.insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Flgs, Prfm) VALUES (:pDvc, :pWrk, :pPrc, 1, 1, :pPrfm)"),
                 {{QStringLiteral("pDvc"), repair},
                  {QStringLiteral("pWrk"), work},
                  {QStringLiteral("pPrc"), price},
                  {QStringLiteral("pPrfm"), performer}});
    }
};

void inMay()
{
    // The report period is all of May 2025, so every repair made by repair(day) lies inside it.
    SetCurrentDateTimeForTests(at(31, 12));
    PrnChoices().deFDt = QDate(2025, 5, 1);
    PrnChoices().deLDt = QDate(2025, 5, 31);
}
}  // namespace

// Three repairs taken in on 2 May end in different statuses. inRepair has the current user's work,
// ready has works of Сидоров and the current user, and accepted has only Иванов's work. The
// current user prints as Петров.
void TestPeriodDocs::performersOfEveryStatusChosen()
{
    DocsFixture f;
    inMay();
    PeriodData d{f};
    const int sidorov = f.addUser(QStringLiteral("Сидоров"));
    const int ivanov = f.addUser(QStringLiteral("Иванов"));
    const int inRepair = d.repair(2);
    d.work(inRepair, f.userKey, 1500);
    f.addStatusRow(inRepair, f.status(QStringLiteral("В ремонте")), at(3));
    const int ready = d.repair(2);
    d.work(ready, sidorov, 700);
    d.work(ready, f.userKey, 250);
    f.addStatusRow(ready, f.status(QStringLiteral("Готово")), at(4));
    const int accepted = d.repair(2);
    d.work(accepted, ivanov, 900);
    f.addStatusRow(accepted, f.status(QStringLiteral("Принят")), at(4));
    // The report's right is granted and its radio item is chosen before PrintRpt13, which takes
    // the queued pick.
    CurrentUserRights->SetPrm(ReportRights::PerformersAndStatus, true);
    PrnChoices().rgRpt = PrnItem::PerformersAndStatus;

    // Three statuses chosen: the works of the repairs in any of them, each performer once.
    f.pickNext({QStringLiteral("В ремонте"), QStringLiteral("Готово"), QStringLiteral("Выданные")});
    // Worked: Петров totals 1500 from inRepair plus 250 from ready, giving 1,750.00. Иванов's only
    // repair stays "Принят", which is not chosen, so he is absent. The chosen names appear joined
    // in the report's text.
    f.rdm->PrintRpt13();
    QCOMPARE(f.previews(), 1);
    const QString three = f.lastText();
    QVERIFY2(three.contains(QStringLiteral("Петров | 1,750.00")), qPrintable(three));
    QVERIFY2(three.contains(QStringLiteral("Сидоров | 700.00")), qPrintable(three));
    QVERIFY2(!three.contains(QStringLiteral("Иванов")), qPrintable(three));
    QVERIFY2(three.contains(QStringLiteral("В ремонте, Готово, Выданные")), qPrintable(three));
    // One status: its repairs alone.
    f.pickNext({QStringLiteral("В ремонте")});
    // With only "В ремонте" chosen, Петров's total drops to the 1,500.00 of inRepair, and ready's
    // works, Сидоров's included, are left out.
    f.rdm->PrintRpt13();
    QCOMPARE(f.previews(), 2);
    QVERIFY2(f.lastText().contains(QStringLiteral("Петров | 1,500.00")), qPrintable(f.lastText()));
    QVERIFY(!f.lastText().contains(QStringLiteral("Сидоров")));
    f.pickNext({QStringLiteral("Готово")});
    f.rdm->PrintRpt13();
    QVERIFY(f.lastText().contains(QStringLiteral("Сидоров")));

    // None chosen: the picker's caption is the answer, and nothing prints.
    f.pickNext({});
    // An empty pick adds no preview: the count stays at 3, the one made by the "Готово" run. The
    // only prompt is rs006's text.
    f.rdm->PrintRpt13();
    QCOMPARE(f.previews(), 3);
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs006.text()});
    // Cancelled: silently nothing.
    f.pickNext({QStringLiteral("Готово")}, false);
    // A cancelled picker adds neither a preview nor a prompt, and remaining 0 shows every queued
    // pick was consumed.
    f.rdm->PrintRpt13();
    QCOMPARE(f.previews(), 3);
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.steps.remaining(), 0);
}

// One repair holds works of the current user and of Сидоров. With right 46 granted, the report
// keeps only the current user's work and names him alone.
void TestPeriodDocs::ownWorkOnlyUnderRight46()
{
    DocsFixture f;
    inMay();
    PeriodData d{f};
    const int sidorov = f.addUser(QStringLiteral("Сидоров"));
    const int repair = d.repair(2);
    d.work(repair, f.userKey, 1500, QStringLiteral("Пайка разъема"));
    d.work(repair, sidorov, 700, QStringLiteral("Чистка платы"));
    f.addStatusRow(repair, f.status(QStringLiteral("Готово")), at(3));
    CurrentUserRights->SetPrm(ReportRights::PerformersAndRepairs, true);
    CurrentUserRights->SetPrm(Rights::OwnDataInStaffReport, true);
    PrnChoices().rgRpt = PrnItem::PerformersAndRepairs;

    // Only the statuses are asked: the masters picker does not open.
    f.pickNext({QStringLiteral("Готово")});
    // Only one pick is queued, so remaining 0 shows PrintRpt19 opened just the status picker. The
    // header and RptSelText name Петров alone, and Сидоров's work is missing.
    f.rdm->PrintRpt19();
    QCOMPARE(f.steps.remaining(), 0);
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    QVERIFY2(text.contains(QStringLiteral("Исполнители: Петров")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Исполнитель: Петров")));
    QVERIFY(!text.contains(QStringLiteral("Исполнитель: Сидоров")));
    QVERIFY(text.contains(QStringLiteral("Пайка разъема")));
    QCOMPARE(f.rdm->RptSelText, QStringLiteral("Петров"));
}

void TestPeriodDocs::statusModes_data()
{
    // The repair is "В ремонте" on 2 May and "Готово" on 5 May. A chosen status lists it when the
    // mode is any-status or when the status is the last one.
    QTest::addColumn<bool>("anyStatus");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("listed");
    QTest::newRow("last status, in repair earlier") << false << QStringLiteral("В ремонте") << false;
    QTest::newRow("any status, in repair earlier") << true << QStringLiteral("В ремонте") << true;
    QTest::newRow("last status, ready last") << false << QStringLiteral("Готово") << true;
    QTest::newRow("any status, ready last") << true << QStringLiteral("Готово") << true;
}

void TestPeriodDocs::statusModes()
{
    QFETCH(bool, anyStatus);
    QFETCH(QString, chosen);
    QFETCH(bool, listed);
    DocsFixture f;
    inMay();
    PeriodData d{f};
    const int repair = d.repair(1);
    d.work(repair, f.userKey, 900);
    f.addStatusRow(repair, f.status(QStringLiteral("В ремонте")), at(2));
    f.addStatusRow(repair, f.status(QStringLiteral("Готово")), at(5));
    CurrentUserRights->SetPrm(ReportRights::PerformersAndRepairs, true);
    PrnChoices().rgRpt = PrnItem::PerformersAndRepairs;
    PrnChoices().rbRpt18_AnySts = anyStatus;
    // The picks are queued in the order PrintRpt19 asks for them: the masters first, then the
    // status.
    f.pickNext({QStringLiteral("Петров")});
    f.pickNext({chosen});
    f.rdm->PrintRpt19();
    QCOMPARE(f.previews(), 1);
    // Worked: with "В ремонте" chosen and anyStatus false, the last status is "Готово", so
    // Петров's block is absent.
    QCOMPARE(f.lastText().contains(QStringLiteral("Исполнитель: Петров")), listed);
}

void TestPeriodDocs::clientPattern_data()
{
    // A name typed as is matches only that exact name. "%Иван%" also matches the lower-case
    // "иванов". An empty phone pattern lists every client, and "%77" matches only the phone 277.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byPhone");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("a name as typed") << QStringLiteral("Иван") << false << QStringList{"Иван"};
    QTest::newRow("a part of a name, any case") << QStringLiteral("%Иван%") << false << QStringList{"Иван", "Иванов", "иванов"};
    QTest::newRow("a phone, empty: every client") << QString() << true << QStringList{"Иван", "Иванов", "иванов", "Петрова"};
    QTest::newRow("a part of a phone") << QStringLiteral("%77") << true << QStringList{"Иванов"};
}

void TestPeriodDocs::clientPattern()
{
    QFETCH(QString, typed);
    QFETCH(bool, byPhone);
    QFETCH(QStringList, listed);
    DocsFixture f;
    inMay();
    PeriodData d{f};
    const QStringList clients{"Иван", "Иванов", "иванов", "Петрова"};
    const QStringList phones{"111", "277", "333", "444"};
    for (int i = 0; i < clients.size(); ++i) {
        // Client i gets phone i, a repair on day 3+i and the device name Модель-i, so the test can
        // trace each line of the report back to its client.
        const int repair = d.repair(3 + i, f.addClient(clients.at(i), phones.at(i)));
        f.setRepair(repair, {{QStringLiteral("LSts"), 1}, {QStringLiteral("DvcNm"), QStringLiteral("Модель-%1").arg(i)}});
    }
    PrnChoices().rgRpt = PrnItem::ByClient;
    PrnChoices().edClnt = typed;
    PrnChoices().rbClntTel = byPhone;
    // Only "Принят" is picked; every repair carries it as the first status set by repair().
    f.pickNext({QStringLiteral("Принят")});
    f.rdm->PrintRpt15();
    QCOMPARE(f.previews(), 1);
    QStringList found;
    // found keeps the order of clients, so the compare also checks that listed is in that order.
    for (int i = 0; i < clients.size(); ++i)
        if (f.lastText().contains(QStringLiteral("Модель-%1").arg(i)))
            found << clients.at(i);
    QCOMPARE(found, listed);
}

void TestPeriodDocs::warrantyRepairMarked_data()
{
    QTest::addColumn<int>("warranty");
    QTest::addColumn<QString>("shown");
    QTest::newRow("warranty repair") << 1 << "Да";
    QTest::newRow("paid repair") << 0 << "Нет";
}

// "20. По ремонтам и устройствам" tells a warranty repair by its flag.
void TestPeriodDocs::warrantyRepairMarked()
{
    QFETCH(int, warranty);
    QFETCH(QString, shown);
    DocsFixture f;
    inMay();
    PeriodData d{f};
    const int repair = d.repair(10);
    // The serial SN-777 is what the assertion below looks for next to the warranty mark.
    f.setRepair(repair, {{QStringLiteral("N"), QStringLiteral("R-20")},
                         {QStringLiteral("SN"), QStringLiteral("SN-777")},
                         {QStringLiteral("WrntRpr"), warranty}});
    // Links a document of the main store to the repair, with one row of the goods "Шлейф".
    f.addRow(f.addDocument(QVariant(), f.mainSth, repair), f.addGoods(QStringLiteral("Шлейф")), 1, 100);
    PrintFromDialog(PrnItem::RepairsAndDevices);
    // No picks are queued for this item, and an empty prompt list shows nothing was asked.
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // The serial and the mark are adjacent cells, joined by " | " in the text: a flag of 1 gives
    // "Да" and 0 gives "Нет".
    QVERIFY2(text.contains(QStringLiteral("SN-777 | ") + shown), qPrintable(text));
}

QTEST_MAIN(TestPeriodDocs)
#include "tst_perioddocs.moc"
