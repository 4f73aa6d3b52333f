// The flag popup as a user meets it: one check box per flag, checked from the flags given,
// toggled with the keyboard and confirmed or cancelled with its buttons or keys, and opened at
// the mouse cursor inside the screen's available area.
#include "mainwindow/dialogs/frm_accprty.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Captions handed to EditFlags; item i stands for bit i of the flags, so flags 3 shows as "11" and
// flags 2 as "01" in the data rows below.
const QStringList Names{QStringLiteral("Проведен"), QStringLiteral("Гарантия")};
}

// Each test function, and each of its data rows, gets a fresh popup from init, and cleanup
// destroys it afterwards.
class TestFlagPopup : public QObject {
    Q_OBJECT
    std::unique_ptr<TfrmAccPrty> popup;

    // Runs EditFlags while the user does what `act` does in the shown popup.
    int edit(int& flags, const std::function<void(TfrmAccPrty&)>& act, const QStringList& names = Names)
    {
        // The action is queued with a zero timeout so it runs from the event loop EditFlags enters
        // while the popup is shown; run directly, it would act before the popup exists on screen.
        QTimer::singleShot(0, this, [this, act] {
            // A failing QVERIFY here returns only from the lambda, so the popup is not closed and
            // EditFlags does not return for the test to finish.
            QVERIFY(popup->isVisible());
            act(*popup);
        });
        // Flags are passed by reference and are compared after this returns, so EditFlags writes
        // the checked items back into them.
        return popup->EditFlags(names, flags);
    }

private slots:
    void init() { popup = std::make_unique<TfrmAccPrty>(); }
    void cleanup() { popup.reset(); }

    void editFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("checkedBefore");  // one character per item
        QTest::addColumn<int>("toggleRow");  // -1: none
        QTest::addColumn<QString>("finish");  // "ok", "cancel", "enter", "esc"
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("flagsAfter");
        // Flags 3 checks both items; Space on row 1 clears bit 1, leaving 1, and OK answers 1.
        QTest::newRow("warranty unchecked, OK") << 3 << "11" << 1 << "ok" << 1 << 1;
        QTest::newRow("posted checked, Enter") << 2 << "01" << 0 << "enter" << 1 << 3;
        // Bit 2 of 7 has no item, so it cannot be shown; the result 3 shows that bits beyond the
        // items are dropped.
        QTest::newRow("bits above the items cleared") << 7 << "11" << -1 << "ok" << 1 << 3;
        // Cancel answers 2, yet the flags are still rebuilt from the check boxes: 1 with row 1
        // toggled gives 3.
        QTest::newRow("cancel still rebuilds") << 1 << "10" << 1 << "cancel" << 2 << 3;
        // Esc also answers 2; flags 0 with row 0 toggled gives 1.
        QTest::newRow("Esc cancels") << 0 << "00" << 0 << "esc" << 2 << 1;
    }
    void editFlags()
    {
        QFETCH(int, flags);
        QFETCH(QString, checkedBefore);
        QFETCH(int, toggleRow);
        QFETCH(QString, finish);
        QFETCH(int, result);
        QFETCH(int, flagsAfter);
        QString shown;
        // The check states are read before any toggling, so shown records what the popup opened
        // with.
        const int answer = edit(flags, [&](TfrmAccPrty& p) {
            for (int i = 0; i < p.clb->count(); ++i)
                shown += p.clb->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
            if (toggleRow >= 0) {
                p.clb->setCurrentRow(toggleRow);
                // Space toggles the check state of the current item only.
                QTest::keyClick(p.clb, Qt::Key_Space);
            }
            // Enter and Esc go to the list itself, which expects the popup to treat them as OK and
            // Cancel.
            if (finish == QLatin1String("ok"))
                QTest::mouseClick(p.btOK, Qt::LeftButton);
            else if (finish == QLatin1String("cancel"))
                QTest::mouseClick(p.btCancel, Qt::LeftButton);
            else
                QTest::keyClick(p.clb, finish == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
        });
        QCOMPARE(shown, checkedBefore);
        QCOMPARE(answer, result);
        QCOMPARE(flags, flagsAfter);
        QVERIFY(!popup->isVisible());
        // The items outlive the closed popup, so its list can still be read after EditFlags
        // returns.
        QCOMPARE(popup->clb->item(0)->text(), Names.at(0));
    }

    void popupIsAFramelessWindowWithPictureButtons()
    {
        QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The same fixed size is assumed when PopupPosition is called directly in
        // positionOffTheScreens.
        QCOMPARE(popup->size(), QSize(170, 119));
        QVERIFY(popup->btOK->text().isEmpty());
        QVERIFY(!popup->btOK->icon().isNull());
        QVERIFY(!popup->btCancel->icon().isNull());
        QCOMPARE(popup->btOK->size(), QSize(24, 24));
    }

    void opensAtTheCursorInsideTheScreen_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("middle") << "middle";
        QTest::newRow("bottom right corner") << "corner";
        QTest::newRow("right edge") << "right";
    }
    void opensAtTheCursorInsideTheScreen()
    {
        QFETCH(QString, where);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QPoint cursor = area.center();
        if (where == QLatin1String("corner"))
            cursor = area.bottomRight();
        else if (where == QLatin1String("right"))
            cursor = QPoint(area.right() - 10, area.top() + 20);
        // Placement depends on the real cursor, so the test fails at once if the platform refused
        // to move it.
        QCursor::setPos(cursor);
        QCOMPARE(QCursor::pos(), cursor);
        QRect shownAt;
        int flags = 1;
        edit(flags, [&](TfrmAccPrty& p) {
            shownAt = p.frameGeometry();
            QTest::mouseClick(p.btCancel, Qt::LeftButton);
        });
        // The message gives the popup's frame geometry as x,y widthxheight when it leaves the
        // available area.
        QVERIFY2(area.contains(shownAt),
                 qPrintable(
                     QStringLiteral("%1,%2 %3x%4").arg(shownAt.x()).arg(shownAt.y()).arg(shownAt.width()).arg(shownAt.height())));
        // In the middle the top-left corner sits on the cursor; near the right edge x is pulled
        // back so the frame ends at area.right() (area.x() + area.width() is one past it) while y
        // stays; in the corner both edges are clamped.
        if (where == QLatin1String("middle"))
            QCOMPARE(shownAt.topLeft(), cursor);
        else if (where == QLatin1String("right"))
            QCOMPARE(shownAt.topLeft(), QPoint(area.x() + area.width() - shownAt.width(), cursor.y()));
        else
            QCOMPARE(shownAt.bottomRight(), area.bottomRight());
    }

    // Off every screen the primary screen's area applies; only the right and bottom edges move it.
    void positionOffTheScreens_data()
    {
        QTest::addColumn<QPoint>("offset");  // from the area's bottom-right or top-left corner
        QTest::addColumn<bool>("fromBottomRight");
        QTest::newRow("beyond the bottom right") << QPoint(500, 400) << true;
        QTest::newRow("before the top left") << QPoint(-300, -200) << false;
    }
    void positionOffTheScreens()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, fromBottomRight);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(170, 119);
        const QPoint cursor = (fromBottomRight ? area.bottomRight() : area.topLeft()) + offset;
        // Precondition: the chosen point must lie outside every screen, or the case tests nothing.
        QVERIFY(!QGuiApplication::screenAt(cursor));
        // PopupPosition is static, so placement is checked without showing the popup.
        const QPoint place = TfrmAccPrty::PopupPosition(cursor, size);
        if (fromBottomRight)
            QCOMPARE(place, QPoint(area.x() + area.width() - size.width(), area.y() + area.height() - size.height()));
        else
            QCOMPARE(place, cursor);  // the left and top edges are not clamped
    }
};

QTEST_MAIN(TestFlagPopup)
#include "tst_flagpopup.moc"
