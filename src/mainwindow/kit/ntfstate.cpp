#include "mainwindow/kit/ntfstate.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/notifications.h"
#include "core/dm/refbooks.h"
#include "platform/nullvalue.h"

#include <QPainter>

int NtfStateImage(const QVariant& state)
{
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
        return value >= 11 ? 33 : -1;
    }
}

int NtfStateColumnWidth(const TCustomWudloDBGrid& grid)
{
    int widest = 0;
    for (int state : {0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 30})
        widest = qMax(widest, grid.fontMetrics().horizontalAdvance(NtfStateText(state)));
    return widest + 18 + 12;  // the picture and the cell's margins
}

void DrawNtfStateImages(TCustomWudloDBGrid& grid)
{
    grid.OnDrawColumnCell = [](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int, TwudloColumn& column,
                               const TGridDrawState&) {
        TDataSet* ds = sender.DataSet();
        if (column.FieldName() != QLatin1String("clcStsStr") || !ds || !DMRefBooks)
            return;
        const int image = NtfStateImage(ds->FieldByName(QStringLiteral("Sts")).Value());
        if (image < 0)
            return;
        const int left = sender.layoutDirection() == Qt::RightToLeft ? rect.left() + 2 : rect.right() + 1 - 18;
        canvas.drawPixmap(left, rect.top() + 1, DMRefBooks->ImgLst.Image(image));
    };
}
