#pragma once
// Writes a report template in the form the reader takes (docs/report-templates.md), always in
// one layout: the same template gives the same bytes, so that a template read and written
// again is unchanged and a save changes only the lines of what was edited. Dataset and field
// names stay literal text (qrRpt2."Nm", never &quot;), because releases patch templates as text.
#include "platform/report/reporttemplate.h"

#include <QByteArray>

namespace report {

QByteArray writeTemplate(const ReportTemplate& report);

// Writes the file whole or not at all; raises EReportError when it cannot be written.
void writeTemplateFile(const ReportTemplate& report, const QString& path);

}  // namespace report
