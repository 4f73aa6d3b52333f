// The repair card driven as a user drives it: a device taken in, saved, opened again and
// changed; the client found or added; the black lists; the required client fields; the lock of
// an issued repair.
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/shellopen.h"
#include "core/valuehelpers.h"
#include "coreui/buttonkeys.h"
#include "coreui/commands.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/pictures/fram_dbflslst.h"
#include "mainwindow/card/filespage.h"
#include "mainwindow/card/notespage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/kit/collisionservices.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTabBar>
#include <QToolButton>
#include <csignal>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>

namespace {
// The layouts of a window and the whole paints of its page control, counted while it lives.
class WindowLayouts : public QObject {
public:
    // Installs itself as an event filter on the window and, when the window has a child named
    // pcMain, on that child too. It only counts, so counting starts at construction. It holds a
    // reference to the window and must not outlive it, as the test's loop scope ensures.
    explicit WindowLayouts(QWidget& window) : m_window(window)
    {
        m_window.installEventFilter(this);
        // With no such child, m_pages stays null. No watched object is ever null, so wholePaints
        // then stays 0 rather than counting anything.
        m_pages = m_window.findChild<QWidget*>(QStringLiteral("pcMain"));
        if (m_pages)
            m_pages->installEventFilter(this);
    }
    // Counts only the LayoutRequest events delivered to the window object itself; requests that
    // stop at child widgets are not counted.
    int count = 0;
    // Counts only paints whose rectangle is the page control's whole rect. For example, a 100x20
    // repaint inside an 800x600 page control is ignored, so small updates such as a caret blink do
    // not count.
    int wholePaints = 0;

protected:
    // Runs for both watched objects. Each condition first checks which object the event belongs
    // to, so a paint of the window or a layout request of the page control adds nothing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::LayoutRequest)
            ++count;
        if (watched == m_pages && event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect() == m_pages->rect())
            ++wholePaints;
        // Returning false passes every event on to its target unchanged, so watching never alters
        // how the card lays out or paints.
        return false;
    }

private:
    // A reference: the window must stay alive for as long as this object does.
    QWidget& m_window;
    // Stays null when the window has no child named pcMain.
    QWidget* m_pages = nullptr;
};

// The disk that holds the database has only a little room left: the process may write a couple
// of kilobytes more into the database's log, and a write beyond that is cut short, as on a full
// disk. Room comes back when it goes.
class NearlyFullDisk {
public:
    // Works in a fixed order. It truncates the log, reads its size, turns off the signal for
    // oversized writes, saves the current limit, and only then lowers the limit. The destructor
    // undoes these steps from this exact saved state.
    explicit NearlyFullDisk(db::Database& database)
    {
        // A TRUNCATE checkpoint copies the log into the database and cuts the -wal file down. The
        // limit below is then measured from a small, known size instead of from whatever the log
        // held before.
        database.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // QFileInfo gives size 0 for a file that is not there, so a missing log still yields a
        // valid base.
        const qint64 log = QFileInfo(database.path() + QStringLiteral("-wal")).size();
        m_signal = std::signal(SIGXFSZ, SIG_IGN);  // a cut write fails instead of ending the process
        // The current limits are read before any change, so the destructor can put back exactly
        // these values.
        getrlimit(RLIMIT_FSIZE, &m_limit);
        // Only the soft limit is lowered and the hard limit is kept. A process may raise its soft
        // limit again up to the hard one, which is what the destructor relies on.
        rlimit nearlyFull = m_limit;
        // Example: after the truncating checkpoint the log is 0 bytes, so the limit becomes 2048.
        // Writes that would go beyond 2048 bytes then fail with an error instead of succeeding.
        nearlyFull.rlim_cur = rlim_t(log + 2048);
        setrlimit(RLIMIT_FSIZE, &nearlyFull);
    }
    // Restores the limit before the signal handler. No write between the two steps can then meet
    // the lowered limit while SIGXFSZ still has its default action of ending the process.
    ~NearlyFullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
    }
    // Copying is deleted because a copy would restore the same saved limit and handler a second
    // time, out of step with the scope that set them.
    NearlyFullDisk(const NearlyFullDisk&) = delete;
    NearlyFullDisk& operator=(const NearlyFullDisk&) = delete;

private:
    // The limits as they were before construction; the destructor writes them back.
    rlimit m_limit{};
    // The SIGXFSZ handler that was installed before construction, put back by the destructor.
    void (*m_signal)(int) = nullptr;
};
}  // namespace

// Qt Test runs init before and cleanup after every private slot. So each test gets a new fixture,
// window and module object, and nothing a test registers or types carries over to the next one.
class TestRepairCard : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // What a test provides as another part of the program would (books, dialogs, commands).
    std::unique_ptr<QObject> module;
    // Registers the book picker with module as its owner object. The lambda may capture a test's
    // locals by reference, because cleanup destroys module at the end of that same test.
    void providePicker(std::function<QVariant(const TCardBookRequest&)> pick)
    {
        Commands().Provide(Services::PickFromBook, std::move(pick), module.get());
    }
    // Registers the collision check that the card asks when leaving a changed repair. The check
    // receives the repair as now stored, whether Cancel may be offered, and an out flag for
    // changes; its returned int is the answer (1, 2 or 3 in the tests below).
    void provideCollisionCheck(std::function<int(TDataSet&, bool, bool&, int&)> check)
    {
        Commands().Provide(Services::CheckRepairCollision, std::move(check), module.get());
    }

    // Valid only between init and cleanup, since f is rebuilt for every test function.
    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TRepairListPage& list() { return f->list(); }

    // Types into a lookup editor and, with accept, presses Enter as a user picks the entry.
    void typeInto(TwudloCustomDBLookupEdit* editor, const QString& text, bool accept)
    {
        // Focusing, selecting all and pressing Backspace empties the editor first, so the typed
        // text replaces any old value instead of being added to it.
        QLineEdit* edit = editor->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
        // Without accept, the lookup's delayed search is left pending and no entry is chosen.
        // Tests use this to leave free text, such as a new model or a new client's name.
        if (accept)
            QTest::keyClick(edit, Qt::Key_Return);
    }
    // The same clear-then-type sequence for a plain line edit, which has no entry to accept.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
    }
    // Every client gets TDsc 5 and WDsc 7. blackListedClientIsMarked checks that these two
    // discounts reach the repair once the client is chosen.
    int insertClient(const QString& name, const QString& phone, bool blackListed)
    {
        db::Statement insert(DM->DB,
                             QStringLiteral("INSERT INTO Clnt (Nm, Tel, TDsc, WDsc, BLst) VALUES (:pNm, :pTel, 5, 7, :pBLst)"));
        insert.bind(QStringLiteral("pNm"), name);
        insert.bind(QStringLiteral("pTel"), phone);
        insert.bind(QStringLiteral("pBLst"), blackListed ? 1 : 0);
        insert.execute();
        // The client table is refreshed so that the card's lookups and searches see the new row
        // without starting a new session.
        DM->tbClnt.Refresh();
        // The key of the row just inserted, read from the same connection immediately after the
        // insert.
        return int(DM->DB.lastInsertId());
    }
    // Every stored column of every repair, as one text.
    QString storedRepairs()
    {
        // Rows are read in DvcID order and columns in table order. Two snapshots taken before and
        // after an action are therefore equal text exactly when no stored repair was added,
        // removed or changed.
        QStringList rows;
        db::Statement st(DM->DB, QStringLiteral("SELECT * FROM Dvc ORDER BY DvcID"));
        while (st.step()) {
            QStringList values;
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.value(c).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }
    // Used for counts and also to read a single key or value, e.g. SELECT DvcID ... WHERE SN =
    // .... Named parameters in params bind to the :p placeholders in the SQL.
    int count(const QString& sql, const QVariantMap& params = {}) { return db::scalar(DM->DB, sql, params).toInt(); }
    // A new repair with its device typed in (type, maker, model, serial number).
    void takeIn(const QString& model, const QString& serial)
    {
        // Adding must switch the main page control to the card page and put qrDvc into insert
        // state; the following QCOMPAREs stop the test at once if either fails.
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        // Type and maker are accepted with Enter, so both come from their books. Model and serial
        // are left as free text, and callers go on typing into the other fields.
        typeInto(card().lcbDvcTp, QStringLiteral("Ноутбук"), true);
        typeInto(card().lcbBrnd, QStringLiteral("Acme"), true);
        typeInto(card().lcbMdl, model, false);
        typeInto(card().edSN, serial);
    }
    // What shows at a place of the screen: a window floating above the main window (a popup)
    // there, else the main window's control. (The headless screen is smaller than the window.)
    QWidget* widgetShownAt(const QPoint& place)
    {
        // Only visible top-level windows other than the main window that carry
        // WindowStaysOnTopHint are taken as popups. The first one whose frame holds the place
        // wins.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &w() && top->isVisible() && (top->windowFlags() & Qt::WindowStaysOnTopHint) &&
                top->frameGeometry().contains(place)) {
                QWidget* child = top->childAt(top->mapFromGlobal(place));
                // When no child lies under the place inside the popup, the popup itself receives
                // the click.
                return child ? child : top;
            }
        }
        // With no popup over the place, the main window's child there is returned. This can be
        // null when the place lies outside every control.
        return w().childAt(w().mapFromGlobal(place));
    }

    // processEvents lets queued work started by the click run before the caller checks the page,
    // dataset state or database. That work includes the page change and prompts.
    void pressOk()
    {
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
    }
    bool startAs(const QString& name, const QList<int>& rights)
    {
        // A rights set of UserRightsByteCount bytes with only the listed rights switched on. It is
        // stored as hex, and each user made this way shares the password used for the session.
        TUsrPrm prm(UserRightsByteCount);
        for (int r : rights)
            prm.SetPrm(r, true);
        f->addUser(name, prm.AsHex(), QStringLiteral("Pw-12345"));
        // The user table is refreshed so the new user can log in at once.
        DM->tbUsr.Refresh();
        return f->startSession(name, QStringLiteral("Pw-12345"));
    }

private slots:
    void init()
    {
        // A fresh owner object for the services and commands a test provides, created before the
        // fixture.
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        // The default answer the fixture gives to prompts; individual tests change it where the
        // answer matters.
        f->answer = mrYes;
    }
    void cleanup()
    {
        // Destroys module before the fixture, so the providers a test registered go before the
        // window they served.
        module.reset();
        f.reset();
    }

    void cardHasItsNamedControls()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The lookup searches only under the card page tsDvc. QVERIFY2 reports the missing name,
        // so a renamed control shows up directly in the failure.
        for (const char* name :
             {"edN",          "deDt",      "leClntNm",  "leClntAdr", "leClntTel",  "leClntEml", "edTDsc",    "edWDsc",
              "mDmg",         "mFDmg",     "lcbDvcTp",  "lcbBrnd",   "lcbMdl",     "edSN",      "cbWrntRpr", "dbtDID",
              "lcbSubDiv",    "lbCmpl",    "edWrnt",    "deWrntBgn", "lcbWrntUnt", "lcbMstr",   "deChkDt",   "dbtDvcTotal",
              "imgNotInHB",   "gbClnt",    "gbDvcInfo", "gbWrnt",    "pcDvc",      "tsOther",   "tsWrk",     "tsDvcTMC",
              "tsDvcCsh",     "tsDvcNtf",  "tsDvcFoto", "tsADt",     "tsNts",      "btOk",      "btCancel",  "btClntFind",
              "btClntFromHB", "btDvcTpHB", "btBrndHB"})
            QVERIFY2(w().Page(QStringLiteral("tsDvc"))->findChild<QWidget*>(QLatin1String(name)), name);
        // Labels name their fields.
        QCOMPARE(w().Page(QStringLiteral("tsDvc"))->findChild<QLabel*>(QStringLiteral("lbClntTel"))->buddy(),
                 card().leClntTel->Edit());
        QCOMPARE(w().Page(QStringLiteral("tsDvc"))->findChild<QLabel*>(QStringLiteral("lbSN"))->buddy(), card().edSN);
        // Closed, the card is bound to nothing.
        QVERIFY(card().CardClosed);
        QVERIFY(!card().leClntNm->LookupSource());
    }

    // The whole intake by keyboard and mouse, then the repair opened again and changed.
    void intakeSavedAndChanged()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The client is put in the book before the card opens, so the phone typed below can find
        // it.
        const int client = insertClient(QStringLiteral("Кузнецов"), QStringLiteral("8-900-123"), false);
        takeIn(QStringLiteral("X100"), QStringLiteral("SN-0001"));
        QVERIFY(!card().CardClosed);
        // Enter on the phone picks the book client by phone number; the name and the book marker
        // are then checked.
        typeInto(card().leClntTel, QStringLiteral("8-900-123"), true);
        // The phone named the client: the name follows, the client is the book's one.
        QCOMPARE(card().leClntNm->GetText(), QStringLiteral("Кузнецов"));
        QVERIFY(card().imgNotInHB->isHidden());
        card().mDmg->setFocus();
        QTest::keyClicks(card().mDmg, QStringLiteral("no power"));
        // OK saves the repair and its link to the client, then returns to the list.
        pressOk();

        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(card().CardClosed);
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        // count reads the new repair's key here, and a missing row would give 0. The serial is
        // unique to this test, so this finds the one repair just saved.
        const int key = count(QStringLiteral("SELECT DvcID FROM Dvc WHERE SN = 'SN-0001'"));
        QVERIFY(key > 0);
        QCOMPARE(count(QStringLiteral("SELECT Clnt FROM Dvc WHERE DvcID = :p"), {{"p", key}}), client);
        // A new repair starts with status 1, stored both as its last status and as one row of its
        // status history.
        QCOMPARE(count(QStringLiteral("SELECT LSts FROM Dvc WHERE DvcID = :p"), {{"p", key}}), 1);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :p AND Sts = 1"), {{"p", key}}), 1);
        // The book holds the seeded names plus the one client inserted above: choosing a book
        // client adds no row.
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), fixture::ClientNames.size() + 1);
        const QString number = db::scalar(DM->DB, QStringLiteral("SELECT N FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString();
        QVERIFY(!number.isEmpty());
        // The saved number appears among the numbers the list shows.
        QVERIFY(f->listed().contains(number));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        // Besides the database, the list's dataset row must hold the saved values, including the
        // names shown for model and damage.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 1);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("X100"));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DmgNm")).AsString(), QStringLiteral("no power"));

        // Open it again with Ctrl+2 and change the model.
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(card().lcbMdl->GetText(), QStringLiteral("X100"));
        QCOMPARE(card().edN->text(), number);
        QCOMPARE(card().leClntNm->GetText(), QStringLiteral("Кузнецов"));
        // The model is left as free text, not accepted, so any name is stored as typed.
        typeInto(card().lcbMdl, QStringLiteral("X200"), false);
        pressOk();
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString(),
                 QStringLiteral("X200"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("X200"));
        // The list grid shows the new model in the repair's row.
        const QModelIndex current = list().dbgDvc->currentIndex();
        bool shown = false;
        for (int c = 0; c < list().dbgDvc->model()->columnCount(); ++c)
            shown = shown || list().dbgDvc->model()->index(current.row(), c).data().toString() == QLatin1String("X200");
        QVERIFY(shown);
        // The client was linked, not added again.
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), fixture::ClientNames.size() + 1);
    }

    // A client of the book chosen in the name's list is the repair's client: the other fields
    // show that client instead of the one before, and no client is added.
    void pickingAnotherClientLinksIt_data()
    {
        // Each row runs the whole test once with this flag.
        QTest::addColumn<bool>("byEnter");  // chosen in the list with Enter, or typed whole and left with Tab
        QTest::newRow("from the list") << true;
        QTest::newRow("typed whole, Tab") << false;
    }
    void pickingAnotherClientLinksIt()
    {
        QFETCH(bool, byEnter);
        // A second client named Jr is assigned to R5 first. The card therefore opens showing
        // another client, and the test can see the other fields being replaced.
        const int jr = insertClient(QStringLiteral("Jr"), QString(), false);
        const int juergen = insertClient(QStringLiteral("Jürgen Schmidt"), QStringLiteral("+49 30 1234"), false);
        // An e-mail address is stored too, so the test can check that it follows the chosen client
        // as well.
        DM->DB.exec(QStringLiteral("UPDATE Clnt SET Eml = 'js@example.test' WHERE ClntID = %1").arg(juergen));
        // The repair is changed before the session starts, and the refresh below makes the list
        // read the change.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET Clnt = %1 WHERE N = 'R5'").arg(jr));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        DM->qrDvc.Refresh();
        const int clients = count(QStringLiteral("SELECT Count(*) FROM Clnt"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        // Page 1 is the card; selecting it opens the list's current repair R5.
        QVERIFY(w().SelectPage(1));
        QCOMPARE(card().leClntNm->GetText(), QStringLiteral("Jr"));

        if (byEnter) {
            typeInto(card().leClntNm, QStringLiteral("Jürg"), false);
            // QTRY waits for the delayed search to finish. Only then does the popup hold the
            // matches, and Enter takes the highlighted one.
            QTRY_VERIFY(!card().leClntNm->SearchPending());
            QVERIFY(card().leClntNm->IsPopupVisible());
            QTest::keyClick(card().leClntNm->Edit(), Qt::Key_Return);
        } else {
            // The whole name is typed in a different letter case and left with Tab, so the match
            // on leaving ignores case.
            typeInto(card().leClntNm, QStringLiteral("jürgen schmidt"), false);
            QTest::keyClick(card().leClntNm->Edit(), Qt::Key_Tab);
            // QTRY waits until the focus has actually left the editor, which is when the typed
            // name is resolved.
            QTRY_VERIFY(!card().leClntNm->Edit()->hasFocus());
            QApplication::processEvents();
        }
        // The editor's key now points to the chosen client, and the phone and e-mail show that
        // client's values instead of Jr's.
        QCOMPARE(card().leClntNm->KeyValue().toInt(), juergen);
        QCOMPARE(card().leClntTel->GetText(), QStringLiteral("+49 30 1234"));
        QCOMPARE(card().leClntEml->GetText(), QStringLiteral("js@example.test"));
        QVERIFY(card().imgNotInHB->isHidden());
        pressOk();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(count(QStringLiteral("SELECT Clnt FROM Dvc WHERE N = 'R5'")), juergen);
        // Choosing an existing client must not add a row to the client book.
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), clients);
    }

    // The model's drop-down offers the models of the repairs as stored when the user comes to
    // it (by its button or with Tab): a model stored since the last card, by this copy or by
    // another one, is offered; with nothing stored meanwhile the list is the same. A new card
    // offers every model; a card of a repair with its type and maker the models of those.
    void modelDropDownOffersTheModelsStoredMeanwhile_data()
    {
        // The four rows cover each value of each flag twice, so every flag is tested with both
        // values of the others.
        QTest::addColumn<bool>("byAnotherCopy");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<bool>("newCard");
        QTest::newRow("new card, button, this copy") << false << false << true;
        QTest::newRow("new card, Tab, another copy") << true << true << true;
        QTest::newRow("stored repair, Tab, this copy") << false << true << false;
        QTest::newRow("stored repair, button, another copy") << true << false << false;
    }
    void modelDropDownOffersTheModelsStoredMeanwhile()
    {
        QFETCH(bool, byAnotherCopy);
        QFETCH(bool, byTab);
        QFETCH(bool, newCard);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The lowest type and maker keys are used as the pair the stored repair gets and the
        // inserted repair uses.
        const int type = count(QStringLiteral("SELECT Min(DvcTpID) FROM DvcTp"));
        const int maker = count(QStringLiteral("SELECT Min(BrndID) FROM Brnd"));
        if (!newCard) {
            // Gives R5 that type and maker, so its card narrows the model list to them.
            DM->DB.exec(QStringLiteral("UPDATE Dvc SET DvcTp = %1, Brnd = %2 WHERE N = 'R5'").arg(type).arg(maker));
            DM->qrDvc.Refresh();
        }
        // A new card counts each distinct maker, type and model triple; for example, one model
        // name stored under two makers counts twice. A stored repair's card counts the distinct
        // names within its type and maker only.
        const QString expected = newCard ? QStringLiteral("SELECT Count(*) FROM (SELECT DISTINCT Brnd, DvcTp, DvcNm FROM Dvc "
                                                          "WHERE DvcNm <> '')")
                                         : QStringLiteral("SELECT Count(DISTINCT DvcNm) FROM Dvc WHERE DvcNm <> '' AND "
                                                          "DvcTp = %1 AND Brnd = %2")
                                               .arg(type)
                                               .arg(maker);
        // QVERIFY and QCOMPARE return from the function they are in when they fail. This lambda
        // returns a list, so each check sits in its own immediately called void lambda; a failure
        // is recorded there, and this lambda still returns.
        const auto offered = [&] {
            if (newCard) {
                QTest::mouseClick(list().tbAdd, Qt::LeftButton);
                [&] { QCOMPARE(DM->qrDvc.State(), dsInsert); }();
                // The defaults of a new card are cleared so that type and maker do not narrow the
                // list, matching the count over every model.
                card().lcbDvcTp->SetKeyValue(QVariant());
                card().lcbBrnd->SetKeyValue(QVariant());
            } else {
                [&] { QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5"))); }();
                [&] { QVERIFY(w().SelectPage(1)); }();
            }
            if (byTab) {
                // Tab from the maker must land on the model, and Down then opens its drop-down.
                card().lcbBrnd->Edit()->setFocus();
                QTest::keyClick(card().lcbBrnd->Edit(), Qt::Key_Tab);
                [&] { QVERIFY(card().lcbMdl->Edit()->hasFocus()); }();
                QTest::keyClick(card().lcbMdl->Edit(), Qt::Key_Down);
            } else {
                QTest::mouseClick(card().lcbMdl->Button(), Qt::LeftButton);
            }
            [&] { QVERIFY(card().lcbMdl->IsPopupVisible()); }();
            // The drop-down's entries are read from the dataset that feeds it, not from the popup
            // widget.
            TDataSet& hints = DM->qrSelectDvcMdl;
            QStringList models;
            for (hints.First(); !hints.Eof(); hints.Next())
                models << hints.FieldByName(QStringLiteral("DvcNm")).AsString();
            // Escape closes the popup and Cancel leaves the card, so each call starts from the
            // list and no new card stays open.
            QTest::keyClick(card().lcbMdl->Edit(), Qt::Key_Escape);
            QTest::mouseClick(card().btCancel, Qt::LeftButton);
            QApplication::processEvents();
            [&] { QCOMPARE(models.size(), count(expected)); }();
            return models;
        };
        const QStringList before = offered();
        QVERIFY(!before.isEmpty());
        // A second call with nothing stored in between must offer exactly the same list, in the
        // same order.
        QCOMPARE(offered(), before);
        // The new repair uses the same type and maker, so its model counts in both kinds of
        // expected list: one more triple for a new card, one more name for R5.
        const QString sql =
            QStringLiteral("INSERT INTO Dvc (DvcTp, Brnd, DvcNm, LSts, WrntRpr) VALUES (%1, %2, 'Новинка-7', 1, 0)")
                .arg(type)
                .arg(maker);
        if (byAnotherCopy) {
            // A separate connection to the same file, so this insert does not pass through the
            // program's own connection. The block ends, and the connection closes, before the list
            // is read again.
            db::Database other;
            other.open(DatabasePath, DatabaseKey(AppDir));
            other.exec(sql);
        } else {
            DM->DB.exec(sql);
        }
        const QStringList after = offered();
        QVERIFY(after.contains(QStringLiteral("Новинка-7")));
        // Exactly one more entry: the new model and nothing else.
        QCOMPARE(after.size(), before.size() + 1);
    }

    void cancelDropsTheNewRepair()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int before = count(QStringLiteral("SELECT Count(*) FROM Dvc"));
        takeIn(QStringLiteral("Z1"), QStringLiteral("SN-Z"));
        // The name is typed but not accepted, so a save would add it as a new client; Cancel must
        // add neither the repair nor the client.
        typeInto(card().leClntNm, QStringLiteral("Никто"), false);
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc")), before);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt WHERE Nm = 'Никто'")), 0);
    }

    // A repair the card can't save keeps the card open: a command that would leave it does
    // nothing else. The new row is still being inserted with what was typed, and no other
    // repair changes.
    void refusingCardHoldsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        // Each refusal pairs the part left out with the message expected for it. Four commands
        // times three refusals give twelve rows.
        const std::pair<const char*, QString> refusals[] = {
            {"type", frm_dm::rs013.text()}, {"name", frm_main::rs066.text()}, {"phone", frm_main::rs067.text()}};
        for (const char* command : {"refresh", "log-out", "list page", "print"})
            for (const auto& [missing, message] : refusals)
                QTest::newRow(qPrintable(QStringLiteral("%1, no %2").arg(QLatin1String(command), QLatin1String(missing))))
                    << QString::fromLatin1(command) << QString::fromLatin1(missing) << message;
    }
    void refusingCardHoldsTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, missing);
        QFETCH(QString, message);
        // Every row grants rights 13 and 43. Right 27 is added when the name is left out and right
        // 28 when the phone is, so only the missing field is required and only its message
        // appears.
        QList<int> rights{13, 43};
        if (missing == QLatin1String("name"))
            rights << 27;
        if (missing == QLatin1String("phone"))
            rights << 28;
        QVERIFY(startAs(QStringLiteral("Приёмщик"), rights));
        int logins = 0;
        // Replaces the login dialog so that a log-out would show up as a counted call. logins
        // staying 0 proves the user was not logged out.
        Startup::LoginDlg = [&logins] {
            ++logins;
            return QStringLiteral("Приёмщик");
        };
        int printed = 0;
        // The print command is replaced to count its runs, so printed staying 0 proves printing
        // never started.
        Commands().Register(QStringLiteral("btPrn"), {[&printed] { ++printed; }, {}, -1, QKeySequence()}, module.get());
        // Snapshots taken before the card opens; the test compares against them at the end.
        const QString stored = storedRepairs();
        const int clients = count(QStringLiteral("SELECT Count(*) FROM Clnt"));

        takeIn(QStringLiteral("Galaxy A52"), QStringLiteral("R58R12"));
        // The type accepted by takeIn is cleared again, leaving the type as the missing part.
        if (missing == QLatin1String("type"))
            card().lcbDvcTp->SetKeyValue(QVariant());
        if (missing != QLatin1String("name"))
            typeInto(card().leClntNm, QStringLiteral("Новый клиент"), false);
        if (missing != QLatin1String("phone"))
            typeInto(card().leClntTel, QStringLiteral("8-911-000"), false);
        // Earlier prompts are dropped, so the check below sees only what the command raised.
        f->prompts.clear();
        if (command == QLatin1String("refresh"))
            QTest::mouseClick(w().btRefresh, Qt::LeftButton);
        else if (command == QLatin1String("log-out"))
            QTest::keyClick(card().edSN, Qt::Key_F12);
        else if (command == QLatin1String("list page"))
            QTest::keyClick(card().edSN, Qt::Key_1, Qt::ControlModifier);
        else
            QTest::mouseClick(w().btPrn, Qt::LeftButton);
        QApplication::processEvents();

        // Exactly one prompt, the refusal; the command's own effect never follows it.
        QCOMPARE(f->promptTexts(), QStringList{message});
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        QCOMPARE(card().ModelText(), QStringLiteral("Galaxy A52"));
        QCOMPARE(card().edSN->text(), QStringLiteral("R58R12"));
        QCOMPARE(logins, 0);
        QCOMPARE(printed, 0);
        // The window must stay visible, so log-out did not hide it either.
        QVERIFY(w().isVisible());
        QCOMPARE(storedRepairs(), stored);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), clients);
        // Cancel is the way out of a refused card: it drops the insert and leaves the stored
        // repairs as they were.
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QCOMPARE(storedRepairs(), stored);
    }

    // Closing the program stores what the card holds, a new repair with its client or what was
    // typed into an open one, as OK would. A repair the card can't save is refused as OK refuses
    // it, and the user is asked whether to leave without it: No (Enter) keeps the program with the
    // card and what was typed, Yes leaves.
    void closingStoresTheCardOrAsks_data()
    {
        QTest::addColumn<QString>("repair");
        // mrNone marks rows where that question is never asked, because the card saves.
        QTest::addColumn<int>("leave");  // the answer to the question, when it is asked
        QTest::newRow("new repair") << "new" << int(mrNone);
        QTest::newRow("open repair, fault found") << "open" << int(mrNone);
        QTest::newRow("no type, stay") << "incomplete" << int(mrNo);
        QTest::newRow("no type, leave") << "incomplete" << int(mrYes);
    }
    void closingStoresTheCardOrAsks()
    {
        QFETCH(QString, repair);
        QFETCH(int, leave);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const QString stored = storedRepairs();
        // R1 is the repair the open case edits.
        const int key = f->repairKey(QStringLiteral("R1"));
        if (repair == QLatin1String("open")) {
            QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
            QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
            QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
            card().mFDmg->setFocus();
            // Typing into the found-fault field makes the open repair changed, so closing has
            // something to store.
            QTest::keyClicks(card().mFDmg, QStringLiteral("no boot"));
        } else {
            takeIn(QStringLiteral("Galaxy A52"), QStringLiteral("R58R12"));
            typeInto(card().leClntNm, QStringLiteral("Новый клиент"), false);
            if (repair == QLatin1String("incomplete"))
                card().lcbDvcTp->SetKeyValue(QVariant());
        }
        const QString exit = QStringLiteral("Вы действительно хотите выйти из Velbrosket ?");
        QList<TPrompt> asked;
        // Records every prompt in order. The exit confirmation is answered Yes and a Yes/No
        // question gets the row's answer; anything else, such as the refusal notice, gets OK.
        const ScopedPromptAnswerer answers([&](const TPrompt& p) {
            asked << p;
            if (p.text == exit)
                return mrYes;
            return p.buttons == mbYesNo ? TModalResult(leave) : mrOk;
        });
        // close returns false when the window refused to close.
        const bool closed = w().close();
        QStringList texts;
        for (const TPrompt& p : asked)
            texts << p.text;
        // When the card can be saved, the only prompt is the exit confirmation, and the card's
        // values are stored.
        if (repair != QLatin1String("incomplete")) {
            QVERIFY(closed);
            QCOMPARE(texts, QStringList{exit});
            if (repair == QLatin1String("open")) {
                QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT FDmgNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString(),
                         QStringLiteral("no boot"));
            } else {
                QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc WHERE SN = 'R58R12' AND DvcNm = 'Galaxy A52' AND "
                                              "Clnt = (SELECT ClntID FROM Clnt WHERE Nm = 'Новый клиент')")),
                         1);
            }
            // The saved cases end here; the rest covers the card that can't be saved.
            return;
        }
        // The leave-without-saving question is two texts joined by a newline.
        const QString question = frm_main_exit::rs001.text() + QLatin1Char('\n') + frm_main_exit::rs002.text();
        // The order is fixed: the exit confirmation, then the refusal OK would show, then the
        // question.
        QCOMPARE(texts, (QStringList{exit, frm_dm::rs013.text(), question}));
        QCOMPARE(asked.last().defaultButton, mrNo);  // Enter stays
        // Neither answer stores anything: leaving drops the repair, and staying keeps it unsaved.
        QCOMPARE(storedRepairs(), stored);
        QCOMPARE(closed, leave == mrYes);
        if (closed)
            return;
        QVERIFY(w().isVisible());
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        QCOMPARE(card().ModelText(), QStringLiteral("Galaxy A52"));
        QCOMPARE(card().edSN->text(), QStringLiteral("R58R12"));
        QCOMPARE(card().leClntNm->GetText(), QStringLiteral("Новый клиент"));
    }

    // A new repair the full disk can't take stays on the card as typed, told why in the user's
    // words. Opening the settings then tries the card once more and keeps it: the repair is
    // neither thrown away nor listed as stored. Once there is room, OK stores it.
    void fullDiskKeepsTheNewRepairThroughTheSettings()
    {
        // The auto numbering setting is saved so the guard below can put it back even when a check
        // fails early.
        const bool numbering = Cfg().cbAutoNum;
        Cfg().cbAutoNum = false;  // numbered by its key: the repair's own write meets the full disk
        const auto back = qScopeGuard([numbering] { Cfg().cbAutoNum = numbering; });
        bool settingsOpened = false;
        // The settings command is replaced to record whether it ran; it must not run while the
        // card fails to save.
        Commands().Register(QStringLiteral("tbCfg"), {[&settingsOpened] { settingsOpened = true; }, {}, -1, QKeySequence()},
                            module.get());
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int repairs = count(QStringLiteral("SELECT Count(*) FROM Dvc"));
        // The list's row count before, so the end can check that the list gained exactly one row.
        const int listed = DM->qrDvc.RecordCount();
        takeIn(QStringLiteral("Galaxy A52"), QStringLiteral("R58R12"));
        // A write cut short at the file size limit is the engine's I/O error, a full disk its "full":
        // either is said in the user's words, and either passes.
        const QStringList failures{frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs001.text(),
                                   frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs003.text()};
        QString failure;
        {
            // The limit holds only inside this block; leaving it restores the room before the
            // final save.
            const NearlyFullDisk full(DM->DB);
            f->prompts.clear();
            pressOk();
            // Exactly one prompt: the failure, with no second message after it.
            QCOMPARE(f->promptTexts().size(), 1);
            failure = f->promptTexts().first();
            QVERIFY2(failures.contains(failure), qPrintable(failure));
            QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
            QCOMPARE(DM->qrDvc.State(), dsInsert);
            QCOMPARE(card().ModelText(), QStringLiteral("Galaxy A52"));
            QCOMPARE(card().edSN->text(), QStringLiteral("R58R12"));

            f->prompts.clear();
            // The settings button first tries to store the card again. It meets the same failure,
            // shows the same text, and stops before opening the settings.
            QTest::mouseClick(w().tbCfg, Qt::LeftButton);
            QApplication::processEvents();
            QCOMPARE(f->promptTexts(), QStringList{failure});
            QVERIFY(!settingsOpened);
            QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
            QCOMPARE(DM->qrDvc.State(), dsInsert);
            QCOMPARE(card().ModelText(), QStringLiteral("Galaxy A52"));
        }
        // With room back, the count shows that the failed writes left no repair behind.
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc")), repairs);
        f->prompts.clear();
        // The same OK now stores the repair with no prompt.
        pressOk();
        QCOMPARE(f->promptTexts(), QStringList());
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc WHERE SN = 'R58R12' AND DvcNm = 'Galaxy A52'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc")), repairs + 1);
        // The stored repair also got its one status history row.
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM DvcStsHst WHERE Dvc = (SELECT DvcID FROM Dvc WHERE SN = 'R58R12')")),
                 1);
        QCOMPARE(DM->qrDvc.RecordCount(), listed + 1);
    }

    // After a save the list keeps its order (newest first): the saved repair takes its place in
    // it and is the one current row, also when a row was picked with the mouse before.
    void savedRepairTakesItsPlaceInTheList_data()
    {
        QTest::addColumn<bool>("newRepair");
        // A null date means the card's date is left as it opened.
        QTest::addColumn<QDate>("date");  // typed on the card; null: as it is
        QTest::newRow("new repair") << true << QDate();
        QTest::newRow("new repair dated back") << true << QDate(2024, 5, 15);
        QTest::newRow("date moved forward") << false << QDate(2024, 6, 30);
        QTest::newRow("date moved back") << false << QDate(2023, 1, 1);
    }
    void savedRepairTakesItsPlaceInTheList()
    {
        QFETCH(bool, newRepair);
        QFETCH(QDate, date);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // A row picked with the mouse.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        // The rectangle of column 1 in the current row; clicking its centre on the viewport picks
        // the row as a user would.
        const QRect cell = list().dbgDvc->visualRect(list().dbgDvc->model()->index(DM->qrDvc.CurrentRow(), 1));
        QTest::mouseClick(list().dbgDvc->viewport(), Qt::LeftButton, {}, cell.center());
        // The row is now selected by the mouse, which the end checks is cleared apart from the
        // saved row.
        QVERIFY(list().dbgDvc->CurrentRowSelected());
        if (newRepair) {
            takeIn(QStringLiteral("Order"), QStringLiteral("S-ORD"));
        } else {
            QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R2")));
            QVERIFY(w().SelectPage(1));
        }
        if (date.isValid()) {
            card().deDt->setFocus();
            // Ctrl+A selects the whole date, the date is typed in the editor's own format, and Tab
            // commits it to the field.
            QTest::keyClick(card().deDt, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(card().deDt, date.toString(card().deDt->DateFormat()));
            QTest::keyClick(card().deDt, Qt::Key_Tab);
            QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("Dt")).AsDateTime().date(), date);
        }
        pressOk();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        // The key of the repair just saved: the new one by its serial, otherwise R2.
        const int saved =
            newRepair ? count(QStringLiteral("SELECT DvcID FROM Dvc WHERE SN = 'S-ORD'")) : f->repairKey(QStringLiteral("R2"));
        QVERIFY(saved > 0);

        // The list's rows in the order the database gives them.
        QList<int> expected;
        // Newest date first, and among equal dates the higher key first. For example, two repairs
        // of the same Dt with keys 7 and 9 list as 9, 7.
        db::Statement st(DM->DB, QStringLiteral("SELECT DvcID FROM Dvc ORDER BY Dt DESC, DvcID DESC"));
        while (st.step())
            expected << int(st.int64(0));
        QList<int> shown;
        TDataSet& list = DM->qrDvc;
        for (int row = 0; row < list.RecordCount(); ++row)
            shown << list.RowValue(row, list.FieldByName(QStringLiteral("DvcID"))).toInt();
        QCOMPARE(shown, expected);
        // After the save the dataset's current record is the saved repair.
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), saved);
        // One row looks picked: the current one.
        QList<int> picked;
        // A row counts as picked when either the grid's own marking or the Qt selection model
        // holds it. Only the current row may be picked, so the earlier mouse pick must be gone.
        for (int row = 0; row < list.RecordCount(); ++row)
            if (this->list().dbgDvc->RowSelected(row) || this->list().dbgDvc->selectionModel()->isRowSelected(row, QModelIndex()))
                picked << row;
        QCOMPARE(picked, QList<int>{list.CurrentRow()});
        QCOMPARE(this->list().dbgDvc->currentIndex().row(), list.CurrentRow());
    }

    // The card's "..." buttons open reference books and the device code its dialog: disabled
    // until those windows are built, never silent; then each runs.
    void bookButtonsWaitForTheirWindows()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        // The four book and search buttons and the device code button. All must be disabled before
        // any picker or device code service is provided.
        const QList<QWidget*> buttons{card().btDvcTpHB, card().btBrndHB, card().btClntFromHB, card().btClntFind, card().dbtDID};
        for (QWidget* b : buttons)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QStringList sections;
        providePicker([&sections](const TCardBookRequest& request) {
            sections << request.section;
            // Only the type book returns a key, 2; any other book returns nothing, so no field
            // changes.
            return request.section == QLatin1String("DvcTpHB") ? QVariant(2) : QVariant();
        });
        int codes = 0;
        QVariant codeOf;
        // The device code service records the key field it receives; the second field is not used.
        Commands().Provide(
            Services::EditDeviceCode,
            [&](TField& dvcID, TField&) {
                ++codes;
                codeOf = dvcID.Value();
            },
            module.get());
        // Once both services are provided, the same buttons are enabled while the card stays open.
        for (QWidget* b : buttons)
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QTest::mouseClick(card().btDvcTpHB, Qt::LeftButton);
        QCOMPARE(sections, QStringList{"DvcTpHB"});
        // The type book's key 2 is shown on the card as its book name.
        QCOMPARE(card().lcbDvcTp->GetText(), QStringLiteral("Ноутбук"));
        QTest::mouseClick(card().dbtDID, Qt::LeftButton);
        QCOMPARE(codes, 1);
        QCOMPARE(codeOf.toInt(), f->repairKey(QStringLiteral("R1")));  // the card's own repair
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // A new client is stored with the repair, in its write: a refused save followed by Cancel
    // leaves no client behind, and a save that goes through stores it once.
    void newClientIsStoredWithTheRepair()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const QString sql = QStringLiteral("SELECT Count(*) FROM Clnt WHERE Nm = 'Сидоров'");
        takeIn(QStringLiteral("M1"), QStringLiteral("S-M1"));
        // Without a type the save is refused, and that refusal comes before any client is written.
        card().lcbDvcTp->SetKeyValue(QVariant());
        typeInto(card().leClntNm, QStringLiteral("Сидоров"), false);
        f->prompts.clear();
        pressOk();
        QCOMPARE(f->promptTexts(), QStringList{frm_dm::rs013.text()});
        // The new client typed in was not stored by the refused save.
        QCOMPARE(count(sql), 0);
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QCOMPARE(count(sql), 0);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc WHERE SN = 'S-M1'")), 0);

        takeIn(QStringLiteral("M2"), QStringLiteral("S-M2"));
        typeInto(card().leClntNm, QStringLiteral("Сидоров"), false);
        // Stored by a command that keeps the card open: the client's editors name it then.
        QVERIFY(w().StorePendingEdits());
        QCOMPARE(count(sql), 1);
        const int client = count(QStringLiteral("SELECT ClntID FROM Clnt WHERE Nm = 'Сидоров'"));
        QCOMPARE(count(QStringLiteral("SELECT Clnt FROM Dvc WHERE SN = 'S-M2'")), client);
        // The name editor now holds the new client's key, and the not-in-book marker is hidden.
        QCOMPARE(card().leClntNm->KeyValue().toInt(), client);
        QVERIFY(card().imgNotInHB->isHidden());
        pressOk();
        // A second save of the same card does not add the client again.
        QCOMPARE(count(sql), 1);
    }

    // A typed client that is not in the book is added once; typed again in another letter case
    // (and with the fields left empty that were empty) it is the same client.
    void sameClientTypedTwiceIsOneRow_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("Cyrillic") << QStringLiteral("Сидоров Пётр") << QStringLiteral("СИДОРОВ пётр");
        // Underscore and percent are wildcards in SQL LIKE. Here they must match only themselves,
        // while the case still differs.
        QTest::newRow("Latin with wildcards") << QStringLiteral("Smith_50%") << QStringLiteral("SMITH_50%");
    }
    void sameClientTypedTwiceIsOneRow()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int clients = count(QStringLiteral("SELECT Count(*) FROM Clnt"));
        takeIn(QStringLiteral("A1"), QStringLiteral("S-1"));
        typeInto(card().leClntNm, first, false);
        // Tab leaves the phone, which runs the book check: the new client is not in the book, so
        // the marker shows.
        typeInto(card().leClntTel, QStringLiteral("777-1"), false);
        QTest::keyClick(card().leClntTel->Edit(), Qt::Key_Tab);
        QVERIFY(card().imgNotInHB->isVisible());
        pressOk();
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), clients + 1);
        // The newest client key is the one this save added.
        const int added = count(QStringLiteral("SELECT Max(ClntID) FROM Clnt"));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Nm FROM Clnt WHERE ClntID = :p"), {{"p", added}}).toString(), first);

        takeIn(QStringLiteral("A2"), QStringLiteral("S-2"));
        // The phone is typed before the name this time, and the same client is still found.
        typeInto(card().leClntTel, QStringLiteral("777-1"), false);
        typeInto(card().leClntNm, second, false);
        pressOk();
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Clnt")), clients + 1);
        // Both repairs point to one client, the one added by the first.
        QCOMPARE(count(QStringLiteral("SELECT Count(DISTINCT Clnt) FROM Dvc WHERE SN IN ('S-1', 'S-2')")), 1);
        QCOMPARE(count(QStringLiteral("SELECT Clnt FROM Dvc WHERE SN = 'S-2'")), added);
    }

    void emptyTypedFieldMatchesNullStoredValue()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int key = insertClient(QStringLiteral("Петрова"), QString(), false);
        // The stored phone is NULL and the address is empty text; both must match the empty values
        // passed below.
        DM->DB.exec(QStringLiteral("UPDATE Clnt SET Tel = NULL, Adr = '' WHERE ClntID = ") + QString::number(key));
        // The name is found in any letter case, so the upper-case name finds the client.
        QCOMPARE(DM->FindClientKey(QStringLiteral("ПЕТРОВА"), QString(), QString(), QString()).toInt(), key);
        // A non-empty third part that the stored client does not have makes the search find
        // nothing.
        QVERIFY(IsNullValue(DM->FindClientKey(QStringLiteral("Петрова"), QString(), QStringLiteral("1"), QString())));
        // The percent sign is taken literally, so no client is found by a prefix.
        QVERIFY(IsNullValue(DM->FindClientKey(QStringLiteral("Петр%"), QString(), QString(), QString())));
    }

    // The client search takes the typed parts literally: no wildcard, no quote breaks it.
    void clientSearchBindsTheTypedParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("underscore is a letter") << QStringLiteral("a_b") << QString() << QStringList{"a_b"};
        // The percent is removed from the search, so "50" is looked for inside names.
        QTest::newRow("percent removed") << QStringLiteral("50%") << QString()
                                         << QStringList{"Скидка 50% клиент", "Заказ 500 шт"};
        QTest::newRow("quote") << QStringLiteral("O'B") << QString() << QStringList{"O'Brien"};
        QTest::newRow("double quote") << QStringLiteral("\"hi\"") << QString() << QStringList{"Say \"hi\""};
        QTest::newRow("any case, inside") << QStringLiteral("иванов") << QString() << QStringList{"Иванов", "ИВАНОВА Мария"};
        // Found by name or by phone: axb by its name, and the inserted client by 555 inside
        // 8-555-00.
        QTest::newRow("phone or name") << QStringLiteral("axb") << QStringLiteral("555") << QStringList{"axb", "Тел"};
    }
    void clientSearchBindsTheTypedParts()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QStringList, found);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // Inserted for the phone row; the other rows expect the client list seeded by the fixture.
        insertClient(QStringLiteral("Тел"), QStringLiteral("8-555-00"), false);
        TReadOnlyQuery query(&DM->DB);
        QVERIFY(DM->OpenClientSearch(query, name, phone));
        QStringList names;
        for (query.First(); !query.Eof(); query.Next())
            names << query.FieldByName(QStringLiteral("Nm")).AsString();
        // Both lists are sorted, so the search's order does not matter.
        names.sort();
        found.sort();
        QCOMPARE(names, found);
    }

    void clientSearchButtonLoadsTheChosenClient()
    {
        QStringList offered;
        // Collects every name the search offers and then picks the first row, returning its key
        // through the requested key field.
        providePicker([&](const TCardBookRequest& request) {
            for (request.dataSet->First(); !request.dataSet->Eof(); request.dataSet->Next())
                offered << request.dataSet->FieldByName(QStringLiteral("Nm")).AsString();
            request.dataSet->First();
            return request.dataSet->FieldByName(request.keyField).Value();
        });
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int client = insertClient(QStringLiteral("Тел"), QStringLiteral("8-555-00"), false);
        takeIn(QStringLiteral("B1"), QStringLiteral("S-B"));
        // Nothing typed: the user is told what to type.
        QTest::mouseClick(card().btClntFind, Qt::LeftButton);
        QCOMPARE(f->prompts.size(), 1);
        QCOMPARE(f->prompts.last().text, frm_main::rs053.text());
        QVERIFY(offered.isEmpty());
        typeInto(card().leClntTel, QStringLiteral("555"), false);
        QTest::mouseClick(card().btClntFind, Qt::LeftButton);
        // Searching by the typed phone offers only the client whose phone contains it.
        QCOMPARE(offered, QStringList{"Тел"});
        QCOMPARE(card().leClntNm->GetText(), QStringLiteral("Тел"));
        QCOMPARE(card().leClntTel->GetText(), QStringLiteral("8-555-00"));
        // The chosen client's key is written into the repair's client field before OK.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("Clnt")).AsInteger(), client);
        pressOk();
        QCOMPARE(count(QStringLiteral("SELECT Clnt FROM Dvc WHERE SN = 'S-B'")), client);
    }

    void blackListedSerialIsMarked_data()
    {
        QTest::addColumn<QString>("serial");
        // Serial marking: 0 is plain, 1 is silver (a prefix of a listed serial), 2 is black (the
        // whole listed serial).
        QTest::addColumn<int>("mark");  // 0 none, 1 silver, 2 black
        QTest::newRow("beginning") << QStringLiteral("abc") << 1;
        QTest::newRow("whole, other case") << QStringLiteral("abc-123") << 2;
        // Blanks around the serial are ignored, so it matches in full.
        QTest::newRow("whole with blanks") << QStringLiteral(" ABC-123 ") << 2;
        QTest::newRow("other") << QStringLiteral("xyz") << 0;
    }
    void blackListedSerialIsMarked()
    {
        QFETCH(QString, serial);
        QFETCH(int, mark);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The black-listed serial is added before the card opens, and the table is refreshed so
        // the marking sees it.
        DM->DB.exec(QStringLiteral("INSERT INTO SNBLst (SN) VALUES ('ABC-123')"));
        DM->tbSNBLst.Refresh();
        takeIn(QStringLiteral("C1"), serial);
        const QPalette palette = card().edSN->palette();
        const QColor base = palette.color(QPalette::Base);
        if (mark == 2) {
            QCOMPARE(base, QColor(Qt::black));
            QCOMPARE(palette.color(QPalette::Text), QColor(Qt::white));
            QVERIFY(card().edSN->font().bold());
        } else {
            // Silver is a light grey base; plain has neither grey nor black, and neither of them
            // is bold.
            QCOMPARE(base == QColor(Qt::lightGray), mark == 1);
            QVERIFY(base != QColor(Qt::black));
            QVERIFY(!card().edSN->font().bold());
        }
        // Leaving the card clears the mark.
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        // The mark does not stay on the editor once the card is left.
        QVERIFY(card().edSN->palette().color(QPalette::Base) != QColor(Qt::black));
    }

    void blackListedClientIsMarked()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        insertClient(QStringLiteral("Жулик"), QStringLiteral("000"), true);
        takeIn(QStringLiteral("D1"), QStringLiteral("S-D"));
        QLineEdit* name = card().leClntNm->Edit();
        // Before a client is chosen the name editor has its default look.
        QVERIFY(name->palette().color(QPalette::Base) != QColor(Qt::black));
        typeInto(card().leClntNm, QStringLiteral("Жулик"), true);
        QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(name->palette().color(QPalette::Text), QColor(Qt::white));
        QVERIFY(name->font().bold());
        // The client's discounts come with him.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("TDsc")).AsInteger(), 5);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("WDsc")).AsInteger(), 7);
        // Another client: the default look again.
        typeInto(card().leClntNm, QStringLiteral("Иванов"), true);
        QVERIFY(name->palette().color(QPalette::Base) != QColor(Qt::black));
        QVERIFY(!name->font().bold());
    }

    // Rights 27 and 28 hold on leaving the card with OK and on adding a status to the new repair.
    void requiredClientFields_data()
    {
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");  // empty: saved
        // Rights 13 and 43 are in every row; 27 requires the name and 28 the phone.
        QTest::newRow("27, no name") << QList<int>{13, 27, 43} << QString() << QStringLiteral("1") << frm_main::rs066.text();
        // A name of blanks counts as no name.
        QTest::newRow("27, blank name") << QList<int>{13, 27, 43} << QStringLiteral("  ") << QStringLiteral("1")
                                        << frm_main::rs066.text();
        QTest::newRow("28, no phone") << QList<int>{13, 28, 43} << QStringLiteral("Имя") << QString() << frm_main::rs067.text();
        // With both missing, the name's message comes first and is the only information shown.
        QTest::newRow("both, name first") << QList<int>{13, 27, 28, 43} << QString() << QString() << frm_main::rs066.text();
        QTest::newRow("both filled") << QList<int>{13, 27, 28, 43} << QStringLiteral("Имя") << QStringLiteral("1") << QString();
        QTest::newRow("neither right") << QList<int>{13, 43} << QString() << QString() << QString();
    }
    void requiredClientFields()
    {
        QFETCH(QList<int>, rights);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QVERIFY(startAs(QStringLiteral("Приёмщик"), rights));
        const int before = count(QStringLiteral("SELECT Count(*) FROM Dvc"));
        // Path 0 leaves by OK and path 1 by adding a status. Each path starts from the list with a
        // new card.
        for (int path = 0; path < 2; ++path) {
            takeIn(QStringLiteral("E1"), QStringLiteral("S-E"));
            if (!name.isEmpty())
                typeInto(card().leClntNm, name, false);
            if (!phone.isEmpty())
                typeInto(card().leClntTel, phone, false);
            f->prompts.clear();
            if (path == 0) {
                pressOk();
            } else {
                // A status added to the repair that was never saved saves it first (answer Yes).
                try {
                    // Append may abort when the save is refused; that abort is caught so the
                    // checks below still run.
                    DM->qrDvcStsHst.Append();
                } catch (const EAbort&) {}
                // A status row left in insert would block the next path, so it is cancelled.
                if (DM->qrDvcStsHst.State() == dsInsert)
                    DM->qrDvcStsHst.Cancel();
            }
            QApplication::processEvents();
            const bool refused = !message.isEmpty();
            // The information box, apart from the question whether to save first.
            QString shown;
            // The last information box is taken, skipping the question whether to save first.
            for (const TPrompt& prompt : f->prompts)
                if (prompt.type == mtInformation)
                    shown = prompt.text;
            QCOMPARE(shown, message);
            // A refusal stores nothing, and a pass stores exactly one repair.
            QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc")), before + (refused ? 0 : 1));
            if (refused) {
                QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
                QCOMPARE(DM->qrDvc.State(), dsInsert);
                QTest::mouseClick(card().btCancel, Qt::LeftButton);
                QCOMPARE(DM->qrDvc.State(), dsBrowse);
            } else {
                // The history rows go before their repair, so the next path starts from the same
                // counts.
                DM->DB.exec(QStringLiteral("DELETE FROM DvcStsHst WHERE Dvc IN (SELECT DvcID FROM Dvc WHERE SN = 'S-E')"));
                DM->DB.exec(QStringLiteral("DELETE FROM Dvc WHERE SN = 'S-E'"));
                // After the status path the card may still be open; Cancel returns to the list.
                if (w().pcMain->currentWidget() == w().Page(QStringLiteral("tsDvc")))
                    QTest::mouseClick(card().btCancel, Qt::LeftButton);
                DM->qrDvc.Refresh();
            }
            QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        }
    }

    // An issued repair is read-only on the card for a user holding right 40, except OK and Cancel.
    // Leaving a changed repair asks the conflict check with the repair as stored now; its answer
    // decides: keep mine (saved), keep theirs (not saved, the stored row read again), cancel
    // (the card stays open).
    void leavingAsksTheConflictCheck_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep mine") << 1;
        QTest::newRow("keep theirs") << 2;
        QTest::newRow("cancel") << 3;
    }
    void leavingAsksTheConflictCheck()
    {
        QFETCH(int, answer);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int key = f->repairKey(QStringLiteral("R1"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        // Another workplace stores a serial number meanwhile.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET SN = 'THEIRS' WHERE N = 'R1'"));
        int calls = 0;
        bool allowCancel = false;
        QString freshSerial;
        QVariant freshKey;
        // Records what the check received, reports the repair as changed, and returns the row's
        // answer.
        provideCollisionCheck([&](TDataSet& fresh, bool cancel, bool& changed, int&) {
            ++calls;
            allowCancel = cancel;
            freshKey = fresh.FieldByName(QStringLiteral("DvcID")).Value();
            freshSerial = fresh.FieldByName(QStringLiteral("SN")).AsString();
            changed = true;
            return answer;
        });
        typeInto(card().lcbMdl, QStringLiteral("Mine"), false);
        pressOk();
        QCOMPARE(calls, 1);
        // Leaving by the card's OK allows Cancel in the check.
        QVERIFY(allowCancel);  // left by the card's button
        QCOMPARE(freshKey.toInt(), key);
        QCOMPARE(freshSerial, QStringLiteral("THEIRS"));
        // The query that read the stored repair is closed once the check has answered.
        QVERIFY(!DM->qrChkDvcRec.Active());
        QVERIFY(!card().CardLeftByButton);
        const QString stored =
            db::scalar(DM->DB, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString();
        // Answer 3 keeps the card open in edit state, and the stored model is still the fixture's
        // value.
        if (answer == 3) {
            QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
            QVERIFY(!card().CardClosed);
            QCOMPARE(DM->qrDvc.State(), dsEdit);
            QCOMPARE(stored, QStringLiteral("Model 1"));
            // Cancel leaves it without asking again: the user's values go.
            Commands().Withdraw(Services::CheckRepairCollision.name);
            QTest::mouseClick(card().btCancel, Qt::LeftButton);
            QApplication::processEvents();
        }
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(card().CardClosed);
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        // Only answer 1 stores the user's model; answers 2 and 3 keep the stored one.
        if (answer == 1) {
            QCOMPARE(stored, QStringLiteral("Mine"));
            QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Mine"));
        } else {
            QCOMPARE(stored, QStringLiteral("Model 1"));
            QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Model 1"));
        }
        if (answer == 2) {
            // The other user's row was read again.
            QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("SN")).AsString(), QStringLiteral("THEIRS"));
            // Answer 2 reads the stored row again, so the card no longer counts as changed.
            QVERIFY(!card().CardRecordChanged);
        }
    }

    // Edits the busy file can't take now keep the card open with what was typed, whether it is
    // left by OK or by the list's tab: the failure is told, nothing is dropped, and the same way
    // out stores them once the file is free.
    void busyFileKeepsTheCardWithItsEdits_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("OK") << false;
        QTest::newRow("list tab") << true;
    }
    void busyFileKeepsTheCardWithItsEdits()
    {
        QFETCH(bool, byTab);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int key = f->repairKey(QStringLiteral("R1"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        typeInto(card().lcbMdl, QStringLiteral("X900"), false);
        card().mDmg->setFocus();
        QTest::keyClicks(card().mDmg, QStringLiteral("no power"));
        // A second connection to the same file takes the write lock below.
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        // A 100 ms busy timeout on the program's connection makes its write give up quickly
        // instead of waiting for the lock.
        sqlite3_busy_timeout(DM->DB.handle(), 100);
        // BEGIN IMMEDIATE takes the write lock at once, so every write from the program's
        // connection fails as busy until COMMIT.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Leaves either by clicking the list's tab or by OK, as the row says; prompts are cleared
        // first so each attempt is counted on its own.
        const auto leave = [&] {
            f->prompts.clear();
            if (byTab) {
                QTabBar* tabs = w().pcMain->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w().pcMain->indexOf(&list())).center());
            } else {
                QTest::mouseClick(card().btOk, Qt::LeftButton);
            }
            QApplication::processEvents();
        };
        // The failure notice is answered OK.
        f->answer = mrOk;
        leave();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QVERIFY(!card().CardClosed);
        const QStringList told = f->promptTexts();
        QCOMPARE(told.size(), 1);
        // The notice begins with the save failure text and holds the busy reason.
        QVERIFY2(told.first().startsWith(frm_dm::rs046.text()) && told.first().contains(frm_dm::rs901.text()),
                 qPrintable(told.first()));
        QCOMPARE(card().lcbMdl->GetText(), QStringLiteral("X900"));
        QVERIFY(card().mDmg->toPlainText().contains(QStringLiteral("no power")));
        QCOMPARE(DM->qrDvc.State(), dsEdit);
        // The stored model is unchanged while the lock is held.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString(),
                 QStringLiteral("Model 1"));
        // COMMIT releases the lock, so the same way out can now store the edits.
        other.exec(QStringLiteral("COMMIT"));
        leave();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(card().CardClosed);
        QVERIFY(f->promptTexts().isEmpty());
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString(),
                 QStringLiteral("X900"));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DmgNm FROM Dvc WHERE DvcID = :p"), {{"p", key}}).toString(),
                 QStringLiteral("no power"));
    }

    // The conflict check may offer Cancel when the user changes the page (mouse, keyboard) or
    // leaves by OK or Cancel, not when the program changes it; unchanged repairs are not checked.
    void conflictCheckMayCancelWhenTheUserLeaves_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("allowCancel");
        QTest::newRow("tab clicked") << QStringLiteral("mouse") << true;
        QTest::newRow("Ctrl+1") << QStringLiteral("program") << false;
        QTest::newRow("OK") << QStringLiteral("ok") << true;
    }
    void conflictCheckMayCancelWhenTheUserLeaves()
    {
        QFETCH(QString, way);
        QFETCH(bool, allowCancel);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // Ctrl+2 opens the current repair of the list on the card.
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QList<bool> asked;
        // Records whether Cancel was allowed, reports no change, and answers 1.
        provideCollisionCheck([&](TDataSet&, bool cancel, bool& changed, int&) {
            asked << cancel;
            changed = false;
            return 1;
        });
        const auto leave = [&] {
            if (way == QLatin1String("mouse")) {
                QTabBar* tabs = w().pcMain->tabBar();
                // Tab 0 is the list's tab, which is where the card must go back to.
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
            } else if (way == QLatin1String("program")) {
                // Ctrl+1 switches the page from the program's side, so Cancel must not be offered.
                QTest::keyClick(card().mDmg, Qt::Key_1, Qt::ControlModifier);
            } else {
                pressOk();
            }
            QApplication::processEvents();
        };
        // Nothing changed: no check.
        leave();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(asked.isEmpty());
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        // The second time the model is changed, so leaving calls the check exactly once.
        typeInto(card().lcbMdl, QStringLiteral("Changed"), false);
        leave();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(asked, QList<bool>{allowCancel});
    }

    // The same user logging in again on the card gets the card's lock of his rights as they are now.
    void logInAgainOnTheCardReappliesItsLock()
    {
        // A picker is provided so the book buttons can be enabled whenever the lock allows it.
        providePicker([](const TCardBookRequest&) { return QVariant(); });
        // R4 is the repair that gets locked for a holder of right 40, as the checks below show.
        QVERIFY(startAs(QStringLiteral("Мастер"), {40, 43}));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R4")));
        QVERIFY(w().SelectPage(1));
        QVERIFY(card().edN->ReadOnly());
        // Right 40 is taken from him meanwhile.
        TUsrPrm prm(UserRightsByteCount);
        prm.SetPrm(43, true);
        db::Statement update(DM->DB, QStringLiteral("UPDATE Usr SET UsrPrm = :pPrm WHERE UsrNm = :pNm"));
        update.bind(QStringLiteral("pPrm"), prm.AsHex());
        update.bind(QStringLiteral("pNm"), QStringLiteral("Мастер"));
        update.execute();
        DM->tbUsr.Refresh();
        // The login dialog logs the same user in again with the password used by startAs.
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Мастер"), QStringLiteral("Pw-12345")); };
        // Logging out and in again keeps the card open and recomputes its lock from the rights now
        // stored.
        QTest::mouseClick(w().btLogOut, Qt::LeftButton);
        QCOMPARE(CurrentUserName, QStringLiteral("Мастер"));
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QVERIFY(!card().edN->ReadOnly());
        QVERIFY(card().btClntFind->isEnabled());
        // And given back: locked again.
        prm.SetPrm(40, true);
        // Both parameters are bound again before the statement is executed a second time.
        update.bind(QStringLiteral("pPrm"), prm.AsHex());
        update.bind(QStringLiteral("pNm"), QStringLiteral("Мастер"));
        update.execute();
        DM->tbUsr.Refresh();
        QTest::mouseClick(w().btLogOut, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QVERIFY(card().edN->ReadOnly());
        QVERIFY(!card().btClntFind->isEnabled());
    }

    void issuedRepairIsLocked_data()
    {
        QTest::addColumn<bool>("right40");
        QTest::newRow("right 40") << true;
        QTest::newRow("without") << false;
    }
    void issuedRepairIsLocked()
    {
        QFETCH(bool, right40);
        providePicker([](const TCardBookRequest&) { return QVariant(); });
        QVERIFY(startAs(QStringLiteral("Мастер"), right40 ? QList<int>{40, 43} : QList<int>{43}));
        // Made read-only before the lock is applied; releasing the lock must leave it read-only.
        card().mFDmg->setReadOnly(true);  // read-only before: stays so afterwards
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R4")));
        QVERIFY(w().SelectPage(1));
        QCOMPARE(card().edN->ReadOnly(), right40);
        QCOMPARE(card().lcbDvcTp->ReadOnly(), right40);
        QCOMPARE(card().leClntNm->ReadOnly(), right40);
        QCOMPARE(card().deChkDt->ReadOnly(), right40);
        QCOMPARE(card().cbWrntRpr->ReadOnly(), right40);
        QCOMPARE(card().mDmg->isReadOnly(), right40);
        QCOMPARE(card().btClntFind->isEnabled(), !right40);
        // OK and Cancel stay usable on a locked repair.
        QVERIFY(card().btOk->isEnabled());
        QVERIFY(card().btCancel->isEnabled());
        // An open repair that is not issued is editable.
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QVERIFY(!card().edN->ReadOnly());
        QVERIFY(!card().lcbDvcTp->ReadOnly());
        QVERIFY(card().btClntFind->isEnabled());
        QVERIFY(card().mFDmg->isReadOnly());
        // R1 opens editable as well.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QVERIFY(!card().edN->ReadOnly());
    }

    void warrantyHintCountsTheDaysLeft()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        // The end 2.5 days after now.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET WrntEnd = '2024-07-03 22:00:00' WHERE N = 'R5'"));
        QVERIFY(w().SelectPage(1));
        // 2.5 days left are shown as 3, so the days left are rounded up.
        QVERIFY(card().gbWrnt->toolTip().contains(QStringLiteral("осталось 3 дней")));
        QVERIFY(!card().gbWrnt->font().strikeOut());
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        // The clock moves past the end, and the card is opened again to recompute the warranty: no
        // hint, struck out.
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 7, 4), QTime(0, 0)));
        QVERIFY(w().SelectPage(1));
        QVERIFY(card().gbWrnt->toolTip().isEmpty());
        QVERIFY(card().gbWrnt->font().strikeOut());
    }

    // Enter on the list opens the card painted once it is laid out: the main window lays out
    // once, not again and again between paints of the whole card.
    void aCardOpensWithOneLayoutOfTheWindow()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(w().isVisible());
        for (const char* repair : {"R1", "R5"}) {
            QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QLatin1String(repair)));
            // Events still pending from before are handled first, so only the card's opening is
            // counted.
            QCoreApplication::processEvents();
            // A new counter for each repair, removed as the iteration ends.
            WindowLayouts layouts(w());
            QTest::keyClick(list().dbgDvc, Qt::Key_Return);
            QVERIFY(card().RepairCardShown());
            // Ten rounds let any layout or paint that was posted in turn run before counting ends.
            for (int round = 0; round < 10; ++round)
                QCoreApplication::processEvents();
            QVERIFY2(layouts.count <= 1, qPrintable(QStringLiteral("%1 layouts").arg(layouts.count)));
            QVERIFY2(layouts.wholePaints <= 1, qPrintable(QStringLiteral("%1 whole paints").arg(layouts.wholePaints)));
            QTest::mouseClick(card().btCancel, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
    }

    // The issue starts the warranty: its box shows it running at once, whether the card was
    // being edited or not, not struck out until the card is opened again.
    void issueShowsTheWarrantyAtOnce_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("card as opened") << false;
        QTest::newRow("card being edited") << true;
    }
    void issueShowsTheWarrantyAtOnce()
    {
        QFETCH(bool, edited);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int key = f->repairKey(QStringLiteral("R5"));
        // R5 gets a warranty of 30 with unit 1, no start or end, and last status 5. One history
        // row with that status is written below to match.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET Wrnt = 30, WrntUnt = 1, WrntBgn = NULL, WrntEnd = NULL, LSts = 5 "
                                   "WHERE DvcID = %1")
                        .arg(key));
        DM->DB.exec(QStringLiteral("DELETE FROM DvcStsHst WHERE Dvc = %1").arg(key));
        DM->DB.exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (%1, '2024-06-30 10:00:00', 5)").arg(key));
        DM->qrDvc.Refresh();
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        QVERIFY(w().SelectPage(1));
        // Before the issue the warranty shows as not running.
        QVERIFY(card().gbWrnt->font().strikeOut());
        if (edited) {
            // Typing into the serial puts the card into edit state for the edited row.
            card().edSN->setFocus();
            fixture::typeText(card().edSN, QStringLiteral("-2"));
            QCOMPARE(DM->qrDvc.State(), dsEdit);
        }
        TCardOtherPage& page = *card().tsOther;
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        // The status grid's editor is a combo box; Tab commits the typed status.
        auto* combo = qobject_cast<QComboBox*>(page.dbgSts->Editor());
        QVERIFY(combo);
        combo->lineEdit()->selectAll();
        fixture::typeText(combo->lineEdit(), QStringLiteral("Выданные"));
        QTest::keyClick(combo, Qt::Key_Tab);
        QTabBar* tabs = card().pcDvc->tabBar();
        // Switching to the notes tab leaves the status grid, which stores the new status row.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(card().tsNts)).center());
        QCOMPARE(DM->qrDvcStsHst.State(), dsBrowse);
        // The issue set the warranty start, and the box shows it running at once.
        QVERIFY(!DM->qrDvc.FieldByName(QStringLiteral("WrntBgn")).IsNull());
        QVERIFY(!card().gbWrnt->font().strikeOut());
        QVERIFY(!card().gbWrnt->toolTip().isEmpty());
    }

    void enterInTheWarrantyStartGoesToThePeriod()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        QVERIFY(w().SelectPage(1));
        card().deWrntBgn->setFocus();
        // QTRY waits because focus may arrive later than setFocus returns.
        QTRY_VERIFY(card().deWrntBgn->hasFocus());
        QTest::keyClick(card().deWrntBgn, Qt::Key_Return);
        // Enter moves focus to the warranty period, which may also happen after the key returns.
        QTRY_VERIFY(card().edWrnt->hasFocus());
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // A warehouse document typed but not stored is stored when the card opens and before
    // printing (the pending edits).
    void pendingDocumentIsStoredWithTheCard()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        TQuery& docs = DM->qrTMCDocLst;
        // Opens the document list on every document, and a new row is appended without being
        // stored.
        docs.SetSQL(QStringLiteral("SELECT * FROM TMCDoc"));
        docs.Open();
        docs.Append();
        docs.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("D-1"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        // Opening the card stores the pending document.
        QVERIFY(w().SelectPage(1));
        QCOMPARE(docs.State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE N = 'D-1'")), 1);
        docs.Append();
        docs.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("D-2"));
        // PostPendingEdits stores the second document, as printing does.
        w().PostPendingEdits();
        QCOMPARE(docs.State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE N = 'D-2'")), 1);
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        // The list opened by the test is closed again.
        docs.Close();
    }

    // A click on another field right after typing into a look-up field moves the focus there,
    // also while the look-up's search is still waiting: each text lands where it was typed.
    void clickAfterTypingInALookupMovesOn_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("searched");  // the look-up's delayed search ran before the click
        QTest::newRow("model, within the delay") << "lcbMdl"
                                                 << "edSN" << false;
        QTest::newRow("model, after the search") << "lcbMdl"
                                                 << "edSN" << true;
        QTest::newRow("client name, within the delay") << "leClntNm"
                                                       << "leClntTel" << false;
    }
    void clickAfterTypingInALookupMovesOn()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, searched);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        // The controls are found by the object names given in the row.
        auto* source = card().findChild<TwudloCustomDBLookupEdit*>(from);
        QWidget* target = card().findChild<QWidget*>(to);
        QVERIFY(source && target);
        QLineEdit* targetEdit = qobject_cast<QLineEdit*>(target);
        // A look-up target is typed into through its inner line edit.
        if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(target))
            targetEdit = lookup->Edit();
        QVERIFY(targetEdit);

        QTest::mouseClick(source->Edit(), Qt::LeftButton);
        // processEvents lets the click's focus change arrive before typing.
        QApplication::processEvents();
        fixture::typeText(QApplication::focusWidget(), QStringLiteral("Galaxy A52"));
        // The search is still pending right after typing, so rows with searched false click within
        // the delay.
        QCOMPARE(source->SearchPending(), true);
        if (searched)
            QTRY_VERIFY(!source->SearchPending());
        // The click lands on whatever shows at that place of the screen: the look-up's popup
        // may lie over the field.
        const QPoint place = targetEdit->mapToGlobal(QPoint(targetEdit->width() / 2, targetEdit->height() / 2));
        QWidget* under = widgetShownAt(place);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(place));
        QVERIFY(QApplication::focusWidget());
        // Typed into whatever has focus, so the texts land right only if the click moved the
        // focus.
        fixture::typeText(QApplication::focusWidget(), QStringLiteral("R58R12ABCDE"));
        QApplication::processEvents();
        QCOMPARE(source->GetText(), QStringLiteral("Galaxy A52"));
        QCOMPARE(targetEdit->text(), QStringLiteral("R58R12ABCDE"));
        // Nothing that waited afterwards moves either text.
        QTRY_VERIFY(!source->SearchPending());
        QApplication::processEvents();
        QCOMPARE(source->GetText(), QStringLiteral("Galaxy A52"));
        QCOMPARE(targetEdit->text(), QStringLiteral("R58R12ABCDE"));
        QVERIFY(targetEdit->hasFocus());
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // Tab goes through a new card as it reads: from the type and its book to the maker and its
    // book, on to the model, and past the statuses to the damages, the complect and OK.
    void tabGoesForwardThroughANewCard()
    {
        // Tab visits every control, as on the users' desktops (the headless default: text fields only).
        QStyleHints* hints = QGuiApplication::styleHints();
        const Qt::TabFocusBehavior behaviour = hints->tabFocusBehavior();
        hints->setTabFocusBehavior(Qt::TabFocusAllControls);
        auto restore = qScopeGuard([hints, behaviour] { hints->setTabFocusBehavior(behaviour); });
        providePicker([](const TCardBookRequest&) { return QVariant(); });  // the books' buttons are usable
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        card().lcbDvcTp->Edit()->setFocus();
        QApplication::processEvents();
        // The expected order from the type through its book button and the maker with its book to
        // the model.
        const QList<QWidget*> device{card().lcbDvcTp->Edit(), card().btDvcTpHB, card().lcbBrnd->Edit(), card().btBrndHB,
                                     card().lcbMdl->Edit()};
        // Starts at index 1 because the focus already sits on the first element.
        for (int i = 1; i < device.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), device.at(i));
        }

        card().edSN->setFocus();
        QApplication::processEvents();
        QList<QWidget*> visited;
        // At most 150 Tabs, stopping once OK is reached, so a loop that never gets there still
        // ends.
        for (int i = 0; i < 150 && !visited.contains(card().btOk); ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            QApplication::processEvents();
            QVERIFY2(QApplication::focusWidget() != from, qPrintable(from->objectName()));  // no control keeps Tab
            visited << QApplication::focusWidget();
        }
        // Damages, the complect label and OK must be visited on the way.
        QVERIFY(visited.contains(card().mDmg));
        QVERIFY(visited.contains(card().lbCmpl));
        QVERIFY(visited.contains(card().btOk));
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // Enter on the focused OK presses it, as Space does.
    void enterPressesTheFocusedOk()
    {
        InstallButtonKeys();  // as the program's application object does
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        QVERIFY(w().SelectPage(1));
        typeInto(card().lcbMdl, QStringLiteral("Model by Enter"), false);
        card().btOk->setFocus();
        QApplication::processEvents();
        QVERIFY(card().btOk->hasFocus());
        // Return on the focused OK must save as a click would.
        QTest::keyClick(card().btOk, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        // The typed model was stored, so the key pressed OK rather than leaving without saving.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DvcNm FROM Dvc WHERE N = 'R5'")).toString(),
                 QStringLiteral("Model by Enter"));
    }

    // A type typed fast and left with Tab before the search's pause is the type taken; the
    // repair stores it.
    void typeTypedAndLeftWithTabAtOnce()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        TwudloDBLookupEdit* type = card().lcbDvcTp;
        QTest::mouseClick(type->Edit(), Qt::LeftButton);
        QApplication::processEvents();
        // Typed fast, the type's search is still pending when Tab leaves the field.
        fixture::typeText(type->Edit(), QStringLiteral("Телефон"));
        QVERIFY(type->SearchPending());
        QTest::keyClick(type->Edit(), Qt::Key_Tab);
        QTRY_VERIFY(!type->Edit()->hasFocus());
        QApplication::processEvents();
        // The type is resolved to its book key and written into the repair's field.
        const int phone = count(QStringLiteral("SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = 'Телефон'"));
        QCOMPARE(type->GetText(), QStringLiteral("Телефон"));
        QCOMPARE(type->KeyValue().toInt(), phone);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcTp")).AsInteger(), phone);
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // The model's documentation folder: offered to be made when there is none, found again
    // in any letter case.
    void modelDocumentationFolder()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        QVERIFY(w().SelectPage(1));
        QStringList opened;
        // Folder opening is replaced to record the paths instead of opening them.
        card().OpenFolder = [&](const QString& folder) { opened << folder; };
        typeInto(card().lcbMdl, QStringLiteral("Doc-Model 1"), false);
        const QString sql = QStringLiteral("SELECT Count(*) FROM MdlDoc WHERE MdlNm = 'Doc-Model 1'");
        // Answer No first: one question, nothing created and nothing opened.
        f->answer = mrNo;
        f->prompts.clear();
        QTest::mouseClick(card().btMdlDoc, Qt::LeftButton);
        QCOMPARE(f->prompts.size(), 1);
        QCOMPARE(f->prompts.first().text,
                 QStringLiteral("Папка с документацией на %1 Doc-Model 1 не найдена, создать?").arg(card().lcbBrnd->GetText()));
        QVERIFY(opened.isEmpty());
        QCOMPARE(count(sql), 0);
        // Yes creates the model's row and its folder, MdlDocDir plus the row key plus a slash,
        // then opens it.
        f->answer = mrYes;
        QTest::mouseClick(card().btMdlDoc, Qt::LeftButton);
        QCOMPARE(count(sql), 1);
        const int id = count(QStringLiteral("SELECT MdlDocID FROM MdlDoc WHERE MdlNm = 'Doc-Model 1'"));
        QCOMPARE(opened, QStringList{MdlDocDir + QString::number(id) + QLatin1Char('/')});
        QVERIFY(QFileInfo(opened.first()).isDir());  // the folder opened is there
        // Its folder removed meanwhile: made again, then opened.
        QVERIFY(QDir(opened.first()).removeRecursively());
        f->prompts.clear();
        // The same model in lower case finds the row, so there is no question; the removed folder
        // is made again and opened.
        typeInto(card().lcbMdl, QStringLiteral("doc-model 1"), false);
        QTest::mouseClick(card().btMdlDoc, Qt::LeftButton);
        QVERIFY(f->prompts.isEmpty());
        QCOMPARE(count(sql), 1);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), opened.first());
        QVERIFY(QFileInfo(opened.first()).isDir());
        // A folder that can't be made is reported, and nothing opens.
        QVERIFY(QDir(opened.first()).removeRecursively());
        // A file at the folder's path, without the trailing slash, keeps the folder from being
        // made.
        QFile blocker(opened.first().chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(card().btMdlDoc, Qt::LeftButton);
        // The report names the folder with native separators, and nothing is opened.
        QCOMPARE(f->promptTexts(),
                 QStringList{QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(opened.first()))});
        QCOMPARE(opened.size(), 2);
        QVERIFY(blocker.remove());
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    // The files tab lists the repair's own folder while shown; leaving the card stops the
    // thumbnails and clears the frame's source.
    void filesTabShowsTheRepairsFolder()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        const int key = DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger();
        // The repair's folder is RprDir plus its key plus a slash.
        const QString folder = RprDir + QString::number(key) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A small red JPEG, so a thumbnail can be made.
        QVERIFY(picture.save(folder + QStringLiteral("photo.jpg"), "JPG"));
        QFile doc(folder + QStringLiteral("act.pdf"));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        // A tiny file with a PDF header, listed without a thumbnail.
        doc.write("%PDF-1.4");
        doc.close();
        QVERIFY(w().SelectPage(1));
        TframDBFlsLst* frame = card().tsDvcFoto->framDBFlsList;
        // The files frame stays empty until its tab is shown.
        QCOMPARE(frame->lv->count(), 0);
        QTabBar* tabs = card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(card().tsDvcFoto)).center());
        QCOMPARE(card().pcDvc->ActivePage(), card().tsDvcFoto);
        QCOMPARE(frame->Mode(), 2);
        QCOMPARE(frame->Folder(), folder);
        // Files are listed sorted by name, so act.pdf comes before photo.jpg.
        QCOMPARE(frame->FileList(), QStringList({folder + QStringLiteral("act.pdf"), folder + QStringLiteral("photo.jpg")}));
        QVERIFY(frame->btAdd->isEnabled());
        QTRY_VERIFY(!frame->ThumbsRunning());
        // Once the thumbnails finish, the photo at index 1 has an image.
        QVERIFY(frame->lv->item(1)->data(TframDBFlsLst::ImageIndexRole).toInt() > 0);

        // The folder button opens it through the desktop's opener.
        QList<QUrl> opened;
        // The desktop opener is replaced to record URLs and then reset with an empty function.
        SetShellOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        QTest::mouseClick(frame->btOpenFolder, Qt::LeftButton);
        SetShellOpener({});
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(folder)}));

        // Thumbnails are started again, so leaving the card must stop a running job.
        frame->StartThumbs();
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QVERIFY(card().CardClosed);
        QVERIFY(!frame->ThumbsRunning());
        QCOMPARE(frame->Mode(), 0);
        QCOMPARE(frame->lv->count(), 0);
        QVERIFY(frame->FileList().isEmpty());
        // The folder button stays shown after the frame is cleared.
        QVERIFY(!frame->btOpenFolder->isHidden());
    }

    // The model documentation button opens its folder through the desktop's opener.
    void modelDocumentationOpensThroughTheShell()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R5")));
        QVERIFY(w().SelectPage(1));
        QList<QUrl> opened;
        // The opener records the URL instead of opening it.
        SetShellOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        typeInto(card().lcbMdl, QStringLiteral("Doc-Model 2"), false);
        // Yes creates the folder, which is then opened through the opener.
        f->answer = mrYes;
        QTest::mouseClick(card().btMdlDoc, Qt::LeftButton);
        SetShellOpener({});
        const int id = count(QStringLiteral("SELECT MdlDocID FROM MdlDoc WHERE MdlNm = 'Doc-Model 2'"));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(MdlDocDir + QString::number(id) + QLatin1Char('/'))}));
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }

    void modelHintFillsTypeAndMaker()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        // The default maker of a new repair is empty when the settings name none.
        card().lcbBrnd->SetKeyValue(QVariant());
        QVERIFY(IsNullValue(DM->qrDvc.FieldByName(QStringLiteral("DvcTp")).Value()));
        typeInto(card().lcbMdl, QStringLiteral("Model 3"), false);
        // Down and Return take the model's hint, which fills in type and maker.
        QTest::keyClick(card().lcbMdl->Edit(), Qt::Key_Down);
        QTest::keyClick(card().lcbMdl->Edit(), Qt::Key_Return);
        QCOMPARE(card().lcbMdl->GetText(), QStringLiteral("Model 3"));
        // Model 3 is a Ноутбук (type 2) of maker 1.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcTp")).AsInteger(), 2);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("Brnd")).AsInteger(), 1);
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
    }
};

// Creates the application object and runs each private slot as a test; a slot with a _data
// function runs once per row.
QTEST_MAIN(TestRepairCard)
#include "tst_repaircard.moc"
