/*
 * Classifies a caught exception by the kind of database failure and words it for the user.
 * FailureKind reads the kind from an EDatabaseError and treats any other exception as Program.
 * FailurePasses and DatabaseBusy decide on that kind alone. ErrorText writes the engine's text,
 * code and context to lcDatabase. It then returns the lost-connection text, the kind's own text,
 * or the error's message for Program errors.
 */
#include "platform/dataset/dbbusy.h"

#include "platform/db/pgconnection.h"

// A database server that dropped the connection is out of reach as a share is; its words say so.
VLBRK_RESOURCESTRING(dberror, rs009,
                     "Связь с сервером базы данных прервалась: сервер перезапущен или сеть недоступна. Введённое осталось "
                     "на экране; когда сервер снова доступен, сохраните ещё раз — программа подключится к нему заново.")

Q_LOGGING_CATEGORY(lcDatabase, "vlbrk.db")

TDbErrorKind FailureKind(const std::exception& error)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    // Any exception that is not a database error counts as Program.
    return db ? db->kind() : TDbErrorKind::Program;
}

bool FailurePasses(TDbErrorKind kind)
{
    // Damaged, Refused, Other and Program are the kinds that do not pass.
    switch (kind) {
    case TDbErrorKind::Busy:
    case TDbErrorKind::Full:
    case TDbErrorKind::ReadOnly:
    case TDbErrorKind::IoError:
    case TDbErrorKind::CantOpen:
        return true;
    default:
        return false;
    }
}

bool DatabaseBusy(const std::exception& error) { return FailureKind(error) == TDbErrorKind::Busy; }

QString DatabaseFailureWords(TDbErrorKind kind)
{
    switch (kind) {
    case TDbErrorKind::Program:
        return QString();
    case TDbErrorKind::Busy:
        return frm_dm::rs901.text();
    case TDbErrorKind::Full:
        return dberror::rs001.text();
    case TDbErrorKind::ReadOnly:
        return dberror::rs002.text();
    case TDbErrorKind::IoError:
        return dberror::rs003.text();
    case TDbErrorKind::CantOpen:
        return dberror::rs004.text();
    case TDbErrorKind::Damaged:
        return dberror::rs005.text();
    case TDbErrorKind::Refused:
        return dberror::rs006.text();
    case TDbErrorKind::Other:
        // Other, and any value outside the listed kinds, gets the general database error text.
        break;
    }
    return dberror::rs007.text();
}

QString ErrorText(const std::exception& error, const QString& context)
{
    const auto* app = dynamic_cast<const EAppError*>(&error);
    // An EAppError's own message is preferred over what().
    const QString own = app ? app->message() : QString::fromUtf8(error.what());
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    if (!db || db->kind() == TDbErrorKind::Program)
        return own;
    // The engine's words stay in the log, beside what the program was doing.
    qCWarning(lcDatabase).noquote() << (context.isEmpty() ? QStringLiteral("database") : context)
                                    << QStringLiteral("failed (code %1):").arg(db->code()) << own;
    // A lost connection is recognised by its code before the kind is looked at, so it gets its own
    // text whatever kind it carries.
    if (db->code() == db::PgConnection::LostConnectionCode)
        return dberror::rs009.text();
    return DatabaseFailureWords(db->kind());
}
