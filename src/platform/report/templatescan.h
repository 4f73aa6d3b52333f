#pragma once
// What the reader needs to know of a template's expressions before it prints anything: the
// names they use (the page number, the number of pages) and the SUM and COUNT calls of footers,
// whose rows must be added up while the rows print.
#include <QString>
#include <QStringList>
#include <QVector>

namespace report {

struct FunctionCall {
    QString upperName;
    QStringList arguments;  // each as written, trimmed
};

struct ExpressionScan {
    QStringList identifiers;  // names outside quotes, as written
    QVector<FunctionCall> calls;  // calls of SUM and COUNT
};

// Scans the [expression] parts of a memo or barcode text.
ExpressionScan scanTemplateText(const QString& text);

}  // namespace report
