// The data text as screen readers read it.
#include "controls/dbfieldwidgets.h"
#include "platform/dataset/memdataset.h"

#include <QAccessible>
#include <QtTest>

class TestDbText : public QObject {
    Q_OBJECT
private slots:
    void valueReadWithItsName_data();
    void valueReadWithItsName();
};

// A name given to the field replaces its text for screen readers, so the value goes with it
// as the description, and follows the value.
void TestDbText::valueReadWithItsName_data()
{
    // Each row gives the accessible name to set (empty means none is set) and the Name and
    // Description expected before and after the field changes.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("firstDescription");
    QTest::addColumn<QString>("laterDescription");
    QTest::newRow("named") << QStringLiteral("Итого") << QStringLiteral("Итого") << QStringLiteral("Работа: 1 500,00")
                           << QStringLiteral("Работа: 2 750,50");
    // With no name set, the field's own text becomes the Name and the Description stays empty,
    // before and after the change.
    QTest::newRow("unnamed: its text is its name") << QString() << QStringLiteral("Работа: 1 500,00") << QString() << QString();
}

void TestDbText::valueReadWithItsName()
{
    QFETCH(QString, name);
    QFETCH(QString, firstName);
    QFETCH(QString, firstDescription);
    QFETCH(QString, laterDescription);
    TMemDataSet totals(QStringLiteral("Ttl"));
    totals.AddField(QStringLiteral("clcTxt"), ftString, 200);
    totals.CreateDataSet();
    totals.AppendRecord({QStringLiteral("Работа: 1 500,00")});
    totals.First();
    TDataSource source(&totals);
    TDBText text;
    // An empty name sets nothing, so the second row checks the control's default reading.
    if (!name.isEmpty())
        text.setAccessibleName(name);
    // First() has already made the only record current, so the value is there as soon as the data
    // source is attached.
    text.DataLink()->SetDataField(QStringLiteral("clcTxt"));
    text.SetDataSource(&source);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&text);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), firstName);
    QCOMPARE(read->text(QAccessible::Description), firstDescription);
    // The same interface pointer is read again after Post, so the Description must follow the data
    // without the test querying the control again.
    totals.Edit();
    totals.FieldByName(QStringLiteral("clcTxt")).SetValue(QStringLiteral("Работа: 2 750,50"));
    totals.Post();
    QCOMPARE(read->text(QAccessible::Description), laterDescription);
}

QTEST_MAIN(TestDbText)
#include "tst_dbtext.moc"
