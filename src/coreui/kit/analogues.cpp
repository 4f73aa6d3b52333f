/*
 * Paints and wires a grid column that stands for a goods' analogue group: a picture instead of the
 * key, a pointing-hand cursor over the column and a click that runs the caller's opening function.
 * The wiring object is a child of the grid; it keeps the grid's earlier draw and value-shown
 * handlers, passes every other column on to them, and puts them back when unwired. ShowAnalogues
 * looks up a service in the command registry on each call and does nothing when none is
 * registered. When the modal service reports changes that match the refresh mode, the dataset is
 * refreshed and kept on the same row.
 */
#include "coreui/kit/analogues.h"

#include "controls/wudlodbgrid.h"
#include "core/frm_main_rs.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <optional>

namespace {

// Builds a transparent 16 by 16 picture: index 0 draws one picture, and every other index draws
// the other.
QPixmap drawImage(int index)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // Two goods that stand for each other: two boxes overlapping.
        p.setPen(QPen(QColor(0x1d, 0x54, 0x8f), 1));
        p.setBrush(QColor(0x8c, 0xc2, 0xf0));
        p.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 2, 2);
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 1));
        p.setBrush(QColor(0xa5, 0xd6, 0xa7));
        p.drawRoundedRect(QRectF(5.5, 5.5, 9, 9), 2, 2);
    } else {
        // Three small boxes in a row.
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.setBrush(QColor(0xe0, 0xe0, 0xe0));
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(0.5 + i * 5, 5.5, 4, 4));
    }
    return image;
}

// The wiring of one analogue column, living with its grid.
class TAnalogueColumnWiring : public QObject {
public:
    // The grid is the parent, so the wiring dies with it; the handlers are saved before they are
    // replaced, so that Restore can reinstate them and other columns keep their painting.
    TAnalogueColumnWiring(TCustomWudloDBGrid& grid, const QString& fieldName,
                          std::function<void(TCustomWudloDBGrid&, TwudloColumn&)> open, const QString& folderField)
        : QObject(&grid), m_grid(&grid), m_fieldName(fieldName), m_open(std::move(open)), m_folderField(folderField)
    {
        m_savedDraw = grid.OnDrawColumnCell;
        m_savedShown = grid.OnCellValueShown;
        grid.OnDrawColumnCell = [this](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                       TwudloColumn& column, const TGridDrawState& state) {
            if (!isAnalogueColumn(column)) {
                if (m_savedDraw)
                    m_savedDraw(sender, canvas, rect, dataCol, column, state);
                return;
            }
            // A folder row gets no picture in the analogue column.
            if (!folderRow())
                DrawAnalogueCell(sender, canvas, rect, dataCol, column, state);
        };
        // The group's key means nothing to the user: the picture stands for it.
        grid.OnCellValueShown = [this](TCustomWudloDBGrid& sender, TField* field, bool& shown) {
            // Field names are compared without case, as in isAnalogueColumn.
            if (field && field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0) {
                shown = false;
                return;
            }
            if (m_savedShown)
                m_savedShown(sender, field, shown);
        };
        grid.viewport()->setMouseTracking(true);
        grid.viewport()->installEventFilter(this);
        connect(&grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            TwudloColumn* column = m_grid ? m_grid->columnAt(index.column()) : nullptr;
            // Clicks on other columns, or with no open function, do nothing; the call runs inside
            // RunShowingErrors rather than directly in the slot.
            if (column && isAnalogueColumn(*column) && m_open)
                RunShowingErrors([&] { m_open(*m_grid, *column); });
        });
    }
    // The grid's own painting back (not while the grid goes: it takes the wiring with it).
    void Restore()
    {
        if (!m_grid)
            return;
        m_grid->OnDrawColumnCell = m_savedDraw;
        m_grid->OnCellValueShown = m_savedShown;
        m_grid->viewport()->removeEventFilter(this);
        m_grid->viewport()->unsetCursor();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a mouse move asks the grid: the viewport's other events come also while the grid
        // is being destroyed, when it is a grid no more.
        if (event->type() == QEvent::MouseMove && m_grid && watched == m_grid->viewport()) {
            const int index = columnIndex();
            // -1 means the grid has no such column now, and then the cursor is left as it is.
            if (index >= 0)
                AnalogueColumnCursor(*m_grid, static_cast<QMouseEvent*>(event)->position().toPoint(), index, true);
        }
        // Never consumes an event: the grid still handles every mouse move itself.
        return false;
    }

private:
    bool isAnalogueColumn(const TwudloColumn& column) const
    {
        return column.FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0;
    }
    int columnIndex() const
    {
        // The first column whose field matches wins.
        for (int i = 0; i < m_grid->Columns().Count(); ++i)
            if (isAnalogueColumn(m_grid->Columns().Items(i)))
                return i;
        return -1;
    }
    // The row being painted is a folder (a Null flag counts as one).
    bool folderRow() const
    {
        // Without a folder field, no row is a folder.
        if (m_folderField.isEmpty())
            return false;
        TDataSet* ds = m_grid->DataSet();
        if (!ds || !ds->Active() || ds->IsEmpty())
            return false;
        const QVariant flag = ds->FieldByName(m_folderField).Value();
        // A Null flag or any non-zero flag makes a folder; a flag of 0 is a goods row.
        return IsNullValue(flag) || NvlInt(flag) != 0;
    }

    QPointer<TCustomWudloDBGrid> m_grid;
    QString m_fieldName;
    std::function<void(TCustomWudloDBGrid&, TwudloColumn&)> m_open;
    QString m_folderField;
    TCustomWudloDBGrid::TDrawColumnCellEvent m_savedDraw;
    TCustomWudloDBGrid::TCellValueShownEvent m_savedShown;
};

}  // namespace

void HideAnalogues(const void* reason)
{
    // With no registered service this does nothing.
    if (const auto hide = Commands().Find(Services::HideAnalogues))
        hide(reason);
}

bool AnalogueFilterOn(TAnalogueFilter& filter)
{
    const auto on = Commands().Find(Services::AnalogueFilterOn);
    // False when no service is registered or when the service itself returns false.
    return on && on(filter);
}

QPixmap AnalogueImage(int index)
{
    // Both pictures are built once, on the first call; index 0 picks the first and any other index
    // the second.
    static const QPixmap images[2] = {drawImage(0), drawImage(1)};
    return images[index == 0 ? 0 : 1];
}

void DrawAnalogueCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, int, TwudloColumn& column,
                      const TGridDrawState&)
{
    TField* field = column.Field();
    if (!field || field->DataSet().IsEmpty())
        return;
    Q_UNUSED(grid);
    // A Null group key shows the second picture, and any key shows the first.
    const QPixmap image = AnalogueImage(IsNullValue(field->Value()) ? 1 : 0);
    // For a rect from 100 to 140: x = 140 - 20 - 9 = 111, so the 16-pixel picture spans 111 to
    // 127, near the middle.
    const int x = rect.right() - (rect.right() - rect.left()) / 2 - 9;
    canvas.drawPixmap(x, rect.top() + 1, image);
}

void AnalogueColumnCursor(TCustomWudloDBGrid& grid, const QPoint& position, int columnIndex, bool setCursor,
                          Qt::CursorShape other)
{
    QWidget* viewport = grid.viewport();
    const QModelIndex index = grid.indexAt(position);
    const TwudloColumn* column = index.isValid() ? grid.columnAt(index.column()) : nullptr;
    // Over the analogue column the cursor is always the hand, whatever setCursor says.
    if (column && column->Index() == columnIndex) {
        viewport->setCursor(Qt::PointingHandCursor);
        return;
    }
    // Without setCursor the cursor elsewhere is the caller's (the shop's basket column has a hand of its own).
    if (setCursor)
        viewport->setCursor(other);
}

void ShowAnalogues(TCustomWudloDBGrid& grid, TwudloColumn& column, int refreshMode, bool showBusy,
                   const TCmptbPartCallBack& callBack, const QString& folderField)
{
    // A column with no field skips this test and goes on to the grid's dataset checks.
    if (TField* field = column.Field(); field && field->DataSet().IsEmpty())
        return;
    const bool editRight = CurrentUserRights->GetPrm(Rights::GoodsBook);
    TDataSet* ds = grid.DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // Folders have no analogues.
    if (!folderField.isEmpty() && NvlInt(ds->FieldByName(folderField).Value()) != 0)
        return;
    // Edits still pending are posted before the goods key is read, so the service sees the saved
    // row.
    PostIfEditing(*ds);
    const QVariant goods = ds->FieldByName(QStringLiteral("TMCID")).Value();
    // With a callback the window is modeless: no refresh happens here, and the call returns at
    // once.
    if (callBack) {
        if (const auto modeless = Commands().Find(Services::ShowAnaloguesModeless))
            modeless(callBack, goods, editRight);
        return;
    }
    const auto modal = Commands().Find(Services::ShowAnaloguesModal);
    if (!modal)
        return;
    TAnalogueChanges changes;
    modal(goods, editRight, changes);
    // Bit 1 refreshes when the goods book was modified, and bit 2 when the analogues changed; for
    // example, mode 1 with only analoguesChanged set means no refresh.
    const bool changed = ((refreshMode & 1) && changes.goodsBookModified) || ((refreshMode & 2) && changes.analoguesChanged);
    if (!changed)
        return;
    std::optional<TWaitScope> wait;
    // The busy window is used only when asked for and when none is already shown; the scope ends
    // when the function returns.
    if (showBusy && !(BusyWindow() && BusyWindow()->Shown()))
        wait.emplace(frm_main::rs015, true);
    // Controls stay off during the refresh; the catch turns them back on before rethrowing, so a
    // failing refresh does not leave the grid frozen.
    ds->DisableControls();
    try {
        const TBookmark bookmark = ds->GetBookmark();
        ds->Refresh();
        // When the row is gone after the refresh, the dataset stays wherever Refresh left it.
        if (ds->BookmarkValid(bookmark))
            ds->GotoBookmark(bookmark);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

QObject* WireAnalogueColumn(TCustomWudloDBGrid& grid, const QString& fieldName,
                            std::function<void(TCustomWudloDBGrid& grid, TwudloColumn& column)> open, const QString& folderField)
{
    // The grid owns the returned object; passing it to UnwireAnalogueColumn restores the grid's
    // handlers.
    return new TAnalogueColumnWiring(grid, fieldName, std::move(open), folderField);
}

void UnwireAnalogueColumn(QObject* wiring)
{
    // A null pointer or any object that is not a wiring is ignored.
    if (auto* w = dynamic_cast<TAnalogueColumnWiring*>(wiring)) {
        // Restore runs first, while the grid still exists, and the wiring is then deleted.
        w->Restore();
        delete w;
    }
}
