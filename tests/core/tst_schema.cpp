// A new database: its structure against the table of columns it must have, its first rows,
// and the tool that creates the program folder's database.
#include "core/databasefile.h"
#include "core/passwordhash.h"
#include "core/schema.h"
#include "newdatabase.h"
#include "platform/db/catalogue.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every table and its columns: name, declared type, and flags (K key, A AutoNumber, R required).
// Types: I INTEGER, F REAL, T TEXT(255) (Text), M TEXT (Memo), B BLOB, D DATETIME, C CURRENCY, Y YESNO.
struct TableSpec {
    // The table's name as the database reports it; tables are compared after sorting without
    // regard to case.
    const char* table;
    // Space-separated name:type[:flags] specs in the table's column order, which columns()
    // compares as is. "DvcID:I:KA", for example, means an INTEGER key that is AutoNumber.
    const char* columns;
};

// Table order here does not matter, but column order within each string must match the order the
// database reports.
const TableSpec expectedTables[] = {
    {"Dvc", "DvcID:I:KA Dt:D N:T Clnt:I DvcTp:I:R Brnd:I:R DvcNm:T SN:T Cmpl:M DmgNm:M FDmgNm:M Nts:M PNts:M "
            "LSts:I:R Mstr:I SubDiv:I Wrnt:I WrntUnt:I WrntBgn:D WrntEnd:D WrntRpr:Y:R ChkDt:D WDsc:I TDsc:I "
            "DID:I Lbls:M _Dt:D _Usr:T"},
    {"Clnt", "ClntID:I:KA Nm:T Adr:T Tel:T Eml:T INN:T OGRN:T KPP:T Bnk:T BIK:T BnkAcc:T ClntBnkAcc:T "
             "WDsc:I TDsc:I BLst:Y:R Nts:T"},
    {"DvcSts", "StsID:I:KR StsNm:T:R OrdN:I Img:B NtfEnbl:Y:R NtfToEmlTmpl:T NtfSbjTmpl:T NtfTmpl:M"},
    {"DvcStsHst", "DvcStsID:I:KA Dvc:I:R Dt:D:R Sts:I:R _Dt:D _Usr:T"},
    {"Wrk", "WrkID:I:KA UpID:I:R IsFld:I:R WrkNm:T WrkPrc:F WrkNts:T"},
    {"DvcWrk", "DvcWrkID:I:KA Dvc:I:R Wrk:I:R Prc:C Qnt:F Dsc:I Prfm:I Flgs:I Dt:D _Dt:D _Usr:T"},
    {"Lbl", "LblID:I:KA Nm:T Img:B"},
    {"DvcLbl", "DvcLbl:I:KA Dvc:I Lbl:I _Dt:D _Usr:T"},
    {"ADt", "ADtID:I:KA ADtNm:T DfltVal:T"},
    {"DvcADt", "DvcADtID:I:KA Dvc:I ADt:I Vle:T _Dt:D _Usr:T"},
    {"ADtVal", "ADtValID:I:KA ADt:I Vle:T"},
    {"NumCntr", "Tbl:T:R Cntr:I:R"},
    {"Ord", "OrdID:I:KA Dt:D N:T Nts:M"},
    {"DvcOrd", "ID:I:KA Ord:I Dvc:I"},
    {"Ntf", "NtfID:I:KA Dvc:I Dt:D SndrNm:T Sndr:T Recv:T Sbj:T Msg:M Sts:I StsDt:D Nts:T"},
    {"TMC", "TMCID:I:KA UpID:I:R IsFld:I:R TMCArt:T TMCNm:T Dsc:T Foto:B Shop:Y:R Unt:I Cmptb:I"},
    {"Sth", "SthID:I:KA SthNm:T"},
    {"Unt", "UntID:I:KA Nm:T Code:T FRUntID:I"},
    {"Cmptb", "CmptbID:I:KA CmptbNm:T"},
    {"ShopDoc", "ShopDocID:I:KA Dt:D N:T"},
    {"TMCDoc", "TMCDocID:I:KA Dt:D N:T Nts:M CurRate:F SthI:I SthO:I Dvc:I ShopDoc:I Clnt:I _Dt:D _Usr:T"},
    {"TMCMv", "TMCMvID:I:KA TMCDoc:I:R TMC:I:R Qnt:F PrcIn:C CurPrcIn:C PrcOut:C Dsc:F Wrnt:I WrntUnt:I "
              "Flgs:I DvcWrk:I Nts:T _Dt:D _Usr:T"},
    {"Csh", "CshID:I:KA Dt:D Amt:C DestPay:I Nts:T Dvc:I TMCDoc:I ShopDoc:I Clnt:I _Dt:D _Usr:T"},
    {"DestPay", "DestPayID:I:KA DestPayNm:T"},
    {"Brnd", "BrndID:I:KA BrndNm:T"},
    {"DvcTp", "DvcTpID:I:KA DvcTpNm:T"},
    {"Dmg", "DmgID:I:KA DmgNm:T"},
    {"Cmpl", "CmplID:I:KA CmplNm:T"},
    {"Nts", "NtsID:I:KA NtsNm:T"},
    {"WrntUnt", "WrntUntID:I:KA WrntUntNm:T"},
    {"SNBLst", "SNBLstID:I:KA SN:T Nts:T"},
    {"MdlDoc", "MdlDocID:I:KA Brnd:I MdlNm:T"},
    {"SubDiv", "SubDivID:I:KA Nm:T Adr:T Tel:T Eml:T INN:T OGRN:T KPP:T BIK:T Bnk:T BnkAcc:T ClntBnkAcc:T"},
    {"Usr", "UsrID:I:KA UsrNm:T:R UsrPwd:T Enabled:Y:R SubDiv:I UsrPrm:M FltrCfg:B FltrPnlHeight:I "
            "FltrOn:Y:R DfltDestPay:B"},
    {"UsrSthPrm", "Sth:I Usr:I Prm:T"},
    {"Cfg", "Data:M DocCntr:I"},
    {"DBInfo", "DBVer:T ROChk:I DBID:T UChk:B UChkDt:D"},
};

// Maps a spec's type letter to the declared type the schema must use. An unknown letter gives "?",
// which no column declares, so a mistyped spec fails columns().
QString typeName(QChar code)
{
    switch (code.toLatin1()) {
    case 'I':
        return QStringLiteral("INTEGER");
    case 'F':
        return QStringLiteral("REAL");
    case 'T':
        return QStringLiteral("TEXT(255)");
    case 'M':
        return QStringLiteral("TEXT");
    case 'B':
        return QStringLiteral("BLOB");
    case 'D':
        return QStringLiteral("DATETIME");
    case 'C':
        return QStringLiteral("CURRENCY");
    case 'Y':
        return QStringLiteral("YESNO");
    }
    return QStringLiteral("?");
}

// Returns each row as cells joined by "|". NULL prints as "<null>", so an empty string stays
// distinguishable: Cfg's empty Data shows as "|1".
QStringList rows(db::Database& database, const QString& sql)
{
    QStringList out;
    db::Statement st(database, sql);
    while (st.step()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class TestSchema : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    const QByteArray m_key = "test key";
    NewProgramDatabase m_new;  // on the test server: the database there
    db::Database m_db;

    // Tests of the file itself (its pages, journal, encryption, creation, the tool) skip when the
    // suite runs against the test server.
    static bool onServer() { return testserver::Active(); }

private slots:
    // One database serves the whole class, and slots run in declaration order. firstRows therefore
    // still finds the data tables empty, while the tests after it add rows that persist.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        m_new.open(m_db, m_path, m_key);
    }

    void cleanupTestCase() { m_db.close(); }

    void integrityCheck()
    {
        if (onServer())
            QSKIP("the file's own check of its pages");
        // integrity_check returns the single row "ok". foreign_key_check returns no rows when
        // nothing is violated, so scalar gives an invalid QVariant.
        QCOMPARE(db::scalar(m_db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db::scalar(m_db, QStringLiteral("PRAGMA foreign_key_check")), QVariant());
    }

    void newDatabaseUsesTheWriteAheadLog()
    {
        if (onServer())
            QSKIP("the file's journal");
        QCOMPARE(m_db.journalMode(), QStringLiteral("wal"));
    }

    void fileIsEncrypted()
    {
        if (onServer())
            QSKIP("the file's encryption");
        // The file must refuse to open without a key, and a wrong key must throw rather than open
        // a database that reads as garbage.
        QCOMPARE(db::probeWithoutKey(m_path).outcome, db::KeylessProbe::Refused);
        db::Database wrong;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, wrong.open(m_path, "another key"));
    }

    void everyTableOfTheDesign()
    {
        QStringList expected;
        for (const TableSpec& t : expectedTables)
            expected << QLatin1String(t.table);
        // Both lists are sorted case-insensitively, so only the set of names is compared.
        QStringList actual = db::TableNames(m_db);
        expected.sort(Qt::CaseInsensitive);
        actual.sort(Qt::CaseInsensitive);
        QCOMPARE(actual, expected);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        for (const TableSpec& t : expectedTables)
            QTest::newRow(t.table) << QString::fromLatin1(t.table) << QString::fromLatin1(t.columns);
    }

    void columns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // The file's own text of the table (the server's keys and collation: autoNumberKeysAreNeverReused,
        // textComparesIgnoringCase).
        const QString createSql =
            onServer() ? QString()
                       : db::scalar(m_db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :pNm"),
                                    {{QStringLiteral("pNm"), table}})
                             .toString();
        QStringList expected, actual;
        for (const QString& spec : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList p = spec.split(QLatin1Char(':'));
            const QString flags = p.value(2);
            // Builds the same "name TYPE[ key][ required]" form as the actual side. "StsID:I:KR",
            // for example, becomes "StsID INTEGER key required"; the A flag is checked against the
            // CREATE text instead.
            expected << QStringLiteral("%1 %2%3%4")
                            .arg(p[0], typeName(p[1].at(0)),
                                 flags.contains(QLatin1Char('K')) ? QStringLiteral(" key") : QString(),
                                 flags.contains(QLatin1Char('R')) ? QStringLiteral(" required") : QString());
            // AutoNumber keys are never reused.
            if (flags.contains(QLatin1Char('A')) && !onServer())
                QVERIFY2(
                    createSql.contains(QRegularExpression(QStringLiteral("\\b%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(p[0]))),
                    qPrintable(p[0]));
            // Text compares ignoring case, in every alphabet; a Text column takes 255 characters.
            if ((p[1] == QLatin1String("T") || p[1] == QLatin1String("M")) && !onServer())
                QVERIFY2(createSql.contains(QRegularExpression(QStringLiteral("\\b%1 %2 COLLATE UNOCASE\\b")
                                                                   .arg(p[0], QRegularExpression::escape(typeName(p[1].at(0)))))),
                         qPrintable(p[0]));
        }
        // A nonzero keyPosition means the column is part of the primary key, and notNull means
        // required. Their order follows the table's definition.
        for (const db::TableColumn& c : m_db.tableColumns(table))
            actual << QStringLiteral("%1 %2%3%4")
                          .arg(c.name, c.declType, c.keyPosition ? QStringLiteral(" key") : QString(),
                               c.notNull ? QStringLiteral(" required") : QString());
        QCOMPARE(actual, expected);
    }

    void everyReferenceIsIndexed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Columns holding another table's key, then the columns that lists search and sort by;
        // each must lead an index so lookups need no full scan.
        const QStringList refs = {"Dvc.Clnt", "Dvc.DvcTp", "Dvc.Brnd", "Dvc.LSts", "Dvc.Mstr", "Dvc.SubDiv", "Dvc.WrntUnt",
                                  "Dvc.DID", "DvcStsHst.Dvc", "DvcStsHst.Sts", "DvcWrk.Dvc", "DvcWrk.Wrk", "DvcWrk.Prfm",
                                  "DvcLbl.Dvc", "DvcLbl.Lbl", "DvcADt.Dvc", "DvcADt.ADt", "ADtVal.ADt", "DvcOrd.Ord",
                                  "DvcOrd.Dvc", "Ntf.Dvc", "TMC.Unt", "TMC.Cmptb", "TMC.UpID", "Wrk.UpID", "TMCDoc.SthI",
                                  "TMCDoc.SthO", "TMCDoc.Dvc", "TMCDoc.ShopDoc", "TMCDoc.Clnt", "TMCMv.TMCDoc", "TMCMv.TMC",
                                  "TMCMv.WrntUnt", "TMCMv.DvcWrk", "Csh.DestPay", "Csh.Dvc", "Csh.TMCDoc", "Csh.ShopDoc",
                                  "Csh.Clnt", "MdlDoc.Brnd", "Usr.SubDiv", "UsrSthPrm.Sth", "UsrSthPrm.Usr",
                                  // what the lists search and sort by
                                  "Dvc.Dt", "Dvc.N", "Dvc.SN", "Clnt.Nm", "Clnt.Tel", "TMC.TMCNm", "TMC.TMCArt", "TMCDoc.Dt",
                                  "Csh.Dt", "SNBLst.SN", "Usr.UsrNm"};
        for (const QString& r : refs)
            QTest::newRow(qPrintable(r)) << r.section(QLatin1Char('.'), 0, 0) << r.section(QLatin1Char('.'), 1, 1);
    }

    void everyReferenceIsIndexed()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // The column leads some index of its table.
        QVERIFY2(db::IndexLeadingColumns(m_db, table).contains(column), qPrintable(table + QLatin1Char('.') + column));
    }

    void firstRows()
    {
        QCOMPARE(rows(m_db, QStringLiteral("SELECT DBVer, ROChk FROM DBInfo")), QStringList{"20251201|0"});
        // DBID must be a lowercase 8-4-4-4-12 hex identifier; eachDatabaseGetsItsOwnId checks that
        // it differs between files.
        const QString dbid = db::scalar(m_db, QStringLiteral("SELECT DBID FROM DBInfo")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(dbid)
                    .hasMatch());
        // Cfg's Data is an empty string, not NULL, and DocCntr starts at 1.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT Data, DocCntr FROM Cfg")), QStringList{"|1"});
        // The nine statuses are seeded with StsID equal to their order number and notifications
        // off.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT StsID, StsNm, OrdN, NtfEnbl FROM DvcSts ORDER BY StsID")),
                 (QStringList{"1|Принят|1|0", "2|На согласовании|2|0", "3|Ожидание запчастей|3|0", "4|В ремонте|4|0",
                              "5|Готово|5|0", "6|Выданные|6|0", "7|Без ремонта|7|0", "8|Заявка|8|0", "9|Сделано на месте|9|0"}));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT WrntUntID, WrntUntNm FROM WrntUnt ORDER BY 1")),
                 (QStringList{"1|дней", "2|мес."}));
        // The only user, Admin, starts enabled, in branch 1, with this exact rights value and the
        // filter off.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT UsrNm, Enabled, SubDiv, UsrPrm, FltrOn FROM Usr")),
                 QStringList{"Admin|1|1|FFFFB9C47F88|0"});
        QCOMPARE(rows(m_db, QStringLiteral("SELECT count(*) FROM SubDiv")), QStringList{"1"});
        QCOMPARE(rows(m_db, QStringLiteral("SELECT count(*) FROM Sth")), QStringList{"1"});
        // Relies on running before the tests that insert Brnd, Clnt and UsrSthPrm rows into the
        // shared database.
        for (const char* empty : {"Dvc", "Clnt", "TMC", "TMCDoc", "TMCMv", "Csh", "UsrSthPrm", "Lbl", "DestPay"})
            QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(empty))).toInt(), 0);
    }

    void adminPasswordIsEmptyAndHashed()
    {
        const QString stored = db::scalar(m_db, QStringLiteral("SELECT UsrPwd FROM Usr WHERE UsrNm = 'Admin'")).toString();
        // Only the hash scheme's prefix is pinned. Verification must accept the empty password and
        // reject a plausible guess.
        QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$120000$")));
        QVERIFY(VerifyPassword(QString(), stored));
        QVERIFY(!VerifyPassword(QStringLiteral("admin"), stored));
    }

    void eachDatabaseGetsItsOwnId()
    {
        NewProgramDatabase other;
        db::Database second;
        // A second file in the same folder with the same key must still get a different DBID, so
        // the id is made per creation.
        other.open(second, m_dir.filePath(QStringLiteral("other.mdb")), m_key);
        QVERIFY(db::scalar(second, QStringLiteral("SELECT DBID FROM DBInfo")) !=
                db::scalar(m_db, QStringLiteral("SELECT DBID FROM DBInfo")));
    }

    void createRefusesAnExistingFile()
    {
        if (onServer())
            QSKIP("the file's creation");
        // Snapshots the file's bytes, so the refusal can be shown to leave the file untouched as
        // well as to throw.
        const QByteArray before = [&] {
            QFile f(m_path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, CreateDatabase(m_path, m_key));
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void cfgAndDbInfoHoldExactlyOneRow_data()
    {
        QTest::addColumn<QString>("sql");
        // Each statement would leave Cfg or DBInfo with zero or two rows, and each must throw.
        // Since rows run in turn on the shared database, the counts are rechecked after every one.
        QTest::newRow("second Cfg row") << "INSERT INTO Cfg (Data, DocCntr) VALUES ('', 5)";
        QTest::newRow("delete Cfg row") << "DELETE FROM Cfg";
        QTest::newRow("second DBInfo row") << "INSERT INTO DBInfo (DBVer) VALUES ('20251201')";
        QTest::newRow("delete DBInfo row") << "DELETE FROM DBInfo";
    }

    void cfgAndDbInfoHoldExactlyOneRow()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db.exec(sql));
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Cfg")).toInt(), 1);
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM DBInfo")).toInt(), 1);
    }

    void autoNumberKeysAreNeverReused()
    {
        // Say B gets key 7. Deleting it and inserting C must give 8; without AUTOINCREMENT, SQLite
        // would hand out 7 again.
        m_db.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('A')"));
        m_db.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('B')"));
        const qint64 last = m_db.lastInsertId();
        m_db.exec(QStringLiteral("DELETE FROM Brnd WHERE BrndID = %1").arg(last));
        m_db.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('C')"));
        QCOMPARE(m_db.lastInsertId(), last + 1);
    }

    // A key its counter gives (a repair's, a sale's, a money row's: their numbers) is given also
    // under a trigger that runs before the insert (one a later release may add): the next number,
    // and the counter goes with it.
    void numberedKeysAreGivenUnderATriggerBeforeTheInsert_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::newRow("repairs") << QStringLiteral("Dvc") << QStringLiteral("(DvcTp, Brnd, LSts, WrntRpr) VALUES (1, 1, 1, 0)");
        QTest::newRow("shop sales") << QStringLiteral("ShopDoc") << QStringLiteral("(Dt) VALUES ('2026-01-01 10:00:00')");
        QTest::newRow("money rows") << QStringLiteral("Csh") << QStringLiteral("(Dt, Amt) VALUES ('2026-01-01 10:00:00', 5)");
    }
    void numberedKeysAreGivenUnderATriggerBeforeTheInsert()
    {
        QFETCH(QString, table);
        QFETCH(QString, row);
        db::Transaction transaction(m_db);  // rolled back: the next tests find the database as made
        // The trigger changes nothing (WHERE 0 = 1); it only has to exist before the insert. For
        // example, with Cntr at 12 the new row must get key 13, and Cntr must become 13.
        m_db.exec(QStringLiteral("CREATE TRIGGER trTestBefore BEFORE INSERT ON %1 BEGIN UPDATE DBInfo SET ROChk = ROChk "
                                 "WHERE 0 = 1; END")
                      .arg(table));
        // NumCntr holds one counter row per numbered table, keyed by the table's name.
        const QString counter = QStringLiteral("SELECT Cntr FROM NumCntr WHERE Tbl = '%1'").arg(table);
        const qint64 before = db::scalar(m_db, counter).toLongLong();
        m_db.exec(QStringLiteral("INSERT INTO %1 %2").arg(table, row));
        QCOMPARE(m_db.lastInsertId(), before + 1);
        QCOMPARE(db::scalar(m_db, counter).toLongLong(), before + 1);
    }

    void requiredColumnsRefuseNull()
    {
        // Usr is given no FltrOn and DvcStsHst no Dt, both required, so each insert must fail on
        // the missing value.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db.exec(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled) VALUES ('x', 1)")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db.exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Sts) VALUES (1, 1)")));
    }

    void textComparesIgnoringCase()
    {
        // Both other spellings differ only in Cyrillic case, which the UNOCASE collation must
        // fold.
        m_db.exec(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Иванов Пётр', 0)"));
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt WHERE Nm = 'иванов пётр'")).toInt(), 1);
        QCOMPARE(db::scalar(m_db, QStringLiteral("SELECT count(*) FROM Clnt WHERE Nm = 'ИВАНОВ ПЁТР'")).toInt(), 1);
    }

    void oneRightsRowPerUserAndWarehouse()
    {
        // The first row stays in the shared database. A second row for the same warehouse and user
        // must be refused even with different rights.
        m_db.exec(QStringLiteral("INSERT INTO UsrSthPrm (Sth, Usr, Prm) VALUES (1, 1, '07')"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 m_db.exec(QStringLiteral("INSERT INTO UsrSthPrm (Sth, Usr, Prm) VALUES (1, 1, '01')")));
    }

    void splitKeepsTriggerBodiesWhole()
    {
        // Semicolons inside trigger bodies must not split statements. Every piece ends with ";",
        // and each trigger ends with its own "END;".
        const QStringList statements = db::splitStatements(SchemaSql());
        QVERIFY(statements.size() > 40);
        for (const QString& s : statements) {
            QVERIFY2(s.endsWith(QLatin1Char(';')), qPrintable(s));
            if (s.startsWith(QLatin1String("CREATE TRIGGER")))
                QVERIFY(s.endsWith(QLatin1String("END;")));
        }
    }

    void newDbToolCreatesOnceWithTheFoldersKey()
    {
        if (onServer())
            QSKIP("the tool on a file (on a server: tst_serverdatabase)");
        QTemporaryDir folder;
        {
            // The folder's configuration names its own password source, which the tool must use
            // instead of the built-in one.
            QFile cfg(QDir(folder.path()).filePath(QStringLiteral("vlbrk.cfg")));
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write("[DB]\nPwdSrc=Folder-own-Src1\n");
        }
        QProcess tool;
        tool.start(QStringLiteral(VLBRK_NEWDB_PATH), {folder.path()});
        // Waits up to a minute for the tool to finish.
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        // It says where the database is.
        QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed(),
                 QFileInfo(DatabaseFilePath(folder.path())).absoluteFilePath());
        // Nothing but the database is left behind: no session roster of the tool's connection.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{"vlbrk.cfg", "vlbrk.mdb"}));
        db::Database created;
        // Opening through the folder reads the same configuration, so it uses the folder's key.
        OpenProgramDatabase(created, folder.path());
        QCOMPARE(db::scalar(created, QStringLiteral("SELECT DBVer FROM DBInfo")).toString(), QStringLiteral("20251201"));
        created.close();
        // the folder's key, not the built-in one
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError,
            created.open(DatabaseFilePath(folder.path()), DatabasePassword(QString::fromLatin1(BuiltInPasswordSource)).toUtf8()));

        // A second run on the same folder must fail with exit code 1 and say the database already
        // exists, rather than replace it.
        tool.start(QStringLiteral(VLBRK_NEWDB_PATH), {folder.path()});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().contains("already exists"));
    }

    // The first branch and warehouse are named in the language of the session that made the database.
    void newDbToolNamesTheFirstRowsInTheSessionsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Russian") << "ru_RU.UTF-8" << QStringList{"Мастерская", "Основной склад"};
        QTest::newRow("English") << "en_GB.UTF-8" << QStringList{"Workshop", "Main warehouse"};
    }
    void newDbToolNamesTheFirstRowsInTheSessionsLanguage()
    {
        if (onServer())
            QSKIP("the tool on a file (on a server: tst_serverdatabase)");
        QFETCH(QString, locale);
        QFETCH(QStringList, names);
        QTemporaryDir folder;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All four locale variables are set, so the tool sees the same language whichever one it
        // reads.
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.insert(QLatin1String(name), locale);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VLBRK_NEWDB_PATH), {folder.path()});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        db::Database created;
        OpenProgramDatabase(created, folder.path());
        // The first branch's name and the first warehouse's name, in that order.
        QCOMPARE(QStringList({db::scalar(created, QStringLiteral("SELECT Nm FROM SubDiv")).toString(),
                              db::scalar(created, QStringLiteral("SELECT SthNm FROM Sth")).toString()}),
                 names);
        created.close();
    }

    void newDbToolRefusesAMissingFolder()
    {
        if (onServer())
            QSKIP("the tool on a file (on a server: tst_serverdatabase)");
        QProcess tool;
        // A nested path that does not exist must give exit code 1 and some message on standard
        // error.
        tool.start(QStringLiteral(VLBRK_NEWDB_PATH), {m_dir.filePath(QStringLiteral("no/such/folder"))});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(!tool.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
