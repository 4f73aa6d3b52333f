#include "platform/dataset/dbbusy.h"

#include "platform/errors.h"

namespace {
// The engine's primary result codes SQLITE_BUSY and SQLITE_LOCKED.
constexpr int EngineBusy = 5;
constexpr int EngineLocked = 6;
}  // namespace

bool DatabaseBusy(const std::exception& error)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    if (!db)
        return false;
    const int primary = db->code() & 0xff;
    return primary == EngineBusy || primary == EngineLocked;
}

QString WriteFailureText(const std::exception& error)
{
    const auto* app = dynamic_cast<const EAppError*>(&error);
    const QString own = app ? app->message() : QString::fromUtf8(error.what());
    if (!DatabaseBusy(error))
        return own;
    return frm_dm::rs901.text() + QStringLiteral(" (") + own + QLatin1Char(')');
}
