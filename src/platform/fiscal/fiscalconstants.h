#pragma once
// The constants the fiscal driver publishes by name: connection settings and their values,
// parameter numbers, and the values of receipt types, tax systems and kinds, payment types,
// report types, data queries and document format versions.
// Receipt tags are parameters by their own numbers (FiscalTag), so the driver's parameter
// numbers lie above the tag range.
#include <QString>
#include <optional>

namespace fiscalconstants {

// The value of a published constant, none for a name the driver does not know.
std::optional<int> valueOf(const QString& name);

// The name of a constant of one family ("LIBFPTR_PARAM_", "LIBFPTR_SETTING_") with that
// value; empty when there is none.
QString nameOf(const char* family, int value);

}  // namespace fiscalconstants
