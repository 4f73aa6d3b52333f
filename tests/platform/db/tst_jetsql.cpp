// Text comparison, LIKE and the Jet functions as every connection sees them, on the file and on
// the server.
#include "testserver.h"

#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/jetfunctions.h"
#include "platform/db/likepattern.h"
#include "platform/textfold.h"

#include <QTemporaryDir>
#include <QtTest>

// Every slot runs on one connection: the server's when testserver::Active(), otherwise a new
// encrypted file. The slots share the nine rows initTestCase puts into Clnt, so their counts (9
// for "%", 11 for the self-join, the sorted list) hold only while no slot adds rows to Clnt.
class TestJetSql : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The server's database, kept while the connection uses it; null when the tests run on a file.
    std::unique_ptr<testserver::Database> m_server;
    db::Database m_db;

    // One expression evaluated with no table. functions() expects Null to come back as an invalid
    // QVariant.
    QVariant eval(const QString& expr) { return db::scalar(m_db, QStringLiteral("SELECT ") + expr); }

private slots:
    // Closed here, while the server's database and the temporary folder still exist.
    void cleanupTestCase() { m_db.close(); }

    // Nine names, chosen so the counts below can be traced: a case pair (иванов, ИВАНОВ), a ё
    // word, Latin words, a percent sign and an apostrophe.
    void initTestCase()
    {
        // The file is created inside m_dir, so an invalid folder ends the run before anything else
        // is tried.
        QVERIFY(m_dir.isValid());
        if (testserver::Active()) {
            m_server = std::make_unique<testserver::Database>();
            m_db.connect(m_server->Params());
        } else {
            m_db.create(m_dir.filePath(QStringLiteral("t.mdb")), "secret");
        }
        // UNOCASE on Nm is what makes `=` and ORDER BY ignore case below. ClntID follows insertion
        // order, which breaks the tie between иванов (first) and ИВАНОВ (third) in
        // orderByIgnoresCase.
        m_db.exec(QStringLiteral("CREATE TABLE Clnt (ClntID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT COLLATE UNOCASE)"));
        // One prepared statement, rebound and executed once per name.
        db::Statement ins(m_db, QStringLiteral("INSERT INTO Clnt (Nm) VALUES (:pNm)"));
        for (const char* name : {"иванов", "Петров", "ИВАНОВ", "apple", "Banana", "ёжиков", "Яшин", "50%", "O'Brien"}) {
            ins.bind(QStringLiteral("pNm"), QString::fromUtf8(name));
            ins.execute();
        }
    }

    // Counts out of the nine names: "иванов" in any case matches both иванов and ИВАНОВ, so 2;
    // "ЁЖИКОВ" finds only ёжиков.
    void equalityIgnoresCase_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("cyrillic lower") << QStringLiteral("иванов") << 2;
        QTest::newRow("cyrillic mixed") << QStringLiteral("ИваНов") << 2;
        QTest::newRow("latin") << QStringLiteral("APPLE") << 1;
        QTest::newRow("yo") << QStringLiteral("ЁЖИКОВ") << 1;
        QTest::newRow("absent") << QStringLiteral("Сидоров") << 0;
    }
    // `=` on Nm takes the column's UNOCASE collation, so the bound value is compared without
    // regard to case.
    void equalityIgnoresCase()
    {
        QFETCH(QString, value);
        QFETCH(int, count);
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt WHERE Nm = :p"), {{"p", value}}).toInt(), count);
    }

    // "ИВ%" catches иванов and ИВАНОВ, "%ТРО%" only Петров, and "%" all nine. "o'b%" finds
    // O'Brien, so the apostrophe is plain text.
    void likeIgnoresCase_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("count");
        QTest::newRow("prefix cyrillic") << QStringLiteral("ИВ%") << 2;
        QTest::newRow("inner cyrillic") << QStringLiteral("%ТРО%") << 1;
        QTest::newRow("underscore") << QStringLiteral("_pple") << 1;
        QTest::newRow("latin upper") << QStringLiteral("BAN%") << 1;
        QTest::newRow("all") << QStringLiteral("%") << 9;
        QTest::newRow("quote is plain text") << QStringLiteral("o'b%") << 1;
    }
    // This is LIKE's own folding, not the collation's. The pattern is bound, so quotes in it never
    // reach the SQL text.
    void likeIgnoresCase()
    {
        QFETCH(QString, pattern);
        QFETCH(int, count);
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt WHERE Nm LIKE :p"), {{"p", pattern}}).toInt(), count);
    }

    // What a Russian user types finds the text as stored: letter case never counts and Ё is
    // Е, alike for the folding the program's searches use, the collation and LIKE.
    void searchTakesYoAsYe_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("same");
        QTest::newRow("е for ё") << QStringLiteral("Петр") << QStringLiteral("Пётр") << true;
        QTest::newRow("capitals") << QStringLiteral("ПЕТР") << QStringLiteral("Пётр") << true;
        QTest::newRow("ё for е") << QStringLiteral("пётр") << QStringLiteral("ПЕТР") << true;
        QTest::newRow("capital Ё") << QStringLiteral("елка") << QStringLiteral("Ёлка") << true;
        QTest::newRow("both ё") << QStringLiteral("ЁЖ") << QStringLiteral("ёж") << true;
        QTest::newRow("latin") << QStringLiteral("apple") << QStringLiteral("APPLE") << true;
        // Only Ё folds to Е: э and ю stay letters of their own.
        QTest::newRow("э is not е") << QStringLiteral("эх") << QStringLiteral("ех") << false;
        QTest::newRow("ю is not у") << QStringLiteral("жюри") << QStringLiteral("жури") << false;
        // Not equal, yet the last check in searchTakesYoAsYe still expects a find, because петра
        // contains петр.
        QTest::newRow("longer") << QStringLiteral("Петр") << QStringLiteral("Пётра") << false;
    }
    // Four views of one rule must each agree with `same`: FoldSearchText on both texts, the
    // UNOCASE collation, a bare LIKE with the typed text as its pattern, and the quick find's
    // pattern inside a longer text.
    void searchTakesYoAsYe()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, same);
        QCOMPARE(FoldSearchText(typed) == FoldSearchText(stored), same);
        const QVariantMap both{{"pTyped", typed}, {"pStored", stored}};
        // The COLLATE on one operand makes the whole comparison fold. Bound parameters carry no
        // collation of their own, so without it this would be a plain equality.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT :pStored = :pTyped COLLATE UNOCASE"), both).toInt(), int(same));
        // None of the typed texts holds % or _, so this LIKE compares whole values.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT :pStored LIKE :pTyped"), both).toInt(), int(same));
        // Found inside a longer text, as the lists' quick find looks.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT ('Клиент ' || :pStored || ' Иванов') LIKE :pPattern"),
                            {{"pStored", stored}, {"pPattern", db::ContainsLikePattern(typed)}})
                     .toInt(),
                 int(same || FoldSearchText(stored).contains(FoldSearchText(typed))));
    }

    void likeEscape()
    {
        // "50\%" finds the literal percent sign only.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt WHERE Nm LIKE :p ESCAPE '\\'"),
                            {{"p", QStringLiteral("%0\\%")}})
                     .toInt(),
                 1);
        // likeMatch is the in-memory matcher with an explicit escape. An escaped underscore
        // matches only an underscore, so "a_c" matches and "abc" does not.
        QVERIFY(db::likeMatch(QStringLiteral("a\\_c"), QStringLiteral("a_c"), QLatin1Char('\\')));
        QVERIFY(!db::likeMatch(QStringLiteral("a\\_c"), QStringLiteral("abc"), QLatin1Char('\\')));
        // Calls with two arguments give no escape character. The pattern ends in b, and so does
        // the value.
        QVERIFY(db::likeMatch(QStringLiteral("%b%b"), QStringLiteral("abcbb")));
        // The final c must be the value's last character; the % cannot make up for "d".
        QVERIFY(!db::likeMatch(QStringLiteral("a%c"), QStringLiteral("abd")));
    }

    // A quick find's text is found anywhere in the value, letter case and Ё/Е aside, Latin and
    // Cyrillic letters that look alike kept apart, its own wildcards taken literally.
    void containsFindsTheSameRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("found");
        // Matches row 1, Фёдоров with its ё folded, and row 2, ФЕДОРОВ.
        QTest::newRow("е for ё") << QStringLiteral("федоров") << QList<int>{1, 2};
        QTest::newRow("capital Ё") << QStringLiteral("ФЁДОРОВ") << QList<int>{1, 2};
        QTest::newRow("ё in the value") << QStringLiteral("ёлк") << QList<int>{6};
        QTest::newRow("е for ё inside") << QStringLiteral("семин") << QList<int>{5};
        QTest::newRow("latin, any case") << QStringLiteral("o'brien") << QList<int>{3, 4};
        QTest::newRow("cyrillic after latin") << QStringLiteral("O'BRIEN АННА") << QList<int>{3};
        // Latin letters: row 3's "Анна" is Cyrillic, so only row 4 matches.
        QTest::newRow("latin a is not cyrillic а") << QStringLiteral("anna") << QList<int>{4};
        QTest::newRow("digits") << QStringLiteral("1234") << QList<int>{1, 2};
        // In row 6, "Aaab", the match fails from the first a (the third letter is a, not b) and
        // must be tried again from the second a.
        QTest::newRow("a repeated letter") << QStringLiteral("aab") << QList<int>{6};
        QTest::newRow("at the end") << QStringLiteral("ария 7") << QList<int>{7};
        // ContainsLikePattern escapes the typed wildcards. "_" and "%" therefore match only row 5,
        // which has a real underscore and a real percent sign, and "\\" matches only row 7.
        QTest::newRow("underscore is plain") << QStringLiteral("_") << QList<int>{5};
        QTest::newRow("percent is plain") << QStringLiteral("%") << QList<int>{5};
        QTest::newRow("backslash is plain") << QStringLiteral("\\") << QList<int>{7};
        // Row 1 ends right after 12345, so the typed trailing space runs past the end of the
        // value.
        QTest::newRow("cut off at the end") << QStringLiteral("12345 ") << QList<int>{};
        // Row 8 folds to seven а's and then б. The four а's of the pattern meet б only when
        // started at the fourth а.
        QTest::newRow("begun again inside") << QStringLiteral("ааааб") << QList<int>{8};
        // € and № take three UTF-8 bytes each, which the byte-level LikeMatcher must step over as
        // whole letters.
        QTest::newRow("three bytes a letter") << QStringLiteral("5€ №") << QList<int>{8};
        // Nothing typed gives a pattern that finds every row.
        QTest::newRow("nothing typed") << QString() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("found nowhere") << QStringLiteral("нет такого") << QList<int>{};
    }
    // Three matchers must return the same rows for one pattern: the engine's LIKE, likeMatch on
    // the QString, and LikeMatcher on UTF-8 bytes. Row IDs are the 1-based positions in values.
    void containsFindsTheSameRows()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, found);
        const QStringList values{"Фёдоров Андрей 12345", "ФЕДОРОВ Ольга 1234", "O'Brien Анна 5012", "o'brien anna 99",
                                 "Сёмин_Петр 100%",      "Aaab Ёлкин",         "Miller Мария 7 \\", "ААааАААБ 5€ № 1"};
        // Created for each data row. The scope guard drops it even when a QCOMPARE returns early,
        // so the next row can create it again.
        m_db.exec(QStringLiteral("CREATE TABLE QFnd (ID INTEGER PRIMARY KEY, Nm TEXT COLLATE UNOCASE)"));
        auto dropTable = qScopeGuard([this] { m_db.exec(QStringLiteral("DROP TABLE QFnd")); });
        db::Statement ins(m_db, QStringLiteral("INSERT INTO QFnd (ID, Nm) VALUES (:pID, :pNm)"));
        for (int i = 0; i < values.size(); ++i) {
            ins.bind(QStringLiteral("pID"), i + 1);
            ins.bind(QStringLiteral("pNm"), values.at(i));
            ins.execute();
        }
        // Each of the three matchers below is given the backslash as escape, the character this
        // pattern's escaping relies on.
        const QString pattern = db::ContainsLikePattern(typed);
        db::Statement st(m_db, QStringLiteral("SELECT ID FROM QFnd WHERE Nm LIKE :p ESCAPE '\\' ORDER BY ID"));
        st.bind(QStringLiteral("p"), pattern);
        QList<int> byEngine, inMemory;
        while (st.step())
            byEngine << st.value(0).toInt();
        // Built once and reused for every value.
        const db::LikeMatcher matcher(pattern, QLatin1Char('\\'));
        QList<int> matched;
        for (int i = 0; i < values.size(); ++i) {
            if (db::likeMatch(pattern, values.at(i), QLatin1Char('\\')))
                inMemory << i + 1;
            // The string_view points into this QByteArray, which must outlive the matches() call.
            const QByteArray utf8 = values.at(i).toUtf8();
            if (matcher.matches(std::string_view(utf8.constData(), size_t(utf8.size()))))
                matched << i + 1;
        }
        QCOMPARE(byEngine, found);
        QCOMPARE(inMemory, found);
        QCOMPARE(matched, found);
    }

    // LIKE folds each code point as the program's searches fold it, whatever its length in
    // UTF-8: every code point of one and two bytes, and some of three and four. A connection
    // whose LIKE folds otherwise (the server lowers letters, ς stays ς) says so.
    void likeFoldsEachCodePoint()
    {
        // The server's LIKE folds otherwise, so there only the in-memory LikeMatcher is checked
        // for each code point.
        const bool engineFoldsAsTheProgram = m_db.likeFoldsAsTheProgram();
        QCOMPARE(engineFoldsAsTheProgram, !testserver::Active());
        QList<char32_t> codePoints;
        // Every code point of one or two UTF-8 bytes, starting at 1 so no NUL goes into the texts.
        for (char32_t cp = 1; cp < 0x800; ++cp)
            codePoints << cp;
        // 0x1E9E, 0x212A, 0x2126 and 0xFF21 take three bytes each; 0x10400 and 0x1F600 take four.
        codePoints << 0x1E9E << 0x212A << 0x2126 << 0x0130 << 0x10400 << 0x1F600 << 0xFF21;
        // The 'a' and 'b' around the value make the contains-pattern find it in the middle of the
        // text, not as the whole of it.
        db::Statement st(m_db, QStringLiteral("SELECT ('a' || :pValue || 'b') LIKE :pPattern ESCAPE '\\'"));
        for (const char32_t cp : codePoints) {
            const QString value = QString::fromUcs4(&cp, 1);
            // The pattern is built from the folded character and the value from the original one,
            // so LIKE must fold the value to meet it.
            const char32_t folded = FoldSearchChar(cp);
            const QString pattern = db::ContainsLikePattern(QString::fromUcs4(&folded, 1));
            if (engineFoldsAsTheProgram) {
                // Reset before rebinding, so one prepared statement serves every code point.
                st.reset();
                st.bind(QStringLiteral("pValue"), value);
                st.bind(QStringLiteral("pPattern"), pattern);
                QVERIFY(st.step());
                QVERIFY2(st.value(0).toInt() == 1, qPrintable(QString::number(uint(cp), 16)));
            }
            const QByteArray utf8 = (QStringLiteral("a") + value + QStringLiteral("b")).toUtf8();
            QVERIFY(db::LikeMatcher(pattern, QLatin1Char('\\')).matches(std::string_view(utf8.constData(), size_t(utf8.size()))));
        }
        // Letters that fold apart stay apart.
        QVERIFY(!db::LikeMatcher(QStringLiteral("բ")).matches("Ա"));
        // Armenian ա is the small form of Ա, so the two match; a pattern with no wildcard must
        // match the whole text.
        QVERIFY(db::LikeMatcher(QStringLiteral("ա")).matches("Ա"));
        // The same two cases through the connection's LIKE, which on the server as well must keep
        // different letters apart.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT 'Ա' LIKE 'բ'")).toInt(), 0);
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT 'Ա' LIKE 'ա'")).toInt(), 1);
    }

    // The lookup lists' search folds each value as it reads it: the same answer as comparing
    // folded copies (0 none, 1 part, 2 the whole value).
    void foldedMatchAsFoldedCopies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fromBegin");
        QTest::addColumn<int>("match");
        QTest::newRow("е for ё, inside") << QStringLiteral("федор") << QStringLiteral("Дисплей Фёдорова") << false << 1;
        QTest::newRow("е for ё, not at the start") << QStringLiteral("федор") << QStringLiteral("Дисплей Фёдорова") << true << 0;
        QTest::newRow("capitals, whole") << QStringLiteral("ЁЛКА") << QStringLiteral("елка") << true << 2;
        // The value's A is Latin and the typed а is Cyrillic, so nothing matches.
        QTest::newRow("latin and cyrillic") << QStringLiteral("galaxy а") << QStringLiteral("Galaxy A5") << false << 0;
        QTest::newRow("latin, any case") << QStringLiteral("galaxy a") << QStringLiteral("Дисплей для GALAXY A5") << false << 1;
        // ß folds to itself, not to "ss": STRASSE is no prefix of "straße 5", while STRAß is.
        QTest::newRow("sharp s is not ss") << QStringLiteral("STRASSE") << QStringLiteral("Straße 5") << true << 0;
        QTest::newRow("sharp s") << QStringLiteral("STRAß") << QStringLiteral("Straße 5") << true << 1;
        QTest::newRow("beyond the common letters")
            << QStringLiteral("№ 5") << QStringLiteral("Плата № 5 \u2014 ремонт") << false << 1;
        // One code point beyond the BMP, two UTF-16 units, folded and compared as a single letter.
        QTest::newRow("a pair of surrogates") << QStringLiteral("\U0001F600 x") << QStringLiteral("\U0001F600 X") << true << 2;
        QTest::newRow("longer than the value") << QStringLiteral("экран большой") << QStringLiteral("Экран") << false << 0;
        // An empty text starts every value, but equals only an empty one, so the result is 1, not
        // 2.
        QTest::newRow("empty typed") << QString() << QStringLiteral("Экран") << true << 1;
    }
    // The expected value is first checked against folded copies, so a wrong data row fails before
    // MatchFolded is tried. MatchFolded gets the typed text already folded and the value as
    // stored.
    void foldedMatchAsFoldedCopies()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(bool, fromBegin);
        QFETCH(int, match);
        const QString folded = FoldSearchText(typed);
        const QString copy = FoldSearchText(value);
        const bool found = fromBegin ? copy.startsWith(folded) : copy.contains(folded);
        QCOMPARE(found ? (copy == folded ? 2 : 1) : 0, match);
        QCOMPARE(int(MatchFolded(folded, value, fromBegin)), match);
    }

    void likeWithAPatternFromEveryRow()
    {
        // The pattern differs row by row: each row is matched with its own.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt a JOIN Clnt b ON a.ClntID = b.ClntID "
                                                 "WHERE a.Nm LIKE b.Nm || '%'"))
                     .toInt(),
                 9);
        // Each name is used as a pattern against all nine: nine self-matches, plus иванов and
        // ИВАНОВ matching each other both ways, gives 11.
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt a, Clnt b WHERE a.Nm LIKE b.Nm")).toInt(), 11);
    }

    void orderByIgnoresCase()
    {
        // The filter leaves out "50%" and "O'Brien". ё sorts as е, so ёжиков comes before иванов,
        // and ClntID orders the иванов/ИВАНОВ tie.
        db::Statement st(m_db,
                         QStringLiteral("SELECT Nm FROM Clnt WHERE Nm NOT LIKE '%0%' AND Nm NOT LIKE 'O%' ORDER BY Nm, ClntID"));
        QStringList names;
        while (st.step())
            names << st.text(0);
        QCOMPARE(names, (QStringList{"apple", "Banana", "ёжиков", "иванов", "ИВАНОВ", "Петров", "Яшин"}));
    }

    // Round takes ties to the even digit: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and 0.125 at
    // two places gives 0.12.
    void functions_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("round 2.5") << "Round(2.5)" << QVariant(2.0);
        QTest::newRow("round 3.5") << "Round(3.5)" << QVariant(4.0);
        QTest::newRow("round 0.125,2") << "Round(0.125, 2)" << QVariant(0.12);
        QTest::newRow("round 0.135,2") << "Round(0.135, 2)" << QVariant(0.14);
        QTest::newRow("round -2.5") << "Round(-2.5)" << QVariant(-2.0);
        // 2.675 gives 2.68 even though the nearest double lies a little below 2.675.
        QTest::newRow("round 2.675,2") << "Round(2.675, 2)" << QVariant(2.68);
        QTest::newRow("round large amount") << "Round(49999999.99, 2)" << QVariant(49999999.99);
        // An exact tie at the third decimal goes to the even hundredth, .00.
        QTest::newRow("round large tie") << "Round(5000000.005, 2)" << QVariant(5000000.0);
        QTest::newRow("round large up") << "Round(12345678.126, 2)" << QVariant(12345678.13);
        QTest::newRow("round small negative") << "Round(-0.004, 2)" << QVariant(0.0);
        // Negative places round left of the point: 1250 to hundreds is a tie and goes to 1200.
        QTest::newRow("round to hundreds tie") << "Round(1250.0, -2)" << QVariant(1200.0);
        // An integer argument comes back as an integer, not a double.
        QTest::newRow("round int") << "Round(7)" << QVariant(qint64(7));
        QTest::newRow("round null") << "Round(NULL, 2)" << QVariant();
        QTest::newRow("iif true") << "IIf(1 > 0, 'a', 'b')" << QVariant("a");
        QTest::newRow("iif null") << "IIf(NULL, 'a', 'b')" << QVariant("b");
        QTest::newRow("nz null") << "Nz(NULL, 5)" << QVariant(qint64(5));
        QTest::newRow("nz value") << "Nz(3, 5)" << QVariant(qint64(3));
        // InStr counts from 1: Chr(13) is the 4th character.
        QTest::newRow("instr") << "InStr('abc' || Chr(13) || 'def', Chr(13))" << QVariant(qint64(4));
        QTest::newRow("instr absent") << "InStr('abc', 'x')" << QVariant(qint64(0));
        // InStr ignores case, Cyrillic too: ИВ is found at the 3rd letter of Привет.
        QTest::newRow("instr case") << "InStr('Привет', 'ИВ')" << QVariant(qint64(3));
        QTest::newRow("mid") << "Mid('Привет', 2, 3)" << QVariant("рив");
        QTest::newRow("mid open") << "Mid('Привет', 4)" << QVariant("вет");
        // Places and lengths that other functions give (InStr, Len) are whole numbers of any size.
        QTest::newRow("mid up to a found place")
            << "Mid('ab' || Chr(13) || 'c', 1, InStr('ab' || Chr(13) || 'c', Chr(13)) - 1)" << QVariant("ab");
        // Left is written in brackets because LEFT is also an SQL keyword.
        QTest::newRow("left by a length") << "[Left]('Привет', Len('При'))" << QVariant("При");
        QTest::newRow("mid from a found place") << "Mid('Привет', InStr('Привет', 'в'))" << QVariant("вет");
        // With three arguments the search starts at 3, past the b at 2, and finds the next b at 5.
        QTest::newRow("instr from a found place") << "InStr(InStr('abcabc', 'b') + 1, 'abcabc', 'b')" << QVariant(qint64(5));
        QTest::newRow("cstr") << "CStr(12)" << QVariant("12");
        QTest::newRow("ucase") << "UCase('ёж')" << QVariant("ЁЖ");
        QTest::newRow("year") << "Year('2024-02-29 10:00:00')" << QVariant(qint64(2024));
        QTest::newRow("month") << "Month('2024-02-29 10:00:00')" << QVariant(qint64(2));
        QTest::newRow("datevalue") << "DateValue('2024-02-29 10:11:12')" << QVariant("2024-02-29 00:00:00");
        // Int goes down (-1.5 to -2); Fix drops the fraction (-1.5 to -1).
        QTest::newRow("int") << "Int(-1.5)" << QVariant(qint64(-2));
        QTest::newRow("fix") << "Fix(-1.5)" << QVariant(qint64(-1));
        // Beyond the 64-bit integers a whole-number function gives Null, never a wrapped value.
        QTest::newRow("int huge") << "Int(1e300)" << QVariant();
        QTest::newRow("fix huge") << "Fix(-1e300)" << QVariant();
        QTest::newRow("clng huge") << "CLng(1e19)" << QVariant();
        // CLng rounds a tie to even as Round does: 2.5 gives 2.
        QTest::newRow("clng") << "CLng(2.5)" << QVariant(qint64(2));
        // The largest int64 rounded to tens would be 9223372036854775810, which no 64-bit integer
        // holds.
        QTest::newRow("round huge to tens") << "Round(9223372036854775807, -1)" << QVariant();
        QTest::newRow("round infinite") << "Round(1e999)" << QVariant();
        QTest::newRow("round largest int") << "Round(9223372036854775807)" << QVariant(qint64(9223372036854775807));
        QTest::newRow("int largest int") << "Int(9223372036854775807)" << QVariant(qint64(9223372036854775807));
        QTest::newRow("fix smallest int") << "Fix(-9223372036854775807 - 1)" << QVariant(qint64(-9223372036854775807 - 1));
        // Four hundred places is more than a double shows, so the value stays; -400 leaves nothing
        // but 0.
        QTest::newRow("round many places") << "Round(1.5, 400)" << QVariant(1.5);
        QTest::newRow("round to far left") << "Round(1234.5, -400)" << QVariant(0.0);
        QTest::newRow("round huge double") << "Round(1e300, 2)" << QVariant(1e300);
        // Any number of decimals has one result: past what a double shows, more change nothing.
        QTest::newRow("round largest double, most int places") << "Round(1e308, 2147483647)" << QVariant(1e308);
        // 4294967298 is 2^32 + 2. Cut to 32 bits it would become 2 places and give 123.46, not
        // 123.456.
        QTest::newRow("round places past int") << "Round(123.456, 4294967298)" << QVariant(123.456);
        QTest::newRow("round places past int, left") << "Round(123.456, -4294967298)" << QVariant(0.0);
        QTest::newRow("round least int places") << "Round(1e308, -2147483648)" << QVariant(0.0);
        QTest::newRow("round most int64 places") << "Round(-2.5, 9223372036854775807)" << QVariant(-2.5);
        QTest::newRow("round least int64 places") << "Round(-2.5, -9223372036854775807 - 1)" << QVariant(0.0);
        // Places given as a real number are accepted too.
        QTest::newRow("round places as a huge real") << "Round(0.125, 1e300)" << QVariant(0.125);
        QTest::newRow("round smallest double")
            << "Round(4.9406564584124654e-324, 2147483647)" << QVariant(4.9406564584124654e-324);
        // 5e-324 and 4.9406564584124654e-324 name the same value, the smallest positive double.
        QTest::newRow("round smallest double to its place") << "Round(4.9406564584124654e-324, 324)" << QVariant(5e-324);
        // Rounded to a multiple of 1e307, the largest double goes up to 1.8e308, past what a
        // double holds, so the result is Null.
        QTest::newRow("round up past the largest double") << "Round(1.7976931348623157e308, -307)" << QVariant();
        QTest::newRow("round to the largest double's place") << "Round(1.7e308, -308)" << QVariant();
        // 1.7e308 is less than half of 1e309, so it rounds down to 0.
        QTest::newRow("round below the largest double's place") << "Round(1.7e308, -309)" << QVariant(0.0);
    }
    // Null must come back Null, and doubles compare by value. Anything else compares as text, and
    // a text result must not pass for a number: CStr(12) must be text.
    void functions()
    {
        QFETCH(QString, expr);
        QFETCH(QVariant, expected);
        const QVariant actual = eval(expr);
        if (!expected.isValid()) {
            QVERIFY(!actual.isValid());
        } else if (expected.typeId() == QMetaType::Double) {
            QCOMPARE(actual.toDouble(), expected.toDouble());
        } else {
            QCOMPARE(actual.toString(), expected.toString());
            QCOMPARE(actual.typeId() == QMetaType::QString, expected.typeId() == QMetaType::QString);
        }
    }

    // Semicolons inside quotes, square brackets, comments and a trigger's BEGIN…END do not split
    // statements. A comment stays with the statement after it. A trailing comment alone, or bare
    // semicolons, give no part, and text without a final ';' is one statement.
    void statementsSplitByTheEnginesRule()
    {
        const QStringList parts =
            db::splitStatements(QStringLiteral("INSERT INTO T VALUES ('a;b'); SELECT [x;y] FROM T;\n"
                                               "-- a comment; not a statement\n"
                                               "CREATE TRIGGER tr AFTER INSERT ON T BEGIN SELECT 1; SELECT 2; END;\n"
                                               "-- trailing comment"));
        QCOMPARE(parts, (QStringList{QStringLiteral("INSERT INTO T VALUES ('a;b');"), QStringLiteral("SELECT [x;y] FROM T;"),
                                     QStringLiteral("-- a comment; not a statement\n"
                                                    "CREATE TRIGGER tr AFTER INSERT ON T BEGIN SELECT 1; SELECT 2; END;")}));
        QCOMPARE(db::splitStatements(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("SELECT 1")});
        QVERIFY(db::splitStatements(QStringLiteral("  ;\n-- only a comment\n")).isEmpty());
    }

    // Now() and Date() read the program's clock set for tests; Date() keeps the day and zeroes the
    // time.
    void clockFunctionsFollowTheProgramClock()
    {
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(eval(QStringLiteral("Now()")).toString(), QStringLiteral("2025-03-04 05:06:07"));
        QCOMPARE(eval(QStringLiteral("Date()")).toString(), QStringLiteral("2025-03-04 00:00:00"));
        SetCurrentDateTimeForTests({});
    }

    // Dates are stored as text in the form "yyyy-MM-dd HH:mm:ss", and a QDate bound as the lower
    // end of BETWEEN still lets the row through.
    void datesBindAsStoredText()
    {
        m_db.exec(QStringLiteral("CREATE TABLE D (Dt DATETIME)"));
        db::Statement ins(m_db, QStringLiteral("INSERT INTO D VALUES (:pDt)"));
        // bind accepts the parameter's name with its leading colon as well.
        ins.bind(QStringLiteral(":pDt"), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
        ins.execute();
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT Dt FROM D")).toString(), QStringLiteral("2024-01-31 23:59:59"));
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM D WHERE Dt BETWEEN :a AND :b"),
                            {{"a", QDate(2024, 1, 31)}, {"b", QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))}})
                     .toInt(),
                 1);
        // dateTimeFromText reads the stored form back into the same QDateTime.
        QCOMPARE(db::dateTimeFromText(QStringLiteral("2024-01-31 23:59:59")), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
    }
};

QTEST_GUILESS_MAIN(TestJetSql)
#include "tst_jetsql.moc"
