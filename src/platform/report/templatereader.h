#pragma once
// Reads a report template (our own XML, docs/report-templates.md). A file that is missing,
// damaged or holds something the engine does not know raises ETemplateError naming the file
// and the line; nothing half-read is ever returned.
#include "platform/report/reporttemplate.h"

#include <QByteArray>

namespace report {

std::unique_ptr<ReportTemplate> readTemplateFile(const QString& path);

// The same from a text already in memory; fileName names it in errors.
std::unique_ptr<ReportTemplate> readTemplate(const QByteArray& text, const QString& fileName);

}  // namespace report
