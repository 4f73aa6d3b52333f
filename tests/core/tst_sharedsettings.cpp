// The text of the program-wide settings as Cfg.Data holds it, and its way through the database.
#include "core/cfgsettings.h"
#include "core/schema.h"
#include "newdatabase.h"
#include "platform/db/database.h"
#include "platform/ini/inifile.h"

#include <QTemporaryDir>
#include <QtTest>

// Every slot shares one temporary folder and one database, opened once in initTestCase, so a
// storeText in one test overwrites the text the previous test left in Cfg.Data.
class TestSharedSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The members are destroyed in reverse order of declaration, so m_db is closed before m_new,
    // and both go before m_dir removes the folder that holds the database file.
    NewProgramDatabase m_new;
    db::Database m_db;

    // The UPDATE has no WHERE clause, so it overwrites Data in every Cfg row; storedText reads the
    // value back as a single scalar.
    void storeText(const QString& text)
    {
        db::Statement st(m_db, QStringLiteral("UPDATE Cfg SET Data = :pData"));
        st.bind(QStringLiteral("pData"), text);
        st.execute();
    }
    QString storedText() { return db::scalar(m_db, QStringLiteral("SELECT Data FROM Cfg")).toString(); }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        // The database is created inside m_dir, so every run starts from a new file that is
        // removed when the test object goes.
        m_new.open(m_db, path, "k");
    }

    // Sections come out in the order they were first written, and keys in their write order. A
    // blank line separates sections, and the text ends with a newline. Writing to "autonum" finds
    // the existing "AutoNum" section, which keeps its first spelling, while the key keeps the case
    // it was written with ("ENABLE").
    void textAsTheIniObjectWritesIt()
    {
        IniFile ini;
        ini.writeString(QStringLiteral("AutoNum"), QStringLiteral("Fmt"), QStringLiteral("[YY]-[N]"));
        ini.writeInteger(QStringLiteral("AutoNum"), QStringLiteral("NumCharCnt"), 4);
        ini.writeString(QStringLiteral("Lang"), QStringLiteral("Value"), QStringLiteral("en"));
        ini.writeString(QStringLiteral("autonum"), QStringLiteral("ENABLE"), QStringLiteral("1"));  // same section, any case
        QCOMPARE(ini.text(), QStringLiteral("[AutoNum]\nFmt=[YY]-[N]\nNumCharCnt=4\nENABLE=1\n\n[Lang]\nValue=en\n"));
    }

    void emptySettingsGiveEmptyText()
    {
        IniFile ini;
        // An object with nothing written gives no text at all, not even a newline, so an empty
        // Cfg.Data stays empty.
        QCOMPARE(ini.text(), QString());
        ini.setText(QString());
        QVERIFY(ini.sections().isEmpty());
        QCOMPARE(ini.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QCOMPARE(ini.readInteger(QStringLiteral("AutoNum"), QStringLiteral("NumCharCnt"), 4), 4);
    }

    // Each row is already in the form the writer produces (LF endings, one blank line between
    // sections, a final newline), so the round trip can compare the text exactly.
    void roundTripThroughTheDatabase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one section") << "[AutoNum]\nFmt=[YY]-[N]\n";
        QTest::newRow("cyrillic") << "[Print]\nTitle=Сервисный центр «Ёлка»\nАдрес=г. Москва, ул. Мира, 1\n\n[Lang]\nValue=ru\n";
        QTest::newRow("empty sections") << "[Empty]\n\n[Keys]\nA=1\n\n[AlsoEmpty]\n";
        QTest::newRow("empty values") << "[S]\nA=\nB=x\n";
        QTest::newRow("value with equals and semicolon") << "[Mail]\nSbj=a=b; c\n";
        QTest::newRow("comment") << "[S]\n;note\nA=1\n";
    }

    void roundTripThroughTheDatabase()
    {
        QFETCH(QString, text);
        IniFile written;
        written.setText(text);
        // This check must pass before the database is involved; otherwise a difference later could
        // come from the parser rather than from the storage.
        QCOMPARE(written.text(), text);  // nothing lost or reordered
        storeText(written.text());
        // The text, including Cyrillic, must come back from the database unchanged, character for
        // character.
        QCOMPARE(storedText(), text);
        IniFile read;
        read.setText(storedText());
        QCOMPARE(read.text(), text);
        QCOMPARE(read.sections(), written.sections());
    }

    void cyrillicValuesAndEmptySectionsSurvive()
    {
        IniFile ini;
        ini.writeString(QStringLiteral("Реквизиты"), QStringLiteral("Название"), QStringLiteral("ООО «Ремонт»"));
        // ini.text() already ends with "\n", so the added "\n" gives the blank line the writer
        // puts between sections. An empty section must survive both the parser and the database.
        ini.setText(ini.text() + QStringLiteral("\n[Пусто]\n"));
        storeText(ini.text());
        IniFile read;
        read.setText(storedText());
        // Both lookups use a different case from the stored names, so case-insensitive matching
        // must also work for Cyrillic letters.
        QCOMPARE(read.readString(QStringLiteral("реквизиты"), QStringLiteral("НАЗВАНИЕ")), QStringLiteral("ООО «Ремонт»"));
        QVERIFY(read.sectionExists(QStringLiteral("Пусто")));
        QVERIFY(read.keys(QStringLiteral("Пусто")).isEmpty());
    }

    void readingIsTolerant()
    {
        IniFile ini;
        // The input mixes CRLF, lone CR, runs of blank lines, and spaces around the section
        // header, the key and the value. All of these are trimmed or normalized on reading.
        ini.setText(QStringLiteral("\r\n  [A]  \r\n k = v \r\n\r\n\r\n[B]\rx=1\r"));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
        QCOMPARE(ini.readString(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("1"));
        // The tolerant input is written back in the canonical form: LF only, no padding, and one
        // blank line between sections.
        QCOMPARE(ini.text(), QStringLiteral("[A]\nk=v\n\n[B]\nx=1\n"));
    }

    void loadingReplacesTheWholeContent()
    {
        IniFile ini;
        ini.writeString(QStringLiteral("Old"), QStringLiteral("K"), QStringLiteral("1"));
        // setText discards what was written before, so loading never merges with a previous state.
        ini.setText(QStringLiteral("[New]\nK=2\n"));
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("New")});
    }

    void emptyDataGivesEmptySettings()
    {
        storeText(QString());
        IniFile ini;
        ini.writeString(QStringLiteral("Old"), QStringLiteral("K"), QStringLiteral("1"));
        // The empty Data from the database also clears the "Old" section that was written
        // beforehand, so reads fall back to their defaults.
        ini.setText(storedText());
        QVERIFY(ini.sections().isEmpty());
        QCOMPARE(ini.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt"), QStringLiteral("[YY]-[N]")),
                 QStringLiteral("[YY]-[N]"));
    }

    // The working copy reads the program-wide keys from the program settings and the
    // workplace's keys (the register's connection) from the workplace settings, each only there.
    void workingCopyReadsBothStores()
    {
        IniFile shared, local;
        shared.setText(QStringLiteral("[FR10]\nEnable=1\nMdl=2\nTaxSys=1\nRptItemsType=2\n"));
        local.setText(QStringLiteral("[FR10]\nEnable=0\nMdl=3\nPort=7\nCashier=Иванова\nTaxSys=5\n"));
        TCfgSettings cfg;
        // Load without a store argument reads the program-wide keys. The second Load takes only
        // the workplace keys from the local text, so neither load overwrites the other's keys.
        cfg.Load(shared);
        cfg.Load(local, TCfgStore::Local);
        // Enable, Mdl, Port and Cashier are taken from the local text (0, 3, 7), so the shared
        // Enable=1 and Mdl=2 are ignored. TaxSys comes from the shared text (1), so the local
        // TaxSys=5 is ignored.
        QCOMPARE(cfg.cbUseFR, false);
        QCOMPARE(cfg.lcbFRMdl, 3);
        QCOMPARE(cfg.seFRPort, 7);
        // Neither text has a speed key, so the value stays at its default of 0. In the same way,
        // lcbTaxTp below keeps 3.
        QCOMPARE(cfg.lcbFRPSpd, 0);
        QCOMPARE(cfg.edCashier, QStringLiteral("Иванова"));
        QCOMPARE(cfg.lcbTaxSys, 1);
        QCOMPARE(cfg.lcbTaxTp, 3);
        QCOMPARE(cfg.rgFRRprItemType, 2);

        IniFile sharedOut, localOut;
        // Storing splits the keys the same way. The local output holds only the FR10 workplace
        // keys, without TaxSys, and the shared output holds TaxSys but not Enable.
        cfg.Store(sharedOut);
        cfg.Store(localOut, TCfgStore::Local);
        QCOMPARE(localOut.sections(), QStringList{QStringLiteral("FR10")});
        QCOMPARE(localOut.readString(QStringLiteral("FR10"), QStringLiteral("Cashier"), QString()), QStringLiteral("Иванова"));
        QVERIFY(!localOut.valueExists(QStringLiteral("FR10"), QStringLiteral("TaxSys")));
        QCOMPARE(sharedOut.readInteger(QStringLiteral("FR10"), QStringLiteral("TaxSys"), -1), 1);
        QVERIFY(!sharedOut.valueExists(QStringLiteral("FR10"), QStringLiteral("Enable")));
    }

    // The goods selection's keys: their defaults, and a stored warehouse 0 meaning none.
    void goodsSelectionKeys()
    {
        const TCfgSettings defaults;
        QCOMPARE(defaults.cbNotUseTMCSelForm, false);
        // A null QVariant stands for "no default warehouse".
        QVERIFY(defaults.lcbDfltSth.isNull());
        QCOMPARE(defaults.edACurNm, QStringLiteral("USD"));
        QCOMPARE(defaults.cbQuerySumWhenLinkWrkTMC, false);

        IniFile shared;
        // The sections here follow each other without blank lines, which the reader accepts.
        shared.setText(QStringLiteral("[NotUseTMCSelForm]\nEnable=1\nDfltSth=3\n[AddCurrency]\nName=EUR\n"
                                      "[QuerySumWhenLinkWrkTMC]\nEnable=1\n"));
        TCfgSettings cfg;
        cfg.Load(shared);
        QCOMPARE(cfg.cbNotUseTMCSelForm, true);
        QCOMPARE(cfg.lcbDfltSth, QVariant(3));
        QCOMPARE(cfg.edACurNm, QStringLiteral("EUR"));
        QCOMPARE(cfg.cbQuerySumWhenLinkWrkTMC, true);

        // A null warehouse is written as 0, and a stored 0 is read back as null, so the null state
        // survives the round trip.
        cfg.lcbDfltSth = QVariant();
        IniFile out;
        cfg.Store(out);
        QCOMPARE(out.readInteger(QStringLiteral("NotUseTMCSelForm"), QStringLiteral("DfltSth"), -1), 0);
        shared.setText(QStringLiteral("[NotUseTMCSelForm]\nDfltSth=0\n"));
        cfg.Load(shared);
        QVERIFY(cfg.lcbDfltSth.isNull());
    }
};

QTEST_GUILESS_MAIN(TestSharedSettings)
#include "tst_sharedsettings.moc"
