#pragma once
// FORMATFLOAT and FORMATDATETIME of the expression language: the picture formats report
// authors know ("#,##0.00", "dd.mm.yyyy hh:nn"), with the locale's separators and names.
#include "platform/currency.h"

#include <QDateTime>
#include <QString>

namespace report::detail {

QString formatFloat(const QString& format, double value);
QString formatCurrency(const QString& format, Currency value);
QString formatDateTime(const QString& format, const QDateTime& value);

}  // namespace report::detail
