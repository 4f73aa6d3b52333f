#pragma once
// The measure units of the fiscal register (receipt tag 2108): the code the register takes,
// the driver's constant of that code and the unit's name.
#include <QString>
#include <span>

struct TFRMsrUnit {
    int code;
    const char* driverConstant;
    const char* name;  // UTF-8
};

// The 24 units the register knows, in the order of their codes.
std::span<const TFRMsrUnit> FRMsrUnits();
// The unit's name in the interface language (the register takes only the code).
QString FRMsrUnitName(const TFRMsrUnit& unit);
// The unit of a code; null when the register has no such unit.
const TFRMsrUnit* FindFRMsrUnit(int code);
