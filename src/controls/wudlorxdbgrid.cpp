/*
 * Shows cell tooltips and exposes the current record number while rows paint: ActiveRecNo is set
 * only between beforePaintRows and afterPaintRows, and each tooltip event is answered from
 * cellHint.
 */
#include "controls/wudlorxdbgrid.h"

#include <QHelpEvent>
#include <QToolTip>

TwudloRxDBGrid::TwudloRxDBGrid(QWidget* parent) : TCustomWudloDBGrid(parent) {}

void TwudloRxDBGrid::beforePaintRows()
{
    TDataSet* ds = DataSet();
    ActiveRecNo = ds && ds->Active() ? ds->RecNo() : -1;
}

void TwudloRxDBGrid::afterPaintRows() { ActiveRecNo = -1; }

QString TwudloRxDBGrid::cellHint(const QModelIndex& index)
{
    TDataSet* ds = DataSet();
    TwudloColumn* column = columnAt(index.column());
    // Rows past RowsLoaded have no data to read yet, and an invalid index (no cell under the
    // mouse) gives no hint.
    if (!index.isValid() || !ds || !ds->Active() || index.row() >= ds->RowsLoaded())
        return {};
    const QString text = model()->data(index, Qt::DisplayRole).toString();
    QString hint;
    if (CellHintPriority == chpAll)
        hint = text;
    else if (CellHintPriority == chpTruncOnly && fontMetrics().horizontalAdvance(text) + 6 > columnWidth(index.column()))
        hint = text;
    if (OnGetCellHint && CellHintPriority != chpTruncOnly) {
        TField* field = column ? column->Field() : nullptr;
        try {
            ds->WithRow(index.row(), [&] { OnGetCellHint(*this, field, hint); });
        } catch (const std::exception&) {}
    }
    return hint;
}

bool TwudloRxDBGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = cellHint(indexAt(help->pos()));
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        // An empty hint hides a tooltip left from another cell.
        return true;
    }
    return TCustomWudloDBGrid::viewportEvent(event);
}
