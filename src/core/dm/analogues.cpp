// The analogue groups: the lists of the analogues window and the two writes that change a
// group. Both writes read what they decide on inside their own transaction, so that what
// another copy committed meanwhile counts.
#include "core/dm/analogues.h"

#include "core/frm_dm.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"

TDMAnalogues* AnaloguesPartOfDM() { return DM; }

TDMAnalogues::TDMAnalogues(TDM& dm) : TDataModulePart(dm) {}

void TDMAnalogues::WireAnalogueRules()
{
    qrCmptb_PrtInfo.SetSQL(QStringLiteral("SELECT * FROM TMC WHERE TMCID = :pTMCID"));
    // A shown item without a group makes the subquery Null, and Cmptb = Null matches no row, so
    // its list is empty; folders (IsFld) are left out here.
    qrCmptb_Lst.SetSQL(QStringLiteral("SELECT TMC.TMCID, TMC.TMCArt, TMC.TMCNm FROM TMC "
                                      "WHERE TMC.Cmptb = (SELECT tb.Cmptb FROM TMC AS tb WHERE tb.TMCID = :pTMCID) "
                                      "AND TMC.TMCID <> :pTMCID AND TMC.IsFld = 0 ORDER BY TMC.TMCNm"));
    // Alone in its group: the group counts one member.
    qrCmptb_AddPrt.SetSQL(QStringLiteral("SELECT * FROM TMC WHERE TMC.TMCID <> :pTMCID AND (TMC.Cmptb IS NULL OR "
                                         "(SELECT Count(tb.TMCID) FROM TMC AS tb WHERE tb.Cmptb = TMC.Cmptb) = 1)"));
    // Each candidate row gets luUnt, the unit's name looked up in tbUnt through the row's Unt.
    qrCmptb_AddPrt.AddLookupField(QStringLiteral("luUnt"), ftString, m_dm.tbUnt, QStringLiteral("Unt"), QStringLiteral("UntID"),
                                  QStringLiteral("Nm"));
    // The LEFT JOIN keeps a group no item names as one row with a Null TMCID, which Count skips,
    // so its count is 0.
    qrCmptb_FreeCmptb.SetSQL(QStringLiteral("SELECT Cmptb.CmptbID FROM Cmptb LEFT JOIN TMC ON Cmptb.CmptbID = TMC.Cmptb "
                                            "GROUP BY Cmptb.CmptbID HAVING Count(TMC.TMCID) <= 0 ORDER BY Cmptb.CmptbID"));
}

bool TDMAnalogues::AddAnalogue(int shownID, int candidateID)
{
    // Refused before the transaction starts: no key, or an item offered as its own analogue.
    if (shownID == 0 || candidateID == 0 || shownID == candidateID)
        return false;
    TWriteScope write(m_db);
    const auto groupOf = [this](int key) {
        return db::scalar(m_db, QStringLiteral("SELECT Cmptb FROM TMC WHERE TMCID = :pTMCID"), {{QStringLiteral("pTMCID"), key}});
    };
    const auto exists = [this](int key) {
        return db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM TMC WHERE TMCID = :pTMCID"),
                          {{QStringLiteral("pTMCID"), key}})
                   .toInt() > 0;
    };
    // Counted inside the transaction, so an item another copy deleted meanwhile ends the call with
    // false before anything is written.
    if (!exists(shownID) || !exists(candidateID))
        return false;
    // A candidate without a group, or alone in its group.
    const QVariant candidateGroup = groupOf(candidateID);
    // Example: a candidate alone in group 7 (count 1) may join, while one of three members of
    // group 7 is refused. Joining empties its old group, which then reads as free.
    if (!IsNullValue(candidateGroup) && db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM TMC WHERE Cmptb = :pCmptb"),
                                                   {{QStringLiteral("pCmptb"), candidateGroup}})
                                                .toInt() != 1)
        return false;
    QVariant group = groupOf(shownID);
    if (IsNullValue(group)) {
        // The lowest-keyed free group is reused before a new row is made.
        group = db::scalar(m_db, QStringLiteral("SELECT Cmptb.CmptbID FROM Cmptb LEFT JOIN TMC ON Cmptb.CmptbID = TMC.Cmptb "
                                                "GROUP BY Cmptb.CmptbID HAVING Count(TMC.TMCID) <= 0 "
                                                "ORDER BY Cmptb.CmptbID LIMIT 1"));
        if (IsNullValue(group)) {
            // No free group: a new row with an empty name, its key read back from the insert.
            m_db.exec(QStringLiteral("INSERT INTO Cmptb (CmptbNm) VALUES ('')"));
            group = m_db.lastInsertId();
        }
        // The shown item is put into the group first, so the group holds both once the candidate
        // joins.
        db::Statement shown(m_db, QStringLiteral("UPDATE TMC SET Cmptb = :pCmptb WHERE TMCID = :pTMCID"));
        shown.bind(QStringLiteral("pCmptb"), group);
        shown.bind(QStringLiteral("pTMCID"), shownID);
        shown.execute();
    }
    db::Statement joined(m_db, QStringLiteral("UPDATE TMC SET Cmptb = :pCmptb WHERE TMCID = :pTMCID"));
    joined.bind(QStringLiteral("pCmptb"), group);
    joined.bind(QStringLiteral("pTMCID"), candidateID);
    joined.execute();
    write.commit();
    return true;
}

void TDMAnalogues::DeleteAnalogue(int tmcID)
{
    TWriteScope write(m_db);
    // Group and size are read after the write begins, so a member another copy removed meanwhile
    // is not counted.
    const QVariant group =
        db::scalar(m_db, QStringLiteral("SELECT Cmptb FROM TMC WHERE TMCID = :pTMCID"), {{QStringLiteral("pTMCID"), tmcID}});
    // The group's size before the item leaves: with two, the other member leaves too.
    const int members = IsNullValue(group) ? 0
                                           : db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM TMC WHERE Cmptb = :pCmptb"),
                                                        {{QStringLiteral("pCmptb"), group}})
                                                 .toInt();
    // Example: in a group of two, members is 2 and both rows go to Null; in a group of three only
    // this item does. For an item without a group, Cmptb = Null matches nothing, so only its own
    // row is touched.
    db::Statement update(m_db, QStringLiteral("UPDATE TMC SET Cmptb = NULL WHERE TMCID = :pTMCID OR "
                                              "(Cmptb = :pCmptb AND :pMembers <= 2)"));
    update.bind(QStringLiteral("pTMCID"), tmcID);
    update.bind(QStringLiteral("pCmptb"), group);
    update.bind(QStringLiteral("pMembers"), members);
    update.execute();
    write.commit();
}
