#pragma once
// The reference books over the program's own database: a connected data module, the prompts
// answered by the test, and the steps a user takes while a book is open (run from the book's
// event loop; the book is closed afterwards whatever happened, so a failed step never hangs).
#include "core/repairfixture.h"
#include "widgetwait.h"

#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <functional>

class BookFixture : public RepairFixture {
public:
    BookFixture() { answer = mrYes; }

    // Runs the steps once the dialog shows (its modal loop runs); closes it (Cancel) when they
    // leave it open.
    static void WhileShown(QDialog* dialog, std::function<void()> steps)
    {
        auto* wait = new QTimer(dialog);
        wait->setInterval(5);
        QObject::connect(wait, &QTimer::timeout, dialog, [dialog, wait, steps] {
            if (!dialog->isVisible())
                return;
            wait->stop();
            wait->deleteLater();
            auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            if (QTest::qWaitForWindowExposed(dialog))
                steps();
        });
        wait->start();
    }

    // Text typed key by key (letters beyond ASCII as their text).
    static void TypeText(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80 && c.isLetterOrNumber())
                QTest::keyClick(widget, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // A row of a table, written straight to the database.
    qint64 insert(const QString& sql, const QVariantMap& params = {})
    {
        db::Statement st(dm->DB, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            st.bind(it.key(), it.value());
        st.execute();
        return dm->DB.lastInsertId();
    }
};
