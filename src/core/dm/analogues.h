#pragma once
// The data module's analogue groups: goods items that can replace each other share the key of
// a Cmptb row in their Cmptb column (Null: no analogues). A group row whose goods have all left
// is free and taken by the next new group; group rows are never deleted and their names stay
// empty. The lists the analogues window shows are here, and the two writes that change a group,
// each one transaction taken at once (BEGIN IMMEDIATE), so that two copies adding at the same
// time never put unrelated goods into one group.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QVariant>

class TDMAnalogues : private TDataModulePart {
public:
    explicit TDMAnalogues(TDM& dm);

    // The shown item (:pTMCID); its Cmptb is its group.
    TReadOnlyQuery qrCmptb_PrtInfo{&m_db, QStringLiteral("qrCmptb_PrtInfo")};
    // The other elements of the shown item's group.
    TReadOnlyQuery qrCmptb_Lst{&m_db, QStringLiteral("qrCmptb_Lst")};
    TDataSource dsCmptb_Lst{&qrCmptb_Lst};
    // What may join the shown item's group: every other row without a group or alone in its
    // group (folders included, so that the goods book can show its tree), with the unit's name.
    THZQuery qrCmptb_AddPrt{&m_db, QStringLiteral("qrCmptb_AddPrt")};
    // Group rows no goods item names.
    TReadOnlyQuery qrCmptb_FreeCmptb{&m_db, QStringLiteral("qrCmptb_FreeCmptb")};

    // The candidate joins the group of the shown item, which takes a free group (or a new one)
    // when it has none. Nothing happens (false) when the candidate is the item itself, is gone,
    // or already belongs to a group of two or more.
    bool AddAnalogue(int shownID, int candidateID);
    // Takes the item out of its group; a group left with one member is dissolved, so that no
    // group of one remains.
    void DeleteAnalogue(int tmcID);

    void WireAnalogueRules();
};

TDMAnalogues* AnaloguesPartOfDM();
inline constexpr TPartHandle<TDMAnalogues> DMAnalogues{&AnaloguesPartOfDM};
