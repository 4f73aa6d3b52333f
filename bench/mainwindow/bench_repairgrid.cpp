// The repair list's grid on a database of 100,000 repairs: scrolling the grid from end to end
// with five colour rules and label icons beside the same scroll unpainted; the counts of ten
// user filters beside their COUNT statements run by the engine alone; a title-click sort beside
// the engine's ORDER BY for the first screen of rows. Each step as a ratio. With --make-db it
// writes a small database to try the grid on instead.
#include "../benchfigures.h"
#include "benchmainwindow.h"
#include "common/benchprogram.h"
#include "common/workshopgenerator.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {
using bench::median;
using bench::timedMs;

// The grid is measured on this many generated repairs, in a temporary database that is rebuilt on
// each start.
constexpr int RepairCount = 100000;
// Each figure is the median of three runs.
constexpr int Runs = 3;

// Builds a 16 by 16 PNG filled with one colour and passes it through PadBlobStream before it is
// stored as a label's image.
QByteArray iconStream(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PadBlobStream(bytes);
    return bytes;
}

// Pages through the whole list, each screen painted.
double scrollEndToEnd(TwudloDBGrid& grid)
{
    // Starts at the top, so each run pages through the same rows.
    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(0);
    return timedMs([&] {
        while (true) {
            grid.viewport()->repaint();
            QApplication::processEvents();  // the grid asks for further rows as it nears the end
            // The bar's maximum grows as further rows arrive, so the bar being at its end stops
            // the loop only once the list holds all its rows.
            if (bar->value() >= bar->maximum() && DM->qrDvc.AllRowsLoaded())
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
    });
}

void printRatio(const char* what, double window, double raw, const char* rawWhat)
{
    std::printf("%-40s window %8.1f ms   %s %8.1f ms   ratio %5.2f\n", what, window, rawWhat, raw, window / raw);
}
}  // namespace

// The repairs, with two labels with icons on every third repair and notes on every fifth.
void fillDatabase(db::Database& database, int count)
{
    // The workshop comes first, so the labels and notes below are laid onto repairs that already
    // exist.
    GenerateWorkshop(database, WorkshopSize::ForRepairs(count));
    // Two labels are made: key 1 with a red icon and key 2 with a blue one.
    for (int key = 1; key <= 2; ++key) {
        db::Statement label(database, QStringLiteral("INSERT INTO Lbl (LblID, Nm, Img) VALUES (:k, :n, :i)"));
        label.bind(QStringLiteral("k"), key);
        label.bind(QStringLiteral("n"), QStringLiteral("Метка %1").arg(key));
        label.bind(QStringLiteral("i"), iconStream(key == 1 ? Qt::red : Qt::blue));
        label.execute();
    }
    // A DvcID divisible by 3 gets both labels, so for DvcIDs 1 to 9 that is 3, 6 and 9.
    database.exec(QStringLiteral("UPDATE Dvc SET Lbls = '{1}{2}' WHERE DvcID % 3 = 0"));
    database.exec(QStringLiteral("UPDATE Dvc SET PNts = 'звонить' WHERE DvcID % 5 = 0"));
}

// --make-db FOLDER COUNT: a program database to try the grid on: the repairs as above, colour
// rules switched on, and three user filters of Admin shown.
int makeDatabase(const QString& folder, int count)
{
    // The data module is connected only after the database exists, because the rules and filters
    // below are written through it.
    MakeBenchDatabase(folder, [count](db::Database& database) { fillDatabase(database, count); });
    ConnectBenchDataModule();
    const std::pair<const char*, int> rules[] = {{"ActualStatus = 5", 0x90EE90}, {"WarrantyRepair", 0xFFD0A0}};
    for (const auto& [condition, colour] : rules) {
        DM->tbLstClrCfg.Append();
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Cnd")).SetValue(QLatin1String(condition));
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Clr")).SetValue(colour);
        DM->tbLstClrCfg.Post();
    }
    // The rules are stored before SaveCfgToDB, so the saved settings carry them together with the
    // Enable switch.
    DM->StoreListColorRules();
    SharedSettings().writeBool(QStringLiteral("ListColors"), QStringLiteral("Enable"), true);
    DM->SaveCfgToDB();
    bool on = false;
    int height = 0;
    // Admin's filters are loaded first, so the rows appended below join them. The on and height
    // values it returns are not used.
    DM->LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
    // Each Cfg becomes text such as "[FltrOptions]\nSts=1\nColor=8454143", because 0x80FFFF is
    // 8454143 in decimal.
    const std::tuple<const char*, const char*, int> filters[] = {{"Приняты", "Sts=1", 0x80FFFF},
                                                                 {"Гарантия", "Wrnt=1", 0xFFC0C0},
                                                                 {"Долго в ремонте", "Sts=2,3,4\nStsDaysMin=30", 0xC0C0FF}};
    int n = 0;
    for (const auto& [name, options, colour] : filters) {
        DM->bdsExtFltrCfg.Append();
        DM->bdsExtFltrCfg.FieldByName(QStringLiteral("N")).SetValue(++n);
        DM->bdsExtFltrCfg.FieldByName(QStringLiteral("Nm")).SetValue(QString::fromUtf8(name));
        DM->bdsExtFltrCfg.FieldByName(QStringLiteral("Cfg"))
            .SetValue(QStringLiteral("[FltrOptions]\n%1\nColor=%2").arg(QLatin1String(options)).arg(colour));
        DM->bdsExtFltrCfg.Post();
    }
    // Admin's filters are saved as shown, with a height of 40.
    DM->SaveUsrFltrCfg(QStringLiteral("Admin"), true, 40);
    delete DM;
    DM = nullptr;
    std::printf("%s: %d repairs\n", qPrintable(DatabasePath), count);
    return 0;
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only exactly four arguments with --make-db as the first one take this path, and it runs no
    // measurement.
    if (argc == 4 && QByteArray(argv[1]) == "--make-db")
        return makeDatabase(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    // The temporary folder and its database are removed when main returns.
    QTemporaryDir dir;
    MakeBenchDatabase(dir.path(), [](db::Database& database) { fillDatabase(database, RepairCount); });
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TwudloDBGrid& grid = *page->dbgDvc;
    TQuery& list = DM->qrDvc;

    // ---- scrolling: five colour rules (the last one matching), label icons and notes
    TMemDataSet& rules = DM->tbLstClrCfg;
    // All five rules share one colour.
    for (const char* condition : {"ActualStatus = 101", "ActualStatus = 102", "WarrantyRepair and (ActualStatus = 103)",
                                  "DocDate > Now", "ActualStatus > 0"}) {
        rules.Append();
        rules.FieldByName(QStringLiteral("Cnd")).SetValue(QLatin1String(condition));
        rules.FieldByName(QStringLiteral("Clr")).SetValue(0x00CCFF);
        rules.Post();
    }
    // The grid's draw handler is kept so the unpainted runs can clear it and the painted runs can
    // put it back.
    const auto drawCell = grid.OnDrawColumnCell;
    std::vector<double> painted, plain;
    for (int run = 0; run < Runs; ++run) {
        // The list is rebuilt before each scroll, so every scroll starts with only its first rows
        // read. Painted and unpainted scrolls alternate within a run.
        page->BuildRepairListQuery(false, true);
        Cfg().cbEnLstClr = true;
        grid.OnDrawColumnCell = drawCell;
        painted.push_back(scrollEndToEnd(grid));
        page->BuildRepairListQuery(false, true);
        Cfg().cbEnLstClr = false;
        grid.OnDrawColumnCell = nullptr;
        plain.push_back(scrollEndToEnd(grid));
    }
    // The handler and the colour switch are restored for the steps that follow.
    grid.OnDrawColumnCell = drawCell;
    Cfg().cbEnLstClr = true;
    printRatio("scroll end to end (rules, icons)", median(painted), median(plain), "unpainted");

    // ---- ten user filters
    TDataSet& filters = DM->bdsExtFltrCfg;
    // A "\n" separates the option lines, so some filters combine two or three options.
    const char* const options[] = {
        "Sts=1",         "Sts=1,2,3", "Wrnt=1",
        "Wrnt=0\nSts=5", "Mstr=1",    "StsDaysMin=30",
        "StsDaysMax=10", "SubDiv=1",  "StsDaysMin=5\nStsDaysMax=400\nSts=4",
        "Sts=6\nWrnt=0",
    };
    int n = 0;
    for (const char* option : options) {
        filters.Append();
        filters.FieldByName(QStringLiteral("N")).SetValue(++n);
        filters.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Фильтр %1").arg(n));
        filters.FieldByName(QStringLiteral("Cfg")).SetValue(QStringLiteral("[FltrOptions]\n") + QLatin1String(option));
        filters.Post();
    }
    // The buttons are built from the ten appended filter rows. btExtFltr is checked so that they
    // are shown.
    page->BuildUserFilterButtons();
    page->btExtFltr->setChecked(true);
    std::vector<double> counts, raws;
    for (int run = 0; run < Runs; ++run) {
        counts.push_back(timedMs([&] { page->RecountUserFilters(); }));
        raws.push_back(timedMs([&] {
            for (QToolButton* button : page->UserFilterButtons()) {
                QVariantMap params;
                // Fills params under the prefix pUF. An empty condition makes the statement count
                // every repair.
                const QString condition = page->UserFilterSqlOf(button, params, QStringLiteral("pUF"));
                db::Statement st(DM->DB, QStringLiteral("SELECT Count(Dvc.DvcID) FROM Dvc") +
                                             (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    st.bind(it.key(), it.value());
                // One step is enough, because the statement returns a single count row.
                st.step();
            }
        }));
    }
    printRatio("counts of ten user filters", median(counts), median(raws), "engine");

    // ---- a title click: the list sorted by client, its first screen painted
    std::vector<double> sorts, orders;
    for (int run = 0; run < Runs; ++run) {
        // Every title image is reset and column 0 gets image 36, so each run's click on column 6
        // starts from the same titles.
        for (int i = 0; i < grid.Columns().Count(); ++i)
            grid.Columns()[i].SetTitleImageIndex(-1);
        grid.Columns()[0].SetTitleImageIndex(36);
        sorts.push_back(timedMs([&] {
            page->dbgDvcTitleClick(grid.Columns()[6]);
            grid.viewport()->repaint();
        }));
        orders.push_back(timedMs([&] {
            // The list's SQL is bound by position from its parameter names. A name with no TParam
            // stays unbound.
            db::Statement st(DM->DB, list.Params().engineSql(list.SQLText()));
            const QStringList names = st.parameterNames();
            for (int i = 0; i < names.size(); ++i)
                if (TParam* p = list.Params().FindParam(names.at(i)))
                    st.bind(i + 1, p->Value);
            // At most DefaultPacketRecords rows are stepped, as many as the first screen reads.
            for (int row = 0; row < TSqlDataSet::DefaultPacketRecords && st.step(); ++row) {}
        }));
    }
    printRatio("title click (client), first screen", median(sorts), median(orders), "ORDER BY");

    // The window is deleted before DM.
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
