// The texts of the 47 rights: which resource string or report name each item shows, how report
// items are built, and that the English catalogue carries every one of them.
#include "core/rightstexts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// One catalogue entry as read back: msgid is the source text that must equal a string's default
// text, and msgstr is its translation. readPoByContext files each entry under its msgctxt.
struct PoEntry {
    QString msgid;
    QString msgstr;
};

// Drops the first and last characters of the trimmed text without checking them, then resolves
// backslash escapes. A backslash followed by n becomes a newline, and any other escaped character
// is kept as written. For example, the PO text "a\"b\n" becomes a, a double quote, b and a
// newline.
QString unquotePo(const QString& quoted)
{
    QString text = quoted.trimmed();
    text = text.mid(1, text.size() - 2);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            // The pre-increment consumes the escaped character, so the loop's own ++i moves past
            // it. A backslash that is the last character fails the bound check and is copied as it
            // stands.
            const QChar next = text.at(++i);
            result += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// Reads msgctxt/msgid/msgstr entries, continuation lines included.
QHash<QString, PoEntry> readPoByContext(const QString& path)
{
    // An unreadable or missing file gives an empty hash. englishCatalogueCarriesEveryText checks
    // for that first, so a wrong path fails with the path named rather than with every string
    // missing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, PoEntry> entries;
    QString context, msgid, msgstr;
    // Points at the field that continuation lines append to. It is null before the first keyword
    // and after each flush, so quoted lines outside an entry are ignored.
    QString* current = nullptr;
    // Stores the gathered entry only when it had a msgctxt, so context-less entries such as the
    // header are dropped. A repeated context replaces the earlier entry, because QHash::insert
    // overwrites.
    auto flush = [&] {
        if (!context.isEmpty())
            entries.insert(context, {msgid, msgstr});
        context.clear();
        msgid.clear();
        msgstr.clear();
        current = nullptr;
    };
    // The keyword must start the line and be followed by whitespace and a quoted string. Forms
    // like msgstr[0] therefore never match and are skipped as continuation text.
    static const QRegularExpression keyword(QStringLiteral(R"(^(msgctxt|msgid|msgstr)\s+(".*")\s*$)"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = keyword.match(line);
        if (m.hasMatch()) {
            const QString key = m.captured(1);
            if (key == QLatin1String("msgctxt")) {
                // A msgctxt opens a new entry, so the previous one is stored first. A msgid or
                // msgstr seen before any msgctxt is cleared by this flush and lost, which assumes
                // the usual msgctxt, msgid, msgstr order.
                flush();
                current = &context;
            } else {
                current = key == QLatin1String("msgid") ? &msgid : &msgstr;
            }
            *current = unquotePo(m.captured(2));
        } else if (current && line.trimmed().startsWith(QLatin1Char('"'))) {
            *current += unquotePo(line);
        }
    }
    // The last entry has no following msgctxt to flush it, so it is stored here.
    flush();
    return entries;
}

// The embedded English catalogue.
QString englishCatalogue() { return QStringLiteral(VLBRK_SOURCE_DIR "/resources/lang/en.po"); }

// Zero-based indices of the rights whose item text comes from a report name instead of a text of
// their own. Index 3 is shown as item "4." naming report "5.".
const QSet<int> reportRights{3, 4, 5, 6, 36, 37, 38};
}  // namespace

class TestRightsTexts : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so the English strings set in reportItemFollowsTranslation
    // cannot change the Russian texts checked by the other tests.
    void cleanup() { ResourceStrings::setTranslations({}); }
    void tableCoversEveryRightInOrder();
    void itemTextStartsWithItemNumber();
    void itemText_data();
    void itemText();
    void itemTextOutOfRangeIsEmpty();
    void reportItemFollowsTranslation();
    void englishCatalogueCarriesEveryText();
};

// Checks the whole pairing at once. There are exactly 47 entries, each entry's right equals its
// position, report rights carry only a report string, and every other right carries only a text.
// No resource string, compared by address, serves two rights.
void TestRightsTexts::tableCoversEveryRightInOrder()
{
    const auto& sources = RightTextSources();
    QCOMPARE(int(sources.size()), 47);
    QSet<const ResourceString*> used;
    for (int n = 0; n < UserRightCount; ++n) {
        const RightTextSource& source = sources[n];
        QCOMPARE(source.right, n);
        QCOMPARE(source.report != nullptr, reportRights.contains(n));
        QCOMPARE(source.text == nullptr, reportRights.contains(n));
        const ResourceString* string = source.text ? source.text : source.report;
        QVERIFY2(!used.contains(string), qPrintable(QString::number(n)));
        used.insert(string);
    }
}

void TestRightsTexts::itemTextStartsWithItemNumber()
{
    for (int n = 0; n < UserRightCount; ++n) {
        // Item numbers are one-based, so right 0 must start with "1. " and right 46 with "47. ".
        const QString head = QString::number(n + 1) + QStringLiteral(". ");
        QVERIFY2(RightItemText(n).startsWith(head), qPrintable(RightItemText(n)));
    }
}

void TestRightsTexts::itemText_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");

    // Each row pins the exact default text. The rows named for quotes and for the trailing space
    // guard characters that easy edits would drop; row 26 must keep its final space.
    QTest::newRow("0") << 0 << "1. Доступ к справочнику пользователей (это окно)";
    // A report item joins the item's own number, the shared access prefix and the report's name in
    // angle brackets. The report name carries its own number, 5 here, which differs from the item
    // number 4.
    QTest::newRow("3 report") << 3 << "4. Доступ к отчету <5. Наличие на складе>";
    QTest::newRow("6 report") << 6 << "7. Доступ к отчету <8. По мастерам и статусам>";
    QTest::newRow("7") << 7 << "8. Доступ к количеству печатаемых копий";
    QTest::newRow("9 quotes") << 9 << "10. Доступ к полям \"Дата\" и \"Номер\" документа";
    QTest::newRow("21 closing quote") << 21 << "22. Доступ к справочнику \"Склады\"";
    QTest::newRow("26 trailing space") << 26 << "27. Показывать вкладки <Касса> и <Деньги> ";
    QTest::newRow("35") << 35 << "36. Доступ к полю <Мастер> вкладки <Подробно>";
    QTest::newRow("36 report") << 36 << "37. Доступ к отчету <13. По исполнителям и статусу за период>";
    QTest::newRow("38 report") << 38 << "39. Доступ к отчету <19. Исполнители и ремонты>";
    QTest::newRow("39") << 39 << "40. Открывать акт выполненных работ при установке статуса <Выданные>";
    QTest::newRow("43") << 43 << "44. Доступ к справочнику <Клиенты>";
    QTest::newRow("44") << 44 << "45. Запретить статус <Выданные> если нет статусов <Готово> или <Без ремонта>";
    QTest::newRow("46") << 46 << "47. Показывать только свои данные в отчете <19. Исполнители и ремонты>";
}

void TestRightsTexts::itemText()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(RightItemText(n), text);
}

void TestRightsTexts::itemTextOutOfRangeIsEmpty()
{
    QVERIFY(RightItemText(-1).isEmpty());
    // Both one before the first right and one past the last (index 47 of 0..46) must give an empty
    // string, not a crash.
    QVERIFY(RightItemText(47).isEmpty());
}

void TestRightsTexts::reportItemFollowsTranslation()
{
    // The translated prefix starts with ". ", so the report item becomes "4" + ". Access to the
    // report " + "<" + "5. Availability" + ">". An ordinary item's translation already holds its
    // number, so item 7 is shown exactly as translated.
    ResourceStrings::setTranslations({
        {QStringLiteral("frm_usrs.rs004"), QStringLiteral(". Access to the report ")},
        {QStringLiteral("frm_prn.rs005"), QStringLiteral("5. Availability")},
        {QStringLiteral("frm_usrs.rs005"), QStringLiteral("8. Access to the number of copies to be printed")},
    });
    QCOMPARE(RightItemText(3), QStringLiteral("4. Access to the report <5. Availability>"));
    QCOMPARE(RightItemText(7), QStringLiteral("8. Access to the number of copies to be printed"));
}

void TestRightsTexts::englishCatalogueCarriesEveryText()
{
    const QString path = englishCatalogue();
    // Keys are "unit.name" contexts such as frm_usrs.rs001, matching ResourceString::name().
    const QHash<QString, PoEntry> catalogue = readPoByContext(path);
    QVERIFY2(!catalogue.isEmpty(), qPrintable(path));

    QList<const ResourceString*> expected;
    for (const RightTextSource& source : RightTextSources())
        expected << (source.text ? source.text : source.report);
    expected << &frm_usrs::rs004 << &frm_usrs::rs039 << &frm_usrs::rs040 << &gunit::rs009 << &gunit::rs010 << &gunit::rs011;

    for (const ResourceString* string : expected) {
        const QString name = QString::fromLatin1(string->name());
        QVERIFY2(catalogue.contains(name), qPrintable(name));
        // The msgid must equal the compiled-in default text, so a default edited without updating
        // the catalogue fails here. A non-empty msgstr means the text is actually translated.
        QCOMPARE(catalogue.value(name).msgid, string->defaultText());
        QVERIFY2(!catalogue.value(name).msgstr.isEmpty(), qPrintable(name));
    }
    // Spot checks on real translations, one from each resource unit, so a catalogue whose msgstr
    // merely repeats the msgid fails.
    QCOMPARE(catalogue.value(QStringLiteral("frm_usrs.rs001")).msgstr,
             QStringLiteral("1. Access to user's control (this window)"));
    QCOMPARE(catalogue.value(QStringLiteral("frm_prn.rs019")).msgstr, QStringLiteral("19. Performers and repairs"));
    QCOMPARE(catalogue.value(QStringLiteral("gunit.rs011")).msgstr, QStringLiteral("Write-off to repair"));
}

// Runs without creating an application object; the texts need none.
QTEST_APPLESS_MAIN(TestRightsTexts)
#include "tst_rightstexts.moc"
