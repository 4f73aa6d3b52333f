// The row store gives back every cell as the engine gave it, whatever its letters; a text of
// Latin and Cyrillic letters alone (a Russian workshop's names and addresses) takes a byte a
// letter.
#include "platform/dataset/rowstore.h"

#include <QtTest>

namespace {

// A row of three cells: a number before and after the text, so that a text read at the wrong
// length shows in the cells around it.
const uchar* storeRow(RowStore& store, const QByteArray& utf8)
{
    store.beginRow();
    store.addInteger(-7);
    store.addText(utf8.constData(), int(utf8.size()));
    store.addInteger(300);
    return store.endRow();
}

}  // namespace

class TestRowStore : public QObject {
    Q_OBJECT

private slots:
    void textsComeBackAsTheEngineGaveThem_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        const auto row = [](const char* name, const QByteArray& utf8) { QTest::newRow(name) << utf8; };
        row("empty", QByteArray());
        row("latin", QByteArrayLiteral("client1@example.ru"));
        row("cyrillic", QStringLiteral("Семёнов Андрей 1").toUtf8());
        row("capital yo", QStringLiteral("ЁЛКИН Ёж").toUtf8());
        row("address", QStringLiteral("ул. Гагарина, д. 73, кв. 167").toUtf8());
        row("ukrainian", QStringLiteral("Київ, вул. Ягідна").toUtf8());
        row("first and last cyrillic of the byte form", QStringLiteral("\u0400\u043F\u0440\u047F").toUtf8());
        row("cyrillic beyond it", QStringLiteral("Ґанок \u0480").toUtf8());
        row("number sign and quotes", QStringLiteral("№ 5 «Ремонт» — срочно").toUtf8());
        row("latin accents", QStringLiteral("Müller Straße").toUtf8());
        row("other scripts", QStringLiteral("東京 😀 Москва").toUtf8());
        row("nul inside", QByteArray("\x41\x00\xD0\x96", 4));
        row("long", QStringLiteral("Ж").repeated(300).toUtf8());
        row("lone lead byte at the end", QByteArray("\xD0\x96\xD0", 3));
        row("lead byte before a latin letter", QByteArray("\xD0\x41\xD0\x96", 4));
        row("a continuation byte alone", QByteArray("\x96\xD0\x96", 3));
        row("a date-like text", QByteArrayLiteral("2024-13-45 99:99:99"));
    }

    void textsComeBackAsTheEngineGaveThem()
    {
        QFETCH(QByteArray, utf8);
        RowStore store;
        store.reset(3);
        const uchar* row = storeRow(store, utf8);
        const uchar* next = storeRow(store, utf8);
        const QString expected = QString::fromUtf8(utf8);
        for (const uchar* r : {row, next}) {
            QCOMPARE(store.cell(r, 1).toString(), expected);
            QCOMPARE(store.cell(r, 1).typeId(), QMetaType::QString);
            QCOMPARE(store.cell(r, 2).toLongLong(), 300);
            const QList<QVariant> cells = store.cells(r);
            QCOMPARE(cells.size(), 3);
            QCOMPARE(cells.at(0).toLongLong(), -7);
            QCOMPARE(cells.at(1).toString(), expected);
            QCOMPARE(cells.at(2).toLongLong(), 300);
        }
    }

    // 20,000 clients of different names of 41 letters: some 43 bytes a row, not UTF-8's 80.
    void cyrillicTextsTakeAByteALetter()
    {
        constexpr int Rows = 20000;
        const auto name = [](int i) {
            return QStringLiteral("Константинопольский ") + QChar(u'А' + i % 32) + QChar(u'а' + i / 32 % 32) +
                   QChar(u'Б' + i / 1024) + QStringLiteral(" Владимир Петрович");
        };
        RowStore store;
        store.reset(1);
        std::vector<const uchar*> rows;
        for (int i = 0; i < Rows; ++i) {
            const QByteArray utf8 = name(i).toUtf8();
            store.beginRow();
            store.addText(utf8.constData(), int(utf8.size()));
            rows.push_back(store.endRow());
        }
        QVERIFY2(store.bytesUsed() < size_t(Rows) * 50, qPrintable(QString::number(store.bytesUsed())));
        for (int i : {0, 1, 1023, 1024, Rows - 1})
            QCOMPARE(store.cell(rows[size_t(i)], 0).toString(), name(i));
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
