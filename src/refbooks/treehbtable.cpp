/*
 * Wraps one tree-book table whose table and column names are checked against the database when
 * constructed. The constructor reads the table's columns, keeps their names and resolves the key,
 * parent, name and folder-flag columns to quoted names in the database's own spelling. Every later
 * query pastes in only those resolved names and binds keys and texts as parameters. Folders are
 * rows whose flag is above 0, elements rows whose flag is 0.
 */
#include "refbooks/treehbtable.h"

#include "core/pascalformat.h"
#include "platform/db/database.h"
#include "platform/errors.h"
#include "refbooks/refbooks_rs.h"

namespace {
// Doubles any embedded quote, so a"b becomes "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
}  // namespace

TTreeHBTable::TTreeHBTable(db::Database& database, const QString& table, const QString& id, const QString& upId,
                           const QString& name, const QString& isFld)
    : m_db(database)
{
    // The table and its columns as the database describes them (its name bound, never pasted).
    const std::vector<db::TableColumn> columns = table.isEmpty() ? std::vector<db::TableColumn>() : m_db.tableColumns(table);
    if (columns.empty())
        throw EAppError(PascalFormat(frm_treehb::rs901, {table}));
    m_tableName = table;
    m_table = quoted(m_tableName);
    for (const db::TableColumn& c : columns)
        m_columns << c.name;
    // The first of the four names that does not match a column raises rs902.
    m_id = Column(id);
    m_upId = Column(upId);
    m_name = Column(name);
    m_isFld = Column(isFld);
}

QString TTreeHBTable::Column(const QString& name) const
{
    // Case-insensitive match, returned in the database's spelling; an empty name never matches and
    // so raises rs902.
    for (const QString& column : m_columns)
        if (!name.isEmpty() && column.compare(name, Qt::CaseInsensitive) == 0)
            return quoted(column);
    throw EAppError(PascalFormat(frm_treehb::rs902, {name, m_tableName}));
}

QHash<qint64, QList<QPair<qint64, QString>>> TTreeHBTable::FolderChildren() const
{
    QHash<qint64, QList<QPair<qint64, QString>>> children;
    // Only folder rows; ORDER BY name keeps each parent's list in name order as rows are appended.
    db::Statement folders(
        m_db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 > 0 ORDER BY %3").arg(m_id, m_upId, m_name, m_table, m_isFld));
    while (folders.step()) {
        // Rows with a Null key or parent have no place in the map and are skipped.
        if (folders.isNull(0) || folders.isNull(1))
            continue;
        children[folders.int64(1)].append({folders.int64(0), folders.text(2)});
    }
    return children;
}

QVariant TTreeHBTable::ParentOf(qint64 key) const
{
    return db::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :pID").arg(m_upId, m_table, m_id),
                      {{QStringLiteral("pID"), key}});
}

int TTreeHBTable::ChildCount(qint64 folderKey) const
{
    // Counts every row whose parent is the folder, elements and sub-folders alike.
    return db::scalar(m_db, QStringLiteral("SELECT Count(%1) AS Cnt FROM %2 WHERE %3 = :pID").arg(m_id, m_table, m_upId),
                      {{QStringLiteral("pID"), folderKey}})
        .toInt();
}

void TTreeHBTable::Rename(qint64 key, const QString& name) const
{
    db::Statement update(m_db, QStringLiteral("UPDATE %1 SET %2 = :pNm WHERE %3 = :pID").arg(m_table, m_name, m_id));
    update.bind(QStringLiteral("pNm"), name);
    update.bind(QStringLiteral("pID"), key);
    update.execute();
}

void TTreeHBTable::CopyElements(qint64 fromFolder, qint64 toFolder) const
{
    QStringList targets, sources;
    // The key column is left out of both lists, and the parent column's source becomes :pTo.
    // Example: columns ID, UpID, Name, IsFld give INSERT INTO t ("UpID", "Name", "IsFld") SELECT
    // :pTo, "Name", "IsFld" FROM t ...
    for (const QString& column : m_columns) {
        const QString q = quoted(column);
        // Compares quoted names, which match because both come from the same database spelling.
        if (q == m_id)
            continue;
        targets << q;
        sources << (q == m_upId ? QStringLiteral(":pTo") : q);
    }
    db::Statement copy(
        m_db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = :pFrom AND %5 = 0 ORDER BY %6")
                  .arg(m_table, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), m_upId, m_isFld, m_name));
    copy.bind(QStringLiteral("pFrom"), fromFolder);
    copy.bind(QStringLiteral("pTo"), toFolder);
    copy.execute();
}

QList<QPair<qint64, QString>> TTreeHBTable::SubFolders(qint64 folderKey) const
{
    QList<QPair<qint64, QString>> folders;
    // Only the direct sub-folders of the folder; elements are not returned.
    db::Statement sub(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :pID AND %5 > 0 ORDER BY %2")
                                .arg(m_id, m_name, m_table, m_upId, m_isFld));
    sub.bind(QStringLiteral("pID"), folderKey);
    while (sub.step())
        folders.append({sub.int64(0), sub.text(1)});
    return folders;
}
