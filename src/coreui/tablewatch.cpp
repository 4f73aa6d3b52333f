#include "coreui/tablewatch.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

TTableWatch::TTableWatch(QWidget* window, const QStringList& tables, Refresh refresh)
    : QObject(window), m_window(window), m_refresh(std::move(refresh))
{
    WatchTables(this, tables, [this](const TChangeNotices& notices) { noticed(notices); });
    window->installEventFilter(this);
    if (QWidget* top = window->window(); top != window)
        top->installEventFilter(this);
}

void TTableWatch::noticed(const TChangeNotices& notices)
{
    m_pending << notices;
    flushWhenSeen();
}

bool TTableWatch::canShowNow() const
{
    if (!m_window || !m_window->isVisible())
        return false;
    // A modal window in front (a book being edited, a question): after it.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == m_window->window();
}

void TTableWatch::flushWhenSeen()
{
    if (m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    // After the write's own work is done (its questions, the rule's after-commit steps).
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (canShowNow()) {
            Flush();
        } else if (m_window && m_window->isVisible() && !m_pending.isEmpty()) {
            // Shown behind a modal window: again once it is gone (not every platform activates
            // the window below it).
            m_scheduled = true;
            QTimer::singleShot(RetryMs, this, [this] {
                m_scheduled = false;
                flushWhenSeen();
            });
        }
    });
}

void TTableWatch::Flush()
{
    if (m_pending.isEmpty() || !m_refresh)
        return;
    const TChangeNotices notices = std::exchange(m_pending, {});
    m_refresh(notices);
}

bool TTableWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        flushWhenSeen();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
