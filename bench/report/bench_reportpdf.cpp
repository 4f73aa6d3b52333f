// A 20,000-line report (page header, four memos a line, page footer with the page number)
// prepared from an in-memory dataset and written to PDF, beside a hand-written QPainter loop
// drawing the same lines on the same pages (the limit). Prints pages per second and the ratio
// against its goal. The two run in pairs, one right after the other and the first of each pair
// taking turns; the ratio is the median of the pairs' ratios, so that the first run's font
// loading and the load of other programs on the machine weigh little.
#include "benchfigures.h"
#include "platform/dataset/memdataset.h"
#include "platform/report/report.h"
#include "platform/report/reportexport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Rows fed to both the engine and the hand-written loop; at 51 rows a page the hand-written loop
// fills 392 pages and puts the last 8 rows on page 393.
constexpr int Lines = 20000;
// An odd count, so each median is one measured value; runs 0, 2, 4 and 6 start with the engine and
// runs 1, 3 and 5 start with the hand-written loop.
constexpr int Runs = 7;
// Only printed beside the measured ratio; the program returns 0 whether or not the goal is met.
constexpr double Goal = 1.2;  // the engine's time at most this many times the hand-written loop's

// A4 with 10 mm margins, a header of 10 mm, a footer of 8 mm, lines of 5 mm.
constexpr double PageWidth = 210, PageHeight = 297, Margin = 10, HeaderHeight = 10, FooterHeight = 8, LineHeight = 5;

// Band heights and memo boxes match the constants below, and memo x values are counted from the
// left margin, so the hand-written loop adds Margin to each of them.
const char* Template = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
<page size="A4" left="10" top="10" right="10" bottom="10"/>
<band type="pageheader" height="10">
  <memo x="0" y="2" width="20" height="6" style="bold">No</memo>
  <memo x="22" y="2" width="100" height="6" style="bold">Name</memo>
  <memo x="124" y="2" width="30" height="6" style="bold" align="right">Quantity</memo>
  <memo x="156" y="2" width="34" height="6" style="bold" align="right">Price</memo>
</band>
<band type="pagefooter" height="8">
  <memo x="0" y="2" width="190" height="6" align="center">Page [Page]</memo>
</band>
<data dataset="frDBDS">
  <band type="row" height="5">
    <memo x="0" y="0" width="20" height="5">[frDBDS."N"]</memo>
    <memo x="22" y="0" width="100" height="5">[frDBDS."Nm"]</memo>
    <memo x="124" y="0" width="30" height="5" align="right" format="0.###">[frDBDS."Qnt"]</memo>
    <memo x="156" y="0" width="34" height="5" align="right" format="#,##0.00">[frDBDS."Prc"]</memo>
  </band>
</data>
</report>
)";

// Texts are formatted before any timer starts, so the hand-written loop times only drawing and
// writing.
struct Row {
    QString n, name, quantity, price;
};

// The limit: the same texts drawn straight with QPainter, right-aligned where the report aligns.
int paintByHand(const std::vector<Row>& rows, const QString& path)
{
    // At 1200 dpi a millimetre is 1200 / 25.4 ≈ 47.24 dots, so x = 10 mm becomes about 472.4 dots;
    // with zero page margins the coordinates count from the paper's edge.
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dots = 1200 / 25.4;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QFont bold = font;
    bold.setBold(true);
    auto text = [&](double x, double y, double w, double h, const QString& s, bool right = false) {
        painter.drawText(QRectF(x * dots, y * dots, w * dots, h * dots), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                         s);
    };
    int page = 0;
    // Starting past the page bottom makes the first row open page 1 through the same branch as
    // every later page.
    double y = PageHeight;
    const double bottom = PageHeight - Margin - FooterHeight;
    auto footer = [&] {
        painter.setFont(font);
        text(Margin, bottom + 2, 190, 6, QStringLiteral("Page %1").arg(page));
    };
    for (const Row& row : rows) {
        // The footer's top is 297 − 10 − 8 = 279 mm and rows start at 20 mm, so rows go at y = 20,
        // 25, …, 274: 51 rows a page.
        if (y + LineHeight > bottom) {
            // The writer already stands on its first page, so no footer is drawn and no new page
            // is started before page 1.
            if (page > 0) {
                footer();
                writer.newPage();
            }
            ++page;
            painter.setFont(bold);
            text(Margin, Margin + 2, 20, 6, QStringLiteral("No"));
            text(Margin + 22, Margin + 2, 100, 6, QStringLiteral("Name"));
            text(Margin + 124, Margin + 2, 30, 6, QStringLiteral("Quantity"), true);
            text(Margin + 156, Margin + 2, 34, 6, QStringLiteral("Price"), true);
            painter.setFont(font);
            y = Margin + HeaderHeight;
        }
        // Each text sits 0.5 mm inside its memo box and is 1 mm narrower and 4 mm high.
        text(Margin + 0.5, y + 0.5, 19, 4, row.n);
        text(Margin + 22.5, y + 0.5, 99, 4, row.name);
        text(Margin + 124.5, y + 0.5, 29, 4, row.quantity, true);
        text(Margin + 156.5, y + 0.5, 33, 4, row.price, true);
        y += LineHeight;
    }
    // The last page gets its footer here because the loop only closes a page when the next row
    // starts another one.
    footer();
    return page;
}

double seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmark run without a display; a value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    TMemDataSet rows(QStringLiteral("qrRpt22"));
    rows.AddField(QStringLiteral("N"), ftInteger);
    rows.AddField(QStringLiteral("Nm"), ftString, 255);
    rows.AddField(QStringLiteral("Qnt"), ftFloat);
    rows.AddField(QStringLiteral("Prc"), ftCurrency);
    rows.CreateDataSet();
    std::vector<Row> byHand;
    byHand.reserve(Lines);
    // The hand texts use the default locale: for i = 5, quantity = 5 + 2 × 0.25 = 5.5 and price =
    // 5 × 1.75 + 0.5 = 9.25.
    const QLocale locale;
    for (int i = 1; i <= Lines; ++i) {
        const QString name = QStringLiteral("Goods item %1, shelf %2").arg(i).arg(i % 97);
        const double quantity = (i % 7) + (i % 3) * 0.25;
        const double price = (i % 500) * 1.75 + 0.5;
        rows.AppendRecord({i, name, quantity, price});
        byHand.push_back({QString::number(i), name, locale.toString(quantity, 'g', 6), locale.toString(price, 'f', 2)});
    }

    const QString templatePath = dir.filePath(QStringLiteral("bench.lrf"));
    {
        // The file is closed at the end of this scope, so its contents are written before
        // LoadFromFile reads the path.
        QFile file(templatePath);
        file.open(QIODevice::WriteOnly);
        file.write(Template);
    }
    // The link's name matches the template's dataset="frDBDS" and its [frDBDS."…"] field
    // references.
    report::ReportDataLink frDBDS(QStringLiteral("frDBDS"));
    frDBDS.DataSet = &rows;
    report::Report lrp;
    lrp.AddDataLink(frDBDS);
    lrp.LoadFromFile(templatePath);

    const QString reportPdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString handPdf = dir.filePath(QStringLiteral("hand.pdf"));
    std::vector<double> prepares, writes, engines, hands, ratios;
    int pages = 0, handPages = 0;
    // Preparing and PDF export are timed separately, and their sum is the engine's time for the
    // pair.
    auto runEngine = [&] {
        QElapsedTimer timer;
        timer.start();
        lrp.PrepareReport();
        prepares.push_back(seconds(timer));
        timer.restart();
        report::exportPdf(lrp.PreparedPages(), reportPdf, QStringLiteral("bench"));
        writes.push_back(seconds(timer));
        // Overwritten on each run, so the page count printed is the last run's.
        pages = int(lrp.PreparedPages().pages.size());
        engines.push_back(prepares.back() + writes.back());
    };
    auto runHand = [&] {
        QElapsedTimer timer;
        timer.start();
        handPages = paintByHand(byHand, handPdf);
        hands.push_back(seconds(timer));
    };
    for (int run = 0; run < Runs; ++run) {
        if (run % 2 == 0) {
            runEngine();
            runHand();
        } else {
            runHand();
            runEngine();
        }
        // The ratio is taken within the pair just run, so a slow moment for the machine affects
        // both of its halves.
        ratios.push_back(engines.back() / hands.back());
    }

    const double prepare = bench::median(prepares), write = bench::median(writes);
    const double engine = bench::median(engines), hand = bench::median(hands);
    std::printf("report engine, %d lines, %d pages (A4), medians of %d runs:\n", Lines, pages, Runs);
    std::printf("  prepare            %8.3f s  %8.0f pages/s\n", prepare, pages / prepare);
    std::printf("  write PDF          %8.3f s  %8.0f pages/s  (%lld KiB)\n", write, pages / write,
                QFileInfo(reportPdf).size() / 1024);
    std::printf("  prepare + PDF      %8.3f s  %8.0f pages/s\n", engine, pages / engine);
    std::printf("hand-written QPainter loop, %d pages:\n", handPages);
    std::printf("  PDF                %8.3f s  %8.0f pages/s  (%lld KiB)\n", hand, handPages / hand,
                QFileInfo(handPdf).size() / 1024);
    // A median of per-pair ratios, not a ratio of the two separate medians.
    std::printf("engine / hand-written: %.2f times the time (goal at most %.2f)\n", bench::median(ratios), Goal);
    return 0;
}
