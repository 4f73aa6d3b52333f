// The command registry: a bound button or menu item follows its command (registered, the
// user's right, its own state), says in its tool tip why it is disabled, runs the command on a
// click or its key, and goes disabled again when the module that registered it goes.
#include "core/usrprm.h"
#include "coreui/commands.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    // Rights are cleared before each test and again after it, so a right set for one data row does
    // not reach the next.
    void init() { CurrentUserRights->Clear(); }
    void cleanup()
    {
        // Both command names and the service are removed after each test because every test
        // reaches the same registry through Commands(); a leftover registration would change the
        // next test's expected state.
        for (const char* name : {"btTest", "btOther"})
            Commands().Unregister(QLatin1String(name));
        Commands().Withdraw("TestService");
        CurrentUserRights->Clear();
    }

    void boundControlFollowsItsCommand_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("right");  // -1: none needed
        QTest::addColumn<bool>("rightHeld");
        QTest::addColumn<bool>("nowPossible");
        QTest::addColumn<int>("state");
        using S = TCommandRegistry::TState;
        // The rows show the order of the checks: an unregistered name gives NotRegistered, then a
        // missing right gives NoRight, and only with the right held does the command's own check
        // give NotNow.
        QTest::newRow("not registered") << false << -1 << false << true << int(S::NotRegistered);
        QTest::newRow("registered, no right needed") << true << -1 << false << true << int(S::Enabled);
        QTest::newRow("right held") << true << 5 << true << true << int(S::Enabled);
        QTest::newRow("right missing") << true << 5 << false << true << int(S::NoRight);
        QTest::newRow("right held, not now") << true << 5 << true << false << int(S::NotNow);
    }
    void boundControlFollowsItsCommand()
    {
        QFETCH(bool, registered);
        QFETCH(int, right);
        QFETCH(bool, rightHeld);
        QFETCH(bool, nowPossible);
        QFETCH(int, state);
        // A right of -1 sets nothing, so CurrentUserRights stays as init cleared it.
        if (right >= 0)
            CurrentUserRights->SetPrm(right, rightHeld);
        int runs = 0;
        QMainWindow window;
        auto* button = new QToolButton(&window);
        button->setToolTip(QStringLiteral("Печать"));
        QAction* item = new QAction(QStringLiteral("Печать..."), &window);
        // The controls are bound before the command is registered, so they must follow the later
        // Register and not only the state at Bind.
        Commands().Bind(button, QStringLiteral("btTest"));
        Commands().Bind(item, QStringLiteral("btTest"));
        // The check returns the row's nowPossible, and the row's right, -1 included, is passed as
        // the right the command needs.
        if (registered)
            Commands().Register(QStringLiteral("btTest"),
                                {[&runs] { ++runs; }, [nowPossible] { return nowPossible; }, right, QKeySequence()});
        const bool enabled = state == int(TCommandRegistry::TState::Enabled);
        QCOMPARE(int(Commands().State(QStringLiteral("btTest"))), state);
        QCOMPARE(button->isEnabled(), enabled);
        QCOMPARE(item->isEnabled(), enabled);
        const QString reason = TCommandRegistry::DisabledReason(TCommandRegistry::TState(state));
        // When disabled, the reason is appended after a newline to the tip the button had before
        // binding; when enabled, the tip is left as it was.
        QCOMPARE(button->toolTip(), enabled ? QStringLiteral("Печать") : QStringLiteral("Печать\n") + reason);
        QCOMPARE(item->toolTip(),
                 enabled ? QStringLiteral("Печать") : QStringLiteral("Печать\n") + reason);  // Qt's own tip: no dots
        // Run obeys the same state: unless the command is enabled it returns false and the command
        // body is not called, so runs ends at 1 or 0.
        QCOMPARE(Commands().Run(QStringLiteral("btTest")), enabled);
        QCOMPARE(runs, enabled ? 1 : 0);
    }

    void clickAndKeyRunTheCommand()
    {
        QMainWindow window;
        auto* button = new QToolButton(&window);
        window.setCentralWidget(button);
        int runs = 0;
        // Shortcuts are installed on the window so the command's key sequence works through the
        // window, not only through the bound button.
        Commands().InstallShortcuts(&window);
        Commands().Register(QStringLiteral("btTest"), {[&runs] { ++runs; }, {}, -1, QKeySequence(Qt::CTRL | Qt::Key_P)});
        Commands().Bind(button, QStringLiteral("btTest"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(runs, 2);
        // Without the right the key does nothing either.
        Commands().Register(QStringLiteral("btTest"), {[&runs] { ++runs; }, {}, 7, QKeySequence(Qt::CTRL | Qt::Key_P)});
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QVERIFY(!button->isEnabled());
    }

    // The control's window acts around the command (the print button stores the pending edits
    // first): the command runs inside, or not at all when the window refuses; a command that
    // may not run does not call the window either.
    void windowActsAroundTheCommand_data()
    {
        QTest::addColumn<bool>("windowAllows");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("steps");
        QTest::newRow("allowed") << true << true << "before,run,after";
        QTest::newRow("refused by the window") << false << true << "before";
        QTest::newRow("not registered") << true << false << "";
    }
    void windowActsAroundTheCommand()
    {
        QFETCH(bool, windowAllows);
        QFETCH(bool, registered);
        QFETCH(QString, steps);
        QStringList done;
        QMainWindow window;
        auto* button = new QToolButton(&window);
        QAction* item = new QAction(QStringLiteral("Печать..."), &window);
        const auto around = [&](const std::function<void()>& run) {
            done << QStringLiteral("before");
            if (!windowAllows)
                return;
            run();
            done << QStringLiteral("after");
        };
        // The third argument wraps every run: the lambda receives the command's run as a function
        // and decides whether and when to call it.
        Commands().Bind(button, QStringLiteral("btTest"), around);
        Commands().Bind(item, QStringLiteral("btTest"), around);
        if (registered)
            Commands().Register(QStringLiteral("btTest"), {[&done] { done << QStringLiteral("run"); }, {}, -1, QKeySequence()});
        button->setEnabled(true);  // as if clicked just before the command went
        button->click();
        // With the command not registered the steps are empty: the wrapper is not called at all,
        // even though the control was enabled by hand.
        QCOMPARE(done.join(QLatin1Char(',')), steps);
        done.clear();
        item->setEnabled(true);
        item->trigger();
        QCOMPARE(done.join(QLatin1Char(',')), steps);
    }

    // The command is registered with a module object; when the module is destroyed at the end of
    // the block, the registration goes with it.
    void commandGoesWithItsModule()
    {
        QMainWindow window;
        auto* button = new QToolButton(&window);
        Commands().Bind(button, QStringLiteral("btOther"));
        {
            QObject module;
            Commands().Register(QStringLiteral("btOther"), {[] {}, {}, -1, QKeySequence()}, &module);
            QVERIFY(button->isEnabled());
        }
        QVERIFY(!Commands().IsRegistered(QStringLiteral("btOther")));
        QVERIFY(!button->isEnabled());
        // After the module goes, the button is back to the NotRegistered state, and its tip shows
        // that reason.
        QVERIFY(button->toolTip().contains(TCommandRegistry::DisabledReason(TCommandRegistry::TState::NotRegistered)));
    }

    void servicesAreFoundByTheirTypedName()
    {
        // TService carries the call signature in its type, so what is provided and found is called
        // as int(const QString&, int).
        static constexpr TService<int(const QString&, int)> service{"TestService"};
        QVERIFY(!Commands().Has(service));
        QVERIFY(!Commands().Find(service));
        {
            QObject module;
            Commands().Provide(
                service, [](const QString& text, int times) { return int(text.size()) * times; }, &module);
            QVERIFY(Commands().Has(service));
            // Worked: "abc" has size 3, and 3 times 2 gives 6.
            QCOMPARE(Commands().Find(service)(QStringLiteral("abc"), 2), 6);
        }
        // Once the providing module is destroyed, Find returns something that tests false.
        QVERIFY(!Commands().Find(service));
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
