/*
 * Code shared by the money grids. SetupMoneyGrid adds the columns and the cell fonts.
 * SelectGridColumn and FocusMoneyCell move the cursor to a column of the current row and open its
 * editor. DrawOperationImages hooks onto the draw handler to paint the picture that
 * MoneyImageIndex picks from the row's Amt. SetItemImage and ItemImage store an image index on a
 * menu action as a dynamic property, and RunMoneyAction wraps a user action, returning false when
 * it stopped early.
 */
#include "mainwindow/kit/moneygrid.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/connection.h"
#include "core/dm/refbooks.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/prompter.h"

#include <QAction>
#include <QIcon>
#include <QPainter>

namespace {
// Gives a null pixmap when the reference-book module is absent or the index is negative (a zero
// amount gives -1); callers then draw nothing or clear the icon.
QPixmap stockImage(int index) { return DMRefBooks && index >= 0 ? DMRefBooks->ImgLst.Image(index) : QPixmap(); }
}  // namespace

void SetupMoneyGrid(TCustomWudloDBGrid& grid, const QList<TMoneyColumn>& columns, const QString& hint)
{
    // Adds these options to those the grid already has instead of replacing them.
    grid.SetOptions(grid.Options() | dgEditing | dgConfirmDelete | dgDisableInsert | dgDisableDelete);
    // Enter in a cell's editor stores the row, as in the other grids.
    grid.PostOnEnterPress = true;
    for (const TMoneyColumn& spec : columns) {
        // The date of a row shows its time too: the column is at least as wide as that text.
        const QString field = QLatin1String(spec.field);
        // Only the "Dt" column goes through AddCardDateColumn, which sets it editable, so the next
        // line applies the spec's read-only flag to every column alike.
        TwudloColumn& column = field == QLatin1String("Dt")
                                   ? AddCardDateColumn(grid, field, QString::fromUtf8(spec.title), spec.width, true)
                                   : grid.Columns().Add(field, QString::fromUtf8(spec.title), spec.width);
        column.SetReadOnly(spec.readOnly);
    }
    // The tool tip is set only for a non-empty hint, but the accessible name is always set, even
    // to an empty one.
    if (!hint.isEmpty())
        grid.setToolTip(hint);
    grid.setAccessibleName(hint);
    // Replaces any cell-props handler set before, which is why the audit column's italics are set
    // here rather than left to ItalicAuditColumn.
    grid.OnGetCellProps = [](TCustomWudloDBGrid&, TField* field, QFont& font, QColor&, QColor&) {
        if (!field)
            return;
        if (field->FieldName() == QLatin1String("Amt"))
            font.setBold(true);
        else if (field->FieldName() == QLatin1String("clcLog"))
            font.setItalic(true);
    };
}

void SelectGridColumn(TCustomWudloDBGrid& grid, int column)
{
    TDataSet* ds = grid.DataSet();
    // Uses the same guards as SetSelectedIndex: with no active dataset, no model or a column out
    // of range, the cursor stays where it is.
    if (!ds || !ds->Active() || !grid.model() || column < 0 || column >= grid.Columns().Count())
        return;
    const int viewColumn = grid.viewColumnOf(grid.Columns()[column]);
    const int row = ds->CurrentRow();
    if (viewColumn >= 0 && row >= 0)
        grid.setCurrentIndex(grid.model()->index(row, viewColumn));
}

void FocusMoneyCell(TCustomWudloDBGrid& grid, int column)
{
    SelectGridColumn(grid, column);
    // Focus comes before edit so the editor opens in the focused grid; the editor opens only when
    // a current cell exists.
    grid.setFocus();
    if (grid.currentIndex().isValid())
        static_cast<QAbstractItemView&>(grid).edit(grid.currentIndex());
}

int MoneyImageIndex(Currency amount)
{
    // Compares with a default-built Currency, taken as zero: a positive amount gives 43, a
    // negative one 44, and zero gives -1, which means no picture.
    if (amount > Currency())
        return 43;
    if (amount < Currency())
        return 44;
    return -1;
}

void DrawOperationImages(TCustomWudloDBGrid& grid, bool mirrorable)
{
    const auto previous = grid.OnDrawColumnCell;
    grid.OnDrawColumnCell = [previous, mirrorable](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                                   TwudloColumn& column, const TGridDrawState& state) {
        if (previous)
            previous(sender, canvas, rect, dataCol, column, state);
        TDataSet* ds = sender.DataSet();
        // Only the clcOpr column gets a picture, drawn after any earlier handler has painted the
        // cell.
        if (!ds || column.FieldName() != QLatin1String("clcOpr"))
            return;
        const QPixmap image = stockImage(MoneyImageIndex(NvlCurr(ds->FieldByName(QStringLiteral("Amt")).Value())));
        if (image.isNull())
            return;
        // For a cell from x 100 to 299 the picture starts at 282 (300 - 18), or at 102 when
        // mirrorable in a right-to-left grid; either way it sits 1 pixel below the cell's top.
        const int left = mirrorable && sender.layoutDirection() == Qt::RightToLeft ? rect.left() + 2 : rect.right() + 1 - 18;
        canvas.drawPixmap(left, rect.top() + 1, image);
    };
}

void SetItemImage(QAction* item, int index)
{
    // The index is kept even when no pixmap exists for it, so ItemImage still returns it.
    item->setProperty("imageIndex", index);
    const QPixmap image = stockImage(index);
    item->setIcon(image.isNull() ? QIcon() : QIcon(image));
}

int ItemImage(const QAction* item)
{
    const QVariant index = item->property("imageIndex");
    // An action never given an index reports -1.
    return index.isValid() ? index.toInt() : -1;
}

bool RunMoneyAction(const std::function<void()>& action)
{
    // True only when the action ran to its end. EAbort ends it without a message; any other
    // std::exception goes to the connection module's handler, or to a plain error box when there
    // is no connection.
    try {
        action();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (DMConnection)
            DMConnection->OnAppException(e);
        else
            MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
    return false;
}
