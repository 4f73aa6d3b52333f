#include "core/ops/deletetmcdoc.h"

#include "core/writescope.h"

namespace {
const char* const DocumentDependents[] = {
    "UPDATE Csh SET TMCDoc = NULL WHERE TMCDoc = :pTMCDocID",
    "DELETE FROM TMCMv WHERE TMCDoc = :pTMCDocID",
    "DELETE FROM TMCDoc WHERE TMCDocID = :pTMCDocID",
};
}  // namespace

void DeleteTMCDocRows(db::Database& database, const QVariant& documentKey)
{
    TWriteScope scope(database);
    for (const char* sql : DocumentDependents) {
        db::Statement statement(database, QString::fromLatin1(sql));
        statement.bind(QStringLiteral("pTMCDocID"), documentKey);
        statement.execute();
    }
    scope.commit();
}
