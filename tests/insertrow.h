#pragma once
// A fixture row written straight into the database: the statement with its bound values, the
// new row's key read back.
#include "platform/db/database.h"

#include <QString>
#include <QVariantMap>

namespace fixture {

inline int InsertRow(db::Database& database, const QString& sql, const QVariantMap& params = {})
{
    db::Statement st(database, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st.bind(it.key(), it.value());
    return int(db::insertAndReadBackKey(st));
}

}  // namespace fixture
