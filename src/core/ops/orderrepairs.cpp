/*
 * Keeps the DvcOrd pairs of one order: adding inserts each pair its count query finds missing,
 * removing deletes each pair and keeps the repair only when a row went, and listing returns the
 * order's repairs sorted by key. Both writes prepare their statements once, rebind them per repair
 * and commit only after the whole list.
 */
#include "core/ops/orderrepairs.h"

#include "core/writescope.h"

QList<qint64> AddRepairsToOrder(db::Database& database, qint64 order, const QList<qint64>& repairs,
                                const TOrderProgress& progress)
{
    QList<qint64> added;
    // The check and the insert run inside one write transaction: another copy's write of the
    // same pair waits for this one to end and then finds the pair stored.
    TWriteScope scope(database);
    db::Statement stored(database, QStringLiteral("SELECT Count(*) FROM DvcOrd WHERE Dvc = :pDvc AND Ord = :pOrd"));
    db::Statement insert(database, QStringLiteral("INSERT INTO DvcOrd (Dvc, Ord) VALUES (:pDvc, :pOrd)"));
    int done = 0;
    for (const qint64 repair : repairs) {
        stored.bind(QStringLiteral("pDvc"), repair);
        stored.bind(QStringLiteral("pOrd"), order);
        // A repair listed twice is inserted once, because its second pass counts the pair the
        // first inserted in this same transaction.
        const bool present = stored.step() && stored.int64(0) > 0;
        stored.reset();
        if (!present) {
            insert.bind(QStringLiteral("pDvc"), repair);
            insert.bind(QStringLiteral("pOrd"), order);
            insert.execute();
            added << repair;
        }
        // Progress counts every repair handled, stored or not: three repairs with one already
        // present report 1, 2, 3 while two are returned.
        if (progress)
            progress(++done);
    }
    scope.commit();
    return added;
}

QList<qint64> RemoveRepairsFromOrder(db::Database& database, qint64 order, const QList<qint64>& repairs,
                                     const TOrderProgress& progress)
{
    QList<qint64> removed;
    TWriteScope scope(database);
    db::Statement remove(database, QStringLiteral("DELETE FROM DvcOrd WHERE Dvc = :pDvc AND Ord = :pOrd"));
    int done = 0;
    for (const qint64 repair : repairs) {
        remove.bind(QStringLiteral("pDvc"), repair);
        remove.bind(QStringLiteral("pOrd"), order);
        remove.execute();
        // A pair that was never stored deletes nothing, so that repair is left out of the result.
        if (database.changes() > 0)
            removed << repair;
        if (progress)
            progress(++done);
    }
    scope.commit();
    return removed;
}

QList<qint64> OrderRepairs(db::Database& database, qint64 order)
{
    QList<qint64> repairs;
    db::Statement select(database, QStringLiteral("SELECT Dvc FROM DvcOrd WHERE Ord = :pOrd ORDER BY Dvc"));
    select.bind(QStringLiteral("pOrd"), order);
    while (select.step())
        repairs << select.int64(0);
    return repairs;
}
