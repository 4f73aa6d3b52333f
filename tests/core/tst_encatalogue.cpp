// The embedded English catalogue: it reads without damage, it carries every resource string of
// the program, and it gives the English texts the program relies on.
//
// Every VLBRK_RESOURCESTRING in the source tree is found by reading the sources, so a string
// added anywhere needs its English entry. The strings of the headers included below are also
// checked through the program's own registry (name and default text must match the entry).
#include "core/frm_dm_rs.h"
#include "core/gunit_rs.h"
#include "core/rightstexts.h"
#include "core/translation.h"
#include "platform/i18n/pocatalog.h"
#include "platform/i18n/resourcestring.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
// Reads the catalogue afresh for each caller and does not ask whether the resource could be read;
// readsWithoutDamage is the case that checks that.
PoCatalog englishCatalogue() { return PoCatalog::fromFile(QString::fromLatin1(EnglishCatalogueResource)); }

// Finds the entry for a dotted name such as "frm_dm.rs001" by its context or among its references,
// letter case ignored. The first match in catalogue order wins, and nullptr means no entry, which
// the caller must check before use.
const PoCatalog::Entry* entryNamed(const PoCatalog& catalogue, const QString& name)
{
    for (const PoCatalog::Entry& entry : catalogue.entries())
        if (entry.context.compare(name, Qt::CaseInsensitive) == 0 || entry.references.contains(name, Qt::CaseInsensitive))
            return &entry;
    return nullptr;
}

// The report pack's texts are English already; its own catalogue translates them to Russian.
bool needsEnglishEntry(const QString& name) { return !name.startsWith(QLatin1String("lr_const.")); }
}  // namespace

class TestEnglishCatalogue : public QObject {
    Q_OBJECT

private slots:
    void readsWithoutDamage();
    void everyDeclaredStringHasAnEnglishEntry();
    void everyRegisteredStringMatchesItsEntry();
    void englishTexts_data();
    void englishTexts();
};

void TestEnglishCatalogue::readsWithoutDamage()
{
    bool readable = false;
    // The flag is filled in by fromFile, so reading and parsing are checked apart: an unreadable
    // resource fails here, and a parse error fails below with its line.
    const PoCatalog catalogue = PoCatalog::fromFile(QString::fromLatin1(EnglishCatalogueResource), &readable);
    QVERIFY(readable);
    QVERIFY2(!catalogue.isDamaged(),
             qPrintable(QStringLiteral("line %1: %2").arg(catalogue.errorLine()).arg(catalogue.errorString())));
    // A catalogue that reads whole but holds no entries still fails.
    QVERIFY(!catalogue.isEmpty());
}

void TestEnglishCatalogue::everyDeclaredStringHasAnEnglishEntry()
{
    const PoCatalog catalogue = englishCatalogue();
    // Captures the unit and the identifier of VLBRK_RESOURCESTRING(unit, identifier, "..."), so
    // (frm_dm, rs001, "...") gives frm_dm.rs001. A declaration whose third argument does not start
    // with a quoted text is not counted.
    const QRegularExpression declaration(QStringLiteral(R"(VLBRK_RESOURCESTRING\s*\(\s*(\w+)\s*,\s*(\w+)\s*,\s*")"));
    QStringList missing;
    int declared = 0;
    // Every .h and .cpp under src, subfolders included, is read from the folder the build names in
    // VLBRK_SOURCE_DIR.
    QDirIterator files(QStringLiteral(VLBRK_SOURCE_DIR "/src"), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : declaration.globalMatch(text)) {
            const QString name = match.captured(1) + QLatin1Char('.') + match.captured(2);
            ++declared;
            // An empty translation is taken as no entry. Report-pack names are counted as declared
            // but never checked.
            if (needsEnglishEntry(name) && catalogue.translateIdentifier(name).isEmpty())
                missing << name + QStringLiteral(" (") + files.fileName() + QLatin1Char(')');
        }
    }
    // With a wrong source folder no declaration is found, the missing list stays empty, and
    // without this check the case would pass.
    QVERIFY(declared > 0);
    // Misses are gathered first, so one run names every string without an entry and the file that
    // declares it.
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("no English entry in resources/lang/en.po for: ") + missing.join(QStringLiteral(", "))));
}

void TestEnglishCatalogue::everyRegisteredStringMatchesItsEntry()
{
    const PoCatalog catalogue = englishCatalogue();
    const QList<const ResourceString*> strings = ResourceStrings::all();
    QVERIFY(!strings.isEmpty());
    for (const ResourceString* string : strings) {
        const QString name = QString::fromLatin1(string->name());
        if (!needsEnglishEntry(name))
            continue;
        const PoCatalog::Entry* entry = entryNamed(catalogue, name);
        // QVERIFY2 returns from the case on failure, so entry is never dereferenced when it is
        // null.
        QVERIFY2(entry, qPrintable(name));
        // A fuzzy entry, or one with an empty msgstr, counts as untranslated.
        QVERIFY2(!entry->fuzzy && !entry->translation.isEmpty(), qPrintable(name));
        // A default changed in the code needs its entry looked at again.
        QVERIFY2(entry->source == string->defaultText(), qPrintable(name + QStringLiteral(": msgid differs")));
    }
}

void TestEnglishCatalogue::englishTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("english");
    // The row labels count the statuses in order, while the identifiers jump from rs007 to rs040.
    QTest::newRow("status 1") << "frm_dm.rs001"
                              << "Accepted";
    QTest::newRow("status 2") << "frm_dm.rs002"
                              << "Agreement";
    QTest::newRow("status 3") << "frm_dm.rs003"
                              << "Waiting for parts";
    QTest::newRow("status 4") << "frm_dm.rs004"
                              << "Under repair";
    QTest::newRow("status 5") << "frm_dm.rs005"
                              << "Ready";
    QTest::newRow("status 6") << "frm_dm.rs006"
                              << "Issued";
    QTest::newRow("status 7") << "frm_dm.rs007"
                              << "Without repair";
    QTest::newRow("status 8") << "frm_dm.rs040"
                              << "Request";
    QTest::newRow("status 9") << "frm_dm.rs041"
                              << "Repaired on the spot";
    QTest::newRow("days") << "frm_dm.rs066"
                          << "days";
    QTest::newRow("months") << "frm_dm.rs067"
                            << "months";
    QTest::newRow("initialising") << "gunit.rs005"
                                  << "Initialize...";
    QTest::newRow("connecting") << "gunit.rs006"
                                << "Loading database...";
    QTest::newRow("completing") << "gunit.rs007"
                                << "Completing the launch ...";
}

void TestEnglishCatalogue::englishTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, english);
    // Each row reads the catalogue again, so rows share no state.
    QCOMPARE(englishCatalogue().translateIdentifier(name), english);
}

QTEST_GUILESS_MAIN(TestEnglishCatalogue)
#include "tst_encatalogue.moc"
