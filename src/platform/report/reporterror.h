#pragma once
// Errors of the report engine: a template that cannot be read names its file and line; every
// other failure (a dataset the template names but the report does not know, a barcode text its
// symbology refuses, a damaged prepared report) is an EReportError with its message.
#include "platform/errors.h"

namespace report {

class EReportError : public EAppError {
public:
    using EAppError::EAppError;
};

class ETemplateError : public EReportError {
public:
    // line: 1-based line of the file, 0 when the file could not be opened at all.
    ETemplateError(const QString& message, QString fileName, int line)
        : EReportError(message), m_fileName(std::move(fileName)), m_line(line)
    {}
    const QString& fileName() const noexcept { return m_fileName; }
    int line() const noexcept { return m_line; }

private:
    QString m_fileName;
    int m_line;
};

}  // namespace report
