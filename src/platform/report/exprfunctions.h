#pragma once
// The standard functions every expression may call: text, numbers, dates and STR. A Null
// argument gives a Null result; errors are raised as ValueError.
#include <QVariant>

namespace report::detail {

struct StdFunction {
    const char* name;  // upper case
    int minArguments;
    int maxArguments;
    QVariant (*call)(const QVariant* arguments, int count);
};

const StdFunction* findStdFunction(const QString& upperName);

}  // namespace report::detail
