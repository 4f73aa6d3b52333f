// The layers keep their direction: the data core and the platform layer include nothing of the
// window folders, and the data core nothing of Qt Widgets (it does not link them either: a core
// source that included a widget header would not build). Inside the main window a page includes
// no other page and not the shell: what pages share lives in the window kit, which includes no
// page either. A dialog includes no page and not the shell (what it needs of them goes through
// the kit and the command registry), and the dialogs include each other in no circle.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
const QString SourceDir = QStringLiteral(VLBRK_SOURCE_DIR "/src");

// Every "file: include" line of the sources below a folder that matches the pattern.
QStringList includesMatching(const QString& folder, const QRegularExpression& pattern)
{
    QStringList found;
    QDirIterator it(SourceDir + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines)
            if (line.trimmed().startsWith(QLatin1String("#include")) && pattern.match(line).hasMatch())
                found << path.mid(SourceDir.size() + 1) + QStringLiteral(": ") + line.trimmed();
    }
    return found;
}

// The folders of src/mainwindow that are neither the page kit nor the dialogs: one per page.
QStringList pageFolders()
{
    QStringList pages = QDir(SourceDir + QStringLiteral("/mainwindow")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    pages.removeAll(QStringLiteral("kit"));
    pages.removeAll(QStringLiteral("dialogs"));
    return pages;
}

// The path of an include line, empty when the line includes nothing.
QString includedPath(const QString& line)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"));
    const QRegularExpressionMatch m = include.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Why an include line of a file in the main window's folder `folder` (a page's folder or "kit")
// crosses into what it may not use; empty when it may. A page uses its own folder, the kit and
// the dialogs it opens; the kit uses itself only. Everything else of the main window (another
// page, the shell's frm_main.h and page registry) and any path climbing out of the folder is
// refused.
QString pageIncludeViolation(const QString& folder, const QString& line)
{
    const QString path = includedPath(line);
    if (path.isEmpty())
        return {};
    if (path.contains(QLatin1String("../")))
        return QStringLiteral("a path out of the folder");
    const QString prefix = QStringLiteral("mainwindow/");
    if (!path.startsWith(prefix))
        return {};
    const QString rest = path.mid(prefix.size());
    if (!rest.contains(QLatin1Char('/')))
        return QStringLiteral("the shell");
    const QString target = rest.section(QLatin1Char('/'), 0, 0);
    const QStringList allowed = folder == QLatin1String("kit")
                                    ? QStringList{QStringLiteral("kit")}
                                    : QStringList{folder, QStringLiteral("kit"), QStringLiteral("dialogs")};
    if (allowed.contains(target))
        return {};
    return target == QLatin1String("dialogs") ? QStringLiteral("a dialog") : QStringLiteral("another page");
}

// Why an include line of a dialog (a file of mainwindow/dialogs) crosses into what a dialog may
// not use; empty when it may. A dialog uses the kit, the other dialogs and everything outside
// the main window; a page's folder, the shell's frm_main.h and page registry and any path
// climbing out of the folder are refused.
QString dialogIncludeViolation(const QString& line)
{
    const QString path = includedPath(line);
    if (path.isEmpty())
        return {};
    if (path.contains(QLatin1String("../")))
        return QStringLiteral("a path out of the folder");
    const QString prefix = QStringLiteral("mainwindow/");
    if (!path.startsWith(prefix))
        return {};
    const QString rest = path.mid(prefix.size());
    if (!rest.contains(QLatin1Char('/')))
        return QStringLiteral("the shell");
    const QString target = rest.section(QLatin1Char('/'), 0, 0);
    if (target == QLatin1String("kit") || target == QLatin1String("dialogs"))
        return {};
    return QStringLiteral("a page");
}

// The include lines of every source below a folder, by the file's path below sources.
QMap<QString, QStringList> includeLines(const QString& folder, const QString& sources = SourceDir)
{
    QMap<QString, QStringList> lines;
    QDirIterator it(sources + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QStringList includes;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (!includedPath(line).isEmpty())
                includes << line.trimmed();
        lines.insert(path.mid(sources.size() + 1), includes);
    }
    return lines;
}

// Every "file: include (why)" of the dialogs that crosses their bounds.
QStringList dialogIncludeViolations(const QMap<QString, QStringList>& includesByFile)
{
    QStringList found;
    for (auto it = includesByFile.cbegin(); it != includesByFile.cend(); ++it)
        for (const QString& line : it.value()) {
            const QString why = dialogIncludeViolation(line);
            if (!why.isEmpty())
                found << it.key() + QStringLiteral(": ") + line + QStringLiteral(" (") + why + QLatin1Char(')');
        }
    return found;
}

// The circles in which the dialogs include each other, each as "a -> b -> a". A dialog is its
// header and its source together (frm_bcode.h and frm_bcode.cpp are "frm_bcode").
QStringList dialogIncludeCycles(const QMap<QString, QStringList>& includesByFile)
{
    const QString dialogs = QStringLiteral("mainwindow/dialogs/");
    QMap<QString, QSet<QString>> uses;  // a dialog and the dialogs it includes
    for (auto it = includesByFile.cbegin(); it != includesByFile.cend(); ++it) {
        const QString unit = QFileInfo(it.key()).completeBaseName();
        uses[unit];
        for (const QString& line : it.value()) {
            const QString path = includedPath(line);
            if (!path.startsWith(dialogs))
                continue;
            const QString used = QFileInfo(path).completeBaseName();
            if (used != unit)
                uses[unit].insert(used);
        }
    }
    QStringList cycles;
    QStringList trail;  // the dialogs being followed, from the first
    QSet<QString> done;
    std::function<void(const QString&)> follow = [&](const QString& unit) {
        const int at = int(trail.indexOf(unit));
        if (at >= 0) {
            cycles << (trail.mid(at) << unit).join(QStringLiteral(" -> "));
            return;
        }
        if (done.contains(unit))
            return;
        trail << unit;
        QStringList next = uses.value(unit).values();
        next.sort();
        for (const QString& used : std::as_const(next))
            follow(used);
        trail.removeLast();
        done.insert(unit);
    };
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        follow(it.key());
    return cycles;
}

// Every "file: include (why)" of the sources of a main-window folder that crosses its bounds;
// sources: the folder holding mainwindow/.
QStringList pageIncludeViolations(const QString& folder, const QString& sources = SourceDir)
{
    QStringList found;
    const QString root = sources + QStringLiteral("/mainwindow/") + folder;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QString why = pageIncludeViolation(folder, line);
            if (!why.isEmpty())
                found << path.mid(sources.size() + 1) + QStringLiteral(": ") + line.trimmed() + QStringLiteral(" (") + why +
                             QLatin1Char(')');
        }
    }
    return found;
}

const QRegularExpression WindowFolders(QStringLiteral("[\"<](coreui|mainwindow|controls|documents|refbooks|app)/"));
const QRegularExpression WidgetHeaders(
    QStringLiteral("<(QtWidgets/.*|QWidget|QApplication|QMainWindow|QDialog|QMessageBox|QLabel|QAbstractButton|QPushButton|"
                   "QToolButton|QLineEdit|QAction|QMenu|QTabWidget|QTableView|QStyle)>"));
}  // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void folderExists() { QVERIFY(QDir(SourceDir + QStringLiteral("/core")).exists()); }

    void coreAndPlatformIncludeNoWindowHeader_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("core") << QStringLiteral("core");
        QTest::newRow("platform") << QStringLiteral("platform");
    }
    void coreAndPlatformIncludeNoWindowHeader()
    {
        QFETCH(QString, folder);
        const QStringList found = includesMatching(folder, WindowFolders);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void coreIncludesNoWidget()
    {
        const QStringList found = includesMatching(QStringLiteral("core"), WidgetHeaders);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The updater stands on the platform layer and the small core library: no data module, no
    // window of the program.
    void updaterIncludesOnlyTheSmallCore()
    {
        QVERIFY(QDir(SourceDir + QStringLiteral("/updater")).exists());
        QStringList found = includesMatching(QStringLiteral("updater"), WindowFolders);
        const QRegularExpression smallCore(QStringLiteral(
            "[\"<]core/(databasefile|programcfg|schema|passwordhash|usrprm|versionrecord|unfinishedupdate|gunit_rs)\\.h[\">]"));
        for (const QString& line : includesMatching(QStringLiteral("updater"), QRegularExpression(QStringLiteral("[\"<]core/"))))
            if (!smallCore.match(line).hasMatch())
                found << line;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The rule itself, on include lines as a page or the kit might write them.
    void pageIncludeRule_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("violation");
        QTest::newRow("own folder") << "card"
                                    << R"(#include "mainwindow/card/workspage.h")"
                                    << "";
        QTest::newRow("kit") << "warehouse"
                             << R"(#include "mainwindow/kit/grids.h")"
                             << "";
        QTest::newRow("a dialog it opens") << "warehouse"
                                           << R"(#include "mainwindow/dialogs/frm_tmcsel.h")"
                                           << "";
        QTest::newRow("core") << "cash"
                              << R"(#include "core/dm/money.h")"
                              << "";
        QTest::newRow("Qt") << "cash"
                            << "#include <QToolButton>"
                            << "";
        QTest::newRow("not an include") << "card"
                                        << R"(// see "mainwindow/cash/cashpage.h")"
                                        << "";
        QTest::newRow("another page") << "warehouse"
                                      << R"(#include "mainwindow/card/repaircard.h")"
                                      << "another page";
        QTest::newRow("another page, spaced") << "card"
                                              << R"(  #  include <mainwindow/cash/cashpage.h>)"
                                              << "another page";
        QTest::newRow("the shell's window") << "cash"
                                            << R"(#include "mainwindow/frm_main.h")"
                                            << "the shell";
        QTest::newRow("the shell's registry") << "list"
                                              << R"(#include "mainwindow/pageregistry.h")"
                                              << "the shell";
        QTest::newRow("climbing out") << "ntf"
                                      << R"(#include "../card/repaircard.h")"
                                      << "a path out of the folder";
        QTest::newRow("kit to a page") << "kit"
                                       << R"(#include "mainwindow/card/repaircard.h")"
                                       << "another page";
        QTest::newRow("kit to a dialog") << "kit"
                                         << R"(#include "mainwindow/dialogs/frm_tmcsel.h")"
                                         << "a dialog";
        QTest::newRow("kit to the shell") << "kit"
                                          << R"(#include "mainwindow/frm_main.h")"
                                          << "the shell";
    }
    void pageIncludeRule()
    {
        QFETCH(QString, folder);
        QFETCH(QString, line);
        QFETCH(QString, violation);
        QCOMPARE(pageIncludeViolation(folder, line), violation);
    }

    // The scan of a folder finds the crossing includes of its files, and only those.
    void scanFindsCrossingIncludes()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mainwindow/cash")));
        QFile page(dir.filePath(QStringLiteral("mainwindow/cash/cashpage.cpp")));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Text));
        page.write("#include \"mainwindow/cash/cashpage.h\"\n"
                   "#include \"mainwindow/kit/moneygrid.h\"\n"
                   "#include \"mainwindow/card/clientbook.h\"\n"
                   "#include \"mainwindow/frm_main.h\"\n"
                   "#include <QToolButton>\n");
        page.close();
        QCOMPARE(pageIncludeViolations(QStringLiteral("cash"), dir.path()),
                 (QStringList{R"(mainwindow/cash/cashpage.cpp: #include "mainwindow/card/clientbook.h" (another page))",
                              R"(mainwindow/cash/cashpage.cpp: #include "mainwindow/frm_main.h" (the shell))"}));
    }

    // The scan sees every page folder, or it proves nothing.
    void pageFoldersAreSeen()
    {
        const QStringList pages = pageFolders();
        for (const char* page : {"card", "cash", "list", "ntf", "orders", "shop", "warehouse"})
            QVERIFY2(pages.contains(QLatin1String(page)), page);
        QVERIFY(!pages.contains(QStringLiteral("kit")));
        QVERIFY(!pages.contains(QStringLiteral("dialogs")));
    }

    // The tree keeps the rule: no page includes another page or the shell, the kit no page.
    void pagesIncludeNoOtherPage_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& page : pageFolders())
            QTest::newRow(qPrintable(page)) << page;
        QTest::newRow("kit") << QStringLiteral("kit");
    }
    void pagesIncludeNoOtherPage()
    {
        QFETCH(QString, folder);
        QVERIFY(QDir(SourceDir + QStringLiteral("/mainwindow/") + folder).exists());
        const QStringList found = pageIncludeViolations(folder);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // ---- dialogs: the rule on include lines as a dialog might write them, the circles on
    // include lines of made-up dialogs, and the tree
    void dialogIncludeRule_data();
    void dialogIncludeRule();
    void dialogCyclesAreFound_data();
    void dialogCyclesAreFound();
    void dialogScanFindsCrossingIncludes();
    void dialogsIncludeNoPageAndNoCircle();
};

// ---- dialogs

void TestLayers::dialogIncludeRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("violation");
    QTest::newRow("the kit") << R"(#include "coreui/goodsservices.h")"
                             << "";
    QTest::newRow("another dialog") << R"(#include "mainwindow/dialogs/frm_bcode.h")"
                                    << "";
    QTest::newRow("core") << R"(#include "core/ops/addgoods.h")"
                          << "";
    QTest::newRow("the registry") << R"(#include "coreui/commands.h")"
                                  << "";
    QTest::newRow("a page") << R"(#include "mainwindow/warehouse/warehousepage.h")"
                            << "a page";
    QTest::newRow("a page's own header") << R"(  #  include <mainwindow/card/collisionhooks.h>)"
                                         << "a page";
    QTest::newRow("the shell's window") << R"(#include "mainwindow/frm_main.h")"
                                        << "the shell";
    QTest::newRow("the shell's registry") << R"(#include "mainwindow/pageregistry.h")"
                                          << "the shell";
    QTest::newRow("climbing out") << R"(#include "../card/repaircard.h")"
                                  << "a path out of the folder";
    QTest::newRow("not an include") << R"(// see "mainwindow/frm_main.h")"
                                    << "";
}

void TestLayers::dialogIncludeRule()
{
    QFETCH(QString, line);
    QFETCH(QString, violation);
    QCOMPARE(dialogIncludeViolation(line), violation);
}

void TestLayers::dialogCyclesAreFound_data()
{
    using Files = QMap<QString, QStringList>;
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("cycles");
    const QString bcode = QStringLiteral(R"(#include "mainwindow/dialogs/frm_bcode.h")");
    const QString goods = QStringLiteral(R"(#include "mainwindow/dialogs/goodsbarcode.h")");
    const QString material = QStringLiteral(R"(#include "mainwindow/dialogs/materialbarcode.h")");
    const QString did = QStringLiteral(R"(#include "mainwindow/dialogs/frm_did.h")");
    const QString dids = QStringLiteral(R"(#include "mainwindow/dialogs/frm_dids.h")");
    QTest::newRow("a dialog and its own header") << Files{{"frm_bcode.cpp", {bcode}}, {"frm_bcode.h", {}}} << QStringList();
    QTest::newRow("one way") << Files{{"barcodescans.cpp", {bcode}}, {"frm_bcode.cpp", {bcode}}} << QStringList();
    QTest::newRow("two dialogs") << Files{{"frm_did.cpp", {did, dids}}, {"frm_dids.cpp", {dids, did}}}
                                 << QStringList{"frm_did -> frm_dids -> frm_did"};
    QTest::newRow("three, through headers") << Files{{"frm_bcode.cpp", {bcode, goods}},
                                                     {"goodsbarcode.h", {}},
                                                     {"goodsbarcode.cpp", {material}},
                                                     {"materialbarcode.cpp", {bcode}}}
                                            << QStringList{"frm_bcode -> goodsbarcode -> materialbarcode -> frm_bcode"};
}

void TestLayers::dialogCyclesAreFound()
{
    using Files = QMap<QString, QStringList>;
    QFETCH(Files, files);
    QFETCH(QStringList, cycles);
    QCOMPARE(dialogIncludeCycles(files), cycles);
}

// The scan of the dialogs' folder reads the include lines of its files, and only those.
void TestLayers::dialogScanFindsCrossingIncludes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mainwindow/dialogs")));
    const auto write = [&dir](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(QStringLiteral("mainwindow/dialogs/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(text);
    };
    write("frm_bcode.cpp", "#include \"mainwindow/dialogs/frm_bcode.h\"\n"
                           "#include \"mainwindow/dialogs/goodsbarcode.h\"\n"
                           "#include \"coreui/kit/pagetexts.h\"\n");
    write("goodsbarcode.cpp", "#include \"mainwindow/dialogs/goodsbarcode.h\"\n"
                              "#include \"mainwindow/dialogs/frm_bcode.h\"\n"
                              "#include \"mainwindow/frm_main.h\"\n"
                              "#include \"mainwindow/warehouse/warehousepage.h\"\n"
                              "#include <QPointer>\n");
    const QMap<QString, QStringList> files = includeLines(QStringLiteral("mainwindow/dialogs"), dir.path());
    QCOMPARE(files.size(), 2);
    QCOMPARE(dialogIncludeViolations(files),
             (QStringList{R"(mainwindow/dialogs/goodsbarcode.cpp: #include "mainwindow/frm_main.h" (the shell))",
                          R"(mainwindow/dialogs/goodsbarcode.cpp: #include "mainwindow/warehouse/warehousepage.h" (a page))"}));
    QCOMPARE(dialogIncludeCycles(files), QStringList{"frm_bcode -> goodsbarcode -> frm_bcode"});
}

// The tree keeps the rule: no dialog includes a page or the shell, and no two include each other.
void TestLayers::dialogsIncludeNoPageAndNoCircle()
{
    const QMap<QString, QStringList> files = includeLines(QStringLiteral("mainwindow/dialogs"));
    QVERIFY(files.contains(QStringLiteral("mainwindow/dialogs/frm_tmcsel.cpp")));  // the scan sees the dialogs
    const QStringList crossing = dialogIncludeViolations(files);
    QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(QLatin1Char('\n'))));
    const QStringList cycles = dialogIncludeCycles(files);
    QVERIFY2(cycles.isEmpty(), qPrintable(cycles.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
