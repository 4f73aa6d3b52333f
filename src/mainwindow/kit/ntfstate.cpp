#include "mainwindow/kit/ntfstate.h"

#include "controls/wudlodbgrid.h"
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
