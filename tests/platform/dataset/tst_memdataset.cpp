// In-memory datasets: the same interface, sorting, and rows saved to and loaded from bytes.
#include "platform/dataset/memdataset.h"

#include <QtTest>

class TestMemDataSet : public QObject {
    Q_OBJECT

    void fill(TMemDataSet& ds)
    {
        // The three rows below mix set cells with null QVariant cells of every field type, so a
        // round trip through bytes shows any cell that changes.
        ds.AddField("Ord", ftInteger);
        ds.AddField("Cnd", ftString, 255);
        ds.AddField("Clr", ftInteger);
        ds.AddField("Am", ftCurrency);
        ds.AddField("On", ftBoolean);
        ds.AddField("Dt", ftDateTime);
        ds.AddField("Img", ftBlob);
        ds.CreateDataSet();
        ds.AppendRecord({2, "ActualStatus = 6", 255, QVariant::fromValue(Currency::fromRaw(15)), true,
                         QDateTime(QDate(2025, 1, 1), QTime(1, 2, 3)), QByteArray("\x01\x02", 2)});
        ds.AppendRecord({1, "Условие", QVariant(), QVariant(), false, QVariant(), QVariant()});
        ds.AppendRecord({3, QString(), 0, QVariant::fromValue(Currency::fromInt(-7)), QVariant(), QVariant(), QByteArray()});
    }

    // Reads every field's Value for each row from First to Eof, so the cursor is left at the end.
    static QList<QVariantList> rows(TDataSet& ds)
    {
        QList<QVariantList> all;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QVariantList r;
            for (TField* f : ds.Fields())
                r << f->Value();
            all << r;
        }
        return all;
    }

private slots:
    void savedAndLoadedUnchanged()
    {
        TMemDataSet a("tbLstClrCfg");
        fill(a);
        const QByteArray bytes = a.SaveToBytes();
        TMemDataSet b("copy");
        b.LoadFromBytes(bytes);
        QVERIFY(b.Active());
        QCOMPARE(b.FieldCount(), a.FieldCount());
        for (int i = 0; i < a.FieldCount(); ++i) {
            QCOMPARE(b.Fields().at(i)->FieldName(), a.Fields().at(i)->FieldName());
            QCOMPARE(b.Fields().at(i)->DataType(), a.Fields().at(i)->DataType());
            QCOMPARE(b.Fields().at(i)->Size, a.Fields().at(i)->Size);
        }
        const auto ra = rows(a), rb = rows(b);
        QCOMPARE(rb.size(), 3);
        for (int r = 0; r < ra.size(); ++r)
            for (int c = 0; c < ra[r].size(); ++c) {
                const QVariant x = ra[r][c], y = rb[r][c];
                QCOMPARE(y.isValid(), x.isValid());
                // Currency cells are compared through value<Currency>(), and the other cells as
                // QVariant. Validity must match in both cases, so a null cell stays null.
                if (x.typeId() == qMetaTypeId<Currency>())
                    QCOMPARE(y.value<Currency>(), x.value<Currency>());
                else
                    QCOMPARE(y, x);
            }
        // Saving the loaded copy must give the same bytes again.
        QCOMPARE(b.SaveToBytes(), bytes);  // byte for byte the same again
    }

    void damagedStreamRaises()
    {
        TMemDataSet ds;
        // Both an unrecognised stream and a saved stream with its last five bytes chopped must
        // raise EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.LoadFromBytes("garbage"));
        TMemDataSet a;
        fill(a);
        QByteArray bytes = a.SaveToBytes();
        bytes.chop(5);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.LoadFromBytes(bytes));
    }

    void sortAndEmpty()
    {
        TMemDataSet ds;
        fill(ds);
        // Sorted by Ord, the row with Ord 1 comes first. Setting its Ord to 9 moves it after Ord
        // 3, so its RecNo becomes 3.
        ds.SetIndexFieldNames("Ord");
        ds.First();
        QCOMPARE(ds.FieldByName("Cnd").AsString(), QStringLiteral("Условие"));
        ds.Edit();
        ds.FieldByName("Ord").AsInteger() = 9;
        ds.Post();
        QCOMPARE(ds.RecNo(), 3);
        // EmptyDataSet drops the rows but leaves the dataset active.
        ds.EmptyDataSet();
        QVERIFY(ds.IsEmpty());
        QVERIFY(ds.Active());
        ds.Close();
        ds.Open();
        QVERIFY(ds.IsEmpty());  // closing drops the rows
    }

    void fieldsAddedAtRunTime()
    {
        TMemDataSet ds;
        fill(ds);
        // A field added after CreateDataSet reads null on rows that already exist, and can be
        // edited and posted like the others.
        ds.AddField("Extra", ftString);
        ds.First();
        QVERIFY(ds.FieldByName("Extra").IsNull());
        ds.Edit();
        ds.FieldByName("Extra").AsString() = "e";
        ds.Post();
        QCOMPARE(ds.FieldByName("Extra").AsString(), QStringLiteral("e"));
    }
};

QTEST_GUILESS_MAIN(TestMemDataSet)
#include "tst_memdataset.moc"
