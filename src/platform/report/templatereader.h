#pragma once
// Reads a report template (our own XML, docs/report-templates.md). A file that is missing,
// damaged or holds something the engine does not know raises ETemplateError naming the file
// and the line; nothing half-read is ever returned.
#include "platform/report/reporttemplate.h"

#include <QByteArray>
#include <functional>

namespace report {

// The text of a memo as it prints: in the session's language (DocumentText), or as written.
using TextTranslator = std::function<QString(const QString& text)>;

// translate, when given, gives each memo's text as it prints; SUM and COUNT are read from the
// texts it gives.
std::unique_ptr<ReportTemplate> readTemplateFile(const QString& path, const TextTranslator& translate = {});

// The same from a text already in memory; fileName names it in errors.
std::unique_ptr<ReportTemplate> readTemplate(const QByteArray& text, const QString& fileName,
                                             const TextTranslator& translate = {});

}  // namespace report
