/*
 * Keeps the fiscal register's measure units in one constant table and offers three views of it:
 * the whole table as a span, a unit's name translated through the window texts, and a lookup by
 * code. The table has static storage, so the span and the pointers handed out stay valid for the
 * whole run.
 */
#include "frmsrunits.h"

#include "platform/i18n/windowtext.h"

namespace {
constexpr TFRMsrUnit Units[] = {
    {0, "LIBFPTR_IU_PIECE", "штука"},
    {10, "LIBFPTR_IU_GRAM", "грамм"},
    {11, "LIBFPTR_IU_KILOGRAM", "килограмм"},
    {12, "LIBFPTR_IU_TON", "тонна"},
    {20, "LIBFPTR_IU_CENTIMETER", "сантиметр"},
    {21, "LIBFPTR_IU_DECIMETER", "дециметр"},
    {22, "LIBFPTR_IU_METER", "метр"},
    {30, "LIBFPTR_IU_SQUARE_CENTIMETER", "квадратный сантиметр"},
    {31, "LIBFPTR_IU_SQUARE_DECIMETER", "квадратный дециметр"},
    {32, "LIBFPTR_IU_SQUARE_METER", "квадратный метр"},
    {40, "LIBFPTR_IU_MILLILITER", "миллилитр"},
    {41, "LIBFPTR_IU_LITER", "литр"},
    {42, "LIBFPTR_IU_CUBIC_METER", "кубический метр"},
    {50, "LIBFPTR_IU_KILOWATT_HOUR", "киловатт час"},
    {51, "LIBFPTR_IU_GKAL", "гигакалория"},
    {70, "LIBFPTR_IU_DAY", "сутки"},
    {71, "LIBFPTR_IU_HOUR", "час"},
    {72, "LIBFPTR_IU_MINUTE", "минута"},
    {73, "LIBFPTR_IU_SECOND", "секунда"},
    {80, "LIBFPTR_IU_KILOBYTE", "килобайт"},
    {81, "LIBFPTR_IU_MEGABYTE", "мегабайт"},
    {82, "LIBFPTR_IU_GIGABYTE", "гигабайт"},
    {83, "LIBFPTR_IU_TERABYTE", "терабайт"},
    {255, "LIBFPTR_IU_OTHER", "иные единицы измерения"},
};
// Pins the table at 24 rows, so adding or dropping a unit fails the build until this count is
// changed as well.
static_assert(std::size(Units) == 24);
}  // namespace

std::span<const TFRMsrUnit> FRMsrUnits() { return Units; }

QString FRMsrUnitName(const TFRMsrUnit& unit) { return WindowText(QString::fromUtf8(unit.name)); }

const TFRMsrUnit* FindFRMsrUnit(int code)
{
    // A linear search over the 24 rows: a code absent from the table, such as 13, falls through to
    // null.
    for (const TFRMsrUnit& unit : Units)
        if (unit.code == code)
            return &unit;
    return nullptr;
}
