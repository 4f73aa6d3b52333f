#pragma once
// The table a tree book serves, as the open database names it: the caller's table and column
// names are checked against the database's own description of the table and its columns and
// taken in the database's spelling, quoted; an unknown name is refused
// with an error before any statement is made. Keys and texts are always bound.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Database;
}

class TTreeHBTable {
public:
    // Raises EAppError for a table or column the database does not have (an empty photo
    // column is allowed).
    TTreeHBTable(db::Database& database, const QString& table, const QString& id, const QString& upId, const QString& name,
                 const QString& isFld);

    db::Database& Database() const { return m_db; }

    // The folders below each folder key, each list in name order: (key, name).
    QHash<qint64, QList<QPair<qint64, QString>>> FolderChildren() const;
    // The parent key of a row; Null when there is no such row or its parent is Null.
    QVariant ParentOf(qint64 key) const;
    // The rows (folders and elements) a folder holds.
    int ChildCount(qint64 folderKey) const;
    // The name of a folder changes.
    void Rename(qint64 key, const QString& name) const;
    // Copies of the elements (folder flag 0) of a folder, in name order, into another folder:
    // every column but the key, the parent set to the new folder.
    void CopyElements(qint64 fromFolder, qint64 toFolder) const;
    // The sub-folders of a folder in name order: (key, name).
    QList<QPair<qint64, QString>> SubFolders(qint64 folderKey) const;

    // Checks a column name of the table; its quoted name in the database's spelling.
    QString Column(const QString& name) const;

private:
    db::Database& m_db;
    QString m_table;  // quoted
    QString m_id, m_upId, m_name, m_isFld;
    QStringList m_columns;  // the database's spelling, unquoted
    QString m_tableName;
};
