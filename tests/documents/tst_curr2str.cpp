// Amounts in words: the groups, the grammatical forms, the kopecks cut from the currency value,
// the largest and the negative amounts, and words that are Cyrillic only.
#include "documents/curr2str.h"
#include "platform/i18n/resourcestring.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

// Tests of Curr2Str, TriadToStr and KopecksToStr, comparing their Russian output word for word,
// and of the default texts of the curr2str resource strings.
class TestCurr2Str : public QObject {
    Q_OBJECT

private slots:
    void amountInWords_data();
    void amountInWords();
    void dollarsAndKopecksInWords_data();
    void dollarsAndKopecksInWords();
    void triads_data();
    void triads();
    void kopecksAsDigits_data();
    void kopecksAsDigits();
    void wordsHaveNoLatinLetter();
};

namespace {
// Parses a literal amount exactly, without the rounding of a double. A malformed literal stops the
// run with qFatal instead of quietly yielding a zero amount.
Currency money(const char* text)
{
    Currency value;
    if (!Currency::tryParse(QString::fromLatin1(text), &value))
        qFatal("not an amount: %s", text);
    return value;
}
}  // namespace

void TestCurr2Str::amountInWords_data()
{
    QTest::addColumn<Currency>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("1234.50") << money("1234.50") << "Одна тысяча двести тридцать четыре рубля 50 копеек";
    QTest::newRow("21.01") << money("21.01") << "Двадцать один рубль 01 копейка";
    QTest::newRow("0.05") << money("0.05") << "Ноль рублей 05 копеек";
    QTest::newRow("0") << money("0") << "Ноль рублей 00 копеек";
    QTest::newRow("11") << money("11") << "Одиннадцать рублей 00 копеек";
    QTest::newRow("12.12") << money("12.12") << "Двенадцать рублей 12 копеек";
    QTest::newRow("14.14") << money("14.14") << "Четырнадцать рублей 14 копеек";
    QTest::newRow("21") << money("21") << "Двадцать один рубль 00 копеек";
    QTest::newRow("22") << money("22") << "Двадцать два рубля 00 копеек";
    QTest::newRow("24.22") << money("24.22") << "Двадцать четыре рубля 22 копейки";
    QTest::newRow("10.10") << money("10.10") << "Десять рублей 10 копеек";
    QTest::newRow("1 000") << money("1000") << "Одна тысяча рублей 00 копеек";
    QTest::newRow("2 000") << money("2000") << "Две тысячи рублей 00 копеек";
    QTest::newRow("3 000") << money("3000") << "Три тысячи рублей 00 копеек";
    QTest::newRow("11 000") << money("11000") << "Одиннадцать тысяч рублей 00 копеек";
    QTest::newRow("1 000 000") << money("1000000") << "Один миллион рублей 00 копеек";
    QTest::newRow("2 000 000") << money("2000000") << "Два миллиона рублей 00 копеек";
    // Kopecks are cut, not rounded: 0.129 gives 12, and 0.9999 below gives 99.
    QTest::newRow("0.129 is cut") << money("0.129") << "Ноль рублей 12 копеек";
    QTest::newRow("0.29 exactly") << money("0.29") << "Ноль рублей 29 копеек";
    // 0.29 has no exact double, so this row shows that fromDouble still lands on 29 kopecks rather
    // than 28.
    QTest::newRow("0.29 from a double") << Currency::fromDouble(0.29) << "Ноль рублей 29 копеек";
    QTest::newRow("0.9999") << money("0.9999") << "Ноль рублей 99 копеек";
    QTest::newRow("1 000 000 000") << money("1000000000") << "Один миллиард рублей 00 копеек";
    QTest::newRow("2 000 000 000") << money("2000000000") << "Два миллиарда рублей 00 копеек";
    QTest::newRow("5 000 000 000 000") << money("5000000000000") << "Пять триллионов рублей 00 копеек";
    // The raw value carries four decimal places: 9223372036854775800 is 922337203685477.5800,
    // hence 477 rubles and 58 kopecks.
    QTest::newRow("largest") << Currency::fromRaw(9223372036854775800)
                             << "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона "
                                "шестьсот восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек";
    // The int64 minimum, 922337203685477.5808 below zero, cannot be negated within int64. It is
    // expected to read as the largest value with a leading minus, its kopecks cut to 58 again.
    QTest::newRow("smallest") << Currency::fromRaw(std::numeric_limits<int64_t>::min())
                              << "Минус девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три "
                                 "миллиона шестьсот восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек";
    QTest::newRow("-5") << money("-5") << "Минус пять рублей 00 копеек";
    // The minus is written even when the ruble part is zero.
    QTest::newRow("-0.05") << money("-0.05") << "Минус ноль рублей 05 копеек";
    QTest::newRow("-1234.50") << money("-1234.50") << "Минус одна тысяча двести тридцать четыре рубля 50 копеек";
}

void TestCurr2Str::amountInWords()
{
    QFETCH(Currency, amount);
    QFETCH(QString, words);
    // Prefilled so the test shows that Curr2Str replaces the text rather than appending to it.
    QString text = QStringLiteral("left over");
    // As the digits column of the next test shows, true writes the kopecks as two digits;
    // Curr2StrRubles selects the ruble words.
    Curr2Str(true, Curr2StrRubles, text, amount);
    QCOMPARE(text, words);
}

void TestCurr2Str::dollarsAndKopecksInWords_data()
{
    QTest::addColumn<bool>("digits");
    QTest::addColumn<int>("currency");
    QTest::addColumn<Currency>("amount");
    QTest::addColumn<QString>("words");
    // With digits false the fraction is spelled out in words, kopecks taking feminine forms.
    // Currency 0 gives rubles and 1 gives dollars, whose cents end with "США".
    QTest::newRow("kopecks in words") << false << 0 << money("21.21") << "Двадцать один рубль двадцать одна копейка";
    QTest::newRow("two kopecks in words") << false << 0 << money("1.02") << "Один рубль две копейки";
    // A zero fraction stays "00 копеек" even when words were asked for.
    QTest::newRow("no kopecks in words") << false << 0 << money("3") << "Три рубля 00 копеек";
    QTest::newRow("dollars") << true << 1 << money("1.01") << "Один доллар 01 цент США";
    QTest::newRow("dollars, cents in words") << false << 1 << money("22.05") << "Двадцать два доллара пять центов США";
    QTest::newRow("no dollars") << true << 1 << money("0.12") << "Ноль долларов 12 центов США";
    QTest::newRow("no cents in words") << false << 1 << money("5") << "Пять долларов 00 центов США";
}

void TestCurr2Str::dollarsAndKopecksInWords()
{
    QFETCH(bool, digits);
    QFETCH(int, currency);
    QFETCH(Currency, amount);
    QFETCH(QString, words);
    QString text;
    Curr2Str(digits, currency, text, amount);
    QCOMPARE(text, words);
}

void TestCurr2Str::triads_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fraction");
    QTest::addColumn<QString>("words");
    // In these rows kind selects the unit word: 1 for rubles, 2 for thousands, 3 for millions, 6
    // for none. A zero count gives the unit word alone.
    QTest::newRow("0 thousands") << 0 << 2 << false << "тысяч ";
    QTest::newRow("1 thousand") << 1 << 2 << false << "одна тысяча ";
    QTest::newRow("1 million") << 1 << 3 << false << "один миллион ";
    QTest::newRow("999 units") << 999 << 1 << false << "девятьсот девяносто девять рублей ";
    QTest::newRow("112 units") << 112 << 1 << false << "сто двенадцать рублей ";
    QTest::newRow("101 units") << 101 << 1 << false << "сто один рубль ";
    // With fraction true the unit becomes kopecks, which take the feminine "две".
    QTest::newRow("42 kopecks") << 42 << 1 << true << "сорок две копейки";
    QTest::newRow("no unit word") << 7 << 6 << false << "семь ";
    // Values outside 0..999 give an empty string, which clears the prefilled text.
    QTest::newRow("beyond 999") << 1000 << 1 << false << "";
    QTest::newRow("negative") << -1 << 1 << false << "";
}

void TestCurr2Str::triads()
{
    QFETCH(int, n);
    QFETCH(int, kind);
    QFETCH(bool, fraction);
    QFETCH(QString, words);
    QString text = QStringLiteral("left over");
    TriadToStr(n, kind, fraction, false, text);
    QCOMPARE(text, words);
}

void TestCurr2Str::kopecksAsDigits_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00 копеек";
    QTest::newRow("5") << 5 << "05 копеек";
    QTest::newRow("11") << 11 << "11 копеек";
    QTest::newRow("21") << 21 << "21 копейка";
    QTest::newRow("34") << 34 << "34 копейки";
    // 100 is out of range for kopecks and yields an empty string.
    QTest::newRow("100") << 100 << "";
}

void TestCurr2Str::kopecksAsDigits()
{
    QFETCH(int, k);
    QFETCH(QString, text);
    QString result = QStringLiteral("left over");
    KopecksToStr(k, true, false, result);
    QCOMPARE(result, text);
}

void TestCurr2Str::wordsHaveNoLatinLetter()
{
    // Latin letters that look Cyrillic would print and sort as another word.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    int words = 0;
    // Only strings whose name starts with "curr2str." are checked.
    for (const ResourceString* string : ResourceStrings::all()) {
        if (!QLatin1String(string->name()).startsWith(QLatin1String("curr2str.")))
            continue;
        ++words;
        QVERIFY2(!string->defaultText().contains(latin), string->name());
    }
    // The count is pinned, so a word added to or dropped from the set fails here.
    QCOMPARE(words, 76);
    QString text;
    // Built amounts are checked as well, covering the text as Curr2Str composes it and not only
    // the default texts.
    Curr2Str(true, Curr2StrRubles, text, Currency::fromInt(1000000000));
    QVERIFY2(!text.contains(latin), qPrintable(text));
    // Three trillion takes the largest group word and needs a 64-bit integer.
    Curr2Str(true, Curr2StrRubles, text, Currency::fromInt(3000000000000));
    QVERIFY2(!text.contains(latin), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestCurr2Str)
#include "tst_curr2str.moc"
