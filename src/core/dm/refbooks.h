#pragma once
// The data module's reference books: the tables the flat and tree books edit and the card
// offers in its pickers (complect parts, units, works, typical damages, notes, the serial
// numbers' black list, compatibility), and the data module's stock pictures. Labels, the kinds
// of other data and the model documentation have parts of their own (labels.h, otherdata.h,
// modeldocs.h).
#include "core/dm/dmpart.h"
#include "core/stockimages.h"
#include "platform/dataset/datasource.h"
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
    THZTable tbCmptb{&m_db, QStringLiteral("Cmptb"), QStringLiteral("tbCmptb")};
    TDataSource dsDmg{&tbDmg};
    TDataSource dsNts{&qrNts};

    // The stock pictures, by their numbers.
    TStockImageList ImgLst;
};

TDMRefBooks* RefBooksPartOfDM();
inline constexpr TPartHandle<TDMRefBooks> DMRefBooks{&RefBooksPartOfDM};
