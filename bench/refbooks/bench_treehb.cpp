// The goods book (tree reference book) on 50,000 goods in 2,000 folders: opening the window to
// its first screen, and changing folders, each beside the engine alone reading the same rows;
// a change of folder is held to twice the engine reading the folder by its parent key plus one
// frame (16.7 ms), printed as ratios to the engine. The dataset layer's own ratio (the goods
// table opened and read to its end against the engine) is printed beside it, as bench_dataset
// measures it.
#include "../benchfigures.h"
#include "../common/enginetiming.h"
#include "common/benchprogram.h"

#include "controls/wudlorxdbgrid.h"
#include "core/databasefile.h"
#include "core/dm/connection.h"
#include "core/dm/warehouse.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "refbooks/frm_treehb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace {
using bench::median;

constexpr int TopFolders = 40;
constexpr int FoldersPerTop = 49;  // 40 + 40 x 49 = 2,000 folders
constexpr int Goods = 50000;
constexpr int Runs = 5;
constexpr int FolderChanges = 50;

// Folders two levels deep; goods spread over the inner folders.
QList<qint64> fillGoods(db::Database& database)
{
    db::Transaction tx(database);
    db::Statement ins(database, QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCArt, TMCNm, Dsc, Shop, Unt) "
                                               "VALUES (:pUp, :pFld, :pArt, :pNm, :pDsc, 0, NULL)"));
    auto add = [&](qint64 parent, int folder, const QString& article, const QString& name, const QVariant& note) {
        ins.bind(QStringLiteral("pUp"), parent);
        ins.bind(QStringLiteral("pFld"), folder);
        ins.bind(QStringLiteral("pArt"), article);
        ins.bind(QStringLiteral("pNm"), name);
        ins.bind(QStringLiteral("pDsc"), note);
        ins.execute();
        return database.lastInsertId();
    };
    QList<qint64> inner;
    for (int t = 0; t < TopFolders; ++t) {
        const qint64 top = add(0, 1, QString(), QStringLiteral("Группа %1").arg(t + 1), QVariant());
        for (int s = 0; s < FoldersPerTop; ++s)
            inner << add(top, 1, QString(), QStringLiteral("Подгруппа %1.%2").arg(t + 1).arg(s + 1), QVariant());
    }
    for (int g = 0; g < Goods; ++g)
        add(inner.at(g % inner.size()), 0, QStringLiteral("A-%1").arg(g * 7919 % 1000003),
            QStringLiteral("Дисплей модуль %1 в сборе").arg(g), g % 4 ? QVariant() : QVariant(QStringLiteral("под заказ")));
    tx.commit();
    return inner;
}

// The engine alone: a statement stepped to its end, every column read.
double engineMs(const QString& sql, const QVariantMap& params, int& rows)
{
    TQuery query(&DM->DB);
    query.SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.ParamByName(it.key()).Value = it.value();
    return EngineMs(DM->DB, query, Runs, rows);
}

void line(const char* what, double window, double raw, const char* rawWhat)
{
    std::printf("%-34s %8.1f ms   engine %8.1f ms (%s)   ratio %6.2f\n", what, window, raw, rawWhat, window / raw);
    std::fflush(stdout);
}

TTreeHBShowInfo goodsBook()
{
    TTreeHBShowInfo info = DefaultTreeHBShowInfo;
    info.Connection = &DM->DB;
    info.TableName = QStringLiteral("TMC");
    info.IDField = QStringLiteral("TMCID");
    info.UpIDField = QStringLiteral("UpID");
    info.NameField = QStringLiteral("TMCNm");
    info.IsFldField = QStringLiteral("IsFld");
    info.DataSet = &DM->tbTMC;
    info.Cols = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc", "Shop"};
    info.Captions = QStringList{"Артикул", "Наименование", "Ед. изм.", "Примечания", "Магазин"};
    info.InitID = -1;
    return info;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QList<qint64> folders;
    MakeBenchDatabase(dir.path(), [&](db::Database& database) { folders = fillGoods(database); });
    ConnectBenchDataModule();
    std::printf("goods book: %d goods in %d folders\n", Goods, TopFolders * (FoldersPerTop + 1));

    // The dataset layer alone: the goods table opened and read to its end (bench_dataset's ratio).
    TDataSet& goods = DM->tbTMC;
    std::vector<double> tableTimes;
    for (int run = 0; run < Runs; ++run) {
        goods.Close();
        QElapsedTimer timer;
        timer.start();
        goods.Open();
        goods.FetchAll();
        tableTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    int rows = 0;
    const double rawTable = engineMs(QStringLiteral("SELECT * FROM TMC ORDER BY TMCNm"), {}, rows);
    line("goods table read (dataset layer)", median(tableTimes), rawTable, "all rows");

    // The window: opened to its first screen painted, then folders changed as a user clicks them.
    TfrmTreeHB book;
    book.resize(1100, 700);
    std::vector<double> opens, changes;
    QElapsedTimer clock;
    QRandomGenerator random(11);
    for (int run = 0; run < Runs; ++run) {
        const bool measureFolders = run == 0;
        // Once the window shows on the screen (its own steps may run the event loop before that);
        // a window not yet exposed would paint nothing.
        QTimer wait;
        wait.setInterval(0);
        QObject::connect(&wait, &QTimer::timeout, &book, [&] {
            if (!book.isVisible() || !book.windowHandle() || !book.windowHandle()->isExposed())
                return;
            wait.stop();
            book.dbg->viewport()->repaint();
            opens.push_back(clock.nsecsElapsed() / 1e6);
            if (measureFolders) {
                for (int i = 0; i < FolderChanges; ++i) {
                    QTreeWidgetItem* node = book.NodeOfKey(folders.at(random.bounded(folders.size())));
                    QElapsedTimer step;
                    step.start();
                    book.SelectNode(node);
                    book.dbg->viewport()->repaint();
                    changes.push_back(step.nsecsElapsed() / 1e6);
                }
            }
            book.reject();
        });
        wait.start();
        clock.start();
        book.ShowTreeHBInfo(goodsBook());
    }
    const double rawFolders = engineMs(QStringLiteral("SELECT * FROM TMC WHERE IsFld > 0 ORDER BY TMCNm"), {}, rows);
    line("open the window, first screen", median(opens), rawTable + rawFolders, "goods and folders");
    const double rawOneFolder = engineMs(QStringLiteral("SELECT * FROM TMC WHERE UpID = :pUp ORDER BY TMCNm"),
                                         {{QStringLiteral("pUp"), folders.at(folders.size() / 2)}}, rows);
    // The limit: twice the engine reading the folder by its parent key, and one frame.
    constexpr double FrameMs = 1000.0 / 60;
    const double limit = 2 * rawOneFolder + FrameMs;
    const double change = median(changes);
    std::printf("%-34s %8.1f ms   engine %8.1f ms (one folder's %d rows)   ratio %6.2f   limit %6.2f "
                "(2 x engine + one frame of %.1f ms = %.1f ms)\n",
                "change folder, screen painted", change, rawOneFolder, rows, change / rawOneFolder, limit / rawOneFolder, FrameMs,
                limit);
    delete DM;
    DM = nullptr;
    return 0;
}
