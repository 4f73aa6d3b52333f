/*
 * Shows a notification's send state in its grid and lets the user send a failed one again.
 * NtfStateImage maps the Sts value to a stock image, NtfStateColumnWidth sizes the column from the
 * state texts, and DrawNtfStateImages paints the picture. AddNtfResendMenu gives the grid a
 * context menu whose single item is enabled anew each time the menu opens, and whose action reads
 * the current row again when triggered.
 */
#include "mainwindow/kit/ntfstate.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/notifications.h"
#include "core/dm/refbooks.h"
#include "core/valuehelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/resourcestring.h"
#include "platform/nullvalue.h"

#include <QMenu>
#include <QPainter>

VLBRK_RESOURCESTRING(frm_main, rs960, "Отправить повторно")

int NtfStateImage(const QVariant& state)
{
    // The null check comes first, because toInt would turn a null into 0 and show the picture of
    // state 0.
    if (IsNullValue(state))
        return -1;
    const int value = state.toInt();
    switch (value) {
    case 0:
        return 30;
    case 1:
        return 31;
    case 2:
        return 32;
    default:
        // For example, 15 gives 33, while 5 and -2 give -1.
        return value >= 11 ? 33 : -1;
    }
}

int NtfStateColumnWidth(const TCustomWudloDBGrid& grid)
{
    int widest = 0;
    // Measures the text NtfStateText gives for each listed state and keeps the widest.
    for (int state : {0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30})
        widest = qMax(widest, grid.fontMetrics().horizontalAdvance(NtfStateText(state)));
    return widest + 18 + 12;  // the picture and the cell's margins
}

void DrawNtfStateImages(TCustomWudloDBGrid& grid)
{
    // Assigns the handler outright, so any draw handler set before no longer runs.
    grid.OnDrawColumnCell = [](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int, TwudloColumn& column,
                               const TGridDrawState&) {
        TDataSet* ds = sender.DataSet();
        // Without the reference-book module there is no image list, so nothing is drawn.
        if (column.FieldName() != QLatin1String("clcStsStr") || !ds || !DMRefBooks)
            return;
        const int image = NtfStateImage(ds->FieldByName(QStringLiteral("Sts")).Value());
        if (image < 0)
            return;
        // Always mirrors in a right-to-left grid; DrawOperationImages mirrors only when asked to.
        const int left = sender.layoutDirection() == Qt::RightToLeft ? rect.left() + 2 : rect.right() + 1 - 18;
        canvas.drawPixmap(left, rect.top() + 1, DMRefBooks->ImgLst.Image(image));
    };
}

void AddNtfResendMenu(TCustomWudloDBGrid& grid)
{
    auto* menu = new QMenu(&grid);
    menu->setObjectName(QStringLiteral("pmNtf"));
    QAction* resend = menu->addAction(QString(frm_main::rs960));
    resend->setObjectName(QStringLiteral("miNtfResend"));
    TCustomWudloDBGrid* owner = &grid;
    // Returns the dataset only when it is active, not empty and browsing; while a row is being
    // edited or inserted it returns null, which disables the item and makes a trigger do nothing.
    auto currentRow = [owner]() -> TDataSet* {
        TDataSet* ds = owner->DataSet();
        return ds && ds->Active() && !ds->IsEmpty() && ds->State() == dsBrowse ? ds : nullptr;
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, [resend, currentRow] {
        TDataSet* ds = currentRow();
        // Enabled only when NtfStateFailed accepts the current row's state.
        resend->setEnabled(ds && NtfStateFailed(ds->FieldByName(QStringLiteral("Sts")).Value()));
    });
    QObject::connect(resend, &QAction::triggered, &grid, [currentRow] {
        TDataSet* ds = currentRow();
        if (!ds || !DMNotifications)
            return;
        // The key is read before the deferred call, so the lambda holds a plain int rather than
        // the dataset.
        const int key = NvlInt(ds->FieldByName(QStringLiteral("NtfID")).Value());
        RunShowingAppErrors([key] {
            // Sent meanwhile by another click or another copy: the list shows what it is now.
            if (!DMNotifications->ResendNtf(key))
                DMNotifications->RefreshNtfLists();
        });
    });
    // The custom policy is what makes customContextMenuRequested fire; in a scroll area its
    // position is in viewport coordinates, hence the mapping through the viewport.
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&grid, &QWidget::customContextMenuRequested, menu,
                     [owner, menu](const QPoint& at) { menu->popup(owner->viewport()->mapToGlobal(at)); });
}
