// Every template of the program prepared on one database and read back from its PDF: each holds
// the key values of its document. A list longer than a page repeats its column titles on every
// page. With the largest amounts of eight digits, in both number forms, no text of any template
// is cut at its cell's edges.
#include "documents/documentset.h"

#include "core/dm/money.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/reportrights.h"
#include "platform/report/reportdesigner.h"

#include <QScopeGuard>

class TestAllTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentPrints_data();
    void documentPrints();
    void longListRepeatsItsHeader();
    void priceListLeavesGoodsSoldInParts();
    // Last: it builds a database of its own.
    void amountsFitTheirCells_data();
    void amountsFitTheirCells();

private:
    void build(const documentset::DocumentSet::Amounts& amounts);
    void print(int doc);
    bool m_largest = false;
    std::unique_ptr<DocsFixture> f;
    documentset::DocumentSet docs;
};

using namespace documentset;

// Every other test reads documents built from these ordinary amounts. amountsFitTheirCells later
// rebuilds the same five-slot Amounts with eight-digit and negative values.
void TestAllTemplates::initTestCase() { build({1500, 2500, 1800, 4000, 0}); }

void TestAllTemplates::build(const DocumentSet::Amounts& amounts)
{
    // The old fixture is destroyed before the new one is made, so the two never exist at the same
    // time.
    f.reset();
    f = std::make_unique<DocsFixture>();
    // Fills docs again from the new fixture; print goes through docs, so later prints use this
    // database.
    docs.build(*f, amounts, RussianData());
}

void TestAllTemplates::cleanupTestCase()
{
    f.reset();
    // Passing an empty QDateTime undoes any fixed current time set for the tests.
    SetCurrentDateTimeForTests(QDateTime());
}

void TestAllTemplates::documentPrints_data()
{
    QTest::addColumn<int>("doc");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    // These are the texts shared by the documents that show the repair, its client and its device.
    const QStringList repairTexts{"R-77", "Иванов Пётр", "Galaxy S9"};
    // The file column names the template a document prints with, which need not follow the row's
    // number: row 12 goods uses mrp16.lrf. Each expected text only has to appear somewhere among
    // the PDF's words.
    QTest::newRow("1") << int(D1) << "mrp1.lrf" << repairTexts;
    QTest::newRow("2") << int(D2) << "mrp2.lrf" << QStringList{"R-77", "Замена экрана", "Экран AMOLED"};
    QTest::newRow("3") << int(D3) << "mrp3.lrf" << QStringList{"R-77", "Замена экрана"};
    QTest::newRow("4") << int(D4) << "mrp4.lrf" << QStringList{"КОПИЯ ЧЕКА", "С-1", "SCR-9", "Экран AMOLED", "2,500.00"};
    QTest::newRow("5") << int(D5) << "mrp5.lrf" << QStringList{"НАЛИЧИЕ", "Основной склад", "Экран AMOLED", "2"};
    QTest::newRow("6") << int(D6) << "mrp6.lrf" << QStringList{"ОБОРОТ", "Экран AMOLED", "7,200.00", "5,000.00"};
    QTest::newRow("7") << int(D7) << "mrp7.lrf" << QStringList{"ПРИНЯТЫЕ", "R-77", "Иванов Пётр", "4,000.00"};
    QTest::newRow("8") << int(D8) << "mrp8.lrf" << QStringList{"МАСТЕРАМ", "Петров", "R-77", "Готово"};
    QTest::newRow("9") << int(D9) << "mrp9.lrf" << QStringList{"R-77"};
    QTest::newRow("10") << int(D10) << "mrp10.lrf" << repairTexts;
    QTest::newRow("11") << int(D11) << "mrp11.lrf" << QStringList{"КАССА", "за ремонт", "4,000.00", "Приход"};
    QTest::newRow("12, repair") << int(D12) << "mrp12.lrf" << QStringList{"R-77", "Galaxy S9"};
    // Here the currency symbol follows the amount with no blank; documentPrints also checks that
    // it never appears twice in a row.
    QTest::newRow("12, goods") << int(D12Goods) << "mrp16.lrf" << QStringList{"Экран AMOLED", "2,500.00₽"};
    QTest::newRow("13") << int(D13) << "mrp13.lrf" << QStringList{"Петров", "1,500.00"};
    QTest::newRow("14") << int(D14) << "mrp14.lrf" << QStringList{"R-77", "Замена экрана"};
    QTest::newRow("15") << int(D15) << "mrp15.lrf" << QStringList{"R-77", "Иванов Пётр", "Замена экрана"};
    QTest::newRow("16, bill") << int(D16) << "mrp17.lrf" << QStringList{"СЧЕТ НА ОПЛАТУ", "R-77", "Иванов Пётр", "Замена экрана"};
    QTest::newRow("16, invoice") << int(D16Inv) << "mrp29.lrf" << QStringList{"СЧЕТ-ФАКТУРА", "Замена экрана", "Без НДС"};
    QTest::newRow("17") << int(D17) << "mrp18.lrf" << QStringList{"НАРЯД", "O-15", "R-77", "Замена экрана", "Не включается"};
    QTest::newRow("18") << int(D18) << "mrp19.lrf" << QStringList{"Петров", "R-77", "Замена экрана"};
    QTest::newRow("19") << int(D19) << "mrp20.lrf" << QStringList{"Петров", "R-77", "Замена экрана", "1,500.00"};
    QTest::newRow("20") << int(D20) << "mrp21.lrf" << QStringList{"R-77", "Иванов Пётр", "SN12345"};
    QTest::newRow("21") << int(D21) << "mrp22.lrf" << QStringList{"ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР", "Иванов Пётр", "4,000.00"};
    QTest::newRow("22") << int(D22) << "mrp24.lrf" << QStringList{"ЧЕК R", "Замена экрана", "Экран AMOLED"};
    QTest::newRow("23") << int(D23) << "mrp27.lrf" << QStringList{"Экран AMOLED", "2,500.00"};
    QTest::newRow("24") << int(D24) << "mrp28.lrf" << QStringList{"R-77"};
    QTest::newRow("shop document") << int(DShop) << "mrp25.lrf" << QStringList{"ТОВАРНЫЙ ЧЕК", "Экран AMOLED", "2,500.00"};
    QTest::newRow("shop prices") << int(DPrices) << "mrp26.lrf" << QStringList{"ПРАЙС-ЛИСТ", "SCR-9", "Экран AMOLED", "3"};
}

void TestAllTemplates::print(int doc) { docs.print(doc); }

void TestAllTemplates::documentPrints()
{
    QFETCH(int, doc);
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    const int before = f->previews();
    print(doc);
    // A failed print leaves no new preview; the message then lists the prompt texts the fixture
    // collected, which tell why.
    QVERIFY2(f->previews() == before + 1, qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
    // A queued modal step still waiting means an expected window never came up.
    QCOMPARE(f->steps.remaining(), 0);
    // Titled with its own document, whatever was printed before it.
    const QString title = doc == DShop     ? frm_rdm::rs041.text()
                          : doc == DPrices ? frm_rdm::rs042.text()
                                           : PrnItemText(PrnItemOf(doc));
    QCOMPARE(f->lastPreview().title, title);
    // The PDF is named after the template, so mrp16.lrf gives mrp16.pdf.
    const QString text = f->pdfText(f->exportPdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")));
    for (const QString& expected : texts)
        QVERIFY2(text.contains(expected),
                 qPrintable(file + QStringLiteral(": no \"") + expected + QStringLiteral("\" in ") + text));
    // An amount carries its currency symbol once.
    QVERIFY2(!text.contains(CurrencySymbol + CurrencySymbol), qPrintable(file + QStringLiteral(": ") + text));

    // Opened in the designer and saved unchanged: the same file, the same printed text.
    const QString exported = report::reportToText(f->lastPreview().pages);
    // This is the copy ReportFixture put in the program folder, so rewriting it touches only the
    // test's templates.
    const QString path = AppDir + file;
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    {
        // The designer lives only in this block, so it is gone before the saved file is read and
        // printed again.
        report::ReportDesigner designer(f->rdm->lrp, {.previewDisabled = true, .programDatasetsHidden = true});
        QVERIFY(designer.openFile(path));
        // Removing the file first means that a saveTo which writes nothing fails the byte
        // comparison, instead of leaving the old file to pass it.
        QVERIFY(QFile::remove(path));
        QVERIFY(designer.saveTo(path));
    }
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    // Printing again from the resaved template must give the same text, line for line, as the
    // first print.
    print(doc);
    QCOMPARE(f->previews(), before + 2);
    QCOMPARE(report::reportToText(f->lastPreview().pages), exported);
}

void TestAllTemplates::longListRepeatsItsHeader()
{
    // Sixty goods in the price list: more than one page, each headed by the column titles.
    for (int i = 0; i < 60; ++i) {
        // Names run from "Товар 00" to "Товар 59", and prices from 10 to 69.
        const int goods = f->addGoods(QStringLiteral("Товар %1").arg(i, 2, 10, QLatin1Char('0')));
        // This marks every goods item for the shop, the new one included; repeating it on each
        // pass changes nothing for earlier items.
        f->exec("UPDATE TMC SET Shop = 1");
        // Each item gets its own receipt into the main warehouse, one piece at 10 + i.
        f->addRow(f->addDocument(f->mainSth, QVariant()), goods, 1, 10 + i);
    }
    f->rdm->PrintShopPrices();
    const QStringList pages = reporttest::pdfPages(f->exportPdf(QStringLiteral("prices.pdf")));
    // Sixty rows must spill over at least one page break, or the header check below proves
    // nothing.
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    for (const QString& page : pages)
        QVERIFY2(reporttest::simplified(page).contains(QStringLiteral("Артикул Наименование Склад Наличие Цена")),
                 qPrintable(page));
}

void TestAllTemplates::priceListLeavesGoodsSoldInParts()
{
    // A metre of each received; of one all ten tenths sold, of the other nine: the rounding left
    // by the parts is no goods to offer, a tenth left is.
    const int soldOut = f->addGoods(QStringLiteral("Провод продан"));
    const int partLeft = f->addGoods(QStringLiteral("Провод остаток"));
    f->exec("UPDATE TMC SET Shop = 1");
    const int receipt = f->addDocument(f->mainSth, QVariant());
    // Both items get one metre each, at a price of 10.
    f->addRow(receipt, soldOut, 1, 10);
    f->addRow(receipt, partLeft, 1, 10);
    // Ten sales go out of the main warehouse. Ten tenths of the first item leave 1 − 10 × 0.1,
    // which need not come out as exactly zero; the price list must still leave that item out.
    for (int i = 0; i < 10; ++i) {
        const int sale = f->addDocument(QVariant(), f->mainSth);
        f->addRow(sale, soldOut, 0.1, 10);
        // The second item sells only nine tenths, leaving 0.1, which is real stock to list.
        if (i < 9)
            f->addRow(sale, partLeft, 0.1, 10);
    }
    f->rdm->PrintShopPrices();
    const QString text = f->lastPdfText(QStringLiteral("prices.pdf"));
    QVERIFY2(text.contains(QStringLiteral("Провод остаток")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Провод продан")), qPrintable(text));
}

void TestAllTemplates::amountsFitTheirCells_data()
{
    QTest::addColumn<int>("doc");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("english");
    // There are four sessions: C and Russian with the Russian texts, American English and German
    // with the English texts. Every document runs in each session.
    const QList<QPair<QLocale, bool>> sessions{{QLocale::c(), false},
                                               {QLocale(QLocale::Russian, QLocale::Russia), false},
                                               {QLocale(QLocale::English, QLocale::UnitedStates), true},
                                               {QLocale(QLocale::German, QLocale::Germany), true}};
    for (const auto& [locale, english] : sessions)
        for (const DocEntry& entry : AllDocs())
            QTest::addRow("%s, %s%s", entry.name, qPrintable(locale.name()), english ? ", English" : "")
                << int(entry.doc) << locale << english;
}

// Amounts of eight digits, negative ones and long notes in every template, in both languages:
// each text, amount and date prints whole in its cell.
void TestAllTemplates::amountsFitTheirCells()
{
    QFETCH(int, doc);
    QFETCH(QLocale, locale);
    QFETCH(bool, english);
    // The first data row swaps in a database of largest amounts, and later rows reuse it. Because
    // this is the last test, the replacement reaches no other test.
    if (!m_largest) {
        build({49999999.99, 24999999.99, 19999999.99, 99999999.99, -99999999.99});
        m_largest = true;
    }
    QLocale::setDefault(locale);
    if (english)
        UseLanguage(*f, LangSetting::English);
    // The guard puts back the C locale and the Russian texts even when a check below returns
    // early.
    const auto restore = qScopeGuard([this, english] {
        QLocale::setDefault(QLocale::c());
        if (english)
            UseLanguage(*f, LangSetting::Russian);
    });
    const int before = f->previews();
    print(doc);
    QVERIFY2(f->previews() == before + 1, qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
    // Who looks at the documents gets them as files too.
    if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR"))
        report::exportPdf(f->lastPreview().pages,
                          qEnvironmentVariable("VLBRK_GRAB_DIR") + QLatin1Char('/') +
                              QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                              QStringLiteral(".pdf"),
                          f->lastPreview().title);
    // Each clipped text is listed with its cell's size in millimetres, so a failure shows which
    // text did not fit and how small the cell was.
    QStringList clipped;
    for (const report::PreparedPage& page : f->lastPreview().pages.pages)
        for (const report::PreparedItem& item : report::clippedTexts(page))
            clipped << QStringLiteral("\"%1\" in %2 x %3 mm").arg(item.text).arg(item.rect.width()).arg(item.rect.height());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestAllTemplates)
#include "tst_alltemplates.moc"
