// The data module's small services: query parameters, the stored list filters of a user,
// additional data and status dates of a repair, the parts of ";"-separated texts, the fiscal
// measure units and the removal of a repair's files.
#include "programfolder.h"

#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/frmsrunits.h"
#include "core/gunit.h"
#include "core/halt.h"
#include "core/schema.h"
#include "core/storedrows.h"
#include "core/valuehelpers.h"
#include "platform/damaged/datasetstreams.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests of TDM's small services; init and cleanup run around every test slot, so each slot starts
// with a new program folder and a new data module, and the rows and files one slot leaves behind
// do not reach the next.
class TestDMQueryHelpers : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> m_folder;
    // Built in init after the program folder, and reset first in cleanup, before the temporary
    // files and the folder go: the reverse of the order init builds them in.
    std::unique_ptr<TDM> m_dm;

    TDM& dm() { return *m_dm; }
    // Runs one SQL statement on the module's own connection and binds each map entry under its key
    // as the parameter name; with an empty map the statement runs with nothing bound. The tests
    // use it to plant rows that the methods under test then read.
    void exec(const QString& sql, const QVariantMap& params = {})
    {
        db::Statement statement(dm().DB, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            statement.bind(it.key(), it.value());
        statement.execute();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_dm = std::make_unique<TDM>();
        // ConnectDB runs before any test body, so every slot sees an open database with the
        // module's tables.
        m_dm->ConnectDB({}, false, false);
    }
    void cleanup()
    {
        m_dm.reset();
        // Removes the folder that holds TempFilePrefix together with everything in it, so that
        // temporary files left by one slot are gone before the next slot starts.
        QDir(QFileInfo(TempFilePrefix).absolutePath()).removeRecursively();
        m_folder.reset();
    }

    // PartStr counts parts from 1: a number beyond the last part, zero or a negative number gives
    // "", and so does an empty part between two ";". The last row shows that the cut falls between
    // characters, not bytes: in "ёж;ящик" each letter takes two UTF-8 bytes, and part 2 is still
    // "ящик".
    void partStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("part");
        QTest::newRow("second of three") << "a;bb;ccc" << 2 << "bb";
        QTest::newRow("third runs to the end") << "a;bb;ccc" << 3 << "ccc";
        QTest::newRow("beyond the last") << "a;bb;ccc" << 4 << "";
        QTest::newRow("zero") << "a;bb;ccc" << 0 << "";
        QTest::newRow("negative") << "a;bb;ccc" << -1 << "";
        QTest::newRow("one part") << "Привет" << 1 << "Привет";
        QTest::newRow("one part, second") << "Привет" << 2 << "";
        QTest::newRow("empty middle part") << "a;;c" << 2 << "";
        QTest::newRow("characters, not bytes") << "ёж;ящик" << 2 << "ящик";
    }
    void partStr()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, part);
        QCOMPARE(TDM::PartStr(text, n), part);
    }

    void additionalDataOfOneKindIsJoined()
    {
        // Two kinds are inserted, so the test can show that one kind's values are not mixed into
        // another's.
        exec(QStringLiteral("INSERT INTO ADt (ADtNm) VALUES ('Пароль')"));
        exec(QStringLiteral("INSERT INTO ADt (ADtNm) VALUES ('Цвет')"));
        const QVariant password = db::scalar(dm().DB, QStringLiteral("SELECT ADtID FROM ADt WHERE ADtNm = 'Пароль'"));
        const QVariant colour = db::scalar(dm().DB, QStringLiteral("SELECT ADtID FROM ADt WHERE ADtNm = 'Цвет'"));
        const QString insert = QStringLiteral("INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (:pDvc, :pADt, :pVle)");
        exec(insert, {{"pDvc", 5}, {"pADt", password}, {"pVle", "1234"}});
        exec(insert, {{"pDvc", 5}, {"pADt", password}, {"pVle", "abcd"}});
        exec(insert, {{"pDvc", 5}, {"pADt", colour}, {"pVle", "red"}});
        // Repair 6 has a value of the same kind, and it must not appear in repair 5's result.
        exec(insert, {{"pDvc", 6}, {"pADt", password}, {"pVle", "other repair"}});

        // Repair 5 has two values of this kind, and the result is them joined by ";". The row
        // order is not fixed, so either order is accepted.
        const QString both = dm().GetAData(5, QStringLiteral("Пароль"));
        QVERIFY2(both == QStringLiteral("1234;abcd") || both == QStringLiteral("abcd;1234"), qPrintable(both));
        QCOMPARE(dm().GetAData(5, QStringLiteral("Цвет")), QStringLiteral("red"));
        QCOMPARE(dm().GetAData(7, QStringLiteral("Пароль")), QString());
        QCOMPARE(dm().GetAData(5, QStringLiteral("Нет такого")), QString());
    }

    void statusDates()
    {
        const QString insert = QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pDvc, :pDt, :pSts)");
        const QDateTime first(QDate(2025, 3, 1), QTime(9, 0));
        const QDateTime second(QDate(2025, 3, 4), QTime(15, 30));
        // The rows go in out of date order, so the result cannot come from insertion order.
        exec(insert, {{"pDvc", 9}, {"pDt", second}, {"pSts", 4}});
        exec(insert, {{"pDvc", 9}, {"pDt", first}, {"pSts", 4}});
        exec(insert, {{"pDvc", 9}, {"pDt", first}, {"pSts", 1}});

        // Starting from 123 rather than Null shows that GetStsDate overwrites the value with Null
        // when repair 9 never had status 5.
        QVariant value = 123;
        dm().GetStsDate(9, 5, value, true);
        QVERIFY(IsNullValue(value));  // never had the status
        // With false the call gives the earliest date of status 4 (1 March, inserted second); with
        // true it gives the latest (4 March). The status 1 row at the same time as the first one
        // must not count.
        dm().GetStsDate(9, 4, value, false);
        QCOMPARE(NvlDateTime(value), first);
        dm().GetStsDate(9, 4, value, true);
        QCOMPARE(NvlDateTime(value), second);
    }

    void emptyStoredFiltersGiveAnEmptyTable()
    {
        // The row is changed behind the module's back, so tbUsr is refreshed before the load reads
        // it.
        exec(QStringLiteral("UPDATE Usr SET FltrCfg = NULL, FltrPnlHeight = 57, FltrOn = 1 WHERE UsrNm = 'Admin'"));
        dm().tbUsr.Refresh();
        bool on = false;
        int height = 0;
        // Height and on/off come from their own columns (57 and 1), apart from the Null blob. The
        // table is still open, empty and carries its Nm field.
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        QCOMPARE(height, 57);
        QVERIFY(on);
        QVERIFY(dm().bdsExtFltrCfg.Active());
        QVERIFY(dm().bdsExtFltrCfg.IsEmpty());
        QVERIFY(dm().bdsExtFltrCfg.FindField(QStringLiteral("Nm")));

        // A user who is not in Usr gets height 32, filters off and an empty table.
        dm().LoadUsrFltrCfg(QStringLiteral("Nobody"), on, height);
        QCOMPARE(height, 32);
        QVERIFY(!on);
        QVERIFY(dm().bdsExtFltrCfg.IsEmpty());
    }

    void storedFiltersRoundTrip()
    {
        bool on = false;
        int height = 0;
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        TMemDataSet& filters = dm().bdsExtFltrCfg;
        filters.AppendRecord({2, QStringLiteral("Готово давно"), QStringLiteral("[FltrOptions]\nSts=5\nStsDaysMin=14\n")});
        filters.AppendRecord({1, QStringLiteral("Мои"), QStringLiteral("[FltrOptions]\nMstr=1\n")});
        dm().SaveUsrFltrCfg(QStringLiteral("Admin"), true, 77);
        // The save must have posted; otherwise the later read would see the old row.
        QVERIFY(!dm().tbUsr.PostFailed());

        // Stored padded, behind our format marker.
        QByteArray stored = db::scalar(dm().DB, QStringLiteral("SELECT FltrCfg FROM Usr WHERE UsrNm = 'Admin'")).toByteArray();
        // The blob is padded to an even length. UnpadBlobStream strips the padding in place before
        // the marker is checked.
        QVERIFY(stored.size() % 2 == 0);
        UnpadBlobStream(stored);
        QVERIFY(stored.startsWith("VLBRKFLT"));

        // Closing the table and refreshing tbUsr makes the next load read the rows back from the
        // database instead of keeping the ones in memory.
        filters.Close();
        dm().tbUsr.Refresh();
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        QVERIFY(on);
        QCOMPARE(height, 77);
        QCOMPARE(filters.RecordCount(), 2);
        QCOMPARE(filters.FieldByName(QStringLiteral("N")).AsInteger(), 1);  // in the order of N
        QCOMPARE(filters.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("Мои"));
        filters.Next();
        QCOMPARE(filters.FieldByName(QStringLiteral("Cfg")).AsString(), QStringLiteral("[FltrOptions]\nSts=5\nStsDaysMin=14\n"));
    }

    void foreignFilterStreamGivesAnEmptyTable()
    {
        // These bytes are padded like a real blob but lack the marker. The load still succeeds and
        // gives an open, empty table.
        QByteArray garbage("not a filter stream at all");
        PadBlobStream(garbage);
        exec(QStringLiteral("UPDATE Usr SET FltrCfg = :pCfg WHERE UsrNm = 'Admin'"), {{"pCfg", garbage}});
        dm().tbUsr.Refresh();
        bool on = false;
        int height = 0;
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        QVERIFY(dm().bdsExtFltrCfg.Active());
        QVERIFY(dm().bdsExtFltrCfg.IsEmpty());
    }

    // Streams behind our marker that once crashed the login (a segfault, std::bad_alloc, minutes
    // and gigabytes): the user starts with an empty filter table instead.
    void damagedFilterStreamsGiveAnEmptyTable_data()
    {
        QTest::addColumn<QByteArray>("rows");
        // One data row per reproducer from damaged::reproducers, each named by its case name.
        for (const damaged::Case& c : damaged::reproducers())
            QTest::newRow(c.name) << c.stream;
    }

    void damagedFilterStreamsGiveAnEmptyTable()
    {
        QFETCH(QByteArray, rows);
        // The blob is built by hand: the marker, then a quint16 1 written through QDataStream,
        // then the damaged rows, padded as a stored blob is.
        QByteArray stored = QByteArrayLiteral("VLBRKFLT") + damaged::bytes([](QDataStream& s) { s << quint16(1); }) + rows;
        PadBlobStream(stored);
        exec(QStringLiteral("UPDATE Usr SET FltrCfg = :pCfg, FltrPnlHeight = 44 WHERE UsrNm = 'Admin'"), {{"pCfg", stored}});
        dm().tbUsr.Refresh();
        bool on = false;
        int height = 0;
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        // Height comes from its own column, so it survives a damaged stream. The empty table still
        // has its fields and still keeps the index on N that a good load gives.
        QCOMPARE(height, 44);
        QVERIFY(dm().bdsExtFltrCfg.Active());
        QVERIFY(dm().bdsExtFltrCfg.IsEmpty());
        QVERIFY(dm().bdsExtFltrCfg.FindField(QStringLiteral("Nm")));
        QCOMPARE(dm().bdsExtFltrCfg.IndexFieldNames(), QStringLiteral("N"));
    }

    // A stream in our own format whose rows hold other types than the list reads (N a text, Nm a
    // number, a field missing) is damaged too: the user starts without filters and is told once.
    void filterRowsOfOtherTypesAreDamaged_data()
    {
        // One type per column in the order N, Nm, Cfg. Only the row written with ftInteger,
        // ftString, ftString and a valid N counts as good.
        QTest::addColumn<QList<int>>("types");  // TFieldType of N, Nm, Cfg; ftUnknown: left out
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("as written") << QList<int>{ftInteger, ftString, ftString} << QVariantList{3, "Мои", ""} << false;
        QTest::newRow("N a text") << QList<int>{ftString, ftString, ftString} << QVariantList{"abc", "Мои", ""} << true;
        QTest::newRow("N a text of a number") << QList<int>{ftString, ftString, ftString} << QVariantList{"3", "Мои", ""} << true;
        QTest::newRow("Nm a number") << QList<int>{ftInteger, ftInteger, ftString} << QVariantList{3, 17, ""} << true;
        QTest::newRow("N missing") << QList<int>{ftUnknown, ftString, ftString} << QVariantList{"Мои", ""} << true;
        QTest::newRow("N empty") << QList<int>{ftInteger, ftString, ftString} << QVariantList{QVariant(), "Мои", ""} << true;
        // 1 << 40 = 1099511627776 does not fit in a 32-bit int. The next row's -(1 << 33) =
        // -8589934592 lies below -2147483648.
        QTest::newRow("N beyond int") << QList<int>{ftInteger, ftString, ftString} << QVariantList{qlonglong(1) << 40, "Мои", ""}
                                      << true;
        QTest::newRow("N below int") << QList<int>{ftInteger, ftString, ftString}
                                     << QVariantList{-(qlonglong(1) << 33), "Мои", ""} << true;
    }
    void filterRowsOfOtherTypesAreDamaged()
    {
        QFETCH(QList<int>, types);
        QFETCH(QVariantList, row);
        QFETCH(bool, damaged);
        // The rows are written the way a save writes them, but with the chosen field types. String
        // fields get size 100 and other fields size 0, and a column marked ftUnknown is not added
        // at all.
        TMemDataSet written(QStringLiteral("written"));
        const QStringList names{QStringLiteral("N"), QStringLiteral("Nm"), QStringLiteral("Cfg")};
        for (int i = 0; i < names.size(); ++i)
            if (types[i] != ftUnknown)
                written.AddField(names[i], TFieldType(types[i]), types[i] == ftString ? 100 : 0);
        written.CreateDataSet();
        written.AppendRecord(row);
        QByteArray stored = WrapStoredRows(QByteArrayLiteral("VLBRKFLT"), 1, written.SaveToBytes());
        PadBlobStream(stored);
        exec(QStringLiteral("UPDATE Usr SET FltrCfg = :pCfg WHERE UsrNm = 'Admin'"), {{"pCfg", stored}});
        dm().tbUsr.Refresh();
        // Counts the prompts shown while it is in scope: a damaged stream must raise exactly one,
        // a good stream none.
        ScopedPromptAnswerer answers;
        bool on = false;
        int height = 0;
        dm().LoadUsrFltrCfg(QStringLiteral("Admin"), on, height);
        TMemDataSet& filters = dm().bdsExtFltrCfg;
        QVERIFY(filters.Active());
        QCOMPARE(filters.IsEmpty(), damaged);
        QCOMPARE(answers.prompts().size(), damaged ? 1 : 0);
        // The list reads the rows it got without a conversion error.
        QCOMPARE(filters.FieldByName(QStringLiteral("N")).DataType(), ftInteger);
        // Only the good row leaves a record, and its N reads back as 3; after a damaged load the
        // table is empty, so the loop body does not run.
        for (int i = 0; i < filters.RecordCount(); ++i)
            QCOMPARE(NvlInt(filters.RowValue(i, filters.FieldByName(QStringLiteral("N")))), 3);
    }

    void fiscalMeasureUnits()
    {
        // The FRMsrUnits list has 24 entries, and bdsFRUnt holds one record for each.
        QCOMPARE(int(FRMsrUnits().size()), 24);
        QCOMPARE(dm().bdsFRUnt.RecordCount(), 24);
        QVERIFY(dm().bdsFRUnt.Locate(QStringLiteral("ID"), 255));
        QCOMPARE(dm().bdsFRUnt.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("иные единицы измерения"));

        // Three units: one with code 11, which the list has, one with Null and one with 99, which
        // the list lacks.
        exec(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES ('кг', 11)"));
        exec(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES ('шт', NULL)"));
        exec(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES ('xx', 99)"));
        dm().tbUnt.Refresh();
        // Looks up a unit's UntID by name. The name is bound as a parameter, so the Cyrillic text
        // passes through as UTF-8.
        auto key = [&](const char* name) {
            return db::scalar(dm().DB, QStringLiteral("SELECT UntID FROM Unt WHERE Nm = :pNm"),
                              {{"pNm", QString::fromUtf8(name)}});
        };
        int code = -1;
        QString name;
        // Returns true and fills the code and the name from the list. It returns false for a Null
        // code, for a code not in the list and for an UntID that does not exist (987654).
        QVERIFY(dm().GetFRUnt(key("кг"), code, name));
        QCOMPARE(code, 11);
        QCOMPARE(name, QStringLiteral("килограмм"));
        QVERIFY(!dm().GetFRUnt(key("шт"), code, name));  // no fiscal unit
        QVERIFY(!dm().GetFRUnt(key("xx"), code, name));  // a code the register does not know
        QVERIFY(!dm().GetFRUnt(987654, code, name));
    }

    void parametersPreparedAtCreation()
    {
        // A TDM of its own that is never connected, so the parameter values seen here are the ones
        // set at construction.
        TDM fresh;
        QCOMPARE(fresh.qrShopAvl.Params().ParamByName(QStringLiteral("[pShop]")).Value.toInt(), 255);
        QVERIFY(fresh.qrShopAvl.Params().ParamByName(QStringLiteral("pSthID")).IsNull());
        QCOMPARE(fresh.udsAvlTMC.Params.ParamByName(QStringLiteral("NEW_AvlID")).AsString(), QStringLiteral("-"));
        // Each of the three availability parameter sets starts with all six filter parameters
        // present and Null, and pIgnFlgs false.
        for (TParams* params : {&fresh.qrAvlTMC.Params(), &fresh.udsAvlTMC.Params, &fresh.qrShopAvl.Params()}) {
            for (const char* name : {"pFDt", "pLDt", "pTMCID", "pCmptb", "pUpID", "pTMCNm"})
                QVERIFY2(params->FindParam(QLatin1String(name)) && params->FindParam(QLatin1String(name))->IsNull(), name);
            QCOMPARE(params->ParamByName(QStringLiteral("pIgnFlgs")).Value.toBool(), false);
        }
        QVERIFY(!fresh.IgnFlgs);
        // SetIgnFlgs stores the flag and copies it into pIgnFlgs of qrAvlTMC, udsAvlTMC and
        // qrTMCMvLastPrices.
        fresh.SetIgnFlgs(true);
        QVERIFY(fresh.IgnFlgs);
        QCOMPARE(fresh.qrAvlTMC.Params().ParamByName(QStringLiteral("[pIgnFlgs]")).Value.toBool(), true);
        QCOMPARE(fresh.udsAvlTMC.Params.ParamByName(QStringLiteral("[pIgnFlgs]")).Value.toBool(), true);
        QCOMPARE(fresh.qrTMCMvLastPrices.Params().ParamByName(QStringLiteral("pIgnFlgs")).Value.toBool(), true);

        // After a close the availability parameters start over; IgnFlgs stays.
        fresh.qrShopAvl.Params().ParamByName(QStringLiteral("[pTMCNm]")).Value = QStringLiteral("abc");
        // PrepShopAvlParams clears the pTMCNm value set just before, while pIgnFlgs stays true, as
        // IgnFlgs is.
        fresh.PrepShopAvlParams();
        QVERIFY(fresh.qrShopAvl.Params().ParamByName(QStringLiteral("[pTMCNm]")).IsNull());
        QCOMPARE(fresh.qrShopAvl.Params().ParamByName(QStringLiteral("[pIgnFlgs]")).Value.toBool(), true);

        // pSubDiv and pMstr start as "%" in each of these three queries.
        for (TQuery* query : std::initializer_list<TQuery*>{&fresh.qrDvc, &fresh.qrTMCDocLst, &fresh.qrTMCDoc_Dvc}) {
            QCOMPARE(query->ParamByName(QStringLiteral("pSubDiv")).AsString(), QStringLiteral("%"));
            QCOMPARE(query->ParamByName(QStringLiteral("pMstr")).AsString(), QStringLiteral("%"));
        }
    }

    void statusTableKeptInDisplayOrder()
    {
        // Reverses the display order of statuses 1 to 9 (StsID 1 gets OrdN 9, StsID 9 gets 1), so
        // a table walked by ID would fail the check below.
        exec(QStringLiteral("UPDATE DvcSts SET OrdN = 10 - StsID WHERE StsID <= 9"));
        // Replaces the table's statement; the table was open before, so it must be open again
        // afterwards.
        dm().SetDvcStsStatement();
        QVERIFY(dm().tbDvcSts.Active());  // it was open: reopened
        dm().tbDvcSts.First();
        // Starts below the OrdN values set above; each record's OrdN must then be at least the one
        // before it.
        int previous = -1000;
        for (; !dm().tbDvcSts.Eof(); dm().tbDvcSts.Next()) {
            const int ordN = NvlInt(dm().tbDvcSts.FieldByName(QStringLiteral("OrdN")).Value());
            QVERIFY(ordN >= previous);
            previous = ordN;
        }
    }

    void deleteRepairFiles()
    {
        const QString folder = RprDir + QStringLiteral("42/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("sub")));
        // A hidden file and a read-only file are among them, and both must be removed too.
        for (const char* name : {"photo.jpg", ".hidden", "readonly.txt"}) {
            QFile f(folder + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile::setPermissions(folder + QStringLiteral("readonly.txt"), QFile::ReadOwner);
        // Starts as "stale" to show that DeleteDvcFiles clears the text rather than appending to
        // it.
        QString failures = QStringLiteral("stale");
        dm().DeleteDvcFiles(42, failures);
        QCOMPARE(failures, QString());
        // QDir::Hidden is needed in the count, otherwise ".hidden" would go unseen.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY(QFileInfo::exists(folder));  // a subfolder keeps it

        QVERIFY(QDir(folder).rmdir(QStringLiteral("sub")));
        // With the subfolder gone the folder is empty, and this call removes the folder itself.
        dm().DeleteDvcFiles(42, failures);
        QVERIFY(!QFileInfo::exists(folder));  // empty: removed
        // Repair 43 has no folder; the call leaves failures empty.
        dm().DeleteDvcFiles(43, failures);  // no folder: nothing to do
        QCOMPARE(failures, QString());
    }

    // The repair's folder a link to a folder elsewhere, or holding links: the links go, and
    // what they lead to stays untouched.
    void deleteRepairFilesFollowsNoLink()
    {
        // A folder outside RprDir, whose contents must survive every call below.
        QTemporaryDir outside;
        const QString outsideFile = outside.filePath(QStringLiteral("keep.txt"));
        for (const QString& path : {outsideFile, outside.filePath(QStringLiteral("photo.jpg"))}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir().mkpath(RprDir));
        const QString linked = RprDir + QStringLiteral("44");
        // Repair 44's folder is itself a symlink to the outside folder.
        QVERIFY(QFile::link(outside.path(), linked));
        QString failures = QStringLiteral("stale");
        dm().DeleteDvcFiles(44, failures);
        QCOMPARE(failures, QString());
        QVERIFY(QFileInfo::exists(outsideFile));
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("photo.jpg"))));
        // QFileInfo::exists follows the link, so it alone would pass if the target were gone.
        // isSymLink looks at the link itself.
        QVERIFY(!QFileInfo(linked).isSymLink());  // the link itself is gone
        QVERIFY(!QFileInfo::exists(linked));

        const QString folder = RprDir + QStringLiteral("45/");
        QVERIFY(QDir().mkpath(folder));
        // Repair 45's real folder holds one link to an outside file and one to the outside folder.
        QVERIFY(QFile::link(outsideFile, folder + QStringLiteral("file-link")));
        QVERIFY(QFile::link(outside.path(), folder + QStringLiteral("folder-link")));
        dm().DeleteDvcFiles(45, failures);
        QVERIFY(QFileInfo::exists(outsideFile));
        QVERIFY(!QFileInfo(folder + QStringLiteral("file-link")).isSymLink());
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("photo.jpg"))));
    }

    void undeletableFileIsListed()
    {
        // Even root cannot remove a file from an immutable folder.
        const QString folder = RprDir + QStringLiteral("7/");
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"a.jpg", "b.pdf"}) {
            QFile f(folder + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // chattr +i makes the folder immutable. Where chattr is missing or returns non-zero, the
        // test is skipped instead of failing.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
            QSKIP("chattr +i is not available here");
        QString failures;
        dm().DeleteDvcFiles(7, failures);
        // The flag comes off right after the call, before any check can fail, so cleanup can still
        // remove the folder.
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        // One native path per file that could not be deleted, joined by "\r\n" with nothing after
        // the last, so exactly two parts are expected.
        const QStringList listed = failures.split(QStringLiteral("\r\n"));
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed.contains(QDir::toNativeSeparators(folder + QStringLiteral("a.jpg"))));
        QVERIFY(listed.contains(QDir::toNativeSeparators(folder + QStringLiteral("b.pdf"))));
        QVERIFY(QFileInfo::exists(folder));
    }
};

// Creates the application object and runs every private slot of TestDMQueryHelpers.
QTEST_MAIN(TestDMQueryHelpers)
#include "tst_dmqueryhelpers.moc"
