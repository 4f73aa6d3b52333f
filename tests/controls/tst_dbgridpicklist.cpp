// Pick lists of grid columns: a column's own list offered by its cell editor, and a column on a
// lookup field, whose list is the lookup list's values and is never kept by the column.
#include "controls/wudlodbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "widgetwait.h"

#include <QComboBox>
#include <QtTest>

class TestDBGridPickList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMemDataSet> m_types;
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TwudloDBGrid> m_grid;

private slots:
    void init()
    {
        m_types = std::make_unique<TMemDataSet>("mdTyp");
        m_types->AddField("TypID", ftInteger);
        m_types->AddField("Nm", ftString, 50);
        m_types->CreateDataSet();
        m_types->AppendRecord({1, "Телефон"});
        m_types->AppendRecord({2, "Ноутбук"});
        m_types->AppendRecord({3, "Планшет"});
        m_types->SetRecNo(2);

        m_ds = std::make_unique<TMemDataSet>("mdDvc");
        m_ds->AddField("ID", ftInteger);
        m_ds->AddField("Typ", ftInteger);
        m_ds->AddField("Clr", ftString, 20);
        m_ds->AddLookupField("luTyp", ftString, *m_types, "Typ", "TypID", "Nm", 50);
        m_ds->CreateDataSet();
        m_ds->AppendRecord({1, 3, "чёрный"});
        m_ds->First();
        m_source = std::make_unique<TDataSource>(m_ds.get());
        m_grid = std::make_unique<TwudloDBGrid>();
        m_grid->resize(500, 300);
        m_grid->Columns().Add("luTyp", "Тип", 120);
        m_grid->Columns().Add("Clr", "Цвет", 100);
        m_grid->SetDataSource(m_source.get());
    }
    void cleanup()
    {
        m_grid.reset();
        m_source.reset();
        m_ds.reset();
        m_types.reset();
    }

    void lookupColumnOffersTheLookupValues()
    {
        TwudloColumn& lookup = m_grid->Columns()[0];
        QCOMPARE(lookup.PickList(), (QStringList{"Телефон", "Ноутбук", "Планшет"}));
        QCOMPARE(m_types->RecNo(), 2);  // read without moving the lookup list
        // A list given to the column is not kept in place of the lookup values.
        lookup.SetPickList({"x", "y"});
        QCOMPARE(lookup.PickList(), (QStringList{"Телефон", "Ноутбук", "Планшет"}));
        QVERIFY(!lookup.PickListStored());
        // The lookup list as it is now.
        m_types->AppendRecord({4, "Часы"});
        QCOMPARE(lookup.PickList().size(), 4);
        m_types->Close();
        QVERIFY(lookup.PickList().isEmpty());
    }

    void dataColumnKeepsItsOwnList()
    {
        TwudloColumn& colour = m_grid->Columns()[1];
        QVERIFY(colour.PickList().isEmpty());
        QVERIFY(!colour.PickListStored());
        colour.SetPickList({"белый", "чёрный"});
        QCOMPARE(colour.PickList(), (QStringList{"белый", "чёрный"}));
        QVERIFY(colour.PickListStored());
    }

    // A copy of the columns takes the lists that are kept, not those of lookup columns.
    void copiedColumnsTakeOnlyKeptLists()
    {
        m_grid->Columns()[0].SetPickList({"x", "y"});
        m_grid->Columns()[1].SetPickList({"белый", "чёрный"});
        TwudloDBGrid other;
        other.Columns().Assign(m_grid->Columns());
        QCOMPARE(other.Columns()[1].PickList(), (QStringList{"белый", "чёрный"}));
        // Unbound, the copy's lookup column shows its own (empty) list: nothing was taken over.
        QVERIFY(other.Columns()[0].PickList().isEmpty());
        other.SetDataSource(m_source.get());
        QCOMPARE(other.Columns()[0].PickList(), (QStringList{"Телефон", "Ноутбук", "Планшет"}));
    }

    void cellEditorOffersThePickList()
    {
        m_grid->Columns()[1].SetPickList({"белый", "чёрный", "синий"});
        QVERIFY(ShowAndWait(m_grid.get()));
        m_grid->activateWindow();
        const QModelIndex cell = m_grid->model()->index(0, m_grid->viewColumnOf(m_grid->Columns()[1]));
        m_grid->setCurrentIndex(cell);
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(m_grid->Editor());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QString("чёрный"));
        combo->setCurrentIndex(2);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(m_ds->FieldByName("Clr").AsString(), QString("синий"));
    }

    void columnWithoutListEditsAsText()
    {
        QVERIFY(ShowAndWait(m_grid.get()));
        m_grid->activateWindow();
        m_grid->setCurrentIndex(m_grid->model()->index(0, m_grid->viewColumnOf(m_grid->Columns()[1])));
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        QVERIFY(m_grid->Editor());
        QVERIFY(!qobject_cast<QComboBox*>(m_grid->Editor()));
    }
};

QTEST_MAIN(TestDBGridPickList)
#include "tst_dbgridpicklist.moc"
