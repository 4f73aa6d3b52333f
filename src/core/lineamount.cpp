/*
 * Computes a document line's amount in Currency: price times quantity, less a percentage discount.
 * It comes in three forms: one that throws EConvertError on overflow, one that returns a null
 * QVariant instead, and the SQLite function LineAmount with two or three arguments.
 * StoredLineProblem checks stored values before they are used and returns the refusal text for the
 * first value that does not fit, or an empty text.
 */
#include "core/lineamount.h"

#include "core/valuehelpers.h"
#include "platform/db/database.h"
#include "platform/errors.h"
#include "platform/moneyentry.h"

#include <limits>

#include <sqlcipher/sqlite3.h>

Currency LineProduct(const QVariant& price, const QVariant& quantity)
{
    const Currency q = NvlCurr(quantity);
    const Currency p = NvlCurr(price);
    // A product beyond the currency's range is no amount at all (a quantity no goods have).
    const __int128 product = static_cast<__int128>(q.raw()) * p.raw() / Currency::Scale;
    if (product > std::numeric_limits<int64_t>::max() || product < std::numeric_limits<int64_t>::min())
        throw EConvertError(LineAmountRefusalText());
    return q * p;
}

Currency LineAmount(const QVariant& price, const QVariant& quantity, const QVariant& discount)
{
    // The discount is applied after the range check, so only the product before the discount has
    // to fit.
    return ApplyDiscountPercent(NvlCurr(discount).toDouble(), LineProduct(price, quantity));
}

QVariant LineAmountValue(const QVariant& price, const QVariant& quantity, const QVariant& discount)
{
    // An overflow becomes an empty QVariant, so callers get no amount instead of an exception.
    try {
        return QVariant::fromValue(LineAmount(price, quantity, discount));
    } catch (const EConvertError&) {
        return {};
    }
}

QVariant LineProductValue(const QVariant& price, const QVariant& quantity)
{
    try {
        return QVariant::fromValue(LineProduct(price, quantity));
    } catch (const EConvertError&) {
        return {};
    }
}

QString StoredLineProblem(const QVariant& price, const QVariant& quantity, const QString& priceTitle,
                          const QString& quantityTitle)
{
    // A null value counts as 0 and as read. Any other value counts as read only if it converts to
    // a number: the text "abc" leaves ok false.
    const auto number = [](const QVariant& value, bool& ok) {
        ok = true;
        if (IsNullValue(value))
            return 0.0;
        bool read = false;
        const double d = value.toDouble(&read);
        ok = read;
        return d;
    };
    bool priceRead = false, quantityRead = false;
    const double p = number(price, priceRead);
    const double q = number(quantity, quantityRead);
    // Decimals are not looked at: stored prices may carry the currency's four (a revaluation).
    if (!quantityRead || CheckQuantityEntry(q) == TEntryCheck::TooLarge)
        return QuantityEntryRefusalText(TEntryCheck::TooLarge, quantityTitle,
                                        quantityRead ? RefusedNumberText(q) : quantity.toString());
    if (!priceRead || CheckMoneyEntry(p) == TEntryCheck::TooLarge)
        return MoneyEntryRefusalText(TEntryCheck::TooLarge, priceTitle, priceRead ? RefusedNumberText(p) : price.toString());
    if (!LineAmountFits(p, q))
        return LineAmountRefusalText();
    return {};
}

namespace {

// Blob and NULL arguments become an invalid QVariant.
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
        // Two arguments give the plain product and three apply the discount. The result goes back
        // to SQLite as a double.
        const Currency amount = count > 2 ? LineAmount(price, quantity, argument(values[2])) : LineProduct(price, quantity);
        sqlite3_result_double(context, amount.toDouble());
    } catch (const EConvertError&) {
        // A row holding a number no amount can come from has no amount: the totals that sum it
        // leave it out instead of failing whole, and the row's document says what is wrong.
        sqlite3_result_null(context);
    } catch (const std::exception& e) {
        // Any other exception is turned into an SQL error carrying its message, because a C++
        // exception must not unwind through SQLite's C frames.
        sqlite3_result_error(context, e.what(), -1);
    }
}

}  // namespace

void RegisterLineAmount(db::Database& database)
{
    // Both arities are registered as deterministic, so SQLite may treat equal arguments as giving
    // equal results.
    database.addFunctions([](sqlite3* handle) {
        for (int count : {2, 3})
            sqlite3_create_function_v2(handle, "LineAmount", count, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, lineAmount,
                                       nullptr, nullptr, nullptr);
    });
}
