// A long sort of the file engine: it keeps a bounded share of memory and spills the rest into
// temporary files, which hold none of the rows in the clear.
#include "platform/db/database.h"
#include "platform/db/enginetempfiles.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Key = "k3y-for-tests";
const QByteArray Marker = "PLAINTEXT-CLIENT-NAME";

// The contents of the temporary files this process has open now (they have no name left on the
// disk: they are read through the process's descriptors).
QList<QByteArray> openTempFiles()
{
    QList<QByteArray> contents;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (!target.contains(QLatin1String("etilqs_")))
            continue;
        QFile f(fds.filePath(fd));
        if (f.open(QIODevice::ReadOnly))
            contents << f.readAll();
    }
    return contents;
}

}  // namespace

class TestEngineTempFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("db.mdb"));
        db::Database database;
        database.create(m_path, Key);
        database.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Nm TEXT)"));
        database.exec(QStringLiteral("BEGIN"));
        db::Statement ins(database, QStringLiteral("INSERT INTO T (Nm) VALUES (:pNm)"));
        // 60,000 names of about 120 bytes: some 7 MB to sort, the order unlike the keys'.
        for (int i = 0; i < 60000; ++i) {
            ins.bind(QStringLiteral("pNm"), QString::fromLatin1(Marker) +
                                                QString::number((i * 7919) % 60000).rightJustified(6, QLatin1Char('0')) +
                                                QString(92, QLatin1Char('x')));
            ins.execute();
        }
        database.exec(QStringLiteral("COMMIT"));
    }

    // The sort spills past the connection's cache into sealed files and still gives every row
    // in order; the engine's memory stays near the cache.
    void longSortSpillsSealed()
    {
        db::Database database;
        database.open(m_path, Key);
        database.exec(QStringLiteral("PRAGMA cache_size = -1024"));  // 1 MiB: the sort is seven times that
        const qint64 writtenBefore = db::EngineTempBytesWritten();
        sqlite3_memory_highwater(1);
        const qint64 engineBefore = sqlite3_memory_used();
        db::Statement sorted(database, QStringLiteral("SELECT ID, Nm FROM T ORDER BY Nm DESC"));
        QVERIFY(sorted.step());
        const qint64 engineMost = sqlite3_memory_highwater(0) - engineBefore;
        QVERIFY2(db::EngineTempBytesWritten() - writtenBefore > 4 * 1024 * 1024, "the sort did not spill to files");
        QVERIFY2(engineMost < 4 * 1024 * 1024, qPrintable(QStringLiteral("the engine took %1 bytes").arg(engineMost)));

        const QList<QByteArray> files = openTempFiles();
        QVERIFY(!files.isEmpty());
        qint64 bytes = 0;
        for (const QByteArray& content : files) {
            bytes += content.size();
            QVERIFY2(!content.contains(Marker), "a row lies in a temporary file in the clear");
            QVERIFY(!content.contains(QByteArray(64, 'x')));
        }
        QVERIFY(bytes > 4 * 1024 * 1024);

        int rows = 1;
        QString previous = sorted.value(1).toString();
        QCOMPARE(previous, QString::fromLatin1(Marker) + QStringLiteral("059999") + QString(92, QLatin1Char('x')));
        while (sorted.step()) {
            const QString name = sorted.value(1).toString();
            QVERIFY(name < previous);
            previous = name;
            ++rows;
        }
        QCOMPARE(rows, 60000);
    }

    // Temporary tables go through the same files: what is written there reads back as written.
    void temporaryTableReadsBack()
    {
        db::Database database;
        database.open(m_path, Key);
        database.exec(QStringLiteral("PRAGMA temp.cache_size = -256"));
        database.exec(QStringLiteral("CREATE TEMP TABLE Copy AS SELECT ID, Nm FROM T"));
        db::Statement count(database,
                            QStringLiteral("SELECT count(*), sum(length(Nm)), min(Nm) FROM temp.Copy WHERE Nm LIKE :p"));
        count.bind(QStringLiteral("p"), QString::fromLatin1(Marker) + QStringLiteral("%"));
        QVERIFY(count.step());
        QCOMPARE(count.value(0).toLongLong(), 60000);
        QCOMPARE(count.value(1).toLongLong(), 60000LL * (Marker.size() + 6 + 92));
        QCOMPARE(count.value(2).toString(),
                 QString::fromLatin1(Marker) + QStringLiteral("000000") + QString(92, QLatin1Char('x')));
        for (const QByteArray& content : openTempFiles())
            QVERIFY2(!content.contains(Marker), "a row lies in a temporary file in the clear");
    }
};

QTEST_GUILESS_MAIN(TestEngineTempFiles)
#include "tst_enginetempfiles.moc"
