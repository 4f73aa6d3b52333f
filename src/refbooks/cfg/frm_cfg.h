#pragma once
// The settings window (frmCfg): every program-wide and workplace setting on ten pages chosen in
// the list on the left, and the database maintenance. The window edits the program's working
// copy of the settings (Cfg(), core/cfgsettings.h): each setting's control bears the name the
// settings table gives it; showing the window reads the settings stored now into the controls,
// closing it (the one button, OK, or the window's close) stores them, after reading again what
// other workplaces stored meanwhile, so that only the keys of this window are overwritten.
// Edits of tables (the repair counter, the statuses' notification templates, the units on
// fiscal receipts, the users' default payment purposes) are posted to their rows.
//
// The maintenance (frm_cfg_maintenance.cpp) runs with the busy window: optimisation and
// compaction, clean-up of a period, merging of reference records, revaluation of stock prices
// and the fiscal register's connection test.
#include "core/dm/maintenance.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TCfgSettings;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TRadioGroup;
class TwudloDateEdit;
class TwudloDBGrid;
class TwudloDBLookupEdit;
class TwudloRxDBGrid;

class TfrmCfg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCfg(QWidget* parent = nullptr);
    ~TfrmCfg() override;

    // The pages in the order of lb.
    enum TPage {
        pgNumbering,
        pgNotification,
        pgComboBoxes,
        pgOther,
        pgLanguage,
        pgColours,
        pgMerge,
        pgFiscal,
        pgShop,
        pgMaintenance,
        PageCount
    };

    // The stored settings into the controls.
    void LoadSettings();
    // The controls into the stored settings (the window's close runs it). False, with nothing
    // stored and the reason shown, when a value can't be kept as typed (the user mends it) or
    // when the file can't take the write now (busy, full, out of reach: the user stores it
    // again); a row the database refuses for good is reported by its table and nothing is
    // stored. A failure of the database raised on the way passes to the caller.
    bool SaveSettings();
    // Binds the pages to the data module, shows the window modally, then lets go of them.
    void ShowSettings();
    void SelectPage(int page);

    // ---- the list of pages and the pages
    QListWidget* lb = nullptr;
    QStackedWidget* nb = nullptr;
    QPushButton* btOk = nullptr;
    // numbering
    QCheckBox* cbAutoNum = nullptr;
    QSpinBox* edNumCharCnt = nullptr;
    QLineEdit* edNumFmt = nullptr;
    TDBEdit* edNextNum = nullptr;
    // notifications
    QCheckBox* cbNtfEnable = nullptr;
    TRadioGroup* rgNtfMode = nullptr;
    QCheckBox* cbNtfQr = nullptr;
    QStackedWidget* nbNtfMode = nullptr;
    QLineEdit *edSMTPSrv = nullptr, *edSMTPPrt = nullptr, *edSMTPUsr = nullptr, *edSMTPPwd = nullptr, *edFromEml = nullptr;
    QCheckBox* cbSMTPPlainAuth = nullptr;
    QLabel* lbNtfWADsc = nullptr;
    TwudloDBLookupEdit* lcbSts = nullptr;
    TDBCheckBox* cbEnStsNtf = nullptr;
    TDBEdit *edToEmlTmpl = nullptr, *edSbjTmpl = nullptr;
    TDBMemo* dbmMsgTmpl = nullptr;
    // lookup editors of the main window
    TRadioGroup *rgCBoxSrch = nullptr, *rgCBoxFltr = nullptr;
    // other
    TRadioGroup* rgBarCode = nullptr;
    QLineEdit* edACurNm = nullptr;
    TwudloDBLookupEdit *lcbDfltUnt = nullptr, *lcbDfltBrnd = nullptr, *lcbDfltWrntUnt = nullptr, *lcbDfltSth = nullptr;
    QLabel* lbDfltSth = nullptr;
    QSpinBox *edChkDt = nullptr, *edDfltWrnt = nullptr, *seLstFltr_Prd = nullptr;
    QCheckBox *cbTMCArtDupWarn = nullptr, *cbOnlyPwdAuth = nullptr, *cbEnableModelHint = nullptr,
              *cbQuerySumWhenLinkWrkTMC = nullptr, *cbNotUseTMCSelForm = nullptr, *cbLstFltr_Prd_Enable = nullptr;
    TRadioGroup* rgDfltPrfm = nullptr;
    TwudloRxDBGrid* dbgDfltDestPay = nullptr;
    // language
    QRadioButton *rbLngEN = nullptr, *rbLngRU = nullptr, *rbLngFromFile = nullptr;
    // colours
    QCheckBox* cbEnLstClr = nullptr;
    QToolButton *tbLstClrAdd = nullptr, *tbLstClrDel = nullptr;
    TwudloDBGrid* dbgLstClr = nullptr;
    // merging records
    QComboBox* cbMergeSpr = nullptr;
    QLineEdit* edMergeRec = nullptr;
    QToolButton* btMergeRec = nullptr;  // edMergeRec's button "..."
    TwudloDBGrid* dbgMergeDelRec = nullptr;
    QToolButton *btMergeDelRecAdd = nullptr, *btMergeDelRecDel = nullptr;
    QPushButton* btMergeDelRec = nullptr;
    // fiscal register
    QCheckBox* cbUseFR = nullptr;
    QComboBox *lcbFRMdl = nullptr, *lcbFRPSpd = nullptr, *lcbTaxSys = nullptr, *lcbTaxTp = nullptr;
    QSpinBox* seFRPort = nullptr;
    QLineEdit* edCashier = nullptr;
    TRadioGroup *rgFRRprItemType = nullptr, *rgFRCshSthItemType = nullptr;
    TwudloDBGrid* dbgFRUnt = nullptr;
    QPushButton* btFRChkCon = nullptr;
    QLabel* lbFRChkCon = nullptr;
    // shop
    QSpinBox* edDfltTrdWrnt = nullptr;
    TwudloDBLookupEdit* lcbDfltTrdWrntUnt = nullptr;
    QCheckBox* cbDfltTrdSth = nullptr;
    TwudloDBLookupEdit* lcbDfltTrdSth = nullptr;
    QDoubleSpinBox* edReValue = nullptr;
    QPushButton* btReValue = nullptr;
    // maintenance
    QPushButton* btOptimize = nullptr;
    QCheckBox *cbDelEmptySthDoc = nullptr, *cbDelNotUsedClnt = nullptr;
    TwudloDateEdit *deDBClrean_FDt = nullptr, *deDBClrean_LDt = nullptr;
    QPushButton* btDBClean = nullptr;
    QGroupBox* gbDBErr = nullptr;
    QPlainTextEdit* mDBErr = nullptr;

    // The users' default payment purposes: the program-wide row ("По умолчанию", UsrID Null),
    // then one row for each enabled user.
    TMemDataSet mdsDfltDestPay{QStringLiteral("mdsDfltDestPay")};
    // The record kept by a merge (0 none): edMergeRec's tag.
    int MergeRecKey() const { return m_mergeRecKey; }

    // ---- the maintenance (frm_cfg_maintenance.cpp)
    void btOptimizeClick();
    void btDBCleanClick();
    void btMergeRecClick();
    void btMergeDelRecAddClick();
    void btMergeDelRecDelClick();
    void btMergeDelRecClick();
    void btReValueClick();
    void btFRChkConClick();
    // The merge page back to no kept record and an empty list.
    void ResetMergePage();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // frm_cfg_pages.cpp
    void buildPages();
    QWidget* buildNumberingPage();
    QWidget* buildNotificationPage();
    QWidget* buildComboBoxPage();
    QWidget* buildOtherPage();
    QWidget* buildLanguagePage();
    QWidget* buildColourPage();
    QWidget* buildMergePage();
    QWidget* buildFiscalPage();
    QWidget* buildShopPage();
    QWidget* buildMaintenancePage();
    void wireHandlers();

    // frm_cfg.cpp
    void bindDataControls(bool bind);
    void fillDfltDestPay();
    // The users' default payment purposes; false when a user's row was refused, with the kind
    // of its failure.
    bool storeDfltDestPay(TCfgSettings& cfg, TDbErrorKind& failure);
    void updateDependentEnabling();
    void showNtfModePage();
    void defaultWarehouse(QCheckBox* box, TwudloDBLookupEdit* lookup);
    void tbLstClrAddClick();
    void tbLstClrDelClick();
    void dbgLstClrButtonClick();
    void maintenancePageShown();

    // frm_cfg_maintenance.cpp
    // Posts what is typed into the tables the pages show; false when a row stays as typed
    // because the file could not take it now (the user was told why).
    bool postPendingEdits();
    // The data module's exclusive run; stage gets TDMMaintenance::TStage as a number.
    TDMMaintenance::TExclusiveRun runExclusive(const std::function<void()>& work, bool compact,
                                               const std::function<void(int stage)>& stage);
    QVariant pickMergeRecord();
    void setBusyText(const QString& text, int progress = -1);

    // The data module's tables the pages show, while the window is shown.
    TDataSource m_dsUnt, m_dsUntList, m_dsBrnd, m_dsWrntUnt, m_dsSth, m_dsSts, m_dsCfg, m_dsLstClr, m_dsDestPay, m_dsDfltDestPay,
        m_dsMergeRec;
    std::unique_ptr<TReadOnlyQuery> m_qrUnt;  // "SELECT * FROM Unt;" for lcbDfltUnt
    int m_mergeRecKey = 0;
    bool m_saving = false;
    bool m_sized = false;
};

// The one settings window; null before it is created.
extern QPointer<TfrmCfg> frmCfg;

// The settings window in the program: created when the database is first connected and again
// in the chosen language at start (slot "frmCfg"), opened by the command tbCfg.
void InstallSettingsWindow();
