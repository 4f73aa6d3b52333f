/*
 * Keeps one program-wide TUpdInfo and moves it to and from DBInfo's UChk blob and UChkDt time.
 * LoadUpdInfo fills the view only from a readable stored reply; StoreUpdReply writes the reply's
 * bytes only for a newer version.
 */
#include "core/updinfo.h"

#include "core/valuehelpers.h"
#include "platform/db/database.h"

TUpdInfo& UpdInfo()
{
    static TUpdInfo info;
    return info;
}

bool LoadUpdInfo(db::Database& db, TUpdInfo& info)
{
    db::Statement row(db, QStringLiteral("SELECT UChk, UChkDt FROM DBInfo"));
    // With no row or no stored reply, the function returns before any field of info is touched.
    if (!row.step() || row.isNull(0))
        return false;
    const std::optional<TUpdReply> reply = ParseUpdReply(BlobFieldToStream(row.blob(0)));
    if (!reply)
        return false;
    info.newestVer = reply->version;
    info.newestVerText = reply->versionText;
    info.link = reply->link;
    if (row.isNull(1)) {
        info.lastCheckUtc = QDateTime();
    } else {
        // The column holds the clock reading in UTC, without a zone.
        const QDateTime stored = row.value(1).toDateTime();
        // The stored reading is taken as UTC without conversion, which matches how StoreUpdReply
        // writes it.
        info.lastCheckUtc = QDateTime(stored.date(), stored.time(), Qt::UTC);
    }
    return true;
}

void StoreUpdReply(db::Database& db, const QByteArray& bytes, const TUpdReply& reply, const TUpdInfo& known,
                   const QDateTime& nowUtc)
{
    // An equal or lower version only moves UChkDt, so such a reply never replaces the known one.
    const bool newer = known.newestVer.isNull() || QVersionNumber::compare(reply.version, known.newestVer) > 0;
    db::Statement update(db, newer ? QStringLiteral("UPDATE DBInfo SET UChk = :pUChk, UChkDt = :pUChkDt")
                                   : QStringLiteral("UPDATE DBInfo SET UChkDt = :pUChkDt"));
    if (newer)
        update.bind(QStringLiteral("pUChk"), StreamToBlobField(bytes));
    const QDateTime utc = nowUtc.toUTC();
    update.bind(QStringLiteral("pUChkDt"), QDateTime(utc.date(), utc.time()));
    update.step();
}
