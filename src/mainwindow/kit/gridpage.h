#pragma once
// One list of rows on a page or a card sub-page: the grid over its data source, the tool bar of
// add, edit, delete and refresh buttons (each enabled by its right), and the flow every list
// follows: a new row gets its entry cell current with the cell's editor open, the edit button
// opens the editor on the current row, the pending edit is stored when the page is left, and
// the program's errors are shown (a silent abort ends quietly).
//
// A page builds its grid, hands it over, adds the buttons it offers and plugs in what is its
// own through the hooks; it forwards its leaving and its rights:
//
//     works = new TGridPage(CardGrid(this, "dbgDvcWrk"), "tblDvcWrk", this);
//     AddCardColumn(*works->Grid(), QStringLiteral("luWrkNm"), QStringLiteral("Наименование"), 380);
//     btAddWrk = works->AddTool(TGridTool::Add, "btAddWrk", QStringLiteral("Добавить работу"), Rights::AddWork);
//     btDelWrk = works->AddTool(TGridTool::Delete, "btDelWrk", QStringLiteral("Удалить работу"), Rights::DeleteWork);
//     works->SetEntryColumns(1, 1);
//     works->NewRowAdded = [this] { return chooseFromBook(); };  // true: the page took the row over
//     layout->addWidget(works);
//
//     void AttachControls() { works->SetDataSource(&DMRepairs->dsDvcWrk); }
//     void Leaving() { works->StorePendingEdit(); }
//     void ApplyUserRights() { works->ApplyUserRights(); }
//
// A page-specific button menu (the money pages' add menus) goes on the button AddTool returns.
#include <QList>
#include <QWidget>
#include <functional>

class QToolButton;
class TDataSet;
class TDataSource;
class TwudloDBGrid;

enum class TGridTool { Add, Edit, Delete, Refresh };

class TGridPage : public QWidget {
    Q_OBJECT
public:
    // grid: the page's grid, named and set up by it; barName: the tool bar's object name (null:
    // an unnamed bar).
    TGridPage(TwudloDBGrid* grid, const char* barName, QWidget* parent = nullptr);

    TwudloDBGrid* Grid() const { return m_grid; }
    QWidget* ToolBar() const { return m_bar; }
    // The rows: the dataset of the grid's data source (null while none is bound).
    TDataSet* DataSet() const;
    void SetDataSource(TDataSource* source);

    // A button of the bar, after those added before, running the tool on a click; right -1: no
    // right enables it.
    QToolButton* AddTool(TGridTool tool, const char* name, const QString& hint, int right = -1);

    // The columns (indexes among the grid's columns) whose editor opens on a new row and on an
    // edited row; 0 by default.
    void SetEntryColumns(int newRow, int editedRow);

    // ---- hooks of the page
    // Asked before a row is added: false adds none (the page has done what was needed instead).
    std::function<bool()> CanAddRow;
    // A new row stands on its entry cell: true when the page took it over, else the cell's
    // editor opens.
    std::function<bool()> NewRowAdded;

    // ---- the tools, as the buttons run them
    void AddRow();
    void EditRow();
    void DeleteRow();
    void RefreshRows();

    // Posts the pending edit of the rows, showing an error; false when the row is still being
    // edited afterwards (the post failed or was refused).
    bool StorePendingEdit();
    // Enables each button by its right.
    void ApplyUserRights();

private:
    struct Tool {
        QToolButton* button;
        int right;
    };
    TwudloDBGrid* m_grid;
    QWidget* m_bar;
    QList<Tool> m_tools;
    int m_newRowColumn = 0;
    int m_editedRowColumn = 0;
};
