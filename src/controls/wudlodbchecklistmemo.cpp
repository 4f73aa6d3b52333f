/*
 * Shows a chosen set of records from a list data source as names in a read-only memo, with a
 * button that opens a dialog grid where a click ticks or unticks a row. The grid's selected rows
 * hold the state: Value walks their bookmarks to build the comma-separated key list and the memo
 * text, and SetValue rebuilds the selection by locating each key. A field data link on the list
 * source keeps the button enabled only while the memo is enabled and the link active. SetListField
 * and SetKeyField rebuild the grid's two columns, so both names must be set before the list shows.
 */
#include "controls/wudlodbchecklistmemo.h"
#include "platform/dataset/prompter.h"

#include <QEvent>

#include "controls/fielddatalink.h"
#include "platform/dataset/datasource.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---------------------------------------------------------------- list grid

TwudloDBCheckListMemo_List::TwudloDBCheckListMemo_List(QWidget* parent) : TwudloDBGrid(parent)
{
    setObjectName(QStringLiteral("TwudloDBCheckListMemo_List"));
    SetOptions(TDBGridOptions(dgRowSelect | dgMultiselect));  // read-only, no titles, indicator or lines
    SetReadOnly(true);
    SetMultiSelectMode(true);  // a click toggles the row
    setVerticalScrollMode(ScrollPerPixel);
    // The check column: a check box, ticked for chosen rows.
    OnDrawColumnCell = [](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn&,
                          const TGridDrawState&) {
        // Only the check column is drawn here: the key's value never shows, and the centred box is
        // ticked when the row being painted is selected.
        if (dataCol != 0)
            return;
        auto& grid = static_cast<TwudloDBCheckListMemo_List&>(sender);
        canvas.fillRect(rect, grid.palette().color(QPalette::Base));
        QStyleOptionButton box;
        const int size = grid.style()->pixelMetric(QStyle::PM_IndicatorWidth);
        box.rect = QRect(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
        box.state = QStyle::State_Enabled | (grid.RowSelected(grid.PaintingRow()) ? QStyle::State_On : QStyle::State_Off);
        grid.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &canvas, &grid);
    };
}

void TwudloDBCheckListMemo_List::SetListField(const QString& keyField, const QString& listField)
{
    Columns().Clear();
    if (keyField.isEmpty() || listField.isEmpty())
        return;
    // The check column stands over the key field and draws only the box.
    Columns().Add(keyField, QString(), 24).SetAlignment(Qt::AlignCenter);
    // The name column follows and, with the last section stretched, takes the rest of the width.
    Columns().Add(listField, QString(), 200);
    horizontalHeader()->setStretchLastSection(true);
}

void TwudloDBCheckListMemo_List::wheelEvent(QWheelEvent* event)
{
    TDataSet* ds = DataSet();
    // The wheel is always consumed so the grid's own scrolling never runs; each wheel event moves
    // the current record one row, down for a negative delta.
    event->accept();
    if (!ds || !ds->Active() || event->angleDelta().y() == 0)
        return;
    RunShowingErrors([&] { event->angleDelta().y() < 0 ? ds->Next() : ds->Prior(); });
}

// ---------------------------------------------------------------- dialog

TDialogForm::TDialogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDialogForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_grid = new TwudloDBCheckListMemo_List(this);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("btOk"));
    // OK is the default button, so Enter accepts; ButtonClick ignores the dialog's result.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    resize(320, 360);
}

// ---------------------------------------------------------------- the control

namespace {
QIcon threeSquares(const QColor& color)
{
    // An 8 by 14 icon of three 3 by 3 squares stacked at y 1, 6 and 11 in the given colour.
    QPixmap pixmap(8, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    for (int i = 0; i < 3; ++i)
        p.fillRect(2, 1 + i * 5, 3, 3, color);
    return QIcon(pixmap);
}
}  // namespace

TwudloDBCheckListMemo::TwudloDBCheckListMemo(QWidget* parent) : QWidget(parent), m_listLink(new TFieldDataLink(this))
{
    m_listLink->OnActiveChanged = [this] {
        // When the list source is removed, the grid is detached from it too.
        if (!m_listLink->DataSource())
            m_dialog->Grid()->SetDataSource(nullptr);
        updateButton();
    };
    m_listLink->OnRecordChanged = [this](TField*) { updateButton(); };
    m_listLink->OnStateChanged = [this] { updateButton(); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->setReadOnly(true);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btn"));
    m_button->setAccessibleName(tr("Choose"));
    // The button is as wide as one '#' of the memo's font plus 8.
    m_button->setFixedWidth(m_memo->fontMetrics().horizontalAdvance(QLatin1Char('#')) + 8);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_memo);
    // One dialog and grid last for the control's life, so the selection persists between openings.
    m_dialog = new TDialogForm(this);
    connect(m_button, &QToolButton::clicked, this, &TwudloDBCheckListMemo::ButtonClick);
    updateButton();
}

TwudloDBCheckListMemo::~TwudloDBCheckListMemo() = default;

QSize TwudloDBCheckListMemo::sizeHint() const
{
    const QFontMetrics fm(m_memo->font());
    // About 20 '#' wide and three lines high.
    return {fm.horizontalAdvance(QLatin1Char('#')) * 20, fm.height() * 3};
}

TDataSource* TwudloDBCheckListMemo::ListSource() const { return m_listLink->DataSource(); }

void TwudloDBCheckListMemo::SetListSource(TDataSource* source)
{
    m_listLink->SetDataSource(source);
    // Link and grid share the source, so Value reads the records the grid selected.
    m_dialog->Grid()->SetDataSource(source);
    updateButton();
}

void TwudloDBCheckListMemo::SetListField(const QString& name)
{
    m_listField = name;
    m_dialog->Grid()->SetListField(m_keyField, m_listField);
}

void TwudloDBCheckListMemo::SetKeyField(const QString& name)
{
    m_keyField = name;
    m_dialog->Grid()->SetListField(m_keyField, m_listField);
}

bool TwudloDBCheckListMemo::linkActive() const { return m_listLink->Active(); }

bool TwudloDBCheckListMemo::Enabled() const { return m_memo->isEnabled(); }

void TwudloDBCheckListMemo::SetEnabled(bool enabled)
{
    m_memo->setEnabled(enabled);
    updateButton();
}

void TwudloDBCheckListMemo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateButton();
}

void TwudloDBCheckListMemo::updateButton()
{
    const bool on = m_memo->isEnabled() && linkActive();
    m_button->setEnabled(on);
    // The icon is redrawn in the dimmed colour when the button is off.
    m_button->setIcon(threeSquares(palette().color(on ? QPalette::ButtonText : QPalette::Mid)));
}

QString TwudloDBCheckListMemo::Value()
{
    QStringList keys, names;
    if (linkActive()) {
        TDataSet* ds = m_listLink->DataSet();
        TwudloDBCheckListMemo_List* grid = m_dialog->Grid();
        TField* key = ds->FindField(m_keyField);
        TField* name = ds->FindField(m_listField);
        // Missing key or name fields, an empty list or an inactive link give an empty result and
        // clear the memo.
        if (key && name && !ds->IsEmpty()) {
            // The current record is kept and controls are held off during the walk; the guard
            // enables them again even if a move throws.
            const TBookmark place = ds->GetBookmark();
            ds->DisableControls();
            auto enable = qScopeGuard([ds] { ds->EnableControls(); });
            for (const TBookmark& b : grid->SelectedRows()) {
                try {
                    ds->GotoBookmark(b);
                } catch (const EAppError&) {
                    continue;  // the record left the list
                }
                // Keys are written as integers joined by commas and names by "; ": rows with keys
                // 3 and 7 give "3,7".
                keys << QString::number(key->AsInteger());
                names << name->AsString();
            }
            // A failed return to the kept record is ignored.
            try {
                ds->GotoBookmark(place);
            } catch (const EAppError&) {}
        }
    }
    m_memo->setPlainText(names.join(QStringLiteral("; ")));
    return keys.join(QLatin1Char(','));
}

void TwudloDBCheckListMemo::SetValue(const QString& value)
{
    QStringList names;
    if (linkActive()) {
        TDataSet* ds = m_listLink->DataSet();
        TwudloDBCheckListMemo_List* grid = m_dialog->Grid();
        TField* name = ds->FindField(m_listField);
        // The selection is replaced, not merged.
        grid->ClearSelection();
        for (const QString& item : value.split(QLatin1Char(','))) {
            bool ok = false;
            // Items are trimmed and must be integers; an empty value gives one empty item, which
            // is skipped.
            const int key = item.trimmed().toInt(&ok);
            if (!ok || !ds->FindField(m_keyField))
                continue;
            // Locate moves the current record, so the dataset is left on the last key found.
            if (!ds->Locate(m_keyField, key))
                continue;
            grid->SelectCurrentRow(true);
            if (name)
                names << name->AsString();
        }
    }
    m_memo->setPlainText(names.join(QStringLiteral("; ")));
}

void TwudloDBCheckListMemo::ButtonClick()
{
    if (linkActive()) {
        try {
            // The list starts at its first record; an EAbort from that move is ignored and the
            // dialog still opens.
            m_listLink->DataSet()->First();
        } catch (const EAbort&) {}
    }
    m_dialog->exec();
    Value();  // whatever the result: the names follow the selection made in the dialog
}
