/*
 * Removes a repair and every row referring to it through one keyed write. Each statement takes the
 * repair's key; the order runs from the rows that refer to others down to the repair itself, so
 * the repair's own row is deleted last and decides whether the write stands.
 */
#include "core/ops/deleterepair.h"

#include "core/ops/keyedwrite.h"

void DeleteRepairRows(db::Database& database, const QVariant& repairKey)
{
    // What goes with a repair, in an order that never leaves a row pointing to a removed one.
    RunKeyedWrite(database,
                  {
                      "DELETE FROM DvcStsHst WHERE Dvc = :pDvcID",
                      "DELETE FROM DvcWrk WHERE Dvc = :pDvcID",
                      "DELETE FROM DvcLbl WHERE Dvc = :pDvcID",
                      "DELETE FROM DvcADt WHERE Dvc = :pDvcID",
                      "DELETE FROM DvcOrd WHERE Dvc = :pDvcID",
                      "DELETE FROM Ntf WHERE Dvc = :pDvcID",
                      "DELETE FROM Csh WHERE Dvc = :pDvcID OR TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pDvcID)",
                      "DELETE FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pDvcID)",
                      "DELETE FROM TMCDoc WHERE Dvc = :pDvcID",
                      "DELETE FROM Dvc WHERE DvcID = :pDvcID",
                  },
                  QStringLiteral("pDvcID"), repairKey);
}
