#pragma once
// The error of the expression language: a syntax error, an unknown name or a value that an
// operator cannot take. It says where in the expression the problem lies.
#include "platform/errors.h"

namespace report {

class EExprError : public EAppError {
public:
    // position: 1-based character position in the expression, 0 when unknown.
    EExprError(const QString& description, int position)
        : EAppError(position > 0 ? QStringLiteral("%1 at position %2").arg(description).arg(position) : description),
          m_description(description), m_position(position)
    {}

    const QString& description() const noexcept { return m_description; }
    int position() const noexcept { return m_position; }

private:
    QString m_description;
    int m_position;
};

}  // namespace report
