/*
 * Compiles expression texts through compileExpression and caches each result, or its error, keyed
 * by the exact text; evaluateNode then walks the trees. Variables, fields and user functions are
 * looked up through the m_variables, m_fields and m_functions callbacks, while names bound with
 * bindSlot are read from m_slots by index. setRawArguments and bindSlot change how text compiles,
 * so both empty the cache. ExprArgument lets a user function evaluate an argument on demand,
 * either from its parsed node or, for a raw argument, by evaluating its text through this parser.
 * Every failure surfaces as EExprError with a 1-based position.
 */
#include "expressionparser.h"

#include "platform/report/exprcompiler.h"
#include "platform/report/exprfunctions.h"
#include "platform/report/exprnode.h"

#include <array>

namespace report {

using detail::Node;
using detail::NodeKind;

namespace {

// Enough for any real set of templates and rules; beyond it the cache starts again.
constexpr int MaxCachedExpressions = 4096;

}  // namespace

CompiledExpression::~CompiledExpression() = default;

QVariant ExprArgument::value() const
{
    // A raw argument has no node, so its text is evaluated as an expression of its own and error
    // positions come back relative to the argument.
    if (m_node)
        return detail::toLocalDateTime(m_parser->evaluateNode(*m_node));
    try {
        return m_parser->evaluate(m_text);
    } catch (const EExprError& e) {
        // Positions within the argument become positions in the whole expression.
        throw EExprError(e.description(), e.position() > 0 ? e.position() + m_position : m_position + 1);
    }
}

ExpressionParser::ExpressionParser(VariableNames names) : m_names(names) {}

ExpressionParser::~ExpressionParser() = default;

void ExpressionParser::setRawArguments(const QString& functionName, const QList<int>& indexes)
{
    // The name is upper-cased to match how parseCall stores names. Calling again for the same
    // function replaces its index set.
    m_rawArguments.insert(functionName.toUpper(), QSet<int>(indexes.begin(), indexes.end()));
    m_cache.clear();
}

int ExpressionParser::bindSlot(const QString& name)
{
    // With LowerCase, "Total" and "total" share one slot. A new slot starts as an invalid
    // QVariant. The cache is emptied so that texts already compiled with this name as a Variable
    // are recompiled as a Slot.
    const QString key = m_names == VariableNames::LowerCase ? name.toLower() : name;
    auto it = m_slotNames.constFind(key);
    if (it != m_slotNames.constEnd())
        return it.value();
    const int slot = int(m_slots.size());
    m_slots.append(QVariant());
    m_slotNames.insert(key, slot);
    m_cache.clear();
    return slot;
}

std::shared_ptr<const CompiledExpression> ExpressionParser::compile(const QString& text)
{
    // A failed entry is rethrown on every call with its stored description and position.
    const auto& entry = cached(text);
    if (!entry->m_root)
        throw EExprError(entry->m_error, entry->m_errorPosition);
    return entry;
}

const std::shared_ptr<const CompiledExpression>& ExpressionParser::cached(const QString& text)
{
    // The returned reference points into m_cache and stays valid only until the cache changes. The
    // lambdas capture this and are used only during compileExpression.
    auto it = m_cache.constFind(text);
    if (it == m_cache.constEnd()) {
        std::shared_ptr<CompiledExpression> compiled(new CompiledExpression);
        compiled->m_owner = this;
        compiled->m_text = text;
        detail::CompileOptions options;
        options.lowerCaseNames = m_names == VariableNames::LowerCase;
        if (!m_slotNames.isEmpty())
            options.slotOf = [this](const QString& name) { return m_slotNames.value(name, -1); };
        if (!m_rawArguments.isEmpty()) {
            options.isRawArgument = [this](const QString& upperName, int index) {
                auto raw = m_rawArguments.constFind(upperName);
                return raw != m_rawArguments.constEnd() && raw->contains(index);
            };
        }
        try {
            compiled->m_root = detail::compileExpression(text, options);
        } catch (const EExprError& e) {
            // A text that does not compile is remembered too: a broken rule is not re-parsed
            // for every row.
            compiled->m_error = e.description();
            compiled->m_errorPosition = e.position();
        }
        // A full cache is emptied all at once. Entries still held through a shared_ptr stay alive.
        if (m_cache.size() >= MaxCachedExpressions)
            m_cache.clear();
        it = m_cache.insert(text, std::move(compiled));
    }
    return *it;
}

QVariant ExpressionParser::evaluate(const QString& text)
{
    // The evaluation holds its own reference: an owner's function may evaluate other texts,
    // and a cache that fills up meanwhile starts again without freeing this one.
    const std::shared_ptr<const CompiledExpression> held = cached(text);
    return evaluate(*held);
}

QVariant ExpressionParser::evaluate(const CompiledExpression& expression)
{
    // Slot indexes and the callbacks used at evaluation belong to the parser that compiled the
    // tree, so a foreign expression is refused.
    if (expression.m_owner != this)
        throw EExprError(QStringLiteral("The expression was compiled by another parser"), 0);
    if (!expression.m_root)
        throw EExprError(expression.m_error, expression.m_errorPosition);
    return detail::toLocalDateTime(evaluateNode(*expression.m_root));
}

bool ExpressionParser::isTrue(const QString& text)
{
    const QVariant value = evaluate(text);
    try {
        // A Null result counts as false. A value that cannot serve as a condition becomes an error
        // at position 1.
        return detail::toCondition(value).value_or(false);
    } catch (const detail::ValueError& e) {
        throw EExprError(e.message, 1);
    }
}

// Node positions are 0-based; EExprError expects them 1-based.
void ExpressionParser::raise(const Node& node, const QString& message) const { throw EExprError(message, node.position + 1); }

QVariant ExpressionParser::evaluateNode(const Node& n)
{
    try {
        switch (n.kind) {
        case NodeKind::Constant:
            return n.constant;
        case NodeKind::Slot:
            return m_slots.at(n.slot);
        case NodeKind::Variable: {
            QVariant value;
            // A missing callback, or one that returns false, both count as an unknown variable.
            if (!m_variables || !m_variables(n.name, value))
                raise(n, QStringLiteral("Unknown variable '%1'").arg(n.name));
            return value;
        }
        case NodeKind::Field: {
            QVariant value;
            if (!m_fields || !m_fields(n.name, n.field, value))
                raise(n, QStringLiteral("Unknown field %1.\"%2\"").arg(n.name, n.field));
            return value;
        }
        case NodeKind::Negate:
            return detail::negate(evaluateNode(*n.children[0]));
        case NodeKind::Not: {
            const auto c = detail::toCondition(evaluateNode(*n.children[0]));
            // not of Null stays Null.
            return c ? QVariant(!*c) : QVariant();
        }
        case NodeKind::Add: {
            // The left operand is evaluated first and kept, which fixes left-to-right evaluation
            // order.
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::add(a, evaluateNode(*n.children[1]));
        }
        case NodeKind::Subtract: {
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::subtract(a, evaluateNode(*n.children[1]));
        }
        case NodeKind::Multiply: {
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::multiply(a, evaluateNode(*n.children[1]));
        }
        case NodeKind::Divide: {
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::divide(a, evaluateNode(*n.children[1]));
        }
        case NodeKind::Modulo: {
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::modulo(a, evaluateNode(*n.children[1]));
        }
        case NodeKind::Compare: {
            const QVariant a = evaluateNode(*n.children[0]);
            return detail::compare(n.compareOp, a, evaluateNode(*n.children[1]));
        }
        case NodeKind::And: {
            // Null and False is False; Null and True is Null.
            const auto a = detail::toCondition(evaluateNode(*n.children[0]));
            // Short-circuits: when a is false, b is never evaluated. Worked cases: True and Null
            // gives Null; Null and False gives False.
            if (a == false)
                return false;
            const auto b = detail::toCondition(evaluateNode(*n.children[1]));
            if (b == false)
                return false;
            return a && b ? QVariant(true) : QVariant();
        }
        case NodeKind::Or: {
            const auto a = detail::toCondition(evaluateNode(*n.children[0]));
            // Mirrors And: when a is true, b is skipped. False or Null gives Null; Null or True
            // gives True.
            if (a == true)
                return true;
            const auto b = detail::toCondition(evaluateNode(*n.children[1]));
            if (b == true)
                return true;
            return a && b ? QVariant(false) : QVariant();
        }
        case NodeKind::If: {
            // Only the chosen branch is evaluated; a Null condition chooses the second.
            const auto c = detail::toCondition(evaluateNode(*n.children[0]));
            return evaluateNode(*n.children[c.value_or(false) ? 1 : 2]);
        }
        case NodeKind::StdCall: {
            std::array<QVariant, 3> args;
            // Three slots are enough because the compiler has already checked the count against
            // the function's bounds. A Null argument makes the call Null without evaluating later
            // arguments or calling the function.
            const int count = int(n.children.size());
            for (int i = 0; i < count; ++i) {
                args[i] = evaluateNode(*n.children[i]);
                if (!args[i].isValid())
                    return QVariant();
            }
            return n.function->call(args.data(), count);
        }
        case NodeKind::UserCall:
            return callUser(n);
        }
    } catch (const detail::ValueError& e) {
        // raise throws EExprError, not ValueError, so outer frames pass it through. The reported
        // position is that of the innermost node whose operation failed.
        raise(n, e.message);
    }
    return QVariant();
}

QVariant ExpressionParser::callUser(const Node& n)
{
    // One ExprArgument per child, carrying the node (null for a raw argument), its text and its
    // 0-based start. These point into the tree, which evaluate keeps alive through its shared_ptr.
    ExprArguments arguments;
    arguments.reserve(qsizetype(n.children.size()));
    for (size_t i = 0; i < n.children.size(); ++i) {
        ExprArgument argument;
        argument.m_parser = this;
        argument.m_node = n.children[i].get();
        argument.m_text = n.argumentTexts.at(qsizetype(i));
        argument.m_position = n.argumentPositions.at(qsizetype(i));
        arguments.append(argument);
    }
    QVariant result;
    // n.name is already upper case, so the callback sees names such as "SUM" whatever case the
    // text used.
    if (!m_functions || !m_functions(n.name, arguments, result))
        raise(n, QStringLiteral("Unknown function '%1'").arg(n.name));
    return result;
}

}  // namespace report
