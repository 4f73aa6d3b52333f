// TwudloRxDBGrid: the current record number while painting, and cell hints.
#include "controls/wudlorxdbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "widgetwait.h"

#include <QtTest>

// Each test gets a fresh five-record in-memory table, a data source over it and a grid showing it.
class TestRxDBGrid : public QObject {
    Q_OBJECT

private:
    // The dataset and data source are owned here. The grid is a raw pointer deleted first in
    // cleanup, then the source and the dataset, in reverse order of creation.
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    TwudloRxDBGrid* m_grid = nullptr;

private slots:
    // Records are appended with IDs 1 to 5 and names "name 1" to "name 5". Record 2 is thus "name
    // 2" with ID 2, which cellHints relies on.
    void init()
    {
        m_ds = std::make_unique<TMemDataSet>("mdTbl");
        m_ds->AddField("ID", ftInteger);
        m_ds->AddField("Nm", ftString, 40);
        m_ds->CreateDataSet();
        for (int i = 1; i <= 5; ++i)
            m_ds->AppendRecord({i, QString("name %1").arg(i)});
        m_source = std::make_unique<TDataSource>(m_ds.get());
        m_grid = new TwudloRxDBGrid;
        m_grid->setObjectName("dbgTbl");
        m_grid->resize(400, 300);
        m_grid->SetDataSource(m_source.get());
        QVERIFY(ShowAndWait(m_grid));
    }
    void cleanup()
    {
        delete m_grid;
        m_source.reset();
        m_ds.reset();
    }

    // ActiveRecNo is -1 outside painting. While the viewport paints, OnGetText records the painted
    // row and ActiveRecNo. Every value other than -1 must be 3, and at least one such value must
    // appear. PaintingRow is zero-based while record numbers start at 1, so row 2 + 1 == 3 marks
    // the current record bold.
    void activeRecNoIsTheCurrentRecordWhilePainting()
    {
        m_ds->SetRecNo(3);
        QCOMPARE(m_grid->ActiveRecNo, -1);
        QList<QPair<int, int>> seen;  // painted row, ActiveRecNo
        m_ds->FieldByName("Nm").OnGetText = [&](TField&, QString& text, bool) {
            seen << qMakePair(m_grid->PaintingRow(), m_grid->ActiveRecNo);
            text = text.toUpper();
        };
        m_grid->OnGetCellProps = [&](TCustomWudloDBGrid&, TField* field, QFont& font, QColor&, QColor&) {
            // the row being painted is the current one: bold
            if (field && m_grid->PaintingRow() + 1 == m_grid->ActiveRecNo)
                font.setBold(true);
        };
        // grab() renders the viewport at once, so painting and both handlers run before the checks
        // below.
        m_grid->viewport()->grab();
        QCOMPARE(m_grid->ActiveRecNo, -1);
        bool sawCurrent = false;
        for (const auto& p : seen) {
            if (p.second != -1) {
                QCOMPARE(p.second, 3);
                sawCurrent = true;
            }
        }
        QVERIFY(sawCurrent);
    }

    // Row 1 of the grid is record 2. The handler appends " (2)" from the ID field. chpAllNoDefault
    // starts from an empty text, giving " (2)" alone. chpTruncOnly gives nothing even with the
    // handler, because "name 2" fits in the widened column.
    void cellHints_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QString>("hint");
        QTest::newRow("all: the cell text") << int(chpAll) << false << "name 2";
        QTest::newRow("all, handler adds") << int(chpAll) << true << "name 2 (2)";
        QTest::newRow("no default: nothing") << int(chpAllNoDefault) << false << "";
        QTest::newRow("no default, handler") << int(chpAllNoDefault) << true << " (2)";
        QTest::newRow("truncated only: fits") << int(chpTruncOnly) << true << "";
    }
    void cellHints()
    {
        QFETCH(int, priority);
        QFETCH(bool, handler);
        QFETCH(QString, hint);
        m_grid->CellHintPriority = TCellHintPriority(priority);
        // The Nm column is widened to 200 so its text is not truncated. This is what makes the
        // truncated-only row yield an empty hint.
        m_grid->setColumnWidth(m_grid->gridModel()->columnOf("Nm"), 200);
        if (handler)
            m_grid->OnGetCellHint = [this](TwudloRxDBGrid&, TField*, QString& text) {
                text += QString(" (%1)").arg(m_ds->FieldByName("ID").AsInteger());
            };
        QCOMPARE(m_grid->cellHint(m_grid->model()->index(1, m_grid->gridModel()->columnOf("Nm"))), hint);
    }
};

QTEST_MAIN(TestRxDBGrid)
#include "tst_rxdbgrid.moc"
