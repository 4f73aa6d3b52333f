#pragma once
// The card's first sub-page tsOther ("Разное"): the declared and found damages with their
// pickers of typical damages, the complect (one item a line, kept in the repair's Cmpl), the
// notes printed on the intake receipt with their picker, and the status history of the repair
// (a grid page).
#include "coreui/bookrequest.h"
#include "mainwindow/card/cardsubpage.h"

class QListWidget;
class QToolButton;
class TDBMemo;
class TGridPage;
class TwudloDBGrid;
class TwudloDBLookupEdit;
class TwudloCustomDBLookupEdit;

class TCardOtherPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardOtherPage(QWidget* parent = nullptr);
    ~TCardOtherPage() override;

    TDBMemo *mDmg = nullptr, *mFDmg = nullptr, *dbmNts = nullptr;
    TwudloDBLookupEdit *lcAddDmg = nullptr, *lcAddFDmg = nullptr, *lcAddNts = nullptr;
    QListWidget* lbCmpl = nullptr;
    QWidget* tbrCmpl = nullptr;
    QToolButton *btAddCmpl = nullptr, *btEdtCmpl = nullptr, *btDelCmpl = nullptr;
    TGridPage* Statuses = nullptr;
    TwudloDBGrid* dbgSts = nullptr;
    QWidget* tbrSts = nullptr;
    QToolButton *btAddSts = nullptr, *btEdtSts = nullptr, *btDelSts = nullptr;

    // The complect as the repair stores it: the items joined by line breaks.
    QString ComplectText() const;
    void SetComplectText(const QString& text);
    // The notes memo has the focus (F10 belongs to it there).
    bool NotesHaveFocus() const;

    void btAddCmplClick();
    void btEdtCmplClick();
    void btDelCmplClick();
    void lbCmplDblClick();
    // The pickers of damages and notes: the picked text goes to the end of the memo's field.
    void AddPickedText(TwudloCustomDBLookupEdit& picker, TDBMemo& memo, const QString& fieldName);

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;
    void ApplyUserRights() override;

private:
    void buildStatuses();
    void buildComplect();
    void updateBookButtons();
};
