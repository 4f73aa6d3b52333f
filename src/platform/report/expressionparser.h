#pragma once
// The expression language of colour rules, notification templates and reports.
//
// An owner creates one parser, plugs in its call-backs (variables, dataset fields, functions)
// and evaluates expression texts. Each text is compiled once and kept by its text, so that a
// rule evaluated for every painted row is parsed only the first time. Errors (syntax, unknown
// names, values an operator cannot take) raise EExprError with the position; the owner
// decides what an error means. Not thread-safe: one parser serves one thread.
#include "platform/report/exprerror.h"
#include "platform/report/exprvalue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>
#include <functional>
#include <memory>

namespace report {

class ExpressionParser;

namespace detail {
struct Node;
}

// How variable names reach the variable call-back.
enum class VariableNames {
    CaseSensitive,  // as written; "ActualStatus" and "actualstatus" are two names
    LowerCase,  // converted to lower case, so the owner's names match in any case
};

// An expression compiled by a parser; evaluate it with the same parser.
class CompiledExpression {
public:
    ~CompiledExpression();
    const QString& text() const { return m_text; }

private:
    friend class ExpressionParser;
    CompiledExpression() = default;
    const ExpressionParser* m_owner = nullptr;
    QString m_text;
    std::unique_ptr<detail::Node> m_root;  // null when the text does not compile
    QString m_error;
    int m_errorPosition = 0;
};

// One argument of a call to an owner's function: its text as written, and its value evaluated
// on request. Arguments the owner declared raw (setRawArguments) need not be expressions.
class ExprArgument {
public:
    QString text() const { return m_text; }
    int position() const { return m_position + 1; }  // 1-based, in the whole expression
    QVariant value() const;

private:
    friend class ExpressionParser;
    ExpressionParser* m_parser = nullptr;
    const detail::Node* m_node = nullptr;
    QString m_text;
    int m_position = 0;
};

using ExprArguments = QList<ExprArgument>;

class ExpressionParser {
public:
    // Returns false when the name is not known (the evaluation then raises).
    using VariableResolver = std::function<bool(const QString& name, QVariant& value)>;
    using FieldResolver = std::function<bool(const QString& dataset, const QString& field, QVariant& value)>;
    // Called for every function that is not a standard one, with the name in upper case.
    using FunctionHandler = std::function<bool(const QString& upperName, const ExprArguments& arguments, QVariant& result)>;

    explicit ExpressionParser(VariableNames names = VariableNames::CaseSensitive);
    ~ExpressionParser();
    ExpressionParser(const ExpressionParser&) = delete;
    ExpressionParser& operator=(const ExpressionParser&) = delete;

    void setVariableResolver(VariableResolver resolver) { m_variables = std::move(resolver); }
    void setFieldResolver(FieldResolver resolver) { m_fields = std::move(resolver); }
    void setFunctionHandler(FunctionHandler handler) { m_functions = std::move(handler); }

    // The arguments (0-based indexes) of an owner's function that are taken as text as written,
    // not compiled: GetAData(DvcID, Serial number) hands "Serial number" over unevaluated.
    void setRawArguments(const QString& functionName, const QList<int>& indexes);

    // Binds a variable name (as the call-back would receive it) to a slot that the owner fills
    // before evaluating; a bound name no longer goes through the call-back.
    int bindSlot(const QString& name);
    void setSlotValue(int slot, const QVariant& value) { m_slots[slot] = value; }

    // Compiles a text or takes it from the cache; raises EExprError when it does not compile.
    std::shared_ptr<const CompiledExpression> compile(const QString& text);

    QVariant evaluate(const QString& text);
    QVariant evaluate(const CompiledExpression& expression);

    // The value as a condition: True, or False for False and Null. Raises like evaluate().
    bool isTrue(const QString& text);

    void clearCache() { m_cache.clear(); }

private:
    friend class ExprArgument;
    // The cache entry of a text, compiled or holding its error.
    const std::shared_ptr<const CompiledExpression>& cached(const QString& text);
    QVariant evaluateNode(const detail::Node& node);
    QVariant callUser(const detail::Node& node);
    [[noreturn]] void raise(const detail::Node& node, const QString& message) const;

    VariableNames m_names;
    VariableResolver m_variables;
    FieldResolver m_fields;
    FunctionHandler m_functions;
    QHash<QString, QSet<int>> m_rawArguments;
    QHash<QString, int> m_slotNames;
    QVector<QVariant> m_slots;
    QHash<QString, std::shared_ptr<const CompiledExpression>> m_cache;
};

}  // namespace report
