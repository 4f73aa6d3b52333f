/*
 * Turns an amount of money into Russian words for printed documents. Curr2Str splits the absolute
 * value into whole units and the first two decimals. wholeInWords cuts the whole units into groups
 * of three digits, from the trillions down, and hands each group to TriadToStr. TriadToStr picks
 * masculine or feminine numerals and appends the unit word in the form that formOf chooses from
 * the group's last digits. KopecksToStr writes the fraction, and finish adds the zero word, the
 * sign and the capital letter; MoneyInWords maps a symbol through Curr2StrCurrencyOf and falls
 * back to bare words with the hundredths over 100 when no currency matches.
 */
#include "documents/curr2str.h"

#include "platform/i18n/resourcestring.h"

#include <array>

// Every word that another word may follow ends with one blank: texts are built by concatenation.
VLBRK_RESOURCESTRING(curr2str, rs001, "один ")
VLBRK_RESOURCESTRING(curr2str, rs002, "два ")
VLBRK_RESOURCESTRING(curr2str, rs003, "три ")
VLBRK_RESOURCESTRING(curr2str, rs004, "четыре ")
VLBRK_RESOURCESTRING(curr2str, rs005, "пять ")
VLBRK_RESOURCESTRING(curr2str, rs006, "шесть ")
VLBRK_RESOURCESTRING(curr2str, rs007, "семь ")
VLBRK_RESOURCESTRING(curr2str, rs008, "восемь ")
VLBRK_RESOURCESTRING(curr2str, rs009, "девять ")
VLBRK_RESOURCESTRING(curr2str, rs010, "одна ")
VLBRK_RESOURCESTRING(curr2str, rs011, "две ")
VLBRK_RESOURCESTRING(curr2str, rs012, "три ")
VLBRK_RESOURCESTRING(curr2str, rs013, "четыре ")
VLBRK_RESOURCESTRING(curr2str, rs014, "пять ")
VLBRK_RESOURCESTRING(curr2str, rs015, "шесть ")
VLBRK_RESOURCESTRING(curr2str, rs016, "семь ")
VLBRK_RESOURCESTRING(curr2str, rs017, "восемь ")
VLBRK_RESOURCESTRING(curr2str, rs018, "девять ")
VLBRK_RESOURCESTRING(curr2str, rs019, "десять ")
VLBRK_RESOURCESTRING(curr2str, rs020, "двадцать ")
VLBRK_RESOURCESTRING(curr2str, rs021, "тридцать ")
VLBRK_RESOURCESTRING(curr2str, rs022, "сорок ")
VLBRK_RESOURCESTRING(curr2str, rs023, "пятьдесят ")
VLBRK_RESOURCESTRING(curr2str, rs024, "шестьдесят ")
VLBRK_RESOURCESTRING(curr2str, rs025, "семьдесят ")
VLBRK_RESOURCESTRING(curr2str, rs026, "восемьдесят ")
VLBRK_RESOURCESTRING(curr2str, rs027, "девяносто ")
VLBRK_RESOURCESTRING(curr2str, rs028, "одиннадцать ")
VLBRK_RESOURCESTRING(curr2str, rs029, "двенадцать ")
VLBRK_RESOURCESTRING(curr2str, rs030, "тринадцать ")
VLBRK_RESOURCESTRING(curr2str, rs031, "четырнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs032, "пятнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs033, "шестнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs034, "семнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs035, "восемнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs036, "девятнадцать ")
VLBRK_RESOURCESTRING(curr2str, rs037, "сто ")
VLBRK_RESOURCESTRING(curr2str, rs038, "двести ")
VLBRK_RESOURCESTRING(curr2str, rs039, "триста ")
VLBRK_RESOURCESTRING(curr2str, rs040, "четыреста ")
VLBRK_RESOURCESTRING(curr2str, rs041, "пятьсот ")
VLBRK_RESOURCESTRING(curr2str, rs042, "шестьсот ")
VLBRK_RESOURCESTRING(curr2str, rs043, "семьсот ")
VLBRK_RESOURCESTRING(curr2str, rs044, "восемьсот ")
VLBRK_RESOURCESTRING(curr2str, rs045, "девятьсот ")
VLBRK_RESOURCESTRING(curr2str, rs046, "копейка")
VLBRK_RESOURCESTRING(curr2str, rs047, "копейки")
VLBRK_RESOURCESTRING(curr2str, rs048, "копеек")
VLBRK_RESOURCESTRING(curr2str, rs049, "рубль ")
VLBRK_RESOURCESTRING(curr2str, rs050, "рубля ")
VLBRK_RESOURCESTRING(curr2str, rs051, "рублей ")
VLBRK_RESOURCESTRING(curr2str, rs052, "тысяча ")
VLBRK_RESOURCESTRING(curr2str, rs053, "тысячи ")
VLBRK_RESOURCESTRING(curr2str, rs054, "тысяч ")
VLBRK_RESOURCESTRING(curr2str, rs055, "миллион ")
VLBRK_RESOURCESTRING(curr2str, rs056, "миллиона ")
VLBRK_RESOURCESTRING(curr2str, rs057, "миллионов ")
VLBRK_RESOURCESTRING(curr2str, rs058, "миллиард ")
VLBRK_RESOURCESTRING(curr2str, rs059, "миллиарда ")
VLBRK_RESOURCESTRING(curr2str, rs060, "миллиардов ")
VLBRK_RESOURCESTRING(curr2str, rs061, "триллион ")
VLBRK_RESOURCESTRING(curr2str, rs062, "триллиона ")
VLBRK_RESOURCESTRING(curr2str, rs063, "триллионов ")
// The thousands once more; kept for catalogues that translate them, not used.
VLBRK_RESOURCESTRING(curr2str, rs064, "тысяча ")
VLBRK_RESOURCESTRING(curr2str, rs065, "тысячи ")
VLBRK_RESOURCESTRING(curr2str, rs066, "тысяч ")
VLBRK_RESOURCESTRING(curr2str, rs067, "цент США")
VLBRK_RESOURCESTRING(curr2str, rs068, "цента США")
VLBRK_RESOURCESTRING(curr2str, rs069, "центов США")
VLBRK_RESOURCESTRING(curr2str, rs070, "доллар ")
VLBRK_RESOURCESTRING(curr2str, rs071, "доллара ")
VLBRK_RESOURCESTRING(curr2str, rs072, "долларов ")
VLBRK_RESOURCESTRING(curr2str, rs073, "00 центов США")
VLBRK_RESOURCESTRING(curr2str, rs074, "00 копеек")
VLBRK_RESOURCESTRING(curr2str, rs075, "ноль ")
VLBRK_RESOURCESTRING(curr2str, rs076, "минус ")

namespace {
using Words9 = std::array<const ResourceString*, 9>;  // index 1..9 at 0..8
using Forms = std::array<const ResourceString*, 3>;  // grammatical forms 1..3 at 0..2

// Masculine numerals, used for rubles, dollars, bare numbers and the million and higher groups;
// they differ from the feminine table only in the words for 1 and 2.
const Words9 onesMasculine{&curr2str::rs001, &curr2str::rs002, &curr2str::rs003, &curr2str::rs004, &curr2str::rs005,
                           &curr2str::rs006, &curr2str::rs007, &curr2str::rs008, &curr2str::rs009};
// Feminine numerals, used for the thousands group and for kopecks and cents: 1 gives "одна " and 2
// gives "две ".
const Words9 onesFeminine{&curr2str::rs010, &curr2str::rs011, &curr2str::rs012, &curr2str::rs013, &curr2str::rs014,
                          &curr2str::rs015, &curr2str::rs016, &curr2str::rs017, &curr2str::rs018};
// Tens by their digit; index 1 is the word for exactly 10, which TriadToStr uses alone because
// 11..19 have their own table.
const Words9 tens{&curr2str::rs019, &curr2str::rs020, &curr2str::rs021, &curr2str::rs022, &curr2str::rs023,
                  &curr2str::rs024, &curr2str::rs025, &curr2str::rs026, &curr2str::rs027};
const Words9 teens{&curr2str::rs028, &curr2str::rs029, &curr2str::rs030, &curr2str::rs031, &curr2str::rs032,
                   &curr2str::rs033, &curr2str::rs034, &curr2str::rs035, &curr2str::rs036};  // 11..19
const Words9 hundreds{&curr2str::rs037, &curr2str::rs038, &curr2str::rs039, &curr2str::rs040, &curr2str::rs041,
                      &curr2str::rs042, &curr2str::rs043, &curr2str::rs044, &curr2str::rs045};
// Each Forms table holds the unit word in the three forms formOf returns. The fraction words carry
// no trailing blank because they always end the text.
const Forms kopecks{&curr2str::rs046, &curr2str::rs047, &curr2str::rs048};
const Forms rubles{&curr2str::rs049, &curr2str::rs050, &curr2str::rs051};
const Forms thousands{&curr2str::rs052, &curr2str::rs053, &curr2str::rs054};
const Forms millions{&curr2str::rs055, &curr2str::rs056, &curr2str::rs057};
const Forms billions{&curr2str::rs058, &curr2str::rs059, &curr2str::rs060};
const Forms trillions{&curr2str::rs061, &curr2str::rs062, &curr2str::rs063};
const Forms cents{&curr2str::rs067, &curr2str::rs068, &curr2str::rs069};
const Forms dollarWords{&curr2str::rs070, &curr2str::rs071, &curr2str::rs072};

// Maps digit 1..9 to slot 0..8. Callers pass only 1..9 (a hundreds or tens digit, a nonzero ones
// digit, or n - 10 for 11..19), so 0 never reaches the table.
QString word(const Words9& table, int index) { return table[size_t(index - 1)]->text(); }
QString form(const Forms& table, int f) { return table[size_t(f - 1)]->text(); }

// Form 1 for a last digit 1, 2 for 2..4, 3 otherwise and for 11..19.
int formOf(int n)
{
    // Worked values: 21 gives 1; 112 gives 3 through the 11..19 check; 34 gives 2; 0 and 25 give
    // 3.
    const int lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 19)
        return 3;
    const int last = n % 10;
    if (last == 1)
        return 1;
    return last >= 2 && last <= 4 ? 2 : 3;
}
}  // namespace

void TriadToStr(int n, int kind, bool fraction, bool dollars, QString& text)
{
    // The text is cleared first, so a rejected number leaves it empty rather than holding an
    // earlier group's words.
    text.clear();
    if (n < 0 || n > 999)
        return;
    // Form 3 stays for every case that names no ones digit: 0, 10, 11..19, and whole tens or
    // hundreds such as 200 ("двести рублей ").
    int f = 3;
    // Kind 2 and fractions count feminine nouns, so they take the feminine 1 and 2.
    const Words9& ones = kind == 2 || fraction ? onesFeminine : onesMasculine;
    if (const int h = n / 100; h > 0)
        text += word(hundreds, h);
    n %= 100;
    if (n >= 20) {
        text += word(tens, n / 10);
        if (const int o = n % 10; o > 0) {
            text += word(ones, o);
            // Only the ones digit decides the form here, since 20..99 cannot meet the 11..19 rule:
            // 231 with kind 2 becomes "двести тридцать одна тысяча ".
            f = formOf(o);
        }
    } else if (n == 10) {
        text += word(tens, 1);
    } else if (n > 10) {
        text += word(teens, n - 10);
    } else if (n > 0) {
        text += word(ones, n);
        f = formOf(n);
    }
    const Forms* unit = nullptr;
    // The fraction flag outranks the group kind, but only for kinds 1..5. Kind 0, or any other
    // kind, adds no unit word, which gives the bare numbers MoneyInWords needs.
    if (fraction && kind >= 1 && kind <= 5)
        unit = dollars ? &cents : &kopecks;
    else if (kind == 1)
        unit = dollars ? &dollarWords : &rubles;
    else if (kind == 2)
        unit = &thousands;
    else if (kind == 3)
        unit = &millions;
    else if (kind == 4)
        unit = &billions;
    else if (kind == 5)
        unit = &trillions;
    if (unit)
        text += form(*unit, f);
}

void KopecksToStr(int k, bool asDigits, bool dollars, QString& text)
{
    text.clear();
    if (k < 0 || k > 99)
        return;
    if (asDigits) {
        // Digits are padded to two places and the form follows the number: 5 gives "05 копеек", 21
        // gives "21 копейка", 3 gives "03 копейки".
        text = QString::number(k).rightJustified(2, u'0') + QLatin1Char(' ') + form(dollars ? cents : kopecks, formOf(k));
        return;
    }
    // Words go through TriadToStr as kind 1 with the fraction flag, so 21 becomes "двадцать одна
    // копейка". Zero is never spelled out and keeps its fixed digit text.
    if (k > 0)
        TriadToStr(k, 1, true, dollars, text);
    else
        text = dollars ? curr2str::rs073.text() : curr2str::rs074.text();
}

namespace {
// The whole units of an amount in words, from the trillions down; with unit words the last
// group ends with the currency word in its form, without them the words stand alone.
QString wholeInWords(quint64 rest, bool unitWords, bool dollars)
{
    struct Group {
        quint64 power;
        int kind;
    };
    // Each group's count is the quotient by its power and the remainder moves on, so after the
    // loop rest holds 0..999.
    static constexpr Group groups[] = {{1000000000000ULL, 5}, {1000000000ULL, 4}, {1000000ULL, 3}, {1000ULL, 2}};
    QString text, part;
    for (const Group& g : groups) {
        const quint64 n = rest / g.power;
        rest %= g.power;
        // Empty groups are skipped entirely: 5000123 gives the millions and then the last group,
        // with no thousands word between them.
        if (n > 0) {
            TriadToStr(int(n), g.kind, false, dollars, part);
            text += part;
        }
    }
    // A zero last group still needs the currency word, in form 3. So 5000 gives "пять тысяч рублей
    // ", and 0 gives only "рублей ", to which finish adds the zero word; without unit words
    // nothing is added.
    if (rest < 1) {
        if (unitWords)
            text += form(dollars ? dollarWords : rubles, 3);
    } else {
        // Kind 0 when unit words are off gives bare masculine numerals, such as "девяносто четыре
        // ".
        TriadToStr(int(rest), unitWords ? 1 : 0, false, dollars, part);
        text += part;
    }
    return text;
}

// The sign and the first letter of amount words.
void finish(QString& text, bool belowOne, bool negative)
{
    // The zero word goes in first and the sign is then put before it, so a negative amount below
    // one unit reads "минус ноль ..."; upper-casing comes last so it lands on whichever word
    // leads.
    if (belowOne)
        text.prepend(curr2str::rs075.text());
    if (negative)
        text.prepend(curr2str::rs076.text());
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
}

// The magnitude of an amount in ten-thousandths: exact even for the smallest Currency.
quint64 magnitude(Currency amount) { return amount.raw() < 0 ? quint64(0) - quint64(amount.raw()) : quint64(amount.raw()); }
}  // namespace

void Curr2Str(bool kopecksAsDigits, int currency, QString& text, Currency amount)
{
    // Any currency value other than Curr2StrDollars is written in rubles.
    const bool dollars = currency == Curr2StrDollars;
    const quint64 raw = magnitude(amount);
    // At ten-thousandths, raw 12345678 (1234.5678) gives 1234 whole units and k = 5678 / 100 = 56.
    const int k = int(raw % quint64(Currency::Scale) / 100);  // cut, not rounded
    text = wholeInWords(raw / quint64(Currency::Scale), true, dollars);
    QString part;
    KopecksToStr(k, kopecksAsDigits, dollars, part);
    text += part;
    // Below-one is judged on the magnitude, negativity on the signed raw value.
    finish(text, raw < quint64(Currency::Scale), amount.raw() < 0);
}

int Curr2StrCurrencyOf(const QString& symbol)
{
    // The symbol is trimmed and compared without regard to case, so " usd " and "Usd" both match;
    // an empty symbol matches nothing and yields -1.
    const QString s = symbol.trimmed();
    // The ruble symbols include non-Latin text, so they are decoded from UTF-8; the dollar symbols
    // are plain ASCII and compared as Latin-1.
    for (const char* ruble : {"₽", "руб.", "руб", "р.", "RUB", "RUR", "Br", "BYN"})
        if (s.compare(QString::fromUtf8(ruble), Qt::CaseInsensitive) == 0)
            return Curr2StrRubles;
    for (const char* dollar : {"$", "US$", "USD"})
        if (s.compare(QLatin1String(dollar), Qt::CaseInsensitive) == 0)
            return Curr2StrDollars;
    return -1;
}

QString MoneyInWords(Currency amount, const QString& symbol)
{
    QString text;
    const int currency = Curr2StrCurrencyOf(symbol);
    if (currency >= 0) {
        // A known currency always gets its kopecks or cents as digits.
        Curr2Str(true, currency, text, amount);
        return text;
    }
    // No words for this currency: never another currency's words beside its amount.
    const quint64 raw = magnitude(amount);
    const int k = int(raw % quint64(Currency::Scale) / 100);
    // Neither currency flag applies, so the words are bare masculine numerals followed by the two
    // decimals over 100: 94.47 with "€" gives "девяносто четыре 47/100 €" before finish.
    text = wholeInWords(raw / quint64(Currency::Scale), false, false) + QString::number(k).rightJustified(2, u'0') +
           QStringLiteral("/100");
    // An empty or blank symbol adds nothing, so the text then ends at "/100".
    if (!symbol.trimmed().isEmpty())
        text += QLatin1Char(' ') + symbol.trimmed();
    // Zero whole units leave the words empty, so finish's zero word turns 0.05 into "Ноль 05/100".
    finish(text, raw < quint64(Currency::Scale), amount.raw() < 0);
    return text;
}
