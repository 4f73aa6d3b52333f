#pragma once
// Limits shared by the program's expression readers (report expressions, dataset filters).
// Parsing and evaluating recurse, so a text nested deeper than this would exhaust the stack;
// no expression that a person writes comes near either limit.
constexpr int MaxExpressionNesting = 200;  // brackets, NOTs and signs inside one another
constexpr int MaxExpressionHeight = 1000;  // levels of the parsed tree (long AND / OR chains)
