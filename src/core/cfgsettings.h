#pragma once
// The working copy of the program settings: the settings window edits it and the rules read
// it. Every setting is declared once, in the table of CfgSettingKeys(): its section and key in
// the program settings, its default, the settings window's control that shows it, and the
// field of TCfgSettings (named as that control) that holds it; one loop loads them and one
// stores them. Most keys live in the program settings (SharedSettings); the workplace's own
// keys (the fiscal register's connection) live in the workplace settings (LocalSettings).
#include "core/dfltdestpay.h"
#include "platform/ini/inifile.h"

#include <QString>
#include <QVariant>
#include <variant>
#include <vector>

// Where a setting is kept: the program settings of every workplace, or this workplace's.
enum class TCfgStore { Shared, Local };

class TCfgSettings {
public:
    TCfgSettings();  // every field at its default

    int Lang;  // Lang/Value: interface language (0 automatic, 1 English, 2 Russian, 3 file)
    bool cbAutoNum;  // AutoNum/Enable: repair numbers from the counter
    int edNumCharCnt;  // AutoNum/NumCharCnt: digits of the counter part
    QString edNumFmt;  // AutoNum/Fmt: the number's format
    bool cbNtfEnable;  // Ntf/Enable: status notifications on
    QString edFromEml;  // Ntf/FromEml: sender address of notifications
    bool cbNtfQr;  // Ntf/Query: a notification is shown for confirmation before it goes
    int rgNtfMode;  // Ntf/NtfMode: 0 e-mail, 1 messenger link
    QString edSMTPSrv;  // Ntf/SMTPSrv: SMTP server
    QString edSMTPPrt;  // Ntf/SMTPPrt: SMTP port (kept as typed; the sender reads the text)
    QString edSMTPUsr;  // Ntf/SMTPUsr: SMTP user
    QString edSMTPPwd;  // Ntf/SMTPPwd: SMTP password (never logged or shown)
    bool cbSMTPPlainAuth;  // Ntf/SMTPPlainAuth: the password may go to a server that offers no TLS
    bool cbEnLstClr;  // ListColors/Enable: colour marking of the repair list
    QVariant lcbDfltBrnd;  // DfltBrnd/Val: default maker, Null for none (stored as 0)
    int edChkDt;  // ChkDt/Val: days from intake to the control date
    int edDfltWrnt;  // DfltWrnt/Val: default warranty of a repair
    int lcbDfltWrntUnt;  // DfltWrnt/Unt: its unit (key of WrntUnt)
    bool cbOnlyPwdAuth;  // OnlyPwdAuth/Enable: log in by password alone
    bool cbEnableModelHint;  // EnableModelHint/Enable: earlier models offered while typing one
    bool cbLstFltr_Prd_Enable;  // LstFltr/Prd_Enable: the repair list starts filtered by period
    int seLstFltr_Prd;  // LstFltr/Prd: that period in calendar years back from today
    int rgDfltPrfm;  // Prfm/DfltPrfm: performer of a new work, 0 the logged-in user, 1 the repair's master
    QVariant lcbDfltUnt;  // DfltUnt/Val: unit of new goods (key of Unt), Null for none (stored as 0)
    bool cbTMCArtDupWarn;  // TMCArtDupWarn/Enable: warn about a duplicate article in the goods book
    QString edACurNm;  // AddCurrency/Name: name of the additional currency
    bool
        cbQuerySumWhenLinkWrkTMC;  // QuerySumWhenLinkWrkTMC/Enable: ask for the full service price when materials are linked to a work
    bool cbNotUseTMCSelForm;  // NotUseTMCSelForm/Enable: a write-off opens the goods book instead of the goods selection window
    QVariant lcbDfltSth;  // NotUseTMCSelForm/DfltSth: default write-off warehouse (key of Sth), Null for none (stored as 0)
    int rgBarCode;  // BarCode/Format: symbology of printed codes, 0 Code 39, 1 EAN-13
    int rgCBoxSrch;  // ComboBox/Search: lookup editors match 0 from the start, 1 anywhere
    int rgCBoxFltr;  // ComboBox/Filter: their lists filter 0 from the start, 1 anywhere, 2 not at all
    int edDfltTrdWrnt;  // DfltTrdWrnt/Val: default warranty of a shop sale
    int lcbDfltTrdWrntUnt;  // DfltTrdWrnt/Unt: its unit (key of WrntUnt)
    bool cbDfltTrdSth;  // DfltTrdSth/Enabled: the shop starts on a default warehouse
    QVariant lcbDfltTrdSth;  // DfltTrdSth/Val: that warehouse (key of Sth), Null for none (stored as 0)
    // DfltDestPay/DvcPrt, DvcWrk, SthPst, SthWOff, Other: the program-wide default payment
    // purposes (keys of DestPay, Null for none, stored as 0), the first row of dbgDfltDestPay.
    QVariant DfltDestPayDvcPrt, DfltDestPayDvcWrk, DfltDestPaySthPst, DfltDestPaySthWOff, DfltDestPayOther;
    // The fiscal register: program-wide tax settings and repair positions (FR10/TaxSys, TaxTp,
    // RptItemsType), and this workplace's connection (FR10/Enable, Mdl, Port, PortSpeed, Cashier).
    int lcbTaxSys;  // taxation system, index of the driver wrapper's list
    int lcbTaxTp;  // tax kind of the positions, index of its list
    int rgFRRprItemType;  // repair positions: 0 services and goods, 1 works and goods, 2 one service
    bool cbUseFR;  // the register is used at this workplace
    int lcbFRMdl;  // its model, index of the model list
    int seFRPort;  // serial port number, 1 to 256
    int lcbFRPSpd;  // baud rate, index of the speed list
    QString edCashier;  // the cashier's name on receipts

    // The receipts go to the fiscal register at this workplace.
    bool UseFR() const { return cbUseFR; }

    // The five program-wide defaults as one record, used when a user has none of his own.
    TDfltDestPayRec DefaultPaymentPurposes() const;
    void SetDefaultPaymentPurposes(const TDfltDestPayRec& rec);

    // Reads every field of one store from the settings (missing keys give the defaults).
    void Load(const IniFile& settings, TCfgStore store = TCfgStore::Shared);
    // Writes every field of one store back under its key.
    void Store(IniFile& settings, TCfgStore store = TCfgStore::Shared) const;
};

// One setting: where it is kept, its default, the control that shows it and its field. A key
// kept as a key of another table (0 for none) is held as a QVariant that is Null for none.
struct TCfgSettingKey {
    using Field = std::variant<bool TCfgSettings::*, int TCfgSettings::*, QString TCfgSettings::*, QVariant TCfgSettings::*>;
    const char* section;
    const char* key;
    QVariant defaultValue;
    const char* control;
    Field field;
    TCfgStore store = TCfgStore::Shared;
};
const std::vector<TCfgSettingKey>& CfgSettingKeys();

// The program's one working copy.
TCfgSettings& Cfg();
