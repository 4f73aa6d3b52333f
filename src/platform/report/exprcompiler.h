#pragma once
// Turns the text of an expression into its tree, or raises EExprError with the position of the
// first token that does not fit.
#include "platform/report/exprnode.h"

#include <functional>

namespace report::detail {

struct CompileOptions {
    bool lowerCaseNames = false;  // variable names handed on in lower case
    std::function<int(const QString& name)> slotOf;  // -1: resolve by name
    std::function<bool(const QString& upperName, int index)> isRawArgument;
};

std::unique_ptr<Node> compileExpression(const QString& text, const CompileOptions& options);

}  // namespace report::detail
