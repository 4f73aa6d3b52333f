// The PO reader: entries, identifiers, strings and escapes, flags, and damaged catalogues.
#include "platform/i18n/pocatalog.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestPoCatalog : public QObject {
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
    void identifierIgnoresLetterCase();
    void headerIsNotAnEntry();
    void readsEveryEntryOfAWellFormedCatalogue();
    void damaged_data();
    void damaged();
    void randomBytesNeverCrash();
    void readsFile();
    void missingFileIsUnreadable();
};

// Each row gives PO text, the identifier and source text passed to translate, and the expected
// translation. An empty expected string means nothing was found; translate then returns empty
// rather than the source.
void TestPoCatalog::translates_data()
{
    QTest::addColumn<QByteArray>("po");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("by msgctxt") << QByteArray("msgctxt \"frm_dm.rs001\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n")
                                << "frm_dm.rs001"
                                << ""
                                << "Accepted";
    QTest::newRow("by reference") << QByteArray("#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "frm_dm.rs001"
                                  << ""
                                  << "Accepted";
    QTest::newRow("second reference") << QByteArray("#: a.rs1 b.rs2\n#: c.rs3\nmsgid \"x\"\nmsgstr \"y\"\n") << "c.rs3"
                                      << ""
                                      << "y";
    // An entry with msgctxt is found by its context only; its reference line no longer identifies
    // it.
    QTest::newRow("context wins over reference")
        << QByteArray("#: other.name\nmsgctxt \"frm_dm.rs001\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "other.name"
        << ""
        << "";
    // When the identifier misses, the source text is looked up as a msgid, which is how this row
    // and the next find Accepted.
    QTest::newRow("by source text") << QByteArray("msgctxt \"frm_dm.rs001\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "Принят"
                                    << "Принят"
                                    << "Accepted";
    QTest::newRow("unknown identifier falls back to source")
        << QByteArray("msgctxt \"frm_dm.rs001\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "frm_dm.rs999"
        << "Принят"
        << "Accepted";
    // When neither the identifier nor the source matches, the result is empty, not the source
    // text.
    QTest::newRow("absent") << QByteArray("msgctxt \"frm_dm.rs001\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "frm_dm.rs002"
                            << "Готово"
                            << "";
    // Continuation strings on the following lines are appended, and spaces before their quote are
    // allowed. An empty first string adds nothing.
    QTest::newRow("multi-line strings")
        << QByteArray("msgctxt \"\"\n\"u.rs1\"\nmsgid \"\"\n\"Первая \"\n\"вторая\"\nmsgstr \"\"\n\"First \"\n  \"second\"\n")
        << "u.rs1"
        << ""
        << "First second";
    // Both the hex escape \x41 and the octal \101 give A. The other escapes yield a quote,
    // backslash, newline, tab and apostrophe.
    QTest::newRow("escapes") << QByteArray("msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"q\\\"\\\\\\n\\t\\x41\\101\\'\"\n") << "u.rs1"
                             << ""
                             << "q\"\\\n\tAA'";
    // Octal escapes produce raw bytes that are decoded as UTF-8 together, so two escapes make one
    // character.
    QTest::newRow("octal escapes build UTF-8") << QByteArray("msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"\\320\\224\"\n") << "u.rs1"
                                               << ""
                                               << "Д";
    // The fuzzy flag cancels the translation even among other flags, and the source fallback does
    // not bring it back.
    QTest::newRow("fuzzy is no translation")
        << QByteArray("#, fuzzy, c-format\nmsgctxt \"u.rs1\"\nmsgid \"Принят\"\nmsgstr \"Accepted\"\n") << "u.rs1"
        << "Принят"
        << "";
    QTest::newRow("empty msgstr is no translation") << QByteArray("msgctxt \"u.rs1\"\nmsgid \"Принят\"\nmsgstr \"\"\n") << "u.rs1"
                                                    << "Принят"
                                                    << "";
    // Translator, extracted, previous-msgid and obsolete comment lines are all skipped without
    // disturbing the entry after them.
    QTest::newRow("comments are skipped")
        << QByteArray("# translator\n#. extracted\n#| msgid \"old\"\n#~ msgid \"gone\"\n#~ msgstr \"Gone\"\n"
                      "msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"b\"\n")
        << "u.rs1"
        << "gone"
        << "b";
    // With plural forms, the translation is msgstr[0].
    QTest::newRow("plural uses the first form")
        << QByteArray("msgctxt \"u.rs1\"\nmsgid \"день\"\nmsgid_plural \"дни\"\nmsgstr[0] \"day\"\nmsgstr[1] \"days\"\n")
        << "u.rs1"
        << ""
        << "day";
    // A new msgctxt closes the previous entry even without a blank line between them.
    QTest::newRow("entries without blank lines")
        << QByteArray("msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"A\"\nmsgctxt \"u.rs2\"\nmsgid \"b\"\nmsgstr \"B\"\n") << "u.rs2"
        << ""
        << "B";
    // A leading byte order mark and CRLF line ends are accepted.
    QTest::newRow("CRLF and BOM") << QByteArray("\xEF\xBB\xBFmsgctxt \"u.rs1\"\r\nmsgid \"a\"\r\nmsgstr \"A\"\r\n") << "u.rs1"
                                  << ""
                                  << "A";
}

// Every row must parse undamaged; if it does not, the error string is shown.
void TestPoCatalog::translates()
{
    QFETCH(QByteArray, po);
    QFETCH(QString, identifier);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    const PoCatalog catalogue = PoCatalog::fromData(po);
    QVERIFY2(!catalogue.isDamaged(), qPrintable(catalogue.errorString()));
    QCOMPARE(catalogue.translate(identifier, source), expected);
}

// Identifiers match without regard to letter case.
void TestPoCatalog::identifierIgnoresLetterCase()
{
    const PoCatalog catalogue = PoCatalog::fromData("#: frm_webcam.rs001\nmsgid \"Камера\"\nmsgstr \"Camera\"\n");
    QCOMPARE(catalogue.translateIdentifier("frm_WebCam.rs001"), QString("Camera"));
}

// The entry with an empty msgid is the header. It is not counted among the entries, and looking up
// an empty source does not return its text.
void TestPoCatalog::headerIsNotAnEntry()
{
    const PoCatalog catalogue = PoCatalog::fromData("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                                    "msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"A\"\n");
    QVERIFY(!catalogue.isDamaged());
    QCOMPARE(catalogue.entries().size(), 1);
    QCOMPARE(catalogue.translateSource(QString()), QString());
}

// Fifty entries separated by blank lines must all be read, and each must be found by its own
// context.
void TestPoCatalog::readsEveryEntryOfAWellFormedCatalogue()
{
    QByteArray po;
    for (int i = 1; i <= 50; ++i)
        po += QStringLiteral("msgctxt \"u.rs%1\"\nmsgid \"Текст %1\"\nmsgstr \"Text %1\"\n\n").arg(i).toUtf8();
    const PoCatalog catalogue = PoCatalog::fromData(po);
    QVERIFY(!catalogue.isDamaged());
    QCOMPARE(catalogue.entries().size(), 50);
    for (int i = 1; i <= 50; ++i)
        QCOMPARE(catalogue.translateIdentifier(QStringLiteral("u.rs%1").arg(i)), QStringLiteral("Text %1").arg(i));
}

// Where it can, each row puts a damaged entry between two good ones. The row gives the line the
// error is reported at, identifiers that must still translate, and identifiers that must not. A
// failing entry is dropped, but reading goes on with the next one.
void TestPoCatalog::damaged_data()
{
    QTest::addColumn<QByteArray>("po");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("stillRead");  // identifiers still translated
    QTest::addColumn<QStringList>("lost");

    const QByteArray good1 = "msgctxt \"u.rs1\"\nmsgid \"a\"\nmsgstr \"A\"\n\n";  // lines 1-4
    const QByteArray good3 = "\nmsgctxt \"u.rs3\"\nmsgid \"c\"\nmsgstr \"C\"\n";
    QTest::newRow("unterminated string") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\nmsgstr \"B\"\n" + good3 << 6
                                         << QStringList{"u.rs1", "u.rs3"} << QStringList{"u.rs2"};
    QTest::newRow("msgid without msgstr") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\"\n" + good3 << 7
                                          << QStringList{"u.rs1", "u.rs3"} << QStringList{"u.rs2"};
    QTest::newRow("garbage line") << good1 + "this is not po\n" + good3 << 5 << QStringList{"u.rs1", "u.rs3"} << QStringList{};
    QTest::newRow("string continues nothing")
        << good1 + "\"loose\"\n" + good3 << 5 << QStringList{"u.rs1", "u.rs3"} << QStringList{};
    QTest::newRow("text after string") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\" x\nmsgstr \"B\"\n" + good3 << 6
                                       << QStringList{"u.rs1", "u.rs3"} << QStringList{"u.rs2"};
    QTest::newRow("bad escape") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\"\nmsgstr \"\\q\"\n" + good3 << 7
                                << QStringList{"u.rs1", "u.rs3"} << QStringList{"u.rs2"};
    QTest::newRow("not UTF-8") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\"\nmsgstr \"\xCF\xF0\xE8\"\n" + good3 << 8
                               << QStringList{"u.rs1", "u.rs3"} << QStringList{"u.rs2"};
    QTest::newRow("msgstr first") << QByteArray("msgstr \"A\"\n") + good3 << 1 << QStringList{"u.rs3"} << QStringList{};
    // The data ends inside the msgstr string, so the error is at that last line, 7, and the
    // unfinished entry is lost.
    QTest::newRow("cut off at the end") << good1 + "msgctxt \"u.rs2\"\nmsgid \"b\"\nmsgstr \"B" << 7 << QStringList{"u.rs1"}
                                        << QStringList{"u.rs2"};
}

void TestPoCatalog::damaged()
{
    QFETCH(QByteArray, po);
    QFETCH(int, line);
    QFETCH(QStringList, stillRead);
    QFETCH(QStringList, lost);
    const PoCatalog catalogue = PoCatalog::fromData(po);
    QVERIFY(catalogue.isDamaged());
    QVERIFY(!catalogue.errorString().isEmpty());
    QCOMPARE(catalogue.errorLine(), line);
    for (const QString& identifier : stillRead)
        QVERIFY2(!catalogue.translateIdentifier(identifier).isEmpty(), qPrintable(identifier));
    for (const QString& identifier : lost)
        QVERIFY2(catalogue.translateIdentifier(identifier).isEmpty(), qPrintable(identifier));
}

// The seed is fixed, so every run feeds the same 2000 inputs of 0 to 199 bytes. The alphabet mixes
// PO keyword letters, quotes, backslashes, newlines, comment marks and a few bytes above 0x7F, so
// random text often forms partial PO syntax. Only the absence of a crash is checked, including
// looking each parsed entry up again.
void TestPoCatalog::randomBytesNeverCrash()
{
    QRandomGenerator random(20240517);
    const QByteArray alphabet = "msgidtrcx_[]0\"\\\n #:,~|\xD0\x9F\xFF";
    for (int round = 0; round < 2000; ++round) {
        QByteArray data;
        const int length = int(random.bounded(200));
        for (int i = 0; i < length; ++i)
            data.append(alphabet.at(random.bounded(int(alphabet.size()))));
        const PoCatalog catalogue = PoCatalog::fromData(data);
        for (const PoCatalog::Entry& entry : catalogue.entries())
            (void)catalogue.translate(entry.context, entry.source);
    }
}

// A file with another extension is read as PO text, and readable reports that the file could be
// opened.
void TestPoCatalog::readsFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("vlbrk.lng"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Received\"\n");
    file.close();
    bool readable = false;
    const PoCatalog catalogue = PoCatalog::fromFile(file.fileName(), &readable);
    QVERIFY(readable);
    QCOMPARE(catalogue.translateIdentifier("frm_dm.rs001"), QString("Received"));
}

// A missing file sets readable to false, overwriting its initial true, and gives an empty
// catalogue.
void TestPoCatalog::missingFileIsUnreadable()
{
    QTemporaryDir dir;
    bool readable = true;
    const PoCatalog catalogue = PoCatalog::fromFile(dir.filePath("none.po"), &readable);
    QVERIFY(!readable);
    QVERIFY(catalogue.isEmpty());
}

QTEST_GUILESS_MAIN(TestPoCatalog)
#include "tst_pocatalog.moc"
