#pragma once
// The card's notes and labels sub-page tsNts ("Заметки и метки"): the private notes of the
// repair and its labels, each label with its icon. The tab's icon tells whether there are notes.
#include "coreui/bookrequest.h"
#include "mainwindow/card/cardsubpage.h"

class QToolButton;
class TDBMemo;
class TGridColumnButton;
class TwudloDBGrid;

class TCardNotesPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardNotesPage(QWidget* parent = nullptr);

    TDBMemo* dbmPNts = nullptr;
    TwudloDBGrid* dbgDvcLbls = nullptr;
    QWidget* tbrLbl = nullptr;
    QToolButton *btAddLbl = nullptr, *btDelSts1 = nullptr;
    TGridColumnButton* LabelButton = nullptr;  // the button of the label column

    // The image the tab shows now: 67 with notes, 39 without.
    int TabImage() const { return m_tabImage; }
    void dbmPNtsChange();
    void btAddLblClick();
    void dbgDvcLblsEditButtonClick();
    void btDelSts1Click();

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void ApplyUserRights() override;

private:
    QVariant pickLabel();

    int m_tabImage = 39;
};
