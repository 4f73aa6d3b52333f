/*
 * Withdraws right 46 from the users' stored rights. MigratedUsrPrm rewrites one rights text by
 * decoding its last two hex digits into a one-byte TUsrPrm, clearing the bit and re-encoding it.
 * UpdUsrPrm reads every Usr row first and then writes back only the rows whose value changed.
 */
#include "usrprmmigration.h"

#include "core/usrprm.h"
#include "platform/errors.h"

#include <utility>
#include <vector>

namespace updater {

QVariant MigratedUsrPrm(const QVariant& stored)
{
    // Each byte of the set is two hex digits, so a rights text is 2 * UserRightsByteCount
    // characters long.
    constexpr int Length = 2 * UserRightsByteCount;
    if (!stored.isValid() || stored.isNull())
        return stored;
    const QString text = stored.toString();
    // Texts of any other length, an empty one included, are returned unchanged.
    if (text.size() != Length)
        return stored;
    // The last byte of the set holds rights 40 to 47.
    TUsrPrm lastByte(1);
    try {
        lastByte.FromHex(text.right(2));
    } catch (const EConvertError&) {
        // Two non-hex final characters turn the whole value into Null.
        return QVariant();
    }
    // Right 46 is bit 46 % 8 = 6 of the last byte, which holds rights 40 to 47.
    lastByte.SetBit(0, Rights::OwnDataInStaffReport % 8, false);
    return QVariant(text.left(Length - 2) + lastByte.AsHex());
}

void UpdUsrPrm(db::Database& database)
{
    // Changes are gathered while reading and written only after the SELECT statement has been
    // destroyed at the end of its block.
    std::vector<std::pair<qint64, QVariant>> changes;
    {
        db::Statement read(database, QStringLiteral("SELECT UsrID, UsrPrm FROM Usr"));
        while (read.step()) {
            const QVariant stored = read.value(1);
            const QVariant migrated = MigratedUsrPrm(stored);
            // A row counts as changed when either its value or its nullness differs.
            if (migrated != stored || migrated.isNull() != stored.isNull())
                changes.emplace_back(read.int64(0), migrated);
        }
    }
    db::Statement write(database, QStringLiteral("UPDATE Usr SET UsrPrm = :pPrm WHERE UsrID = :pID"));
    for (const auto& [id, value] : changes) {
        // reset lets the one prepared UPDATE be bound and run again for each changed row.
        write.reset();
        write.bind(QStringLiteral("pPrm"), value);
        write.bind(QStringLiteral("pID"), id);
        write.execute();
    }
}

}  // namespace updater
