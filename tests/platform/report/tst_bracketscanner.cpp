// Template expansion: each [expression] is replaced by its value; unknown names, expressions
// that do not parse or give Null, and brackets that begin with an operator stay as written.
#include "platform/report/bracketscanner.h"

#include <QLocale>
#include <QtTest>

using namespace report;

// Tests expandBrackets and the bracket matchers, using a LowerCase parser whose variables and
// GETADATA function are set up by setUpTemplateParser.
class TstBracketScanner : public QObject {
    Q_OBJECT

private:
    // The resolver reads this member at each lookup, so a test can change it before expanding;
    // insertedTextIsNotExpandedAgain sets it to bracketed text and restores it afterwards.
    QString m_clientName = QStringLiteral("Иванов");

    void setUpTemplateParser(ExpressionParser& parser)
    {
        // Names arrive lower-cased because the parser uses VariableNames::LowerCase, so ClntNm and
        // CLNTNM both reach clntnm. Returning false marks a name as unknown and its bracket stays
        // as written; nothing resolves to Null, which is also left unexpanded.
        parser.setVariableResolver([this](const QString& name, QVariant& value) {
            if (name == QLatin1String("clntnm"))
                value = m_clientName;
            else if (name == QLatin1String("docn"))
                value = QStringLiteral("17");
            else if (name == QLatin1String("wrksum"))
                value = 1500.5;
            else if (name == QLatin1String("nothing"))
                value = QVariant();
            else
                return false;
            return true;
        });
        // Only GETADATA is handled. Its first argument, compared with пароль without regard to
        // case, gives 1234, and any other text gives an empty string. Any other function name
        // returns false, so OTHER(1) stays as written.
        parser.setFunctionHandler([](const QString& name, const ExprArguments& args, QVariant& result) {
            if (name != QLatin1String("GETADATA"))
                return false;
            const QString item = valueToText(args.at(0).value());
            result = item.compare(QStringLiteral("пароль"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1234") : QString();
            return true;
        });
    }

private slots:
    // Pins the number format so that results such as 3001 do not depend on the locale of the
    // machine running the test.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void expand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* text, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        row("variable", "Dear [clntnm], repair [docn] is ready.", "Dear Иванов, repair 17 is ready.");
        row("any letter case", "[ClntNm]/[CLNTNM]", "Иванов/Иванов");
        // wrksum is 1500.5, so wrksum * 2 gives 3001. docn is the text 17, so + '/A' joins the two
        // texts into 17/A.
        row("expression", "Total: [wrksum * 2] ([docn + '/A'])", "Total: 3001 (17/A)");
        row("unknown kept", "Hi [unknown]!", "Hi [unknown]!");
        row("Null kept", "[nothing]", "[nothing]");
        row("syntax error kept", "a [(] b", "a [(] b");
        row("empty kept", "[] [ ]", "[] [ ]");
        row("starts with =", "[=x] [=clntnm]", "[=x] [=clntnm]");
        // Each of these brackets starts with an operator character, so it is kept as written and
        // never evaluated.
        row("starts with other operators", "[*][+1][-1][/][<b>][>]", "[*][+1][-1][/][<b>][>]");
        row("function call-back", "Password: [GETADATA('Пароль')]", "Password: 1234");
        row("function, any case", "[GetAData('ПАРОЛЬ')]", "1234");
        row("function gives empty text", "<[GETADATA('Нет')]>", "<>");
        row("other function kept", "[OTHER(1)]", "[OTHER(1)]");
        // Brackets inside quotes do not close the expression: COPY('a]b[c', 1, 3) gives a]b, and
        // "]" + clntnm puts ] in front of the client name.
        row("brackets inside quotes", "[COPY('a]b[c', 1, 3)] [\"]\" + clntnm]", "a]b ]Иванов");
        // The outer [ pairs with the last ], and the parser reads the inner [docn] as a variable,
        // so the condition compares 17 with '17'.
        row("nested brackets", "[IF([docn] = '17', 'yes', 'no')]", "yes");
        // Apostrophes act as quotes only inside a bracket, so the one in Don't does not hide the
        // [docn] that follows it.
        row("quotes outside brackets are text", "Don't forget [docn]'s parts", "Don't forget 17's parts");
        row("unclosed bracket", "a [docn", "a [docn");
        // The inner pair takes the only ], so the first [ never closes and stays as text, while
        // the inner bracket is still expanded.
        row("unclosed then closed", "a [ [docn]", "a [ 17");
        row("closing bracket alone", "a ] [docn]", "a ] 17");
        row("no brackets", "plain text", "plain text");
    }

    void expand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ExpressionParser parser(VariableNames::LowerCase);
        setUpTemplateParser(parser);
        QCOMPARE(expandBrackets(text, parser), expected);
    }

    void insertedTextIsNotExpandedAgain()
    {
        // The client name itself holds brackets; the expected output shows that the substituted
        // text is copied in as it is and not scanned again.
        m_clientName = QStringLiteral("[docn] & [GETADATA('Пароль')]");
        ExpressionParser parser(VariableNames::LowerCase);
        setUpTemplateParser(parser);
        QCOMPARE(expandBrackets(QStringLiteral("To [clntnm], no. [docn]"), parser),
                 QStringLiteral("To [docn] & [GETADATA('Пароль')], no. 17"));
        m_clientName = QStringLiteral("Иванов");
    }

    // expandBrackets also accepts a callback that returns nullopt to keep a bracket. seen shows it
    // receives the inner text of each outermost bracket, including nested and quoted brackets, but
    // never [=d], which starts with an operator.
    void expanderDecides()
    {
        QStringList seen;
        const QString out =
            expandBrackets(QStringLiteral("[a][b [c]]['x]y'][=d]"), [&seen](const QString& e) -> std::optional<QString> {
                seen << e;
                if (e == QLatin1String("a"))
                    return QStringLiteral("A");
                return std::nullopt;
            });
        QCOMPARE(out, QStringLiteral("A[b [c]]['x]y'][=d]"));
        QCOMPARE(seen, (QStringList{"a", "b [c]", "'x]y'"}));
    }

    void closingBracket_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("close");
        // open and close are the indices of a [ and its matching ]: in x[ab] the [ is at 1 and the
        // ] at 4.
        QTest::newRow("simple") << "x[ab]" << 1 << 4;
        QTest::newRow("nested") << "[a[b]c]" << 0 << 6;
        QTest::newRow("single quotes") << "[a']'b]" << 0 << 6;
        QTest::newRow("double quotes") << "[\"[\"]" << 0 << 4;
        // The [ at 0 finds no partner because [b] takes the only ], and -1 marks it as unclosed.
        QTest::newRow("unclosed") << "[a[b]" << 0 << -1;
        // The unmatched apostrophe swallows the ] after it, so the bracket never closes.
        QTest::newRow("unclosed quote") << "[a']" << 0 << -1;
    }

    void closingBracket()
    {
        QFETCH(QString, text);
        QFETCH(int, open);
        QFETCH(int, close);
        // closingBracket scans from one index, while closingBrackets builds a table for every
        // index; both must give the same answer for the opening bracket.
        QCOMPARE(int(report::closingBracket(text, open)), close);
        QCOMPARE(int(report::closingBrackets(text).at(size_t(open))), close);
    }

    // The one-pass table finds what a scan from each bracket finds, for every text of up to
    // seven characters made of brackets, both quotes and a letter.
    void closingBracketsMatchTheScanEverywhere()
    {
        // Five characters at lengths 0 to 7 give 5^0 + … + 5^7 = 97656 texts, and each one is
        // checked at every index.
        const QString alphabet = QStringLiteral("[]'\"a");
        QString text;
        std::function<void(int)> each = [&](int left) {
            const std::vector<qsizetype> table = report::closingBrackets(text);
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Any position that does not hold a [ must have -1 in the table.
                const qsizetype expected = text.at(i) == QLatin1Char('[') ? report::closingBracket(text, i) : -1;
                if (table[size_t(i)] != expected)
                    QFAIL(qPrintable(
                        QStringLiteral("%1 at %2: %3 instead of %4").arg(text).arg(i).arg(table[size_t(i)]).arg(expected)));
            }
            if (left == 0)
                return;
            // Appends each character, recurses with one fewer left, then chops it again, so text
            // is back to its prefix after each branch.
            for (QChar c : alphabet) {
                text.append(c);
                each(left - 1);
                text.chop(1);
            }
        };
        each(7);
    }

    void unclosedBracketsStayText()
    {
        // Each "[" would once scan to the end of the text: 100,000 of them took minutes.
        const QString text = QString(100000, QLatin1Char('[')) + QStringLiteral("[x]");
        // calls counts expansions. Only the final [x] closes, so the 100000 open brackets stay
        // text and the callback runs exactly once.
        int calls = 0;
        const QString out = expandBrackets(text, [&calls](const QString&) -> std::optional<QString> {
            ++calls;
            return QStringLiteral("X");
        });
        QCOMPARE(out, QString(100000, QLatin1Char('[')) + QLatin1Char('X'));
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TstBracketScanner)
#include "tst_bracketscanner.moc"
