#pragma once
// Texts of the report engine and its preview. Like every report pack's texts they are written
// in English; the engine's own Russian catalogue (resources/lang/lr_const.ru.po) translates
// them when the interface is Russian.
#include "platform/i18n/resourcestring.h"

// Templates
VLBRK_RESOURCESTRING(lr_const, rs001, "Report template not found: %1")
VLBRK_RESOURCESTRING(lr_const, rs002, "Report template %1, line %2: %3")
VLBRK_RESOURCESTRING(lr_const, rs003, "this is not a report template (its first element must be <report>)")
VLBRK_RESOURCESTRING(lr_const, rs004, "the template is of format version %1, newer than this program reads")
VLBRK_RESOURCESTRING(lr_const, rs005, "unknown element <%1>")
VLBRK_RESOURCESTRING(lr_const, rs006, "unknown band type \"%1\"")
VLBRK_RESOURCESTRING(lr_const, rs007, "unknown attribute \"%1\" of <%2>")
VLBRK_RESOURCESTRING(lr_const, rs008, "\"%1\" is not a number (attribute \"%2\")")
VLBRK_RESOURCESTRING(lr_const, rs009, "\"%1\" is not a valid value of attribute \"%2\"")
VLBRK_RESOURCESTRING(lr_const, rs010, "<%1> needs the attribute \"%2\"")
VLBRK_RESOURCESTRING(lr_const, rs011, "a band of type \"%1\" cannot stand here")
VLBRK_RESOURCESTRING(lr_const, rs012, "the template has a second band of type \"%1\"")
VLBRK_RESOURCESTRING(lr_const, rs013, "SUM or COUNT names the band \"%1\", which is not a row band of the template")
VLBRK_RESOURCESTRING(lr_const, rs014, "the template cannot be read: %1")
VLBRK_RESOURCESTRING(lr_const, rs015, "%1 at line %2")
// Preparing
VLBRK_RESOURCESTRING(lr_const, rs020, "No report template is loaded.")
VLBRK_RESOURCESTRING(lr_const, rs021, "The report template names the dataset \"%1\", which the report does not know.")
VLBRK_RESOURCESTRING(lr_const, rs022, "Barcode \"%1\": the text \"%2\" cannot be printed as %3 (%4).")
VLBRK_RESOURCESTRING(lr_const, rs023, "The report is longer than %1 pages; preparing stopped.")
VLBRK_RESOURCESTRING(lr_const, rs024, "%1: a report function takes at most three arguments")
VLBRK_RESOURCESTRING(lr_const, rs025, "SUM and COUNT can only be used in footers and in the summary")
VLBRK_RESOURCESTRING(lr_const, rs026, "EAN-13 takes 12 digits, or 13 with its check digit")
VLBRK_RESOURCESTRING(lr_const, rs027, "A dataset of the report gives more than %1 rows; preparing stopped.")
// Files of prepared reports and exports
VLBRK_RESOURCESTRING(lr_const, rs030, "The file %1 is not a prepared report or is damaged.")
VLBRK_RESOURCESTRING(lr_const, rs031, "The file %1 cannot be written: %2")
VLBRK_RESOURCESTRING(lr_const, rs032, "The file %1 cannot be read: %2")
VLBRK_RESOURCESTRING(lr_const, rs033, "The printer %1 cannot print.")
// Preview
VLBRK_RESOURCESTRING(lr_const, rs040, "Zoom in")
VLBRK_RESOURCESTRING(lr_const, rs041, "Zoom out")
VLBRK_RESOURCESTRING(lr_const, rs042, "Find")
VLBRK_RESOURCESTRING(lr_const, rs043, "Print")
VLBRK_RESOURCESTRING(lr_const, rs044, "Open")
VLBRK_RESOURCESTRING(lr_const, rs045, "Save")
VLBRK_RESOURCESTRING(lr_const, rs046, "Help")
VLBRK_RESOURCESTRING(lr_const, rs047, "Close")
VLBRK_RESOURCESTRING(lr_const, rs048, "Page %1 of %2")
VLBRK_RESOURCESTRING(lr_const, rs049, "\"%1\" was not found.")
VLBRK_RESOURCESTRING(lr_const, rs050, "Text to find")
VLBRK_RESOURCESTRING(lr_const, rs051,
                     "Preview keys:\n"
                     "Ctrl++ or + zoom in, Ctrl+- or - zoom out, Ctrl+0 whole page width\n"
                     "Page Up, Page Down previous and next page; Home, End first and last page\n"
                     "Ctrl+F find, Enter or F3 find the next\n"
                     "Ctrl+P print, Ctrl+S save or export, Ctrl+O open a saved report\n"
                     "F1 this help, Esc close")
VLBRK_RESOURCESTRING(lr_const, rs052, "Open a prepared report")
VLBRK_RESOURCESTRING(lr_const, rs053, "Save the report")
VLBRK_RESOURCESTRING(lr_const, rs054, "Prepared report (*.vrp)")
VLBRK_RESOURCESTRING(lr_const, rs055, "Text (*.txt)")
VLBRK_RESOURCESTRING(lr_const, rs056, "HTML (*.html *.htm)")
VLBRK_RESOURCESTRING(lr_const, rs057, "CSV (*.csv)")
VLBRK_RESOURCESTRING(lr_const, rs058, "PDF (*.pdf)")
VLBRK_RESOURCESTRING(lr_const, rs059, "Preview")
