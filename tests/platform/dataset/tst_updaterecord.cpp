// The update request: before a post, and before the dataset leaves a row being edited, the
// bound controls are asked to write their pending edits into the fields.
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Stands for a bound control holding a typed, not yet written text.
class PendingEdit : public TDataSetObserver {
public:
    PendingEdit(TDataSource& source, const QString& fieldName) : m_source(source), m_fieldName(fieldName)
    {
        m_source.addObserver(this);
    }
    ~PendingEdit() override { m_source.removeObserver(this); }

    QString pending;  // empty: nothing to write
    int requests = 0;

    void dataSetEvent(TDataSet& dataSet, TDataEvent event, int) override
    {
        if (event != TDataEvent::UpdateRecord)
            return;
        ++requests;
        if (pending.isEmpty())
            return;
        dataSet.FieldByName(m_fieldName).SetText(pending);
        pending.clear();
    }

private:
    TDataSource& m_source;
    QString m_fieldName;
};
}  // namespace

class TestUpdateRecord : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<PendingEdit> m_edit;

private slots:
    void init()
    {
        m_ds = std::make_unique<TMemDataSet>("mdNts");
        m_ds->AddField("ID", ftInteger);
        m_ds->AddField("Nm", ftString, 50);
        m_ds->CreateDataSet();
        m_ds->AppendRecord({1, "one"});
        m_ds->AppendRecord({2, "two"});
        m_ds->First();
        m_source = std::make_unique<TDataSource>(m_ds.get());
        m_edit = std::make_unique<PendingEdit>(*m_source, "Nm");
    }
    void cleanup()
    {
        m_edit.reset();
        m_source.reset();
        m_ds.reset();
    }

    void postTakesThePendingEdit()
    {
        m_ds->Edit();
        m_edit->pending = "typed";
        int seenInBeforePost = 0;
        m_ds->BeforePost = [&](TDataSet& ds) { seenInBeforePost += ds.FieldByName("Nm").AsString() == "typed"; };
        m_ds->Post();
        QCOMPARE(seenInBeforePost, 1);  // the rules see what was typed
        QCOMPARE(m_ds->State(), dsBrowse);
        QCOMPARE(m_ds->FieldByName("Nm").AsString(), QString("typed"));
    }

    // Leaving the row: an edit only typed (the field untouched so far) is posted, not cancelled.
    void leavingTheRowPostsThePendingEdit_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("next") << "next";
        QTest::newRow("recno") << "recno";
        QTest::newRow("insert") << "insert";
        QTest::newRow("check browse mode") << "check";
    }
    void leavingTheRowPostsThePendingEdit()
    {
        QFETCH(QString, move);
        m_ds->Edit();
        m_edit->pending = "typed";
        QVERIFY(!m_ds->Modified());
        if (move == "next")
            m_ds->Next();
        else if (move == "recno")
            m_ds->SetRecNo(2);
        else if (move == "insert")
            m_ds->Insert();
        else
            m_ds->CheckBrowseMode();
        QVERIFY(m_ds->Locate("ID", 1));
        QCOMPARE(m_ds->FieldByName("Nm").AsString(), QString("typed"));
    }

    void untouchedInsertIsStillCancelled()
    {
        m_ds->Append();
        m_ds->CheckBrowseMode();
        QCOMPARE(m_edit->requests, 1);
        QCOMPARE(m_ds->RecordCount(), 2);
    }

    void noRequestInBrowseState()
    {
        m_ds->Post();
        m_ds->Next();
        QCOMPARE(m_edit->requests, 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_ds->UpdateRecord());
    }

    void explicitRequestWritesWithoutPosting()
    {
        m_ds->Edit();
        m_edit->pending = "typed";
        m_ds->UpdateRecord();
        QCOMPARE(m_ds->State(), dsEdit);
        QVERIFY(m_ds->Modified());
        QCOMPARE(m_ds->FieldByName("Nm").AsString(), QString("typed"));
    }

    // The source passes the request on as its own signal and shows nothing again for it.
    void sourceSignalsTheRequestOnly()
    {
        QSignalSpy requests(m_source.get(), &TDataSource::updateRecordRequested);
        QSignalSpy changes(m_source.get(), &TDataSource::dataChanged);
        m_ds->Edit();
        m_ds->UpdateRecord();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(changes.count(), 0);
    }

    // While the controls stand still they are not asked, and the request leaves nothing pending.
    void disabledControlsAreNotAsked()
    {
        m_ds->Edit();
        m_edit->pending = "typed";
        QSignalSpy events(m_source.get(), &TDataSource::dataSetEventRaised);
        m_ds->DisableControls();
        m_ds->UpdateRecord();
        m_ds->EnableControls();
        QCOMPARE(m_edit->requests, 0);
        QCOMPARE(events.count(), 0);  // nothing to tell afterwards either
        QCOMPARE(m_ds->FieldByName("Nm").AsString(), QString("one"));
        m_ds->Post();  // enabled again: asked
        QCOMPARE(m_edit->requests, 1);
        QCOMPARE(m_ds->FieldByName("Nm").AsString(), QString("typed"));
    }
};

QTEST_MAIN(TestUpdateRecord)
#include "tst_updaterecord.moc"
