#pragma once
// Conditions that several statements of the data module share, written once. A parameter that
// may be Null ("no limit") is compared with its column first and tested for Null after, so that
// both engines know its type from the column where they first meet it.

// Rows counted in totals: every row when :pIgnFlgs is set, else rows whose flag bit 0 is set or
// Null. m is the alias of the rows (TMCMv, DvcWrk).
#define VLBRK_COUNTED_ROWS(m) "(" m ".Flgs IS NULL OR (" m ".Flgs & 1) <> 0 OR IFNULL(:pIgnFlgs, 0) <> 0)"

// Documents of the period :pFDt to :pLDt, each end open when Null. d is the alias of the documents.
#define VLBRK_IN_PERIOD(d) "(" d ".Dt >= :pFDt OR :pFDt IS NULL) AND (" d ".Dt <= :pLDt OR :pLDt IS NULL)"

// Rows other than :pRow (Null: every row). key is the rows' key column.
#define VLBRK_OTHER_THAN_ROW(key) "(" key " <> :pRow OR :pRow IS NULL)"
