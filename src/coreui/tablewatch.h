#pragma once
// A window that shows rows of some tables follows what this copy commits to them: the change
// notices of those tables are gathered and handed to the window once it can show the result —
// at once when it is on screen and no modal window stands in front of it, else when it is
// shown or comes to the front again. Many writes in a row (a book edited behind the window)
// give one refresh.
//
//     auto* watch = new TTableWatch(page, {"Dvc", "DvcStsHst"}, [this](const TChangeNotices& n) {
//         refreshRows(n);
//     });
#include "core/changenotices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class TTableWatch : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<void(const TChangeNotices& notices)>;
    // The watch lives with the window.
    TTableWatch(QWidget* window, const QStringList& tables, Refresh refresh);

    // Notices are waiting for the window.
    bool Pending() const { return !m_pending.isEmpty(); }
    // Hands the waiting notices over now, shown or not.
    void Flush();
    // Forgets the waiting notices (a window that has just read its rows anew on entry).
    void Discard() { m_pending.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noticed(const TChangeNotices& notices);
    void flushWhenSeen();
    bool canShowNow() const;

    static constexpr int RetryMs = 150;
    QPointer<QWidget> m_window;
    Refresh m_refresh;
    TChangeNotices m_pending;
    bool m_scheduled = false;
};
