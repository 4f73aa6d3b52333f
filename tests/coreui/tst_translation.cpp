// The interface language at start: the choice from the setting, the translated resource
// strings and windows, and the system status and warranty unit names written to the database.
#include "core/frm_dm_rs.h"
#include "core/gunit_rs.h"
#include "core/schema.h"
#include "core/translation.h"
#include "coreui/potranslator.h"
#include "platform/db/database.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// A text of the report pack (its default is English, its own catalogue translates it).
VLBRK_RESOURCESTRING(lr_const, rsTestPreview, "Preview")

namespace {
const QStringList RussianStatuses{"Принят",      "На согласовании", "Ожидание запчастей", "В ремонте", "Готово", "Выданные",
                                  "Без ремонта", "Заявка",          "Сделано на месте"};
const QStringList EnglishStatuses{"Accepted", "Agreement",      "Waiting for parts", "Under repair",        "Ready",
                                  "Issued",   "Without repair", "Request",           "Repaired on the spot"};
const QString UserStatus = QStringLiteral("Ждёт клиента");

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}
}  // namespace

class TestTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooseLanguage_data();
    void chooseLanguage();
    void englishRenamesSystemNames();
    void russianStartRenamesThemBack();
    void automaticFollowsDesktop_data();
    void automaticFollowsDesktop();
    void languageFileLackingAnEntryLeavesRussian();
    void damagedLanguageFileLeavesTextsUntranslated();
    void russianTranslatesTheReportPack();
    void qtTextsFollowTheLanguage_data();
    void qtTextsFollowTheLanguage();
    void windowsCreatedAfterwardsAreTranslated();
    void widgetTreeIsTranslated();
    void headerTabBarAndAccessibleTextsAreTranslated();
    void actionTextsChangedLaterAreTranslated();
    void windowTextFollowsTheInstalledTranslator();

private:
    QStringList statusNames();
    QString statusName(int id);
    QStringList unitNames();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::Database> m_db;
};

void TestTranslation::initTestCase() { InstallWindowTranslator(); }

void TestTranslation::init()
{
    // Each test gets its own temporary folder, so a language file written by one test is never
    // seen by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A new database as the program creates it: statuses 1 to 9 and units 1, 2 named in Russian.
    const QString path = m_dir->filePath("vlbrk.mdb");
    // The database is created and opened with the same key; init then checks that the starting
    // names match what the tests compare against later.
    CreateDatabase(path, "key");
    m_db = std::make_unique<db::Database>();
    m_db->open(path, "key");
    QCOMPARE(statusNames(), RussianStatuses);
    QCOMPARE(unitNames(), (QStringList{"дней", "мес."}));
    // The statement is reused for both rows and reset before each set of binds; :pID fills both
    // StsID and OrdN, so each user status sorts by its id.
    db::Statement insert(*m_db, "INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (:pID, :pNm, :pID, 0)");
    insert.reset();
    insert.bind("pID", 101);
    insert.bind("pNm", UserStatus);
    insert.execute();
    // Row 102 carries the same name as system status 1; the English test shows that it keeps that
    // name, so the renaming does not go by name alone.
    insert.reset();
    insert.bind("pID", 102);
    insert.bind("pNm", QStringLiteral("Принят"));  // a user status may repeat a system name
    insert.execute();
}

void TestTranslation::cleanup()
{
    // Removes the catalogue translator and the resource translations so the next test starts
    // untranslated; the database is released before its folder is deleted.
    TPoTranslator::uninstall();
    ResourceStrings::setTranslations({});
    m_db.reset();
    m_dir.reset();
}

// Reads only the system statuses (ids 1 to 9) in id order, so the user rows 101 and 102 never
// enter the lists compared with RussianStatuses or EnglishStatuses.
QStringList TestTranslation::statusNames()
{
    QStringList names;
    db::Statement select(*m_db, "SELECT StsNm FROM DvcSts WHERE StsID <= 9 ORDER BY StsID");
    while (select.step())
        names << select.text(0);
    return names;
}

QString TestTranslation::statusName(int id)
{
    return db::scalar(*m_db, "SELECT StsNm FROM DvcSts WHERE StsID = :pID", {{"pID", id}}).toString();
}

// Reads every warranty unit in id order; a new database has two, which init checks as the Russian
// pair.
QStringList TestTranslation::unitNames()
{
    QStringList names;
    db::Statement select(*m_db, "SELECT WrntUntNm FROM WrntUnt ORDER BY WrntUntID");
    while (select.step())
        names << select.text(0);
    return names;
}

// The row names tie the setting values together: 0 is automatic, 1 English, 2 Russian, 3 the
// language file. For example, setting 3 without a file falls back to the desktop, so a Russian
// desktop gives Russian and an English one gives English, while the unknown value 7 gives Russian
// even with a file present.
void TestTranslation::chooseLanguage_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QLocale::Language>("desktop");
    QTest::addColumn<LangSetting>("expected");
    QTest::newRow("automatic, Russian desktop") << 0 << false << QLocale::Russian << LangSetting::Russian;
    QTest::newRow("automatic, German desktop") << 0 << false << QLocale::German << LangSetting::English;
    QTest::newRow("English on a Russian desktop") << 1 << false << QLocale::Russian << LangSetting::English;
    QTest::newRow("Russian on an English desktop") << 2 << false << QLocale::English << LangSetting::Russian;
    QTest::newRow("file") << 3 << true << QLocale::Russian << LangSetting::File;
    QTest::newRow("file missing, Russian desktop") << 3 << false << QLocale::Russian << LangSetting::Russian;
    QTest::newRow("file missing, English desktop") << 3 << false << QLocale::English << LangSetting::English;
    QTest::newRow("unknown value") << 7 << true << QLocale::Russian << LangSetting::Russian;
}

void TestTranslation::chooseLanguage()
{
    QFETCH(int, setting);
    QFETCH(bool, fileExists);
    QFETCH(QLocale::Language, desktop);
    QFETCH(LangSetting, expected);
    // The file is left empty: in these rows only its presence in the folder decides the choice.
    if (fileExists)
        writeFile(m_dir->filePath(LanguageFileName), "");
    // The folder path is passed, not the file path; the test writes LanguageFileName into that
    // same folder.
    QCOMPARE(ChooseLanguage(setting, m_dir->path(), desktop), expected);
}

// An English start (setting 1), even on a Russian desktop, renames statuses 1 to 9 and both units,
// and translates resource strings from two units. It also installs the catalogue translator, yet
// leaves the user statuses 101 and 102 as they were.
void TestTranslation::englishRenamesSystemNames()
{
    const AppliedLanguage applied = ApplyLanguage(1, m_dir->path(), *m_db, QLocale::Russian);
    QCOMPARE(applied.language, LangSetting::English);
    QVERIFY(applied.catalogueInstalled);
    QVERIFY(!applied.catalogueDamaged);
    QCOMPARE(statusNames(), EnglishStatuses);
    QCOMPARE(unitNames(), (QStringList{"days", "months"}));
    QCOMPARE(statusName(101), UserStatus);
    QCOMPARE(statusName(102), QStringLiteral("Принят"));
    QCOMPARE(frm_dm::rs001.text(), QStringLiteral("Accepted"));
    QCOMPARE(gunit::rs005.text(), QStringLiteral("Initialize..."));
    QVERIFY(TPoTranslator::current());
}

// Once an English start has renamed the stored names, a Russian start (setting 2) on an English
// desktop writes the Russian names back. It installs no catalogue, so TPoTranslator::current() is
// empty and rs005 gives its untranslated text again.
void TestTranslation::russianStartRenamesThemBack()
{
    ApplyLanguage(1, m_dir->path(), *m_db, QLocale::Russian);
    QCOMPARE(statusNames(), EnglishStatuses);

    const AppliedLanguage applied = ApplyLanguage(2, m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(applied.language, LangSetting::Russian);
    QVERIFY(!applied.catalogueInstalled);
    QCOMPARE(statusNames(), RussianStatuses);
    QCOMPARE(unitNames(), (QStringList{"дней", "мес."}));
    QCOMPARE(statusName(101), UserStatus);
    QCOMPARE(gunit::rs005.text(), QStringLiteral("Initialization..."));
    QVERIFY(!TPoTranslator::current());
}

void TestTranslation::automaticFollowsDesktop_data()
{
    QTest::addColumn<QLocale::Language>("desktop");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Russian desktop") << QLocale::Russian << RussianStatuses;
    QTest::newRow("English desktop") << QLocale::English << EnglishStatuses;
}

// Automatic (setting 0) follows the desktop. Status 1 is first set to its English name, so the
// Russian row shows that the start rewrites stored names and does not merely keep them.
void TestTranslation::automaticFollowsDesktop()
{
    QFETCH(QLocale::Language, desktop);
    QFETCH(QStringList, expected);
    // Stored names of an earlier English run regain Russian on a Russian desktop.
    m_db->exec("UPDATE DvcSts SET StsNm = 'Accepted' WHERE StsID = 1");
    const AppliedLanguage applied = ApplyLanguage(0, m_dir->path(), *m_db, desktop);
    // A catalogue is installed exactly when the desktop is not Russian.
    QCOMPARE(applied.catalogueInstalled, desktop != QLocale::Russian);
    QCOMPARE(statusNames(), expected);
}

// The file (setting 3) holds entries for frm_dm.rs001 and gunit.rs006 only. Status 1 therefore
// becomes "Received" and rs006 "Connexion...", while status 2, both units and rs005 keep their
// untranslated texts.
void TestTranslation::languageFileLackingAnEntryLeavesRussian()
{
    writeFile(m_dir->filePath(LanguageFileName),
              "#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Received\"\n\n"
              "#: gunit.rs006\nmsgid \"Connecting to database...\"\nmsgstr \"Connexion...\"\n");
    const AppliedLanguage applied = ApplyLanguage(3, m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(applied.language, LangSetting::File);
    QVERIFY(applied.catalogueInstalled);
    QCOMPARE(statusName(1), QStringLiteral("Received"));
    QCOMPARE(statusName(2), QStringLiteral("На согласовании"));
    QCOMPARE(unitNames(), (QStringList{"дней", "мес."}));
    QCOMPARE(gunit::rs006.text(), QStringLiteral("Connexion..."));
    QCOMPARE(gunit::rs005.text(), QStringLiteral("Initialization..."));
}

void TestTranslation::damagedLanguageFileLeavesTextsUntranslated()
{
    // The English start comes first, so the checks below show that a damaged file removes the
    // earlier translator and restores the Russian names.
    ApplyLanguage(1, m_dir->path(), *m_db, QLocale::English);  // an earlier English start
    // In the second entry the msgid has no closing quote, so the catalogue cannot be read.
    writeFile(m_dir->filePath(LanguageFileName), "#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Received\"\n\n"
                                                 "#: frm_dm.rs002\nmsgid \"На согласовании\nmsgstr \"Agreed\"\n");
    // Catching everything turns a thrown exception into a named test failure instead of an aborted
    // run.
    AppliedLanguage applied;
    try {
        applied = ApplyLanguage(3, m_dir->path(), *m_db, QLocale::English);
    } catch (...) {
        QFAIL("a damaged catalogue must not stop the start");
    }
    QCOMPARE(applied.language, LangSetting::File);
    QVERIFY(applied.catalogueDamaged);
    QVERIFY(!applied.catalogueInstalled);
    QVERIFY(!applied.catalogueError.isEmpty());
    QVERIFY(!TPoTranslator::current());
    QCOMPARE(statusNames(), RussianStatuses);
    QCOMPARE(frm_dm::rs001.text(), QStringLiteral("Принят"));
}

// The Russian catalogue of the report pack is a resource. A Russian start translates its "Preview"
// to "Просмотр", and a following English start returns it to the default.
void TestTranslation::russianTranslatesTheReportPack()
{
    QVERIFY(QFile::exists(ReportPackRussianCatalogueResource));
    ApplyLanguage(2, m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(lr_const::rsTestPreview.text(), QStringLiteral("Просмотр"));
    // The English catalogue does not translate the report pack: its defaults are English.
    ApplyLanguage(1, m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(lr_const::rsTestPreview.text(), QStringLiteral("Preview"));
}

// Qt's own texts (a message box's buttons) speak the interface language: Russian, English,
// or the language a catalogue file names in its header.
void TestTranslation::qtTextsFollowTheLanguage_data()
{
    // The file column is empty for settings 1 and 2, so no language file is written for them. The
    // German row has a header entry (empty msgid) whose "Language: de" line selects German
    // buttons, while the row without such a line keeps the English buttons.
    QTest::addColumn<int>("setting");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("Russian") << 2 << QByteArray() << QStringLiteral("&Да") << QStringLiteral("&Нет");
    QTest::newRow("English") << 1 << QByteArray() << QStringLiteral("&Yes") << QStringLiteral("&No");
    QTest::newRow("file naming German")
        << 3
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\nLanguage: de\\n\"\n\n"
                      "#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Angenommen\"\n")
        << QStringLiteral("&Ja") << QStringLiteral("&Nein");
    QTest::newRow("file naming none") << 3 << QByteArray("#: frm_dm.rs001\nmsgid \"Принят\"\nmsgstr \"Taken\"\n")
                                      << QStringLiteral("&Yes") << QStringLiteral("&No");
}

void TestTranslation::qtTextsFollowTheLanguage()
{
    QFETCH(int, setting);
    QFETCH(QByteArray, file);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    if (!file.isEmpty())
        writeFile(m_dir->filePath(LanguageFileName), file);
    // A Russian start runs first, so the English and "file naming none" rows show that the Russian
    // Qt catalogue is removed again.
    ApplyLanguage(2, m_dir->path(), *m_db, QLocale::English);  // an earlier Russian start
    const AppliedLanguage applied = ApplyLanguage(setting, m_dir->path(), *m_db, QLocale::English);
    // A Qt catalogue counts as installed exactly when the expected button text is not the English
    // "&Yes".
    QCOMPARE(applied.qtCatalogueInstalled, yes != QLatin1String("&Yes"));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    QCOMPARE(box.button(QMessageBox::No)->text(), no);
    // cleanup does not call ResetInterfaceLanguage, so this test calls it itself after its checks.
    ResetInterfaceLanguage();
}

void TestTranslation::windowsCreatedAfterwardsAreTranslated()
{
    // The entries carry "#:" references, yet the widgets below have no object names. The button
    // tool tip "Окно" still becomes "Window" through the tfrmtest.caption entry, so the match is
    // by text.
    writeFile(m_dir->filePath(LanguageFileName),
              "#: tfrmtest.btclose.caption\nmsgid \"Закрыть\"\nmsgstr \"Close\"\n\n"
              "#: tfrmtest.caption\nmsgid \"Окно\"\nmsgstr \"Window\"\n\n"
              "#: tfrmtest.gb.caption\nmsgid \"Клиент\"\nmsgstr \"Client\"\n\n"
              "#: tfrmtest.ts.caption\nmsgid \"Склад\"\nmsgstr \"Warehouse\"\n\n"
              "#: tfrmtest.acsave.hint\nmsgid \"Сохранить запись\"\nmsgstr \"Save the record\"\n\n"
              "#: tfrmtest.acsave.caption\nmsgid \"&Сохранить\"\nmsgstr \"&Save\"\n");

    // This window is shown before the language is applied; the last check shows that its button
    // keeps the Russian text.
    QWidget before;
    auto* beforeButton = new QPushButton(QStringLiteral("Закрыть"), &before);
    before.show();

    ApplyLanguage(3, m_dir->path(), *m_db, QLocale::English);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Окно"));
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Закрыть"), &window);
    button->setToolTip(QStringLiteral("Окно"));
    // A text with no catalogue entry stays as written.
    auto* untranslated = new QLabel(QStringLiteral("Без перевода"), &window);
    auto* group = new QGroupBox(QStringLiteral("Клиент"), &window);
    // The line edit holds a msgid text, but it is data and must stay untranslated.
    auto* data = new QLineEdit(QStringLiteral("Закрыть"), &window);
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("Склад"));
    auto* save = new QAction(QStringLiteral("&Сохранить"), &window);
    save->setToolTip(QStringLiteral("Сохранить запись"));
    window.addAction(save);
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(untranslated), static_cast<QWidget*>(group),
                       static_cast<QWidget*>(data), static_cast<QWidget*>(tabs)})
        layout->addWidget(w);
    // The checks follow show() directly, so the texts are already translated once show() returns.
    window.show();

    QCOMPARE(window.windowTitle(), QStringLiteral("Window"));
    QCOMPARE(button->text(), QStringLiteral("Close"));
    QCOMPARE(button->toolTip(), QStringLiteral("Window"));
    QCOMPARE(untranslated->text(), QStringLiteral("Без перевода"));
    QCOMPARE(group->title(), QStringLiteral("Client"));
    QCOMPARE(data->text(), QStringLiteral("Закрыть"));  // data is never translated
    QCOMPARE(tabs->tabText(0), QStringLiteral("Warehouse"));
    QCOMPARE(save->text(), QStringLiteral("&Save"));
    QCOMPARE(save->toolTip(), QStringLiteral("Save the record"));

    // A widget added to a window already shown is translated when it is shown.
    auto* late = new QPushButton(QStringLiteral("Закрыть"), &window);
    layout->addWidget(late);
    // Showing the late button is what translates it.
    late->show();
    QCOMPARE(late->text(), QStringLiteral("Close"));
    // An action added later to a shown window too.
    auto* later = new QAction(QStringLiteral("&Сохранить"), &window);
    window.addAction(later);
    QCOMPARE(later->text(), QStringLiteral("&Save"));

    // A window shown before the language was applied keeps its texts.
    QCOMPARE(beforeButton->text(), QStringLiteral("Закрыть"));
}

// Calls TranslateWidgetTree directly with a catalogue whose entries have no references. It reaches
// a label in a nested widget and a menu title, but skips a widget marked with DataTextProperty.
void TestTranslation::widgetTreeIsTranslated()
{
    const PoCatalog catalogue = PoCatalog::fromData("msgid \"Закрыть\"\nmsgstr \"Close\"\n\n"
                                                    "msgid \"Файл\"\nmsgstr \"File\"\n");
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Закрыть"), &window);
    auto* nested = new QWidget(&window);
    auto* label = new QLabel(QStringLiteral("Закрыть"), nested);
    auto* menu = new QMenu(QStringLiteral("Файл"), &window);
    // A status named like a caption is data: it keeps its name.
    auto* status = new QPushButton(QStringLiteral("Закрыть"), &window);
    // This mark makes the tree walk leave the button's text alone, although it matches a msgid.
    status->setProperty(DataTextProperty, true);
    window.show();
    TranslateWidgetTree(&window, catalogue);
    QCOMPARE(button->text(), QStringLiteral("Close"));
    QCOMPARE(label->text(), QStringLiteral("Close"));
    QCOMPARE(menu->title(), QStringLiteral("File"));
    QCOMPARE(status->text(), QStringLiteral("Закрыть"));
}

namespace {
// Builds a translator that owns a catalogue parsed from the given po text, ready for
// TPoTranslator::install.
std::unique_ptr<TPoTranslator> translatorOf(const QByteArray& po)
{
    return std::make_unique<TPoTranslator>(std::make_unique<PoCatalog>(PoCatalog::fromData(po)));
}
}  // namespace

// With a translator installed, showing the window translates several kinds of text: the view's
// header texts (display and tool-tip roles), the tabs and tab tool tips of a bare tab bar, and an
// accessible name. Column 1 has no entry and column 2 ("N") has none either, so both stay.
void TestTranslation::headerTabBarAndAccessibleTextsAreTranslated()
{
    TPoTranslator::install(translatorOf("msgid \"Дата\"\nmsgstr \"Date\"\n\n"
                                        "msgid \"Дата приёма\"\nmsgstr \"Date taken in\"\n\n"
                                        "msgid \"Склад\"\nmsgstr \"Storage\"\n\n"
                                        "msgid \"Итого\"\nmsgstr \"Total\"\n"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Column titles kept by the model.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Без перевода"), QStringLiteral("N")});
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Дата приёма"), Qt::ToolTipRole);
    auto* table = new QTableView(&window);
    table->setModel(&model);
    // A tab bar that belongs to no tab widget.
    auto* bar = new QTabBar(&window);
    bar->addTab(QStringLiteral("Склад"));
    bar->setTabToolTip(0, QStringLiteral("Склад"));
    auto* total = new QLabel(QStringLiteral("100"), &window);  // data: left alone
    total->setAccessibleName(QStringLiteral("Итого"));
    layout->addWidget(table);
    layout->addWidget(bar);
    layout->addWidget(total);
    window.show();

    // The model itself now returns the translated header, so the translation is written into the
    // model and not only drawn by the view.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Date taken in"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Без перевода"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("N"));
    QCOMPARE(bar->tabText(0), QStringLiteral("Storage"));
    QCOMPARE(bar->tabToolTip(0), QStringLiteral("Storage"));
    QCOMPARE(total->accessibleName(), QStringLiteral("Total"));
    QCOMPARE(total->text(), QStringLiteral("100"));
}

// An action's text set after the window is on screen is translated at that moment, and a text with
// no entry is kept as given.
void TestTranslation::actionTextsChangedLaterAreTranslated()
{
    TPoTranslator::install(translatorOf("msgid \"Найти\"\nmsgstr \"Find\"\n\n"
                                        "msgid \"Сбросить\"\nmsgstr \"Reset\"\n"));
    QWidget window;
    auto* find = new QAction(QStringLiteral("Найти"), &window);
    window.addAction(find);
    auto* menu = new QMenu(&window);
    // The same action is also placed in a menu, so it belongs to more than one widget.
    menu->addAction(find);
    window.show();
    QCOMPARE(find->text(), QStringLiteral("Find"));

    // The window is on screen: the new text is translated when it is given.
    find->setText(QStringLiteral("Сбросить"));
    QCOMPARE(find->text(), QStringLiteral("Reset"));
    find->setText(QStringLiteral("Без перевода"));
    QCOMPARE(find->text(), QStringLiteral("Без перевода"));
}

// WindowText returns its input when no translator is installed, when the text has no entry, or
// when the text is empty. Installing a second translator replaces the first, and uninstall brings
// back the untranslated text.
void TestTranslation::windowTextFollowsTheInstalledTranslator()
{
    QCOMPARE(WindowText(QStringLiteral("Найти")), QStringLiteral("Найти"));
    TPoTranslator::install(translatorOf("msgid \"Найти\"\nmsgstr \"Find\"\n"));
    QCOMPARE(WindowText(QStringLiteral("Найти")), QStringLiteral("Find"));
    QCOMPARE(WindowText(QStringLiteral("Без перевода")), QStringLiteral("Без перевода"));
    QCOMPARE(WindowText(QString()), QString());
    // Replaced, the new catalogue serves; removed, texts stay as written.
    TPoTranslator::install(translatorOf("msgid \"Найти\"\nmsgstr \"Search\"\n"));
    QCOMPARE(WindowText(QStringLiteral("Найти")), QStringLiteral("Search"));
    TPoTranslator::uninstall();
    QCOMPARE(WindowText(QStringLiteral("Найти")), QStringLiteral("Найти"));

    // The start's own path: an English session serves the embedded catalogue.
    ApplyLanguage(int(LangSetting::English), m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(WindowText(QStringLiteral("Подробно")), QStringLiteral("Details"));
    ApplyLanguage(int(LangSetting::Russian), m_dir->path(), *m_db, QLocale::English);
    QCOMPARE(WindowText(QStringLiteral("Подробно")), QStringLiteral("Подробно"));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
