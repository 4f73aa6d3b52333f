/*
 * Shared helpers for the money grids. SetupMoneyGrid builds the columns, options, hint and base
 * cell look, and the add, edit and delete helpers act on the grid's data set inside
 * RunMoneyAction. SelectGridColumn maps a grid column and the data set's current row to a view
 * index. The remaining helpers pick an image for an amount, keep an image index on a menu action,
 * and format a menu amount with the currency symbol.
 */
#include "mainwindow/cash/moneygrid.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/connection.h"
#include "core/dm/money.h"
#include "core/gunit.h"
#include "platform/dataset/prompter.h"

#include <QAction>

void SetupMoneyGrid(TCustomWudloDBGrid& grid, const QList<TMoneyColumn>& columns, const QString& hint)
{
    grid.SetOptions(grid.Options() | dgEditing | dgConfirmDelete | dgDisableInsert | dgDisableDelete);
    for (const TMoneyColumn& spec : columns) {
        TwudloColumn& column = grid.Columns().Add(QLatin1String(spec.field), QString::fromUtf8(spec.title), spec.width);
        column.SetReadOnly(spec.readOnly);
    }
    if (!hint.isEmpty())
        grid.setToolTip(hint);
    // The accessible name is set even when the hint is empty, unlike the tooltip.
    grid.setAccessibleName(hint);
    // This replaces any earlier cell-look handler. A page that adds its own look captures this one
    // first.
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
    // column indexes grid.Columns(), not the view. An out-of-range column, or a grid without an
    // open set or a model, does nothing.
    if (!ds || !ds->Active() || !grid.model() || column < 0 || column >= grid.Columns().Count())
        return;
    // The view position can differ from the column's index; a negative result is skipped below.
    const int viewColumn = grid.viewColumnOf(grid.Columns()[column]);
    const int row = ds->CurrentRow();
    if (viewColumn >= 0 && row >= 0)
        grid.setCurrentIndex(grid.model()->index(row, viewColumn));
}

void FocusMoneyCell(TCustomWudloDBGrid& grid, int column)
{
    SelectGridColumn(grid, column);
    grid.setFocus();
    // The editor opens only when a current cell could be selected.
    if (grid.currentIndex().isValid())
        static_cast<QAbstractItemView&>(grid).edit(grid.currentIndex());
}

void AddMoneyRow(TCustomWudloDBGrid& grid, int column)
{
    TDataSet* ds = grid.DataSet();
    if (!ds || !ds->Active())
        return;
    RunMoneyAction([&] {
        // After Append, FocusMoneyCell opens the chosen cell of the new row for typing.
        ds->Append();
        FocusMoneyCell(grid, column);
    });
}

void EditMoneyRow(TCustomWudloDBGrid& grid, int column)
{
    TDataSet* ds = grid.DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    RunMoneyAction([&] {
        SelectGridColumn(grid, column);
        ds->Edit();
        if (grid.currentIndex().isValid())
            static_cast<QAbstractItemView&>(grid).edit(grid.currentIndex());
        grid.setFocus();
    });
}

void DeleteMoneyRow(TCustomWudloDBGrid& grid)
{
    TDataSet* ds = grid.DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    RunMoneyAction([&] { ds->Delete(); });
}

int MoneyImageIndex(Currency amount)
{
    // Zero gives -1, the same value ItemImage returns for an action that has no image.
    if (amount > Currency())
        return 43;
    if (amount < Currency())
        return 44;
    return -1;
}

void SetItemImage(QAction* item, int index) { item->setProperty("imageIndex", index); }

int ItemImage(const QAction* item)
{
    // The index is kept as a dynamic property of the action, so any QAction can carry it.
    const QVariant index = item->property("imageIndex");
    return index.isValid() ? index.toInt() : -1;
}

QString MenuAmountText(Currency amount) { return TDMMoney::GeneralAmountText(amount) + QLatin1Char(' ') + CurrencySymbol; }

bool RunMoneyAction(const std::function<void()>& action)
{
    // EAbort ends the action silently. Any other std::exception is reported through DMConnection,
    // or with a message box when there is none. Both cases return false, and exceptions not
    // derived from std::exception pass through.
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
