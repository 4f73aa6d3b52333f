#include "cfgsettings.h"

namespace {
const QString sAutoNum = QStringLiteral("AutoNum");
const QString sChkDt = QStringLiteral("ChkDt");
const QString sDfltWrnt = QStringLiteral("DfltWrnt");
const QString sDfltBrnd = QStringLiteral("DfltBrnd");
const QString sNtf = QStringLiteral("Ntf");
const QString sListColors = QStringLiteral("ListColors");
const QString kEnable = QStringLiteral("Enable");
const QString kVal = QStringLiteral("Val");
}  // namespace

void TCfgSettings::Load(const IniFile& settings)
{
    const TCfgSettings defaults;
    cbAutoNum = settings.readBool(sAutoNum, kEnable, defaults.cbAutoNum);
    edChkDt = settings.readInteger(sChkDt, kVal, defaults.edChkDt);
    edDfltWrnt = settings.readInteger(sDfltWrnt, kVal, defaults.edDfltWrnt);
    lcbDfltWrntUnt = settings.readInteger(sDfltWrnt, QStringLiteral("Unt"), defaults.lcbDfltWrntUnt);
    const int maker = settings.readInteger(sDfltBrnd, kVal, 0);
    lcbDfltBrnd = maker == 0 ? QVariant() : QVariant(maker);
    cbNtfEnable = settings.readBool(sNtf, kEnable, defaults.cbNtfEnable);
    edFromEml = settings.readString(sNtf, QStringLiteral("FromEml"), defaults.edFromEml);
    cbEnLstClr = settings.readBool(sListColors, kEnable, defaults.cbEnLstClr);
    cbOnlyPwdAuth = settings.readBool(QStringLiteral("OnlyPwdAuth"), kEnable, defaults.cbOnlyPwdAuth);

    // works and goods
    rgDfltPrfm = settings.readInteger(QStringLiteral("Prfm"), QStringLiteral("DfltPrfm"), defaults.rgDfltPrfm);
    const int unit = settings.readInteger(QStringLiteral("DfltUnt"), kVal, 0);
    lcbDfltUnt = unit == 0 ? QVariant() : QVariant(unit);
    cbTMCArtDupWarn = settings.readBool(QStringLiteral("TMCArtDupWarn"), kEnable, defaults.cbTMCArtDupWarn);
}

void TCfgSettings::Store(IniFile& settings) const
{
    settings.writeBool(sAutoNum, kEnable, cbAutoNum);
    settings.writeInteger(sChkDt, kVal, edChkDt);
    settings.writeInteger(sDfltWrnt, kVal, edDfltWrnt);
    settings.writeInteger(sDfltWrnt, QStringLiteral("Unt"), lcbDfltWrntUnt);
    settings.writeInteger(sDfltBrnd, kVal, lcbDfltBrnd.isValid() && !lcbDfltBrnd.isNull() ? lcbDfltBrnd.toInt() : 0);
    settings.writeBool(sNtf, kEnable, cbNtfEnable);
    settings.writeString(sNtf, QStringLiteral("FromEml"), edFromEml);
    settings.writeBool(sListColors, kEnable, cbEnLstClr);
    settings.writeBool(QStringLiteral("OnlyPwdAuth"), kEnable, cbOnlyPwdAuth);

    // works and goods
    settings.writeInteger(QStringLiteral("Prfm"), QStringLiteral("DfltPrfm"), rgDfltPrfm);
    settings.writeInteger(QStringLiteral("DfltUnt"), kVal, lcbDfltUnt.isValid() && !lcbDfltUnt.isNull() ? lcbDfltUnt.toInt() : 0);
    settings.writeBool(QStringLiteral("TMCArtDupWarn"), kEnable, cbTMCArtDupWarn);
}

TCfgSettings& Cfg()
{
    static TCfgSettings settings;
    return settings;
}
