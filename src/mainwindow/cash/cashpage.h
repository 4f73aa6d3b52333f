#pragma once
// The cash page tsCsh ("Касса"), shown with right 26: the journal of all money rows with the
// repair or document each belongs to and the client it names. A row's own client is chosen
// from the clients book through the client column's button (right 43); a client that comes
// from the row's repair or document is drawn grey. The journal is read when the page is shown
// and let go when it is left. The journal is a grid page with the add, edit and delete buttons.
// Above it, the shop sales still owed are named (their money is missing from the journal).
#include "core/usrprm.h"
#include "coreui/bookrequest.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/pagebase.h"

class QToolButton;
class TGridPage;
class TOwedSalesNote;
class TwudloDBGrid;

class TCashPage : public TMainPage {
    Q_OBJECT
public:
    explicit TCashPage(IMainShell& shell);

    TGridPage* Journal = nullptr;
    TwudloDBGrid* dbgCshAll = nullptr;
    QToolButton *btAddCshAll = nullptr, *btEdtCshAll = nullptr, *btDelCshAll = nullptr;
    // The client column's button, over the current cell of that column.
    QToolButton* btCshAllClnt = nullptr;
    // Shop sales whose money was not taken: their money is not in the journal yet.
    TOwedSalesNote* lbOwedSales = nullptr;

    void tsCshShow();
    void tsCshHide();
    void dbgCshAllEditButtonClick();

    int ViewRight() const override { return Rights::ViewMoney; }
    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    void PostPendingEdits(int& progress) override;
    bool StorePendingEdits() override;
    // The client button, while the reference books are there to choose from.
    void UpdateCommandAvailability() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool clientColumnCurrent() const;
    void placeClientButton();

    TTableWatch* m_moneyWatch = nullptr;  // money rows this copy wrote in other windows
};
