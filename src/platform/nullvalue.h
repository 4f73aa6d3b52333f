#pragma once
// The one test for a Null value: an invalid QVariant (what the database and the datasets give
// for Null) or a variant holding a null pointer.
#include <QVariant>

inline bool IsNullValue(const QVariant& value) { return !value.isValid() || value.isNull(); }
