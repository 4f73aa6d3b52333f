#pragma once
// The dataset's Filter text: comparisons of fields with numbers, quoted texts or other fields,
// joined with AND, OR, NOT and brackets, e.g. "Avl>0", "(Nm = 'Бол*' OR Qnt >= 2) AND Dt IS NOT NULL".
// Texts compare ignoring case; a quoted text ending in '*' with '=' matches by its beginning.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class FilterExpression {
public:
    // Raises EDatabaseError on a syntax error.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();

    using FieldReader = std::function<QVariant(const QString& fieldName)>;
    bool evaluate(const FieldReader& field) const;
    // The whole expression is one field equal to a number ("UpID = 12"): the field and the
    // number, so that the rows can be taken from an index instead of testing each.
    bool isFieldEqualsNumber(QString* field, double* number) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
