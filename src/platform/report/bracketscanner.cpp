#include "bracketscanner.h"

#include <vector>

namespace report {

qsizetype closingBracket(QStringView text, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// Scans from different brackets differ only in their quote state at each later character
// (none, inside '...', inside "..."), and a quote character swaps two of these states. So the
// scans from all brackets run together as three bracket stacks, one per state, which quote
// characters swap: every "[" goes on the stack of the unquoted state (its own scan starts
// unquoted), and a "]" closes the top of that stack. Linear where a scan per bracket was
// quadratic on a text of unclosed brackets.
std::vector<qsizetype> closingBrackets(QStringView text)
{
    std::vector<qsizetype> closing(size_t(text.size()), -1);
    std::vector<qsizetype> unquoted, inSingle, inDouble;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            std::swap(unquoted, inSingle);
        } else if (c == QLatin1Char('"')) {
            std::swap(unquoted, inDouble);
        } else if (c == QLatin1Char('[')) {
            unquoted.push_back(i);
        } else if (c == QLatin1Char(']') && !unquoted.empty()) {
            closing[size_t(unquoted.back())] = i;
            unquoted.pop_back();
        }
    }
    return closing;
}

QString expandBrackets(const QString& text, const BracketExpander& expand)
{
    const std::vector<qsizetype> closing = closingBrackets(text);
    static const QString notExpressions = QStringLiteral("*+-/<=>");
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            result += QStringView(text).mid(i);
            break;
        }
        result += QStringView(text).mid(i, open - i);
        const qsizetype close = closing[size_t(open)];
        if (close < 0) {
            // Never closed: the "[" is plain text; later brackets still count.
            result += QLatin1Char('[');
            i = open + 1;
            continue;
        }
        const QString whole = text.mid(open, close - open + 1);
        const QString expression = text.mid(open + 1, close - open - 1);
        std::optional<QString> value;
        if (expression.isEmpty() || !notExpressions.contains(expression.at(0)))
            value = expand(expression);
        result += value ? *value : whole;
        i = close + 1;
    }
    return result;
}

QString expandBrackets(const QString& text, ExpressionParser& parser, const ValueText& toText)
{
    return expandBrackets(text, [&parser, &toText](const QString& expression) -> std::optional<QString> {
        try {
            const QVariant value = parser.evaluate(expression);
            if (isNullValue(value))
                return std::nullopt;
            return toText ? toText(value) : valueToText(value);
        } catch (const EAppError&) {
            return std::nullopt;
        }
    });
}

}  // namespace report
