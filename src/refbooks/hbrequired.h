#pragma once
// A book stores no row that lacks what it must hold: a field the table declares NOT NULL, or
// one the book itself needs (the tree book's name). The user is told which one, by the title
// of its column, and the row stays as typed so that it can be completed.
#include <QStringList>

class TDataSet;
class TCustomWudloDBGrid;

// Checks the row being posted; on the first missing field shows frm_hdbk.rs901 with the
// field's column title (its display name when no column shows it) and aborts the post.
// `alsoRequired`: fields that must hold a value that is not blank.
void RefuseRowWithoutRequired(TDataSet& dataSet, const TCustomWudloDBGrid& grid, const QStringList& alsoRequired = {});
