#include "core/lineamount.h"

#include "core/valuehelpers.h"
#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

Currency LineProduct(const QVariant& price, const QVariant& quantity) { return NvlCurr(quantity) * NvlCurr(price); }

Currency LineAmount(const QVariant& price, const QVariant& quantity, const QVariant& discount)
{
    return ApplyDiscountPercent(NvlCurr(discount).toDouble(), LineProduct(price, quantity));
}

namespace {

QVariant argument(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    default:
        return QVariant();
    }
}

void lineAmount(sqlite3_context* context, int count, sqlite3_value** values)
{
    try {
        const QVariant price = argument(values[0]);
        const QVariant quantity = argument(values[1]);
        const Currency amount = count > 2 ? LineAmount(price, quantity, argument(values[2])) : LineProduct(price, quantity);
        sqlite3_result_double(context, amount.toDouble());
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

}  // namespace

void RegisterLineAmount(db::Database& database)
{
    database.addFunctions([](sqlite3* handle) {
        for (int count : {2, 3})
            sqlite3_create_function_v2(handle, "LineAmount", count, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, lineAmount,
                                       nullptr, nullptr, nullptr);
    });
}
