// Goods lines loaded from a text file into a receipt: the encodings (UTF-8 with and without a
// byte-order mark, UTF-16), numbers in the Russian locale with thousands separators, the count
// and sum asked before anything is written, lines of one goods item and price added up, bad
// lines counted out, goods found by name or created in their folder, and damaged files that end
// in the load error or in bad lines.
#include "warehousefixture.h"

#include "core/ops/loadrows.h"

#include <QFile>
#include <QStringEncoder>

namespace {

// One good line: folder, article, name, quantity 2 and price "1 234,50" in Russian notation, so
// the confirmation for it carries one row and 2 × 1234.50 = 2469; several tests reuse it and
// expect exactly that sum.
const QString Line = QStringLiteral("Папка\tA1\tТовар\t2\t1 234,50");

// Why a line is refused, as the confirmation says it.
const QString NoFields =
    QStringLiteral("не хватает полей: нужны папка, артикул, наименование, количество и цена, разделённые табуляцией.");
const QString EmptyLine = QStringLiteral("пустая строка.");
const QString NoName = QStringLiteral("не заполнено наименование.");
// question() takes the line number back out of this form ("строка 4: …" gives "4"), so the two
// must keep the same shape.
QString refusedLine(int line, const QString& why) { return QStringLiteral("строка %1: %2").arg(line).arg(why); }
QString notANumber(const QString& field, const QString& typed)
{
    // The two-argument arg fills %1 and %2 in one pass, so a "%1" inside the typed text is not
    // substituted a second time.
    return QStringLiteral("Поле <%1>: \"%2\" не является числом.").arg(field, typed);
}
QString quantityNotAboveZero(const QString& typed)
{
    return QStringLiteral("Поле <Кол-во>: \"%1\" - количество должно быть больше нуля.").arg(typed);
}

// The four ways a test file is written: UTF-8 or UTF-16, each with or without a leading byte-order
// mark.
enum class Form { Utf8Bom, Utf8, Utf16Bom, Utf16 };

// UTF-16 is always little-endian here; the mark is the character U+FEFF put before the text, so
// the encoder writes it in the file's own encoding.
QByteArray encoded(const QString& text, Form form)
{
    const bool utf16 = form == Form::Utf16Bom || form == Form::Utf16;
    const bool bom = form == Form::Utf8Bom || form == Form::Utf16Bom;
    QStringEncoder encoder(utf16 ? QStringConverter::Utf16LE : QStringConverter::Utf8);
    return QByteArray(encoder.encode((bom ? QString(QChar(0xfeff)) : QString()) + text));
}

// The loader is told only the encoding, never whether a mark is present, so both forms of an
// encoding map to one value and the mark must be handled by the loader itself.
TRowsFileEncoding encodingOf(Form form)
{
    return form == Form::Utf16Bom || form == Form::Utf16 ? TRowsFileEncoding::Utf16LE : TRowsFileEncoding::Utf8;
}

// Each test builds its own fixture: one fresh document, its list and rows datasets open, and a
// counter for the files written.
class LoadFixture : public WarehouseFixture {
public:
    LoadFixture()
    {
        // The user's locale: Russian, with its no-break space between thousands.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The document is made first, then the list is opened and located on it, because
        // DocumentRowsTarget writes into the document the list stands on; the rows dataset is
        // opened after the locate.
        document = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("P-1"));
        dm->qrTMCDocLst.Open();
        dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document);
        dm->qrTMCDoc_Tbl.Open();
    }
    // Puts the C locale back so the Russian default does not leak into the next test.
    ~LoadFixture() { QLocale::setDefault(QLocale::c()); }

    QString writeFile(const QByteArray& bytes)
    {
        // Every load writes a new file (rows1.txt, rows2.txt, …), so two loads in one test never
        // read each other's bytes.
        const QString path = QDir(AppDir).filePath(QStringLiteral("rows%1.txt").arg(++files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    void load(const QByteArray& bytes, TRowsFileEncoding encoding)
    {
        // Cleared here so promptTexts holds only what this load asked, not what the fixture's
        // setup did.
        prompts.clear();
        LoadRowsFromTextFile(DocumentRowsTarget(dm->qrTMCDocLst, dm->qrTMCDoc_Tbl, mainSth), writeFile(bytes), encoding);
    }

    // The document's rows as "goods name:quantity:purchase price".
    QStringList rows()
    {
        // Ordered by TMCMvID, that is, in the order the rows were written. QString::arg(double)
        // prints the shortest form with a dot whatever the default locale, so 1234.50 reads
        // "1234.5".
        QStringList list;
        db::Statement st(dm->DB, QStringLiteral("SELECT TMC.TMCNm, TMCMv.Qnt, TMCMv.PrcIn FROM TMCMv JOIN TMC ON "
                                                "TMC.TMCID = TMCMv.TMC WHERE TMCDoc = :pDoc ORDER BY TMCMvID"));
        st.bind(QStringLiteral("pDoc"), document);
        while (st.step())
            list
                << QStringLiteral("%1:%2:%3").arg(st.value(0).toString()).arg(st.value(1).toDouble()).arg(st.value(2).toDouble());
        return list;
    }
    // TMC holds folders as well as goods, so a new item in a new folder raises this count by 2.
    int goodsCount() { return scalar("SELECT Count(*) FROM TMC").toInt(); }
    // The document's rows as "folder/goods name:quantity:purchase price" (no folder at the top).
    QStringList pathRows()
    {
        QStringList list;
        // A top-level item has no parent row in the LEFT JOIN, so p.TMCNm || '/' is NULL and
        // IFNULL gives "/": a top item reads "/Кабель", one in Провода "Провода/Кабель".
        db::Statement st(dm->DB, QStringLiteral("SELECT IFNULL(p.TMCNm || '/', '/') || TMC.TMCNm, TMCMv.Qnt, TMCMv.PrcIn "
                                                "FROM TMCMv JOIN TMC ON TMC.TMCID = TMCMv.TMC LEFT JOIN TMC AS p ON "
                                                "p.TMCID = TMC.UpID WHERE TMCDoc = :pDoc ORDER BY TMCMvID"));
        st.bind(QStringLiteral("pDoc"), document);
        while (st.step())
            list
                << QStringLiteral("%1:%2:%3").arg(st.value(0).toString()).arg(st.value(1).toDouble()).arg(st.value(2).toDouble());
        return list;
    }
    // Goods made after that key as "folder/name:article" (folders as "name/:"), in the order made.
    QStringList goodsAfter(int key)
    {
        QStringList list;
        // Folders are written by their own name only ("Разное/:"), goods by parent, name and
        // article, with a missing article read as empty.
        db::Statement st(dm->DB, QStringLiteral("SELECT TMC.IsFld, IFNULL(p.TMCNm || '/', '/'), TMC.TMCNm, "
                                                "IFNULL(TMC.TMCArt, '') FROM TMC LEFT JOIN TMC AS p ON p.TMCID = TMC.UpID "
                                                "WHERE TMC.TMCID > :pKey ORDER BY TMC.TMCID"));
        st.bind(QStringLiteral("pKey"), key);
        while (st.step())
            list << (st.value(0).toInt() == 1
                         ? st.value(2).toString() + QStringLiteral("/:")
                         : st.value(1).toString() + st.value(2).toString() + QLatin1Char(':') + st.value(3).toString());
        return list;
    }

    // The confirmation; refused: the lines refused, each as "строка <number>: <why>", counted and
    // numbered first.
    QString question(int loaded, double sum, const QStringList& refused = {}) const
    {
        // For "строка 2: …" the first section by ':' is "строка 2" and its second word "2"; the
        // numbers join as "2, 3, 4".
        QStringList numbers;
        for (const QString& line : refused)
            numbers << line.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(' '), 1);
        // The ternary binds looser than +, so the refused lines themselves are appended only when
        // there are any, after the "Отклонено строк" count.
        const QString refusal = refused.isEmpty() ? QString()
                                                  : QStringLiteral("\nОтклонено строк: %1 (строки %2).\n")
                                                            .arg(refused.size())
                                                            .arg(numbers.join(QStringLiteral(", "))) +
                                                        refused.join(QLatin1Char('\n'));
        // arg(loaded) fills %1, then the two-argument arg fills %2 with the money text and %3 with
        // the refusal block; FmtMoney is the program's own formatting, so the expected sum matches
        // however money is shown.
        return QStringLiteral("Загружено позиций %1 на сумму: %2%3\nПродолжить?")
            .arg(loaded)
            .arg(FmtMoney(Currency::fromDouble(sum)), refusal);
    }

    // Key of the document made in the constructor; rows() and pathRows() read only its rows.
    int document = 0;
    int files = 0;
};

}  // namespace

class TestLoadRows : public QObject {
    Q_OBJECT

private slots:
    // The form travels as an int and is cast back to Form in the test.
    void oneLineInEveryEncoding_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("line");
        QTest::newRow("UTF-8 with BOM") << int(Form::Utf8Bom) << Line;
        QTest::newRow("UTF-8") << int(Form::Utf8) << Line;
        QTest::newRow("UTF-16 with BOM") << int(Form::Utf16Bom) << Line;
        QTest::newRow("UTF-16") << int(Form::Utf16) << Line;
        // The Russian thousands separator as a no-break space and a CR LF ending must give the
        // same row as the plain line.
        QTest::newRow("no-break space, CR LF") << int(Form::Utf8) << QStringLiteral("Папка\tA1\tТовар\t2\t1\u00a0234,50\r\n");
    }

    void oneLineInEveryEncoding()
    {
        QFETCH(int, form);
        QFETCH(QString, line);
        LoadFixture f;
        const int goodsBefore = f.goodsCount();
        f.load(encoded(line, Form(form)), encodingOf(Form(form)));

        // Exactly one prompt is expected: the confirmation for one row worth 2469.
        QCOMPARE(f.promptTexts(), QStringList{f.question(1, 2469)});
        // Pins the amount as the user reads it, separators and currency sign included, not just
        // the number.
        QVERIFY(f.promptTexts().constFirst().contains(QStringLiteral("на сумму: 2 469,00₽\n")));
        QCOMPARE(f.rows(), QStringList{QStringLiteral("Товар:2:1234.5")});
        // A new item in a new top-level folder named by the file.
        QCOMPARE(f.goodsCount(), goodsBefore + 2);
        // The new folder sits at the top (UpID 0) and is marked IsFld = 1; the next check finds
        // the item with the file's article inside it.
        const int folder = f.scalar("SELECT TMCID FROM TMC WHERE TMCNm = 'Папка' AND IsFld = 1 AND UpID = 0").toInt();
        QVERIFY(folder > 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCNm = 'Товар' AND TMCArt = 'A1' AND IsFld = 0 AND UpID = :pKey",
                          {{QStringLiteral("pKey"), folder}})
                     .toInt(),
                 1);
        // After the load the loader's working table tbLoadTMC must be closed again.
        QVERIFY(!f.dm->tbLoadTMC.Active());
    }

    void linesAddUpByGoodsAndPrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        // Two lines of one item at one price add up: 2 + 3.5 = 5.5 at 10. At 10 and 12 they stay
        // two rows.
        QTest::newRow("one price: one row") << QStringLiteral("П\tA\tКабель\t2\t10\nП\tA\tКабель\t3,5\t10\n")
                                            << QStringList{QStringLiteral("Кабель:5.5:10")};
        QTest::newRow("two prices: two rows") << QStringLiteral("П\tA\tКабель\t2\t10\nП\tA\tКабель\t3\t12\n")
                                              << QStringList{QStringLiteral("Кабель:2:10"), QStringLiteral("Кабель:3:12")};
        // The line is split into five fields at most, so the extra tab leaves "10\tx" as the
        // price; that is not a number, the line is refused and only the second line's 1 at 10 is
        // written.
        QTest::newRow("a tab in the price's field stays in it")
            << QStringLiteral("П\tA\tКабель\t2\t10\tx\nП\tA\tКабель\t1\t10\n") << QStringList{QStringLiteral("Кабель:1:10")};
    }

    void linesAddUpByGoodsAndPrice()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        LoadFixture f;
        f.load(encoded(text, Form::Utf8), TRowsFileEncoding::Utf8);
        QCOMPARE(f.rows(), rows);
        // Goods of one name are created once.
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCNm = 'Кабель'").toInt(), 1);
    }

    void badLinesAreCountedOut()
    {
        LoadFixture f;
        const QString text = QStringLiteral("П\tA\tКабель\t2\t10\n"
                                            "П\tB\tЭкран\t3\n"  // four fields
                                            "\n"  // empty
                                            "П\tC\tШнур\tмного\t5\n"  // not a quantity
                                            "П\tD\tШтекер\t1\t5 руб\n");  // not a price
        f.load(encoded(text, Form::Utf8), TRowsFileEncoding::Utf8);
        QCOMPARE(f.promptTexts(),
                 QStringList{f.question(1, 20,
                                        {refusedLine(2, NoFields), refusedLine(3, EmptyLine),
                                         refusedLine(4, notANumber(QStringLiteral("Кол-во"), QStringLiteral("много"))),
                                         refusedLine(5, notANumber(QStringLiteral("Цена"), QStringLiteral("5 руб")))})});
        QCOMPARE(f.rows(), QStringList{QStringLiteral("Кабель:2:10")});
        // A refused line creates no goods, not even the ones whose folder or name were readable.
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCNm IN ('Экран', 'Шнур', 'Штекер')").toInt(), 0);
    }

    void aKnownNameUsesItsItem()
    {
        LoadFixture f;
        // The known item stands at the top with article K-1; the file puts it in Провода with
        // article OTHER, yet the row must use this item and its article must stay K-1: goods are
        // found by name alone.
        const int known = f.addGoods(QStringLiteral("Кабель"), QStringLiteral("K-1"));
        // A folder of the name anywhere in the tree takes new goods.
        const int top = f.addGoods(QStringLiteral("Верх"), QVariant(), true);
        const int nested = f.insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (:pUp, 1, 'Провода', 0)"),
                                    {{QStringLiteral("pUp"), top}});
        // The folder was inserted by plain SQL, so the goods dataset is refreshed to hold it
        // before the load.
        f.dm->tbTMC.Refresh();
        const int before = f.goodsCount();
        f.load(encoded(QStringLiteral("Провода\tOTHER\tКабель\t1\t7\nПровода\tS-1\tШнур\t1\t3\n"), Form::Utf8),
               TRowsFileEncoding::Utf8);
        QCOMPARE(
            f.scalar("SELECT TMC FROM TMCMv WHERE TMCDoc = :pKey AND PrcIn = 7", {{QStringLiteral("pKey"), f.document}}).toInt(),
            known);
        QCOMPARE(f.scalar("SELECT TMCArt FROM TMC WHERE TMCID = :pKey", {{QStringLiteral("pKey"), known}}).toString(),
                 QStringLiteral("K-1"));
        // Only Шнур is new: it goes into the nested Провода, found by name below Верх, so no
        // folder is created.
        QCOMPARE(f.goodsCount(), before + 1);
        QCOMPARE(f.scalar("SELECT UpID FROM TMC WHERE TMCNm = 'Шнур'").toInt(), nested);
    }

    // Whole imports over goods and rows already there: which item a name finds (names are
    // compared exactly: case, blanks and Ё make other goods), which row a line adds to, what is
    // created and where a refused line stops. Goods are written "Folder/Name" ("Name" at the top,
    // "Folder/" a folder), rows "Folder/Name:quantity:price" in the order written.
    void importsOverExistingGoodsAndRows_data()
    {
        QTest::addColumn<QStringList>("goods");
        QTest::addColumn<QStringList>("documentRows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("refusal");  // the rows' rule that stopped the writing
        QTest::addColumn<QString>("rowsOrder");  // the rows as a user sorted them
        QTest::addColumn<QString>("goodsFilter");  // the goods as the goods book shows them
        QTest::addColumn<QStringList>("refusedLines");  // refused before anything is written

        // Кабель 1 + 2 at 10 make 3; the A2 line at 12 and the Разное line at 12 both land on the
        // one Кабель in Провода, 1 + 4 = 5; the zero line is refused. Sum: 10 + 20 + 12 + 15 + 48
        // = 105 over 5 loaded lines.
        QTest::newRow("repeated names and prices")
            << QStringList() << QStringList()
            << QStringLiteral("Провода\tA1\tКабель\t1\t10\n"
                              "Провода\tA1\tКабель\t2\t10\n"
                              "Провода\tA2\tКабель\t1\t12\n"
                              "Разное\tB1\tШнур\t3\t5\n"
                              "Разное\tB9\tКабель\t4\t12\n"
                              "Провода\tA1\tКабель\t0\t10\n")
            << QStringList{QStringLiteral("Провода/Кабель:3:10"), QStringLiteral("Провода/Кабель:5:12"),
                           QStringLiteral("Разное/Шнур:3:5")}
            << QStringList{QStringLiteral("Провода/:"), QStringLiteral("Провода/Кабель:A1"), QStringLiteral("Разное/:"),
                           QStringLiteral("Разное/Шнур:B1")}
            << 5 << 105.0 << QString() << QString() << QString()
            << QStringList{refusedLine(6, quantityNotAboveZero(QStringLiteral("0")))};

        QTest::newRow("case, blanks and Ё make other names")
            << QStringList{QStringLiteral("Ёлка"), QStringLiteral("Провода/"), QStringLiteral("Провода/Кабель")} << QStringList()
            << QStringLiteral("провода\tX\tКабель\t1\t10\n"
                              "Провода\tX\tкабель\t1\t10\n"
                              "Провода\tX\tКабель \t1\t10\n"
                              "Провода\tX\t Кабель\t1\t10\n"
                              "Разное\tX\tЕлка\t1\t10\n"
                              "Разное\tX\tЁлка\t2\t10\n"
                              "разное\tX\tЁЛКА\t1\t10\n"
                              " Провода\tY\tКАБЕЛЬ\t1\t10\n"
                              "Провода\tZ\tкабель\t1\t10\n")
            << QStringList{QStringLiteral("Провода/Кабель:1:10"),  QStringLiteral("Провода/кабель:2:10"),
                           QStringLiteral("Провода/Кабель :1:10"), QStringLiteral("Провода/ Кабель:1:10"),
                           QStringLiteral("Разное/Елка:1:10"),     QStringLiteral("/Ёлка:2:10"),
                           QStringLiteral("разное/ЁЛКА:1:10"),     QStringLiteral(" Провода/КАБЕЛЬ:1:10")}
            << QStringList{QStringLiteral("Провода/кабель:X"),  QStringLiteral("Провода/Кабель :X"),
                           QStringLiteral("Провода/ Кабель:X"), QStringLiteral("Разное/:"),
                           QStringLiteral("Разное/Елка:X"),     QStringLiteral("разное/:"),
                           QStringLiteral("разное/ЁЛКА:X"),     QStringLiteral(" Провода/:"),
                           QStringLiteral(" Провода/КАБЕЛЬ:Y")}
            << 9 << 100.0 << QString() << QString() << QString() << QStringList();

        // Each line adds to the first row of its item and price: 2 + 3 = 5 at 10, 5 + 1 = 6 at 12,
        // Шнур 1 + 4 = 5, and the new row at 15 takes 1 + 2 = 3. The second Кабель row at 10 stays
        // 1. Sum: 30 + 12 + 15 + 40 + 30 = 127.
        QTest::newRow("rows already in the document")
            << QStringList{QStringLiteral("Кабель"), QStringLiteral("Шнур")}
            << QStringList{QStringLiteral("Кабель:2:10"), QStringLiteral("Шнур:1:10"), QStringLiteral("Кабель:1:10"),
                           QStringLiteral("Кабель:5:12")}
            << QStringLiteral("П\tA\tКабель\t3\t10\n"
                              "П\tA\tКабель\t1\t12\n"
                              "П\tA\tКабель\t1\t15\n"
                              "П\tA\tШнур\t4\t10\n"
                              "П\tA\tКабель\t2\t15\n")
            << QStringList{QStringLiteral("/Кабель:5:10"), QStringLiteral("/Шнур:5:10"), QStringLiteral("/Кабель:1:10"),
                           QStringLiteral("/Кабель:6:12"), QStringLiteral("/Кабель:3:15")}
            << QStringList() << 5 << 127.0 << QString() << QString() << QString() << QStringList();

        // Б/Кабель is inserted before А/Кабель, and both А lines are expected on it though their
        // folder field says А; only Шнур is created, in a folder named Б.
        QTest::newRow("two items of one name, folders of one name")
            << QStringList{QStringLiteral("Б/"), QStringLiteral("А/"), QStringLiteral("Б/Кабель"), QStringLiteral("А/Кабель"),
                           QStringLiteral("А/Б/")}
            << QStringList()
            << QStringLiteral("А\tA\tКабель\t1\t10\n"
                              "Б\tB\tШнур\t1\t10\n"
                              "А\tA\tКабель\t1\t10\n")
            << QStringList{QStringLiteral("Б/Кабель:2:10"), QStringLiteral("Б/Шнур:1:10")}
            << QStringList{QStringLiteral("Б/Шнур:B")} << 3 << 30.0 << QString() << QString() << QString() << QStringList();

        QTest::newRow("a line the rows would refuse is refused before writing")
            << QStringList{QStringLiteral("Кабель")} << QStringList()
            << QStringLiteral("П\tA\tКабель\t2\t10\n"
                              "П\tB\tЭкран\t3\n"
                              "П\tC\tШнур\t1\t5\n"
                              "П\tD\tНоль\t0\t5\n"
                              "П\tE\tШтекер\t1\t5\n"
                              "П\tA\tКабель\t1\t10\n")
            << QStringList{QStringLiteral("/Кабель:3:10"), QStringLiteral("П/Шнур:1:5"), QStringLiteral("П/Штекер:1:5")}
            << QStringList{QStringLiteral("П/:"), QStringLiteral("П/Шнур:C"), QStringLiteral("П/Штекер:E")} << 4 << 40.0
            << QString() << QString() << QString()
            << QStringList{refusedLine(2, NoFields), refusedLine(4, quantityNotAboveZero(QStringLiteral("0")))};
        // The -5 line is refused; 1 + 2 + 1 = 4 at 10, and the sum 30 counts only the two loaded
        // lines.
        QTest::newRow("a negative line among rows added to")
            << QStringList{QStringLiteral("Кабель")} << QStringList{QStringLiteral("Кабель:1:10")}
            << QStringLiteral("П\tA\tКабель\t2\t10\n"
                              "П\tA\tКабель\t-5\t10\n"
                              "П\tA\tКабель\t1\t10\n")
            << QStringList{QStringLiteral("/Кабель:4:10")} << QStringList() << 2 << 30.0 << QString() << QString() << QString()
            << QStringList{refusedLine(2, quantityNotAboveZero(QStringLiteral("-5")))};
        // With the rows sorted by quantity, the expected 7 and 5 are what each line landing on the
        // first matching row in that order gives: 3 goes to the row of 1 (4), 5 to the row of 2
        // (7), 1 to the row of 4 (5). 9 × 10 = 90.
        QTest::newRow("rows sorted by quantity move as lines add to them")
            << QStringList{QStringLiteral("Кабель")} << QStringList{QStringLiteral("Кабель:2:10"), QStringLiteral("Кабель:1:10")}
            << QStringLiteral("П\tA\tКабель\t3\t10\n"
                              "П\tA\tКабель\t5\t10\n"
                              "П\tA\tКабель\t1\t10\n")
            << QStringList{QStringLiteral("/Кабель:7:10"), QStringLiteral("/Кабель:5:10")} << QStringList() << 3 << 90.0
            << QString() << QStringLiteral("Qnt") << QString() << QStringList();
        // With folders filtered out of the goods dataset, a new folder Провода is expected beside
        // the existing one, Шнур (1 + 1) and Экран are expected under that name, and the visible
        // Кабель is reused.
        QTest::newRow("goods shown without their folders: a folder made stays shown")
            << QStringList{QStringLiteral("Провода/"), QStringLiteral("Провода/Кабель")} << QStringList()
            << QStringLiteral("Провода\tA\tКабель\t1\t10\n"
                              "Провода\tB\tШнур\t1\t10\n"
                              "Провода\tC\tЭкран\t1\t10\n"
                              "Провода\tB\tШнур\t1\t10\n")
            << QStringList{QStringLiteral("Провода/Кабель:1:10"), QStringLiteral("Провода/Шнур:2:10"),
                           QStringLiteral("Провода/Экран:1:10")}
            << QStringList{QStringLiteral("Провода/:"), QStringLiteral("Провода/Шнур:B"), QStringLiteral("Провода/Экран:C")} << 4
            << 40.0 << QString() << QString() << QStringLiteral("IsFld = 0") << QStringList();
    }

    void importsOverExistingGoodsAndRows()
    {
        QFETCH(QStringList, goods);
        QFETCH(QStringList, documentRows);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, created);
        QFETCH(int, loaded);
        QFETCH(double, sum);
        QFETCH(QString, refusal);
        QFETCH(QString, rowsOrder);
        QFETCH(QString, goodsFilter);
        QFETCH(QStringList, refusedLines);
        LoadFixture f;
        QHash<QString, int> keys;
        for (const QString& entry : goods) {
            // A folder entry ends in '/', so the search starts before that slash: "А/Б/" gives
            // parent "А/" and name "Б", and "Кабель" has no slash, so its parent is empty.
            const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'), entry.endsWith(QLatin1Char('/')) ? -2 : -1);
            const QString parent = slash < 0 ? QString() : entry.left(slash + 1);
            const bool folder = entry.endsWith(QLatin1Char('/'));
            const QString name = entry.mid(slash + 1).chopped(folder ? 1 : 0);
            // The parent is looked up by its entry string, and an unseen parent gives key 0, the
            // top; so each list names a folder before anything inside it.
            keys[entry] = f.insert(
                QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (:pUp, :pFld, :pNm, 'OLD', 0)"),
                {{QStringLiteral("pUp"), keys.value(parent)},
                 {QStringLiteral("pFld"), folder ? 1 : 0},
                 {QStringLiteral("pNm"), name}});
        }
        for (const QString& row : documentRows) {
            const QStringList parts = row.split(QLatin1Char(':'));
            // A document row names its item by the goods entry as written, e.g. "Кабель:2:10"
            // takes the key of the entry "Кабель".
            f.addRow(f.document, keys.value(parts.at(0)), parts.at(1).toDouble(), 0, QVariant(), 1, parts.at(2).toDouble());
        }
        // Everything above this key existed before the load; goodsAfter then lists only what the
        // load created.
        const int lastKey = f.scalar("SELECT IFNULL(Max(TMCID), 0) FROM TMC").toInt();
        f.dm->tbTMC.Refresh();
        // Goods and rows were written by plain SQL, so both datasets are refreshed before the sort
        // and the filter are set on them.
        f.dm->qrTMCDoc_Tbl.Refresh();
        f.dm->qrTMCDoc_Tbl.SetIndexFieldNames(rowsOrder);
        if (!goodsFilter.isEmpty()) {
            f.dm->tbTMC.SetFilter(goodsFilter);
            f.dm->tbTMC.SetFiltered(true);
        }

        bool refused = false;
        try {
            f.load(encoded(text, Form::Utf8), TRowsFileEncoding::Utf8);
        } catch (const EAbort&) {
            refused = true;  // the event loop swallows it in the program
        }

        // A load ends in EAbort only where the row names a refusal; every other load must run
        // through.
        QCOMPARE(refused, !refusal.isEmpty());
        // The confirmation comes first; a refusal, when there is one, is the second and last
        // prompt.
        QStringList prompts{f.question(loaded, sum, refusedLines)};
        if (refused)
            prompts << refusal;
        QCOMPARE(f.promptTexts(), prompts);
        QCOMPARE(f.pathRows(), rows);
        QCOMPARE(f.goodsAfter(lastKey), created);
    }

    void noWritesNothing()
    {
        LoadFixture f;
        // Answering No to the confirmation must leave both the rows and the goods untouched, so
        // nothing is written before the answer.
        f.answer = mrNo;
        const int before = f.goodsCount();
        f.load(encoded(Line, Form::Utf8), TRowsFileEncoding::Utf8);
        QCOMPARE(f.promptTexts(), QStringList{f.question(1, 2469)});
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.goodsCount(), before);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("prompt");
        const QString loadError = QStringLiteral("Ошибка загрузки файла.");
        // 4096 bytes of a fixed pattern, the same on every run.
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 37 + 11) % 256));
        // One byte more than the UTF-16 text makes the byte count odd.
        QTest::newRow("odd UTF-16 byte count")
            << encoded(Line, Form::Utf16).append('x') << int(TRowsFileEncoding::Utf16LE) << loadError;
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\xc3(\tA\tB\t1\t1") << int(TRowsFileEncoding::Utf8) << loadError;
        QTest::newRow("binary as UTF-8") << binary << int(TRowsFileEncoding::Utf8) << loadError;
        // Read as UTF-16 the same bytes make no load error; any single prompt is accepted, as the
        // empty prompt skips the text check.
        QTest::newRow("binary as UTF-16") << binary << int(TRowsFileEncoding::Utf16LE) << QString();
        // Eight mebibytes with no line break, all one line.
        QTest::newRow("one huge line") << QByteArray(8 * 1024 * 1024, 'x') << int(TRowsFileEncoding::Utf8) << loadError;
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, prompt);
        LoadFixture f;
        f.answer = mrYes;
        const int before = f.goodsCount();
        f.load(bytes, TRowsFileEncoding(encoding));
        // One prompt only, and with the answer Yes still no row and no goods: a damaged file
        // writes nothing even if confirmed.
        QCOMPARE(f.prompts.size(), 1);
        if (!prompt.isEmpty())
            QVERIFY2(f.promptTexts().constFirst().startsWith(prompt), qPrintable(f.promptTexts().constFirst()));
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.goodsCount(), before);
    }

    // Numbers no document, stock or money can hold, and a line without a name: each refused line
    // named with why in the question, the good line loaded alone.
    void linesNoDocumentCanHold_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("why");
        QTest::newRow("quantity 1e300") << "П\tB\tЭкран\t1e300\t10"
                                        << "Поле <Кол-во>: \"1e300\" - количество не может быть больше 999 999 999,999.";
        QTest::newRow("a ten-thousandth of a piece")
            << "П\tB\tЭкран\t0,0001\t10"
            << "Поле <Кол-во>: \"0,0001\" - у количества не больше 3 знаков после запятой.";
        QTest::newRow("a tenth of a kopeck") << "П\tB\tЭкран\t1\t10,005"
                                             << "Поле <Цена>: \"10,005\" - у суммы не больше 2 знаков после запятой.";
        QTest::newRow("a price beyond the largest amount")
            << "П\tB\tЭкран\t1\t1 000 000 000"
            << "Поле <Цена>: \"1 000 000 000\" - сумма не может быть больше 999 999 999,99.";
        // Each field alone fits, but 1000 × 1 000 000 = 1 000 000 000 exceeds the largest row
        // amount, 999 999 999,99.
        QTest::newRow("an amount beyond the largest") << "П\tB\tЭкран\t1000\t1 000 000"
                                                      << "Сумма строки (цена × количество) не может быть больше 999 999 999,99.";
        QTest::newRow("a negative price") << "П\tB\tЭкран\t1\t-1"
                                          << "Поле <Цена>: \"-1\" - цена не может быть меньше нуля.";
        QTest::newRow("no name") << "П\tB\t\t1\t10" << NoName;
        QTest::newRow("a name of blanks") << "П\tB\t   \t1\t10" << NoName;
        // 256 characters, one more than the name column takes.
        QTest::newRow("a name longer than its column")
            << QStringLiteral("П\tB\t%1\t1\t10").arg(QString(256, QLatin1Char('x'))) << "поле <Наименование> длиннее 255 знаков.";
        // 999 999 979,99 plus the first line's 20 is exactly 999 999 999,99, the largest total the
        // confirmation may show.
        QTest::newRow("the largest that can be held") << "П\tB\tЭкран\t1\t999 999 979,99" << QString();
    }
    void linesNoDocumentCanHold()
    {
        QFETCH(QString, line);
        QFETCH(QString, why);
        LoadFixture f;
        f.answer = mrYes;
        // The first line is always the good Кабель 2 at 10, so a refused second line leaves 1 line
        // and a sum of 20.
        f.load(encoded(QStringLiteral("П\tA\tКабель\t2\t10\n") + line + QLatin1Char('\n'), Form::Utf8), TRowsFileEncoding::Utf8);
        if (why.isEmpty()) {
            QCOMPARE(f.promptTexts(), QStringList{f.question(2, 999999999.99)});
            QCOMPARE(f.rows().size(), 2);
            return;
        }
        QCOMPARE(f.promptTexts(), QStringList{f.question(1, 20, {refusedLine(2, why)})});
        QCOMPARE(f.rows(), QStringList{QStringLiteral("Кабель:2:10")});
        // The refused line must create neither its item nor an item with an empty or missing name.
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCNm = 'Экран' OR TMCNm = '' OR TMCNm IS NULL").toInt(), 0);
    }

    // A file with nothing in it says so, and there is nothing to confirm.
    void emptyFileHasNothingToLoad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("line breaks") << "\n\r\n";
        QTest::newRow("blanks") << "  \t \n";
    }
    void emptyFileHasNothingToLoad()
    {
        QFETCH(QString, text);
        LoadFixture f;
        f.answer = mrYes;
        const int before = f.goodsCount();
        // Written with a mark, so the mark alone does not count as content; blanks, tabs and line
        // breaks do not either.
        f.load(encoded(text, Form::Utf8Bom), TRowsFileEncoding::Utf8);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Файл пуст: загружать нечего.")});
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.goodsCount(), before);
    }

    // Lines of one goods item and price add up in one row: a sum beyond what a row holds stops
    // the writing whole, and says which row.
    void linesAddingUpBeyondARow()
    {
        LoadFixture f;
        f.answer = mrYes;
        bool failed = false;
        try {
            // Each quantity fits alone, but the two lines add up to 1 200 000 000 in one row,
            // beyond 999 999 999,999.
            f.load(encoded(QStringLiteral("П\tA\tКабель\t600000000\t1\nП\tA\tКабель\t600000000\t1\n"), Form::Utf8),
                   TRowsFileEncoding::Utf8);
        } catch (const EAppError& e) {
            failed = true;
            QCOMPARE(e.message(),
                     QStringLiteral("Строка документа <Кабель>: Поле <Кол-во>: \"1200000000\" - количество не может быть "
                                    "больше 999 999 999,999."));
        }
        QVERIFY(failed);
        // The error stops the whole write: not even the first line's row remains.
        QVERIFY(f.rows().isEmpty());
    }

    // A document that holds a number no line can (written before the numbers were checked, or
    // by another program) still opens: the row has no amount, the totals leave it out and say
    // what is wrong with it, and no conversion error in English reaches a window.
    void aDocumentHoldingSuchANumberOpens()
    {
        LoadFixture f;
        const int good = f.addGoods(QStringLiteral("Кабель"));
        const int bad = f.addGoods(QStringLiteral("Экран"));
        f.insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, 2, 10, 0, 1)"),
                 {{QStringLiteral("pDoc"), f.document}, {QStringLiteral("pTMC"), good}});
        // Plain SQL writes a quantity the loader would refuse, past every check.
        f.insert(
            QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, 1e300, 10, 0, 1)"),
            {{QStringLiteral("pDoc"), f.document}, {QStringLiteral("pTMC"), bad}});
        // Cleared so any message raised while the document opens is caught by the check below.
        f.prompts.clear();
        TDataSet& rows = f.dm->qrTMCDoc_Tbl;
        TDataSet& totals = f.dm->qrTMCDoc_Ttl;
        rows.Refresh();
        // Closed and opened again so the totals are computed from both rows.
        totals.Close();
        totals.Open();
        QCOMPARE(rows.RecordCount(), 2);
        QVERIFY(rows.Locate(QStringLiteral("TMC"), bad));
        QVERIFY(rows.FieldByName(QStringLiteral("clcAmntIn")).IsNull());
        // The totals keep only the good row, 2 × 10 = 20.
        QCOMPARE(NvlCurr(totals.FieldByName(QStringLiteral("AmIn")).Value()), Currency::fromInt(20));
        const QString text = totals.FieldByName(QStringLiteral("clcTxt")).AsString();
        // The bad row's reason shows the quantity as "1E+300", the form the conversion prints.
        QVERIFY2(text.contains(QStringLiteral("Строка <Экран>: Поле <Кол-во>: \"1E+300\" - количество не может быть больше "
                                              "999 999 999,999.")),
                 qPrintable(text));
        QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
        try {
            // Converting 1e300 to money must fail with the Russian message, not pass as an amount.
            NvlCurr(1e300);
            QFAIL("1e300 taken as money");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("\"1E+300\" не может быть суммой денег."));
        }
    }

    void anUnreadableFileIsReported()
    {
        LoadFixture f;
        // This test calls the loader directly rather than through load(), so the prompts are
        // cleared here.
        f.prompts.clear();
        LoadRowsFromTextFile(DocumentRowsTarget(f.dm->qrTMCDocLst, f.dm->qrTMCDoc_Tbl, f.mainSth),
                             QDir(AppDir).filePath(QStringLiteral("missing.txt")), TRowsFileEncoding::Utf8);
        // A file that does not exist gives the same single load error as a damaged one.
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Ошибка загрузки файла.")});
        QVERIFY(f.rows().isEmpty());
    }
};

QTEST_MAIN(TestLoadRows)
#include "tst_loadrows.moc"
