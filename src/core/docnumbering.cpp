#include "docnumbering.h"

#include "core/cfgsettings.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"

#include <optional>

QString FormatDocNumber(const QString& pattern, int width, qint64 counter, const QDate& today)
{
    const QString number = QString::number(counter).rightJustified(qMax(width, 0), QLatin1Char('0'));
    QString text = pattern;
    text.replace(QLatin1String("[N]"), number, Qt::CaseInsensitive);
    text.replace(QLatin1String("[YY]"), today.toString(QStringLiteral("yy")), Qt::CaseInsensitive);
    return text;
}

namespace {

struct CfgRow {
    QString data;
    qint64 counter = 1;
};

CfgRow readCfg(db::Database& database)
{
    db::Statement st(database, QStringLiteral("SELECT Data, DocCntr FROM Cfg"));
    if (!st.step())
        throw EDatabaseError(QStringLiteral("The settings row is missing."), 0);
    CfgRow row;
    row.data = NvlStr(st.value(0));
    if (!st.isNull(1))
        row.counter = st.int64(1);
    return row;
}

}  // namespace

QString GetNewDocN(db::Database& database, IniFile& sharedSettings)
{
    // Inside a caller's transaction the draw becomes part of it; otherwise it takes the write
    // lock before reading, so no other workplace can read the same counter.
    std::optional<db::Transaction> transaction;
    if (!database.inTransaction())
        transaction.emplace(database, db::Transaction::Kind::Immediate);
    const CfgRow read = readCfg(database);
    db::Statement update(database, QStringLiteral("UPDATE Cfg SET DocCntr = :pDocCntr"));
    update.bind(QStringLiteral("pDocCntr"), read.counter + 1);
    update.execute();
    if (transaction)
        transaction->commit();
    sharedSettings.setText(read.data);
    // The format as the settings stand now (AutoNum/Fmt and NumCharCnt).
    TCfgSettings fresh;
    fresh.Load(sharedSettings);
    return FormatDocNumber(fresh.edNumFmt, fresh.edNumCharCnt, read.counter, CurrentDate());
}
