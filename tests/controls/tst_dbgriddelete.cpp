// Ctrl+Delete in the data grids: the current row is deleted, after the question when the grid
// confirms deletions; grids that may not delete ignore the key.
#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/prompter.h"
#include "widgetwait.h"

#include <QtTest>

// Each test function runs between init and cleanup, so every case starts from a fresh three-row
// dataset with the second row current, and builds its own grid after changing the dataset or
// options it needs.
class TestDBGridDelete : public QObject {
    Q_OBJECT

private:
    // cleanup destroys these in the reverse order of use (grid, then source, then dataset), so the
    // grid is gone before the source it was given.
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TCustomWudloDBGrid> m_grid;

    // rx picks TwudloRxDBGrid over TwudloDBGrid; both are held through TCustomWudloDBGrid, so each
    // test runs unchanged on either grid.
    void makeGrid(bool rx)
    {
        if (rx)
            m_grid = std::make_unique<TwudloRxDBGrid>();
        else
            m_grid = std::make_unique<TwudloDBGrid>();
        m_grid->resize(400, 300);
        m_grid->SetDataSource(m_source.get());
        // The grid is shown, activated and focused before any key is sent, so the Ctrl+Delete
        // click reaches it as a user's key would.
        QVERIFY(ShowAndWait(m_grid.get()));
        m_grid->activateWindow();
        m_grid->setFocus();
    }
    // Collects the Nm value of every row in row order; after the current row "b" of a, b, c is
    // deleted it gives {"a", "c"}.
    QStringList names()
    {
        QStringList list;
        for (int row = 0; row < m_ds->RecordCount(); ++row)
            list << m_ds->RowValue(row, m_ds->FieldByName("Nm")).toString();
        return list;
    }

private slots:
    void init()
    {
        m_ds = std::make_unique<TMemDataSet>("mdItm");
        m_ds->AddField("ID", ftInteger);
        m_ds->AddField("Nm", ftString, 50);
        m_ds->CreateDataSet();
        m_ds->AppendRecord({1, "a"});
        m_ds->AppendRecord({2, "b"});
        m_ds->AppendRecord({3, "c"});
        // Record 2 ("b") is current, so a deletion is expected to remove "b" and leave {"a", "c"}.
        m_ds->SetRecNo(2);
        m_source = std::make_unique<TDataSource>(m_ds.get());
    }
    void cleanup()
    {
        m_grid.reset();
        m_source.reset();
        m_ds.reset();
    }

    // Each row gives the grid kind, the answer the prompter returns and the names that must
    // remain; Cancel keeps all three.
    void asksAndDeletesOnOk_data()
    {
        QTest::addColumn<bool>("rx");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("OK") << false << int(mrOk) << QStringList{"a", "c"};
        QTest::newRow("Cancel") << false << int(mrCancel) << QStringList{"a", "b", "c"};
        QTest::newRow("rx grid, OK") << true << int(mrOk) << QStringList{"a", "c"};
    }
    void asksAndDeletesOnOk()
    {
        QFETCH(bool, rx);
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        makeGrid(rx);
        // The answerer returns the given result to the prompts raised while it exists and records
        // each of them.
        ScopedPromptAnswerer answerer{TModalResult(answer)};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        // Exactly one question is asked, whatever the answer turns out to be.
        QCOMPARE(answerer.prompts().size(), 1);
        const TPrompt& prompt = answerer.prompts().first();
        QCOMPARE(prompt.text, QStringLiteral("Удалить запись?"));
        QCOMPARE(prompt.type, mtConfirmation);
        QCOMPARE(prompt.buttons, mbOKCancel);
        QCOMPARE(names(), left);
    }

    void withoutConfirmDeleteNothingIsAsked()
    {
        makeGrid(false);
        // Without dgConfirmDelete the row is still deleted; the Cancel answer is there to show
        // that no question is consulted.
        m_grid->SetOptions(m_grid->Options() & ~TDBGridOptions(dgConfirmDelete));
        ScopedPromptAnswerer answerer{mrCancel};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(answerer.prompts().isEmpty());
        QCOMPARE(names(), (QStringList{"a", "c"}));
    }

    // Each row names one reason the key must do nothing; the test turns the string into one setup
    // step.
    void gridsThatMayNotDeleteIgnoreTheKey_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("dgDisableDelete") << "disable";
        QTest::newRow("no dgEditing") << "noediting";
        QTest::newRow("read-only grid") << "readonly";
        QTest::newRow("Delete without Ctrl") << "plain";
        QTest::newRow("Ctrl+Shift+Delete") << "shift";
    }
    void gridsThatMayNotDeleteIgnoreTheKey()
    {
        QFETCH(QString, why);
        makeGrid(false);
        // Ctrl is the default: "plain" drops it, and the final branch ("shift") adds Shift to it.
        Qt::KeyboardModifiers mods = Qt::ControlModifier;
        if (why == "disable")
            m_grid->SetOptions(m_grid->Options() | dgDisableDelete);
        else if (why == "noediting")
            m_grid->SetOptions(m_grid->Options() & ~TDBGridOptions(dgEditing));
        else if (why == "readonly")
            m_grid->SetReadOnly(true);
        else if (why == "plain")
            mods = Qt::NoModifier;
        else
            mods |= Qt::ShiftModifier;
        // OK is the answer, so any deletion that did get through would show in the names.
        ScopedPromptAnswerer answerer{mrOk};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, mods);
        QVERIFY(answerer.prompts().isEmpty());
        QCOMPARE(names(), (QStringList{"a", "b", "c"}));
    }

    void emptyDatasetIsNotAsked()
    {
        // The dataset is emptied before the grid is built; with no row there is no question and
        // the count stays 0.
        m_ds->EmptyDataSet();
        makeGrid(false);
        ScopedPromptAnswerer answerer{mrOk};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(answerer.prompts().isEmpty());
        QCOMPARE(m_ds->RecordCount(), 0);
    }

    // A rule of the dataset that refuses the deletion keeps the row; the grid reports nothing.
    void refusingRuleKeepsTheRow()
    {
        // Abort in BeforeDelete refuses the deletion after the grid has asked.
        m_ds->BeforeDelete = [](TDataSet&) { Abort(); };
        makeGrid(false);
        ScopedPromptAnswerer answerer{mrOk};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answerer.prompts().size(), 1);  // only the grid's own question
        QCOMPARE(names(), (QStringList{"a", "b", "c"}));
    }

    // A new row not yet posted goes away like the class library's grid does it: cancelled.
    void newRowIsCancelled()
    {
        makeGrid(false);
        // Append leaves an unposted row; Ctrl+Delete must return the dataset to dsBrowse with only
        // the three posted rows.
        m_ds->Append();
        ScopedPromptAnswerer answerer{mrOk};
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_ds->State(), dsBrowse);
        QCOMPARE(names(), (QStringList{"a", "b", "c"}));
    }
};

QTEST_MAIN(TestDBGridDelete)
#include "tst_dbgriddelete.moc"
