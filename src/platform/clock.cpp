#include "clock.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_clockMutex;
QDateTime g_fixed;
}  // namespace

QDateTime CurrentDateTime()
{
    {
        std::lock_guard lock(g_clockMutex);
        if (g_fixed.isValid())
            return g_fixed;
    }
    // Millisecond precision is more than stored dates keep; round to seconds like the stored format.
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

QDate CurrentDate() { return CurrentDateTime().date(); }

void SetCurrentDateTimeForTests(const QDateTime& fixed)
{
    std::lock_guard lock(g_clockMutex);
    g_fixed = fixed;
}
