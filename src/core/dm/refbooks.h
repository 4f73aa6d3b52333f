#pragma once
// The data module's reference books: the tables the flat and tree books edit and the card
// offers in its pickers (complect parts, units, works, typical damages, notes, the serial
// numbers' black list, other data, labels, model documentation folders, compatibility).
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"

class TDMRefBooks : private TDataModulePart {
public:
    explicit TDMRefBooks(TDM& dm);

    THZTable tbCmpl{&m_db, QStringLiteral("Cmpl"), QStringLiteral("tbCmpl")};
    THZTable tbUnt{&m_db, QStringLiteral("Unt"), QStringLiteral("tbUnt")};
    THZTable tbWrk{&m_db, QStringLiteral("Wrk"), QStringLiteral("tbWrk")};
    THZTable tbDmg{&m_db, QStringLiteral("Dmg"), QStringLiteral("tbDmg")};
    THZQuery qrNts{&m_db, QStringLiteral("qrNts")};
    THZTable tbSNBLst{&m_db, QStringLiteral("SNBLst"), QStringLiteral("tbSNBLst")};
    THZTable tbADt{&m_db, QStringLiteral("ADt"), QStringLiteral("tbADt")};
    THZTable tbLbl{&m_db, QStringLiteral("Lbl"), QStringLiteral("tbLbl")};
    THZQuery qrMdlDoc{&m_db, QStringLiteral("qrMdlDoc")};
    THZTable tbCmptb{&m_db, QStringLiteral("Cmptb"), QStringLiteral("tbCmptb")};
};

TDMRefBooks* RefBooksPartOfDM();
inline constexpr TPartHandle<TDMRefBooks> DMRefBooks{&RefBooksPartOfDM};
