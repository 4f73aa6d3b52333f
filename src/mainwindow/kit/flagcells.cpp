/*
 * Paints and edits the flags column that several grids share. The flags editor is one process-wide
 * function kept in a function-local static and set by SetFlagsEditor; until one is set, a click
 * changes no data. WireFlagsColumn chains after the grid's existing draw handler and connects the
 * grid's click signal. DrawFlagsCell lays the marks out through FlagMarks. A Null Flgs reads as 1
 * both when painting and when clicking.
 */
#include "mainwindow/kit/flagcells.h"

#include "controls/wudlodbgrid.h"
#include "core/frm_dm_works_rs.h"
#include "core/valuehelpers.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/prompter.h"

#include <QAbstractItemView>
#include <QFontMetrics>

namespace {

TEditFlagsProc& flagsEditor()
{
    // A function-local static, built on first use, so it does not depend on the order in which
    // other globals are initialised.
    static TEditFlagsProc editor;
    return editor;
}

const QString FlagsColumn = QStringLiteral("clcFlgs");

// Bit 0 on the posted colour ($C0DCC0), bit 1 on yellow.
const QColor MarkColours[] = {QColor(0xC0, 0xDC, 0xC0), QColor(0xFF, 0xFF, 0x00)};

bool isFlagsColumn(const TwudloColumn* column)
{
    return column && column->FieldName().compare(FlagsColumn, Qt::CaseInsensitive) == 0;
}

}  // namespace

void SetFlagsEditor(TEditFlagsProc editor) { flagsEditor() = std::move(editor); }

bool FlagsEditorInstalled() { return bool(flagsEditor()); }

QStringList FlagNames() { return {frm_dm::rs063, frm_dm::rs065}; }

QList<TFlagMark> FlagMarks(int flags, const QRect& cell, const QFontMetrics& metrics)
{
    QList<TFlagMark> marks;
    const QStringList names = FlagNames();
    int left = cell.left();
    for (int bit = 0; bit < names.size(); ++bit) {
        const QString text = names.at(bit).left(1) + QLatin1Char('.');
        // Two characters each (first letter and a dot), times the average character width, plus 6
        // pixels. With an average of 7 each mark is 20 wide, so the second starts at cell.left() +
        // 20.
        const int width = int(text.size()) * metrics.averageCharWidth() + 6;
        if (flags & (1 << bit))
            marks << TFlagMark{text, MarkColours[bit], QRect(left, cell.top(), width, cell.height())};
        left += width;  // a clear bit keeps its place
    }
    return marks;
}

void DrawFlagsCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, const TGridDrawState& state)
{
    TDataSet* ds = grid.DataSet();
    int flags = 0;
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const QVariant stored = ds->FieldByName(QStringLiteral("Flgs")).Value();
        flags = IsNullValue(stored) ? 1 : NvlInt(stored);
    }
    const QPalette& palette = grid.palette();
    canvas.fillRect(rect, state.selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    // Clipping keeps marks that are wider than a narrow cell inside it.
    canvas.setClipRect(rect);
    for (const TFlagMark& mark : FlagMarks(flags, rect, QFontMetrics(canvas.font()))) {
        canvas.fillRect(mark.rect, mark.background);
        canvas.setPen(Qt::black);  // readable on both colours, selected or not
        canvas.drawText(mark.rect, Qt::AlignCenter, mark.text);
    }
}

void FlagsCellClick(TCustomWudloDBGrid& grid, int returnColumn)
{
    TDataSet* ds = grid.DataSet();
    // A grid locked read-only (an issued repair) changes no flags.
    if (ds && ds->Active() && !ds->IsEmpty() && !grid.ReadOnly() && FlagsEditorInstalled()) {
        TField& field = ds->FieldByName(QStringLiteral("Flgs"));
        const QVariant stored = field.Value();
        int flags = IsNullValue(stored) ? 1 : NvlInt(stored);
        // Written only when the popup is confirmed and the value differs. A Null stored value
        // always counts as different, so confirming it unchanged stores an explicit 1.
        if (flagsEditor()(FlagNames(), flags) == 1 && (IsNullValue(stored) || flags != NvlInt(stored))) {
            RunShowingErrors([&] {
                ds->Edit();
                // Edit can return without the dataset entering an editing state.
                if (ds->State() != dsEdit && ds->State() != dsInsert)
                    return;  // the rules refused the change
                field.SetValue(flags);
                ds->Post();
            });
        }
    }
    // The selection moves to returnColumn even when nothing was edited.
    SetSelectedIndex(grid, returnColumn);
}

void WireFlagsColumn(TCustomWudloDBGrid& grid, int returnColumn)
{
    // The previous handler is copied into the new one, so whatever the grid already drew is
    // painted first.
    const auto previous = grid.OnDrawColumnCell;
    grid.OnDrawColumnCell = [previous](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                       TwudloColumn& column, const TGridDrawState& state) {
        if (previous)
            previous(sender, canvas, rect, dataCol, column, state);
        if (isFlagsColumn(&column))
            DrawFlagsCell(sender, canvas, rect, state);
    };
    // The grid is the connection's context, so the connection ends with the grid and the captured
    // reference is never used after it.
    QObject::connect(&grid, &QAbstractItemView::clicked, &grid, [&grid, returnColumn](const QModelIndex& index) {
        if (isFlagsColumn(grid.columnAt(index.column())))
            FlagsCellClick(grid, returnColumn);
    });
}
