/*
 * A grid with a button bar above it. AddTool adds buttons that add, edit, delete or refresh rows
 * of the grid's dataset, each run through RunShowingAppErrors so failures are shown. The optional
 * hooks CanAddRow and NewRowAdded let the owner refuse a new row or take it over. SetEntryColumns
 * chooses the column selected for new and edited rows. ApplyUserRights enables each button by the
 * right it was given.
 */
#include "mainwindow/kit/gridpage.h"

#include "controls/wudlodbgrid.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString toolText(TGridTool tool)
{
    switch (tool) {
    case TGridTool::Add:
        return QStringLiteral("Добавить");
    case TGridTool::Edit:
        return QStringLiteral("Изменить");
    case TGridTool::Delete:
        return QStringLiteral("Удалить");
    case TGridTool::Refresh:
        return QStringLiteral("Обновить");
    }
    return {};
}

bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }
}  // namespace

TGridPage::TGridPage(TwudloDBGrid* grid, const char* barName, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    m_bar = new QWidget(this);
    if (barName)
        m_bar->setObjectName(QLatin1String(barName));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // The stretch at the end keeps the buttons on the left; AddTool inserts before it.
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    // The grid is moved into this page.
    m_grid->setParent(this);
    layout->addWidget(m_grid, 1);
}

TDataSet* TGridPage::DataSet() const { return m_grid->DataSet(); }

void TGridPage::SetDataSource(TDataSource* source) { m_grid->SetDataSource(source); }

QToolButton* TGridPage::AddTool(TGridTool tool, const char* name, const QString& hint, int right)
{
    QToolButton* button = CardToolButton(m_bar, name, toolText(tool), hint);
    auto* bar = static_cast<QHBoxLayout*>(m_bar->layout());
    // count() - 1 is the index of the stretch.
    bar->insertWidget(bar->count() - 1, button);  // before the room at the end
    // A negative right leaves the button out of ApplyUserRights, so it stays enabled.
    m_tools.append(Tool{button, right});
    connect(button, &QToolButton::clicked, this, [this, tool] {
        switch (tool) {
        case TGridTool::Add:
            AddRow();
            break;
        case TGridTool::Edit:
            EditRow();
            break;
        case TGridTool::Delete:
            DeleteRow();
            break;
        case TGridTool::Refresh:
            RefreshRows();
            break;
        }
    });
    return button;
}

void TGridPage::SetEntryColumns(int newRow, int editedRow)
{
    m_newRowColumn = newRow;
    m_editedRowColumn = editedRow;
}

void TGridPage::AddRow()
{
    TDataSet* ds = DataSet();
    // CanAddRow is optional; when set and it answers false, no row is added.
    if (!ds || (CanAddRow && !CanAddRow()) || !ds->Active())
        return;
    if (!RunShowingAppErrors([ds] { ds->Append(); }))
        return;
    SetSelectedIndex(*m_grid, m_newRowColumn);
    m_grid->setFocus();
    // NewRowAdded answering true means it dealt with the new row; otherwise the cell editor opens
    // on the entry column.
    if (!NewRowAdded || !NewRowAdded())
        OpenCellEditor(*m_grid);
}

void TGridPage::EditRow()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // The column is selected before Edit, so it moves even when the rules refuse the edit.
    SetSelectedIndex(*m_grid, m_editedRowColumn);
    // The rules may leave the row as it is without a word.
    if (!RunShowingAppErrors([ds] { ds->Edit(); }) || !editing(*ds))
        return;
    m_grid->setFocus();
    OpenCellEditor(*m_grid);
}

void TGridPage::DeleteRow()
{
    TDataSet* ds = DataSet();
    if (ds && ds->Active() && !ds->IsEmpty())
        RunShowingAppErrors([ds] { ds->Delete(); });
}

void TGridPage::RefreshRows()
{
    TDataSet* ds = DataSet();
    if (ds && ds->Active())
        RunShowingAppErrors([ds] {
            // A pending edit is posted first; if posting fails, the refresh does not run.
            PostIfEditing(*ds);
            ds->Refresh();
        });
}

bool TGridPage::StorePendingEdit()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return true;
    // True when nothing is pending, or when the post succeeded and the dataset left editing. An
    // error, or a row still in edit, gives false.
    return RunShowingAppErrors([ds] { PostIfEditing(*ds); }) && !editing(*ds);
}

void TGridPage::ApplyUserRights()
{
    for (const Tool& tool : m_tools)
        if (tool.right >= 0)
            tool.button->setEnabled(HeldRight(tool.right));
}
