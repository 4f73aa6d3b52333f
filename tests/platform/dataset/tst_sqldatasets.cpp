// Tables and queries on a real database file: reading with field types from the declared
// types, writing by key, update objects with the key read-back, parameters.
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "testdb.h"

#include <QtTest>

class TestSqlDataSets : public QObject {
    Q_OBJECT

private slots:
    void fieldTypesFromDeclaredTypes()
    {
        TestDb t;
        TTable tb(&t.db, "Clnt", "tbClnt");
        tb.Open();
        // Each field's type follows the column's declared type. A text column with no length gives
        // Size 0, as Nts shows.
        QCOMPARE(tb.FieldByName("ClntID").DataType(), ftInteger);
        QCOMPARE(tb.FieldByName("ClntNm").DataType(), ftString);
        QCOMPARE(tb.FieldByName("ClntNm").Size, 255);
        QCOMPARE(tb.FieldByName("Nts").Size, 0);
        QCOMPARE(tb.FieldByName("Bal").DataType(), ftCurrency);
        QCOMPARE(tb.FieldByName("Vip").DataType(), ftBoolean);
        QCOMPARE(tb.FieldByName("Dt").DataType(), ftDateTime);
        QCOMPARE(tb.FieldByName("Photo").DataType(), ftBlob);
        QCOMPARE(tb.FieldByName("Bal").AsCurrency(), Currency::fromRaw(125000));
        QVERIFY(tb.FieldByName("Vip").AsBoolean());
        QCOMPARE(tb.FieldByName("Dt").AsDateTime(), QDateTime(QDate(2025, 1, 2), QTime(10, 0)));
        tb.Last();
        QCOMPARE(tb.FieldByName("Bal").AsCurrency(), Currency::fromRaw(1000001));

        TQuery q(&t.db, "qrCnt");
        q.SetSQL("SELECT Count(*) AS Cnt, Sum(Prc) AS Am, Max(DvcNm) AS Nm FROM Dvc");
        q.Open();
        QCOMPARE(q.FieldByName("Cnt").DataType(), ftInteger);
        // The aggregate columns have no declared type: Count comes back as integer, Sum(Prc) as
        // float and Max(DvcNm) as string.
        QCOMPARE(q.FieldByName("Am").DataType(), ftFloat);
        QCOMPARE(q.FieldByName("Nm").DataType(), ftString);
        QCOMPARE(q.FieldByName("Cnt").AsInteger(), 3);
    }

    // A text column of every row read as its bytes: texts kept once for the column and texts
    // kept in their rows, Null, a row edited here; another kind of value leaves the visit.
    void rowTextsAreVisitedAsTheRowsHoldThem()
    {
        TestDb t;
        {
            db::Statement ins(t.db, "INSERT INTO Clnt (ClntNm, Nts) VALUES (:pNm, :pNts)");
            // Inserts 2500 clients whose Nts is Null on every seventh row, so the visit below
            // meets many texts and many nulls.
            for (int i = 0; i < 2500; ++i) {
                ins.bind("pNm", QStringLiteral("Клиент %1").arg(i));
                ins.bind("pNts", i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("Заметка ё %1").arg(i % 3000)));
                ins.execute();
            }
        }
        TTable tb(&t.db, "Clnt", "tbClnt");
        tb.Open();
        // FetchAll loads every row before the visit. One row is then edited, so that row's Nts
        // comes from the edit rather than from the fetch.
        tb.FetchAll();
        QVERIFY(tb.Locate("ClntNm", "Клиент 10"));
        tb.Edit();
        tb.FieldByName("Nts").SetValue(QStringLiteral("Изменено здесь"));
        tb.Post();
        for (const char* name : {"ClntNm", "Nts"}) {
            const TField& field = tb.FieldByName(name);
            QStringList visited, read;
            // The callback gets the row index, which must count up from 0 with no gap, and a null
            // pointer for a Null cell. The return value must be true when the whole column was
            // visited.
            const bool all = tb.VisitRowTexts(field, [&](int row, const std::string_view* utf8) {
                visited << (utf8 ? QString::fromUtf8(utf8->data(), qsizetype(utf8->size())) : QStringLiteral("<null>"));
                QCOMPARE(row, visited.size() - 1);
            });
            QVERIFY(all);
            for (int row = 0; row < tb.RecordCount(); ++row) {
                const QVariant v = tb.RowValue(row, field);
                read << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            // The visited texts must match the values read row by row through RowValue, in the
            // same order.
            QCOMPARE(visited, read);
            QVERIFY(visited.contains(name == QByteArrayLiteral("Nts") ? QStringLiteral("Изменено здесь")
                                                                      : QStringLiteral("Клиент 2499")));
        }
        // A date and time in the text column is kept as a date: the visit stops there.
        db::Statement(t.db, "UPDATE Clnt SET Nts = '2025-01-02 10:00:00' WHERE ClntID = 2").execute();
        // Refresh reloads the rows, so the dataset sees the date-like value written outside it.
        tb.Refresh();
        QVERIFY(!tb.VisitRowTexts(tb.FieldByName("Nts"), [](int, const std::string_view*) {}));
        // A number column is no text.
        QVERIFY(!tb.VisitRowTexts(tb.FieldByName("ClntID"), [](int, const std::string_view*) {}));
    }

    void tableEditPostedAndSeenByAnotherConnection()
    {
        TestDb t;
        auto other = t.second();
        TTable mine(&t.db, "Clnt", "tbClnt");
        TTable theirs(other.get(), "Clnt", "tbClnt");
        mine.Open();
        theirs.Open();
        // The name matches whatever the case of the stored text, because loCaseInsensitive is
        // given.
        QVERIFY(mine.Locate("ClntNm", "петров иван", loCaseInsensitive));
        mine.Edit();
        mine.FieldByName("Bal").AsCurrency() = Currency::fromRaw(99999);
        mine.FieldByName("Dt").AsDateTime() = QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10));
        mine.Post();
        // The date is stored as text in yyyy-MM-dd hh:mm:ss form.
        QCOMPARE(db::scalar(t.db, "SELECT Dt FROM Clnt WHERE ClntID = 2").toString(), QStringLiteral("2025-06-07 08:09:10"));
        QCOMPARE(db::scalar(t.db, "SELECT Bal FROM Clnt WHERE ClntID = 2").toDouble(), 9.9999);

        theirs.SetRecNo(3);
        const int theirRow = theirs.FieldByName("ClntID").AsInteger();
        // Refresh re-reads the data but keeps the current row, identified by ClntID. Locate then
        // finds the balance posted through the other connection.
        theirs.Refresh();
        QCOMPARE(theirs.FieldByName("ClntID").AsInteger(), theirRow);  // refresh keeps the row
        QVERIFY(theirs.Locate("ClntID", 2));
        QCOMPARE(theirs.FieldByName("Bal").AsCurrency(), Currency::fromRaw(99999));

        // Their insert appears here after a refresh, with the key the table gave it.
        theirs.Append();
        theirs.FieldByName("ClntNm").AsString() = "Сидоров";
        theirs.Post();
        const int newKey = theirs.FieldByName("ClntID").AsInteger();
        QVERIFY(newKey > 3);
        // After the insert the row is re-read, so Vip holds the table's default false rather than
        // staying null.
        QCOMPARE(theirs.FieldByName("Vip").AsBoolean(), false);  // the table's default re-read
        QVERIFY(!theirs.FieldByName("Vip").IsNull());
        mine.Refresh();
        QVERIFY(mine.Locate("ClntID", newKey));
        mine.Delete();
        // Deleting through mine removes the row that theirs inserted, so the other connection
        // counts three rows again.
        QCOMPARE(db::scalar(*other, "SELECT count(*) FROM Clnt").toInt(), 3);
    }

    void tableWithoutKeyIsWrittenByAllItsColumns()
    {
        // One-row settings tables and rights pairs have no key: the row is found by its values.
        TestDb t;
        t.db.exec("CREATE TABLE Pair (Usr INTEGER, Sth INTEGER, Prm TEXT COLLATE UNOCASE);"
                  "INSERT INTO Pair VALUES (1, 1, 'A'), (1, 2, NULL), (2, 1, 'A');");
        TTable pairs(&t.db, "Pair", "tbPair");
        pairs.Open();
        // Locate on two fields takes a list with one value per field. With no key, the post below
        // must find row (1,2) by all its values, its NULL Prm included.
        QVERIFY(pairs.Locate("Usr;Sth", QVariantList{1, 2}));
        pairs.Edit();
        pairs.FieldByName("Prm").AsString() = "B";
        pairs.Post();
        // Rows in Usr, Sth order read A,B,A, so only the located row changed.
        QCOMPARE(db::scalar(t.db, "SELECT group_concat(Prm, ',') FROM (SELECT Prm FROM Pair ORDER BY Usr, Sth) AS x").toString(),
                 QStringLiteral("A,B,A"));
        QVERIFY(pairs.Locate("Usr;Sth", QVariantList{2, 1}));
        pairs.Delete();
        // Only row (2,1) is deleted, and both rows of user 1 remain.
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Pair").toInt(), 2);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Pair WHERE Usr = 1").toInt(), 2);
    }

    void closingAConnectionsDataSets()
    {
        TestDb t;
        auto other = t.second();
        TTable clients(&t.db, "Clnt", "tbClnt");
        TQuery repairs(&t.db, "qrDvc");
        repairs.SetSQL("SELECT * FROM Dvc");
        TTable theirs(other.get(), "Clnt", "tbClnt");
        clients.Open();
        repairs.Open();
        theirs.Open();
        // Only datasets bound to t.db are closed. The table on the second connection stays active.
        CloseDataSetsOf(t.db);
        QVERIFY(!clients.Active());
        QVERIFY(!repairs.Active());
        QVERIFY(theirs.Active());
    }

    void updateWritesOnlyChangedColumns()
    {
        TestDb t;
        auto other = t.second();
        TTable mine(&t.db, "Clnt");
        mine.Open();
        // Another session changes the balance meanwhile; my change of the name keeps it.
        other->exec("UPDATE Clnt SET Bal = 7 WHERE ClntID = 1");
        mine.Edit();
        mine.FieldByName("ClntNm").AsString() = "Иванов П.";
        mine.Post();
        QCOMPARE(db::scalar(t.db, "SELECT Bal FROM Clnt WHERE ClntID = 1").toDouble(), 7.0);
        QCOMPARE(mine.FieldByName("Bal").AsCurrency(), Currency::fromInt(7));  // re-read
    }

    void queryWithUpdateObjectShowsKeyAndJoinedNamesAtOnce()
    {
        TestDb t;
        TUpdateSQL us;
        us.InsertSQL = QStringList{"INSERT INTO Dvc (Dt, N, Clnt, DvcNm) VALUES (:Dt, :N, :NEW_Clnt, :DvcNm)"};
        us.ModifySQL = QStringList{"UPDATE Dvc SET N = :N, Clnt = :Clnt, DvcNm = :DvcNm WHERE DvcID = :OLD_DvcID"};
        us.DeleteSQL = QStringList{"DELETE FROM Dvc WHERE DvcID = :OLD_DvcID"};
        // RefreshSQL is split over two list items, like SQL below. It re-reads the posted row by
        // :NEW_DvcID, bringing the joined ClntNm and StsNm with it.
        us.RefreshSQL = QStringList{"SELECT Dvc.*, Clnt.ClntNm, DvcSts.StsNm FROM (Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt)",
                                    " LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts WHERE DvcID = :NEW_DvcID"};
        TQuery qr(&t.db, "qrDvc");
        qr.SQL = QStringList{"SELECT Dvc.*, Clnt.ClntNm, DvcSts.StsNm FROM (Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt)",
                             " LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts"};
        qr.UpdateObject = &us;
        qr.Open();
        QCOMPARE(qr.RecordCount(), 3);
        // DvcID is taken as the key even though the query joins three tables.
        QCOMPARE(qr.keyFieldNames(), QStringList{"DvcID"});
        qr.Append();
        qr.FieldByName("Dt").AsDateTime() = QDateTime(QDate(2025, 12, 1), QTime(12, 0));
        qr.FieldByName("Clnt").AsInteger() = 3;
        qr.FieldByName("DvcNm").AsString() = "Принтер";
        qr.Post();
        const int key = qr.FieldByName("DvcID").AsInteger();
        // The new key read back equals the table's largest DvcID. The refresh brings client 3's
        // name, leaves StsNm null and reads LSts's default 0.
        QCOMPARE(key, int(db::scalar(t.db, "SELECT max(DvcID) FROM Dvc").toInt()));
        QCOMPARE(qr.FieldByName("ClntNm").AsString(), QStringLiteral("ООО Ромашка"));
        QCOMPARE(qr.FieldByName("StsNm").IsNull(), true);
        QCOMPARE(qr.FieldByName("LSts").AsInteger(), 0);  // the column default, re-read

        qr.Edit();
        qr.FieldByName("Clnt").AsInteger() = 1;
        qr.Post();
        // Changing Clnt to 1 and posting re-reads the row, so the joined name follows the new
        // client.
        QCOMPARE(qr.FieldByName("ClntNm").AsString(), QStringLiteral("Иванов Пётр"));
        QCOMPARE(db::scalar(t.db, QStringLiteral("SELECT Clnt FROM Dvc WHERE DvcID = %1").arg(key)).toInt(), 1);

        qr.Delete();
        QCOMPARE(db::scalar(t.db, QStringLiteral("SELECT count(*) FROM Dvc WHERE DvcID = %1").arg(key)).toInt(), 0);
    }

    void defaultsSwitchDecidesTheReReadAfterInsert_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("reRead");
        // With no defaults property the row is re-read, as with defaults=true. Only defaults=false
        // turns the re-read off.
        QTest::newRow("not set") << QString() << true;
        QTest::newRow("defaults=true") << "defaults=true" << true;
        QTest::newRow("defaults=false") << "defaults=false" << false;
    }

    void defaultsSwitchDecidesTheReReadAfterInsert()
    {
        QFETCH(QString, property);
        QFETCH(bool, reRead);
        TestDb t;
        // The property is added to the connection before the query is opened.
        if (!property.isEmpty())
            t.db.Properties << property;
        TUpdateSQL us;
        us.InsertSQL = QStringList{"INSERT INTO Dvc (N, Clnt) VALUES (:N, :Clnt)"};
        us.RefreshSQL =
            QStringList{"SELECT Dvc.*, Clnt.ClntNm FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt WHERE DvcID = :NEW_DvcID"};
        TQuery qr(&t.db, "qrDvc");
        qr.SetSQL("SELECT Dvc.*, Clnt.ClntNm FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt");
        qr.UpdateObject = &us;
        qr.Open();
        qr.Append();
        qr.FieldByName("N").AsString() = "4";
        qr.FieldByName("Clnt").AsInteger() = 2;
        qr.Post();
        // The key is read back either way; the joined name and the table's default only with the re-read.
        QCOMPARE(qr.FieldByName("DvcID").AsInteger(), db::scalar(t.db, "SELECT max(DvcID) FROM Dvc").toInt());
        // Without the re-read, ClntNm stays empty and LSts stays null.
        QCOMPARE(qr.FieldByName("ClntNm").AsString(), reRead ? QStringLiteral("Петров Иван") : QString());
        QCOMPARE(qr.FieldByName("LSts").IsNull(), !reRead);
    }

    void sizeAndRequiredComeFromTheSchema()
    {
        TestDb t;
        // Nm's TEXT(50) gives Size 50 and its NOT NULL makes it Required. The AutoNumber key and
        // the joined table's columns are not required.
        t.db.exec("CREATE TABLE Itm (ItmID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT(50) COLLATE UNOCASE NOT NULL,"
                  " Nts TEXT COLLATE UNOCASE, Clnt INTEGER)");
        TQuery qr(&t.db, "qrItm");
        qr.SetSQL("SELECT Itm.*, Clnt.ClntNm FROM Itm LEFT JOIN Clnt ON Clnt.ClntID = Itm.Clnt");
        qr.Open();
        QCOMPARE(qr.FieldByName("Nm").Size, 50);
        QVERIFY(qr.FieldByName("Nm").Required);
        QCOMPARE(qr.FieldByName("Nts").Size, 0);
        QVERIFY(!qr.FieldByName("Nts").Required);
        QVERIFY(!qr.FieldByName("ItmID").Required);  // the AutoNumber key is given by the table
        // NOT NULL in a joined table: the row written here never holds that column.
        QVERIFY(!qr.FieldByName("ClntNm").Required);

        // Posting the required field empty is the dataset's error, and nothing is written.
        qr.Append();
        qr.FieldByName("Nts").AsString() = "без имени";
        // Posting with Nm empty throws the dataset's message. The row stays in insert and the
        // table stays empty.
        try {
            qr.Post();
            QFAIL("the post must fail");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Field 'Nm' must have a value"));
        }
        QCOMPARE(qr.State(), dsInsert);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Itm").toInt(), 0);

        // A longer text is cut to the size; the row then goes in.
        qr.FieldByName("Nm").AsString() = QString(60, QChar(u'ж'));
        qr.Post();
        QCOMPARE(db::scalar(t.db, "SELECT Nm FROM Itm").toString(), QString(50, QChar(u'ж')));
    }

    // A yes/no column declared NOT NULL is never empty: a new row starts with the column's
    // declared default, No without one; a yes/no column that may be empty starts empty.
    void yesNoColumnsNotNullStartWithTheirDefault()
    {
        TestDb t;
        t.db.exec("CREATE TABLE Flg (FlgID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT(50) COLLATE UNOCASE,"
                  " Plain YESNO NOT NULL, Ticked YESNO NOT NULL DEFAULT 1, Open YESNO)");
        TTable tb(&t.db, "Flg", "tbFlg");
        tb.Open();
        tb.Append();
        // Plain is NOT NULL with no default, so it starts false. Ticked starts true from DEFAULT
        // 1, and Open, which may be empty, starts null. None of these counts as a change.
        QCOMPARE(tb.FieldByName("Plain").Value(), QVariant(false));
        QCOMPARE(tb.FieldByName("Ticked").Value(), QVariant(true));
        QVERIFY(tb.FieldByName("Open").IsNull());
        QVERIFY(!tb.Modified());  // nothing typed yet
        tb.FieldByName("Nm").AsString() = "first";
        tb.Post();
        // For the row with Open NULL, Plain*10+Ticked is 0*10+1 = 1, so both starting values were
        // written.
        QCOMPARE(db::scalar(t.db, "SELECT Plain * 10 + Ticked FROM Flg WHERE Open IS NULL").toInt(), 1);
    }

    void insertListOfTwoStatementsIsRefusedBeforeAnythingIsSent()
    {
        TestDb t;
        TUpdateSQL us;
        // Two statements in InsertSQL are refused before BeforeInsertSQL runs. The row stays in
        // insert and Dvc keeps its 3 rows.
        us.InsertSQL = QStringList{"INSERT INTO Dvc (DvcNm) VALUES (:DvcNm);", "INSERT INTO Dvc (DvcNm) VALUES ('second')"};
        bool before = false;
        us.BeforeInsertSQL = [&](TQuery&) { before = true; };
        TQuery qr(&t.db, "qrDvc");
        qr.SetSQL("SELECT * FROM Dvc");
        qr.UpdateObject = &us;
        qr.Open();
        qr.Append();
        qr.FieldByName("DvcNm").AsString() = "x";
        try {
            qr.Post();
            QFAIL("the post must fail");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Insert multi statement not supported with work on MS SQL server over ADO."));
        }
        QVERIFY(!before);
        QCOMPARE(qr.State(), dsInsert);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Dvc").toInt(), 3);
    }

    void namedAndBracketedParameters()
    {
        TestDb t;
        TQuery q(&t.db, "qrAvl");
        q.SetSQL("SELECT * FROM Dvc WHERE (Clnt = [pClnt] OR [pClnt] IS NULL) AND DvcNm LIKE :pNm ORDER BY DvcID");
        // Only :pNm counts as a parameter. FindOrAddParam makes [pClnt] the second one, and Clnt 1
        // selects 2 rows. Once cleared, the IS NULL branch matches all 3 rows.
        QCOMPARE(q.Params().Count(), 1);  // [pClnt] is a name in brackets until it is made a parameter
        q.FindOrAddParam("[pClnt]").Value = 1;
        QCOMPARE(q.Params().Count(), 2);
        q.ParamByName("pNm").Value = "%";
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        q.Close();
        q.ParamByName("[pClnt]").Clear();
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
        // A statement line replaced at run time keeps the values of the parameters.
        q.Close();
        // Replacing SQL[0] reparses the parameters. pNm keeps its '%', and pClnt = 2 selects one
        // device.
        q.SQL[0] = "SELECT * FROM Dvc WHERE DvcNm LIKE :pNm AND Clnt = :pClnt";
        q.ParamByName("pClnt").Value = 2;
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("DvcNm").AsString(), QStringLiteral("Ноутбук"));
        // Asking for a parameter the statement does not have raises EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName("pMissing"));
    }

    void execSql()
    {
        TestDb t;
        TQuery upd(&t.db, "qrDvcLStsUpd");
        // ExecSQL runs a statement that returns no rows, here with a trailing semicolon, using the
        // bound parameters.
        upd.SetSQL("UPDATE Dvc SET LSts = :pLSts WHERE DvcID = :pDvcID;");
        upd.ParamByName("pLSts").Value = 6;
        upd.ParamByName("pDvcID").Value = 3;
        upd.ExecSQL();
        QCOMPARE(db::scalar(t.db, "SELECT LSts FROM Dvc WHERE DvcID = 3").toInt(), 6);
    }

    void readOnlyQueryRefusesChanges()
    {
        TestDb t;
        TReadOnlyQuery q(&t.db, "qrRO");
        q.SetSQL("SELECT * FROM Clnt");
        q.Open();
        // Edit, Append and Delete each raise, and the state stays browse.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Edit());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Append());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Delete());
        QCOMPARE(q.State(), dsBrowse);
    }

    void plainQueryWritesItsTableByKey()
    {
        TestDb t;
        TQuery q(&t.db, "qrDvcStsHst");
        // A plain one-table query is written back by key. The post below reads back a new DvcStsID
        // above 3, and device 2 then has three rows.
        q.SetSQL("select * from DvcStsHst where Dvc=:DvcID");
        q.ParamByName("DvcID").Value = 2;
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        q.Append();
        q.FieldByName("Dvc").AsInteger() = 2;
        q.FieldByName("Sts").AsInteger() = 6;
        q.Post();
        QVERIFY(q.FieldByName("DvcStsID").AsInteger() > 3);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM DvcStsHst WHERE Dvc = 2").toInt(), 3);
    }

    void failedPostOfAPlainDatasetRaisesAndKeepsTheRow()
    {
        TestDb t;
        TTable tb(&t.db, "Clnt");
        tb.Open();
        tb.Append();
        // After the throw the row stays in insert, and PostFailed reads false.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, tb.Post());  // ClntNm NOT NULL
        QCOMPARE(tb.State(), dsInsert);
        QVERIFY(!tb.PostFailed());
    }
};

QTEST_GUILESS_MAIN(TestSqlDataSets)
#include "tst_sqldatasets.moc"
