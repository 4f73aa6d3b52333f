// The user-defined list filters: the condition a filter's options give (bound values only, the
// days since a status was set, the rights in place of the stored branch and repairers), the
// filter buttons with their counts, and the editor of the filter rows.
#include "mainwindowfixture.h"

#include "controls/wudlodbchecklistmemo.h"
#include "controls/wudlodbgrid.h"
#include "core/dm/queryhelpers.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "mainwindow/list/repairlist_rs.h"
#include "mainwindow/list/userfiltersql.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

// Each test gets a fresh fixture with an Admin session from init, and cleanup destroys it. Filter
// rows, rights and database changes made by one test therefore never reach the next.
class TestUserFilters : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    // The repair list page of the fixture's main window: it holds the filter buttons, the button
    // that shows them and the button that opens the filter editor.
    TRepairListPage& list() { return f->list(); }
    // The data module's dataset of filter rows. Its fields N (number), Nm (name) and Cfg (options
    // text) are what the editor edits and what the list builds its buttons from.
    TDataSet& rows() { return DM->bdsExtFltrCfg; }

    // Counts the fixture's repairs that a filter's options let through. The default date of 1 July
    // 2024 keeps any day-based condition fixed.
    int countOf(const QString& cfgText, const TUserFilterRights& rights = {}, const QDate& today = QDate(2024, 7, 1))
    {
        // The options text is read first, then turned into an SQL fragment plus named parameter
        // values; the rights and the date take part in building it.
        const TUserFilterCondition c = UserFilterCondition(ReadUserFilterOptions(cfgText), rights, today);
        // Only the fragment is joined into the query; the values go in as bound parameters. An
        // empty fragment means no WHERE at all, so every repair is counted, as in the "empty text"
        // case.
        return db::scalar(DM->DB,
                          QStringLiteral("SELECT Count(*) FROM Dvc") +
                              (c.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql),
                          c.params)
            .toInt();
    }
    // Writes one filter row straight into the dataset and posts it, without the editor, so tests
    // can start from known rows.
    void addFilter(int n, const QString& name, const QString& cfg)
    {
        // Append makes the new row current, so the three field writes below land in it before Post
        // stores it.
        rows().Append();
        rows().FieldByName(QStringLiteral("N")).SetValue(n);
        rows().FieldByName(QStringLiteral("Nm")).SetValue(name);
        rows().FieldByName(QStringLiteral("Cfg")).SetValue(cfg);
        rows().Post();
    }
    // The N of every row, read by row index in the dataset's order. This is how the editor tests
    // see whether rows were numbered or moved.
    QList<int> numbers()
    {
        QList<int> list;
        for (int row = 0; row < rows().RecordCount(); ++row)
            list << rows().RowValue(row, rows().FieldByName(QStringLiteral("N"))).toInt();
        return list;
    }
    // The names of the rows in dataset order, as numbers() reads the numbers. An added row that
    // was never named shows as an empty string.
    QStringList names()
    {
        QStringList list;
        for (int row = 0; row < rows().RecordCount(); ++row)
            list << rows().RowValue(row, rows().FieldByName(QStringLiteral("Nm"))).toString();
        return list;
    }
    // Opens the editor through its button and runs the steps while it is shown.
    void inEditor(const std::function<void(TfrmExtFltrCfg&)>& steps)
    {
        // ran is set only after the steps return. If a QVERIFY inside the steps fails, it returns
        // from the lambda early, so ran stays false and the check after the click reports it.
        bool ran = false;
        // The timer is queued before the click. The click opens the editor modally, and the
        // editor's own event loop then runs the timer while the editor is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<TfrmExtFltrCfg*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            steps(*editor);
            ran = true;
            // Accepting closes the editor, which lets the modal call behind the button click
            // return to the test.
            editor->accept();
        });
        QTest::mouseClick(list().btExtFltrCfg, Qt::LeftButton);
        QVERIFY(ran);
    }
    // Writes a square red ICO image of the given side into the fixture's folder and returns its
    // path. The icon test uses 16 and 32 on either side of the 24-pixel limit.
    QString icoFile(int side)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = f->dir.filePath(QStringLiteral("i%1.ico").arg(side));
        // QVERIFY can only return from a void function, so it is wrapped in a lambda that is
        // called at once; this helper can then still return the path.
        [&] { QVERIFY(image.save(path, "ICO")); }();
        return path;
    }

private slots:
    // Every test runs logged in as Admin, so the list page and its filter controls exist before
    // the first step.
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
    }
    void cleanup() { f.reset(); }

    // What the options give, counted on the fixture's nine repairs.
    void conditionsCountTheirRepairs_data()
    {
        // Each row gives an options text and the number of the fixture's nine repairs it lets
        // through.
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<int>("count");
        const QString s = QStringLiteral("[FltrOptions]\n");
        // The text the editor writes for a fresh row counts all nine repairs, the same as an empty
        // text: none of its default values narrows the list.
        QTest::newRow("editor defaults") << s + "Color=-2147483633\nSts=\nSubDiv=null\nWrnt=2\nMstr=\nStsDaysMin=-1\nStsDaysMax=-"
                                                "1\nStsDaysFrom=0\nStsDaysFromSts=null\nIco=\n"
                                         << 9;
        QTest::newRow("empty text") << QString() << 9;
        QTest::newRow("statuses") << s + "Sts=1,4" << 5;
        // Only the integer items of the status list are kept. The rest of the text never reaches
        // the SQL, which the check for "1=1" in the test body confirms.
        QTest::newRow("pasted SQL is dropped") << s + "Sts=1,2) OR (1=1" << 3;
        // A status list with no integer in it gives no repair at all. By contrast, an empty status
        // ("Sts=", below) places no condition, so the two cases must not be mixed up.
        QTest::newRow("no integer: none") << s + "Sts=abc" << 0;
        QTest::newRow("warranty") << s + "Wrnt=1" << 2;
        QTest::newRow("not warranty") << s + "Wrnt=0" << 7;
        // With no Wrnt key the condition does not look at the warranty field. Warranty (2) plus
        // not-warranty (7) add up to these 9.
        QTest::newRow("no Wrnt: both kinds") << s + "Sts=" << 9;
        // Every fixture repair is in branch 1, so branch 1 gives all 9 and branch 2 gives none.
        QTest::newRow("branch") << s + "SubDiv=1" << 9;
        QTest::newRow("other branch") << s + "SubDiv=2" << 0;
        // A branch value that is not a plain number is ignored rather than pasted into the SQL, so
        // all 9 are counted.
        QTest::newRow("branch not a number") << s + "SubDiv=1 OR 1=1" << 9;
        QTest::newRow("repairers") << s + "Mstr=1" << 8;
    }
    void conditionsCountTheirRepairs()
    {
        QFETCH(QString, cfg);
        QFETCH(int, count);
        const TUserFilterCondition c = UserFilterCondition(ReadUserFilterOptions(cfg), {}, QDate(2024, 7, 1));
        // The injected "OR 1=1" must not appear anywhere in the built fragment, whatever the count
        // turns out to be.
        QVERIFY(!c.sql.contains(QLatin1String("1=1")));
        QCOMPARE(countOf(cfg), count);
    }

    // "At least 3 days" on 10 May: set before the end of 7 May.
    void daysSinceTheStatusWasSet_data()
    {
        // options is added to the options header in the test body. counted lists the repair
        // numbers expected, in ascending order of N.
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("counted");
        // Today is 10 May. R1's status was set at 23:59:59 on 7 May and R5's at midnight on 8 May.
        // "At least 3" takes R1 and not R5, so the day boundary falls at midnight between them.
        QTest::newRow("at least 3") << "StsDaysMin=3\nStsDaysMax=-1" << QStringList{"R1"};
        // R5's newest status entry, from 8 May, decides; its older entry with status 4 from 1 May
        // does not put it among the older repairs.
        QTest::newRow("at most 2") << "StsDaysMin=-1\nStsDaysMax=2" << QStringList{"R5"};
        QTest::newRow("between 2 and 3") << "StsDaysMin=2\nStsDaysMax=3" << QStringList{"R1", "R5"};
        // Counted from the date status 4 was set: R5 got it on 1 May, 9 days before today, which
        // is at least 3. R1 never had status 4, so it is left out.
        QTest::newRow("from a chosen status") << "StsDaysMin=3\nStsDaysFrom=1\nStsDaysFromSts=4" << QStringList{"R5"};
        // Counting from a chosen status with no status chosen matches nothing, rather than falling
        // back to the latest status.
        QTest::newRow("from no status") << "StsDaysMin=3\nStsDaysFrom=1\nStsDaysFromSts=null" << QStringList{};
    }
    void daysSinceTheStatusWasSet()
    {
        QFETCH(QString, options);
        QFETCH(QStringList, counted);
        // The fixture's own history is cleared, so only the three entries below decide which
        // repairs are counted.
        DM->DB.exec(QStringLiteral("DELETE FROM DvcStsHst"));
        const std::tuple<const char*, int, const char*> history[] = {
            {"R1", 1, "2024-05-07 23:59:59"}, {"R5", 1, "2024-05-08 00:00:00"}, {"R5", 4, "2024-05-01 10:00:00"}};
        // Each history entry is written with the repair's key, not its number. The fixture maps
        // the number (R1, R5) to the key.
        for (const auto& [number, status, when] : history) {
            db::Statement insert(DM->DB, QStringLiteral("INSERT INTO DvcStsHst (Dvc, Sts, Dt) VALUES (:pDvc, :pSts, :pDt)"));
            insert.bind(QStringLiteral("pDvc"), f->repairKey(QLatin1String(number)));
            insert.bind(QStringLiteral("pSts"), status);
            insert.bind(QStringLiteral("pDt"), QDateTime::fromString(QLatin1String(when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            insert.execute();
        }
        const TUserFilterCondition c =
            UserFilterCondition(ReadUserFilterOptions(QStringLiteral("[FltrOptions]\n") + options), {}, QDate(2024, 5, 10));
        QStringList found;
        // The fragment is used on its own after WHERE here, so it must never be empty for these
        // options. Ordering by N keeps the comparison with counted stable.
        db::Statement select(DM->DB, QStringLiteral("SELECT N FROM Dvc WHERE ") + c.sql + QStringLiteral(" ORDER BY N"));
        // The condition's values are bound by name, exactly as countOf does through db::scalar.
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
            select.bind(it.key(), it.value());
        while (select.step())
            found << select.text(0);
        QCOMPARE(found, counted);
    }

    // The rights take the place of the branch and repairers stored in the options: whatever SubDiv
    // the filter holds, only the user's branch counts.
    void rightsTakeThePlaceOfTheStoredBranchAndRepairers()
    {
        TUserFilterRights rights;
        rights.ownBranchOnly = true;
        rights.userBranch = 2;
        // Own-branch-only with the user in branch 2: the stored branch 1 is ignored, and no repair
        // is in branch 2, so the count is 0.
        QCOMPARE(countOf(QStringLiteral("[FltrOptions]\nSubDiv=1"), rights), 0);
        QCOMPARE(countOf(QStringLiteral("[FltrOptions]\nSubDiv=null"), rights), 0);
        rights.userBranch = 1;
        // With the user in branch 1, the stored branch 2 is ignored, so all 9 repairs are counted.
        QCOMPARE(countOf(QStringLiteral("[FltrOptions]\nSubDiv=2"), rights), 9);
        TUserFilterRights own;
        own.ownRepairsOnly = true;
        own.userKey = f->petrov;
        // Own-repairs-only with Petrov as the user: the stored Mstr=1 (8 repairs on its own) gives
        // way to his repairs, of which there is 1.
        QCOMPARE(countOf(QStringLiteral("[FltrOptions]\nMstr=1"), own), 1);
    }

    void buttonsShowTheirCountsAndAZeroCountHidesAndReleases()
    {
        // The two filters count 3 (status 1) and 2 (warranty), the same numbers as the condition
        // rows of the first test.
        addFilter(1, QStringLiteral("Приняты"), QStringLiteral("[FltrOptions]\nSts=1"));
        addFilter(2, QStringLiteral("Гарантия & сервис"), QStringLiteral("[FltrOptions]\nWrnt=1"));
        list().BuildUserFilterButtons();
        // The buttons are shown only after this toggle makes the scroll area of filter buttons
        // visible.
        QTest::mouseClick(list().btExtFltr, Qt::LeftButton);
        QVERIFY(list().sbxExtFltr->isVisible());
        const QList<QToolButton*> buttons = list().UserFilterButtons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Приняты (3)"));
        // The "&" of the name is doubled in the button text, so the button shows it as a character
        // instead of taking it as a keyboard shortcut mark.
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Гарантия && сервис (2)"));
        // Pressing one narrows the list; pressing the other releases the first.
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        // The list shows only the repairs whose status is 1. The pressed button is drawn in bold.
        QCOMPARE(f->listedSorted(), (QStringList{"R1", "R5", "R7"}));
        QVERIFY(buttons.at(0)->font().bold());
        // Pressing a second filter releases the first, so only one filter narrows the list at a
        // time; the warranty repairs are R2 and R5.
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QVERIFY(!buttons.at(0)->isChecked());
        QCOMPARE(f->listedSorted(), (QStringList{"R2", "R5"}));
        // All may be up.
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        // Pressing the pressed button again releases it, and the list shows all nine repairs.
        QCOMPARE(f->listed().size(), 9);
        // The warranty repairs become ordinary ones: the pressed filter counts 0, is hidden and released.
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        // Every repair becomes non-warranty behind the page's back. After the refresh the warranty
        // filter counts 0, so its button is hidden, released and no longer bold.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET WrntRpr = 0"));
        list().miExtFltrRefresh->trigger();
        QVERIFY(buttons.at(1)->isHidden());
        QVERIFY(!buttons.at(1)->isChecked());
        QVERIFY(!buttons.at(1)->font().bold());
        // Once a warranty repair exists again, the refresh shows the button with the new count of
        // 1.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET WrntRpr = 1 WHERE N = 'R2'"));
        list().miExtFltrRefresh->trigger();
        QVERIFY(!buttons.at(1)->isHidden());
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Гарантия && сервис (1)"));
    }

    // A status set on the card and saved: back on the list, its row shows the status and the
    // filter buttons count again, with no call from the card to the list.
    void countsFollowAStatusSetOnTheCard()
    {
        addFilter(1, QStringLiteral("Приняты"), QStringLiteral("[FltrOptions]\nSts=1"));
        list().BuildUserFilterButtons();
        QTest::mouseClick(list().btExtFltr, Qt::LeftButton);
        const QList<QToolButton*> buttons = list().UserFilterButtons();
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Приняты (3)"));

        // R1 is one of the three repairs with status 1, so changing its status must lower the
        // button's count.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(f->window->SelectPage(1));
        TCardOtherPage& page = *f->card().tsOther;
        QTabBar* tabs = f->card().pcDvc->tabBar();
        // The other-page tab is clicked at its centre, just as a user would click it.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->card().pcDvc->indexOf(&page)).center());
        // Adding a status puts the card's status history dataset into insert, and its grid opens
        // an editor for the new row.
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        QCOMPARE(DM->qrDvcStsHst.State(), dsInsert);
        QWidget* editor = page.dbgSts->Editor();
        QVERIFY(editor);
        // The status is typed by its name; Return confirms it, and the new entry's Sts field
        // resolves to the status key 4.
        fixture::typeText(editor, QStringLiteral("В ремонте"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(DM->qrDvcStsHst.FieldByName(QStringLiteral("Sts")).AsInteger(), 4);
        // OK saves the card. The repair's last status (LSts) in the database becomes 4, which
        // moves it out of the status-1 filter.
        QTest::mouseClick(f->card().btOk, Qt::LeftButton);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT LSts FROM Dvc WHERE N = 'R1'")).toInt(), 4);

        QVERIFY(f->window->SelectPage(0));
        // Back on the list the count drops from 3 to 2 without any call from the card. QTRY waits
        // while events are processed, because the recount may come later than the page switch.
        QTRY_COMPARE(buttons.at(0)->text(), QStringLiteral("Приняты (2)"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        // The list row itself was also read again, so the displayed status name is the new one.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("StsNm")).AsString(), QStringLiteral("В ремонте"));
    }

    void editorAddsTheFirstFreeNumberAndMovesRows()
    {
        // The numbers 1, 2 and 4 leave 3 as the first free number.
        addFilter(1, QStringLiteral("a"), QString());
        addFilter(2, QStringLiteral("b"), QString());
        addFilter(4, QStringLiteral("d"), QString());
        inEditor([&](TfrmExtFltrCfg& editor) {
            // Before any row is chosen, the options panel is either disabled or already showing
            // one of the three rows.
            QVERIFY(!editor.pnlCfg->isEnabled() || rows().RecordCount() == 3);
            // Add takes the first free number (3), keeps the rows sorted by number, makes the new
            // row current, enables the options panel and opens the name editor in the grid.
            QTest::mouseClick(editor.tbAdd, Qt::LeftButton);
            QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4}));
            QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsInteger(), 3);
            QVERIFY(editor.pnlCfg->isEnabled());
            QVERIFY(editor.dbg->Editor());
            // Up on the first row and down on the last change nothing.
            rows().First();
            QTest::mouseClick(editor.tbUp, Qt::LeftButton);
            QCOMPARE(names().first(), QStringLiteral("a"));
            rows().Last();
            QTest::mouseClick(editor.tbDown, Qt::LeftButton);
            QCOMPARE(names().last(), QStringLiteral("d"));
            // Up on the last: it changes places with the one before.
            QTest::mouseClick(editor.tbUp, Qt::LeftButton);
            QCOMPARE(names().mid(2), (QStringList{"d", ""}));
            QCOMPARE(rows().FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("d"));
            // Delete asks first.
            f->answer = mrNo;
            QTest::mouseClick(editor.tbDel, Qt::LeftButton);
            QCOMPARE(rows().RecordCount(), 4);
            QCOMPARE(f->promptTexts().last(), frm_extfltrcfg::rs004.text());
            f->answer = mrYes;
            // With Yes, the current row is deleted and three rows remain.
            QTest::mouseClick(editor.tbDel, Qt::LeftButton);
            QCOMPARE(rows().RecordCount(), 3);
        });
        // The buttons follow the rows.
        QCOMPARE(list().UserFilterButtons().size(), 3);
    }

    void editorKeepsTheOptionsOfEachRow()
    {
        // Row "a" has no options text and row "b" has options, so moving between them shows
        // whether each row's own options are shown and kept.
        addFilter(1, QStringLiteral("a"), QString());
        addFilter(2, QStringLiteral("b"), QStringLiteral("[FltrOptions]\nSts=1,4\nWrnt=1\nStsDaysMin=3"));
        inEditor([&](TfrmExtFltrCfg& editor) {
            // The first row shows the editor's defaults.
            QCOMPARE(editor.rgWrntItems->checkedId(), 2);
            QCOMPARE(editor.seStsDaysMin->value(), -1);
            QVERIFY(editor.rbStsDaysFromList->isChecked());
            QVERIFY(!editor.lcbStsDaysFromSts->isEnabled());
            // Changing the maximum days on row "a" and then moving down stores it in row "a"'s
            // options before row "b" is shown.
            editor.seStsDaysMax->setValue(5);
            QTest::keyClick(editor.dbg, Qt::Key_Down);
            QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsInteger(), 2);
            QCOMPARE(editor.clmSts->Value(), QStringLiteral("1,4"));
            QCOMPARE(editor.rgWrntItems->checkedId(), 1);
            QCOMPARE(editor.seStsDaysMin->value(), 3);
            // The warranty choice is changed on row "b". The check after the editor closes shows
            // it was stored in row "b"'s options.
            editor.rgWrntItems->button(0)->click();
            // The lists' buttons open their choices.
            QVERIFY(editor.clmSts->Button()->isEnabled());
            QVERIFY(editor.clmMstr->Button()->isEnabled());
        });
        // After the editor closes, row "a" holds the maximum of 5 and the untouched default
        // warranty choice of 2.
        const TUserFilterOptions first =
            ReadUserFilterOptions(rows().RowValue(0, rows().FieldByName(QStringLiteral("Cfg"))).toString());
        QCOMPARE(first.StsDaysMax, 5);
        QCOMPARE(first.Wrnt, 2);
        const TUserFilterOptions second =
            ReadUserFilterOptions(rows().RowValue(1, rows().FieldByName(QStringLiteral("Cfg"))).toString());
        // Row "b" has the changed warranty choice 0, and its status list of 1 and 4 is kept as it
        // was read.
        QCOMPARE(second.Wrnt, 0);
        QCOMPARE(second.Sts, (QList<int>{1, 4}));
    }

    void iconsLargerThan24AreRefused()
    {
        addFilter(1, QStringLiteral("a"), QString());
        // A 16-pixel icon is within the limit and a 32-pixel icon is beyond it.
        const QString small = icoFile(16), large = icoFile(32);
        inEditor([&](TfrmExtFltrCfg& editor) {
            // No file dialog waits with the editor: its folder model would read the database's
            // files in the program's folder and drop the engine's locks on them.
            QVERIFY(editor.findChildren<QFileDialog*>().isEmpty());
            // Loading from a path without a dialog gives non-empty icon bytes and shows the icon
            // on the editor's icon button.
            QVERIFY(editor.LoadIconFile(small));
            const QByteArray glyph = editor.IconBytes();
            QVERIFY(!glyph.isEmpty());
            QVERIFY(!editor.btIco->icon().isNull());
            // The timer is queued before the click. The open dialog's own loop runs it, choosing
            // the 32-pixel file and accepting.
            QTimer::singleShot(0, [&] {
                editor.dlgOpenIco->selectFile(large);
                QMetaObject::invokeMethod(editor.dlgOpenIco, "accept");
            });
            QTest::mouseClick(editor.btIco, Qt::LeftButton);
            // The large icon is refused with the editor's size message, and the icon bytes stay as
            // they were from the small file.
            QCOMPARE(f->promptTexts().last(), frm_extfltrcfg::rs005.text());
            QCOMPARE(editor.IconBytes(), glyph);
            // The dialog is gone again after use, as the comment above requires for the database's
            // files.
            QVERIFY(editor.findChildren<QFileDialog*>().isEmpty());
        });
        // Stored as a BMP in the row's options, shown on the button.
        const TUserFilterOptions options =
            ReadUserFilterOptions(rows().RowValue(0, rows().FieldByName(QStringLiteral("Cfg"))).toString());
        // The options keep the icon as BMP data, which starts with "BM", whatever the format of
        // the loaded file.
        QVERIFY(options.Ico.startsWith("BM"));
        QVERIFY(!list().UserFilterButtons().value(0)->icon().isNull());
    }

    void rightsLockTheBranchAndRepairersOfTheEditor()
    {
        // The stored branch 7 and repairer 1 should be overridden, not shown, once the rights
        // restrict the user.
        addFilter(1, QStringLiteral("a"), QStringLiteral("[FltrOptions]\nSubDiv=7\nMstr=1"));
        CurrentUserRights->SetPrm(Rights::OwnBranchOnly, true);
        CurrentUserRights->SetPrm(Rights::OwnRepairsOnly, true);
        // Applying the rights to the window is what locks the editor; setting the rights alone is
        // not enough.
        w().ApplyUserRights(false);
        inEditor([&](TfrmExtFltrCfg& editor) {
            QVERIFY(!editor.lcbSubDiv->isEnabled());
            QVERIFY(!editor.btSubDiv_Clear->isEnabled());
            QVERIFY(!editor.clmMstr->Enabled());
            // The locked controls show the user's own branch (1) and the Admin's user key, not the
            // values stored in the row.
            QCOMPARE(editor.lcbSubDiv->KeyValue().toInt(), 1);
            QCOMPARE(editor.clmMstr->Value(), QString::number(DM->GetUsrID(QStringLiteral("Admin"))));
        });
    }

private:
    // The fixture's main window.
    TfrmMain& w() { return *f->window; }
};

QTEST_MAIN(TestUserFilters)
#include "tst_userfilters.moc"
