// The check-box picker over a real database, ticked as a user does: the keys and texts of the
// ticked rows in list order, the record number as key, single choice, the all box, a Null key,
// an empty list and a fresh list at every call.
#include "bookfixture.h"

#include "platform/dataset/query.h"
#include "refbooks/selinhbfrm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

// Each test gets a new fixture and a new picker from init, and cleanup drops them again, so no
// ticks or rows carry over from one test to the next.
class TestSelInHB : public QObject {
    Q_OBJECT

    std::unique_ptr<BookFixture> f;
    // Created after the fixture and reset before it in cleanup, so the picker never outlives the
    // database it reads.
    std::unique_ptr<TfrmHBChkBxs> picker;

    // Collects everything SelectChecked hands back: the modal result as an int, the ticked keys,
    // the ticked names joined into one text, and the same names as a list.
    struct Picked {
        int result = 0;
        QList<int> ids;
        QString text;
        QStringList names;
    };

    // The complect parts a, b, c (keys in that order).
    QList<int> threeParts()
    {
        // Keys are gathered in insert order, so keys[0], keys[1] and keys[2] belong to "a", "b"
        // and "c" and match list rows 0 to 2.
        QList<int> keys;
        for (const char* name : {"a", "b", "c"})
            keys << int(f->insert(QStringLiteral("INSERT INTO Cmpl (CmplNm) VALUES (:pNm)"),
                                  {{QStringLiteral("pNm"), QString::fromLatin1(name)}}));
        // The table dataset is re-read so the picker sees the three rows just written behind its
        // back.
        f->dm->tbCmpl.Refresh();
        return keys;
    }

    // The steps are arranged before SelectChecked so that they run while that call has the picker
    // on screen; they must end by closing it, or the call does not return.
    Picked pick(TDataSet& ds, const QString& keyField, bool single, std::function<void()> steps)
    {
        Picked p;
        BookFixture::WhileShown(picker.get(), std::move(steps));
        p.result = picker->SelectChecked(ds, keyField, QStringLiteral("CmplNm"), QStringLiteral("Комплект"), p.ids, p.text,
                                         &p.names, single);
        return p;
    }
    // A click in the item's check box, as the user ticks it.
    void tick(int row)
    {
        // Fails the test at once if the row does not exist, rather than clicking at an empty
        // rectangle.
        QListWidgetItem* item = picker->clb->item(row);
        QVERIFY(item);
        const QRect rect = picker->clb->visualItemRect(item);
        QStyleOptionViewItem option;
        option.initFrom(picker->clb);
        option.rect = rect;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        // The check indicator's rectangle comes from the style, as the view paints it. A click
        // elsewhere in the row only makes it current, as singleChoiceKeepsTheLastTick shows.
        const QRect box = picker->clb->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, picker->clb);
        QTest::mouseClick(picker->clb->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Row indexes of the checked items, in list order rather than the order they were ticked.
    QList<int> ticked() const
    {
        QList<int> rows;
        for (int i = 0; i < picker->clb->count(); ++i)
            if (picker->clb->item(i)->checkState() == Qt::Checked)
                rows << i;
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<BookFixture>();
        picker = std::make_unique<TfrmHBChkBxs>();
    }
    void cleanup()
    {
        picker.reset();
        f.reset();
    }

    void tickedRowsInListOrder_data()
    {
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<bool>("byRecNo");
        QTest::newRow("key field") << "CmplID" << false;
        // "!RecNo!" makes the record number the key, and it counts from one: ticked rows 0 and 2
        // give the ids 1 and 3.
        QTest::newRow("record number") << "!RecNo!" << true;
    }
    void tickedRowsInListOrder()
    {
        QFETCH(QString, keyField);
        QFETCH(bool, byRecNo);
        const QList<int> keys = threeParts();
        const Picked p = pick(f->dm->tbCmpl, keyField, false, [&] {
            QCOMPARE(picker->windowTitle(), QStringLiteral("Комплект"));
            QCOMPARE(picker->clb->count(), 3);
            QVERIFY(ticked().isEmpty());
            QVERIFY(picker->cbAll->isEnabled());
            // Row 2 is ticked before row 0, yet ids, text and names still come out as a then c, in
            // list order.
            tick(2);
            tick(0);
            QCOMPARE(ticked(), (QList<int>{0, 2}));
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
        QCOMPARE(p.result, int(mrOk));
        QCOMPARE(p.ids, byRecNo ? (QList<int>{1, 3}) : (QList<int>{keys[0], keys[2]}));
        QCOMPARE(p.text, QStringLiteral("a, c"));
        QCOMPARE(p.names, (QStringList{"a", "c"}));
        // Reading the ticks walks the dataset and leaves it past its last row instead of moving it
        // back.
        QVERIFY(f->dm->tbCmpl.Eof());  // left on its last row
    }

    void singleChoiceKeepsTheLastTick()
    {
        const QList<int> keys = threeParts();
        const Picked p = pick(f->dm->tbCmpl, QStringLiteral("CmplID"), true, [&] {
            // With single choice the all box is disabled, so only one row can ever be ticked.
            QVERIFY(!picker->cbAll->isEnabled());
            tick(0);
            // Ticking row 1 unticks row 0, so the last tick is the one kept.
            tick(1);
            QCOMPARE(ticked(), QList<int>{1});
            // "c" chosen by its text, then ticked from the keyboard.
            const QRect c = picker->clb->visualItemRect(picker->clb->item(2));
            // The click lands 10 pixels inside the row's right edge, on the text and clear of the
            // check box, so it only moves the current row.
            QTest::mouseClick(picker->clb->viewport(), Qt::LeftButton, {}, QPoint(c.right() - 10, c.center().y()));
            QCOMPARE(picker->clb->currentRow(), 2);
            QCOMPARE(ticked(), QList<int>{1});
            // Space ticks the current row and, in single mode, unticks row 1.
            QTest::keyClick(picker->clb, Qt::Key_Space);
            QCOMPARE(ticked(), QList<int>{2});
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
        QCOMPARE(p.ids, QList<int>{keys[2]});
        QCOMPARE(p.text, QStringLiteral("c"));
    }

    // The all box ticks and unticks every row; Cancel still reports what was ticked, for the
    // caller to ignore.
    void allBoxAndCancel()
    {
        threeParts();
        const Picked p = pick(f->dm->tbCmpl, QStringLiteral("CmplID"), false, [&] {
            // The click at x = 6, halfway down, lands on the box's indicator rather than its
            // label.
            QTest::mouseClick(picker->cbAll, Qt::LeftButton, {}, QPoint(6, picker->cbAll->height() / 2));
            QCOMPARE(ticked(), (QList<int>{0, 1, 2}));
            QTest::mouseClick(picker->cbAll, Qt::LeftButton, {}, QPoint(6, picker->cbAll->height() / 2));
            QVERIFY(ticked().isEmpty());
            tick(1);
            QTest::mouseClick(picker->btCancel, Qt::LeftButton);
        });
        // The outputs are filled on Cancel too; only the result tells the caller to ignore them.
        QCOMPARE(p.result, int(mrCancel));
        QCOMPARE(p.text, QStringLiteral("b"));
    }

    void nullKeyAndNullText()
    {
        TQuery query(&f->dm->DB);
        // The first row has a Null key and a Null name; the second is an ordinary 7 and 'x'.
        query.SetSQL(QStringLiteral("SELECT NULL AS CmplID, NULL AS CmplNm UNION ALL SELECT 7, 'x'"));
        query.Open();
        const Picked p = pick(query, QStringLiteral("CmplID"), false, [&] {
            // A Null name is shown as an empty item text.
            QCOMPARE(picker->clb->item(0)->text(), QString());
            tick(0);
            tick(1);
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
        // The Null key comes back as 0, and the empty name still takes its place in the joined
        // text, which therefore starts with ", ".
        QCOMPARE(p.ids, (QList<int>{0, 7}));
        QCOMPARE(p.text, QStringLiteral(", x"));
    }

    // An empty list gives empty results; what a previous call returned or showed is gone.
    void emptyListAfterAFullOne()
    {
        threeParts();
        // This first call ticks row 0 and closes, so the second call has a ticked row and filled
        // outputs it could wrongly carry over.
        pick(f->dm->tbCmpl, QStringLiteral("CmplID"), false, [&] {
            tick(0);
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
        f->dm->DB.exec(QStringLiteral("DELETE FROM Cmpl"));
        f->dm->tbCmpl.Refresh();
        // The outputs are filled with stale values before the call, to show that the call clears
        // them rather than appending to them.
        Picked p;
        p.ids = {5};
        p.text = QStringLiteral("old");
        p.names = QStringList{"old"};
        BookFixture::WhileShown(picker.get(), [&] {
            QCOMPARE(picker->clb->count(), 0);
            // The all box is not left ticked from the earlier list.
            QVERIFY(!picker->cbAll->isChecked());
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
        // The empty caption makes no difference to the outcome: an empty list with OK still gives
        // mrOk and empty outputs.
        p.result = picker->SelectChecked(f->dm->tbCmpl, QStringLiteral("CmplID"), QStringLiteral("CmplNm"), QString(), p.ids,
                                         p.text, &p.names, false);
        QCOMPARE(p.result, int(mrOk));
        QVERIFY(p.ids.isEmpty());
        QVERIFY(p.text.isEmpty());
        QVERIFY(p.names.isEmpty());
    }
};

QTEST_MAIN(TestSelInHB)
#include "tst_selinhbfrm.moc"
