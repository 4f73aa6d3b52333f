/*
 * Keeps the program's settings in one table and moves them between a TCfgSettings object and an
 * IniFile. Each entry names the section and key, a default, the form control or controls that edit
 * it, a pointer to the member it fills and the store it belongs to. The constructor, Load and
 * Store walk the table through forEachSetting, choosing code at compile time by the member's type:
 * bool, int and QString pass through directly, and any other member is a key of another table kept
 * as an integer where 0 means Null. Load and Store touch only the entries of the store they are
 * given.
 */
#include "cfgsettings.h"

#include "core/valuehelpers.h"

const std::vector<TCfgSettingKey>& CfgSettingKeys()
{
    using S = TCfgSettings;
    // Entries with no store take the default of TCfgSettingKey; only the five FR10 entries at the
    // end are kept Local. The five DfltDestPay entries share one control name, and Lang lists
    // several separated by ";".
    static const std::vector<TCfgSettingKey> keys{
        {"Lang", "Value", 0, "rbLngEN;rbLngRU;rbLngFromFile", &S::Lang},
        {"AutoNum", "Enable", true, "cbAutoNum", &S::cbAutoNum},
        {"AutoNum", "NumCharCnt", 4, "edNumCharCnt", &S::edNumCharCnt},
        {"AutoNum", "Fmt", QStringLiteral("[YY]-[N]"), "edNumFmt", &S::edNumFmt},
        {"Ntf", "Enable", false, "cbNtfEnable", &S::cbNtfEnable},
        {"Ntf", "FromEml", QString(), "edFromEml", &S::edFromEml},
        {"Ntf", "Query", true, "cbNtfQr", &S::cbNtfQr},
        {"Ntf", "NtfMode", 0, "rgNtfMode", &S::rgNtfMode},
        {"Ntf", "SMTPSrv", QString(), "edSMTPSrv", &S::edSMTPSrv},
        {"Ntf", "SMTPPrt", QStringLiteral("25"), "edSMTPPrt", &S::edSMTPPrt},
        {"Ntf", "SMTPUsr", QString(), "edSMTPUsr", &S::edSMTPUsr},
        {"Ntf", "SMTPPwd", QString(), "edSMTPPwd", &S::edSMTPPwd},
        {"Ntf", "SMTPPlainAuth", false, "cbSMTPPlainAuth", &S::cbSMTPPlainAuth},
        {"ListColors", "Enable", false, "cbEnLstClr", &S::cbEnLstClr},
        {"DfltBrnd", "Val", 0, "lcbDfltBrnd", &S::lcbDfltBrnd},
        {"ChkDt", "Val", 14, "edChkDt", &S::edChkDt},
        {"DfltWrnt", "Val", 14, "edDfltWrnt", &S::edDfltWrnt},
        {"DfltWrnt", "Unt", 1, "lcbDfltWrntUnt", &S::lcbDfltWrntUnt},
        {"OnlyPwdAuth", "Enable", false, "cbOnlyPwdAuth", &S::cbOnlyPwdAuth},
        {"EnableModelHint", "Enable", true, "cbEnableModelHint", &S::cbEnableModelHint},
        {"LstFltr", "Prd_Enable", false, "cbLstFltr_Prd_Enable", &S::cbLstFltr_Prd_Enable},
        {"LstFltr", "Prd", 3, "seLstFltr_Prd", &S::seLstFltr_Prd},
        {"Prfm", "DfltPrfm", 0, "rgDfltPrfm", &S::rgDfltPrfm},
        {"DfltUnt", "Val", 0, "lcbDfltUnt", &S::lcbDfltUnt},
        {"TMCArtDupWarn", "Enable", false, "cbTMCArtDupWarn", &S::cbTMCArtDupWarn},
        {"AddCurrency", "Name", QStringLiteral("USD"), "edACurNm", &S::edACurNm},
        {"QuerySumWhenLinkWrkTMC", "Enable", false, "cbQuerySumWhenLinkWrkTMC", &S::cbQuerySumWhenLinkWrkTMC},
        {"NotUseTMCSelForm", "Enable", false, "cbNotUseTMCSelForm", &S::cbNotUseTMCSelForm},
        {"NotUseTMCSelForm", "DfltSth", 0, "lcbDfltSth", &S::lcbDfltSth},
        {"DfltDestPay", "DvcPrt", 0, "dbgDfltDestPay", &S::DfltDestPayDvcPrt},
        {"DfltDestPay", "DvcWrk", 0, "dbgDfltDestPay", &S::DfltDestPayDvcWrk},
        {"DfltDestPay", "SthPst", 0, "dbgDfltDestPay", &S::DfltDestPaySthPst},
        {"DfltDestPay", "SthWOff", 0, "dbgDfltDestPay", &S::DfltDestPaySthWOff},
        {"DfltDestPay", "Other", 0, "dbgDfltDestPay", &S::DfltDestPayOther},
        {"BarCode", "Format", 0, "rgBarCode", &S::rgBarCode},
        {"ComboBox", "Search", 1, "rgCBoxSrch", &S::rgCBoxSrch},
        {"ComboBox", "Filter", 2, "rgCBoxFltr", &S::rgCBoxFltr},
        {"DfltTrdWrnt", "Val", 14, "edDfltTrdWrnt", &S::edDfltTrdWrnt},
        {"DfltTrdWrnt", "Unt", 1, "lcbDfltTrdWrntUnt", &S::lcbDfltTrdWrntUnt},
        {"DfltTrdSth", "Enabled", false, "cbDfltTrdSth", &S::cbDfltTrdSth},
        {"DfltTrdSth", "Val", 0, "lcbDfltTrdSth", &S::lcbDfltTrdSth},
        {"FR10", "TaxSys", 3, "lcbTaxSys", &S::lcbTaxSys},
        {"FR10", "TaxTp", 3, "lcbTaxTp", &S::lcbTaxTp},
        {"FR10", "RptItemsType", 0, "rgFRRprItemType", &S::rgFRRprItemType},
        {"FR10", "Enable", false, "cbUseFR", &S::cbUseFR, TCfgStore::Local},
        {"FR10", "Mdl", 0, "lcbFRMdl", &S::lcbFRMdl, TCfgStore::Local},
        {"FR10", "Port", 4, "seFRPort", &S::seFRPort, TCfgStore::Local},
        {"FR10", "PortSpeed", 0, "lcbFRPSpd", &S::lcbFRPSpd, TCfgStore::Local},
        {"FR10", "Cashier", QString(), "edCashier", &S::edCashier, TCfgStore::Local},
    };
    // Built on the first call; every caller gets the same vector.
    return keys;
}

namespace {
// A key of another table: 0 stands for none.
QVariant keyOrNull(int stored) { return stored == 0 ? QVariant() : QVariant(stored); }

// Calls visit with each entry and the member pointer its variant holds; std::visit instantiates
// the lambda once per member type, which is what lets the if constexpr branches in the callers
// pick code by type.
template <typename Visit>
void forEachSetting(Visit visit)
{
    for (const TCfgSettingKey& entry : CfgSettingKeys())
        std::visit([&](auto member) { visit(entry, member); }, entry.field);
}
}  // namespace

TCfgSettings::TCfgSettings()
{
    forEachSetting([this](const TCfgSettingKey& entry, auto member) {
        using T = std::decay_t<decltype(this->*member)>;
        // Key members get Null for a default of 0 and the number otherwise, so the DfltDestPay
        // entries start as Null; every other member converts the default to its own type.
        if constexpr (std::is_same_v<T, QVariant>)
            this->*member = keyOrNull(entry.defaultValue.toInt());
        else
            this->*member = entry.defaultValue.value<T>();
    });
}

void TCfgSettings::Load(const IniFile& settings, TCfgStore store)
{
    forEachSetting([&](const TCfgSettingKey& entry, auto member) {
        // Entries of the other store keep their current values, the constructor's defaults if
        // nothing has loaded them.
        if (entry.store != store)
            return;
        using T = std::decay_t<decltype(this->*member)>;
        const QString section = QLatin1String(entry.section), key = QLatin1String(entry.key);
        // Each read passes the entry's default as its fallback; for a key member a stored 0 comes
        // back as Null.
        if constexpr (std::is_same_v<T, bool>)
            this->*member = settings.readBool(section, key, entry.defaultValue.toBool());
        else if constexpr (std::is_same_v<T, int>)
            this->*member = settings.readInteger(section, key, entry.defaultValue.toInt());
        else if constexpr (std::is_same_v<T, QString>)
            this->*member = settings.readString(section, key, entry.defaultValue.toString());
        else
            this->*member = keyOrNull(settings.readInteger(section, key, entry.defaultValue.toInt()));
    });
}

void TCfgSettings::Store(IniFile& settings, TCfgStore store) const
{
    forEachSetting([&](const TCfgSettingKey& entry, auto member) {
        if (entry.store != store)
            return;
        using T = std::decay_t<decltype(this->*member)>;
        const QString section = QLatin1String(entry.section), key = QLatin1String(entry.key);
        if constexpr (std::is_same_v<T, bool>)
            settings.writeBool(section, key, this->*member);
        else if constexpr (std::is_same_v<T, int>)
            settings.writeInteger(section, key, this->*member);
        else if constexpr (std::is_same_v<T, QString>)
            settings.writeString(section, key, this->*member);
        else
            settings.writeInteger(section, key, IsNullValue(this->*member) ? 0 : (this->*member).toInt());
    });
}

namespace {
// The fields of the default payment purposes in the order of the record's positions.
constexpr QVariant TCfgSettings::*DfltDestPayFields[TDfltDestPayRec::Count] = {
    &TCfgSettings::DfltDestPayDvcPrt, &TCfgSettings::DfltDestPayDvcWrk, &TCfgSettings::DfltDestPaySthPst,
    &TCfgSettings::DfltDestPaySthWOff, &TCfgSettings::DfltDestPayOther};
}  // namespace

TDfltDestPayRec TCfgSettings::DefaultPaymentPurposes() const
{
    TDfltDestPayRec rec;
    // The order of DfltDestPayFields fixes which record position each field fills.
    for (int i = 0; i < TDfltDestPayRec::Count; ++i)
        rec[i] = this->*DfltDestPayFields[i];
    return rec;
}

void TCfgSettings::SetDefaultPaymentPurposes(const TDfltDestPayRec& rec)
{
    // 0, null, and anything whose toLongLong gives 0 (a non-numeric text too) become Null, so
    // Store writes them as 0; other values are kept as int, so 7 stays 7.
    for (int i = 0; i < TDfltDestPayRec::Count; ++i)
        this->*DfltDestPayFields[i] = IsNullValue(rec[i]) || rec[i].toLongLong() == 0 ? QVariant() : QVariant(rec[i].toInt());
}

TCfgSettings& Cfg()
{
    // One instance for the program, holding the defaults until Load is called on it.
    static TCfgSettings settings;
    return settings;
}
