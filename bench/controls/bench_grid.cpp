// The data grid over a 100,000-row dataset against a plain QTableView over a plain model holding
// the same data: time to show the first screen and to scroll to the end, and their ratio.
#include "controls/wudlodbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// kRows sizes both the vector and the dataset, so the two views show the same count of rows.
constexpr int kRows = 100000;

// One record shared by both sources: the plain model formats date and price itself on every data()
// call, while the dataset's fields carry DisplayFormat strings for the grid.
struct Row {
    int id;
    QString name;
    QDateTime date;
    double price;
};

class PlainModel : public QAbstractTableModel {
public:
    // The model keeps a reference to the vector, not a copy, so the vector must outlive every
    // model; in main it lives until the program ends.
    explicit PlainModel(const std::vector<Row>& rows) : m_rows(rows) {}
    // A valid parent gets 0 rows because the table is flat and has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only DisplayRole is answered; every other role gets an invalid QVariant, so the view
        // falls back to its defaults.
        if (role != Qt::DisplayRole)
            return {};
        const Row& r = m_rows[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return r.id;
        case 1:
            return r.name;
        case 2:
            // The text is rebuilt on each call; for row index 1, 600 s after the start, this gives
            // "01.01.2024 09:10".
            return r.date.toString("dd.MM.yyyy HH:mm");
        default:
            // Two decimals, as in the grid's "0.00" format: row index 3 has price 3 × 1.25 and
            // shows "3.75".
            return QString::number(r.price, 'f', 2);
        }
    }

private:
    const std::vector<Row>& m_rows;
};

// Both times are in milliseconds, and both include a grab of the viewport, so painting is counted.
struct Times {
    double show = 0;
    double scroll = 0;
};

// Setup runs inside the timed span, so attaching the model or the data source counts toward the
// first-screen time; grab() renders the viewport before the clock is read.
template <typename Setup>
Times measure(QTableView& view, Setup setup)
{
    QElapsedTimer timer;
    timer.start();
    setup();
    view.resize(900, 700);
    view.show();
    view.viewport()->grab();  // the first screen painted
    Times t;
    t.show = timer.nsecsElapsed() / 1e6;
    timer.restart();
    view.scrollToBottom();
    // Lets queued work from the scroll run before the grab, so the scroll time covers the repaint
    // at the end.
    QApplication::processEvents();
    view.viewport()->grab();
    t.scroll = timer.nsecsElapsed() / 1e6;
    return t;
}
}  // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept; otherwise offscreen is used, so no display is
    // needed. This must happen before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    std::vector<Row> rows;
    rows.reserve(kRows);
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    // Row i gets id i + 1, a time 10 minutes after the previous row, and price i × 1.25: row 0 is
    // id 1 at 09:00 with price 0.
    for (int i = 0; i < kRows; ++i)
        rows.push_back({i + 1, QStringLiteral("Repair item %1").arg(i + 1), start.addSecs(qint64(i) * 600), i * 1.25});

    TMemDataSet ds("mdBench");
    ds.AddField("ID", ftInteger);
    ds.AddField("Nm", ftString, 60);
    ds.AddField("Dt", ftDateTime);
    ds.AddField("Prc", ftFloat);
    // These patterns make the grid's texts match the plain model's "dd.MM.yyyy HH:mm" and
    // two-decimal price.
    ds.FieldByName("Dt").DisplayFormat = "dd.mm.yyyy hh:nn";
    ds.FieldByName("Prc").DisplayFormat = "0.00";
    ds.CreateDataSet();
    // The 100,000 appends run between DisableControls and EnableControls. First then puts the
    // cursor back on the first record before the data source is created.
    ds.DisableControls();
    for (const Row& r : rows)
        ds.AppendRecord({r.id, r.name, r.date, r.price});
    ds.EnableControls();
    ds.First();
    // One data source serves every grid across all runs.
    TDataSource source(&ds);

    // A view shown once before measuring: fonts, style and the first window cost nothing later.
    {
        QTableView warmUp;
        PlainModel model(rows);
        // The warm-up's times are thrown away.
        measure(warmUp, [&] { warmUp.setModel(&model); });
    }
    // Best of three runs each.
    Times plain{1e18, 1e18}, ours{1e18, 1e18};
    // Each figure keeps the minimum over three runs; the 1e18 starting values make the first run's
    // times always win.
    for (int run = 0; run < 3; ++run) {
        {
            QTableView plainView;
            PlainModel plainModel(rows);
            // Fixed section mode keeps every row at one height, so the header does not size rows
            // from their contents.
            plainView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            const Times t = measure(plainView, [&] { plainView.setModel(&plainModel); });
            plain.show = std::min(plain.show, t.show);
            plain.scroll = std::min(plain.scroll, t.scroll);
        }
        {
            // Each grid starts on the first record, whatever the previous run's scroll left as
            // current.
            ds.First();
            TwudloDBGrid grid;
            // The grid is passed as a QTableView&, so measure scrolls and grabs it the same way as
            // the plain view.
            const Times t = measure(grid, [&] { grid.SetDataSource(&source); });
            ours.show = std::min(ours.show, t.show);
            ours.scroll = std::min(ours.scroll, t.scroll);
        }
    }

    std::printf("rows: %d\n", kRows);
    std::printf("plain QTableView:  show %8.2f ms   scroll to end %8.2f ms\n", plain.show, plain.scroll);
    std::printf("TwudloDBGrid:      show %8.2f ms   scroll to end %8.2f ms\n", ours.show, ours.scroll);
    // A value above 1 means the grid is slower; for example, 12 ms against 8 ms prints 1.50.
    std::printf("ratio (grid/plain): show %.2f   scroll to end %.2f\n", ours.show / plain.show, ours.scroll / plain.scroll);
    return 0;
}
