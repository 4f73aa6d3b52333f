#pragma once
// The card's works sub-page tsWrk ("Работы"): the works of the repair, a work chosen from the
// tree reference book of works (the name column's button), the performer edited with the
// main window's users cell editor. The list is a grid page; the book is its new row's entry.
#include "coreui/bookrequest.h"
#include "mainwindow/card/cardsubpage.h"

#include <QVariant>

class QToolButton;
class TGridColumnButton;
class TGridPage;
class TUsrDBGLookupEditor;
class TwudloDBGrid;

class TCardWorksPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardWorksPage(QWidget* parent = nullptr);

    TGridPage* Works = nullptr;
    TwudloDBGrid* dbgDvcWrk = nullptr;
    QWidget* tblDvcWrk = nullptr;
    QToolButton *btAddWrk = nullptr, *btEdtWrk = nullptr, *btDelWrk = nullptr;
    TGridColumnButton* WorkButton = nullptr;  // the button of the work name column

    // The performer column is edited with the main window's users editor.
    void SetPerformerEditor(TUsrDBGLookupEditor* editor);

    void dbgDvcWrkEditButtonClick();
    // A work picked in the book while it stays open: added to the works (or one more of it).
    void PickForGridRow(const QVariant& workKey);

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;
    void ApplyUserRights() override;

private:
    TUsrDBGLookupEditor* m_performerEditor = nullptr;
};
