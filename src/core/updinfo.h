#pragma once
// The last useful reply of the update server, kept in DBInfo so that every workplace of a
// database sees it (also offline), and the program's view of it.
#include "core/updatereply.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVersionNumber>

namespace db {
class Database;
}

// What the stored reply says; the time of the last check is known only while a stored reply
// can be read.
struct TUpdInfo {
    QVersionNumber newestVer;
    QString newestVerText;
    QString link;
    QDateTime lastCheckUtc;  // invalid while unknown
};
// The program's one view, read on the GUI thread.
TUpdInfo& UpdInfo();

// Reads DBInfo's stored reply into info; false (info unchanged) when none is stored or it
// can't be read.
bool LoadUpdInfo(db::Database& db, TUpdInfo& info);

// Keeps a readable reply: a version newer than the known one stores the reply's bytes (padded)
// and the time; otherwise only the time of the check moves.
void StoreUpdReply(db::Database& db, const QByteArray& bytes, const TUpdReply& reply, const TUpdInfo& known,
                   const QDateTime& nowUtc);
