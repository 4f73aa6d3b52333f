// Rows of a receipt loaded from a text file: 10,000 lines of 2,000 goods (all new, in 40
// folders) at five prices each, parsed, confirmed and written through the document's rows with
// their rules, beside the raw engine inserting the same folders, goods and rows in one
// transaction, which is the limit. Printed as a ratio beside bench_dataset's.
#include "common/benchprogram.h"
#include "core/dm/warehousedocs.h"
#include "core/ops/loadrows.h"
#include "platform/dataset/prompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Lines in the generated file; each becomes one document row.
constexpr int LineCount = 10000;
// Distinct goods cycled by i % 2000, so each goods appears on five lines.
constexpr int GoodsCount = 2000;
// Folders assigned as goods % 40, giving 50 goods per folder.
constexpr int FolderCount = 40;

// One tab-separated line of the file: folder, article, name, quantity, price.
struct Line {
    QString folder, article, name;
    double quantity;
    double price;
};

// Price is 100 + (i / 2000) × 10 + goods % 13, and i / 2000 takes 0 to 4, hence five prices per
// goods. For example, i = 2013 gives goods 13, "Папка 13", quantity 5, price 110.
QList<Line> makeLines()
{
    QList<Line> lines;
    for (int i = 0; i < LineCount; ++i) {
        const int goods = i % GoodsCount;
        lines << Line{QStringLiteral("Папка %1").arg(goods % FolderCount), QStringLiteral("A-%1").arg(goods),
                      QStringLiteral("Товар %1").arg(goods), double(1 + i % 7), 100.0 + i / GoodsCount * 10 + goods % 13};
    }
    return lines;
}

// Numbers are written through the given locale; under the Russian default set in main, the price
// 110 becomes "110,00". Each line ends with CRLF.
QByteArray fileText(const QList<Line>& lines, const QLocale& locale)
{
    QString text;
    for (const Line& l : lines)
        text += l.folder + QLatin1Char('\t') + l.article + QLatin1Char('\t') + l.name + QLatin1Char('\t') +
                locale.toString(l.quantity) + QLatin1Char('\t') + locale.toString(l.price, 'f', 2) + QStringLiteral("\r\n");
    return text.toUtf8();
}

// The receipt's header, with incoming warehouse 1; its id is the one the rows attach to.
int newReceipt(db::Database& database)
{
    database.exec(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) VALUES ('2025-06-01 00:00:00', 'IN', 1)"));
    return int(database.lastInsertId());
}

// The same folders, goods and rows as the import writes, by the engine alone.
double rawInsertMs(db::Database& database, const QList<Line>& lines, int document)
{
    // Timing starts here, so creating the receipt in the caller is excluded.
    QElapsedTimer timer;
    timer.start();
    db::Transaction tx(database);
    db::Statement goods(database, QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop, Unt) "
                                                 "VALUES (:pUp, :pFld, :pNm, :pArt, 0, 1)"));
    db::Statement row(database,
                      QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, Flgs) VALUES (:pDoc, :pTMC, :pQ, :pP, 1)"));
    // Maps a folder or goods name to its inserted id; operator[] default-inserts 0, which marks a
    // name not yet written.
    QHash<QString, qint64> folders, items;
    for (const Line& l : lines) {
        qint64& folder = folders[l.folder];
        // The first line of a folder inserts a folder row with UpID 0 and no article; its id is
        // then stored through the reference.
        if (folder == 0) {
            goods.bind(QStringLiteral("pUp"), 0);
            goods.bind(QStringLiteral("pFld"), 1);
            goods.bind(QStringLiteral("pNm"), l.folder);
            goods.bind(QStringLiteral("pArt"), QVariant());
            goods.execute();
            goods.reset();
            folder = database.lastInsertId();
        }
        qint64& item = items[l.name];
        // Goods go under the folder's id, once per name; later lines reuse the stored id.
        if (item == 0) {
            goods.bind(QStringLiteral("pUp"), folder);
            goods.bind(QStringLiteral("pFld"), 0);
            goods.bind(QStringLiteral("pNm"), l.name);
            goods.bind(QStringLiteral("pArt"), l.article);
            goods.execute();
            goods.reset();
            item = database.lastInsertId();
        }
        // Every line writes its own row, so the receipt gets LineCount rows even though goods
        // repeat.
        row.bind(QStringLiteral("pDoc"), document);
        row.bind(QStringLiteral("pTMC"), item);
        row.bind(QStringLiteral("pQ"), l.quantity);
        row.bind(QStringLiteral("pP"), l.price);
        row.execute();
        row.reset();
    }
    tx.commit();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The default locale also feeds the QLocale() used later when the file is written.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QList<Line> lines = makeLines();

    // The engine alone, on a database of its own.
    QTemporaryDir rawDir;
    double raw = 0;
    // The raw inserts run on a database of their own, so the import below finds none of these
    // goods.
    MakeBenchDatabase(rawDir.path(), [&](db::Database& database) { raw = rawInsertMs(database, lines, newReceipt(database)); });

    QTemporaryDir dir;
    int document = 0;
    // The import's database gets only the empty receipt.
    MakeBenchDatabase(dir.path(), [&](db::Database& database) { document = newReceipt(database); });
    const QString path = QDir(dir.path()).filePath(QStringLiteral("rows.txt"));
    {
        // The scope closes the file before the import reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(fileText(lines, QLocale()));
    }
    ConnectBenchDataModule();
    // Every prompt during the import is answered yes, so confirmations never stop the run.
    Prompter::setAnswerer([](const TPrompt&) { return mrYes; });
    // The list is opened and placed on the receipt, and its rows dataset is opened, before the
    // target is built from them.
    DMWarehouseDocs->qrTMCDocLst.Open();
    DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document);
    DMWarehouseDocs->qrTMCDoc_Tbl.Open();

    QElapsedTimer timer;
    timer.start();
    // Only the import is timed, including parsing, confirmation and writing through the document's
    // rows.
    LoadRowsFromTextFile(DocumentRowsTarget(DMWarehouseDocs->qrTMCDocLst, DMWarehouseDocs->qrTMCDoc_Tbl, 1), path,
                         TRowsFileEncoding::Utf8);
    const double import = timer.nsecsElapsed() / 1e6;
    // Rows are counted from the table after timing, so the result can be checked against the
    // 10,000 lines.
    const int written =
        db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMCMv WHERE TMCDoc = :pD"), {{QStringLiteral("pD"), document}})
            .toInt();

    std::printf("lines %d, goods %d in %d folders, rows written %d\n", LineCount, GoodsCount, FolderCount, written);
    std::printf("raw engine, one transaction   %9.1f ms\n", raw);
    std::printf("import of the file            %9.1f ms   ratio to raw %.2f (bench_dataset prints its own ratios)\n", import,
                import / raw);

    delete DM;
    DM = nullptr;
    return 0;
}
