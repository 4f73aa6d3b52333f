/*
 * Evaluates colour-rule conditions with a parser that matches variable names exactly.
 * conditionHolds turns any EAppError into False, so firstMatch can try conditions in order and
 * stop at the first True.
 */
#include "colourrules.h"

namespace report {

bool conditionHolds(ExpressionParser& parser, const QString& condition)
{
    try {
        return parser.isTrue(condition);
    } catch (const EAppError&) {
        return false;
    }
}

ColourRules::ColourRules(ExpressionParser::VariableResolver variables) : m_parser(VariableNames::CaseSensitive)
{
    m_parser.setVariableResolver(std::move(variables));
}

int ColourRules::firstMatch(const QStringList& conditions)
{
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        if (conditionHolds(m_parser, conditions.at(i)))
            return int(i);
    }
    return -1;
}

}  // namespace report
