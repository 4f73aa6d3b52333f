// The user-report plug-in loader with real libraries: sample plug-ins built in variants
// (vkp/samplerptplugin.cpp) are copied into a program folder as "*.vkp". A good one loads,
// shows its frame and reaches the program through the call-backs; every other is refused
// without a message and unloaded (no longer mapped into the process).
#include "programfolder.h"

#include "core/frm_dm.h"
#include "core/gunit.h"
#include "coreui/frm_wait.h"
#include "coreui/rptplugin.h"
#include "coreui/startup.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

// VKP_DIR is defined at build time. It is the directory holding each sample variant as
// vkp_<variant>.vkp.
const QString SampleDir = QStringLiteral(VKP_DIR);
// Read and execute for all, write for the owner only. Placed copies get these permissions unless a
// test adds group or other write.
constexpr QFile::Permissions OwnerWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
                                           QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Copies a sample variant into the folder under a name, with the permissions given.
QString place(const QString& folder, const QString& variant, const QString& name, QFile::Permissions permissions = OwnerWrites)
{
    // An old file under the name is removed first, because QFile::copy does not overwrite. An
    // empty return means the copy failed.
    const QString path = QDir(folder).absoluteFilePath(name);
    QFile::remove(path);
    if (!QFile::copy(SampleDir + QStringLiteral("/vkp_") + variant + QStringLiteral(".vkp"), path))
        return QString();
    // Set after the copy, replacing whatever mode the copy got.
    QFile::setPermissions(path, permissions);
    return path;
}

// The library is mapped into this process.
bool mapped(const QString& path)
{
    // Each mapped file's line in /proc/self/maps ends with a space and its path. Both the
    // canonical and the absolute path are tried, because a link's name and its target differ. An
    // unreadable map reports false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray canonical = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const QByteArray plain = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.endsWith(' ' + canonical) || line.endsWith(' ' + plain))
            return true;
    return false;
}

// Resolves an export of the sample so the test can feed it inputs and read what it recorded. The
// cast assumes the export has the caller's function type.
template <typename Proc>
Proc sampleExport(const QString& path, const char* name)
{
    QLibrary library(path);  // the same handle as the loader's: the library is loaded already
    return reinterpret_cast<Proc>(library.resolve(name));
}

using SampleAsk = void (*)(int32_t, int32_t, int32_t);
using SampleReport = const char* (*)();
using SampleExitCalls = int (*)();

}  // namespace

// Each test gets a new program folder. TRptPlugin::Load scans that folder and reports progress
// through a callback that appends to m_progress.
class TestRptPlugin : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> m_folder;
    // Progress texts from Load, in order; cleared in init.
    QStringList m_progress;

    QString folder() const { return m_folder->dir.path(); }
    std::function<void(const QString&)> progress()
    {
        // The callback captures this and is valid while the test object lives.
        return [this](const QString& text) { m_progress << text; };
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_progress.clear();
        // ExitNotification is global. It is cleared so an exit procedure registered in one test
        // cannot run in another.
        Startup::ExitNotification = nullptr;
    }
    void cleanup()
    {
        Startup::ExitNotification = nullptr;
        delete DM;
        DM = nullptr;
        // Removes the directory that holds TempFilePrefix, with everything in it.
        QDir(QFileInfo(TempFilePrefix).absolutePath()).removeRecursively();
        m_folder.reset();
    }

    void identificationNamesTheBuild()
    {
        // The ID joins a fixed text, the compiler and its version, and the Qt version packed as
        // major*10000 + minor*100 + patch. For example, 6, 5 and 3 give 60503.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Velbrosket user reports library plugin;(GCC|CLANG)(\\d+);QT(\\d+)$"))
                .match(RptPluginID());
        QVERIFY2(m.hasMatch(), qPrintable(RptPluginID()));
        QCOMPARE(m.captured(3).toLong(), QT_VERSION_MAJOR * 10000L + QT_VERSION_MINOR * 100L + QT_VERSION_PATCH);
    }

    void goodPluginLoads()
    {
        const QString path = place(folder(), QStringLiteral("good"), QStringLiteral("report.vkp"));
        TRptPlugin plugin;
        // Load takes a folder and finds the .vkp file in it by itself.
        QVERIFY(plugin.Load(folder(), progress()));
        QVERIFY(plugin.Loaded());
        QCOMPARE(QFileInfo(plugin.FileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        // One progress line for the file tried, naming it.
        QCOMPARE(m_progress, QStringList{QStringLiteral("Completing the launch... report.vkp")});
        QVERIFY(plugin.HasFrame());
        // Success is confirmed by the process map as well as by Load's result.
        QVERIFY(mapped(path));
        QCOMPARE(m_folder->prompts.size(), 0);
    }

    void refusedPluginsAreUnloadedSilently_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("another build's identification") << "wrongid";
        QTest::newRow("another kind") << "wrongkind";
        QTest::newRow("LibInfo throws") << "throwinfo";
        QTest::newRow("InitLib throws") << "throwinit";
    }
    // Each variant is refused after loading has started. The single progress line shows it was
    // tried, yet the library is no longer mapped and no prompt appears.
    void refusedPluginsAreUnloadedSilently()
    {
        QFETCH(QString, variant);
        const QString path = place(folder(), variant, QStringLiteral("a.vkp"));
        TRptPlugin plugin;
        QVERIFY(!plugin.Load(folder(), progress()));
        QVERIFY(!plugin.Loaded());
        QCOMPARE(m_progress.size(), 1);
        QVERIFY(!mapped(path));
        QCOMPARE(m_folder->prompts.size(), 0);
    }

    void aFolderWithoutPluginLoadsNothing()
    {
        // A name that merely contains ".vkp" is not a plug-in. Nothing is tried, so there is no
        // progress line.
        QFile other(QDir(folder()).filePath(QStringLiteral("notes.vkp.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        TRptPlugin plugin;
        QVERIFY(!plugin.Load(folder(), progress()));
        QVERIFY(m_progress.isEmpty());
    }

    void onlyTheFirstByNameIsTried_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("first refused, second never tried") << "wrongid" << false;
        QTest::newRow("first good") << "good" << true;
    }
    // Only the first .vkp by name is tried, whatever its outcome. A refused a.vkp leaves the good
    // b.vkp unloaded.
    void onlyTheFirstByNameIsTried()
    {
        QFETCH(QString, first);
        QFETCH(bool, loaded);
        // Named so that the directory's own order is unlikely to be the order by name.
        const QString second = place(folder(), QStringLiteral("good"), QStringLiteral("b.vkp"));
        const QString a = place(folder(), first, QStringLiteral("a.vkp"));
        TRptPlugin plugin;
        QCOMPARE(plugin.Load(folder(), progress()), loaded);
        QCOMPARE(m_progress, QStringList{QStringLiteral("Completing the launch... a.vkp")});
        QCOMPARE(mapped(a), loaded);
        QVERIFY(!mapped(second));
    }

    void unsafeFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("owner writes") << "owner" << true;
        QTest::newRow("world-writable") << "world" << false;
        QTest::newRow("group-writable") << "group" << false;
        QTest::newRow("a link to a library elsewhere") << "link" << false;
        QTest::newRow("owned by another user") << "foreign" << false;
    }
    // Only a regular file owned by this user and not writable by group or others loads. A symbolic
    // link is refused even when it points to a good library.
    void unsafeFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loaded);
        QTemporaryDir elsewhere;
        QString path;
        if (kind == QLatin1String("world")) {
            path = place(folder(), QStringLiteral("good"), QStringLiteral("a.vkp"), OwnerWrites | QFile::WriteOther);
        } else if (kind == QLatin1String("group")) {
            path = place(folder(), QStringLiteral("good"), QStringLiteral("a.vkp"), OwnerWrites | QFile::WriteGroup);
        } else if (kind == QLatin1String("link")) {
            const QString target = place(elsewhere.path(), QStringLiteral("good"), QStringLiteral("lib.so"));
            path = QDir(folder()).filePath(QStringLiteral("a.vkp"));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            path = place(folder(), QStringLiteral("good"), QStringLiteral("a.vkp"));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            path = place(folder(), QStringLiteral("good"), QStringLiteral("a.vkp"));
        }
        QVERIFY(!path.isEmpty());
        TRptPlugin plugin;
        QCOMPARE(plugin.Load(folder(), progress()), loaded);
        QCOMPARE(mapped(path), loaded);
        QCOMPARE(m_folder->prompts.size(), 0);
    }

    // Another library put in the plug-in's place between its checks and its load is not loaded:
    // the file checked is the one loaded, or none.
    void aFileSwappedAfterTheChecksIsNotLoaded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a group-writable library") << "group";
        QTest::newRow("a link to a library elsewhere") << "link";
    }
    // TRptPlugin::Checked runs after the file checks and before the load. Here it renames another
    // library over the checked one. Either the checked good library loads, shown by HasFrame,
    // which the noframe variant lacks, or nothing loads.
    void aFileSwappedAfterTheChecksIsNotLoaded()
    {
        QFETCH(QString, kind);
        QTemporaryDir elsewhere;
        const QString path = place(folder(), QStringLiteral("good"), QStringLiteral("a.vkp"));
        // Put into place by a rename, as one who may write the folder would.
        const QString swapped =
            kind == QLatin1String("group")
                ? place(folder(), QStringLiteral("noframe"), QStringLiteral("swap.tmp"), OwnerWrites | QFile::WriteGroup)
                : QDir(folder()).filePath(QStringLiteral("swap.tmp"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(place(elsewhere.path(), QStringLiteral("noframe"), QStringLiteral("lib.so")), swapped));
        int swaps = 0;
        TRptPlugin::Checked = [&](const QString& checked) {
            QCOMPARE(checked, path);
            // std::rename returns 0 on success. From then on the name refers to the swapped file.
            QCOMPARE(std::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(path).constData()), 0);
            ++swaps;
        };
        // The hook is static. The guard clears it even when a check fails early.
        const auto reset = qScopeGuard([] { TRptPlugin::Checked = nullptr; });
        TRptPlugin plugin;
        const bool loaded = plugin.Load(folder(), progress());
        QCOMPARE(swaps, 1);
        // path now names the swapped library, so it must not be mapped.
        QVERIFY(!mapped(path));  // the library now under the name
        QVERIFY(kind != QLatin1String("link") || !mapped(QDir(elsewhere.path()).filePath(QStringLiteral("lib.so"))));
        if (loaded)
            QVERIFY(plugin.HasFrame());  // the file checked: the good one
    }

    void reportRunsOverTheCallbacks()
    {
        // This test needs a database: the sample reads additional data and status history through
        // the host's call-backs.
        DM = new TDM;
        DM->ConnectDB({}, false, false);
        db::Database& database = DM->DB;
        database.exec(QStringLiteral("INSERT INTO ADt (ADtNm) VALUES ('Серийный номер')"));
        const QVariant kind = db::scalar(database, QStringLiteral("SELECT ADtID FROM ADt WHERE ADtNm = 'Серийный номер'"));
        db::Statement aData(database, QStringLiteral("INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (7, :pADt, :pVle)"));
        // Two values of one additional-data kind for device 7. The report lists them joined by
        // ";".
        for (const QString& value : {QStringLiteral("SN-42"), QStringLiteral("Ж-7")}) {
            aData.bind(QStringLiteral("pADt"), kind);
            aData.bind(QStringLiteral("pVle"), value);
            aData.execute();
        }
        // Device 7 has two status-5 rows, out of order, and one status-1 row. Device 8's status-6
        // row must not reach a report on device 7, which is why Never is Null.
        database.exec(
            QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (7, '2025-03-01 09:15:00', 5), "
                           "(7, '2025-03-04 18:30:05', 5), (7, '2025-03-02 10:00:00', 1), (8, '2025-03-09 10:00:00', 6)"));
        // CurrentUserName is global; the report echoes it through a call-back.
        CurrentUserName = QStringLiteral("Мастер Иван");

        const QString path = place(folder(), QStringLiteral("good"), QStringLiteral("reports.vkp"));
        TRptPlugin plugin;
        // Load also works without a progress callback.
        QVERIFY(plugin.Load(folder()));

        QWidget container;
        container.setLayout(new QVBoxLayout);
        // The frame, named vkpOptions, must become a direct child of the container.
        plugin.ShowFrame(&container);
        auto* frame = container.findChild<QWidget*>(QStringLiteral("vkpOptions"));
        QVERIFY(frame);
        QCOMPARE(frame->parentWidget(), &container);

        // The sample's own exports set its inputs before ShowRpt and give back the report text
        // afterwards.
        sampleExport<SampleAsk>(path, "SampleAsk")(7, 5, 6);
        plugin.ShowRpt();
        const QString report = QString::fromUtf8(sampleExport<SampleReport>(path, "SampleReport")());
        QCOMPARE(report, QStringLiteral("AData=SN-42;Ж-7\n"
                                        "First=2025-03-01 09:15:00\n"
                                        "Last=2025-03-04 18:30:05\n"
                                        "Never=Null\n"
                                        "Part=b\n"
                                        "User=Мастер Иван\n"
                                        "Unknown=none\n"
                                        "Host=ok"));

        // The exit procedure it registered runs when the program exits.
        QVERIFY(Startup::ExitNotification);
        // The registered procedure has not run before ExitApp, and runs exactly once during it.
        QCOMPARE(sampleExport<SampleExitCalls>(path, "SampleExitCalls")(), 0);
        ExitApp(0);
        QCOMPARE(sampleExport<SampleExitCalls>(path, "SampleExitCalls")(), 1);
    }

    void withoutShowFrameTheReportStillRuns()
    {
        // A plug-in without a frame still loads. ShowFrame then adds nothing to the container.
        const QString path = place(folder(), QStringLiteral("noframe"), QStringLiteral("a.vkp"));
        TRptPlugin plugin;
        QVERIFY(plugin.Load(folder()));
        QVERIFY(!plugin.HasFrame());
        QWidget container;
        plugin.ShowFrame(&container);
        QVERIFY(container.children().isEmpty());
        // Without a data module the call-backs answer empty and Null.
        CurrentUserName = QStringLiteral("Admin");
        plugin.ShowRpt();
        const QString report = QString::fromUtf8(sampleExport<SampleReport>(path, "SampleReport")());
        QVERIFY2(report.startsWith(QStringLiteral("AData=\nFirst=Null\nLast=Null\nNever=Null\nPart=b\nUser=Admin\n")),
                 qPrintable(report));
    }

    void busyWindowCallbacks()
    {
        auto* wait = new TfrmWait(nullptr);
        const VlbrkRptPluginHost& host = RptPluginHost();
        // GetProc returns host entry points by name. An unknown name or nullptr gives null.
        const auto show = reinterpret_cast<VlbrkWaitShowProc>(host.GetProc("WaitShow"));
        const auto text = reinterpret_cast<VlbrkWaitTextProc>(host.GetProc("WaitText"));
        const auto hide = reinterpret_cast<VlbrkWaitHideProc>(host.GetProc("WaitHide"));
        QVERIFY(show && text && hide);
        QVERIFY(!host.GetProc("WaitShowNow"));
        QVERIFY(!host.GetProc(nullptr));

        // show sets the text and starts waiting, text changes only the text, and hide stops
        // waiting on the TfrmWait created above.
        show("Печать отчёта");
        QVERIFY(wait->isWaiting());
        QCOMPARE(wait->text(), QStringLiteral("Печать отчёта"));
        text("Шаг 2 из 3");
        QCOMPARE(wait->text(), QStringLiteral("Шаг 2 из 3"));
        hide();
        QVERIFY(!wait->isWaiting());
        delete wait;
    }
};

QTEST_MAIN(TestRptPlugin)
#include "tst_rptplugin.moc"
