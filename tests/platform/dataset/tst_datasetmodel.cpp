// The model adapter: rows painted from the dataset without moving it, one-row notifications
// for inserts, deletes and posts, resets for reopening, the current row followed both ways.
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/query.h"
#include "testdb.h"

#include <QTableView>
#include <QtTest>

class TestDataSetModel : public QObject {
    Q_OBJECT

private slots:
    void paintsRowsWithoutMovingTheCursor()
    {
        TestDb t;
        // The SQL selects four columns and a calculated field is added, which gives the model its
        // five columns.
        TQuery q(&t.db, "qrDvc");
        q.SetSQL("SELECT DvcID, DvcNm, Prc, Dt FROM Dvc ORDER BY DvcID");
        q.AddCalcField("clcTxt", ftString);
        // OnCalcFields runs for each painted row. The third row, Планшет, shows "#Планшет" in
        // column 4.
        q.OnCalcFields = [](TDataSet& d) { d.FieldByName("clcTxt").AsString() = "#" + d.FieldByName("DvcNm").AsString(); };
        q.AddField("DvcNm").DisplayLabel = "Модель";  // fields defined ahead keep their settings
        q.Open();
        TDataSetModel model(q);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Модель"));
        QCOMPARE(model.data(model.index(2, 4)).toString(), QStringLiteral("#Планшет"));
        // A number is edited as text in the session's form.
        QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), QLocale().toString(250.5));
        // Reading rows 1 and 2 through the model left the dataset on its first row.
        QCOMPARE(q.RecNo(), 1);
        // Stored fields are editable and the calculated column is not.
        QVERIFY(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!model.flags(model.index(0, 4)).testFlag(Qt::ItemIsEditable));
    }

    void rowNotifications()
    {
        TestDb t;
        TQuery q(&t.db, "qrDvc");
        q.SetSQL("SELECT * FROM Dvc ORDER BY DvcID");
        q.Open();
        TDataSetModel model(q);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy current(&model, &TDataSetModel::currentRowChanged);

        q.Append();
        QCOMPARE(inserted.count(), 1);
        // The second argument of rowsInserted is the first new row. The appended row comes after
        // the three existing rows, at index 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(model.rowCount(), 4);
        q.FieldByName("DvcNm").AsString() = "Часы";
        QVERIFY(changed.count() >= 1);
        q.Post();
        // After Post, the row shows the typed name and the id the database assigned.
        QCOMPARE(model.data(model.index(3, model.columnOf("DvcNm"))).toString(), QStringLiteral("Часы"));
        QVERIFY(!model.data(model.index(3, model.columnOf("DvcID"))).toString().isEmpty());
        q.Append();
        // Cancel removes the unposted appended row, which gives the first removal and brings the
        // count back to four.
        q.Cancel();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        q.First();
        // currentRowChanged reports zero-based rows, so First gives 0.
        QCOMPARE(current.last().at(0).toInt(), 0);
        q.Last();
        // Deleting the last row gives the second removal and leaves three rows.
        q.Delete();
        QCOMPARE(removed.count(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(reset.count(), 0);  // one-row changes never reset the view
        // Refresh re-reads the rows, and the model reports that as one reset.
        q.Refresh();
        QCOMPARE(reset.count(), 1);
        q.Close();
        QCOMPARE(model.rowCount(), 0);
    }

    void editsThroughTheModelAndTheView()
    {
        TestDb t;
        TQuery q(&t.db, "qrDvc");
        q.SetSQL("SELECT DvcID, DvcNm FROM Dvc ORDER BY DvcID");
        q.Open();
        TDataSetModel model(q);
        QTableView view;
        view.setModel(&model);
        // These two connections make the current row follow both ways. The first keeps the view's
        // column, or uses column 0 when there is none.
        QObject::connect(&model, &TDataSetModel::currentRowChanged, &view, [&](int row) {
            view.setCurrentIndex(model.index(row, view.currentIndex().column() < 0 ? 0 : view.currentIndex().column()));
        });
        QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, &model,
                         [&](const QModelIndex& now) { model.setCurrentRow(now.row()); });
        view.setCurrentIndex(model.index(2, 1));
        // The model's rows are zero-based and RecNo is one-based, so row 2 gives RecNo 3.
        QCOMPARE(q.RecNo(), 3);
        q.First();
        QCOMPARE(view.currentIndex().row(), 0);
        // setData moves the dataset to the edited row and starts an edit, so the state is dsEdit
        // on RecNo 2.
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Нетбук")));
        QCOMPARE(q.State(), dsEdit);
        QCOMPARE(q.RecNo(), 2);
        q.Post();
        QCOMPARE(db::scalar(t.db, "SELECT DvcNm FROM Dvc WHERE DvcID = 2").toString(), QStringLiteral("Нетбук"));
        // BeforeEdit now aborts, so setData reports false instead of letting the EAbort escape.
        q.BeforeEdit = [](TDataSet&) { Abort(); };
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));
    }
};

QTEST_MAIN(TestDataSetModel)
#include "tst_datasetmodel.moc"
