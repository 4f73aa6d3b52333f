#pragma once
// The card's other data sub-page tsADt ("Прочие данные"): the other data of the repair, each
// item with its value (edited with the main window's value editor, which offers the item's
// known values), all items of the reference book added at once, and the value list of an item
// shown in a flat book. Leaving it sends a status notification held back while it was shown.
// The list is a grid page; adding all items is its add button's menu.
#include "coreui/bookrequest.h"
#include "mainwindow/card/cardsubpage.h"

class QAction;
class QMenu;
class QToolButton;
class TADtValDBGLookupEditor;
class TGridPage;
class TwudloDBGrid;

class TCardOtherDataPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardOtherDataPage(QWidget* parent = nullptr);

    TGridPage* OtherData = nullptr;
    TwudloDBGrid* dbgDvcADt = nullptr;
    QWidget* tblDvcTMC1 = nullptr;
    QToolButton *btAddADt = nullptr, *btEdtADt = nullptr, *btDelADt = nullptr;
    QMenu* pmAddADt = nullptr;
    QAction* miAddADt = nullptr;

    // The value column is edited with the main window's value editor.
    void SetValueEditor(TADtValDBGLookupEditor* editor);

    void miAddADtClick();
    // The cell editor of a new row closes with the name of an item: the item's default value.
    void dbgDvcADtEditingDone(const QString& editorText);
    // The value list of the reference book's current item, in a flat book.
    void ShowADtValHB();

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;

private:
    TADtValDBGLookupEditor* m_valueEditor = nullptr;
};
