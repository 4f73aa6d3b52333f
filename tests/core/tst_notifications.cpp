// Status notifications: the templates with the repair's values, the texts of the lists, the
// rows a new status creates (held, dropped, confirmed or not, by messenger link), and the e-mail
// worker sending through our test SMTP server (plain on 587) and keeping the outcome as the
// row's state.
#include "platform/mail/mailtestsupport.h"
#include "repairfixture.h"

#include "core/dm/bridges.h"
#include "core/dm/emlsendthr.h"
#include "core/shellopen.h"
#include "core/statuscodes.h"
#include "core/translation.h"
#include "platform/dataset/datasethelpers.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QUrlQuery>

using namespace mailtest;

namespace {

// Fixed test clock: the given day of one fixed month at the given hour, so that StsDt can be
// compared exactly; at(3) gives day 3 at 10:00.
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2025, 4, day), QTime(hour, 0)); }

// The notification preview: answers as the test says and remembers how it was asked.
class Preview : public INotificationPreview {
public:
    // Records the mode it was asked with and runs the test's edit on the dataset. If answer is 1
    // it posts a pending insert or edit; for any other answer it cancels one. It then returns the
    // answer, so the caller sees confirmation only for 1.
    int ShowNotification(TDataSet& ds, int mode) override
    {
        modes << mode;
        if (edit)
            edit(ds);
        if (answer == 1)
            PostIfEditing(ds);
        else if (ds.State() == dsInsert || ds.State() == dsEdit)
            ds.Cancel();
        return answer;
    }
    // listsWhilePreviewOpen sets shown to true so that the worker treats the preview as open and
    // leaves the lists stale.
    bool PreviewShown() const override { return shown; }
    // Defaults to confirming. flow uses 2 to cancel.
    int answer = 1;
    bool shown = false;
    // Modes in call order. flow expects 0 for an e-mail notification and 2 for a messenger link.
    QList<int> modes;
    // Empty unless a test sets it, in which case ShowNotification skips it.
    std::function<void(TDataSet&)> edit;
};

// Links the program opens, and whether the desktop takes them.
struct Opener {
    // Installs a shell opener that records every URL and reports takes. A false opener makes the
    // link row end in state 30 (see messengerLink).
    explicit Opener(bool takes = true)
    {
        SetShellOpener([this, takes](const QUrl& url) {
            links << url;
            return takes;
        });
    }
    // The lambda captures this, so the opener must be cleared before the object goes, or a later
    // open would write into freed memory.
    ~Opener() { SetShellOpener({}); }
    QList<QUrl> links;
};

// Installs the preview for one scope and removes it on destruction, so no test leaves its Preview
// installed for the next.
struct PreviewScope {
    explicit PreviewScope(INotificationPreview* p) { SetNotificationPreview(p); }
    ~PreviewScope() { SetNotificationPreview(nullptr); }
};

// A repair of client Иванов with its detail rows open, as the card has them.
class NtfFixture : public RepairFixture {
public:
    // The settings text is handed on to RepairFixture, so each test picks e-mail or link mode,
    // server and port before the data module reads them.
    explicit NtfFixture(const QString& settings = QString()) : RepairFixture(settings)
    {
        // The clock is fixed before any row is written, so that times in later rows follow only
        // what the test sets.
        SetCurrentDateTimeForTests(at(1));
        // The phone and address are the values that [clnttel] and [clnteml] expand to in
        // templates.
        exec("INSERT INTO Clnt (Nm, Tel, Eml, BLst) VALUES ('Иванов', '+7 900 123-45-67', 'ivanov@client.test', 0)");
        dm->tbClnt.Refresh();
        // The key is kept so that rows() counts this repair's notifications and otherRepairsKey
        // can pass a different key.
        repairKey = newRepair();
        TDataSet& repair = dm->qrDvc;
        repair.Edit();
        repair.FieldByName(QStringLiteral("Clnt")).SetValue(scalar("SELECT ClntID FROM Clnt WHERE Nm = 'Иванов'"));
        repair.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("X1"));
        repair.Post();
        // The detail lists must be open for addStatus to append and for templates to read works
        // and items. worksAndSums closes qrDvc_Ttl to see the error text.
        for (TDataSet* ds : details())
            ds->Open();
        CurrentUserRights->SetPrm(13, true);
    }
    // Every detail list of the repair card, in one place, so the constructor opens them all.
    QList<TDataSet*> details() { return {&dm->qrDvcStsHst, &dm->qrDvcWrk, &dm->qrDvc_Ttl, &dm->qrNtf, &dm->qrDvcADt}; }
    // Status 5 "Готово" notifies with these templates.
    void notifyOnReady(const QString& to, const QString& subject, const QString& message)
    {
        // Named parameters keep the template text literal, including brackets and quotes. Only
        // status 5 gets NtfEnbl and the templates.
        db::Statement update(dm->DB, QStringLiteral("UPDATE DvcSts SET NtfEnbl = 1, NtfToEmlTmpl = :pTo, NtfSbjTmpl = :pSbj, "
                                                    "NtfTmpl = :pMsg WHERE StsID = 5"));
        update.bind(QStringLiteral("pTo"), to);
        update.bind(QStringLiteral("pSbj"), subject);
        update.bind(QStringLiteral("pMsg"), message);
        update.execute();
        // Refreshed so that the data module reads the new templates when the next status is added.
        dm->tbDvcSts.Refresh();
    }
    void addStatus(int status)
    {
        // Appending and posting a status row is what starts the notification path. In flow, the
        // preview, the Ntf row and the link all follow this post.
        TDataSet& history = dm->qrDvcStsHst;
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(status);
        history.Post();
    }
    // Counts only rows of this fixture's repair, unlike the plain Count(*) queries that see every
    // repair.
    int rows() { return count("SELECT Count(*) FROM Ntf WHERE Dvc = :pKey", repairKey); }
    // Reads the newest Ntf row of any repair. The column name is pasted into the SQL, so callers
    // pass fixed column names only.
    QVariant last(const char* column) { return scalar(QByteArray("SELECT ") + column + " FROM Ntf ORDER BY NtfID DESC LIMIT 1"); }
    int repairKey = 0;
};

// The repair card with its notification list open, on the page of other data or not.
class Card : public IRepairCardBridge {
public:
    // Always loaded, so the notification path sees an open card.
    bool RepairCardLoaded() const override { return true; }
    // True makes a new status hold its notification in PendingStsNtf instead of sending it (see
    // heldRequest).
    bool CardShowsOtherDataPage() const override { return otherDataPage; }
    bool otherDataPage = false;
};
// Sets the card bridge for one scope and clears it on destruction.
struct CardScope {
    explicit CardScope(IRepairCardBridge* c) { SetRepairCardBridge(c); }
    ~CardScope() { SetRepairCardBridge(nullptr); }
};

// Builds the [Ntf] section with CRLF lines. %1 is Query, %2 is NtfMode, the four-argument arg
// fills %3 to %6 in order, and %7 is SMTPPlainAuth. For example, smtpSettings("", "587", "", "",
// 1) gives Enable=1, Query=0, NtfMode=1 and SMTPPrt=587 with an empty server.
QString smtpSettings(const QString& server, const QString& port, const QString& user, const QString& password, int mode = 0,
                     bool query = false, bool plainAuth = false)
{
    return QStringLiteral("[Ntf]\r\nEnable=1\r\nQuery=%1\r\nNtfMode=%2\r\nFromEml=from@shop.test\r\nSMTPSrv=%3\r\nSMTPPrt=%4\r\n"
                          "SMTPUsr=%5\r\nSMTPPwd=%6\r\nSMTPPlainAuth=%7\r\n")
        .arg(query ? 1 : 0)
        .arg(mode)
        .arg(server, port, user, password)
        .arg(plainAuth ? 1 : 0);
}

}  // namespace

class TestNotifications : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One server object serves every test. mailStates and sendAgain start it with their own listen
    // arguments and clear what it recorded.
    std::unique_ptr<SmtpTestServer> m_server;
    std::unique_ptr<MessageDecoder> m_decoder;

private slots:
    // The server keeps its files in a subfolder of the temporary folder, and the decoder is given
    // the folder itself.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("server")));
        m_server = std::make_unique<SmtpTestServer>(m_dir.filePath(QStringLiteral("server")));
        m_decoder = std::make_unique<MessageDecoder>(m_dir.path());
    }
    // Both are released here, while the temporary folder they use still exists.
    void cleanupTestCase()
    {
        m_server.reset();
        m_decoder.reset();
    }
    // Waits until every e-mail worker has ended, so that no worker writes into the next test's
    // database.
    void cleanup()
    {
        // Every worker of a test ends with it.
        QTRY_COMPARE(TEmlSendThr::LiveCount(), 0);
        // silentServer shortens or lengthens the wait, so it is set back here for the tests that
        // follow.
        TEmlSendThr::SendTimeoutMs = 60000;
    }

    void templates_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("expected");
        // [GETADATA('пароль')] finds the item stored as 'Пароль' regardless of case. Unknown
        // names, [=1] and the broken [1+(] stay as written.
        QTest::newRow("the repair's values, unknown names and non-expressions kept")
            << QStringLiteral("Здравствуйте, [clntnm]! Ремонт [docn]: [stsnm]. [xyz] [=1] [1+(] [GETADATA('пароль')]")
            << QStringLiteral("Здравствуйте, Иванов! Ремонт 25-0001: Готово. [xyz] [=1] [1+(] 1234");
        QTest::newRow("names in any case") << QStringLiteral("[CLNTNM] [Mdl] [dvctp] [brnd] [clnteml] [clnttel]")
                                           << QStringLiteral("Иванов X1 Телефон Acme ivanov@client.test +7 900 123-45-67");
        // An item the repair has no value for and an empty item name both expand to nothing,
        // leaving "<|>".
        QTest::newRow("an item the repair lacks, an empty name")
            << QStringLiteral("<[GETADATA('код')]|[getadata('')]>") << QStringLiteral("<|>");
        QTest::newRow("other functions keep their bracket") << QStringLiteral("[FOO(1)]") << QStringLiteral("[FOO(1)]");
        // With no works the list expands to "-", not to an empty string.
        QTest::newRow("no works") << QStringLiteral("[wrklst]") << QStringLiteral("-");
        // The damage text is stored with a CRLF and comes out joined by "; ".
        QTest::newRow("damage on one line") << QStringLiteral("[dmglst]") << QStringLiteral("не включается; разбит экран");
        // [usr] is the fixture's current user, and [dvcsn] is the serial number set below.
        QTest::newRow("the user, the serial number") << QStringLiteral("[usr]/[dvcsn]") << QStringLiteral("Петров/SN-1");
        // The repairer's name is itself "[clntnm]" and comes out literally, so expansion happens
        // in one pass only.
        QTest::newRow("a value holding brackets is not expanded again") << QStringLiteral("[mstr]") << QStringLiteral("[clntnm]");
        // Text in brackets that evaluates as an expression is replaced by its value: a name joined
        // to a string, or 2*3 as 6.
        QTest::newRow("expressions") << QStringLiteral("[clntnm + '!'] [2*3]") << QStringLiteral("Иванов! 6");
    }
    void templates()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, expected);
        NtfFixture f;
        // An item type stored as 'Пароль', which the GETADATA row looks up in lower case.
        f.exec("INSERT INTO ADt (ADtNm) VALUES ('Пароль')");
        // A user whose name looks like a template field, used as the repairer in the
        // no-re-expansion row.
        f.exec("INSERT INTO Usr (UsrNm, Enabled, SubDiv, FltrOn) VALUES ('[clntnm]', 1, 1, 0)");
        f.dm->tbADt.Refresh();
        f.dm->tbUsr.Refresh();
        TDataSet& repair = f.dm->qrDvc;
        // Changing the repairer needs this right, so it is granted before the edit.
        CurrentUserRights->SetPrm(Rights::RepairMaster, true);  // the repairer is changed by a user who may
        repair.Edit();
        repair.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("SN-1"));
        // A CRLF inside the damage text, turned into "; " by [dmglst].
        repair.FieldByName(QStringLiteral("DmgNm")).SetValue(QStringLiteral("не включается\r\nразбит экран"));
        repair.FieldByName(QStringLiteral("Mstr")).SetValue(f.scalar("SELECT UsrID FROM Usr WHERE UsrNm = '[clntnm]'"));
        repair.Post();
        TDataSet& items = f.dm->qrDvcADt;
        items.Append();
        // ADt holds only the one item type inserted above, so this scalar finds it.
        items.FieldByName(QStringLiteral("ADt")).SetValue(f.scalar("SELECT ADtID FROM ADt"));
        items.FieldByName(QStringLiteral("Vle")).SetValue(QStringLiteral("1234"));
        items.Post();
        // Status 5 makes [stsnm] expand to its name in the expected text.
        f.addStatus(5);
        QCOMPARE(f.dm->ExpandNtfTmpl(tmpl), expected);
    }

    // Sums are money in the session's form, with their cents, whatever the template adds to them.
    void worksAndSums_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("price");  // of each of the two works
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("expected");
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        // Two works at 2945.5 each sum to 5891, with no parts, so the total is 5891 too. The
        // locale supplies the grouping and the decimal comma.
        QTest::newRow("Russian") << russian << 2945.5 << "[wrklst]: [wrksum] + [prtsum] = [ttlsum]"
                                 << "Замена экрана; Чистка: 5 891,00 + 0,00 = 5 891,00";
        // 10865.5 × 2 = 21731, shown with ",00" even inside surrounding text.
        QTest::newRow("Russian, a sum in a text") << russian << 10865.5 << "К оплате: [ttlsum] руб."
                                                  << "К оплате: 21 731,00 руб.";
        // 495.25 × 2 = 990.5, shown with both cent digits as 990,50.
        QTest::newRow("Russian, cents") << russian << 495.25 << "[ttlsum] руб."
                                        << "990,50 руб.";
        QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates) << 2945.5 << "total: [ttlsum]"
                                  << "total: 5,891.00";
        QTest::newRow("American, cents") << QLocale(QLocale::English, QLocale::UnitedStates) << 495.25 << "[ttlsum]"
                                         << "990.50";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 2945.5 << "total: [ttlsum]"
                                << "total: 5.891,00";
        // [2 + 3] is an expression, not a sum, so it comes out as a plain 5. The document number
        // does not depend on the locale.
        QTest::newRow("not money") << russian << 1.0 << "[2 + 3] [docn]"
                                   << "5 25-0001";
    }
    void worksAndSums()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, price);
        QFETCH(QString, tmpl);
        QFETCH(QString, expected);
        NtfFixture f;
        f.exec("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 0, 'Замена экрана'), (0, 0, 'Чистка')");
        f.dm->tbWrk.Refresh();
        CurrentUserRights->SetPrm(10, true);
        for (const char* name : {"Замена экрана", "Чистка"}) {
            TDataSet& works = f.dm->qrDvcWrk;
            works.Append();
            works.FieldByName(QStringLiteral("Wrk"))
                .SetValue(f.scalar("SELECT WrkID FROM Wrk WHERE WrkNm = :pNm", {{"pNm", QString::fromUtf8(name)}}));
            // Each price goes in as Currency, so the sums are money values, not doubles.
            works.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(Currency::fromDouble(price)));
            works.Post();
        }
        // Totals are reread after the works are posted; otherwise [ttlsum] would come from stale
        // totals.
        f.dm->qrDvc_Ttl.Refresh();
        QLocale::setDefault(locale);
        // The scope guard restores the system locale even when the QCOMPARE below fails and
        // returns early.
        const auto back = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        QCOMPARE(f.dm->ExpandNtfTmpl(tmpl), expected);
        // A list the template needs is closed: the whole text says so.
        f.dm->qrDvc_Ttl.Close();
        // With one needed list closed, the whole expansion becomes this error text, even for a
        // template that reads only the client.
        QCOMPARE(f.dm->ExpandNtfTmpl(QStringLiteral("[clntnm]")), QStringLiteral("ERROR: DataSet not active!"));
    }

    void listTexts_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("waiting") << QVariant(0) << QStringLiteral("Ожидание");
        QTest::newRow("processing") << QVariant(1) << QStringLiteral("Обработка");
        QTest::newRow("sent") << QVariant(2) << QStringLiteral("Отправлено");
        QTest::newRow("login refused")
            << QVariant(11)
            << QStringLiteral("Ошибка: 11 (сервер не принял имя пользователя или пароль: проверьте их в настройках почты)");
        QTest::newRow("no connection")
            << QVariant(20)
            << QStringLiteral("Ошибка: 20 (нет связи с почтовым сервером: проверьте его адрес и порт и подключение к сети)");
        QTest::newRow("no TLS") << QVariant(21)
                                << QStringLiteral(
                                       "Ошибка: 21 (сервер не установил соединение TLS, которое нужно на портах, кроме 25 "
                                       "и 587: проверьте порт в настройках почты)");
        QTest::newRow("password kept back") << QVariant(22)
                                            << QStringLiteral(
                                                   "Ошибка: 22 (сервер не предлагает шифрования, и пароль не отправлен: "
                                                   "укажите порт с TLS или разрешите вход без шифрования)");
        QTest::newRow("recipient refused") << QVariant(13) << QStringLiteral("Ошибка: 13 (сервер отклонил получателя)");
        QTest::newRow("no port") << QVariant(18) << QStringLiteral("Ошибка: 18 (не указан порт сервера)");
        QTest::newRow("not authenticated") << QVariant(19) << QStringLiteral("Ошибка: 19 (сервер не подтвердил вход)");
        QTest::newRow("link failed") << QVariant(30) << QStringLiteral("Ошибка: 30 (ссылка не открылась)");
        // A code with no known text shows only the number, as here for 5 and for -1.
        QTest::newRow("unknown") << QVariant(5) << QStringLiteral("Ошибка: 5");
        QTest::newRow("negative") << QVariant(-1) << QStringLiteral("Ошибка: -1");
    }
    void listTexts()
    {
        QFETCH(QVariant, state);
        QFETCH(QString, text);
        QCOMPARE(NtfStateText(state), text);
    }

    // An English session says the mail client's failures in English, each with what to do.
    void listTextsInEnglish_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("login refused")
            << 11 << "Error: 11 (the server refused the user name or password: check them in the mail settings)";
        QTest::newRow("no connection")
            << 20
            << "Error: 20 (no connection to the mail server: check its address and port and the network "
               "connection)";
        QTest::newRow("no TLS")
            << 21
            << "Error: 21 (the server did not set up the TLS connection that ports other than 25 and 587 need: "
               "check the port in the mail settings)";
        QTest::newRow("password kept back")
            << 22
            << "Error: 22 (the server offers no encryption, so the password was not sent: choose a port "
               "with TLS or allow logging in without encryption)";
    }
    void listTextsInEnglish()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        // Switches the interface to English for this row. The guard below sets the language back,
        // even if the comparison fails.
        ApplyResourceLanguage(int(LangSetting::English), QString(), QLocale::Russian);
        const auto back = qScopeGuard([] { ResetInterfaceLanguage(); });
        QCOMPARE(NtfStateText(state), text);
    }

    void listMessage()
    {
        const QString longer = QString(150, QLatin1Char('x'));
        // 150 characters become 97 of them plus "...", which is 100 in all.
        QCOMPARE(NtfListMessage(longer), QString(97, QLatin1Char('x')) + QStringLiteral("..."));
        // Exactly 100 characters are kept whole.
        QCOMPARE(NtfListMessage(QString(100, QLatin1Char('y'))), QString(100, QLatin1Char('y')));
        // Each line break becomes one space, so CRLF gives two spaces and a lone LF gives one.
        QCOMPARE(NtfListMessage(QStringLiteral("a\r\nb\nc")), QStringLiteral("a  b c"));
        // A null value gives an empty string.
        QCOMPARE(NtfListMessage(QVariant()), QString());
        // Both lists show them.
        NtfFixture f;
        // Written straight into the table with state 11, so the computed fields are read without
        // any sending.
        f.exec("INSERT INTO Ntf (Dvc, Dt, Msg, Sts) VALUES (1, '2025-04-01 10:00:00', 'one\ntwo', 11)");
        // Both lists are reopened to pick up the row inserted behind them.
        for (TDataSet* list : {static_cast<TDataSet*>(&f.dm->qrNtf), static_cast<TDataSet*>(&f.dm->qrNtfAll)}) {
            list->Close();
            list->Open();
            QCOMPARE(list->FieldByName(QStringLiteral("clcMsg")).AsString(), QStringLiteral("one two"));
            QCOMPARE(list->FieldByName(QStringLiteral("clcStsStr")).AsString(), NtfStateText(11));
        }
        // The all-repairs list also shows which repair the row belongs to.
        QCOMPARE(f.dm->qrNtfAll.FieldByName(QStringLiteral("DvcN")).AsString(), QStringLiteral("25-0001"));
    }

    // What a new status creates, by the settings and the user's answer in the preview.
    void flow_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("query");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("modes");  // how the preview was asked
        // With notifications disabled nothing is asked and no row is written, even though answer
        // is 1.
        QTest::newRow("notifications off") << false << 0 << true << 1 << 0 << QList<int>{};
        QTest::newRow("e-mail, cancelled") << true << 0 << true << 2 << 0 << QList<int>{0};
        QTest::newRow("e-mail, confirmed") << true << 0 << true << 1 << 1 << QList<int>{0};
        // With Query=0 the preview is skipped, so its answer of 2 does not matter and the row is
        // created.
        QTest::newRow("e-mail, not asked") << true << 0 << false << 2 << 1 << QList<int>{};
        // In link mode the preview is asked with mode 2, and cancelling there leaves no row.
        QTest::newRow("link, cancelled") << true << 1 << true << 2 << 0 << QList<int>{2};
        QTest::newRow("link, confirmed") << true << 1 << true << 1 << 1 << QList<int>{2};
        // NtfMode 2 asks nothing and writes nothing.
        QTest::newRow("another mode") << true << 2 << false << 1 << 0 << QList<int>{};
    }
    void flow()
    {
        QFETCH(bool, enabled);
        QFETCH(int, mode);
        QFETCH(bool, query);
        QFETCH(int, answer);
        QFETCH(int, rows);
        QFETCH(QList<int>, modes);
        // There is no server name here, so an e-mail row ends in state 17 at once.
        QString settings = smtpSettings(QString(), QStringLiteral("587"), QString(), QString(), mode, query);
        if (!enabled)
            settings.replace(QStringLiteral("Enable=1"), QStringLiteral("Enable=0"));
        NtfFixture f(settings);
        f.notifyOnReady(QStringLiteral("[clnteml]"), QStringLiteral("Ремонт [docn]"), QStringLiteral("[stsnm]"));
        Card card;
        CardScope cardScope(&card);
        Preview preview;
        preview.answer = answer;
        PreviewScope previewScope(&preview);
        Opener opener;
        f.addStatus(5);
        QCOMPARE(preview.modes, modes);
        QCOMPARE(f.rows(), rows);
        // After the preview both posts and cancels, the list is back in browse with exactly the
        // created rows.
        QCOMPARE(f.dm->qrNtf.State(), dsBrowse);
        QCOMPARE(f.dm->qrNtf.RecordCount(), rows);
        // Only link mode opens links, one per created row.
        QCOMPARE(opener.links.size(), mode == 1 ? rows : 0);
        if (rows && mode == 0)  // no server: the worker ends at once
            QTRY_COMPARE(f.last("Sts").toInt(), 17);
    }

    // The messenger link: base + recipient + "?text=" + message, each part encoded; the row
    // sent (2), or 30 when the desktop does not take the link.
    void messengerLink_data()
    {
        QTest::addColumn<bool>("takes");
        QTest::addColumn<int>("state");
        QTest::newRow("opened") << true << 2;
        QTest::newRow("refused") << false << 30;
    }
    void messengerLink()
    {
        QFETCH(bool, takes);
        QFETCH(int, state);
        NtfFixture f(smtpSettings(QString(), QString(), QString(), QString(), 1));
        // The message holds &, # and ?, each of which must be encoded for the text to arrive
        // whole.
        const QString message = QStringLiteral("Ремонт [docn] & [stsnm]#1 ?x=1");
        // The recipient template holds /, ? and =, and [mdl] expands to X1. All of these are
        // encoded into the link's path, as the prefix check below shows.
        f.notifyOnReady(QStringLiteral("79001234567/x?y=[mdl]"), QStringLiteral("ignored"), message);
        Card card;
        CardScope cardScope(&card);
        Opener opener(takes);
        SetCurrentDateTimeForTests(at(2));
        f.addStatus(5);
        QCOMPARE(opener.links.size(), 1);
        const QUrl link = opener.links.first();
        const QByteArray encoded = link.toEncoded();
        // The prefix must match the encoded form exactly: %2F, %3F and %3D stand in for the
        // recipient's /, ? and =.
        QVERIFY2(encoded.startsWith("https://wa.me/79001234567%2Fx%3Fy%3DX1?text="), encoded.constData());
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Ремонт 25-0001 & Готово#1 ?x=1"));
        // The # in the message was encoded, so the link has no fragment.
        QVERIFY(link.fragment().isEmpty());
        QCOMPARE(f.last("Sts").toInt(), state);
        // Link rows store "-" for subject and sender, and the subject template is not used.
        QCOMPARE(f.last("Sbj").toString(), QStringLiteral("-"));
        QCOMPARE(f.last("SndrNm").toString(), QStringLiteral("-"));
        QCOMPARE(f.last("Recv").toString(), QStringLiteral("79001234567/x?y=X1"));
        // The state time is the clock set just before the status was added.
        QCOMPARE(f.last("StsDt").toDateTime(), at(2));
        QCOMPARE(f.dm->qrNtf.State(), dsBrowse);
    }

    void messengerBaseFromProgramFolder()
    {
        NtfFixture f(smtpSettings(QString(), QString(), QString(), QString(), 1));
        // A cfg file in the program folder supplies the messenger base that is used instead of the
        // default.
        QFile cfg(QDir(AppDir).filePath(QStringLiteral("vlbrk.cfg")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("[Ntf]\r\nMessengerUrl=https://chat.example/send/\r\n");
        cfg.close();
        f.notifyOnReady(QStringLiteral("42"), QString(), QStringLiteral("hi"));
        Card card;
        CardScope cardScope(&card);
        Opener opener;
        f.addStatus(5);
        QCOMPARE(opener.links.size(), 1);
        // The recipient is appended to the base as it stands, with no slash added, and followed by
        // ?text= and the message.
        QCOMPARE(opener.links.first().toEncoded(), QByteArray("https://chat.example/send/42?text=hi"));
    }

    // A request held on the page of other data goes when the user leaves the page, unless the
    // user moved to another repair first; a new status first sends the held one.
    void heldRequest_data()
    {
        QTest::addColumn<bool>("moveAway");
        QTest::newRow("sent on leaving the page") << false;
        QTest::newRow("dropped for another repair") << true;
    }
    void heldRequest()
    {
        QFETCH(bool, moveAway);
        NtfFixture f(smtpSettings(QString(), QString(), QString(), QString(), 1));
        f.notifyOnReady(QStringLiteral("1"), QString(), QStringLiteral("[stsnm]"));
        Card card;
        // The page of other data is shown, so the notification is held rather than sent.
        card.otherDataPage = true;
        CardScope cardScope(&card);
        Opener opener;
        f.addStatus(5);
        QVERIFY(f.dm->PendingStsNtf.pending);
        // While it is held, no row exists and no link has been opened.
        QCOMPARE(f.rows(), 0);
        if (moveAway) {
            // Moving to another repair makes the held request belong to a repair that is no longer
            // current.
            const int other = f.newRepair();
            QVERIFY(other != f.repairKey);
        }
        // Flushing either sends the held request or drops it; either way nothing stays pending.
        f.dm->FlushStsNtf();
        QVERIFY(!f.dm->PendingStsNtf.pending);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Ntf").toInt(), moveAway ? 0 : 1);
        QCOMPARE(opener.links.size(), moveAway ? 0 : 1);
        f.dm->FlushStsNtf();  // nothing held any more
        // A second flush has nothing held, so the link count does not change.
        QCOMPARE(opener.links.size(), moveAway ? 0 : 1);
    }

    void otherRepairsKey()
    {
        NtfFixture f(smtpSettings(QString(), QString(), QString(), QString(), 1));
        Opener opener;
        // A key other than the current repair's writes nothing at all.
        f.dm->SendStsNtf(f.repairKey + 1, QString(), QString(), QStringLiteral("1"), QString(), QStringLiteral("x"));
        QCOMPARE(f.scalar("SELECT Count(*) FROM Ntf").toInt(), 0);
        // The current repair's key writes one row and opens one link in mode 1.
        f.dm->SendStsNtf(f.repairKey, QString(), QString(), QStringLiteral("1"), QString(), QStringLiteral("x"));
        QCOMPARE(f.rows(), 1);
        QCOMPARE(opener.links.size(), 1);
    }

    // The e-mail worker against a real server: the state it keeps for each outcome, and what the
    // server saw.
    void mailStates_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("mailFrom");  // a MAIL FROM reached the server
        QTest::addColumn<bool>("plainAuth");  // logging in without TLS allowed in the settings
        QTest::addColumn<QString>("port");
        // A listener on 587 without TLS, as the rows below use unless they choose another port.
        const QStringList plain{QStringLiteral("--listen"), QStringLiteral("587:plain")};
        const QString user = QStringLiteral("shop"), pwd = QStringLiteral("s3cret-пароль");
        const QString to = QStringLiteral("client@client.test"), from = QStringLiteral("from@shop.test");
        const QString port = QStringLiteral("587");
        QTest::newRow("sent") << plain << user << pwd << to << from << 2 << true << true << port;
        // A refused login ends in 11 before any MAIL FROM is sent.
        QTest::newRow("wrong password") << plain << user << QStringLiteral("wrong") << to << from << 11 << false << true << port;
        // The server refuses this sender address, which gives 12 after MAIL FROM.
        QTest::newRow("sender refused") << plain << user << pwd << to << QStringLiteral("refused@shop.test") << 12 << true << true
                                        << port;
        QTest::newRow("recipient refused") << plain << user << pwd << QStringLiteral("refused@client.test") << from << 13 << true
                                           << true << port;
        // The server refuses the message data for this recipient, which gives 14.
        QTest::newRow("message refused") << plain << user << pwd << QStringLiteral("nodata@client.test") << from << 14 << true
                                         << true << port;
        // With plainAuth off on a connection without TLS, the password is kept back, giving 22,
        // and no MAIL FROM is sent.
        QTest::newRow("password not sent without TLS") << plain << user << pwd << to << from << 22 << false << false << port;
        // With no user, no login is tried, and the relay takes the message.
        QTest::newRow("no SMTP user, a relay") << plain + QStringList{QStringLiteral("--no-auth")} << QString() << QString() << to
                                               << from << 2 << true << false << port;
        // A user is set but the server offers no login, which gives 19 before MAIL FROM.
        QTest::newRow("no login offered") << plain + QStringList{QStringLiteral("--no-auth")} << user << pwd << to << from << 19
                                          << false << true << port;
        // A relay without a login on another port: the program speaks TLS there, the relay does not.
        QTest::newRow("plain relay on 2525, no SMTP user")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("2525:plain"), QStringLiteral("--no-auth")} << QString()
            << QString() << to << from << 21 << false << false << QStringLiteral("2525");
        // Nothing is started on 2526, so the connection fails and the row gets 20.
        QTest::newRow("no server on the port")
            << plain << user << pwd << to << from << 20 << false << false << QStringLiteral("2526");
    }
    void mailStates()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, recipient);
        QFETCH(QString, sender);
        QFETCH(int, state);
        QFETCH(bool, mailFrom);
        QFETCH(bool, plainAuth);
        QFETCH(QString, port);
        // The server is started with this row's arguments, and clear drops what earlier rows
        // recorded.
        QVERIFY(m_server->start(serverArgs));
        m_server->clear();
        NtfFixture f(smtpSettings(QStringLiteral("localhost"), port, user, password, 0, false, plainAuth));
        // A branch name holding quotes and angle brackets, which must reach the From name
        // unchanged.
        f.exec("UPDATE SubDiv SET Nm = 'ООО \"Ремонт-Сервис\" <x>'");
        f.dm->tbSelf.Refresh();
        // The sender is set in the live settings after the fixture has read its own settings, so
        // the sender-refused row can change it.
        Cfg().edFromEml = sender;
        f.notifyOnReady(recipient, QStringLiteral("Ремонт [docn]: [stsnm]"),
                        QStringLiteral("Здравствуйте, [clntnm]!\n.\nВаш аппарат готов."));
        Card card;
        CardScope cardScope(&card);
        SetCurrentDateTimeForTests(at(3));
        f.addStatus(5);
        QCOMPARE(f.rows(), 1);
        // The worker runs apart from the test, so the state is polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.last("Sts").toInt(), state, 20000);
        QCOMPARE(f.last("StsDt").toDateTime(), at(3));
        // The lists show the outcome.
        QCOMPARE(f.dm->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), state);
        // A "mail" event is recorded exactly when MAIL FROM reached the server.
        QCOMPARE(m_server->events(QStringLiteral("mail")).isEmpty(), !mailFrom);
        QCOMPARE(m_server->messageFiles().size(), state == 2 ? 1 : 0);
        // No login is attempted when plain login is not allowed, when there is no user, or when
        // the server offered none (19).
        QCOMPARE(m_server->events(QStringLiteral("auth")).isEmpty(), !plainAuth || user.isEmpty() || state == 19);
        if (state != 2)
            return;
        const QJsonObject mail = m_decoder->decode(readFile(m_server->messageFiles().constFirst()));
        // The branch's name as typed, quotes and all.
        QCOMPARE(mail.value(QLatin1String("from_name")).toString(), QStringLiteral("ООО \"Ремонт-Сервис\" <x>"));
        QCOMPARE(mail.value(QLatin1String("from_addr")).toString(), QStringLiteral("from@shop.test"));
        QCOMPARE(mail.value(QLatin1String("x-mailer")).toString(), QStringLiteral("Velbrosket"));
        QCOMPARE(mail.value(QLatin1String("subject")).toString(), QStringLiteral("Ремонт 25-0001: Готово"));
        // The body keeps the lone dot line and ends with a newline added after the last line.
        QCOMPARE(mail.value(QLatin1String("body")).toString(), QStringLiteral("Здравствуйте, Иванов!\n.\nВаш аппарат готов.\n"));
    }

    // A failed notification sent again: an e-mail that failed for want of a server goes out by a
    // new worker once the server is set, the same row and text; a messenger link the desktop
    // refused is opened again. A row not failed (waiting, sending, sent) is not sent again.
    void sendAgain()
    {
        // A relay without login on 587, which takes the message once the server name is set.
        QVERIFY(m_server->start({QStringLiteral("--listen"), QStringLiteral("587:plain"), QStringLiteral("--no-auth")}));
        m_server->clear();
        // No server name at first, so the first send ends in 17.
        NtfFixture f(smtpSettings(QString(), QStringLiteral("587"), QString(), QString()));
        f.notifyOnReady(QStringLiteral("client@client.test"), QStringLiteral("Ремонт [docn]"), QStringLiteral("Готов."));
        Card card;
        CardScope cardScope(&card);
        // The all-repairs list is opened so that the check below sees it updated too.
        f.dm->qrNtfAll.Open();
        f.addStatus(5);
        QTRY_COMPARE(f.last("Sts").toInt(), 17);
        QTRY_COMPARE(TEmlSendThr::LiveCount(), 0);
        const int key = f.last("NtfID").toInt();
        QCOMPARE(f.dm->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 17);

        // The server name is set in the live settings, which the resend reads.
        Cfg().edSMTPSrv = QStringLiteral("localhost");
        SetCurrentDateTimeForTests(at(4));
        QVERIFY(f.dm->ResendNtf(key));
        // Taken back at once, so that a second click sends nothing more.
        QVERIFY(!f.dm->ResendNtf(key));
        QTRY_COMPARE_WITH_TIMEOUT(f.last("Sts").toInt(), 2, 20000);
        QTRY_COMPARE(TEmlSendThr::LiveCount(), 0);
        // The same row is reused; no new one is created.
        QCOMPARE(f.rows(), 1);
        QCOMPARE(f.last("StsDt").toDateTime(), at(4));
        QCOMPARE(m_server->messageFiles().size(), 1);
        const QJsonObject mail = m_decoder->decode(readFile(m_server->messageFiles().constFirst()));
        QCOMPARE(mail.value(QLatin1String("subject")).toString(), QStringLiteral("Ремонт 25-0001"));
        for (TDataSet* list : {static_cast<TDataSet*>(&f.dm->qrNtf), static_cast<TDataSet*>(&f.dm->qrNtfAll)})
            QCOMPARE(list->FieldByName(QStringLiteral("Sts")).AsInteger(), 2);
        // A sent row is not sent again, and the server still holds one message.
        QVERIFY(!f.dm->ResendNtf(key));
        QCOMPARE(m_server->messageFiles().size(), 1);

        // The messenger link refused, then taken.
        Cfg().rgNtfMode = 1;
        {
            // The refusing opener lives only inside this block, so it is cleared before the
            // accepting one is installed.
            Opener refuses(false);
            f.addStatus(5);
        }
        QCOMPARE(f.last("Sts").toInt(), 30);
        const int link = f.last("NtfID").toInt();
        Opener takes(true);
        SetCurrentDateTimeForTests(at(5));
        QVERIFY(f.dm->ResendNtf(link));
        QCOMPARE(takes.links.size(), 1);
        // The recipient becomes the link's path after the base.
        QCOMPARE(takes.links.first().path(), QStringLiteral("/client@client.test"));
        QCOMPARE(f.last("Sts").toInt(), 2);
        QCOMPARE(f.last("StsDt").toDateTime(), at(5));
        QCOMPARE(f.dm->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 2);
        // A row already sent opens no further link.
        QVERIFY(!f.dm->ResendNtf(link));
        QCOMPARE(takes.links.size(), 1);
        QCOMPARE(m_server->messageFiles().size(), 1);
    }

    // While the preview is open the worker leaves the lists alone; they are stale until then.
    void listsWhilePreviewOpen()
    {
        NtfFixture f(smtpSettings(QString(), QStringLiteral("587"), QString(), QString()));
        f.notifyOnReady(QStringLiteral("a@b.test"), QString(), QStringLiteral("x"));
        Card card;
        CardScope cardScope(&card);
        Preview preview;
        // The preview counts as open, so the worker does not refresh the lists.
        preview.shown = true;
        PreviewScope previewScope(&preview);
        f.dm->qrNtfAll.Open();
        f.addStatus(5);
        QTRY_COMPARE(f.last("Sts").toInt(), 17);
        QTRY_COMPARE(TEmlSendThr::LiveCount(), 0);
        // The row reached 17 in the table, but the lists still show the old values.
        QVERIFY(!f.dm->NtfListsFresh);
        QCOMPARE(f.dm->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 0);
        QCOMPARE(f.dm->qrNtfAll.RecordCount(), 0);
        preview.shown = false;
        // Once the preview is closed, a refresh brings both lists up to date.
        f.dm->RefreshNtfLists();
        QVERIFY(f.dm->NtfListsFresh);
        QCOMPARE(f.dm->qrNtf.FieldByName(QStringLiteral("Sts")).AsInteger(), 17);
        QCOMPARE(f.dm->qrNtfAll.RecordCount(), 1);
    }

    // A server that never answers: the worker gives up after its wait (20), and a worker still
    // waiting when the data module goes neither holds the module up nor touches it afterwards.
    void silentServer_data()
    {
        QTest::addColumn<bool>("moduleGoes");
        QTest::newRow("the wait ends") << false;
        QTest::newRow("the module goes meanwhile") << true;
    }
    void silentServer()
    {
        QFETCH(bool, moduleGoes);
        // Accepts connections but never answers, so the worker waits out its timeout.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // One second lets the wait end within the test. Ten minutes keeps the worker waiting while
        // the module is destroyed.
        TEmlSendThr::SendTimeoutMs = moduleGoes ? 600000 : 1000;
        auto f = std::make_unique<NtfFixture>(smtpSettings(QStringLiteral("127.0.0.1"), QString::number(silent.serverPort()),
                                                           QStringLiteral("u"), QStringLiteral("p")));
        f->notifyOnReady(QStringLiteral("a@b.test"), QString(), QStringLiteral("x"));
        Card card;
        CardScope cardScope(&card);
        f->addStatus(5);
        // State 1 is written when the worker starts, before it gets any answer.
        QTRY_COMPARE(f->last("Sts").toInt(), 1);
        if (!moduleGoes) {
            // After the one-second wait the row records 20.
            QTRY_COMPARE_WITH_TIMEOUT(f->last("Sts").toInt(), 20, 20000);
            return;
        }
        QCOMPARE(TEmlSendThr::LiveCount(), 1);
        // The module is destroyed while the worker still waits, and the global pointer is cleared
        // with it.
        f->dm.reset();  // the worker is still waiting for the server
        DM = nullptr;
        // The worker ends within 10 seconds despite its 600-second timeout, so it does not hold
        // the module up.
        QTRY_COMPARE_WITH_TIMEOUT(TEmlSendThr::LiveCount(), 0, 10000);
        // The module had gone: the row keeps the state written while it was there.
        db::Database database;
        // A fresh connection reads the table, since the module's own connection is gone.
        OpenProgramDatabase(database, AppDir);
        // Only the state written before the module went remains.
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT Sts FROM Ntf")).toInt(), 1);
    }
};

// Runs every private slot as a test, with the Qt event loop the workers and QTRY waits need.
QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
