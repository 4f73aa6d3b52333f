// The layers keep their direction: the data core and the platform layer include nothing of the
// window folders, and the data core nothing of Qt Widgets (it does not link them either: a core
// source that included a widget header would not build).
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
