// The goods selection's name box asks the database whether a goods item is shown exactly as
// typed, instead of reading its list of every goods item: the answer is the one the list gives,
// read whole and matched as the look-up matches (letter case ignored, Ё as Е, "[article] name").
#include "core/goodslookup.h"
#include "newdatabase.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"
#include "platform/textfold.h"

#include <QTemporaryDir>
#include <QtTest>

class TestGoodsLookup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    NewProgramDatabase m_new;
    db::Database m_db;

    // The list read whole: some row's shown name matches the text exactly.
    bool listShows(const QString& text)
    {
        TQuery list(&m_db);
        list.SetSQL(GoodsLookupSql());
        list.Open();
        const QString folded = FoldSearchText(text);
        for (list.First(); !list.Eof(); list.Next())
            if (MatchFolded(folded, list.FieldByName(QStringLiteral("ArtNm")).AsString(), false) == TFoldedMatch::Exact)
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        m_new.open(m_db, m_dir.filePath(QStringLiteral("vlbrk.mdb")), "k");
        // Names that open others, an article, an empty article, Ё, a folder, a name with wildcards.
        m_db.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCArt, TMCNm, Shop) VALUES "
                                 "(0, 0, NULL, 'Дисплей', 0), (0, 0, NULL, 'Дисплей для Galaxy A52', 0), "
                                 "(0, 0, 'K-1', 'Кабель', 0), (0, 0, '', 'Шлейф', 0), (0, 0, NULL, 'Ёмкость 100 мкФ', 0), "
                                 "(0, 1, NULL, 'Аккумуляторы', 0), (0, 0, NULL, 'Скидка 50% шт', 0), (0, 0, 'A-2', NULL, 0)"));
    }

    void answersAsTheListMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a name") << "Дисплей" << true;
        QTest::newRow("another letter case") << "дИСПЛЕЙ" << true;
        QTest::newRow("a name that opens another") << "дисплей для galaxy a52" << true;
        QTest::newRow("the start of a name") << "Дисплей для" << false;
        QTest::newRow("more than a name") << "Дисплей для Galaxy A52 черный" << false;
        QTest::newRow("е for ё") << "емкость 100 мкф" << true;
        QTest::newRow("ё for ё") << "ЁМКОСТЬ 100 МКФ" << true;
        QTest::newRow("the name of goods with an article") << "Кабель" << false;
        QTest::newRow("article and name") << "[k-1] кабель" << true;
        QTest::newRow("article without its name") << "[K-1]" << false;
        QTest::newRow("an empty article") << "[] шлейф" << true;
        QTest::newRow("an article without a name") << "[a-2] " << true;
        QTest::newRow("a folder") << "Аккумуляторы" << false;
        QTest::newRow("wildcards taken literally") << "Скидка 50% ШТ" << true;
        QTest::newRow("a wildcard matching nothing as such") << "Скидка 5_% шт" << false;
    }
    void answersAsTheListMatches()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(listShows(text), shown);
        QCOMPARE(GoodsShownExactly(m_db, text), shown);
    }
};

QTEST_GUILESS_MAIN(TestGoodsLookup)
#include "tst_goodslookup.moc"
