#pragma once
// The print dialog "Печать": the one place where the user chooses a document, its conditions
// (the period, a client, options) and its number of copies, and runs the document's procedure
// of the report module. The conditions page follows the chosen document. The dialog edits the
// print choices the documents read (PrnChoices()); the copies of every document and a few
// options are kept in the program settings, where the receipt goes in the workplace's.
//
// Created hidden at start and kept until exit; the main window's print button (btPrn) opens it
// modally. A report plug-in adds one more item, whose page holds the plug-in's frame.
#include "documents/editbutton.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TRptPlugin;
class TwudloDateEdit;

// The report plug-in's entry as the print dialog offers it: its frame shown on the page of its
// item, its report run by the preview button (either may be absent).
struct TSpecRptEntry {
    std::function<void(QWidget* container)> ShowFrame;
    std::function<void()> ShowRpt;
};
// Installs the plug-in's entry (the plug-in loader does it, after the dialog is created): the
// dialog's list gets the item "Специальные отчеты" after the documents. An entry without either
// call adds no item; a second one replaces the first.
void SetSpecRptEntry(const TSpecRptEntry& entry);
const TSpecRptEntry& SpecRptEntry();
// The entry of a report plug-in accepted at the start: its options frame, when it has one, and
// its report.
void OfferRptPlugin(TRptPlugin& plugin);

class TfrmPrn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrn(QWidget* parent = nullptr);  // FormCreate
    ~TfrmPrn() override;  // FormDestroy

    // ---- the list, the copies, the preview button
    QGroupBox* rgRpt = nullptr;
    QButtonGroup* rgRptButtons = nullptr;
    QList<QRadioButton*> rgRptItems;
    QLabel* lbCps = nullptr;
    QSpinBox* seCps = nullptr;
    QPushButton* btPrewiev = nullptr;
    // ---- the conditions area
    QGroupBox* gbRptCnd = nullptr;
    QGroupBox* gbPrd = nullptr;
    QLabel* lbPrd = nullptr;
    TwudloDateEdit* deFDt = nullptr;
    TwudloDateEdit* deLDt = nullptr;
    QStackedWidget* nbRptCnd = nullptr;
    QWidget *nbpSpecRpt = nullptr, *nbpClean = nullptr, *nbpRpt02 = nullptr, *nbpRpt04 = nullptr, *nbpRpt10 = nullptr,
            *nbpRpt11 = nullptr, *nbpRpt14 = nullptr, *nbpRpt15 = nullptr, *nbpRpt18 = nullptr, *nbpRpt19 = nullptr,
            *nbpRpt21 = nullptr, *nbpRpt22 = nullptr;
    // document 2
    QGroupBox* rgRpt02_ItemMode = nullptr;
    QRadioButton *rbRpt02_Mode0 = nullptr, *rbRpt02_Mode1 = nullptr;
    // document 5
    QRadioButton *rbRpt04_All = nullptr, *rbRpt04_Avl = nullptr, *rbRpt04_NAvl = nullptr;
    // documents 6 and 11
    QCheckBox* cbRpt10_Clnt = nullptr;
    TEditButton* edRpt10_Clnt = nullptr;
    // document 12
    QRadioButton *rbRpt11_Dvc = nullptr, *rbRpt11_TMCDoc = nullptr, *rbRpt11_TMC = nullptr;
    // document 15
    QGroupBox* gbClnt = nullptr;
    TEditButton* edClnt = nullptr;
    QRadioButton *rbClntNm = nullptr, *rbClntTel = nullptr;
    // document 16
    QRadioButton *rbRpt15_Bill = nullptr, *rbRpt15_Inv = nullptr;
    QCheckBox* cbRpt15_Tax = nullptr;
    QLineEdit* edRpt15_TaxRate = nullptr;
    QLabel* lbRpt15_TaxP = nullptr;
    // document 19
    QRadioButton *rbRpt18_LastSts = nullptr, *rbRpt18_AnySts = nullptr;
    QCheckBox* cbRpt18_OnlyNotWrnt = nullptr;
    // document 20
    QCheckBox *cbRpt19_DvcTp = nullptr, *cbRpt19_TMC = nullptr, *cbRpt19_WrntRpr = nullptr;
    TEditButton *edRpt19_DvcTp = nullptr, *edRpt19_TMC = nullptr;
    QComboBox* lcbRpt19_WrntRpr = nullptr;
    // document 22
    QGroupBox* rgRpt21_PrnTo = nullptr;
    QRadioButton *rbRpt21_Printer = nullptr, *rbRpt21_FR = nullptr;
    QPushButton* btFRCloseSess = nullptr;
    // document 23
    QRadioButton *rbRpt22_Sth = nullptr, *rbRpt22_Gds = nullptr, *rbRpt22_SthPos = nullptr;
    QLabel* lbRpt22_Cnt = nullptr;
    QSpinBox* seRpt22_Cnt = nullptr;

    // The copies of every item of the list, as shown and changed.
    QVector<int> CopiesByItem;
    int SpecRptIndex = -1;  // the plug-in's item, -1 without one

    // The settings into CopiesByItem and the controls, then the chosen item applied.
    void LoadPrnSettings();
    // The settings written back when anything changed (the copies only while they may be).
    void SavePrnSettings();
    // The chosen item: its copies, its conditions page, the dialog's width.
    void rgRptClick();
    void btPrewievClick();
    void btFRCloseSessClick();
    // Goods or a device type chosen for document 20 and deleted since are cleared.
    void CheckRpt20Choices();
    // Adds the plug-in's item to the list (once), with its copies.
    void AddSpecRptItem();
    // The chosen item (-1 none) and choosing one as a click on it does.
    int ItemIndex() const;
    void SetItemIndex(int item);

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void done(int result) override;  // FormClose

private:
    void buildList();
    void buildConditions();
    QWidget* addPage(const char* name);
    void seCpsChange();
    void edRpt10_ClntButtonClick();
    void edClntButtonClick();
    void rbClntNmChange();
    void cbRpt10_ClntChange();
    void edRpt19_DvcTpButtonClick();
    void edRpt19_TMCButtonClick();
    void nbpRpt19BeforeShow();
    void cbRpt15_TaxChange();
    void rgRpt21_PrnTo_Change();
    void rbRpt22_Change();
    void SetRpt11Choices();
    // Whether the fiscal register is in use at this workplace (the settings' cbUseFR).
    static bool UseFR();
    // The dialog's controls into the print choices the documents read.
    void StoreChoices();
    // Runs the procedure of the chosen item (the choices stored before).
    void RunChosen();

    bool m_loading = false;
};

extern QPointer<TfrmPrn> frmPrn;

// Fills the start's slot "frmPrn": the dialog is created with the main window as its parent,
// the command btPrn opens it, and a reconnection reads its settings again.
void InstallPrnWindow();
