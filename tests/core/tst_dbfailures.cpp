// The engine's failures in the user's words: each failure the engine reports has its kind
// (busy, full, read-only, out of reach, damaged, refused), a failed write says why by its kind
// in the session's language with what to do, and never shows the engine's own text or the
// program's internal names, which go to the program's log instead. A failure that passes
// keeps the row as typed for another try.
#include "repairfixture.h"

#include "core/translation.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

namespace {
// What the program logs while it lives: "category: message" lines.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            s_lines << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + message;
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The database's room is what it holds now: rows are added until one does not fit, whose
// failure is raised.
void fillUntilFull(db::Database& database)
{
    const QVariant pages = db::scalar(database, QStringLiteral("PRAGMA page_count"));
    database.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.toInt()));
    for (int i = 0;; ++i) {
        db::Statement insert(database, QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES (:pNm, 0)"));
        insert.bind(QStringLiteral("pNm"), QStringLiteral("Заполнитель %1 ").arg(i) + QString(200, QLatin1Char('x')));
        insert.execute();
    }
}

// A failure of the engine of a kind, made for real on the program's database through a
// connection of its own.
TDbErrorKind kindOf(const std::function<void()>& failing)
{
    try {
        failing();
    } catch (const EDatabaseError& e) {
        return e.kind();
    }
    return TDbErrorKind::Program;  // nothing failed
}

// Writes refused (on) or taken again (off) on this connection: the file's engine answers only
// reads, the server's sessions are read-only.
void setReadOnly(db::Database& database, bool on)
{
    if (testserver::Active())
        database.exec(QStringLiteral("SET default_transaction_read_only = %1").arg(on ? u"on" : u"off"));
    else
        database.exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 1 : 0));
}

const char* const EngineWords[] = {"database is locked", "database or disk is full", "attempt to write a readonly database",
                                   "database table is locked"};
}  // namespace

class TestDbFailures : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ResetInterfaceLanguage(); }

    // The engine's own result codes, each raised for real, and the extended codes of a kind.
    void engineFailuresHaveTheirKinds_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("kind");
        QTest::newRow("another copy holds the file") << "busy" << int(TDbErrorKind::Busy);
        // A file's room and its bytes are the file's own; a server has neither to fill or spoil.
        if (!testserver::Active()) {
            QTest::newRow("no room left") << "full" << int(TDbErrorKind::Full);
            QTest::newRow("not a database") << "damaged" << int(TDbErrorKind::Damaged);
        }
        QTest::newRow("read-only") << "read-only" << int(TDbErrorKind::ReadOnly);
        QTest::newRow("no such file") << "missing" << int(TDbErrorKind::CantOpen);
        QTest::newRow("a key twice") << "constraint" << int(TDbErrorKind::Refused);
    }
    void engineFailuresHaveTheirKinds()
    {
        QFETCH(QString, failure);
        QFETCH(int, kind);
        TestProgramFolder folder;
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        const auto failing = [&] {
            if (failure == QLatin1String("busy")) {
                db::Database other;
                OpenProgramDatabase(other, AppDir);
                other.exec(QStringLiteral("BEGIN IMMEDIATE"));
                database.setLockTimeout(50);
                database.exec(QStringLiteral("UPDATE Cfg SET DocCntr = 5"));
            } else if (failure == QLatin1String("full")) {
                fillUntilFull(database);
            } else if (failure == QLatin1String("read-only")) {
                setReadOnly(database, true);
                database.exec(QStringLiteral("UPDATE Cfg SET DocCntr = 5"));
            } else if (failure == QLatin1String("missing")) {
                db::Database missing;
                if (testserver::Active()) {
                    db::ConnectParams params = folder.server->Params();
                    params.database += QStringLiteral("_gone");
                    missing.connect(params);
                } else {
                    missing.open(QDir(AppDir).filePath(QStringLiteral("gone/vlbrk.mdb")), DatabaseKey(AppDir));
                }
            } else if (failure == QLatin1String("damaged")) {
                const QString path = QDir(AppDir).filePath(QStringLiteral("damaged.mdb"));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(8192, '\x5a'));
                file.close();
                db::Database damaged;
                damaged.open(path, DatabaseKey(AppDir));
            } else {
                database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpID, DvcTpNm) VALUES (1, 'a')"));
                database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpID, DvcTpNm) VALUES (1, 'b')"));
            }
        };
        QCOMPARE(int(kindOf(failing)), kind);
    }

    void extendedCodesKeepTheirKind()
    {
        QCOMPARE(db::EngineErrorKind(SQLITE_IOERR_WRITE), TDbErrorKind::IoError);
        QCOMPARE(db::EngineErrorKind(SQLITE_IOERR_FSYNC), TDbErrorKind::IoError);
        QCOMPARE(db::EngineErrorKind(SQLITE_BUSY_SNAPSHOT), TDbErrorKind::Busy);
        QCOMPARE(db::EngineErrorKind(SQLITE_READONLY_DBMOVED), TDbErrorKind::ReadOnly);
        QCOMPARE(db::EngineErrorKind(SQLITE_CANTOPEN_ISDIR), TDbErrorKind::CantOpen);
        QCOMPARE(db::EngineErrorKind(SQLITE_CORRUPT_VTAB), TDbErrorKind::Damaged);
        QCOMPARE(db::EngineErrorKind(SQLITE_CONSTRAINT_UNIQUE), TDbErrorKind::Refused);
        QCOMPARE(db::EngineErrorKind(SQLITE_NOMEM), TDbErrorKind::Other);
        QCOMPARE(db::EngineErrorKind(0), TDbErrorKind::Program);
    }

    // A client written through the data module while the file can't take it: one report, the
    // failure in the user's words after "Не удалось сохранить изменения.", no table's or
    // dataset's name and no engine's words on screen, those in the log; the row stays as typed.
    void failedWriteSaysWhyInTheUsersWords_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("words");
        QTest::newRow("busy") << "busy" << frm_dm::rs901.text();
        if (!testserver::Active())
            QTest::newRow("disk full") << "full" << dberror::rs001.text();
        QTest::newRow("read-only") << "read-only" << dberror::rs002.text();
    }
    void failedWriteSaysWhyInTheUsersWords()
    {
        QFETCH(QString, failure);
        QFETCH(QString, words);
        RepairFixture f;
        TDataSet& clients = f.dm->tbClnt;
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        if (failure == QLatin1String("busy")) {
            f.dm->DB.setLockTimeout(100);
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        } else if (failure == QLatin1String("full")) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, fillUntilFull(f.dm->DB));
        } else {
            setReadOnly(f.dm->DB, true);
        }
        const QString name = QStringLiteral("Новиков ") + QString(200, QLatin1Char('x'));
        const LogCapture log;
        f.prompts.clear();
        clients.Append();
        clients.FieldByName(QStringLiteral("Nm")).SetValue(name);
        try {
            clients.Post();
        } catch (const EAbort&) {
            // a write its rules needed failed: told the same way
        }
        QVERIFY(clients.PostFailed());
        QCOMPARE(f.promptTexts(), QStringList{frm_dm::rs046.text() + QLatin1Char('\r') + words});
        QCOMPARE(f.prompts.first().type, mtWarning);
        for (const QString& internal : {clients.Name, QStringLiteral("tbClnt"), QStringLiteral("Clnt")})
            QVERIFY2(!f.prompts.first().text.contains(internal), qPrintable(internal));
        for (const char* engine : EngineWords)
            QVERIFY(!f.prompts.first().text.contains(QLatin1String(engine)));
        // The engine's words, and what was written, are kept in the log.
        const QString logged = log.lines().join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QStringLiteral("vlbrk.db: ")) && logged.contains(QStringLiteral("tbClnt")), qPrintable(logged));
        QVERIFY2(logged.contains(QRegularExpression(QStringLiteral("lock|full|readonly|read-only"))), qPrintable(logged));
        // What was typed is still there for another try, which goes through once the cause is gone.
        QCOMPARE(clients.State(), dsInsert);
        QCOMPARE(clients.FieldByName(QStringLiteral("Nm")).AsString(), name);
        if (other.inTransaction())
            other.exec(QStringLiteral("ROLLBACK"));
        if (failure == QLatin1String("full"))
            f.exec("PRAGMA max_page_count = 1073741823");
        if (failure == QLatin1String("read-only"))
            setReadOnly(f.dm->DB, false);
        f.prompts.clear();
        clients.Post();
        QVERIFY(!clients.PostFailed());
        QCOMPARE(f.promptTexts(), QStringList());
        QCOMPARE(f.count("SELECT Count(*) FROM Clnt WHERE Nm = :pKey", name), 1);
    }

    // A failure that does not pass (the data refused by the database) is undone as before, and
    // said in the user's words too.
    void refusedWriteIsUndoneInTheUsersWords()
    {
        RepairFixture f;
        // The database's own rule (as a trigger of another release might keep) refuses the row.
        f.exec("CREATE TRIGGER tstRefuse BEFORE INSERT ON DvcTp BEGIN SELECT RAISE(ABORT, 'DvcTp refused'); END");
        TDataSet& types = f.dm->tbDvcTp;
        f.prompts.clear();
        types.Append();
        types.FieldByName(QStringLiteral("DvcTpNm")).SetValue(QStringLiteral("Планшет"));
        types.Post();
        QVERIFY(types.PostFailed());
        QCOMPARE(f.promptTexts(), QStringList{frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs006.text()});
        QCOMPARE(types.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcTp").toInt(), 1);
    }

    // Each kind has its words with what to do, in Russian and, in an English session, in English.
    void everyKindHasItsWordsInBothLanguages()
    {
        TestProgramFolder folder;
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        const QList<TDbErrorKind> kinds{TDbErrorKind::Busy,    TDbErrorKind::Full,     TDbErrorKind::ReadOnly,
                                        TDbErrorKind::IoError, TDbErrorKind::CantOpen, TDbErrorKind::Damaged,
                                        TDbErrorKind::Refused, TDbErrorKind::Other};
        QSet<QString> russian;
        for (TDbErrorKind kind : kinds) {
            const QString words = DatabaseFailureWords(kind);
            QVERIFY(words.contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))));
            russian << words;
        }
        QCOMPARE(russian.size(), kinds.size());
        QCOMPARE(DatabaseFailureWords(TDbErrorKind::Program), QString());
        QVERIFY(ApplyLanguage(int(LangSetting::English), AppDir, database, QLocale::English).catalogueInstalled);
        for (TDbErrorKind kind : kinds) {
            const QString words = DatabaseFailureWords(kind);
            QVERIFY2(!words.isEmpty() && !words.contains(QRegularExpression(QStringLiteral("[а-яА-ЯёЁ]"))), qPrintable(words));
        }
        QCOMPARE(DatabaseFailureWords(TDbErrorKind::Full),
                 QStringLiteral("There is no space left on the disk that holds the database. Free some space on the disk and "
                                "save again."));
    }
};

QTEST_MAIN(TestDbFailures)
#include "tst_dbfailures.moc"
