#pragma once
// Blocking waits on a socket that neither hold a caller forever nor ignore a stop request:
// the socket's own blocking wait runs in short slices until the goal is reached, the deadline
// passes, a stop is requested or the connection is gone.
#include <QDeadlineTimer>
#include <algorithm>
#include <stop_token>

namespace mail::detail {

enum class WaitOutcome { Reached, TimedOut, Stopped, Broken };

inline constexpr int kWaitSliceMs = 100;

// `reached()` tells whether the goal holds, `broken()` whether it never will, `waitSlice(ms)`
// blocks on the socket for at most that long.
template <class Reached, class Broken, class WaitSlice>
WaitOutcome waitInSlices(const QDeadlineTimer& deadline, const std::stop_token& stop, Reached reached, Broken broken,
                         WaitSlice waitSlice)
{
    for (;;) {
        if (reached())
            return WaitOutcome::Reached;
        if (broken())
            return WaitOutcome::Broken;
        if (stop.stop_requested())
            return WaitOutcome::Stopped;
        if (deadline.hasExpired())
            return WaitOutcome::TimedOut;
        const qint64 left = deadline.isForever() ? kWaitSliceMs : deadline.remainingTime();
        waitSlice(int(std::clamp<qint64>(left, 1, kWaitSliceMs)));
    }
}

}  // namespace mail::detail
