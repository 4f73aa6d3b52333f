/*
 * Refuses the post of a row in edit or insert state when one of its data fields lacks a required
 * value; missing and titleOf are its helpers.
 */
#include "refbooks/hbrequired.h"

#include "controls/wudlodbgrid.h"
#include "core/pascalformat.h"
#include "platform/dataset/prompter.h"
#include "refbooks/refbooks_rs.h"

namespace {
bool missing(const TField& field, bool blankCounts)
{
    // Null always counts as missing. Blank text counts only when blankCounts is set: "  " in a
    // string field fails a name in alsoRequired but passes a field that is only Required.
    if (field.IsNull())
        return true;
    return blankCounts && field.DataType() == ftString && field.AsString().trimmed().isEmpty();
}

QString titleOf(const TField& field, const TCustomWudloDBGrid& grid)
{
    if (const TwudloColumn* column = grid.Columns().ColumnByFieldName(field.FieldName()))
        return column->DisplayTitle();
    return field.DisplayName();
}
}  // namespace

void RefuseRowWithoutRequired(TDataSet& dataSet, const TCustomWudloDBGrid& grid, const QStringList& alsoRequired)
{
    // In any other state no row is being posted, so there is nothing to check.
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        return;
    for (const TField* field : dataSet.Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        const bool named = alsoRequired.contains(field->FieldName(), Qt::CaseInsensitive);
        if ((field->Required || named) && missing(*field, named)) {
            MessageDlg(PascalFormat(frm_hdbk::rs901, {titleOf(*field, grid)}), mtInformation, mbOK);
            // Abort ends the loop at the first missing field, so each attempt shows one message.
            Abort();
        }
    }
}
