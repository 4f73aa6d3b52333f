// Loaded into the real program (LD_PRELOAD) by a test that uses it as a user would: it presses
// Enter on the login window, closes the main window when it shows and answers each message box
// with the next key of VLBRK_DRIVE_ANSWERS ("Escape,Return"; Enter when none is left). It tells
// what it saw on standard output: "[box] text | button|button" for a box, "[main] open" when the
// main window is still there after a box was answered (it is then closed again). With
// VLBRK_DRIVE_SHOTS set, pictures of the login window and of each box go into that folder.
// VLBRK_DRIVE_END chooses how the session ends once the main window shows: "close" (the
// default: its title bar's close), "logout" (the log-out button, then the login window
// cancelled with Escape) or "term" (the session manager's SIGTERM).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

class SessionDriver : public QObject {
public:
    SessionDriver()
    {
        for (const QString& key : qEnvironmentVariable("VLBRK_DRIVE_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_answers << (key.trimmed() == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        m_shots = qEnvironmentVariable("VLBRK_DRIVE_SHOTS");
        m_end = qEnvironmentVariable("VLBRK_DRIVE_END", QStringLiteral("close"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, window] {
                if (window && window->isVisible())
                    act(window);
            });
        }
        return false;
    }

private:
    static void say(const QString& line)
    {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    void shot(QWidget* window, const QString& name)
    {
        if (!m_shots.isEmpty())
            window->grab().save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
    }

    void act(QWidget* window)
    {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            answer(box);
        } else if (window->objectName() == QLatin1String("frmAuth")) {
            shot(window, QStringLiteral("login"));
            // After a log-out the login is cancelled: the program asks whether to end.
            const bool loggedOut = m_main && m_end == QLatin1String("logout");
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, loggedOut ? Qt::Key_Escape : Qt::Key_Return);
        } else if (window->objectName() == QLatin1String("frmMain") && !m_main) {
            m_main = window;
            end(window);
        }
    }

    void end(QWidget* main)
    {
        if (m_end == QLatin1String("term")) {
            std::raise(SIGTERM);
        } else if (m_end == QLatin1String("logout")) {
            if (auto* button = main->findChild<QAbstractButton*>(QStringLiteral("btLogOut")))
                button->click();
        } else {
            main->close();
        }
    }

    void answer(QMessageBox* box)
    {
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        buttons.sort();
        say(QStringLiteral("[box] %1 | %2").arg(box->text(), buttons.join(QLatin1Char('|'))));
        shot(box, QStringLiteral("box%1").arg(++m_boxes));
        const int key = m_answers.isEmpty() ? Qt::Key_Return : m_answers.takeFirst();
        // Once the box is gone and its question handled, a main window still shown is closed again.
        QPointer<QMessageBox> asked = box;
        auto* watch = new QTimer(this);
        watch->setInterval(20);
        connect(watch, &QTimer::timeout, this, [this, asked, watch] {
            if (asked)
                return;
            watch->deleteLater();
            QTimer::singleShot(0, this, [this] {
                if (m_main && m_main->isVisible()) {
                    say(QStringLiteral("[main] open"));
                    m_main->close();
                }
            });
        });
        watch->start();
        QTest::keyClick(box, Qt::Key(key));
    }

    QList<int> m_answers;
    QString m_shots;
    QString m_end;
    QPointer<QWidget> m_main;
    int m_boxes = 0;
};

void installSessionDriver() { qApp->installEventFilter(new SessionDriver); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installSessionDriver)
