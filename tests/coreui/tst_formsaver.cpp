// The layout saver over real widgets: the keys it writes, the screen it was stored on, a grid's
// columns by field name (order, width, visibility; gone and new columns), a maximised window,
// values that are no numbers, a window stored off every screen, and the class entries.
#include "controls/wudlodbgrid.h"
#include "core/formsaver.h"
#include "coreui/widgetlayout.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/table.h"
#include "platform/db/database.h"
#include "platform/ini/inifile.h"
#include "widgetwait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Every test reads and writes the INI section "Book".
const QString Section = QStringLiteral("Book");

// The entries most tests pass: the default ones for forms and columns, and a grid entry with no
// properties, so a grid writes only its columns' keys and none of its own.
TClassPropIniInfos defaultInfos()
{
    return {DefaultClassPropIniInfo(QStringLiteral("TForm")), DefaultClassPropIniInfo(QStringLiteral("TColumn")),
            MakeClassPropIniInfo(QStringLiteral("TCustomDbGrid"), {})};
}
}  // namespace

class TestFormSaver : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<TTable> m_table;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<IniFile> m_ini;

    QWidget m_window;  // grids are children of a window, as on a form

    // A grid on a real table with the columns named, in that order.
    std::unique_ptr<TwudloDBGrid> grid(const QStringList& fields)
    {
        // Each grid gets m_window as parent and m_source as data source. Each column gets the
        // field name as its title too, and width 50, the width the restore rows expect when no
        // stored width applies.
        auto g = std::make_unique<TwudloDBGrid>(&m_window);
        g->SetDataSource(m_source.get());
        for (const QString& f : fields)
            g->Columns().Add(f, f, 50);
        return g;
    }
    static QString order(const TwudloDBGrid& g)
    {
        QStringList names;
        for (int i = 0; i < g.Columns().Count(); ++i)
            names << (g.Columns()[i].FieldName().isEmpty() ? QStringLiteral("*") : g.Columns()[i].FieldName());
        return names.join(QLatin1Char(','));
    }
    static int width(TwudloDBGrid& g, const QString& field) { return g.Columns().ColumnByFieldName(field)->Width(); }
    static bool visible(TwudloDBGrid& g, const QString& field) { return g.Columns().ColumnByFieldName(field)->Visible(); }
    // Builds the prefix's screen keys from LayoutScreenSize, so a layout written with them counts
    // as stored on the current screen.
    QString screenKeys(const QString& prefix) const
    {
        const QSize s = LayoutScreenSize();
        return QStringLiteral("%1-ScrX=%2\n%1-ScrY=%3\n").arg(prefix).arg(s.width()).arg(s.height());
    }

private slots:
    // Registers the widget classes with the layout code once, before every test.
    void initTestCase() { InstallWidgetLayoutClasses(); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<db::Database>();
        // Each test gets a fresh database and INI file in a new temporary directory, so stored
        // keys never carry over between tests.
        m_db->create(m_dir->filePath(QStringLiteral("vlbrk.mdb")), "k");
        m_db->exec(QStringLiteral("CREATE TABLE Itm (ItmID INTEGER PRIMARY KEY AUTOINCREMENT, A TEXT, B TEXT, C TEXT, D TEXT)"));
        m_db->exec(QStringLiteral("INSERT INTO Itm (A, B, C, D) VALUES ('a', 'b', 'c', 'd')"));
        m_table = std::make_unique<TTable>(m_db.get(), QStringLiteral("Itm"));
        m_table->Open();
        m_source = std::make_unique<TDataSource>(m_table.get());
        m_ini = std::make_unique<IniFile>(m_dir->filePath(QStringLiteral("Velbrosket.ini")));
        // Each test starts and ends with the test screen size set to an empty QSize, so a size set
        // by one test does not reach the next.
        SetLayoutScreenSizeForTests(QSize());
    }
    void cleanup()
    {
        SetLayoutScreenSizeForTests(QSize());
        // Objects are released in reverse order of creation: the INI, the source over the table,
        // the table over the database, and last the directory that holds their files.
        m_ini.reset();
        m_source.reset();
        m_table.reset();
        m_db.reset();
        m_dir.reset();
    }

    void savedKeysAndTheirFile()
    {
        auto g = grid({"A", "B", "C"});
        // Worked: Move(2, 0) takes C from index 2 to the front, giving C, A, B, so C is stored
        // with idx 0 and A with idx 1.
        g->Columns().Move(2, 0);  // C, A, B
        g->Columns().ColumnByFieldName(QStringLiteral("B"))->SetVisible(false);
        g->Columns().ColumnByFieldName(QStringLiteral("A"))->SetWidth(77);
        SaveLayout(g.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));

        const QSize screen = LayoutScreenSize();
        // The screen keys are written once, under the prefix alone.
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-ScrX")), QString::number(screen.width()));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-ScrY")), QString::number(screen.height()));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-dbgcol-C-idx")), QStringLiteral("0"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-dbgcol-A-idx")), QStringLiteral("1"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-dbgcol-A-wdth")), QStringLiteral("77"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-dbgcol-B-vsbl")), QStringLiteral("False"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("dbg-dbgcol-A-vsbl")), QStringLiteral("True"));
        // Grids have no properties of their own here: no size of the grid, no screen keys per column.
        QVERIFY(!m_ini->valueExists(Section, QStringLiteral("dbg-SzX")));
        QVERIFY(!m_ini->valueExists(Section, QStringLiteral("dbg-dbgcol-A-ScrX")));
        // Saving writes the file.
        IniFile reread(m_dir->filePath(QStringLiteral("Velbrosket.ini")));
        QCOMPARE(reread.readString(Section, QStringLiteral("dbg-dbgcol-A-wdth")), QStringLiteral("77"));
    }

    void columnsComeBack_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("stored");  // without the screen keys
        QTest::addColumn<bool>("withScreen");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("widthOfA");
        QTest::addColumn<bool>("bVisible");

        // The stored order is C, A, B, with width 90 for A and B hidden; every row that expects
        // all three applied reuses it.
        const QString cab = QStringLiteral("dbg-dbgcol-C-idx=0\ndbg-dbgcol-A-idx=1\ndbg-dbgcol-B-idx=2\n"
                                           "dbg-dbgcol-A-wdth=90\ndbg-dbgcol-B-vsbl=False\n");
        QTest::newRow("order, width, hidden") << QStringList{"A", "B", "C"} << cab << true << "C,A,B" << 90 << false;
        // Without screen keys the stored layout is still applied; only keys from a different
        // screen keep it out.
        QTest::newRow("no screen keys: applied") << QStringList{"A", "B", "C"} << cab << false << "C,A,B" << 90 << false;
        // X is no column of this grid, so its index and width are skipped; the others still sort
        // by their indexes 1, 2 and 3 into C, A, B, and A keeps 50 because it has no stored width.
        QTest::newRow("a gone field is ignored")
            << QStringList{"A", "B", "C"}
            << "dbg-dbgcol-X-idx=0\ndbg-dbgcol-C-idx=1\ndbg-dbgcol-A-idx=2\ndbg-dbgcol-B-idx=3\ndbg-dbgcol-X-wdth=5\n"
            << true << "C,A,B" << 50 << true;
        // D has no stored index and keeps its place at index 1; the stored columns fill the other
        // places in stored order, giving C, D, A, B.
        QTest::newRow("a new column keeps its place")
            << QStringList{"A", "D", "B", "C"} << cab << true << "C,D,A,B" << 90 << false;
        // The column without a field stays first, and the named columns follow in stored order.
        QTest::newRow("a column without a field keeps its place")
            << QStringList{"", "A", "B", "C"} << cab << true << "*,C,A,B" << 90 << false;
        // C's index "abc" is dropped, so B (0) and A (1) are placed first and C comes after them,
        // giving B, A, C; the width "abc" and visibility "maybe" are skipped as well, leaving 50
        // and visible.
        QTest::newRow("text that is no number is ignored")
            << QStringList{"A", "B", "C"}
            << "dbg-dbgcol-C-idx=abc\ndbg-dbgcol-A-idx=1\ndbg-dbgcol-B-idx=0\ndbg-dbgcol-A-wdth=abc\ndbg-dbgcol-B-vsbl=maybe\n"
            << true << "B,A,C" << 50 << true;
        // A stored width of 0 leaves the column at its 50.
        QTest::newRow("a width of 0 is ignored") << QStringList{"A", "B", "C"} << "dbg-dbgcol-A-wdth=0\n"
                                                 << true << "A,B,C" << 50 << true;
    }
    void columnsComeBack()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, stored);
        QFETCH(bool, withScreen);
        // The INI text is replaced whole. When screen keys are added they match the current
        // screen, so only the row's stored keys decide the result.
        m_ini->setText(QStringLiteral("[Book]\n") + (withScreen ? screenKeys(QStringLiteral("dbg")) : QString()) + stored);
        auto g = grid(columns);
        RestoreLayout(g.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));
        QTEST(order(*g), "order");
        QTEST(width(*g, QStringLiteral("A")), "widthOfA");
        QTEST(visible(*g, QStringLiteral("B")), "bVisible");
    }

    void gridOptionsLimitWhatComesBack()
    {
        m_ini->setText(
            QStringLiteral("[Book]\ndbg-dbgcol-C-idx=0\ndbg-dbgcol-A-idx=1\ndbg-dbgcol-B-idx=2\ndbg-dbgcol-A-wdth=90\n"));
        auto fixed = grid({"A", "B", "C"});
        // With column move and resize taken out of the grid's options, neither the stored order
        // nor the stored width is applied.
        fixed->SetOptions(fixed->Options() & ~TDBGridOptions(dgColumnMove | dgColumnResize));
        RestoreLayout(fixed.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));
        QCOMPARE(order(*fixed), QStringLiteral("A,B,C"));
        QCOMPARE(width(*fixed, QStringLiteral("A")), 50);
    }

    // Stored on one screen, nothing comes back on another; on the first again, all of it.
    void onlyOnTheScreenItWasStoredOn()
    {
        // A set test screen size stands for the screen. Saved at 1920×1080, the layout is not
        // applied at 1366×768, so the order stays A, B, C. Back at 1920×1080 the same grid takes
        // C, A, B.
        SetLayoutScreenSizeForTests(QSize(1920, 1080));
        auto g = grid({"A", "B", "C"});
        g->Columns().Move(2, 0);
        SaveLayout(g.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));

        SetLayoutScreenSizeForTests(QSize(1366, 768));
        auto other = grid({"A", "B", "C"});
        RestoreLayout(other.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));
        QCOMPARE(order(*other), QStringLiteral("A,B,C"));

        SetLayoutScreenSizeForTests(QSize(1920, 1080));
        RestoreLayout(other.get(), m_ini.get(), Section, defaultInfos(), QStringLiteral("dbg"));
        QCOMPARE(order(*other), QStringLiteral("C,A,B"));
    }

    // Stored maximised: made normal, given the stored bounds, then maximised over them.
    void maximisedWindowComesBackOverItsNormalBounds()
    {
        QWidget window;
        window.setGeometry(100, 120, 640, 480);
        QVERIFY(ShowAndWait(&window));
        const QPoint frame = window.frameGeometry().topLeft();  // a window is placed by its frame
        window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(window.isMaximized());
        // Saved while maximised: the keys hold the frame's top-left and the normal size, and
        // WndState is "2".
        SaveLayout(&window, m_ini.get(), Section, defaultInfos(), QStringLiteral("frm"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("frm-PsX")), QString::number(frame.x()));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("frm-PsY")), QString::number(frame.y()));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("frm-SzX")), QStringLiteral("640"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("frm-WndState")), QStringLiteral("2"));

        // Restored once shown, as the windows do (its frame known then).
        QWidget next;
        next.setGeometry(10, 10, 300, 200);
        QVERIFY(ShowAndWait(&next));
        // The position is stored from the frame, yet normalGeometry comes back at 100,120 with
        // size 640×480, the client rectangle the first window was given.
        RestoreLayout(&next, m_ini.get(), Section, defaultInfos(), QStringLiteral("frm"));
        QTRY_VERIFY(next.windowState() & Qt::WindowMaximized);
        QCOMPARE(next.normalGeometry(), QRect(100, 120, 640, 480));
    }

    void windowValuesThatAreNoNumbersAreIgnored()
    {
        m_ini->setText(QStringLiteral("[Book]\n") + screenKeys(QStringLiteral("frm")) +
                       QStringLiteral("frm-PsX=30\nfrm-PsY=40\nfrm-SzX=abc\nfrm-SzY=350\nfrm-WndState=x\n"));
        QWidget window;
        window.setGeometry(10, 10, 300, 200);
        RestoreLayout(&window, m_ini.get(), Section, defaultInfos(), QStringLiteral("frm"));
        // SzX "abc" keeps the width at 300 while the numbers are taken: position 30,40 and height
        // 350; the state "x" leaves the window normal.
        QCOMPARE(window.geometry(), QRect(30, 40, 300, 350));
        QVERIFY(!window.isMaximized());
    }

    // A place on a screen that is no more: the window moves onto a screen.
    void windowOffEveryScreenMovesOntoOne()
    {
        m_ini->setText(QStringLiteral("[Book]\n") + screenKeys(QStringLiteral("frm")) +
                       QStringLiteral("frm-PsX=-5000\nfrm-PsY=9000\nfrm-SzX=400\nfrm-SzY=300\n"));
        QWidget window;
        // No geometry is set first: the size comes from the keys, and the window is moved until it
        // lies on a screen.
        RestoreLayout(&window, m_ini.get(), Section, defaultInfos(), QStringLiteral("frm"));
        QCOMPARE(window.size(), QSize(400, 300));
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().contains(window.geometry());
        QVERIFY(onScreen);
    }

    // A tree and a panel keep their width only; a splitter gives the width to its child.
    void treeAndPanelWidthsThroughTheirSplitter()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* splitter = new QSplitter(&window);
        auto* tree = new QTreeWidget(splitter);
        auto* middle = new QLabel(QStringLiteral("grid"), splitter);
        auto* panel = new QWidget(splitter);
        splitter->addWidget(tree);
        splitter->addWidget(middle);
        splitter->addWidget(panel);
        layout->addWidget(splitter);
        window.resize(900, 400);
        QVERIFY(ShowAndWait(&window));
        splitter->setSizes({150, 600, 150});
        // A single entry mapping Width to SzX with no call-backs, used for both the tree and the
        // panel class.
        const TPropIniInfos widthOnly{{QStringLiteral("Width"), QStringLiteral("SzX"), {}, {}}};
        const TClassPropIniInfos infos{MakeClassPropIniInfo(QStringLiteral("TTreeView"), widthOnly),
                                       MakeClassPropIniInfo(QStringLiteral("TPanel"), widthOnly)};
        SaveLayout(tree, m_ini.get(), Section, infos, QStringLiteral("tree"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("tree-SzX")), QString::number(tree->width()));
        // Only Width is listed, so no position key is written.
        QVERIFY(!m_ini->valueExists(Section, QStringLiteral("tree-PsX")));

        m_ini->writeString(Section, QStringLiteral("tree-SzX"), QStringLiteral("260"));
        m_ini->writeString(Section, QStringLiteral("foto-SzX"), QStringLiteral("210"));
        // The "foto" keys get screen keys of the current screen so its stored width is applied;
        // the tree's screen keys come from the save above.
        m_ini->writeString(Section, QStringLiteral("foto-ScrX"), QString::number(LayoutScreenSize().width()));
        m_ini->writeString(Section, QStringLiteral("foto-ScrY"), QString::number(LayoutScreenSize().height()));
        RestoreLayout(tree, m_ini.get(), Section, infos, QStringLiteral("tree"));
        RestoreLayout(panel, m_ini.get(), Section, infos, QStringLiteral("foto"));
        // Inside a splitter, the restored width becomes that child's splitter size: 260 for the
        // first child and 210 for the third.
        QCOMPARE(splitter->sizes().at(0), 260);
        QCOMPARE(splitter->sizes().at(2), 210);
    }

    void classEntries()
    {
        // Lists an entry's properties as "Name>key" pairs, so each class's mapping can be compared
        // as one string.
        auto props = [](const TClassPropIniInfo& info) {
            QStringList list;
            for (const TPropIniInfo& p : info.Props)
                list << p.PropName + QLatin1Char('>') + p.IniKey;
            return list.join(QLatin1Char(' '));
        };
        QCOMPARE(props(DefaultClassPropIniInfo(QStringLiteral("TForm"))),
                 QStringLiteral("Left>PsX Top>PsY Width>SzX Height>SzY WindowState>WndState"));
        QCOMPARE(props(DefaultClassPropIniInfo(QStringLiteral("TColumn"))), QStringLiteral("Index>idx Width>wdth Visible>vsbl"));
        QCOMPARE(props(DefaultClassPropIniInfo(QStringLiteral("TPanel"))),
                 QStringLiteral("Left>PsX Top>PsY Width>SzX Height>SzY"));
        // A class with no default entry still gets one, carrying its name and no properties.
        QVERIFY(DefaultClassPropIniInfo(QStringLiteral("TMemo")).Props.isEmpty());
        QCOMPARE(DefaultClassPropIniInfo(QStringLiteral("TMemo")).ClassName, QStringLiteral("TMemo"));
    }

    // A class nobody registered is read and written through its Qt properties; a read call-back
    // may keep a property out; nothing happens without entries, INI object, section or prefix.
    void qtPropertiesCallBacksAndPreconditions()
    {
        QLabel label(QStringLiteral("before"));
        const TClassPropIniInfos infos{MakeClassPropIniInfo(
            QStringLiteral("QLabel"),
            {{QStringLiteral("text"), QStringLiteral("txt"), {}, {}},
             {QStringLiteral("indent"), QStringLiteral("ind"), [](const TLayoutItem&, QString&) { return false; }, {}}})};
        SaveLayout(&label, m_ini.get(), Section, infos, QStringLiteral("lb"));
        QCOMPARE(m_ini->readString(Section, QStringLiteral("lb-txt")), QStringLiteral("before"));
        QVERIFY(!m_ini->valueExists(Section, QStringLiteral("lb-ind")));
        m_ini->writeString(Section, QStringLiteral("lb-txt"), QStringLiteral("after"));
        RestoreLayout(&label, m_ini.get(), Section, infos, QStringLiteral("lb"));
        QCOMPARE(label.text(), QStringLiteral("after"));

        // A fresh IniFile with no file behind it. Each save below lacks one thing, the entries,
        // the section, the prefix or the INI object, and none of them may write a section.
        IniFile empty;
        SaveLayout(&label, &empty, Section, {}, QStringLiteral("lb"));
        SaveLayout(&label, &empty, QString(), infos, QStringLiteral("lb"));
        SaveLayout(&label, &empty, Section, infos, QString());
        SaveLayout(&label, nullptr, Section, infos, QStringLiteral("lb"));
        QVERIFY(empty.sections().isEmpty());
    }
};

QTEST_MAIN(TestFormSaver)
#include "tst_formsaver.moc"
