#include "core/changenotices.h"
#include "core/schema.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"

#include <QHash>
#include <QPair>

namespace {
TChangeKind kindOf(db::RowChange::Kind kind)
{
    switch (kind) {
    case db::RowChange::Kind::Added:
        return TChangeKind::Added;
    case db::RowChange::Kind::Removed:
        return TChangeKind::Removed;
    case db::RowChange::Kind::Changed:
        break;
    }
    return TChangeKind::Changed;
}
}  // namespace

TChangeNotices MergeRowChanges(const db::RowChanges& rows)
{
    TChangeNotices merged;
    QHash<QPair<QString, qint64>, qsizetype> place;  // a row's notice in merged
    QList<bool> gone;  // added and removed again: left out
    for (const db::RowChange& row : rows) {
        // The counters of numbers move with the rows they number; no window shows them.
        if (row.table.compare(QLatin1String(NumberCounterTable), Qt::CaseInsensitive) == 0)
            continue;
        const QPair<QString, qint64> id(row.table.toLower(), row.key);
        const TChangeKind kind = kindOf(row.kind);
        const auto found = place.constFind(id);
        if (found == place.constEnd() || gone[*found]) {
            place.insert(id, merged.size());
            merged << TChangeNotice{row.table, row.key, kind};
            gone << false;
            continue;
        }
        TChangeNotice& notice = merged[*found];
        if (notice.kind == TChangeKind::Added && kind == TChangeKind::Removed)
            gone[*found] = true;
        else if (notice.kind == TChangeKind::Removed && kind == TChangeKind::Added)
            notice.kind = TChangeKind::Changed;  // the key given again: the row is another now
        else if (notice.kind != TChangeKind::Added)
            notice.kind = kind;
    }
    TChangeNotices result;
    result.reserve(merged.size());
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (!gone[i])
            result << merged[i];
    return result;
}

TChangeNotices NoticesOf(const TChangeNotices& notices, const QStringList& tables)
{
    TChangeNotices found;
    for (const TChangeNotice& notice : notices)
        if (tables.contains(notice.table, Qt::CaseInsensitive))
            found << notice;
    return found;
}

QList<qint64> NoticedKeys(const TChangeNotices& notices, const QString& table, QList<TChangeKind> kinds)
{
    QList<qint64> keys;
    for (const TChangeNotice& notice : notices)
        if (notice.table.compare(table, Qt::CaseInsensitive) == 0 && (kinds.isEmpty() || kinds.contains(notice.kind)))
            keys << notice.key;
    return keys;
}

bool RefreshRowsNoticed(TDataSet& rows, const QString& table, const TChangeNotices& notices)
{
    if (!rows.Active() || rows.State() != dsBrowse)
        return false;
    const TChangeNotices mine = NoticesOf(notices, {table});
    if (mine.isEmpty())
        return false;
    const QStringList keyNames = rows.keyFieldNames();
    if (keyNames.size() != 1) {
        rows.Refresh();
        return true;
    }
    const TField& keyField = rows.FieldByName(keyNames.first());
    const auto loaded = [&](qint64 key) {
        for (int row = 0; row < rows.RowsLoaded(); ++row)
            if (const QVariant v = rows.RowValue(row, keyField); !v.isNull() && v.toLongLong() == key)
                return true;
        return false;
    };
    bool readAnew = false;
    QList<QVariant> changed;
    for (const TChangeNotice& notice : mine) {
        if (notice.kind == TChangeKind::Changed)
            changed << notice.key;
        else if ((notice.kind == TChangeKind::Added) != loaded(notice.key))
            readAnew = true;  // a new row not shown yet, or a row shown that is gone
    }
    if (readAnew) {
        rows.Refresh();
        return true;
    }
    return rows.RefreshRows(changed) > 0;
}

TChangeHub& TChangeHub::Instance()
{
    static TChangeHub* hub = new TChangeHub;  // lives to the end of the process, as its connections
    return *hub;
}

void TChangeHub::Watch(db::Database& database)
{
    if (m_database && m_database != &database)
        m_database->setCommitListener({});
    m_database = &database;
    database.setCommitListener([this](const db::RowChanges& rows) { deliver(rows); });
}

void TChangeHub::Unwatch(db::Database& database)
{
    if (m_database != &database)
        return;
    database.setCommitListener({});
    m_database = nullptr;
}

void TChangeHub::deliver(const db::RowChanges& rows)
{
    TChangeNotices notices = MergeRowChanges(rows);
    if (notices.isEmpty())
        return;
    // A window that writes while it is told of a write is told of its own write afterwards,
    // so that every window hears the writes in the order they were committed.
    m_queue << notices;
    if (m_sending)
        return;
    // The write stands whatever a window makes of it: a window that fails to refresh says so.
    m_sending = true;
    while (!m_queue.isEmpty()) {
        const TChangeNotices next = m_queue.takeFirst();
        RunShowingErrors([&] { emit Committed(next); });
    }
    m_sending = false;
}

QMetaObject::Connection WatchTables(QObject* owner, const QStringList& tables,
                                    std::function<void(const TChangeNotices& notices)> changed)
{
    return QObject::connect(&TChangeHub::Instance(), &TChangeHub::Committed, owner,
                            [tables, changed = std::move(changed)](const TChangeNotices& notices) {
                                const TChangeNotices mine = NoticesOf(notices, tables);
                                if (!mine.isEmpty())
                                    changed(mine);
                            });
}
