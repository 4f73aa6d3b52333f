// The INI document: every value comes back as written and stays in its section; what the line
// format cannot keep is refused; sections and keys are found in any letter case after edits.
#include "platform/ini/inifile.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject {
    Q_OBJECT

    static IniFile sample()
    {
        // Two sections, Ntf with one key and AutoNum with two, so each test can check that an edit
        // to one leaves the other section, its values and the section order alone.
        IniFile ini;
        ini.setText(QStringLiteral("[Ntf]\nFromEml=shop@example.com\n\n[AutoNum]\nFmt=[YY]-[N]\nNumCharCnt=4\n"));
        return ini;
    }

private slots:
    // Each row is a value holding something the line format reacts to, such as an equals sign, a
    // header in brackets, a leading comment mark, backslashes, inner blanks or a surrogate pair,
    // yet it must be stored and read back verbatim as a single value.
    void valuesRoundTripAsOneValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("equals signs") << "a=b=c";
        QTest::newRow("brackets") << "[AutoNum]";
        QTest::newRow("semicolon first") << "; not a comment";
        QTest::newRow("folder") << "C:\\new\\table";
        QTest::newRow("escapes as text") << "line\\nbreak";
        QTest::newRow("unicode") << "Ремонт №5 ё";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks inside") << "a  b\tc";
        // Trimming on read removes Unicode blanks only at the ends, so a no-break space between
        // digits must survive.
        QTest::newRow("no-break space inside") << QStringLiteral("1\u00A0000");
        QTest::newRow("quoted") << "\" quoted \"";
        QTest::newRow("pair of surrogates") << QStringLiteral("\U0001F527 key");
    }

    // Writes over FromEml, renders the document to text and parses that text into a fresh IniFile,
    // so the check covers the text form and not only the in-memory state; the last three
    // comparisons show the value neither split into extra sections or keys nor disturbed AutoNum.
    void valuesRoundTripAsOneValue()
    {
        QFETCH(QString, value);
        IniFile ini = sample();
        ini.writeString(QStringLiteral("Ntf"), QStringLiteral("FromEml"), value);
        IniFile read;
        read.setText(ini.text());
        QCOMPARE(read.readString(QStringLiteral("Ntf"), QStringLiteral("FromEml")), value);
        QCOMPARE(read.sections(), (QStringList{QStringLiteral("Ntf"), QStringLiteral("AutoNum")}));
        QCOMPARE(read.keys(QStringLiteral("Ntf")), QStringList{QStringLiteral("FromEml")});
        QCOMPARE(read.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt")), QStringLiteral("[YY]-[N]"));
    }

    // Binary values are two upper-case hexadecimal digits per byte; anything else reads as
    // empty rather than as bytes half made up.
    void binaryValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bytes") << "00FF7F0A" << QByteArray("\x00\xff\x7f\x0a", 4);
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("odd length") << "0FF" << QByteArray();
        QTest::newRow("not hex") << "0G" << QByteArray();
        // Lower-case digits are refused even though they are valid hex, so each byte has exactly
        // one accepted spelling.
        QTest::newRow("lower case") << "ff" << QByteArray();
        QTest::newRow("spaced") << "0F FF" << QByteArray();
    }

    // Stores the text with writeString so that malformed digits can reach readBinary at all; a key
    // that was never written must read as empty too.
    void binaryValues()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        IniFile ini;
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), text);
        QCOMPARE(ini.readBinary(QStringLiteral("S"), QStringLiteral("K")), bytes);
        QVERIFY(ini.readBinary(QStringLiteral("S"), QStringLiteral("Missing")).isEmpty());
        // Only the well-formed row has bytes, and for it writeBinary must produce the same text,
        // so both directions agree on upper case and digit order.
        if (!bytes.isEmpty()) {
            IniFile written;
            written.writeBinary(QStringLiteral("S"), QStringLiteral("K"), bytes);
            QCOMPARE(written.readString(QStringLiteral("S"), QStringLiteral("K")), text);
        }
    }

    // A line break would end the value and start lines of its own: a key in another section
    // of the settings every copy shares. Refused, and nothing is written.
    void whatTheFormatCannotKeepIsRefused_data()
    {
        // Each row is a write that would change how the text parses or would not come back as
        // written: a line break, an = or a leading [ or ; in a key, blanks or Unicode spaces at
        // either end that reading trims, or a lone surrogate.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("value with a line feed") << "Ntf"
                                                << "FromEml"
                                                << "a@b.c\n[AutoNum]\nFmt=HACK-[N]";
        QTest::newRow("value with a carriage return") << "Ntf"
                                                      << "FromEml"
                                                      << "a@b.c\r[AutoNum]\rFmt=HACK-[N]";
        QTest::newRow("value with CR LF") << "Ntf"
                                          << "FromEml"
                                          << "a@b.c\r\nNumCharCnt=9";
        QTest::newRow("key with =") << "AutoNum"
                                    << "Fmt=HACK"
                                    << "x";
        QTest::newRow("key with a line break") << "Ntf"
                                               << "X\n[AutoNum]\nFmt"
                                               << "HACK";
        // Written as a line, this key and value would begin with [ and end with ], the shape of a
        // section header.
        QTest::newRow("key opening a section") << "Ntf"
                                               << "[AutoNum"
                                               << "]";
        QTest::newRow("key as a comment") << "AutoNum"
                                          << ";Fmt"
                                          << "x";
        QTest::newRow("section with a line break") << "Ntf]\n[AutoNum"
                                                   << "Fmt"
                                                   << "HACK";
        // Reading trims keys and values, as the files of every earlier copy are read.
        QTest::newRow("value among blanks") << "Ntf"
                                            << "FromEml"
                                            << " Value ";
        // A password that lost its trailing blank on read would silently change the secret, so the
        // write must be refused instead.
        QTest::newRow("password ending in a blank") << "Ntf"
                                                    << "SMTPPwd"
                                                    << "secret ";
        QTest::newRow("value beginning with a tab") << "Ntf"
                                                    << "FromEml"
                                                    << "\tx";
        QTest::newRow("value ending in a no-break space") << "Ntf"
                                                          << "FromEml" << QStringLiteral("x\u00A0");
        // U+2028 counts as white space to trimming, so at the end of a value it is refused like a
        // blank.
        QTest::newRow("value ending in a line separator") << "Ntf"
                                                          << "FromEml" << QStringLiteral("x\u2028");
        QTest::newRow("value of one blank") << "Ntf"
                                            << "FromEml"
                                            << " ";
        QTest::newRow("key beginning with a blank") << "AutoNum"
                                                    << " Fmt"
                                                    << "x";
        QTest::newRow("key ending in an ideographic space") << "AutoNum" << QStringLiteral("Fmt\u3000") << "x";
        // Half a surrogate pair becomes a replacement character in the stored UTF-8.
        QTest::newRow("value with half a surrogate pair") << "Ntf"
                                                          << "FromEml" << QString(QChar(0xD800));
        QTest::newRow("key with half a surrogate pair") << "Ntf" << QString(QChar(0xDC00)) << "x";
        QTest::newRow("section with half a surrogate pair") << QString(QChar(0xD801)) << "Fmt"
                                                            << "x";
    }

    // A refused write must throw EIniError and leave the text exactly as it was, with nothing half
    // written; the reparse shows AutoNum/Fmt kept its value.
    void whatTheFormatCannotKeepIsRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        IniFile ini = sample();
        const QString before = ini.text();
        QVERIFY_THROWS_EXCEPTION(EIniError, ini.writeString(section, key, value));
        QCOMPARE(ini.text(), before);
        IniFile read;
        read.setText(ini.text());
        QCOMPARE(read.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt")), QStringLiteral("[YY]-[N]"));
    }

    // Random sections, keys and values, heavy in what the line format is touchy about: every
    // write either comes back exactly, through the text and through a file, or is refused and
    // leaves the document as it was.
    void randomWritesComeBackExactlyOrAreRefused()
    {
        // The first 23 characters are what the format or trimming reacts to: blanks, breaks, =,
        // brackets, comment marks, quotes, backslash, and Unicode spaces and separators.
        static const QString alphabet = QStringLiteral(" \t\n\r=[];#\"'\\aZ9ёЯ\u00A0\u2028\u3000\u0085\v\f");
        // A fixed seed makes each run try the same cases, so the trial number in a failure message
        // reproduces it.
        QRandomGenerator random(20240815);
        auto randomText = [&] {
            QString text;
            // Lengths run from 0 to 6, so empty sections, keys and values are tried too.
            const int length = int(random.bounded(7));
            for (int i = 0; i < length; ++i) {
                const quint32 pick = random.bounded(60);
                // Out of 60 picks, 0 to 22 take from the alphabet, 23 to 55 a random Latin letter,
                // 56 and 57 a character outside the BMP, and 58 and 59 a lone surrogate.
                if (pick < quint32(alphabet.size()))
                    text += alphabet.at(pick);
                else if (pick < 56)
                    text += QChar(u'a' + char16_t(random.bounded(26)));
                else if (pick < 58)
                    text += QString::fromUcs4(U"\U0001F527");
                else
                    text += QChar(char16_t(0xD800 + random.bounded(0x800)));  // a lone surrogate
            }
            return text;
        };
        IniFile everything;  // every write that was taken, for the trip through a file
        // Keyed by case-folded section and key, since lookups ignore letter case and the last
        // write under any spelling is the one the reread file must hold.
        QHash<QPair<QString, QString>, QString> expected;
        auto fold = [](const QString& section, const QString& key) {
            return qMakePair(section.toCaseFolded(), key.toCaseFolded());
        };
        int taken = 0;
        for (int trial = 0; trial < 30000; ++trial) {
            // Each trial starts from a document holding only S/k=v, so every write is checked
            // against a known neighbour.
            IniFile ini;
            ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
            // One in four sections and keys is exactly S or k, so writes that replace the existing
            // entry happen often.
            const QString section = random.bounded(4) == 0 ? QStringLiteral("S") : randomText();
            const QString key = random.bounded(4) == 0 ? QStringLiteral("k") : randomText();
            const QString value = randomText();
            const QString before = ini.text();
            try {
                ini.writeString(section, key, value);
            } catch (const EIniError&) {
                QCOMPARE(ini.text(), before);
                continue;
            }
            ++taken;
            IniFile read;
            read.setText(ini.text());
            const QString where = QStringLiteral("trial %1: [%2] %3").arg(trial).arg(section, key);
            QVERIFY2(read.valueExists(section, key), qPrintable(where));
            QVERIFY2(read.readString(section, key) == value, qPrintable(where));
            // Unless the write replaced S/k under some letter case, the neighbour must still read
            // v.
            if (fold(section, key) != fold(QStringLiteral("S"), QStringLiteral("k")))
                QVERIFY2(read.readString(QStringLiteral("S"), QStringLiteral("k")) == QStringLiteral("v"), qPrintable(where));
            // Parsing and re-rendering gives back the same text, so any text the document writes
            // is a fixed point of reading.
            QCOMPARE(read.text(), ini.text());
            everything.writeString(section, key, value);
            expected.insert(fold(section, key), value);
        }
        // More than a quarter of the 30000 trials must be taken, so the test cannot pass by
        // refusing nearly everything.
        QVERIFY2(taken > 7500, qPrintable(QString::number(taken)));  // the alphabet leaves plenty that is taken

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Velbrosket.ini"));
        // Copies every taken pair into a file-backed document and rereads it from disk, checking
        // the trip through updateFile and the file encoding as well.
        IniFile file(path);
        for (const QString& section : everything.sections())
            for (const QString& key : everything.keys(section))
                file.writeString(section, key, everything.readString(section, key));
        QVERIFY(file.updateFile());
        const IniFile reread(path);
        int found = 0;
        for (const QString& section : reread.sections())
            for (const QString& key : reread.keys(section)) {
                QVERIFY2(expected.value(fold(section, key)) == reread.readString(section, key), qPrintable(section + '/' + key));
                ++found;
            }
        // Equal counts together with per-key equality mean no key was lost and no case variant
        // survived as a key of its own.
        QCOMPARE(found, expected.size());
    }

    // Whatever the refused write throws must be catchable as EAppError and name the refused key;
    // QFAIL runs only if nothing is thrown.
    void refusalIsAnAppError()
    {
        IniFile ini;
        try {
            ini.writeInteger(QStringLiteral("A"), QStringLiteral("k=1"), 5);
            QFAIL("no error");
        } catch (const EAppError& e) {
            QVERIFY(e.message().contains(QStringLiteral("k=1")));
        }
    }

    void lookupsFollowEdits()
    {
        IniFile ini;
        // A appears twice, as [A] and [a], with k1 and K1 in the first block and comments between
        // lines, so lookups must merge both blocks under either case.
        ini.setText(QStringLiteral("; head\n[A]\nk1=1\n; note\nk2=2\nK1=one\n[B]\nx=1\n[a]\nk3=3\n"));
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        // Keys from both A blocks merge in order of first appearance, and K1 folds onto k1.
        QCOMPARE(ini.keys(QStringLiteral("a")), (QStringList{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}));
        QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("K1")), QStringLiteral("one"));  // the later line wins

        // Deleting K1 removes both k1 lines, whatever their case, while k2 and k3, in different
        // blocks, stay.
        ini.deleteKey(QStringLiteral("A"), QStringLiteral("K1"));
        QVERIFY(!ini.valueExists(QStringLiteral("A"), QStringLiteral("k1")));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k2")), QStringLiteral("2"));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k3")), QStringLiteral("3"));
        ini.writeString(QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("two"));
        ini.writeString(QStringLiteral("A"), QStringLiteral("k4"), QStringLiteral("4"));
        // Rewriting k2 keeps its place; the new k4 goes last.
        QCOMPARE(ini.keys(QStringLiteral("A")), (QStringList{QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("k4")}));

        // Erasing a removes both blocks along with the comment inside them; B is then still found
        // as b with key X.
        ini.eraseSection(QStringLiteral("a"));
        QVERIFY(!ini.sectionExists(QStringLiteral("A")));
        QCOMPARE(ini.readInteger(QStringLiteral("b"), QStringLiteral("X"), 0), 1);
        ini.writeBool(QStringLiteral("A"), QStringLiteral("On"), true);
        // A section written after the erase is appended after a blank line, the head comment
        // stays, and true is stored as 1.
        QCOMPARE(ini.text(), QStringLiteral("; head\n[B]\nx=1\n\n[A]\nOn=1\n"));
    }

    void manyKeysKeepTheirOrderAndValues()
    {
        // 40000 keys in one section check that case-insensitive lookup still finds the last key
        // and that untouched text renders back byte for byte.
        QString text = QStringLiteral("[S]\n");
        for (int i = 0; i < 40000; ++i)
            text += QStringLiteral("Key%1=%2\n").arg(i).arg(i * 7);
        IniFile ini;
        ini.setText(text);
        QCOMPARE(ini.keys(QStringLiteral("S")).size(), 40000);
        // KEY39999 in s finds Key39999 in S, whose value is 39999 × 7 = 279993.
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("KEY39999"), -1), 39999 * 7);
        QCOMPARE(ini.text(), text);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
