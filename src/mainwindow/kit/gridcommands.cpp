/*
 * Attaches list commands to one grid. Created as the grid's child, the object filters the grid's
 * key presses and takes over its title click. Find, Sort and Filter act on the grid's dataset
 * through the current column. Filter wraps whatever record filter the dataset already had, kept in
 * m_previousFilter, and puts it back when the text is emptied. Texts are asked through the AskText
 * hook or a QInputDialog, and the last find and filter texts are offered again next time.
 */
#include "mainwindow/kit/gridcommands.h"

#include "controls/wudlodbgrid.h"
#include "platform/dataset/dataset.h"
#include "platform/i18n/windowtext.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>

TGridCommands::TGridCommands(TCustomWudloDBGrid& grid) : QObject(&grid), m_grid(&grid)
{
    setObjectName(grid.objectName() + QStringLiteral("Commands"));
    m_columnsMenu = new QMenu(&grid);
    m_columnsMenu->setObjectName(grid.objectName() + QStringLiteral("Columns"));
    grid.installEventFilter(this);
    // Replaces any title click handler the grid already had.
    grid.OnTitleClick = [this](TCustomWudloDBGrid&, TwudloColumn& column) { Sort(column); };
    grid.TitleButtons = true;
}

bool TGridCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the grid's own destructor still sends it events (its focus leaving), and
    // comparing with the guarded pointer then would read a grid that is half gone.
    if (event->type() == QEvent::KeyPress && watched == m_grid) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Exactly Ctrl: with Shift or Alt added, the key passes on untouched.
        if (key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_F:
                Find();
                // Returning true swallows the key, so the grid never sees it.
                return true;
            case Qt::Key_S:
                SortByCurrentColumn();
                return true;
            case Qt::Key_T:
                Filter();
                return true;
            case Qt::Key_W:
                ShowColumnsMenu();
                return true;
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TGridCommands::askText(const QString& title, const QString& label, QString& text)
{
    if (AskText)
        return AskText(title, label, text);
    bool ok = false;
    // The current text is the default answer; a cancel leaves text unchanged.
    const QString answer = QInputDialog::getText(m_grid, title, label, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

TwudloColumn* TGridCommands::currentColumn() const
{
    // m_grid is a QPointer and becomes null once the grid is destroyed.
    if (!m_grid)
        return nullptr;
    // An out-of-range selection, such as -1, falls back to the first visible column.
    const int index = m_grid->SelectedIndex();
    if (index >= 0 && index < m_grid->Columns().Count())
        return &m_grid->Columns()[index];
    for (int i = 0; i < m_grid->Columns().Count(); ++i)
        if (m_grid->Columns()[i].Visible())
            return &m_grid->Columns()[i];
    return nullptr;
}

void TGridCommands::Find()
{
    TDataSet* rows = m_grid ? m_grid->DataSet() : nullptr;
    TwudloColumn* column = currentColumn();
    if (!rows || !rows->Active() || rows->IsEmpty() || !column)
        return;
    TField* field = rows->FindField(column->FieldName());
    // m_findText stays between searches and is offered again; a cancel or an empty text stops the
    // search.
    if (!field || !askText(WindowText(QStringLiteral("Поиск")), column->DisplayTitle() + QLatin1Char(':'), m_findText) ||
        m_findText.isEmpty())
        return;
    // From the row after the current one, round to the start.
    const int count = rows->RecordCount();
    const int start = rows->CurrentRow();
    for (int step = 1; step <= count; ++step) {
        // The dataset is not empty here, so count is above 0. With 5 rows and current row 3, rows
        // 4, 0, 1, 2 and 3 are checked, the current row last.
        const int row = (start + step) % count;
        if (rows->RowDisplayText(row, *field).contains(m_findText, Qt::CaseInsensitive)) {
            // CurrentRow counts from 0, SetRecNo from 1.
            rows->SetRecNo(row + 1);
            return;
        }
    }
}

void TGridCommands::Sort(TwudloColumn& column)
{
    TDataSet* rows = m_grid ? m_grid->DataSet() : nullptr;
    if (!rows || !rows->FindField(column.FieldName()))
        return;
    // A column unsorted or sorted descending becomes ascending; an ascending one becomes
    // descending.
    const bool ascending = column.SortMarker() != smUp;
    for (int i = 0; i < m_grid->Columns().Count(); ++i)
        m_grid->Columns()[i].SetSortMarker(smNone);
    column.SetSortMarker(ascending ? smUp : smDown);
    rows->SetIndexFieldNames(column.FieldName() + (ascending ? QString() : QStringLiteral(" DESC")));
}

void TGridCommands::SortByCurrentColumn()
{
    if (TwudloColumn* column = currentColumn())
        Sort(*column);
}

void TGridCommands::Filter()
{
    TDataSet* rows = m_grid ? m_grid->DataSet() : nullptr;
    TwudloColumn* column = currentColumn();
    if (!rows || !rows->Active() || !column || !rows->FindField(column->FieldName()))
        return;
    QString text = m_filterText;
    if (!askText(WindowText(QStringLiteral("Фильтр")), column->DisplayTitle() + QLatin1Char(':'), text))
        return;
    m_filterText = text;
    m_filterField = column->FieldName();
    // The rows' own record filter, when they have one, still applies; it comes back alone when
    // the text is emptied.
    if (!m_filterInstalled)
        m_previousFilter = rows->OnFilterRecord;
    // Filtering is switched off before the handler changes, so the SetFiltered(true) that follows
    // applies the new handler.
    rows->SetFiltered(false);
    if (m_filterText.isEmpty()) {
        rows->OnFilterRecord = m_previousFilter;
        m_filterInstalled = false;
        if (m_previousFilter)
            rows->SetFiltered(true);
        return;
    }
    const QString field = m_filterField;
    const QString wanted = m_filterText;
    // Field and text are copied, so later changes to the members leave the installed filter alone
    // until the next call.
    rows->OnFilterRecord = [field, wanted, previous = m_previousFilter](TDataSet& ds, bool& accept) {
        if (previous)
            previous(ds, accept);
        // The previous filter runs first; a row it rejects stays rejected.
        if (accept)
            accept = ds.FieldByName(field).DisplayText().contains(wanted, Qt::CaseInsensitive);
    };
    m_filterInstalled = true;
    rows->SetFiltered(true);
}

void TGridCommands::ShowColumnsMenu()
{
    if (!m_grid)
        return;
    // Rebuilt on every call, so the check marks follow the columns' current visibility.
    m_columnsMenu->clear();
    for (int i = 0; i < m_grid->Columns().Count(); ++i) {
        TwudloColumn& column = m_grid->Columns()[i];
        QAction* item = m_columnsMenu->addAction(column.Title());
        item->setCheckable(true);
        item->setChecked(column.Visible());
        const QString field = column.FieldName();
        // The column is looked up by field name when toggled, not held by reference.
        connect(item, &QAction::toggled, this, [this, field](bool on) {
            if (m_grid)
                if (TwudloColumn* shown = m_grid->Columns().ColumnByFieldName(field))
                    shown->SetVisible(on);
        });
    }
    // Opens at the grid's top-left corner.
    m_columnsMenu->popup(m_grid->mapToGlobal(QPoint(0, 0)));
}
