#pragma once
// The program's data grids: a QTableView over a data source, with the options, editing state
// machine and owner call-backs of the data grids the forms are written against.
//
// - The cell editor limits a text field to its size; typing into it puts the row into edit, and
//   what it holds is written into the row when the dataset asks for its controls' edits (a post
//   from code).
// - Enter posts the edited row (PostOnEnterPress); Insert, Down on the last row and typing into
//   an empty grid add a row unless dgDisableInsert; Esc cancels the row being edited;
//   Ctrl+Delete deletes the current row (asking first with dgConfirmDelete).
// - OnEditorEnable may refuse the cell editor per cell; a refused editor shows disabled.
// - On an empty dataset with dgDisableInsert every key is swallowed and no editor opens.
// - Columns (title, width, order, visibility) are kept in Columns() in display order, so that a
//   layout saver can store and restore them; rows are of uniform height.
// - The owner colours and draws cells through OnGetCellProps and OnDrawColumnCell; both run
//   with the dataset reading the row being painted (PaintingRow()).
// - A yes/no field shows a check box, never "True"/"False"; a click on it (or Space) toggles it
//   where the cell could be edited (OnEditorEnable is asked as for an editor). OnCellValueShown
//   may keep a cell empty (no text, no check box, no toggle).
// - Sort markers: a column's SortMarker draws an arrow in its title; with several sorted
//   columns their SortPosition is written beside it.
// - TwudloDBGrid adds MultiSelectMode: clicks toggle rows, Shift-click adds a range; the
//   selection is kept as bookmarks, so it survives a refresh that reorders the rows.
// - A write-only column (a password) shows nothing of its row and hands what is typed into it
//   to OnWriteOnlyCellTyped instead of writing it into the row.
#include "platform/dataset/datasetmodel.h"

#include <QColor>
#include <QFlags>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class TCustomWudloDBGrid;
class TwudloGridModel;
class TwudloDBGridColumns;

enum TGridOption {
    dgEditing = 0x1,
    dgTitles = 0x2,
    dgIndicator = 0x4,
    dgColumnResize = 0x8,
    dgColumnMove = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgAlwaysShowEditor = 0x100,
    dgRowSelect = 0x200,
    dgAlwaysShowSelection = 0x400,
    dgConfirmDelete = 0x800,
    dgCancelOnExit = 0x1000,
    dgMultiselect = 0x2000,
    dgHeaderHotTracking = 0x4000,
    dgHeaderPushedLook = 0x8000,
    dgDisableInsert = 0x10000,
    dgDisableDelete = 0x20000,
};
Q_DECLARE_FLAGS(TDBGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

enum TSortMarker { smNone, smUp, smDown };

// A column's cell button: none, an ellipsis button in the current cell, or a button in every cell.
// Clicking it (or Ctrl+Enter in the cell) runs the grid's OnEditButtonClick for that row.
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsButtonColumn };

// One column of a grid: the field it shows and how.
class TwudloColumn {
public:
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    QString Title() const { return m_title; }  // empty: the field's display name
    void SetTitle(const QString& title);
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The colour of the column's text in rows not selected; invalid: the grid's text colour.
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    Qt::Alignment Alignment() const { return m_alignment; }  // empty: by the field's type
    void SetAlignment(Qt::Alignment alignment);
    int TitleImageIndex() const { return m_titleImageIndex; }  // into the grid's TitleImages, -1 none
    void SetTitleImageIndex(int index);
    TSortMarker SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarker marker);
    int SortPosition() const { return m_sortPosition; }  // 1, 2 ... among sorted columns; 0 none
    void SetSortPosition(int position);
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle style);
    // Limits of the width the user may drag the column to (0: none).
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width) { m_minWidth = width; }
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int width) { m_maxWidth = width; }
    // A write-only column: its cells show nothing, not even to readers of the grid's model, and
    // are never written; its editor is a masked line edit that starts empty, and what is typed
    // into it goes to the grid's OnWriteOnlyCellTyped when the editor's value is committed (an
    // editor left untouched hands nothing over). It needs no field.
    bool WriteOnly() const { return m_writeOnly; }
    void SetWriteOnly(bool writeOnly);
    // Values offered by the cell editor's drop-down list. A column on a lookup field offers the
    // lookup list's result values, read afresh each time; its own list is then not kept
    // (PickListStored is false, and a copy of the column does not take it).
    QStringList PickList() const;
    void SetPickList(const QStringList& values) { m_pickList = values; }
    bool PickListStored() const;
    int Tag = 0;

    int Index() const;  // position in display order
    TField* Field() const;
    QString DisplayTitle() const;

private:
    friend class TwudloDBGridColumns;
    friend class TCustomWudloDBGrid;
    explicit TwudloColumn(TwudloDBGridColumns* owner) : m_owner(owner) {}
    void changed(bool layout);

    TwudloDBGridColumns* m_owner;
    QString m_fieldName;
    QString m_title;
    int m_width = 64;
    bool m_visible = true;
    bool m_readOnly = false;
    Qt::Alignment m_alignment;
    QColor m_fontColor;
    int m_titleImageIndex = -1;
    TSortMarker m_sortMarker = smNone;
    int m_sortPosition = 0;
    TColumnButtonStyle m_buttonStyle = cbsAuto;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    bool m_writeOnly = false;
    QStringList m_pickList;
};

// The columns of a grid, in display order.
class TwudloDBGridColumns {
public:
    explicit TwudloDBGridColumns(TCustomWudloDBGrid* grid) : m_grid(grid) {}
    TwudloDBGridColumns(const TwudloDBGridColumns&) = delete;
    TwudloDBGridColumns& operator=(const TwudloDBGridColumns&) = delete;

    int Count() const { return int(m_items.size()); }
    TwudloColumn& operator[](int index) const { return *m_items.at(size_t(index)); }
    TwudloColumn& Items(int index) const { return *m_items.at(size_t(index)); }
    TwudloColumn& Add();
    TwudloColumn& Add(const QString& fieldName, const QString& title = QString(), int width = 64);
    void Clear();
    void Move(int from, int to);
    void Assign(const TwudloDBGridColumns& other);
    int IndexOf(const TwudloColumn* column) const;
    TwudloColumn* ColumnByFieldName(const QString& fieldName) const;
    TCustomWudloDBGrid* Grid() const { return m_grid; }
    // Default columns: built from the dataset's visible fields while none were defined.
    bool IsDefault() const { return m_default; }

private:
    friend class TCustomWudloDBGrid;
    friend class TwudloColumn;
    void changed(bool layout);
    TCustomWudloDBGrid* m_grid;
    std::vector<std::unique_ptr<TwudloColumn>> m_items;
    bool m_default = true;
    int m_updating = 0;
};

// Paint state handed to the owner's call-backs.
struct TGridDrawState {
    bool selected = false;
    bool focused = false;
    bool current = false;  // the dataset's current row
};

class TCustomWudloDBGrid : public QTableView {
    Q_OBJECT
    // The one switch that locks the grid's editing (a read-only card locks every data control by it).
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    using TOnGridEditorEnable = std::function<void(TCustomWudloDBGrid& sender, bool& enable)>;
    using TGetCellPropsEvent =
        std::function<void(TCustomWudloDBGrid& sender, TField* field, QFont& font, QColor& background, QColor& foreground)>;
    using TDrawColumnCellEvent = std::function<void(TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                                    TwudloColumn& column, const TGridDrawState& state)>;
    using TColumnEvent = std::function<void(TCustomWudloDBGrid& sender, TwudloColumn& column)>;
    using TCellValueShownEvent = std::function<void(TCustomWudloDBGrid& sender, TField* field, bool& shown)>;
    using TNotifyEvent = std::function<void(TCustomWudloDBGrid& sender)>;
    using TMovedEvent = std::function<void(TCustomWudloDBGrid& sender, int fromIndex, int toIndex)>;
    using TWriteOnlyCellEvent = std::function<void(TCustomWudloDBGrid& sender, TwudloColumn& column, const QString& text)>;

    explicit TCustomWudloDBGrid(QWidget* parent = nullptr);
    ~TCustomWudloDBGrid() override;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }
    TwudloGridModel* gridModel() const { return m_model.get(); }

    TDBGridOptions Options() const { return m_options; }
    virtual void SetOptions(TDBGridOptions options);
    TwudloDBGridColumns& Columns() { return m_columns; }
    const TwudloDBGridColumns& Columns() const { return m_columns; }
    void SetColumns(const TwudloDBGridColumns& columns) { m_columns.Assign(columns); }
    // Widens each column to the widest text its first rows show (at most maxWidth); a column
    // is never narrowed, so its title's room stays.
    void WidenColumnsToRows(int rows, int maxWidth);

    bool PostOnEnterPress = false;
    // What the user typed into a row is not thrown away unasked: Esc on a row holding typed
    // values asks first; a new row nothing was typed into goes with the Esc that closes its
    // editor, and when the user leaves the grid (with dgCancelOnExit), whatever its defaults.
    bool ConfirmDiscard = false;
    // Read-only grids refuse every editor and every new row; the rights engine sets it.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // The width the column's title needs, each line of a "Group|Title" whole, with its picture
    // and sort marker; 0 without titles. A column is never shown narrower (unless its MaxWidth says so).
    int TitleWidth(const TwudloColumn& column) const;
    // Title pictures (the forms' image list); a column shows TitleImages[TitleImageIndex].
    QList<QIcon> TitleImages;
    // Title buttons look pushed: sort markers are drawn dark, otherwise grey.
    bool TitleButtons = false;

    TOnGridEditorEnable OnEditorEnable;
    TGetCellPropsEvent OnGetCellProps;
    TDrawColumnCellEvent OnDrawColumnCell;
    // Whether a cell shows its value; runs with the dataset reading the cell's row.
    TCellValueShownEvent OnCellValueShown;
    TColumnEvent OnTitleClick;
    TNotifyEvent OnDblClick;
    // A cell button was clicked (the row and column of the cell are current).
    TNotifyEvent OnEditButtonClick;
    // A column moved, by the user or by code (indices into Columns()).
    TMovedEvent OnColumnMoved;
    // What was typed into a write-only column's editor, for the current row (a failure is shown
    // and goes no further).
    TWriteOnlyCellEvent OnWriteOnlyCellTyped;

    // The current column (an index into Columns(), -1 none) and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* SelectedField() const;
    // The cell editor is open.
    bool EditorMode() const { return Editor() != nullptr; }
    void SetEditorMode(bool on);
    // Where the cell button of a cell lies (empty when the cell has none).
    QRect CellButtonRect(const QModelIndex& index) const;

    // The dataset row being painted (0-based), -1 when not painting; whether it is painted
    // selected; a number that changes with each paint of the grid (what a row's cells share may
    // be worked out once a pass).
    int PaintingRow() const { return m_paintingRow; }
    bool PaintingSelected() const { return m_paintingSelected; }
    quint64 PaintPass() const { return m_paintPass; }
    // The grid column shown in a view column, and back.
    TwudloColumn* columnAt(int viewColumn) const;
    int viewColumnOf(const TwudloColumn& column) const;
    // Text of the sort position beside a column's marker: "" unless several columns are sorted.
    QString SortMarkerText(int columnIndex) const;
    // The cell editor, when one is open.
    QWidget* Editor() const;

    // For the delegate.
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    void editorCreated(QWidget* editor);
    // The editor of a write-only column committed what was typed into it.
    void writeOnlyCellTyped(const QModelIndex& index, const QString& text);
    // Puts the current row into edit as the user starts to change a cell in editor; false (and
    // the editor closed) when it can't.
    bool startRowEdit(QWidget* editor);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab in the last column of the last row stores the row and starts a new one.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // Paint hooks for the subclasses.
    virtual void beforePaintRows() {}
    virtual void afterPaintRows() {}
    virtual bool rowPaintedSelected(int row, bool viewSelected) const { return viewSelected; }
    // The indicator shows ticks on selected rows instead of the current row's mark.
    virtual bool indicatorTicks() const { return false; }
    void focusOutEvent(QFocusEvent* event) override;
    // True when keys and the editor are shut off: an empty dataset with dgDisableInsert.
    bool insertBlockedOnEmpty() const;
    bool canInsert() const;
    // Ctrl+Delete deletes the current row: dgConfirmDelete asks first; dgDisableDelete, a
    // read-only grid, one without dgEditing or an empty dataset refuse it.
    bool canDelete() const;
    void deleteCurrentRow();
    void relayoutColumns();
    // The column's width as shown: its own, widened to its title, within its MinWidth and MaxWidth.
    int shownWidth(const TwudloColumn& column, int width) const;
    void applyOptions();
    void postIfEditing();
    // The view column of the last visible column and of the first one, -1 when none shows.
    int lastVisibleViewColumn() const;
    int firstVisibleViewColumn() const;
    // The current cell is the last visible one of the dataset's last row, where Tab (dgTabs)
    // goes on to a new row.
    bool atLastCell() const;
    // The current cell is the first visible one of the first row, where Shift+Tab leaves the grid.
    bool atFirstCell() const;
    // Tab past the last column of the last row: the row stored, a new one started where rows
    // may be added; the cell to go to.
    QModelIndex nextRowByTab();
    // The current row holds nothing that would be lost by leaving the grid: stored, or a new
    // row nobody typed into.
    bool rowLeavable() const;
    // Stores the current row before the focus leaves the grid; false when it can't be stored.
    bool storeRowToLeave();
    // The focus goes on to the next control (or the one before) once the cell's editor has closed.
    void leaveByTab(bool forward);
    // A new row the user has not typed into (with ConfirmDiscard: no cell typed; else unmodified).
    bool untouchedNewRow() const;

signals:
    // The grid shows another data source, so another model (not sent while it is destroyed).
    void dataSourceChanged();

private:
    friend class TwudloDBGridColumns;
    friend class TwudloColumn;
    friend class TwudloGridModel;
    friend class TwudloGridDelegate;
    friend class TwudloGridIndicator;
    void columnsChanged(bool layout);
    void modelWasReset();
    void syncCurrentFromDataSet(int row);
    void buildDefaultColumns();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    // Writes what the open cell editor holds into the row being edited.
    void writeEditorToRow();
    // Whether a cell shows its value, and whether its check box may be toggled now.
    bool cellValueShown(const QModelIndex& index);
    bool checkToggleAllowed(const QModelIndex& index);
    // The editor holds a value other than its cell's.
    bool editorChanged(QWidget* editor) const;
    // The open editor is a write-only column's.
    bool writeOnlyEditor() const;
    // The user typed a value into the row being edited (reset when it is posted or cancelled).
    bool rowTyped() const;
    // Esc on a row being edited: cancelled, after asking when ConfirmDiscard and values were typed.
    void cancelRow();
    void onSectionResized(int logical, int oldSize, int newSize);
    void columnMoved(int from, int to);
    bool pressCellButton(const QModelIndex& index);
    void paintCellButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const TwudloColumn& column);

    TDataSource* m_dataSource = nullptr;
    std::unique_ptr<TwudloGridModel> m_model;
    TwudloDBGridColumns m_columns{this};
    std::vector<int> m_viewToColumn;  // view column -> index in m_columns
    TDBGridOptions m_options;
    bool m_readOnly = false;
    bool m_nextEditorEnabled = true;
    bool m_syncing = false;
    bool m_relayouting = false;
    bool m_buildingDefaults = false;
    bool m_closingEditor = false;  // the editor's focus loss while it closes commits nothing again
    int m_paintingRow = -1;
    bool m_paintingSelected = false;
    quint64 m_paintPass = 0;
    QWidget* m_editor = nullptr;
    bool m_writingEditor = false;
    QPersistentModelIndex m_editorIndex;  // the cell of the editor opened last
    bool m_rowTyped = false;
    bool m_postedOnEnter = false;  // the editor's Enter posted the row already
};

// The data grid of the forms, with the multi-select mode of bulk operations.
class TwudloDBGrid : public TCustomWudloDBGrid {
    Q_OBJECT
public:
    explicit TwudloDBGrid(QWidget* parent = nullptr);

    void SetOptions(TDBGridOptions options) override;
    bool MultiSelectMode() const { return m_multiSelectMode; }
    void SetMultiSelectMode(bool on);

    // The selected rows as bookmarks, in the order they were selected.
    const QList<TBookmark>& SelectedRows() const { return m_selected; }
    int SelectedCount() const { return int(m_selected.size()); }
    bool CurrentRowSelected() const;
    void SelectCurrentRow(bool selected);  // adds or removes the current row
    void ClearSelection();
    bool RowSelected(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool rowPaintedSelected(int row, bool viewSelected) const override;
    bool indicatorTicks() const override { return m_multiSelectMode; }

private:
    QString rowKey(int row) const;
    QString currentKey() const;
    void toggleRow(int row);
    void addRange(int from, int to);

    bool m_multiSelectMode = false;
    TDBGridOptions m_savedOptions;
    QList<TBookmark> m_selected;
    QList<QString> m_selectedKeys;  // parallel to m_selected
    int rowOfKey(const QString& key) const;
};

// The model of a grid: the dataset model adapter with the grid's titles, alignment and
// editability per column.
class TwudloGridModel : public TDataSetModel {
    Q_OBJECT
public:
    TwudloGridModel(TDataSource& source, TCustomWudloDBGrid* grid);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A check box toggled writes its yes/no field.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool isCheckColumn(int column) const;
    bool isWriteOnlyColumn(int column) const;
    TCustomWudloDBGrid* m_grid;
};

// Header of a grid: titles, title pictures and the sort markers with their positions.
class TwudloGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TwudloGridHeader(TCustomWudloDBGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TCustomWudloDBGrid* m_grid;
};

// The indicator column: the current row's mark, or ticks on selected rows.
class TwudloGridIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit TwudloGridIndicator(TCustomWudloDBGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TCustomWudloDBGrid* m_grid;
};
