#pragma once
// What a prepared report becomes outside the preview: text, HTML, CSV and PDF files, and the
// printer. None of them asks anything: the preview chooses the file, these write it. A file
// that cannot be written raises EReportError.
#include "platform/report/preparedreport.h"

class QPrinter;

namespace report {

// One text of a page line: a memo's line, or a barcode's text.
struct TextCell {
    double x = 0;  // mm from the page's left edge
    QString text;
};

// The texts of a page in lines from top to bottom, each line's texts from left to right: a
// text belongs to a line when its top is within half a line of the line's top.
QVector<QVector<TextCell>> pageTextLines(const PreparedPage& page);

// Plain text: every page line with its texts at their places (one character for two
// millimetres from the leftmost text), pages separated by a form feed.
QString reportToText(const PreparedReport& report);
// HTML: one table per page, one table row per page line.
QString reportToHtml(const PreparedReport& report, const QString& title);
// CSV: one record per page line, its texts the fields, separated by ";".
QString reportToCsv(const PreparedReport& report);
// One text as a field of that CSV: quoted when it holds ";", a quote or a line break; with a
// leading apostrophe (text to a spreadsheet) when a spreadsheet would open it as a formula,
// unless it is a plain number such as "-12.50", which stays a number.
QString csvCell(const QString& text);

void exportText(const PreparedReport& report, const QString& path);
void exportHtml(const PreparedReport& report, const QString& path, const QString& title);
void exportCsv(const PreparedReport& report, const QString& path);
void exportPdf(const PreparedReport& report, const QString& path, const QString& title);

// Prints the pages (the printer's page range when it has one) in the printer's number of
// copies; where the printer cannot make copies itself (a PDF file), every page is printed again.
void printReport(const PreparedReport& report, QPrinter& printer);

}  // namespace report
