#pragma once
// The compiled form of an expression: a tree built once by the compiler and walked by the
// evaluator for every evaluation.
#include "platform/report/exprops.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace report::detail {

struct StdFunction;

enum class NodeKind : quint8 {
    Constant,
    Variable,  // resolved by name through the owner's call-back
    Slot,  // a name the owner bound to a slot
    Field,  // dataset."field"
    Negate,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Compare,
    And,
    Or,
    If,
    StdCall,
    UserCall,
};

struct Node {
    NodeKind kind = NodeKind::Constant;
    CompareOp compareOp = CompareOp::Eq;
    int position = 0;  // 0-based start of the token that the node stands for
    int slot = -1;
    int height = 1;  // levels of the subtree, bounded so that evaluation cannot exhaust the stack
    QVariant constant;
    QString name;  // variable, dataset or upper-cased function name
    QString field;  // field of a dataset reference
    const StdFunction* function = nullptr;
    std::vector<std::unique_ptr<Node>> children;  // a user call's raw argument is a null child
    QStringList argumentTexts;  // user calls: each argument as written
    QList<int> argumentPositions;  // user calls: 0-based start of each argument
};

}  // namespace report::detail
