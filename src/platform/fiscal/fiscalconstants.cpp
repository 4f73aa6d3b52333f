/*
 * Maps the fiscal driver's published constant names to their numbers through a linear scan of one
 * fixed table. valueOf looks a name up exactly. nameOf goes the other way, but values repeat
 * across families (1 is a setting, a receipt type, a report type and a tax system), so it needs a
 * name prefix to pick the family.
 */
#include "fiscalconstants.h"

#include <iterator>

namespace fiscalconstants {
namespace {

// Names are kept as literals and compared through QLatin1String, so a lookup builds no QString
// from the table.
struct Constant {
    const char* name;
    int value;
};

// 0x10000 is 65536, so parameters run from 65537 to 65554, far above receipt tags such as 2108,
// and no parameter number equals a tag number.
constexpr int ParamBase = 0x10000;  // above every receipt tag number

// Order matters to nameOf, since the first match wins: "LIBFPTR_RT_" with 1 gives LIBFPTR_RT_SELL,
// never LIBFPTR_RT_CLOSE_SHIFT.
constexpr Constant Constants[] = {
    // connection settings and their values
    {"LIBFPTR_SETTING_MODEL", 1},
    {"LIBFPTR_SETTING_PORT", 2},
    {"LIBFPTR_SETTING_COM_FILE", 3},
    {"LIBFPTR_SETTING_BAUDRATE", 4},
    {"LIBFPTR_MODEL_ATOL_AUTO", 500},
    {"LIBFPTR_PORT_COM", 0},
    {"LIBFPTR_PORT_BR_1200", 1200},
    {"LIBFPTR_PORT_BR_2400", 2400},
    {"LIBFPTR_PORT_BR_4800", 4800},
    {"LIBFPTR_PORT_BR_9600", 9600},
    {"LIBFPTR_PORT_BR_19200", 19200},
    {"LIBFPTR_PORT_BR_38400", 38400},
    {"LIBFPTR_PORT_BR_57600", 57600},
    {"LIBFPTR_PORT_BR_115200", 115200},
    {"LIBFPTR_PORT_BR_230400", 230400},
    {"LIBFPTR_PORT_BR_460800", 460800},
    {"LIBFPTR_PORT_BR_921600", 921600},

    // parameters
    {"LIBFPTR_PARAM_DATA_TYPE", ParamBase + 1},
    {"LIBFPTR_PARAM_MODEL", ParamBase + 2},
    {"LIBFPTR_PARAM_RECEIPT_TYPE", ParamBase + 3},
    {"LIBFPTR_PARAM_COMMODITY_NAME", ParamBase + 4},
    {"LIBFPTR_PARAM_PRICE", ParamBase + 5},
    {"LIBFPTR_PARAM_QUANTITY", ParamBase + 6},
    {"LIBFPTR_PARAM_POSITION_SUM", ParamBase + 7},
    {"LIBFPTR_PARAM_INFO_DISCOUNT_SUM", ParamBase + 8},
    {"LIBFPTR_PARAM_TAX_TYPE", ParamBase + 9},
    {"LIBFPTR_PARAM_TAX_SUM", ParamBase + 10},
    {"LIBFPTR_PARAM_TAX_MODE", ParamBase + 11},
    {"LIBFPTR_PARAM_DEPARTMENT", ParamBase + 12},
    {"LIBFPTR_PARAM_PAYMENT_TYPE", ParamBase + 13},
    {"LIBFPTR_PARAM_PAYMENT_SUM", ParamBase + 14},
    {"LIBFPTR_PARAM_REPORT_TYPE", ParamBase + 15},
    {"LIBFPTR_PARAM_FN_DATA_TYPE", ParamBase + 16},
    {"LIBFPTR_PARAM_DOCUMENT_NUMBER", ParamBase + 17},
    {"LIBFPTR_PARAM_FFD_VERSION", ParamBase + 18},

    // data queries
    {"LIBFPTR_DT_STATUS", 0},
    {"LIBFPTR_FNDT_LAST_RECEIPT", 1},
    {"LIBFPTR_FNDT_FFD_VERSIONS", 2},

    // receipt types
    {"LIBFPTR_RT_SELL", 1},
    {"LIBFPTR_RT_BUY", 2},

    // report types
    {"LIBFPTR_RT_CLOSE_SHIFT", 1},

    // tax systems: the bits of tag 1055
    {"LIBFPTR_TT_OSN", 1},
    {"LIBFPTR_TT_USN_INCOME", 2},
    {"LIBFPTR_TT_USN_INCOME_OUTCOME", 4},
    {"LIBFPTR_TT_ENVD", 8},
    {"LIBFPTR_TT_ESN", 16},
    {"LIBFPTR_TT_PATENT", 32},

    // tax kinds of a position
    {"LIBFPTR_TAX_VAT0", 10},
    {"LIBFPTR_TAX_VAT10", 11},
    {"LIBFPTR_TAX_VAT18", 12},
    {"LIBFPTR_TAX_NO", 13},
    {"LIBFPTR_TAX_VAT110", 14},
    {"LIBFPTR_TAX_VAT118", 15},
    {"LIBFPTR_TAX_VAT20", 16},
    {"LIBFPTR_TAX_VAT120", 17},
    {"LIBFPTR_TAX_DEPARTMENT", 18},
    {"LIBFPTR_TM_POSITION", 0},

    // payment types
    {"LIBFPTR_PT_CASH", 0},
    {"LIBFPTR_PT_ELECTRONICALLY", 1},

    // document format versions
    {"LIBFPTR_FFD_UNKNOWN", 0},
    {"LIBFPTR_FFD_1_0", 100},
    {"LIBFPTR_FFD_1_0_5", 105},
    {"LIBFPTR_FFD_1_1", 110},
    {"LIBFPTR_FFD_1_2", 120},
};

}  // namespace

std::optional<int> valueOf(const QString& name)
{
    // An exact, case-sensitive comparison with every entry in turn; "libfptr_pt_cash" is not
    // found.
    for (const Constant& c : Constants)
        if (name == QLatin1String(c.name))
            return c.value;
    return std::nullopt;
}

QString nameOf(const char* family, int value)
{
    const QLatin1String prefix(family);
    // A match needs both the value and the prefix, e.g. "LIBFPTR_PARAM_" with 65538 gives
    // LIBFPTR_PARAM_MODEL. An empty family is a prefix of every name, so the first entry with that
    // value wins.
    for (const Constant& c : Constants)
        if (c.value == value && QLatin1String(c.name).startsWith(prefix))
            return QLatin1String(c.name);
    return {};
}

}  // namespace fiscalconstants
