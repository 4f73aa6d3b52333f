#pragma once
// The availability page tsAvlTMC ("Наличие"): the goods in stock, one row per goods item and
// warehouse, with a quick search by name and the analogue column, which opens the analogues
// window for the row. The list is read when the page is shown and let go when it is left; what
// this copy writes to goods and their movements meanwhile shows at once.
//
// The page also runs the tool bar's goods search (tbFndTMC), from any page: shown from here,
// the page lets go of its list while the search window runs and shows the stock anew after.
#include "mainwindow/kit/pagebase.h"

class TTableWatch;
class TwudloDBGrid;
class TwudloDBLookupEdit;

class TAvailabilityPage : public TMainPage {
    Q_OBJECT
public:
    explicit TAvailabilityPage(IMainShell& shell);

    TwudloDBLookupEdit* lcbAvlTMCFnd = nullptr;
    TwudloDBGrid* dbgAvlTMC = nullptr;

    void tsAvlTMCShow();
    void tsAvlTMCHide();
    void tbFndTMCClick();
    void dbgAvlTMCCellClick();

    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    void UpdateCommandAvailability() override;

private:
    void bind(bool on);

    TTableWatch* m_stockWatch = nullptr;
    bool m_searchRegistered = false;  // the page registered the tool bar's search
};
