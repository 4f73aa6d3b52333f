#pragma once
// What this copy of the program wrote, told to its windows once it is committed: every write
// of the data module's connection is collected as (table, key, kind) while its transaction
// runs and sent once, after the commit, in the order written (a rollback sends nothing). A
// window names the tables it shows and refreshes from the notices instead of being called by
// the rule or by another window. Writes of other copies are not noticed here: the conflict
// check and a refresh find those.
#include "platform/db/database.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

enum class TChangeKind { Added, Changed, Removed };

struct TChangeNotice {
    QString table;
    qint64 key = 0;
    TChangeKind kind = TChangeKind::Changed;
    bool operator==(const TChangeNotice& other) const = default;
};
using TChangeNotices = QList<TChangeNotice>;

// The rows of one committed write, each row once: added then changed is added, changed then
// removed is removed, added then removed is not there at all.
TChangeNotices MergeRowChanges(const db::RowChanges& rows);

// The notices of the tables named, case ignored (the engine keeps the names as created).
TChangeNotices NoticesOf(const TChangeNotices& notices, const QStringList& tables);
// The keys of one table's rows in the notices, of the kinds given (all kinds when empty).
QList<qint64> NoticedKeys(const TChangeNotices& notices, const QString& table, QList<TChangeKind> kinds = {});

class TDataSet;

// A dataset showing rows of a table follows the notices of that table: changed rows are read
// again where they stand, and a row added or removed elsewhere reads the rows anew (the current
// row kept). Nothing while the dataset is closed or a row is being edited. True when the
// dataset read anything.
bool RefreshRowsNoticed(TDataSet& rows, const QString& table, const TChangeNotices& notices);

class TChangeHub : public QObject {
    Q_OBJECT
public:
    static TChangeHub& Instance();

    // The connection whose committed writes are noticed (the data module's); one at a time.
    void Watch(db::Database& database);
    void Unwatch(db::Database& database);

signals:
    // Once per committed write, with its rows.
    void Committed(const TChangeNotices& notices);

private:
    TChangeHub() = default;
    void deliver(const db::RowChanges& rows);

    db::Database* m_database = nullptr;
    QList<TChangeNotices> m_queue;  // writes committed while the notices of another were being sent
    bool m_sending = false;
};

// The owner is told of each committed write that touched one of its tables, with the notices
// of those tables only, for as long as it lives.
QMetaObject::Connection WatchTables(QObject* owner, const QStringList& tables,
                                    std::function<void(const TChangeNotices& notices)> changed);
