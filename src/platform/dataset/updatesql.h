#pragma once
// An update object: the explicit statements a query writes its rows with. Parameters named
// "NEW_" + a field name take the row's new value, "OLD_" + a field name the value it had when
// read, a plain field name the new value; other names come from the update object's Params,
// then from the query's. A modify or delete that changes no row fails (RowNotFound): the row
// was deleted meanwhile. A delete done by BeforeDeleteSQL itself checks that on its own.
#include "platform/dataset/params.h"
#include "platform/i18n/resourcestring.h"

#include <QStringList>
#include <functional>

class TQuery;

class TUpdateSQL {
public:
    QStringList InsertSQL;
    QStringList ModifySQL;
    QStringList DeleteSQL;
    // Re-reads a posted row (joined names too) by its NEW_ values: after every modify, and after
    // an insert while the connection's "defaults" property is on (its default).
    QStringList RefreshSQL;
    TParams Params;

    std::function<void(TQuery&)> BeforeInsertSQL, AfterInsertSQL;
    std::function<void(TQuery&)> BeforeModifySQL, AfterModifySQL;
    std::function<void(TQuery&)> BeforeDeleteSQL, AfterDeleteSQL;

    // Writes the current row of the query (used by TQuery).
    void applyInsert(TQuery& query);
    void applyModify(TQuery& query);
    void applyDelete(TQuery& query);
    // Re-reads the active row by RefreshSQL; false without one or when the row is gone.
    bool refreshRow(TQuery& query);

    // Statements of a list, split at ';' outside quotes, empty ones dropped.
    static QStringList statements(const QStringList& sql);

private:
    // A list split once and kept while its text stays the same: rows are posted one by one.
    struct SplitList {
        QStringList source;
        QStringList statements;
        bool split = false;
    };
    static const QStringList& statements(const QStringList& sql, SplitList& kept);
    SplitList m_insert, m_modify, m_delete, m_refresh;
};

// The message of a modify or delete that found no row to write (another user deleted it).
VLBRK_RESOURCESTRING(dberror, rs008, "Запись не найдена: возможно, её удалил другой пользователь. Обновите данные и повторите.")
inline const ResourceString& RowNotFound = dberror::rs008;

// The message of an insert list with more than one statement.
inline constexpr const char* MultiInsertRefused = "Insert multi statement not supported with work on MS SQL server over ADO.";
