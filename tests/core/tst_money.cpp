// Money rows on a real database: the defaults of a new row (the user's own purposes or the
// program-wide ones), the stored form of a user's five purposes, the delete question, the
// guard of a purpose still named by the defaults, the journal's texts, the act of completed
// work opened by a payment that settles a repair, the rights that depend on the repair's
// state, and the shop's rows and basket.
#include "warehousefixture.h"

#include "core/dfltdestpay.h"
#include "core/dm/bridges.h"
#include "core/frm_dm_money_rs.h"
#include "core/statuscodes.h"

#include <QtEndian>
#include <cstring>

namespace {

const QDateTime Now(QDate(2025, 6, 2), QTime(9, 30, 15));

// The report module as the rules see it: what it was asked to print, with how many copies.
class Reports : public IReportBridge {
public:
    // Records the asked key with the copy count in effect at that moment, so a test can tell
    // whether the rules set the act's count before printing; fullPaymentOpensTheAct expects every
    // print at 3.
    void PrintRpt2(const QVariant& key) override { printed << qMakePair(key.toInt(), copies); }
    // Differs from the initial copies of 1, so a print made without SetDefaultCopies(ActCopies())
    // shows up as 1 in printed.
    int ActCopies() const override { return 3; }
    void SetDefaultCopies(int value) override { copies = value; }
    // One pair per print request, in call order; its size after each payment is the act count that
    // fullPaymentOpensTheAct compares.
    QList<QPair<int, int>> printed;
    int copies = 1;
};

// Holds the bridge for its own lifetime and clears it on destruction, so no later test prints into
// a Reports object that is gone; declared after that object, it is destroyed first.
class ReportsInstalled {
public:
    explicit ReportsInstalled(IReportBridge* bridge) { SetReportBridge(bridge); }
    ~ReportsInstalled() { SetReportBridge(nullptr); }
};

// 80 bytes of five records with the given type codes and 32-bit values.
QByteArray storedDefaults(const QList<quint16>& types, const QList<qint64>& values)
{
    // Starts from DfltDestPayStore::Size zero bytes, so records not given stay zeroed and a short
    // list still yields the full stored size.
    QByteArray bytes(DfltDestPayStore::Size, '\0');
    // Each record is 16 bytes: the little-endian type code at offset 0, bytes 2 to 7 left zero,
    // the value at offset 8; the second record (i = 1) has its type at byte 16 and its value at
    // byte 24.
    for (int i = 0; i < types.size(); ++i) {
        qToLittleEndian<quint16>(types.at(i), bytes.data() + i * 16);
        // values.value(i) yields 0 when values is shorter than types; the whole 64 bits are
        // written little-endian, so a 32-bit reader at the same offset sees the low half.
        qToLittleEndian<qint64>(values.value(i), bytes.data() + i * 16 + 8);
    }
    return bytes;
}

// WarehouseFixture with the clock fixed at Now and three payment purposes; the settings text
// passes through, and tests use it to set the program-wide [DfltDestPay] keys.
class MoneyFixture : public WarehouseFixture {
public:
    explicit MoneyFixture(const QString& settings = QString()) : WarehouseFixture(settings)
    {
        // Set before anything is stored, so every default date taken from the clock compares
        // exactly against Now.
        SetCurrentDateTimeForTests(Now);
        // Tests refer to these purposes by index: 0 is "Запчасти", 1 "Работы", 2 "Прочее"; their
        // keys follow insert order on a fresh table.
        purposes << addPurpose(QStringLiteral("Запчасти")) << addPurpose(QStringLiteral("Работы"))
                 << addPurpose(QStringLiteral("Прочее"));
    }
    // Clears the clock back to a null date so nothing after this fixture inherits the fixed time.
    ~MoneyFixture() { SetCurrentDateTimeForTests(QDateTime()); }

    int addPurpose(const QString& name)
    {
        const int key = insert(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES (:pNm)"), {{QStringLiteral("pNm"), name}});
        // The open book is refreshed because the row went in through SQL; Locate in
        // purposeInDefaultsIsKept and lookups such as luDestPayNm read from it.
        dm->tbDestPay.Refresh();
        return key;
    }
    // Writes raw bytes, or NULL, straight into the current user's DfltDestPay, bypassing
    // SaveDfltDestPay, so tests can store wrong sizes and refused types; tbUsr is refreshed so the
    // data module reads the new value.
    void setUserDefaults(const QVariant& bytes)
    {
        db::Statement st(dm->DB, QStringLiteral("UPDATE Usr SET DfltDestPay = :pB WHERE UsrID = :pID"));
        st.bind(QStringLiteral("pB"), bytes);
        st.bind(QStringLiteral("pID"), userKey);
        st.execute();
        dm->tbUsr.Refresh();
    }
    int addMoney(double amount, const QVariant& repair, const QVariant& document = QVariant(),
                 const QVariant& client = QVariant())
    {
        // A cash row dated before Now; repair, document and client may each be a null QVariant and
        // are stored as NULL. Returns the new key.
        return insert(
            QStringLiteral(
                "INSERT INTO Csh (Dt, Amt, Dvc, TMCDoc, Clnt) VALUES ('2025-05-20 10:00:00', :pAmt, :pDvc, :pDoc, :pCl)"),
            {{QStringLiteral("pAmt"), amount},
             {QStringLiteral("pDvc"), repair},
             {QStringLiteral("pDoc"), document},
             {QStringLiteral("pCl"), client}});
    }
    int addClient(const QString& name)
    {
        // BLst is stored as 0 and tbClnt refreshed so the client's name can be read through the
        // book.
        const int key = insert(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES (:pNm, 0)"), {{QStringLiteral("pNm"), name}});
        dm->tbClnt.Refresh();
        return key;
    }
    // A saved repair with its number and client, current in the list.
    int repairOf(const QString& number, const QVariant& client = QVariant())
    {
        // newRepair gives the saved repair; its number and client are then set by SQL.
        const int key = newRepair();
        db::Statement st(dm->DB, QStringLiteral("UPDATE Dvc SET N = :pN, Clnt = :pCl WHERE DvcID = :pID"));
        st.bind(QStringLiteral("pN"), number);
        st.bind(QStringLiteral("pCl"), client);
        st.bind(QStringLiteral("pID"), key);
        st.execute();
        // Refresh picks up the SQL update, and Locate makes the repair current, so views following
        // qrDvc, such as qrDvcCsh, take its key for new rows.
        dm->qrDvc.Refresh();
        dm->qrDvc.Locate(QStringLiteral("DvcID"), key);
        return key;
    }
    // A work of the amount on the repair and a write-off to it of one item at goodsPrice.
    void repairWorth(int repair, double worksPrice, double goodsPrice)
    {
        const int work = addWork(QStringLiteral("Замена экрана"));
        // One unit of work at worksPrice with no discount and flags 1; with repairWorth(repair,
        // 1000, 500) the repair is worth 1000 + 500 = 1500, the amount that the full-payment tests
        // settle or fall short of.
        insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Qnt, Prc, Dsc, Flgs) VALUES (:pDvc, :pWrk, 1, :pPrc, 0, 1)"),
               {{QStringLiteral("pDvc"), repair}, {QStringLiteral("pWrk"), work}, {QStringLiteral("pPrc"), worksPrice}});
        const int goods = addGoods(QStringLiteral("Экран"));
        // A warehouse document tied to the repair, carrying one item at goodsPrice.
        addRow(addDocument(QVariant(), mainSth, repair), goods, 1, goodsPrice);
    }

    QList<int> purposes;
};

}  // namespace

// Each slot that needs a database builds its own MoneyFixture, so no rows or settings pass from
// one test to the next.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // ---- the stored form of a user's defaults (no database)

    void storedFormRoundTrip()
    {
        MoneyFixture f;
        // Only two purposes are set; the stored types {1, 3, 1, 1, 3} below show ddpDvcWrk lands
        // in the second record and ddpOther in the fifth, the unset ones as type 1.
        TDfltDestPayRec rec;
        rec[ddpDvcWrk] = f.purposes.at(0);
        rec[ddpOther] = f.purposes.at(2);
        TDataSet& users = f.dm->tbUsr;
        QVERIFY(users.Locate(QStringLiteral("UsrID"), f.userKey));
        // SaveDfltDestPay writes into the field of the row being edited; Post stores it.
        users.Edit();
        f.dm->SaveDfltDestPay(rec, users.FieldByName(QStringLiteral("DfltDestPay")));
        users.Post();

        // Read back by SQL, not through the dataset, so the bytes as stored are checked.
        const QByteArray bytes =
            f.scalar("SELECT DfltDestPay FROM Usr WHERE UsrID = :pKey", {{QStringLiteral("pKey"), f.userKey}}).toByteArray();
        // Five records of 16 bytes each.
        QCOMPARE(bytes.size(), 80);
        const quint16 types[] = {1, 3, 1, 1, 3};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + i * 16), types[i]);
            // The six bytes between the type code and the value must be zero in every record.
            QCOMPARE(QByteArray(bytes.constData() + i * 16 + 2, 6), QByteArray(6, '\0'));
        }
        // The second record's value sits at 16 + 8 = 24, the fifth's at 64 + 8 = 72, both read as
        // 32-bit little-endian keys.
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 16 + 8), f.purposes.at(0));
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 64 + 8), f.purposes.at(2));

        QVERIFY(f.dm->GetUsrDfltDestPay(f.userKey) == rec);
        // A purpose deleted since reads as Null.
        f.exec("DELETE FROM DestPay WHERE DestPayNm = 'Прочее'");
        const TDfltDestPayRec loaded = f.dm->GetUsrDfltDestPay(f.userKey);
        QCOMPARE(loaded[ddpDvcWrk].toInt(), f.purposes.at(0));
        QVERIFY(IsNullValue(loaded[ddpOther]));
    }

    void storedValuesRead_data()
    {
        // Each row is one record: its type code, the raw 64-bit value and the value expected from
        // DecodeValue; a null QVariant expects a Null result.
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty") << 0 << qint64(5) << QVariant();
        QTest::newRow("null") << 1 << qint64(5) << QVariant();
        // 0xFFFB read as a signed 16-bit number is -5.
        QTest::newRow("16-bit") << 2 << qint64(0xFFFB) << QVariant(qint64(-5));
        QTest::newRow("32-bit") << 3 << qint64(7) << QVariant(qint64(7));
        QTest::newRow("byte") << 17 << qint64(200) << QVariant(qint64(200));
        QTest::newRow("64-bit") << 20 << qint64(1) << QVariant(qint64(1));
        // Doubles go in as their bit patterns: 7.0 is expected back as the integer 7, while 7.5
        // stays a double.
        double whole = 7.0, half = 7.5;
        qint64 wholeBits = 0, halfBits = 0;
        std::memcpy(&wholeBits, &whole, 8);
        std::memcpy(&halfBits, &half, 8);
        QTest::newRow("double, whole") << 5 << wholeBits << QVariant(qint64(7));
        QTest::newRow("double, fraction") << 5 << halfBits << QVariant(7.5);
        // 70000 is expected as 7, the stored number divided by 10000.
        QTest::newRow("currency") << 6 << qint64(70000) << QVariant(qint64(7));
        // Types that hold an address are never followed.
        QTest::newRow("object") << 9 << qint64(0x12345678) << QVariant();
        QTest::newRow("array of variants") << 0x200C << qint64(0x12345678) << QVariant();
        QTest::newRow("by reference") << 0x4003 << qint64(0x12345678) << QVariant();
    }
    void storedValuesRead()
    {
        QFETCH(int, type);
        QFETCH(qint64, raw);
        QFETCH(QVariant, value);
        // One record is built and the rest of the 80 bytes stay zero; DecodeValue reads the first
        // record from the start of the buffer, with no database.
        const QByteArray bytes = storedDefaults({quint16(type)}, {raw});
        const QVariant read = DfltDestPayStore::DecodeValue(bytes.constData());
        // A null expectation checks only that the result is null, whatever its type; any other
        // expectation also compares the value.
        QCOMPARE(IsNullValue(read), IsNullValue(value));
        if (!IsNullValue(value))
            QCOMPARE(read, value);
    }

    void storedTextIsRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("OLE text") << 8;
        QTest::newRow("ANSI text") << 0x100;
        QTest::newRow("Unicode text") << 0x102;
    }
    void storedTextIsRefused()
    {
        QFETCH(int, type);
        MoneyFixture f;
        // The text's "value" is an address of the program that wrote it: never read.
        f.setUserDefaults(storedDefaults({1, quint16(type), 1, 1, 3}, {0, qint64(0x7FFF12345678), 0, 0, f.purposes.at(0)}));
        try {
            f.dm->GetUsrDfltDestPay(f.userKey);
            // Reaching this line means GetUsrDfltDestPay returned instead of throwing.
            QFAIL("a stored text was taken");
        } catch (const EAppError& e) {
            // The refusal is an EAppError with this exact message, not an EAbort.
            QCOMPARE(e.message(), QStringLiteral("DfltDestPay_Check: Unsupported variant type"));
        }
    }

    // ---- a new money row

    void newRowTakesTheUsersOtherPurpose_data()
    {
        // stored picks the size of the user's own defaults ("80", "79", "81" or "" for NULL), and
        // purpose is the expected index: the user's own "other" (index 1) only for 80 bytes of a
        // user named in Usr, the program-wide one (index 2) in every other row.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("purpose");  // index into the fixture's purposes
        QTest::newRow("own defaults") << "80"
                                      << "Петров" << 1;
        QTest::newRow("79 bytes") << "79"
                                  << "Петров" << 2;
        QTest::newRow("81 bytes") << "81"
                                  << "Петров" << 2;
        QTest::newRow("none stored") << ""
                                     << "Петров" << 2;
        QTest::newRow("unknown user") << "80"
                                      << "Никто" << 2;
    }
    void newRowTakesTheUsersOtherPurpose()
    {
        QFETCH(QString, stored);
        QFETCH(QString, user);
        QFETCH(int, purpose);
        // The program-wide "other" purpose is the third one (the settings name it by key 3).
        MoneyFixture f(QStringLiteral("[DfltDestPay]\nOther=3\n"));
        // Confirms that the settings' key 3 is the purpose at index 2, on which the expected
        // indexes rely.
        QCOMPARE(f.purposes.at(2), 3);
        // The user's own defaults: four null records and a fifth naming "Работы".
        QByteArray own = storedDefaults({1, 1, 1, 1, 3}, {0, 0, 0, 0, f.purposes.at(1)});
        // One byte removed or added gives the 79- and 81-byte cases, both expected to fall back to
        // the program-wide purpose.
        if (stored == QLatin1String("79"))
            own.chop(1);
        else if (stored == QLatin1String("81"))
            own.append('\0');
        f.setUserDefaults(stored.isEmpty() ? QVariant() : QVariant(own));
        // "Никто" is no user row of the fixture, so that row expects the program-wide purpose even
        // with 80 stored bytes.
        CurrentUserName = user;
        const int repair = f.repairOf(QStringLiteral("R1"));

        TDataSet& money = f.dm->qrDvcCsh;
        money.Open();
        // Append fills the defaults: date Now, the current repair from repairOf, no document, no
        // client, and the chosen purpose.
        money.Append();
        QCOMPARE(money.FieldByName(QStringLiteral("Dt")).AsDateTime(), Now);
        QCOMPARE(money.FieldByName(QStringLiteral("Dvc")).AsInteger(), repair);
        QVERIFY(money.FieldByName(QStringLiteral("TMCDoc")).IsNull());
        QVERIFY(money.FieldByName(QStringLiteral("Clnt")).IsNull());
        QCOMPARE(money.FieldByName(QStringLiteral("DestPay")).AsInteger(), f.purposes.at(purpose));
        money.FieldByName(QStringLiteral("Amt")).SetValue(100);
        money.Post();
        // After Post the stored row carries the current user's name and the same purpose that
        // Append showed.
        QCOMPARE(f.scalar("SELECT _Usr FROM Csh").toString(), user);
        QCOMPARE(f.scalar("SELECT DestPay FROM Csh").toInt(), f.purposes.at(purpose));
    }

    void journalRowClearsItsReferences()
    {
        // With Other=2 a journal row defaults to key 2, "Работы".
        MoneyFixture f(QStringLiteral("[DfltDestPay]\nOther=2\n"));
        TDataSet& journal = f.dm->qrCshAll;
        journal.Open();
        journal.Append();
        // A journal row belongs to no repair and no document, whatever rows are current elsewhere.
        QVERIFY(journal.FieldByName(QStringLiteral("Dvc")).IsNull());
        QVERIFY(journal.FieldByName(QStringLiteral("TMCDoc")).IsNull());
        QCOMPARE(journal.FieldByName(QStringLiteral("DestPay")).AsInteger(), 2);
        // A negative amount is an expense: clcOpr becomes "Расход" once the row is re-read.
        journal.FieldByName(QStringLiteral("Amt")).SetValue(-250);
        journal.Post();
        // The key is read back and the row re-read with its texts.
        QCOMPARE(journal.FieldByName(QStringLiteral("CshID")).AsInteger(), f.scalar("SELECT CshID FROM Csh").toInt());
        QCOMPARE(journal.FieldByName(QStringLiteral("clcOpr")).AsString(), QStringLiteral("Расход"));
        QCOMPARE(journal.FieldByName(QStringLiteral("luDestPayNm")).AsString(), QStringLiteral("Работы"));
    }

    void journalsShowTheirFirstRowsWithoutReadingTheYears()
    {
        // Years of money and of warehouse documents: the cash page and the warehouse page show
        // their newest rows, read first, and a row stored takes its place among them.
        MoneyFixture f(QStringLiteral("[DfltDestPay]\nOther=2\n"));
        // Numbers 1 to 600, one money row and one warehouse document each.
        const QString years = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) ");
        // The first of a month of the years, in a form both engines know.
        const QString month = QStringLiteral("DateValue((2015 + i % 9) || '-' || [Right]('0' || (1 + i % 12), 2) || '-01')");
        f.exec(qPrintable(
            years +
            QStringLiteral("INSERT INTO Csh (Dt, Amt, DestPay) SELECT %1, i, %2 FROM n").arg(month).arg(f.purposes.at(0))));
        f.exec(qPrintable(
            years + QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) SELECT %1, 'N' || i, %2 FROM n").arg(month).arg(f.mainSth)));
        // Each list, once open, shows its newest row first and has loaded only part of the 600
        // rows.
        for (TDataSet* list : {static_cast<TDataSet*>(&f.dm->qrCshAll), static_cast<TDataSet*>(&f.dm->qrTMCDocLst)}) {
            list->Open();
            QVERIFY2(!list->AllRowsLoaded(), qPrintable(list->Name));
            QVERIFY(list->RowsLoaded() < 600);
            QCOMPARE(list->FieldByName(QStringLiteral("Dt")).AsDateTime().date(), QDate(2023, 12, 1));
        }
        TDataSet& journal = f.dm->qrCshAll;
        journal.Append();
        journal.FieldByName(QStringLiteral("Amt")).SetValue(5);
        journal.Post();
        // Dated Now, the new row is newer than 2023-12-01, so it takes the first place.
        QCOMPARE(journal.RecNo(), 1);  // now: before every row of the years
        QCOMPARE(journal.FieldByName(QStringLiteral("Dt")).AsDateTime(), Now);
        // Last loads the rest: 600 rows of the years plus the new one make 601, the last dated
        // 2015-01-01.
        journal.Last();
        QCOMPARE(journal.RecordCount(), 601);
        QCOMPARE(journal.FieldByName(QStringLiteral("Dt")).AsDateTime().date(), QDate(2015, 1, 1));
    }

    void documentRowNeedsASavedDocument()
    {
        MoneyFixture f;
        TDataSet& docs = f.dm->qrTMCDocLst;
        docs.Open();
        // The document list is left in insert state, an unsaved document, before a money row of it
        // is asked for.
        docs.Append();
        f.dm->qrTMCDoc_Csh.Open();
        // Answering No to the save question aborts the money row with EAbort.
        f.answer = mrNo;
        f.prompts.clear();
        try {
            f.dm->qrTMCDoc_Csh.Append();
            QFAIL("a money row of an unsaved document was added");
        } catch (const EAbort&) {}
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                      "Прежде чем добавлять позиции необходимо сохранить документ.\n\r Выполнить сохранение?")});
        // Refusing the save also cancels the new document: the list is back in browse and nothing
        // is stored.
        QCOMPARE(docs.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 0);

        // Saved first when the user agrees: the row belongs to the document, no repair, no client.
        f.answer = mrYes;
        // With Yes the new document is posted first, so the money row gets its key.
        docs.Append();
        f.dm->qrTMCDoc_Csh.Append();
        QCOMPARE(docs.State(), dsBrowse);
        const int doc = docs.FieldByName(QStringLiteral("TMCDocID")).AsInteger();
        QCOMPARE(f.dm->qrTMCDoc_Csh.FieldByName(QStringLiteral("TMCDoc")).AsInteger(), doc);
        QVERIFY(f.dm->qrTMCDoc_Csh.FieldByName(QStringLiteral("Dvc")).IsNull());
        f.dm->qrTMCDoc_Csh.FieldByName(QStringLiteral("Amt")).SetValue(-3000);
        // Totals are opened before the Post; the check then reads the posted -3000 formatted as
        // "-3,000.00₽".
        f.dm->qrTMCDoc_Ttl.Open();
        f.dm->qrTMCDoc_Csh.Post();
        QCOMPARE(WarehouseFixture::money(f.dm->qrTMCDoc_Ttl.FieldByName(QStringLiteral("CshAm"))),
                 QStringLiteral("-3,000.00₽"));
    }

    // ---- deleting

    void deletingAsksWithTheAmount_data()
    {
        // view names the dataset that deletes; answer is the reply to the question; left is the
        // expected count of money rows afterwards.
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("repair, no") << "qrDvcCsh" << int(mrNo) << 1;
        QTest::newRow("repair, yes") << "qrDvcCsh" << int(mrYes) << 0;
        QTest::newRow("document, no") << "qrTMCDoc_Csh" << int(mrNo) << 1;
        QTest::newRow("journal, no") << "qrCshAll" << int(mrNo) << 1;
        QTest::newRow("journal, yes") << "qrCshAll" << int(mrYes) << 0;
    }
    void deletingAsksWithTheAmount()
    {
        QFETCH(QString, view);
        QFETCH(int, answer);
        QFETCH(int, left);
        MoneyFixture f;
        const int repair = f.repairOf(QStringLiteral("R1"));
        const int doc = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("D1"));
        // The row hangs on the document for the document view, and on the repair for the repair
        // and journal views.
        f.addMoney(1500.50, view == QLatin1String("qrTMCDoc_Csh") ? QVariant() : QVariant(repair),
                   view == QLatin1String("qrTMCDoc_Csh") ? QVariant(doc) : QVariant());
        TDataSet* ds = view == QLatin1String("qrDvcCsh")   ? static_cast<TDataSet*>(&f.dm->qrDvcCsh)
                       : view == QLatin1String("qrCshAll") ? static_cast<TDataSet*>(&f.dm->qrCshAll)
                                                           : static_cast<TDataSet*>(&f.dm->qrTMCDoc_Csh);
        // The document's money follows the current document, so that document must be current
        // first.
        if (ds == &f.dm->qrTMCDoc_Csh) {
            f.dm->qrTMCDocLst.Open();
            QVERIFY(f.dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), doc));
        }
        ds->Open();
        QCOMPARE(ds->RecordCount(), 1);
        f.prompts.clear();
        // A No makes Delete throw EAbort, caught here; the row count then shows whether anything
        // was deleted.
        f.answer = TModalResult(answer);
        try {
            ds->Delete();
        } catch (const EAbort&) {}
        // The question shows the amount 1500.50 as "1500.5₽" and offers Yes and No.
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <1500.5₽>?")});
        QCOMPARE(f.prompts.first().buttons, mbYesNo);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Csh").toInt(), left);
    }

    void purposeInDefaultsIsKept_data()
    {
        // purpose is an index into the fixture's purposes; kept says whether deleting it must be
        // refused.
        QTest::addColumn<int>("purpose");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a user's works purpose") << 0 << true;
        QTest::newRow("the program-wide other") << 2 << true;
        QTest::newRow("named by no defaults") << 1 << false;
    }
    void purposeInDefaultsIsKept()
    {
        QFETCH(int, purpose);
        QFETCH(bool, kept);
        MoneyFixture f(QStringLiteral("[DfltDestPay]\nOther=3\n"));
        // A second user with wrong-sized defaults counts with the program-wide ones.
        f.exec("INSERT INTO Usr (UsrNm, Enabled, FltrOn, DfltDestPay) VALUES ('Сидоров', 1, 0, X'0102')");
        // The current user's second record names purpose 0, the only place it is used; purpose 2
        // is named by Other=3, purpose 1 by nothing.
        f.setUserDefaults(storedDefaults({1, 3, 1, 1, 1}, {0, f.purposes.at(0), 0, 0, 0}));
        TDataSet& book = f.dm->tbDestPay;
        QVERIFY(book.Locate(QStringLiteral("DestPayID"), f.purposes.at(purpose)));
        try {
            // A purpose in use must be refused with an EAppError carrying the message; a silent
            // EAbort fails the test.
            book.Delete();
            QVERIFY(!kept);
        } catch (const EAbort&) {
            QFAIL("aborted silently");
        } catch (const EAppError& e) {
            QVERIFY(kept);
            QCOMPARE(e.message(), QStringLiteral("Назначение платежа используется в настройках по умолчанию."));
        }
        // The row count confirms the outcome: 1 when the delete was refused, 0 when it went
        // through.
        QCOMPARE(f.count("SELECT Count(*) FROM DestPay WHERE DestPayID = :pKey", f.purposes.at(purpose)), kept ? 1 : 0);
    }

    // ---- texts

    void operationText_data()
    {
        // The sign of the amount chooses the text: "Приход" above 0, "Расход" below, empty for 0
        // or NULL.
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("income") << QVariant(10.5) << "Приход";
        QTest::newRow("expense") << QVariant(-0.01) << "Расход";
        QTest::newRow("zero") << QVariant(0) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void operationText()
    {
        QFETCH(QVariant, amount);
        QFETCH(QString, text);
        MoneyFixture f;
        const int repair = f.repairOf(QStringLiteral("R1"));
        // The row goes in by SQL with the amount as given, including NULL, and is read through the
        // repair's money view.
        f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2025-05-20 10:00:00', :pAmt, :pDvc)"),
                 {{QStringLiteral("pAmt"), amount}, {QStringLiteral("pDvc"), repair}});
        f.dm->qrDvcCsh.Open();
        QCOMPARE(f.dm->qrDvcCsh.FieldByName(QStringLiteral("clcOpr")).AsString(), text);
        // clcLog stays empty for each of these rows.
        QCOMPARE(f.dm->qrDvcCsh.FieldByName(QStringLiteral("clcLog")).AsString(), QString());
    }

    void journalTexts_data()
    {
        // Each row picks what the money row points to (repair R1, a plain document D1, or D2 tied
        // to repair R2, and its own client) and the expected clcClntFrom, client name and number;
        // "?" is expected where a repair and another source are both given.
        QTest::addColumn<bool>("repair");
        QTest::addColumn<QString>("document");  // "", "plain", "of a repair"
        QTest::addColumn<bool>("ownClient");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("number");
        QTest::newRow("repair") << true << "" << false << 1 << "Андреев"
                                << "R1";
        QTest::newRow("repair with its own client") << true << "" << true << 5 << "?"
                                                    << "R1";
        QTest::newRow("document") << false << "plain" << false << 2 << "Борисов"
                                  << "D1";
        QTest::newRow("document of a repair") << false << "of a repair" << false << 8 << "Васильев"
                                              << "D2";
        QTest::newRow("own client") << false << "" << true << 4 << "Григорьев"
                                    << "";
        QTest::newRow("nothing") << false << "" << false << 0 << ""
                                 << "";
        QTest::newRow("repair and document") << true << "plain" << false << 3 << "?"
                                             << "R1";
    }
    void journalTexts()
    {
        QFETCH(bool, repair);
        QFETCH(QString, document);
        QFETCH(bool, ownClient);
        QFETCH(int, from);
        QFETCH(QString, client);
        QFETCH(QString, number);
        MoneyFixture f;
        const int r1 = f.repairOf(QStringLiteral("R1"), f.addClient(QStringLiteral("Андреев")));
        const int r2 = f.repairOf(QStringLiteral("R2"), f.addClient(QStringLiteral("Васильев")));
        const int d1 = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("D1"));
        const int borisov = f.addClient(QStringLiteral("Борисов"));
        // The update runs while D1 is the only document, so only D1 gets Борисов; D2 is added
        // after.
        f.exec(qPrintable(QStringLiteral("UPDATE TMCDoc SET Clnt = %1").arg(borisov)));
        const int d2 = f.addDocument(QVariant(), f.mainSth, r2, QStringLiteral("D2"));
        const int own = f.addClient(QStringLiteral("Григорьев"));
        // "plain" picks D1, an empty text no document, anything else D2.
        const QVariant doc = document == QLatin1String("plain") ? QVariant(d1) : document.isEmpty() ? QVariant() : QVariant(d2);
        const int row = f.addMoney(100, repair ? QVariant(r1) : QVariant(), doc, ownClient ? QVariant(own) : QVariant());

        TDataSet& journal = f.dm->qrCshAll;
        journal.Open();
        QVERIFY(journal.Locate(QStringLiteral("CshID"), row));
        // Read through the journal: the number comes from the repair when one is given, from the
        // document otherwise.
        QCOMPARE(journal.FieldByName(QStringLiteral("clcClntFrom")).AsInteger(), from);
        QCOMPARE(journal.FieldByName(QStringLiteral("clcClnt")).AsString(), client);
        QCOMPARE(journal.FieldByName(QStringLiteral("clcDocN")).AsString(), number);
    }

    // ---- the act on full payment

    void fullPaymentOpensTheAct_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<QList<double>>("payments");
        // The repair is worth 1500. "in two payments": 1000 leaves 500 due, 500 settles it and one
        // act prints. "settled again": 1500 settles (1 act), +100 overpays (still 1), -100 brings
        // the balance back to 0 (2 acts).
        QTest::addColumn<QList<int>>("acts");  // the act count after each payment
        QTest::newRow("part of it") << true << QList<double>{1400} << QList<int>{0};
        QTest::newRow("in two payments") << true << QList<double>{1000, 500} << QList<int>{0, 1};
        QTest::newRow("settled again") << true << QList<double>{1500, 100, -100} << QList<int>{1, 1, 2};
        QTest::newRow("without the right") << false << QList<double>{1500} << QList<int>{0};
    }
    void fullPaymentOpensTheAct()
    {
        QFETCH(bool, right);
        QFETCH(QList<double>, payments);
        QFETCH(QList<int>, acts);
        MoneyFixture f;
        Reports reports;
        const ReportsInstalled installed(&reports);
        // Without the right, even a settling payment prints nothing.
        CurrentUserRights->SetPrm(Rights::ActOnFullPayment, right);
        const int repair = f.repairOf(QStringLiteral("R1"));
        f.repairWorth(repair, 1000, 500);
        // The repair's totals are opened first; fullPaymentRight shows the right is never granted
        // while they are closed.
        f.dm->qrDvc_Ttl.Open();
        TDataSet& money = f.dm->qrDvcCsh;
        money.Open();
        for (int i = 0; i < payments.size(); ++i) {
            money.Append();
            money.FieldByName(QStringLiteral("Amt")).SetValue(payments.at(i));
            money.Post();
            // Checked after each Post, so the act must come from the payment that settles, not a
            // later one.
            QCOMPARE(reports.printed.size(), acts.at(i));
        }
        // Every act is for this repair, printed with the 3 copies that ActCopies returns.
        for (const auto& [key, copies] : reports.printed) {
            QCOMPARE(key, repair);
            QCOMPARE(copies, 3);
        }
    }

    // ---- rights that depend on the repair

    void rightsOfTheRepair_data()
    {
        // right and held set the user's right; status is the repair's last status; page is where
        // the edit happens; granted is the expected answer.
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("granted");
        const int card = int(TRepairPage::Card), store = int(TRepairPage::Warehouse), other = int(TRepairPage::Other);
        // Right 40 held denies the card and the warehouse document of an issued repair, grants the
        // same on a repair with status 5 and on the other page; right 39 grants on an issued
        // repair and denies on status 5; right 12 is denied here.
        QTest::newRow("40 card, issued") << 40 << true << StatusIssued << card << false;
        QTest::newRow("40 card, issued, right not held") << 40 << false << StatusIssued << card << true;
        QTest::newRow("40 card, ready") << 40 << true << 5 << card << true;
        QTest::newRow("40 document of an issued repair") << 40 << true << StatusIssued << store << false;
        QTest::newRow("40 document of a ready repair") << 40 << true << 5 << store << true;
        QTest::newRow("40 other page") << 40 << true << StatusIssued << other << true;
        QTest::newRow("39 issued") << 39 << true << StatusIssued << other << true;
        QTest::newRow("39 ready") << 39 << true << 5 << other << false;
        QTest::newRow("another right") << 12 << true << StatusIssued << card << false;
    }
    void rightsOfTheRepair()
    {
        QFETCH(int, right);
        QFETCH(bool, held);
        QFETCH(int, status);
        QFETCH(int, page);
        QFETCH(bool, granted);
        MoneyFixture f;
        CurrentUserRights->SetPrm(right, held);
        const int repair = f.repairOf(QStringLiteral("R1"));
        // The update changes every repair, and this fixture has only the one just made.
        f.exec(qPrintable(QStringLiteral("UPDATE Dvc SET LSts = %1").arg(status)));
        // Refreshed and located again so the current row carries the new status.
        f.dm->qrDvc.Refresh();
        QVERIFY(f.dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        // A document tied to the repair, opened through the lists so the warehouse page has a
        // current document to check.
        f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("D1"));
        f.dm->qrTMCDocLst.Open();
        f.dm->qrTMCDoc_Dvc.Open();
        QCOMPARE(f.dm->CanEditRepair(right, TRepairPage(page)), granted);
    }

    // Right 45: goods and works less the money received exactly 0, a repair with nothing too.
    void fullPaymentRight_data()
    {
        // worth adds 1000 of work and 500 of goods; paid is one payment on the repair, none when
        // 0.
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("worth");
        QTest::addColumn<double>("paid");
        QTest::addColumn<bool>("granted");
        QTest::newRow("settled") << true << true << 1500.0 << true;
        QTest::newRow("part paid") << true << true << 1400.0 << false;
        // No work, no goods and no money: 0 - 0 = 0, so the right is granted.
        QTest::newRow("nothing at all") << true << false << 0.0 << true;
        QTest::newRow("settled, right not held") << false << true << 1500.0 << false;
    }
    void fullPaymentRight()
    {
        QFETCH(bool, held);
        QFETCH(bool, worth);
        QFETCH(double, paid);
        QFETCH(bool, granted);
        MoneyFixture f;
        CurrentUserRights->SetPrm(Rights::ActOnFullPayment, held);
        const int repair = f.repairOf(QStringLiteral("R1"));
        if (worth)
            f.repairWorth(repair, 1000, 500);
        if (paid != 0) {
            TDataSet& money = f.dm->qrDvcCsh;
            money.Open();
            money.Append();
            money.FieldByName(QStringLiteral("Amt")).SetValue(paid);
            money.Post();
        }
        // Before the totals are open, the answer is No whatever the balance.
        QVERIFY(!f.dm->CanEditRepair(Rights::ActOnFullPayment, TRepairPage::Other));  // totals not open
        f.dm->qrDvc_Ttl.Open();
        QCOMPARE(f.dm->CanEditRepair(Rights::ActOnFullPayment, TRepairPage::Other), granted);
    }

    void documentWithoutRepairIsEditable()
    {
        MoneyFixture f;
        // The right is held, yet the document of no repair stays editable on the warehouse page:
        // there is no repair to be issued.
        CurrentUserRights->SetPrm(Rights::NoEditOfIssuedRepair, true);
        f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("D1"));
        f.dm->qrTMCDocLst.Open();
        f.dm->qrTMCDoc_Dvc.Open();
        QVERIFY(f.dm->CanEditRepair(Rights::NoEditOfIssuedRepair, TRepairPage::Warehouse));
    }

    // ---- the shop

    void basketAmount_data()
    {
        // clcAmnt is quantity times price at two decimals: 3 × 12.5 = 37.50, 1.5 × 0.34 = 0.51,
        // and a NULL price counts as 0.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("amount");
        QTest::newRow("3 at 12.50") << QVariant(3.0) << QVariant(12.5) << "37.50₽";
        QTest::newRow("1.5 at 0.34") << QVariant(1.5) << QVariant(0.34) << "0.51₽";
        QTest::newRow("no price") << QVariant(2.0) << QVariant() << "0.00₽";
    }
    void basketAmount()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QString, amount);
        MoneyFixture f;
        TDataSet& basket = f.dm->bdsShopBsk;
        // The basket is active from the fixture's start, so it takes rows without being opened.
        QVERIFY(basket.Active());  // the connection opened it empty
        basket.Append();
        basket.FieldByName(QStringLiteral("TMCNm")).SetValue(QStringLiteral("Кабель"));
        basket.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
        basket.FieldByName(QStringLiteral("Prc")).SetValue(price);
        basket.FieldByName(QStringLiteral("WrntUnt")).SetValue(1);
        basket.Post();
        QCOMPARE(WarehouseFixture::money(basket.FieldByName(QStringLiteral("clcAmnt"))), amount);
        // Unit 1 has a name in the lookup, so luWrntUnt shows text.
        QVERIFY(!basket.FieldByName(QStringLiteral("luWrntUnt")).AsString().isEmpty());
    }

    // A line of no quantity is not stored: it stays as typed for the quantity to be given.
    void basketLineWithoutQuantity()
    {
        MoneyFixture f;
        TDataSet& basket = f.dm->bdsShopBsk;
        basket.Append();
        basket.FieldByName(QStringLiteral("TMCNm")).SetValue(QStringLiteral("Кабель"));
        basket.FieldByName(QStringLiteral("Prc")).SetValue(12.5);
        // Post throws EAbort for the missing quantity.
        QVERIFY_THROWS_EXCEPTION(EAbort, basket.Post());
        // The row keeps its insert state and typed values, and its amount reads as 0.00.
        QCOMPARE(basket.State(), dsInsert);
        QCOMPARE(WarehouseFixture::money(basket.FieldByName(QStringLiteral("clcAmnt"))), QStringLiteral("0.00₽"));
    }

    void saleRowsDefaults()
    {
        MoneyFixture f;
        TQuery& docs = f.dm->qrShopTMCDoc;
        // The parameter is set before Open; a new document then takes today's date at midnight,
        // not the time of Now.
        docs.ParamByName(QStringLiteral("pShopDoc")).Value = -1;
        docs.Open();
        docs.Append();
        QCOMPARE(docs.FieldByName(QStringLiteral("Dt")).AsDateTime(), QDateTime(Now.date(), QTime(0, 0)));
        docs.FieldByName(QStringLiteral("SthO")).SetValue(f.mainSth);
        docs.Post();
        // The posted document carries the current user's name.
        QCOMPARE(f.scalar("SELECT _Usr FROM TMCDoc").toString(), CurrentUserName);

        TQuery& rows = f.dm->qrShopTMCMv;
        // The rows view is bound to the document just posted.
        rows.ParamByName(QStringLiteral("pTMCDoc")).Value = docs.FieldByName(QStringLiteral("TMCDocID")).Value();
        rows.Open();
        rows.Append();
        // A new sale row defaults to flags 1, no link to a repair's work and warranty unit 1.
        QCOMPARE(rows.FieldByName(QStringLiteral("Flgs")).AsInteger(), 1);
        QVERIFY(rows.FieldByName(QStringLiteral("DvcWrk")).IsNull());
        QCOMPARE(rows.FieldByName(QStringLiteral("WrntUnt")).AsInteger(), 1);
        // Cancelled, so no row is stored.
        rows.Cancel();

        TQuery& money = f.dm->qrShopCsh;
        money.ParamByName(QStringLiteral("pShopDoc")).Value = -1;
        money.Open();
        money.Append();
        money.FieldByName(QStringLiteral("Amt")).SetValue(10);
        money.Post();
        // The money row's _Dt is the moment of storing, the fixed Now.
        QCOMPARE(f.scalar("SELECT _Dt FROM Csh").toDateTime(), Now);
    }

    void lastWarrantyOfAGoodsItem()
    {
        MoneyFixture f;
        const int goods = f.addGoods(QStringLiteral("Наушники"));
        // The lambda names these shop documents by the keys 1 and 2.
        f.exec("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-01-10 00:00:00', '1'), ('2025-03-10 00:00:00', '2')");
        // Each sale is a document from the main store, optionally tied to a shop document, with
        // one row of the goods carrying its flags and warranty.
        const auto sale = [&](const char* date, int shopDoc, int flags, int warranty, int unit) {
            const int doc = f.insert(QStringLiteral("INSERT INTO TMCDoc (Dt, SthO, ShopDoc) VALUES (:pDt, :pO, :pShop)"),
                                     {{QStringLiteral("pDt"), QString::fromLatin1(date)},
                                      {QStringLiteral("pO"), f.mainSth},
                                      {QStringLiteral("pShop"), shopDoc ? QVariant(shopDoc) : QVariant()}});
            f.insert(QStringLiteral(
                         "INSERT INTO TMCMv (TMCDoc, TMC, Qnt, Flgs, Wrnt, WrntUnt) VALUES (:pDoc, :pTMC, 1, :pF, :pW, :pU)"),
                     {{QStringLiteral("pDoc"), doc},
                      {QStringLiteral("pTMC"), goods},
                      {QStringLiteral("pF"), flags},
                      {QStringLiteral("pW"), warranty},
                      {QStringLiteral("pU"), unit}});
        };
        sale("2025-01-10 00:00:00", 1, 1, 14, 1);
        sale("2025-03-10 00:00:00", 2, 1, 6, 2);
        // Without a shop document, this later row is passed over.
        sale("2025-04-10 00:00:00", 0, 1, 99, 1);  // a write-off, not a sale
        sale("2025-05-10 00:00:00", 2, 0, 30, 1);  // a row the totals do not count
        TQuery& last = f.dm->qrShopTMCLastWrnt;
        const auto warranty = [&] {
            // Closed before the parameter is set, so Open runs the query again.
            last.Close();
            last.ParamByName(QStringLiteral("pTMCID")).Value = goods;
            last.Open();
            return QStringLiteral("%1/%2")
                .arg(last.FieldByName(QStringLiteral("Wrnt")).AsInteger())
                .arg(last.FieldByName(QStringLiteral("WrntUnt")).AsInteger());
        };
        // The latest counted sale is the March one, 6 of unit 2: the April row has no shop
        // document and the May row has flags 0.
        QCOMPARE(warranty(), QStringLiteral("6/2"));
        // With flags ignored, the May row of 30 of unit 1 becomes the latest.
        f.dm->SetIgnFlgs(true);
        QCOMPARE(warranty(), QStringLiteral("30/1"));
        f.dm->SetIgnFlgs(false);
    }

    void programWideDefaultsInTheSettings()
    {
        IniFile settings;
        // DvcWrk=0 is expected to read as Null, and SthWOff, absent, reads as Null as well.
        settings.setText(QStringLiteral("[DfltDestPay]\nDvcPrt=4\nDvcWrk=0\nSthPst=7\nOther=2\n"));
        TCfgSettings cfg;
        cfg.Load(settings);
        const TDfltDestPayRec rec = cfg.DefaultPaymentPurposes();
        QCOMPARE(rec[ddpDvcPrt].toInt(), 4);
        QVERIFY(IsNullValue(rec[ddpDvcWrk]));
        QCOMPARE(rec[ddpSthPst].toInt(), 7);
        QVERIFY(IsNullValue(rec[ddpSthWOff]));
        QCOMPARE(rec[ddpOther].toInt(), 2);
        TDfltDestPayRec changed = rec;
        changed[ddpDvcPrt] = QVariant();
        cfg.SetDefaultPaymentPurposes(changed);
        // Storing writes a Null purpose as 0: the cleared DvcPrt and the never-set SthWOff both
        // read back 0, not the fallback -1, so each key is written.
        cfg.Store(settings);
        QCOMPARE(settings.readInteger(QStringLiteral("DfltDestPay"), QStringLiteral("DvcPrt"), -1), 0);
        QCOMPARE(settings.readInteger(QStringLiteral("DfltDestPay"), QStringLiteral("SthWOff"), -1), 0);
        QCOMPARE(settings.readInteger(QStringLiteral("DfltDestPay"), QStringLiteral("Other"), -1), 2);
    }
};

QTEST_MAIN(TestMoney)
#include "tst_money.moc"
