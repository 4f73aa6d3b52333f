// The pieces of an update: the rights migration, the template patch, the file written through a
// temporary file and a rename, backup names and the running copies of a program.
#include "platform/errors.h"
#include "updater/runningcopies.h"
#include "updater/templatepatch.h"
#include "updater/updfiles.h"
#include "updater/usrprmmigration.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace updater;

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper on failure, not from the calling test, so the
// caller goes on after a failed write; Qt Test still records the failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Reads the permission bits, setuid, setgid and sticky included, straight from stat, so the tests
// compare octal modes such as 0600 and 0755; -1 when the path can't be stat-ed.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Owner read, write and execute, group and others read and execute: the mode fileMode reports as
// 0755.
constexpr QFileDevice::Permissions Mode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther;
}  // namespace

class TestUpdaterSteps : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a stored value and what MigratedUsrPrm must return. The rows show that only
    // the last two characters of a twelve-character value are read as hexadecimal, that a
    // non-hexadecimal last pair gives a null result, and that values of any other length come back
    // unchanged.
    void rightsMigration_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("migrated");
        const auto text = [](const char* s) { return QVariant(QString::fromLatin1(s)); };
        QTest::newRow("right 46 cleared") << text("FFFFB9C47FC8") << text("FFFFB9C47F88");
        QTest::newRow("right 46 not granted") << text("FFFFB9C47F88") << text("FFFFB9C47F88");
        QTest::newRow("only right 46") << text("000000000040") << text("000000000000");
        QTest::newRow("lower-case digits") << text("ffffb9c47fc8") << text("ffffb9c47f88");
        QTest::newRow("only the last pair counts") << text("ZZFFB9C47FF1") << text("ZZFFB9C47FB1");
        QTest::newRow("last pair not hexadecimal") << text("FFFFFFFFFFZZ") << QVariant();
        QTest::newRow("one digit not hexadecimal") << text("FFFFFFFFFF8G") << QVariant();
        QTest::newRow("ten characters") << text("FFFFFFFFFF") << text("FFFFFFFFFF");
        QTest::newRow("fourteen characters") << text("FFFFFFFFFFFFFF") << text("FFFFFFFFFFFFFF");
        QTest::newRow("Null") << QVariant() << QVariant();
    }
    void rightsMigration()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, migrated);
        const QVariant result = MigratedUsrPrm(stored);
        // Null-ness is compared on its own because a null QVariant and an empty string both turn
        // into the same empty QString.
        QCOMPARE(result.isNull(), migrated.isNull());
        QCOMPARE(result.toString(), migrated.toString());
    }

    // Rows check that each case-insensitive match of the prefix, dot included, is rewritten, that
    // the bytes around it, UTF-8 text and CRLF included, stay as they were, and that names which
    // only start with the prefix are left alone.
    void templatePatch_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("patched");
        QTest::newRow("capitals") << QByteArray("[QRRPT2.Nm]") << QByteArray("[qrRpt2_1.Nm]");
        QTest::newRow("every occurrence, any case") << QByteArray(R"([qrrpt2."A"] [QrRpt2."B"] [qrRpt2."C"])")
                                                    << QByteArray(R"([qrRpt2_1."A"] [qrRpt2_1."B"] [qrRpt2_1."C"])");
        // The replaced text no longer contains the searched prefix followed by its dot, so
        // patching a second time changes nothing.
        QTest::newRow("already patched") << QByteArray("[qrRpt2_1.Nm]") << QByteArray("[qrRpt2_1.Nm]");
        QTest::newRow("another dataset") << QByteArray("[qrRpt22.Nm] [qrRpt2_3.Nm]") << QByteArray("[qrRpt22.Nm] [qrRpt2_3.Nm]");
        QTest::newRow("other texts byte for byte")
            << QByteArray("Итого: [QRRPT2.Sm] руб.\r\n") << QByteArray("Итого: [qrRpt2_1.Sm] руб.\r\n");
        QTest::newRow("nothing to patch") << QByteArray("Акт") << QByteArray("Акт");
    }
    void templatePatch()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, patched);
        QCOMPARE(ReplaceIgnoringCase(text, "qrRpt2.", "qrRpt2_1."), patched);
    }

    // Rows show the suffix going before the last extension, or at the end of the name when there
    // is none.
    void backupNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("backup");
        QTest::newRow("template") << QStringLiteral("/opt/Velbrosket/mrp3.lrf")
                                  << QStringLiteral("/opt/Velbrosket/mrp3-old-251201.lrf");
        QTest::newRow("database") << QStringLiteral("/opt/Velbrosket/vlbrk.mdb")
                                  << QStringLiteral("/opt/Velbrosket/vlbrk-old-251201.mdb");
        QTest::newRow("program") << QStringLiteral("/opt/Velbrosket/vlbrk") << QStringLiteral("/opt/Velbrosket/vlbrk-old-251201");
    }
    void backupNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, backup);
        QCOMPARE(BackupFileName(file, QStringLiteral("-old-251201")), backup);
    }

    void replaceFileWritesWholeOrNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("vlbrk"));
        writeFile(target, "old program");
        // The target starts at mode 0600, so a later mode check shows whether ReplaceFile applied
        // the permissions it was given.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Seventeen bytes past a whole number of mebibytes, so the size is not a multiple of any
        // power-of-two chunk size.
        QByteArray content(3 * 1024 * 1024 + 17, 'x');  // several chunks
        content[0] = 'N';
        QBuffer source(&content);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(!source.atEnd());
        // Hashing reads the buffer to its end, which is why each ReplaceFile call below seeks back
        // to 0 first.
        const QByteArray hash = Sha256Hex(source);
        QCOMPARE(hash.size(), 64);

        // a content that does not hash as expected is not put in place
        source.seek(0);
        // The expected hash has the right length but is not the content's, so ReplaceFile must
        // throw and leave both the old bytes and mode 0600 in place.
        QVERIFY_THROWS_EXCEPTION(EAppError, ReplaceFile(target, source, Mode755, QByteArray(64, '0')));
        QCOMPARE(fileBytes(target), QByteArray("old program"));
        QCOMPARE(fileMode(target), 0600);

        source.seek(0);
        // With the matching hash, the new content and mode 0755 take the old file's place.
        ReplaceFile(target, source, Mode755, hash);
        QCOMPARE(fileBytes(target), content);
        QCOMPARE(fileMode(target), 0755);
        QCOMPARE(FileSha256Hex(target), hash);
        // no temporary file is left behind either way
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vlbrk")});

        // a copy keeps the source's permissions
        const QString copy = dir.filePath(QStringLiteral("vlbrk-old-251201"));
        // The copy is expected to have mode 0755, the mode ReplaceFile set on the target above.
        ReplaceFileWithCopy(copy, target);
        QCOMPARE(fileBytes(copy), content);
        QCOMPARE(fileMode(copy), 0755);

        // a folder that does not exist can't take the file
        QVERIFY_THROWS_EXCEPTION(EAppError, ReplaceFileWithCopy(dir.filePath(QStringLiteral("no/such/file")), target));
    }

    // Two copies of one program in different folders, plus a symbolic link to one of the folders,
    // check that ProcessesRunning matches by file, not by bytes.
    void runningCopies()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("a"));
        QDir(dir.path()).mkdir(QStringLiteral("idle"));
        const QString program = dir.filePath(QStringLiteral("a/vlbrk"));
        const QString idle = dir.filePath(QStringLiteral("idle/vlbrk"));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_OLD), program));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_OLD), idle));
        // The link points at folder a, so link/vlbrk resolves to the same file as program.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
        // Checked before the start, so the empty case is covered too.
        QVERIFY(ProcessesRunning(program).isEmpty());

        QProcess running;
        running.start(program, {});
        QVERIFY(running.waitForStarted());
        const QList<qint64> expected{running.processId()};
        QCOMPARE(ProcessesRunning(program), expected);
        QCOMPARE(ProcessesRunning(dir.filePath(QStringLiteral("link/vlbrk"))), expected);  // the same file
        QVERIFY(ProcessesRunning(idle).isEmpty());  // the same bytes, another file

        running.closeWriteChannel();
        QVERIFY(running.waitForFinished());
        // Once the child has exited, the same query must come back empty again.
        QVERIFY(ProcessesRunning(program).isEmpty());
    }
};

// Creates a QCoreApplication rather than a QApplication and runs every private slot above, each
// *_data slot feeding the rows of the test with the same name.
QTEST_GUILESS_MAIN(TestUpdaterSteps)
#include "tst_updatersteps.moc"
