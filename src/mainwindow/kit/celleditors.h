#pragma once
// Editors that the card's grids show in a cell: a lookup editor for a key column (the performer
// of a work) and a free-text editor with suggestions (the value of an additional-data item).
// One instance of each lives as long as the main window; a grid borrows it for the cell being
// edited and gives it back when the cell is left (SelectCellEditor).
//
// In a cell, Enter with the drop-down list closed and the arrow keys with the list closed take
// the editor out of the cell; an arrow key moves the grid's cursor as well.
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class TQuery;

// The grid and cell a cell editor stands in, and the keys that take it out of the cell.
class TGridCellEditorLink : public QObject {
    Q_OBJECT
public:
    explicit TGridCellEditorLink(TwudloCustomDBLookupEdit& editor);
    ~TGridCellEditorLink() override;

    TCustomWudloDBGrid* Grid() const { return m_grid; }
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // The grid hands itself over: kept when it is a data grid, otherwise none; then the editor places itself.
    void SetGrid(QObject* grid);
    // The grid hands over the cell (view column and row); then the editor places itself.
    void SetPos(int col, int row);
    // With a grid and a data cell: the cell's rectangle less the grid's line at the right and bottom.
    void Place();
    // The grid leaves its editor mode when this editor is its editor now.
    void LeaveEditorMode(QAbstractItemDelegate::EndEditHint hint);
    // The editor was just opened in a cell: a character the grid passes on now is the first one typed.
    void CellEditStarted();
    bool FirstCharPending() const { return m_firstCharPending; }
    // The widget the editor goes back to when a grid gives it back.
    QWidget* Home() const { return m_home; }

    // Called with the first character the grid passes on (TADtValDBGLookupEditor selects the text).
    std::function<void()> OnFirstChar;
    // Entering and leaving the editor's text (not the window's activation, not the drop-down list).
    std::function<void()> OnEnterEditor;
    std::function<void()> OnExitEditor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);

    TwudloCustomDBLookupEdit& m_editor;
    QPointer<QWidget> m_home;
    QPointer<TCustomWudloDBGrid> m_grid;
    QMetaObject::Connection m_gridGone;
    int m_col = -1;
    int m_row = -1;
    bool m_firstCharPending = false;
    bool m_entered = false;
};

// The lookup editor of a grid cell.
class TwudloDBGridLookupEditor : public TwudloDBLookupEdit {
    Q_OBJECT
public:
    explicit TwudloDBGridLookupEditor(QWidget* parent = nullptr);
    ~TwudloDBGridLookupEditor() override;
    TGridCellEditorLink* Link() const { return m_link; }

private:
    TGridCellEditorLink* m_link;
};

// The performer's editor of the works grid: the users, only values from the list.
class TUsrDBGLookupEditor : public TwudloDBGridLookupEditor {
    Q_OBJECT
public:
    explicit TUsrDBGLookupEditor(QWidget* parent = nullptr) : TwudloDBGridLookupEditor(parent) {}
};

// The value editor of the additional-data grid: free text with the item's known values offered.
// Entering it reopens the value list for the item of the current row; leaving it closes the list.
// The first character typed into the cell replaces the value.
class TADtValDBGLookupEditor : public TwudloDBEdit {
    Q_OBJECT
public:
    explicit TADtValDBGLookupEditor(QWidget* parent = nullptr);
    ~TADtValDBGLookupEditor() override;
    TGridCellEditorLink* Link() const { return m_link; }

    // The list of the item's values (its parameter "pADt") and the rows whose "ADt" names the item.
    TQuery* ValueList = nullptr;
    TDataSet* ItemRows = nullptr;

    void OpenValueList();
    void CloseValueList();

private:
    TGridCellEditorLink* m_link;
};

// Hosts the cell editors of one grid, by the field name of their column.
class TCellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TCellEditorDelegate(TCustomWudloDBGrid& grid);

    void SetColumnEditor(const QString& fieldName, TwudloCustomDBLookupEdit* editor);
    TwudloCustomDBLookupEdit* ColumnEditor(const QString& fieldName) const;
    // Puts the delegate on the columns that have an editor (after the grid's columns changed).
    void ApplyToColumns();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void followModel();
    TwudloCustomDBLookupEdit* editorAt(const QModelIndex& index) const;

    TCustomWudloDBGrid& m_grid;
    QHash<QString, QPointer<TwudloCustomDBLookupEdit>> m_editors;  // by lower-case field name
    QPointer<QAbstractItemModel> m_model;
};

// The grid edits the column of that field with the editor (null: with its own editor again).
void SelectCellEditor(TCustomWudloDBGrid& grid, const QString& fieldName, TwudloCustomDBLookupEdit* editor);
// The link of a cell editor of this file, or null.
TGridCellEditorLink* CellEditorLink(QWidget* editor);
