#pragma once
// The orders page tsOrd ("Наряды"): the orders, newest first, in a read-only list; the chosen
// order's date, number and notes are edited at its right. An order is deleted, and its repairs
// shown in the list, through the list's order filter (kit/orderservices.h). The order being
// edited is stored when the page is left. Its tab is available only while the list's order
// filter may be used.
#include "mainwindow/kit/pagebase.h"

class QGroupBox;
class QPushButton;
class QToolButton;
class TDataSource;
class TGridCommands;
class TDBEdit;
class TDBMemo;
class TwudloDBDateEdit;
class TwudloRxDBGrid;

class TOrdersPage : public TMainPage {
    Q_OBJECT
public:
    explicit TOrdersPage(IMainShell& shell);

    QToolButton* btLstDelOrd = nullptr;
    TwudloRxDBGrid* dbgOrdLst = nullptr;
    TGridCommands* OrdLstCommands = nullptr;  // the list's own find, sort, filter and columns
    TwudloDBDateEdit* deOrdDt = nullptr;
    TDBEdit* dbeOrdcN = nullptr;
    QPushButton* btGotoOrdRpr = nullptr;
    QGroupBox* gbOrdNts = nullptr;
    TDBMemo* dbmOrdNts = nullptr;

    void btLstDelOrdClick();
    void btGotoOrdRprClick();
    void deOrdDtEnter();
    void tsOrdHide();

    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    void PostPendingEdits(int& progress) override;
    bool StorePendingEdits() override;
    // The two buttons need the list's order filter.
    void UpdateCommandAvailability() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chosen order's key, the pending edit stored first (Null: none, or its edit was refused).
    QVariant storedCurrentOrder();

    TDataSource* m_dsOrd = nullptr;
};
