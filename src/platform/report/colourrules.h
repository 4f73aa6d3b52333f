#pragma once
// The colour rules of a list: conditions tried in order, the first that holds wins. A rule
// whose condition does not compile or raises counts as False and does not stop the others.
#include "platform/report/expressionparser.h"

#include <QStringList>

namespace report {

// True only when the condition evaluates to True; Null, False and any error give False.
bool conditionHolds(ExpressionParser& parser, const QString& condition);

class ColourRules {
public:
    // Variable names are matched exactly as written; the rules call no owner functions.
    explicit ColourRules(ExpressionParser::VariableResolver variables);

    // Index of the first condition that holds, or -1 when none does.
    int firstMatch(const QStringList& conditions);

    // For binding variables to slots (see ExpressionParser::bindSlot).
    ExpressionParser& parser() { return m_parser; }

private:
    ExpressionParser m_parser;
};

}  // namespace report
