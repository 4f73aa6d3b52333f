// The version record: read from a program file without running it (the real vlbrk, stand-ins,
// files that are no program or are damaged), its keys matched in any letter case, and this
// program's own record.
#include "core/versionrecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Reads the whole file, or gives an empty array when it can't be opened, so a missing file shows
// up as a failed size or content check rather than as a crash.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes into the temporary folder and returns the full path. It returns an empty string
// when the file can't be opened or is written short, and callers check for that empty path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}
}  // namespace

class TestVersionRecord : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a program file with the version its record must carry. The file of this build
    // is compared with the project version it was built from.
    void programFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileVersion");
        QTest::newRow("vlbrk of this build") << QStringLiteral(VLBRK_EXE) << QStringLiteral(VLBRK_PROJECT_VERSION);
        QTest::newRow("an older stand-in") << QStringLiteral(STANDIN_OLD) << QStringLiteral("2025.11.14.1025");
    }
    void programFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileVersion);
        // The record is read from the file's bytes, and the program is not started.
        const TFileVersionInfo info(path);
        QCOMPARE(info.fileName(), path);
        // The key list is the fixed list of record keys, in its order, whatever the file holds, so
        // values() lines up with keys() index by index.
        QCOMPARE(info.keys(), VersionRecordKeys());
        QCOMPARE(info.values().size(), info.keys().size());
        QCOMPARE(info.value(QStringLiteral("FileVersion")), fileVersion);
        QCOMPARE(info.value(QStringLiteral("ProductVersion")), fileVersion);
        QCOMPARE(info.value(QStringLiteral("ProductName")), QStringLiteral("Velbrosket"));
        // keys the record does not hold are there with empty values
        QVERIFY(info.keys().contains(QStringLiteral("LegalCopyright")));
        QCOMPARE(info.value(QStringLiteral("LegalCopyright")), QString());
    }

    void filesWithoutARecord_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray standin = fileBytes(QStringLiteral(STANDIN_OLD));
        // The file must be larger than 4096 bytes so that its first 64 bytes, its first half and
        // all but its last 100 bytes are three different cuts of it.
        QVERIFY(standin.size() > 4096);
        QTest::newRow("program without a record") << fileBytes(QStringLiteral(STANDIN_BARE));
        QTest::newRow("text") << QByteArray("#!/bin/sh\nexit 0\n");
        QTest::newRow("empty") << QByteArray();
        // The literal is split after \x7f because a hex escape goes on over every hex digit that
        // follows it, so an unsplit "\x7fE" would be read as a single character.
        QTest::newRow("only the ELF mark") << QByteArray("\x7f"
                                                         "ELF\x02\x01");
        QTest::newRow("header alone") << standin.left(64);
        QTest::newRow("cut before the section table") << standin.left(standin.size() / 2);
        QTest::newRow("cut inside the section table") << standin.left(standin.size() - 100);
    }
    void filesWithoutARecord()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("vlbrk"), bytes);
        QVERIFY(!path.isEmpty());
        const TFileVersionInfo info(path);
        // A file without a readable record gives no keys at all, unlike a program whose record
        // lacks some keys. A file that does not exist behaves the same.
        QVERIFY(info.keys().isEmpty());
        QVERIFY(info.values().isEmpty());
        QCOMPARE(info.value(QStringLiteral("FileVersion")), QString());
        QVERIFY(TFileVersionInfo(dir.filePath(QStringLiteral("missing"))).keys().isEmpty());
    }

    void keysInAnyLetterCase()
    {
        // The stand-in's record with its key written in capitals.
        QByteArray bytes = fileBytes(QStringLiteral(STANDIN_OLD));
        // The search includes the key's closing NUL, so it finds the key itself and not a longer
        // text that starts with it.
        const qsizetype at = bytes.indexOf(QByteArray("FileVersion\0", 12));
        QVERIFY(at > 0);
        // Eleven bytes replace eleven, so every size and offset in the file stays valid.
        bytes.replace(at, 11, "FILEVERSION");
        QTemporaryDir dir;
        const TFileVersionInfo info(writeFile(dir, QStringLiteral("vlbrk"), bytes));
        QCOMPARE(info.value(QStringLiteral("FileVersion")), QStringLiteral("2025.11.14.1025"));
        QCOMPARE(info.value(QStringLiteral("fileversion")), QStringLiteral("2025.11.14.1025"));

        // The 20 bytes are the key, NUL, "1.2", NUL, "Odd", NUL. "\0001" is the octal escape \000
        // followed by '1', since an octal escape takes at most three digits.
        const auto pairs = ParseVersionRecord(QByteArray("FILEVERSION\0001.2\0Odd\0", 20));
        QCOMPARE(pairs.size(), 1);  // the pair without its end is dropped
        QCOMPARE(pairs.first().first, QStringLiteral("FILEVERSION"));
        QCOMPARE(pairs.first().second, QStringLiteral("1.2"));
    }

    void ownRecord()
    {
        // The version compiled into this program must equal the project version, and the version
        // read back from its own file on disk must equal that too.
        QCOMPARE(OwnFileVersion(), QStringLiteral(VLBRK_PROJECT_VERSION));
        // the record read from this test's own file is the one it carries in memory
        QCOMPARE(TFileVersionInfo(QCoreApplication::applicationFilePath()).value(QStringLiteral("FileVersion")),
                 OwnFileVersion());
    }
};

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_versionrecord.moc"
