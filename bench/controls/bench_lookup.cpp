// The lookup editor over a 50,000-row list with filtering on: time from the end of the typing
// pause to the filtered popup on the screen, beside the same filter applied to the dataset alone,
// and their ratio. Each figure is the median of several runs.
#include "benchfigures.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlolookupsearch.h"
#include "platform/dataset/memdataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Row count for every dataset built by fill(), both in the editor runs and in the dataset-only
// runs.
constexpr int kRows = 50000;
// Each text is timed this many times through the editor and as many times alone; the medians are
// printed.
constexpr int kRuns = 7;

// Twelve surnames taken in turn by i % 12, so each one appears in about 4,167 rows.
const QStringList kSurnames = {QStringLiteral("Иванов"),   QStringLiteral("Петров"),  QStringLiteral("Сидоров"),
                               QStringLiteral("Кузнецов"), QStringLiteral("Смирнов"), QStringLiteral("Попов"),
                               QStringLiteral("Васильев"), QStringLiteral("Новиков"), QStringLiteral("Фёдоров"),
                               QStringLiteral("Морозов"),  QStringLiteral("Волков"),  QStringLiteral("Алексеев")};

// Names are "surname number" with number = i × 7919 % 100003, so i = 1 gives "Петров 7919"; the
// largest product, 50,000 × 7919, still fits in an int.
void fill(TMemDataSet& ds)
{
    ds.AddField(QStringLiteral("ID"), ftInteger);
    ds.AddField(QStringLiteral("Nm"), ftString, 100);
    ds.CreateDataSet();
    for (int i = 0; i < kRows; ++i)
        ds.AppendRecord({i + 1, QStringLiteral("%1 %2").arg(kSurnames.at(i % kSurnames.size())).arg(i * 7919 % 100003)});
    ds.First();
}

// Each character is sent as a press and a release. The key code is the upper-case letter and the
// text is the character as given. sendEvent delivers synchronously, bypassing the event queue.
void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Filter of the dataset alone: the same upper-case containment test on the same field.
double filterAlone(const QString& text)
{
    // Building and filling a fresh dataset stays outside the timed span; only SetFiltered is
    // measured.
    TMemDataSet ds(QStringLiteral("Clnt"));
    fill(ds);
    TField& nm = ds.FieldByName(QStringLiteral("Nm"));
    const QString upper = text.toUpper();
    // The callback holds nm and upper by reference, which is valid because it runs only inside
    // this function. Rows with a null name are rejected.
    ds.OnFilterRecord = [&](TDataSet&, bool& accept) {
        accept = !nm.IsNull() && lookupsearch::containsText(upper, nm.AsString(), false);
    };
    QElapsedTimer t;
    t.start();
    ds.SetFiltered(true);
    return t.nsecsElapsed() / 1e6;
}

double throughEditor(const QString& text, int* rows)
{
    // Builds a whole window on a freshly filled dataset in each run; *rows receives the popup's
    // row count.
    TMemDataSet ds(QStringLiteral("Clnt"));
    fill(ds);
    TDataSource source(&ds);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TwudloDBLookupEdit(&window);
    edit->setObjectName(QStringLiteral("lcbClnt"));
    layout->addWidget(edit);
    layout->addStretch();
    window.resize(400, 300);
    edit->SetLookupSource(&source);
    edit->SetLookupField(QStringLiteral("ID"));
    edit->SetLookupDisplay(QStringLiteral("Nm"));
    edit->SetUseFilterFeature(true);
    edit->SetSearchOnlyFromBegin(false);
    // A 60000 delay keeps the search from firing while the leading characters go in, so only the
    // last key's search is timed.
    edit->SetSearchDelay(60000);
    window.show();
    // The window is made active and the editor focused before any key is sent.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    // Everything but the last character is typed here: for "ов" only "о" goes in now.
    type(edit->Edit(), text.left(text.size() - 1));
    QApplication::processEvents();
    // The pause ends at once after the last key: what is timed is the search, the filter and the
    // popup's painting.
    edit->SetSearchDelay(0);
    QElapsedTimer t;
    t.start();
    type(edit->Edit(), text.right(1));
    // Spins the event loop until the editor reports no pending search, so the filter's work falls
    // inside the timed span.
    while (edit->SearchPending())
        QApplication::processEvents();
    // repaint() paints at once rather than scheduling, so the popup's painting is counted.
    edit->PopUp()->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = edit->IsPopupVisible() ? edit->PopUp()->Grid()->gridModel()->rowCount() : 0;
    return ms;
}
}  // namespace

int main(int argc, char** argv)
{
    // Same rule as the grid bench: an existing platform is kept, otherwise offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("lookup editor, %d rows, filter anywhere in the shown value (median of %d runs)\n", kRows, kRuns);
    std::printf("%-12s %8s %14s %14s %7s\n", "text", "rows", "editor, ms", "dataset, ms", "ratio");
    // The texts are typed in lower case, while the dataset-only filter compares against toUpper()
    // of the same text.
    for (const QString& text :
         {QStringLiteral("ов"), QStringLiteral("иванов"), QStringLiteral("смирнов 1"), QStringLiteral("яяя")}) {
        std::vector<double> editor, alone;
        int rows = 0;
        for (int i = 0; i < kRuns; ++i) {
            editor.push_back(throughEditor(text, &rows));
            alone.push_back(filterAlone(text));
        }
        // A zero dataset median prints a ratio of 0.0 instead of dividing by zero.
        const double e = bench::median(editor), a = bench::median(alone);
        // Padding is done on the QString, before UTF-8 conversion, because printf's %-12s counts
        // bytes and each Cyrillic letter takes two.
        std::printf("%s %8d %14.2f %14.2f %7.2f\n", text.leftJustified(12).toUtf8().constData(), rows, e, a, a > 0 ? e / a : 0.0);
    }
    return 0;
}
