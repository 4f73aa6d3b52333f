/*
 * Finds, within each bracketed expression of a template text, the identifiers outside quotes and
 * every SUM or COUNT call with its top-level arguments. scanTemplateText passes each expression
 * from expandBrackets to scanExpression, which steps over quoted strings with skipQuoted and
 * collects names. When a name is SUM or COUNT followed by "(", scanExpression reads the call's
 * arguments with readArguments.
 */
#include "templatescan.h"

#include "platform/report/bracketscanner.h"

namespace report {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Skips a quoted text starting at i; returns the index after its closing quote.
qsizetype skipQuoted(const QString& text, qsizetype i)
{
    // The quote is whichever of ' or " opened the string, so the other kind may appear inside it.
    // An unclosed quote runs to the end and returns text.size().
    const QChar quote = text.at(i);
    for (++i; i < text.size(); ++i) {
        if (text.at(i) == quote) {
            if (i + 1 < text.size() && text.at(i + 1) == quote) {
                ++i;  // a doubled quote stands for itself
                continue;
            }
            return i + 1;
        }
    }
    return i;
}

// Reads the arguments of a call whose "(" is at open; returns the index after its ")".
qsizetype readArguments(const QString& text, qsizetype open, QStringList& arguments)
{
    // depth counts open ( and [ so that only top-level commas split arguments: SUM(f(a, b), Rows)
    // gives "f(a, b)" and "Rows". An empty call gives no arguments, but SUM(a,) keeps an empty
    // last one. Without a closing bracket, the text after the last comma is dropped.
    int depth = 0;
    qsizetype start = open + 1;
    qsizetype i = open + 1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(text, i);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (depth == 0) {
                const QString last = text.mid(start, i - start).trimmed();
                if (!last.isEmpty() || !arguments.isEmpty())
                    arguments << last;
                return i + 1;
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            arguments << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
    return i;
}

void scanExpression(const QString& text, ExpressionScan& scan)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(text, i);
            continue;
        }
        if (!isNameStart(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && isNamePart(text.at(end)))
            ++end;
        const QString name = text.mid(i, end - i);
        scan.identifiers << name;
        qsizetype next = end;
        // Spaces between the name and "(" are allowed, so SUM (x) is a call.
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        const QString upper = name.toUpper();
        if (next < text.size() && text.at(next) == QLatin1Char('(') &&
            (upper == QLatin1String("SUM") || upper == QLatin1String("COUNT"))) {
            FunctionCall call;
            call.upperName = upper;
            readArguments(text, next, call.arguments);
            // The arguments may hold further calls; they are scanned as the text goes on.
            scan.calls << call;
        }
        // Resumes right after the name rather than after the call, so names inside the arguments
        // are collected as well.
        i = end;
    }
}

}  // namespace

ExpressionScan scanTemplateText(const QString& text)
{
    ExpressionScan scan;
    expandBrackets(text, [&scan](const QString& expression) -> std::optional<QString> {
        scanExpression(expression, scan);
        return std::nullopt;
    });
    return scan;
}

}  // namespace report
