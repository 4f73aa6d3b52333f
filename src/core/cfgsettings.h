#pragma once
// The working copy of the program settings: the settings window edits it and the data module's
// rules read it. Each field carries the name of the settings window's control that shows it.
#include "platform/ini/inifile.h"

#include <QString>
#include <QVariant>

class TCfgSettings {
public:
    bool cbAutoNum = true;        // AutoNum/Enable: repair numbers from the counter
    int edChkDt = 14;             // ChkDt/Val: days from intake to the control date
    int edDfltWrnt = 14;          // DfltWrnt/Val: default warranty of a repair
    int lcbDfltWrntUnt = 1;       // DfltWrnt/Unt: its unit (key of WrntUnt)
    QVariant lcbDfltBrnd;         // DfltBrnd/Val: default maker, Null for none (stored as 0)
    bool cbNtfEnable = false;     // Ntf/Enable: status notifications on
    QString edFromEml;            // Ntf/FromEml: sender address of notifications
    bool cbEnLstClr = false;      // ListColors/Enable: colour marking of the repair list
    bool cbOnlyPwdAuth = false;   // OnlyPwdAuth/Enable: log in by password alone

    // ---- works and goods
    int rgDfltPrfm = 0;            // Prfm/DfltPrfm: performer of a new work, 0 the logged-in user, 1 the repair's master
    QVariant lcbDfltUnt;           // DfltUnt/Val: unit of new goods (key of Unt), Null for none (stored as 0)
    bool cbTMCArtDupWarn = false;  // TMCArtDupWarn/Enable: warn about a duplicate article in the goods book

    // Reads every field from the settings (missing keys give the defaults above).
    void Load(const IniFile& settings);
    // Writes every field back under its key.
    void Store(IniFile& settings) const;
};

// The program's one working copy.
TCfgSettings& Cfg();
