// The notification preview and the notification pages, driven as a user drives them: what each
// mode of the preview lets change, OK and Cancel, the lists refreshed once the preview closes,
// the journal page opening its list, double clicks, the state pictures and the mail to the client.
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/dm/bridges.h"
#include "core/dm/notifications.h"
#include "core/shellopen.h"
#include "mainwindow/card/notificationspage.h"
#include "mainwindow/dialogs/frm_ntf.h"
#include "mainwindow/kit/ntfstate.h"
#include "mainwindow/ntf/ntfpage.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

namespace {

// Stands in for the preview: records the modes it was asked with.
class PreviewDouble : public INotificationPreview {
public:
    int ShowNotification(TDataSet&, int mode) override
    {
        // Modes are kept in call order, so doubleClicks can compare the whole sequence, e.g. {1,
        // 3} after a double click on the card and then on the journal; the fixed result 2 is what
        // the real preview gives in these tests after Cancel or Escape.
        modes << mode;
        return 2;
    }
    // The double never shows a window.
    bool PreviewShown() const override { return false; }
    QList<int> modes;
};

// Acts on the next modal window once it is shown.
void onModal(const std::function<void(QWidget*)>& act)
{
    // The zero-delay timer fires only after the modal dialog's event loop has started, so callers
    // queue the action before the blocking ShowNotification call. A failing QVERIFY here returns
    // from the lambda alone; the failure is still recorded.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        act(modal);
    });
}

// Adds a notification for the repair with a fixed date, sender, recipient and text, and returns
// its NtfID; callers refresh qrNtf themselves, since the insert bypasses the dataset.
int insertNtf(int repair, const char* subject, int state)
{
    db::Statement insert(DM->DB,
                         QStringLiteral("INSERT INTO Ntf (Dvc, Dt, SndrNm, Recv, Sbj, Msg, Sts) "
                                        "VALUES (:pDvc, '2024-06-30 10:00:00', 'Shop', 'a@b.test', :pSbj, 'Text', :pSts)"));
    insert.bind(QStringLiteral("pDvc"), repair);
    insert.bind(QStringLiteral("pSbj"), QString::fromUtf8(subject));
    insert.bind(QStringLiteral("pSts"), state);
    insert.execute();
    // lastInsertId is read right after execute, before any other statement on the connection can
    // replace it.
    return int(DM->DB.lastInsertId());
}

}  // namespace

class TestNtfPages : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    // Only meaningful once openCard has located the repair, because it reads the current row of
    // qrDvc.
    int repairKey() { return DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(); }

    // Logs in as Admin, moves qrDvc to the repair and opens page 1, the card; its notification
    // list must then be open. A failed check returns from this helper only, so callers go on after
    // a recorded failure.
    void openCard(const QString& number)
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), number));
        QVERIFY(w().SelectPage(1));
        QVERIFY(!card().CardClosed);
        QVERIFY(DM->qrNtf.Active());
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        f->answer = mrOk;
    }
    void cleanup()
    {
        // The opener installed by mailToClient captures a local list by reference, so it is reset
        // before the next test could call it.
        SetShellOpener({});
        f.reset();
    }

    // Which editors a mode lets change, and whether OK may be pressed.
    void previewModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("editable");  // sender, recipient, subject, message, note
        // One character per editor, in the order of the editors list built in the test; '1' means
        // editable and its label enabled, e.g. "01011" in mode 2 leaves recipient, message and
        // note open.
        QTest::addColumn<bool>("ok");
        QTest::newRow("0 before an e-mail") << 0 << "11111" << true;
        QTest::newRow("1 the note") << 1 << "00001" << true;
        QTest::newRow("2 before a link") << 2 << "01011" << true;
        QTest::newRow("3 nothing") << 3 << "00000" << false;
        // Any mode outside 0 to 2 must behave as 3.
        QTest::newRow("another value as 3") << 7 << "00000" << false;
    }
    void previewModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, editable);
        QFETCH(bool, ok);
        openCard(QStringLiteral("R1"));
        insertNtf(repairKey(), "Тема", 2);
        DM->qrNtf.Refresh();
        TfrmNtf preview(&w());
        // Constructing the dialog registers it as the notification preview.
        QCOMPARE(NotificationPreview(), &preview);
        int result = -1;
        onModal([&](QWidget* modal) {
            QCOMPARE(modal, &preview);
            QVERIFY(preview.PreviewShown());
            const QList<QWidget*> editors{preview.edSndrNm, preview.edRcv, preview.edSbj, preview.dbmMsg, preview.edNts};
            // The message editor has no label, hence the null entry skipped in the loop.
            const QList<QWidget*> labels{preview.lbSndrNm, preview.lbRcv, preview.lbSbj, nullptr, preview.lbNts};
            for (int i = 0; i < editors.size(); ++i) {
                const bool on = editable.at(i) == QLatin1Char('1');
                // The message is a QPlainTextEdit, the other editors are QLineEdits, so the
                // read-only flag is taken through the matching type.
                const bool readOnly = i == 3 ? preview.dbmMsg->isReadOnly() : static_cast<QLineEdit*>(editors[i])->isReadOnly();
                QCOMPARE(readOnly, !on);
                if (labels[i])
                    QCOMPARE(labels[i]->isEnabled(), on);
            }
            QCOMPARE(preview.edSbj->text(), QStringLiteral("Тема"));
            QCOMPARE(preview.btOk->isEnabled(), ok);
            // Escape closes the dialog; ShowNotification must then return 2 and leave qrNtf in
            // browse state.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // Blocks in the dialog's own loop until the queued action closes it.
        result = preview.ShowNotification(DM->qrNtf, mode);
        QCOMPARE(result, 2);
        QCOMPARE(DM->qrNtf.State(), dsBrowse);
    }

    // Mode 1: a note typed and OK posts it; Cancel in mode 0 drops a new row.
    void previewOkAndCancel()
    {
        openCard(QStringLiteral("R1"));
        const int key = insertNtf(repairKey(), "Тема", 2);
        DM->qrNtf.Refresh();
        TfrmNtf preview(&w());
        onModal([&](QWidget*) {
            preview.edNts->setFocus();
            fixture::typeText(preview.edNts, QStringLiteral("позвонил"));
            QTest::mouseClick(preview.btOk, Qt::LeftButton);
        });
        // OK returns 1, and the note is checked in the table itself by key, proving it was posted,
        // not just held in the dataset.
        QCOMPARE(preview.ShowNotification(DM->qrNtf, 1), 1);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Nts FROM Ntf WHERE NtfID = :p"), {{"p", key}}).toString(),
                 QStringLiteral("позвонил"));

        // A row appended but not posted; Cancel in mode 0 must drop it, so the table still holds
        // only the row inserted above.
        DM->qrNtf.Append();
        DM->qrNtf.FieldByName(QStringLiteral("Sbj")).SetValue(QStringLiteral("new"));
        onModal([&](QWidget*) { QTest::mouseClick(preview.btCancel, Qt::LeftButton); });
        QCOMPARE(preview.ShowNotification(DM->qrNtf, 0), 2);
        QCOMPARE(DM->qrNtf.State(), dsBrowse);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Ntf")).toInt(), 1);

        // A closed or empty list shows nothing.
        DM->qrNtfAll.Close();
        // A closed dataset gives Rejected at once, without showing the window.
        QCOMPARE(preview.ShowNotification(DM->qrNtfAll, 3), int(QDialog::Rejected));
        QVERIFY(!preview.isVisible());
    }

    // A worker that ended while the preview was open: the list is refreshed once it closes.
    void listsRefreshedWhenThePreviewCloses()
    {
        openCard(QStringLiteral("R1"));
        const int key = insertNtf(repairKey(), "Тема", 1);
        DM->qrNtf.Refresh();
        TfrmNtf preview(&w());
        onModal([&](QWidget*) {
            db::Statement update(DM->DB, QStringLiteral("UPDATE Ntf SET Sts = 2 WHERE NtfID = :p"));
            update.bind(QStringLiteral("p"), key);
            update.execute();
            // While the preview is open the refresh is only marked as due: the flag drops and the
            // current row still shows state 1 although the table holds 2. The refresh happens when
            // the preview closes.
            DM->RefreshNtfLists();  // what the worker does when it ends
            QVERIFY(!DM->NtfListsFresh);
            QCOMPARE(DM->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 1);
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        preview.ShowNotification(DM->qrNtf, 1);
        QVERIFY(DM->NtfListsFresh);
        QCOMPARE(DM->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 2);
    }

    void stateImages_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<int>("image");
        // Only 0, 1 and 2 map one to one (30, 31, 32); both failed states, 15 and 31, share 33;
        // values between, negatives and null give -1.
        QTest::newRow("waiting") << QVariant(0) << 30;
        QTest::newRow("processing") << QVariant(1) << 31;
        QTest::newRow("sent") << QVariant(2) << 32;
        QTest::newRow("mail failed") << QVariant(15) << 33;
        QTest::newRow("link failed") << QVariant(31) << 33;
        QTest::newRow("between") << QVariant(5) << -1;
        QTest::newRow("negative") << QVariant(-3) << -1;
        QTest::newRow("empty") << QVariant() << -1;
    }
    void stateImages()
    {
        QFETCH(QVariant, state);
        QFETCH(int, image);
        QCOMPARE(NtfStateImage(state), image);
        if (image >= 0)
            QVERIFY(!DMRefBooks->ImgLst.Image(image).isNull());
    }

    // A failed send shows what failed, and the state column shows it whole, on the card and in
    // the journal.
    void failedStateShownWhole()
    {
        openCard(QStringLiteral("R2"));
        // State 19 is a failed state whose text carries a parenthesised part, which the column
        // must fit.
        insertNtf(repairKey(), "Карточка", 19);
        DM->qrNtf.Refresh();
        TCardNotificationsPage* page = card().tsDvcNtf;
        card().pcDvc->SetActivePage(page);
        QVERIFY(w().SelectPage(QStringLiteral("tsNtf")));
        auto* journal = w().PageOf<TNotificationsPage>();
        for (TCustomWudloDBGrid* grid : std::initializer_list<TCustomWudloDBGrid*>{page->dbgDvcNtf, journal->dbgNtfAll}) {
            const TwudloColumn* state = grid->Columns().ColumnByFieldName(QStringLiteral("clcStsStr"));
            QVERIFY(state);
            const QString text = NtfStateText(19);
            QVERIFY2(text.contains(QStringLiteral("(")), qPrintable(text));
            // 18 pixels is the margin required beyond the text's advance in the grid's font, on
            // both the card grid and the journal grid.
            QVERIFY2(state->Width() >= grid->fontMetrics().horizontalAdvance(text) + 18,
                     qPrintable(QString::number(state->Width())));
        }
        QCOMPARE(DM->qrNtfAll.FieldByName(QStringLiteral("clcStsStr")).AsString(), NtfStateText(19));
    }

    // Double clicks: nothing on an empty grid; the note alone on the card, nothing in the journal.
    void doubleClicks()
    {
        openCard(QStringLiteral("R2"));
        PreviewDouble preview;
        SetNotificationPreview(&preview);
        TCardNotificationsPage* page = card().tsDvcNtf;
        card().pcDvc->SetActivePage(page);
        QCOMPARE(card().pcDvc->currentWidget(), page);
        // A double click on the empty grid must not call the preview.
        QTest::mouseDClick(page->dbgDvcNtf->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QVERIFY(preview.modes.isEmpty());
        insertNtf(repairKey(), "Карточка", 0);
        DM->qrNtf.Refresh();
        // Lets the grid take the refreshed row before its cell rectangle is read.
        QCoreApplication::processEvents();
        const QRect cell = page->dbgDvcNtf->visualRect(page->dbgDvcNtf->model()->index(0, 1));
        QTest::mouseDClick(page->dbgDvcNtf->viewport(), Qt::LeftButton, {}, cell.center());
        // The card asks for mode 1, where only the note can change.
        QCOMPARE(preview.modes, QList<int>{1});

        QVERIFY(w().SelectPage(QStringLiteral("tsNtf")));
        auto* journal = w().PageOf<TNotificationsPage>();
        QVERIFY(DM->qrNtfAll.Active());
        QCOMPARE(DM->qrNtfAll.RecordCount(), 1);
        QCOMPARE(DM->qrNtfAll.FieldByName(QStringLiteral("DvcN")).AsString(), QStringLiteral("R2"));
        QVERIFY(journal->dbgNtfAll->ReadOnly());
        QCoreApplication::processEvents();
        const QRect row = journal->dbgNtfAll->visualRect(journal->dbgNtfAll->model()->index(0, 1));
        QTest::mouseDClick(journal->dbgNtfAll->viewport(), Qt::LeftButton, {}, row.center());
        // The journal, read-only, asks for mode 3, where nothing can change.
        QCOMPARE(preview.modes, (QList<int>{1, 3}));
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        // Leaving the journal closes its list, so the next visit reopens it fresh.
        QVERIFY(!DM->qrNtfAll.Active());
        // Unregisters the double before it goes out of scope.
        SetNotificationPreview(nullptr);
    }

    // The mail button: without an e-mail it only informs; otherwise the mail program gets a link
    // whose subject and text survive "&" and "#" in the model.
    void mailToClient()
    {
        openCard(QStringLiteral("R3"));
        QList<QUrl> links;
        // Records each link instead of opening it; true reports the open as done.
        SetShellOpener([&links](const QUrl& url) {
            links << url;
            return true;
        });
        f->prompts.clear();
        // With an empty address the button gives one prompt and opens no link.
        card().leClntEml->SetText(QString());
        QTest::mouseClick(card().btSendEml, Qt::LeftButton);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Адрес электроной почты не задан.")});
        QVERIFY(links.isEmpty());

        card().leClntEml->SetText(QStringLiteral("client@example.test"));
        // "&" and "#" would split a mailto query or cut it at a fragment unless encoded; the test
        // reads the values fully decoded.
        card().SetModelText(QStringLiteral("A&B #1"));
        QTest::mouseClick(card().btSendEml, Qt::LeftButton);
        QCOMPARE(links.size(), 1);
        const QUrl link = links.first();
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        QCOMPARE(link.path(), QStringLiteral("client@example.test"));
        const QUrlQuery query(link);
        const QString brand = card().lcbBrnd->GetText();
        const QString type = card().lcbDvcTp->GetText();
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Ремонт  ") + brand + QStringLiteral(" A&B #1. "));
        // The key is looked up as "Body" with that case, since query item names match exactly.
        const QString body = query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded);
        QVERIFY2(body.startsWith(QStringLiteral("Уважаемый ") + card().leClntNm->GetText() + QStringLiteral("\r\n") +
                                 QStringLiteral("Уведомляем Вас о ходе ремонта аппарата ") + type + QLatin1Char(' ') + brand +
                                 QStringLiteral(" A&B #1:\r\n")),
                 qPrintable(body));
        // One line per status of the history.
        QCOMPARE(body.count(QStringLiteral(" - ")), DM->qrDvcStsHst.RecordCount());
        // Each history line, including the last, ends with CRLF.
        QVERIFY(body.endsWith(QStringLiteral("\r\n")));
    }
};

// One fixture is built in init and dropped in cleanup around each test slot.
QTEST_MAIN(TestNtfPages)
#include "tst_ntfpages.moc"
