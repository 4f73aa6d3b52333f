#pragma once
// Timing what a user waits for in a window: the medians of runs, a click's work and paint, the
// pauses between a user's actions and keys typed into a box, which the benchmarks of windows share.
#include "benchfigures.h"

#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <vector>

namespace bench {

// The median of the milliseconds an action takes over runs.
template <typename F>
double medianMs(int runs, F&& action)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timedMs(action));
    return median(times);
}

// What the window does for a user's click before it waits again: the click's own work, then the
// paint of what it changed. Reading the rest of the lists in idle time waits meanwhile (it yields
// to a paint in the program as well).
inline double clickToPaintedMs(const std::function<void()>& click)
{
    TDataSet::HoldIdleReading();
    const double ms = timedMs([&] {
        click();
        QApplication::processEvents();
    });
    TDataSet::ReleaseIdleReading();
    return ms;
}

// A user's pause of at least ms, and until done() holds when it is given (at most five seconds):
// the program handles its events meanwhile, and the lists read their rows in idle time.
inline void userPause(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms || (done && !done() && timer.elapsed() < 5000))
        QApplication::processEvents();
}

// One key pressed and released in a box, as the keyboard sends it.
inline void pressKey(QWidget* box, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

inline void pressEnter(QWidget* box) { pressKey(box, Qt::Key_Return, QStringLiteral("\r")); }

// A phrase typed into a box character by character at a quick typist's pace, the program handling
// its events between the keys as it does while a user types.
inline void typeText(QWidget* box, const QString& text, int msPerKey = 120)
{
    for (const QChar c : text) {
        pressKey(box, c.isLetterOrNumber() || c.isSpace() ? int(c.toUpper().unicode()) : 0, QString(c));
        userPause(msPerKey);
    }
}

}  // namespace bench
