#include "core/ops/deleterepair.h"

#include "core/writescope.h"

namespace {
// What goes with a repair, in an order that never leaves a row pointing to a removed one.
const char* const RepairDependents[] = {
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
};
}  // namespace

void DeleteRepairRows(db::Database& database, const QVariant& repairKey)
{
    TWriteScope scope(database);
    for (const char* sql : RepairDependents) {
        db::Statement statement(database, QString::fromLatin1(sql));
        statement.bind(QStringLiteral("pDvcID"), repairKey);
        statement.execute();
    }
    scope.commit();
}
