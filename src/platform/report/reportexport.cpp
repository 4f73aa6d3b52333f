/*
 * Turns a prepared report into text, HTML, CSV or PDF files, or into printed pages. Text, HTML and
 * CSV all start from pageTextLines, which lays out each page's text items, drops blank lines and
 * groups the pieces into rows by their top edge. PDF and printing instead paint every page with
 * the page painter, scaled to the device, and give each page its own size and orientation. Files
 * are written through QSaveFile, so a failure leaves any existing file as it was and is raised as
 * an EReportError naming the path.
 */
#include "reportexport.h"

#include "platform/report/lr_const_rs.h"
#include "platform/report/pagepainter.h"
#include "platform/report/reporterror.h"
#include "platform/report/textlayout.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace report {

namespace {

// Converts horizontal millimetres into text columns: text 10 mm right of the leftmost text lands
// in column 5.
constexpr double CharacterWidth = 2.0;  // mm of a page per character of the text export

// One piece of page text with its vertical extent, used to group pieces into lines; only the cell
// is kept afterwards.
struct Fragment {
    double top = 0;
    double height = 0;
    TextCell cell;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Open, write and commit must all succeed; otherwise the uncommitted save file is discarded,
    // and the message gives the path in native form with Qt's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw EReportError(lr_const::rs031.text().arg(QDir::toNativeSeparators(path), file.errorString()));
}

QPageLayout layoutFor(const PreparedPage& page)
{
    // QPageSize is given the portrait size, so a wider page is transposed and marked landscape:
    // 297 by 210 mm becomes 210 by 297 landscape. The margins are zero, so the page painter owns
    // the whole sheet.
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintScaled(QPainter& painter, const QPaintDevice& device, const PreparedPage& page)
{
    // Save and restore keep the scale from building up when one painter draws several pages.
    painter.save();
    const double scale = pagePainterScale(device);
    painter.scale(scale, scale);
    paintPage(painter, page);
    painter.restore();
}

}  // namespace

QVector<QVector<TextCell>> pageTextLines(const PreparedPage& page)
{
    QVector<Fragment> fragments;
    // Only text items and barcodes with text give pieces; a barcode adds its whole text as one
    // piece at its rectangle.
    for (const PreparedItem& item : page.items) {
        if (item.kind == PreparedItem::Kind::Text) {
            // Text is laid out as it prints, giving one piece per line that is not blank.
            for (const layout::TextLine& line : layout::textLines(item.text, item.style, item.rect)) {
                if (line.text.trimmed().isEmpty())
                    continue;
                fragments.append({line.rect.top(), line.rect.height(), {line.rect.left(), line.text}});
            }
        } else if (item.kind == PreparedItem::Kind::Barcode && !item.text.isEmpty()) {
            fragments.append({item.rect.top(), item.rect.height(), {item.rect.left(), item.text}});
        }
    }
    // Sorting by top and then by left brings each row's pieces together; the stable sort keeps
    // equal positions in item order.
    std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) {
        return a.top < b.top || (a.top == b.top && a.cell.x < b.cell.x);
    });
    QVector<QVector<TextCell>> lines;
    double lineTop = 0, lineHeight = 0;
    for (const Fragment& fragment : fragments) {
        // A piece joins the current line when its top lies within half the smaller of its height
        // and the line's first height. A line at 10 mm that is 5 mm high takes a piece at 12 mm
        // that is 6 mm high (2 < 2.5), but not one at 13 mm.
        const bool sameLine = !lines.isEmpty() && std::abs(fragment.top - lineTop) < std::min(fragment.height, lineHeight) / 2;
        if (!sameLine) {
            lines.append(QVector<TextCell>());
            lineTop = fragment.top;
            lineHeight = fragment.height;
        }
        lines.last().append(fragment.cell);
    }
    // Within a line the pieces are sorted again by x, since a piece with a lower top may lie left
    // of earlier ones.
    for (QVector<TextCell>& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const TextCell& a, const TextCell& b) { return a.x < b.x; });
    return lines;
}

QString reportToText(const PreparedReport& report)
{
    QVector<QVector<QVector<TextCell>>> pages;
    // The smallest x over every page; with no text at all it stays at the maximum and no cell ever
    // reads it.
    double left = std::numeric_limits<double>::max();
    for (const PreparedPage& page : report.pages) {
        pages.append(pageTextLines(page));
        for (const QVector<TextCell>& cells : pages.last())
            for (const TextCell& cell : cells)
                left = std::min(left, cell.x);
    }
    // Columns count from the leftmost text of the report, so that the margin is not blanks.
    QStringList texts;
    for (const QVector<QVector<TextCell>>& lines : pages) {
        QStringList page;
        for (const QVector<TextCell>& cells : lines) {
            QString line;
            for (const TextCell& cell : cells) {
                // Each cell is padded out to its column, but always follows the previous cell by
                // at least one blank, even past its column. Cells at x 20, 30 and 40 with left at
                // 20 start at columns 0, 5 and 10.
                const qsizetype column = qRound((cell.x - left) / CharacterWidth);
                if (!line.isEmpty())
                    line += QLatin1Char(' ');
                if (line.size() < column)
                    line += QString(column - line.size(), QLatin1Char(' '));
                line += cell.text;
            }
            page << line;
        }
        texts << page.join(QLatin1Char('\n'));
    }
    // Each following page's text starts with a form feed after the newline, and the whole text
    // ends with a newline.
    return texts.join(QStringLiteral("\n\f")) + QLatin1Char('\n');
}

QString reportToHtml(const PreparedReport& report, const QString& title)
{
    // The title is escaped for HTML. Each page becomes a table and each text line a row, with one
    // cell per piece and no column alignment.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                  "<style>table.page{border-collapse:collapse;margin-bottom:2em}"
                                  "td{padding:0 0.5em;vertical-align:top}</style>\n</head>\n<body>\n")
                       .arg(title.toHtmlEscaped());
    for (const PreparedPage& page : report.pages) {
        html += QStringLiteral("<table class=\"page\">\n");
        for (const QVector<TextCell>& cells : pageTextLines(page)) {
            html += QStringLiteral("<tr>");
            for (const TextCell& cell : cells)
                html += QStringLiteral("<td>") + cell.text.toHtmlEscaped() + QStringLiteral("</td>");
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

namespace {

// Whether a spreadsheet would open the text as a formula: it begins with "=", "+", "-" or "@"
// (blanks before them are trimmed by some imports), or with a tab or a carriage return.
bool opensAsFormula(const QString& text)
{
    if (text.startsWith(QLatin1Char('\t')) || text.startsWith(QLatin1Char('\r')))
        return true;
    // Leading blanks are ignored, so "  =1+1" counts; an empty or blank text does not.
    const QString start = text.trimmed().left(1);
    return !start.isEmpty() && QStringLiteral("=+-@").contains(start);
}

// A number as a report prints it ("-12.50", "-1 234,50", "+5%"): signed, but nothing a
// spreadsheet could run.
bool isPlainNumber(const QString& text)
{
    // Accepts an optional sign, digits grouped by dot, comma, apostrophe, space, no-break or
    // narrow no-break space and ending in a digit, and an optional percent sign: "-1 234,50" and
    // "+5%" match, while "-A1" and "=1" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?[.,]?\\d(?:[\\d.,' \\x{00A0}\\x{202F}]*\\d)?%?$"));
    return number.match(text.trimmed()).hasMatch();
}

}  // namespace

QString csvCell(const QString& text)
{
    // Formula-like text that is a plain number is left as it is, so "-12.50" stays a number while
    // "-2+3" is written as '-2+3.
    QString cell = text;
    // The apostrophe tells the spreadsheet the cell is text; it shows nothing of it.
    if (opensAsFormula(cell) && !isPlainNumber(cell))
        cell.prepend(QLatin1Char('\''));
    // The separator is a semicolon, so fields holding one, a quote or a line break are quoted with
    // inner quotes doubled: a"b;c becomes "a""b;c".
    static const QRegularExpression needsQuotes(QStringLiteral("[;\"\r\n]"));
    if (!cell.contains(needsQuotes))
        return cell;
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString reportToCsv(const PreparedReport& report)
{
    QString csv;
    for (const PreparedPage& page : report.pages) {
        for (const QVector<TextCell>& cells : pageTextLines(page)) {
            QStringList fields;
            for (const TextCell& cell : cells)
                fields << csvCell(cell.text);
            // One CSV row per text line, ended by CRLF; pages follow each other with nothing
            // between them.
            csv += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
    }
    return csv;
}

void exportText(const PreparedReport& report, const QString& path) { writeFile(path, reportToText(report).toUtf8()); }

void exportHtml(const PreparedReport& report, const QString& path, const QString& title)
{
    writeFile(path, reportToHtml(report, title).toUtf8());
}

void exportCsv(const PreparedReport& report, const QString& path)
{
    // The byte order mark lets spreadsheets read the file as UTF-8.
    writeFile(path, QByteArray("\xEF\xBB\xBF") + reportToCsv(report).toUtf8());
}

void exportPdf(const PreparedReport& report, const QString& path, const QString& title)
{
    // The PDF also goes to a save file. The writer and the painter are closed when their scope
    // ends, before the commit, so the finished document is what gets committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(lr_const::rs031.text().arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(layout::ReferenceDpi));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("vlbrk"));
        // The first page's layout is set before the painter begins, because beginning starts that
        // page; each later page sets its layout before newPage.
        if (!report.pages.isEmpty())
            writer.setPageLayout(layoutFor(report.pages.first()));
        QPainter painter(&writer);
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFor(report.pages[i]));
                writer.newPage();
            }
            paintScaled(painter, writer, report.pages[i]);
        }
    }
    if (!file.commit())
        throw EReportError(lr_const::rs031.text().arg(QDir::toNativeSeparators(path), file.errorString()));
}

void printReport(const PreparedReport& report, QPrinter& printer)
{
    if (report.pages.isEmpty())
        return;
    // Pages are counted from 1 here, and a page range is clipped to the report: from 3 with no end
    // on a 10-page report prints 3 to 10, and a range past the end prints nothing.
    int from = 1, to = int(report.pages.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(from, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    if (from > to)
        return;
    // Copies are made here unless a native printer makes them itself. In that case one set is
    // sent; otherwise the printer is set to one copy so the copies are not multiplied twice.
    int copies = std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.supportsMultipleCopies()) {
        copies = 1;  // the printer makes the copies itself
    } else {
        printer.setCopyCount(1);
    }
    // Page indexes from 0: collated, two copies of pages 1 and 2 give 0, 1, 0, 1; uncollated they
    // give 0, 0, 1, 1.
    QVector<int> order;
    for (int copy = 0; copy < (collate ? copies : 1); ++copy)
        for (int page = from; page <= to; ++page)
            for (int again = 0; again < (collate ? 1 : copies); ++again)
                order.append(page - 1);

    // Full-page mode puts the origin at the paper's edge, matching the zero-margin layouts.
    printer.setFullPage(true);
    // The layout of the first page to print is set before begin, because beginning starts that
    // page.
    printer.setPageLayout(layoutFor(report.pages[order.first()]));
    QPainter painter;
    // A failing begin raises an error naming the output file, or the printer's name when there is
    // no output file.
    if (!painter.begin(&printer))
        throw EReportError(
            lr_const::rs033.arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
    for (qsizetype i = 0; i < order.size(); ++i) {
        const PreparedPage& page = report.pages[order[i]];
        if (i > 0) {
            printer.setPageLayout(layoutFor(page));
            printer.newPage();
        }
        paintScaled(painter, printer, page);
    }
    painter.end();
}

}  // namespace report
