/*
 * Deletes one warehouse document by key through one keyed write.
 */
#include "core/ops/deletetmcdoc.h"

#include "core/ops/keyedwrite.h"

void DeleteTMCDocRows(db::Database& database, const QVariant& documentKey)
{
    // The money rows are unlinked and the rows removed before the document, whose own delete,
    // last, decides the write.
    RunKeyedWrite(database,
                  {
                      "UPDATE Csh SET TMCDoc = NULL WHERE TMCDoc = :pTMCDocID",
                      "DELETE FROM TMCMv WHERE TMCDoc = :pTMCDocID",
                      "DELETE FROM TMCDoc WHERE TMCDocID = :pTMCDocID",
                  },
                  QStringLiteral("pTMCDocID"), documentKey);
}
