// The preview, driven as a user drives it: its caption is the report's title (kept from one
// template to the next), it zooms in and out, finds a text and moves to its page, turns pages
// with the keyboard, shows its keys, lets nothing on the pages be moved or edited, and closes
// with Esc. Tests of documents take the pages through the catcher instead of the window.
#include "platform/dataset/prompter.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "reporttesthelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>

using namespace report;
using namespace reporttest;

// Each slot reuses one Report, prepared once in initTestCase from the thirty-row template. Every
// test that needs a window builds a fresh PreviewWindow from those prepared pages, so zoom and
// page position never carry over from one slot to the next.
class TstReportPreview : public QObject {
    Q_OBJECT

private:
    // Holds the template files that prepare writes. It lives as long as the test object, so their
    // paths stay valid while the report has them loaded.
    QTemporaryDir m_dir;
    // Its callbacks, set in initTestCase, step m_index through thirty rows. The name must match
    // the dataset attribute of the template's data element, or the row band gets no rows.
    ReportUserDataset m_items{QStringLiteral("udsItems")};
    // The zero-based current row of m_items. OnGetValue reads it to build the vItem text, so it
    // should change only through the dataset callbacks.
    int m_index = 0;
    Report m_report;

    // Thirty lines, ten on a page: "X" stands on the third page only.
    void prepare(const QString& name)
    {
        // The page is 90 high: less 5 top, 5 bottom and the 8-high footer, that leaves 72, room
        // for ten 7-high rows (70). Index 24 is row 25, which falls on page 3 among rows 21 to 30.
        m_report.LoadFromFile(writeTemplate(m_dir, name, QStringLiteral(R"(
<page width="120" height="90" left="5" top="5" right="5" bottom="5"/>
<band type="pagefooter" height="8"><memo x="0" y="1" width="100" height="6" align="center">[Page] / [TotalPages]</memo></band>
<data dataset="udsItems">
  <band type="row" height="7">
    <memo x="0" y="0" width="15" height="6" frame="all">[Line]</memo>
    <memo x="15" y="0" width="80" height="6" frame="all">[vItem]</memo>
  </band>
</data>)")));
        // Preparing runs the dataset from OnFirst to EOF, so m_index ends at 30. The pages
        // prepared here are what every window and every caught request is compared against.
        m_report.PrepareReport();
    }

    // Reads the report's prepared pages, Title and DefaultCopies at call time, so changes made to
    // them beforehand show in the window. The caller owns the window, and it closes when the
    // test's pointer goes out of scope.
    std::unique_ptr<PreviewWindow> shownWindow()
    {
        auto window = std::make_unique<PreviewWindow>(m_report.PreparedPages(), m_report.Title, m_report.DefaultCopies);
        window->show();
        window->activateWindow();  // its keys work in the active window
        // qFatal ends the whole run, not only the current slot.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the preview was not shown");
        return window;
    }

private slots:
    void initTestCase();
    void captionIsTheTitleKeptBetweenTemplates();
    void zoomInAndOut();
    void findMovesToThePageThatHoldsTheText();
    void keysTurnThePages();
    void nothingCanBeMovedOrEdited();
    void helpShowsTheKeys();
    void escapeCloses();
};

void TstReportPreview::initTestCase()
{
    // OnFirst rewinds, OnNext advances, and OnCheckEOF signals the end after indices 0 to 29,
    // giving thirty rows.
    m_items.OnFirst = [this] { m_index = 0; };
    m_items.OnNext = [this] { ++m_index; };
    m_items.OnCheckEOF = [this](bool& eof) { eof = m_index >= 30; };
    m_report.AddUserDataset(m_items);
    // Any other name returns false and is left to the report, for example Line. For vItem the text
    // is one-based: index 0 gives "Item 1", but index 24 gives "Item X" in place of "Item 25".
    m_report.OnGetValue = [this](const QString& name, QVariant& value) {
        if (name != QLatin1String("vItem"))
            return false;
        value = m_index == 24 ? QStringLiteral("Item X") : QStringLiteral("Item %1").arg(m_index + 1);
        return true;
    };
    m_report.Title = QStringLiteral("Акт выполненных работ");
    prepare(QStringLiteral("first.lrf"));
    // Thirty rows at ten per page make three pages; the find and page-turn tests rely on that
    // count.
    QCOMPARE(m_report.PreparedPages().pages.size(), 3);
}

void TstReportPreview::captionIsTheTitleKeptBetweenTemplates()
{
    m_report.DefaultCopies = 2;
    {
        // While the catcher is in scope, ShowPreparedReport records a PreviewRequest instead of
        // opening a window.
        ScopedPreviewCatcher catcher;
        m_report.ShowPreparedReport();
        prepare(QStringLiteral("second.lrf"));  // the next document loads its template
        m_report.ShowPreparedReport();
        QCOMPARE(catcher.requests().size(), 2);
        for (const PreviewRequest& request : catcher.requests()) {
            QCOMPARE(request.title, QStringLiteral("Акт выполненных работ"));
            QCOMPARE(request.copies, 2);
            // Both requests are compared with the pages prepared last. That holds for the first
            // request too, because prepare writes the same body under either file name.
            QVERIFY(request.pages == m_report.PreparedPages());
        }
    }
    m_report.DefaultCopies = 1;
    auto window = shownWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Акт выполненных работ"));
    // When VLBRK_GRAB_DIR is set, a picture of the window is saved there; the test passes or fails
    // the same either way.
    if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR"))
        window->grab().save(qEnvironmentVariable("VLBRK_GRAB_DIR") + QStringLiteral("/preview.png"));
}

void TstReportPreview::zoomInAndOut()
{
    auto window = shownWindow();
    // Widgets are looked up by object name. A renamed widget gives null, which the QVERIFY below
    // reports instead of crashing on use.
    auto* view = window->findChild<PageView*>(QStringLiteral("pageView"));
    auto* zoomIn = window->findChild<QToolButton*>(QStringLiteral("btZoomIn"));
    auto* zoomOut = window->findChild<QToolButton*>(QStringLiteral("btZoomOut"));
    auto* label = window->findChild<QLabel*>(QStringLiteral("lbZoom"));
    QVERIFY(view && zoomIn && zoomOut && label);
    QCOMPARE(window->zoom(), 1.0);
    QCOMPARE(label->text(), QStringLiteral("100 %"));
    // The width at 100 %, kept so the test can later check that zooming back restores it exactly.
    const int width = view->width();

    QTest::mouseClick(zoomIn, Qt::LeftButton);
    QCOMPARE(window->zoom(), 1.25);
    QVERIFY(view->width() > width);
    QCOMPARE(label->text(), QStringLiteral("125 %"));
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+Plus is one more step in from 1.25. The check only needs the result to pass 1.5, so the
    // step size is not fixed here.
    QVERIFY(window->zoom() > 1.5);

    QTest::mouseClick(zoomOut, Qt::LeftButton);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    // Two steps out from the level above 1.5 return to 1.0. qFuzzyCompare allows for rounding,
    // while the width must still match exactly.
    QVERIFY(qFuzzyCompare(window->zoom(), 1.0));
    QCOMPARE(view->width(), width);
    // Minus without Ctrl also zooms out, taking the view below its starting width.
    QTest::keyClick(view, Qt::Key_Minus);
    QVERIFY(window->zoom() < 1.0);
    QVERIFY(view->width() < width);
}

void TstReportPreview::findMovesToThePageThatHoldsTheText()
{
    auto window = shownWindow();
    auto* find = window->findChild<QLineEdit*>(QStringLiteral("edFind"));
    auto* page = window->findChild<QLabel*>(QStringLiteral("lbPage"));
    QVERIFY(find && page);
    QCOMPARE(window->currentPage(), 1);
    QCOMPARE(page->text(), QStringLiteral("Page 1 of 3"));

    // The shortcut goes to the window, not the field, and must move focus into the search field.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("x"));  // letter case does not matter
    QTest::keyClick(find, Qt::Key_Return);
    // The lowercase "x" matches "Item X", which sits only on page 3, so the view jumps from page 1
    // to page 3 and the label follows.
    QCOMPARE(window->currentPage(), 3);
    QCOMPARE(page->text(), QStringLiteral("Page 3 of 3"));
    if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR"))
        window->grab().save(qEnvironmentVariable("VLBRK_GRAB_DIR") + QStringLiteral("/preview-found.png"));

    // A text that is nowhere: said so, and the preview stays where it is.
    ScopedPromptAnswerer answerer;
    // Cleared first; otherwise "nowhere" would be typed after the "x" already in the field.
    find->clear();
    QTest::keyClicks(find, QStringLiteral("nowhere"));
    QTest::keyClick(find, Qt::Key_Return);
    // A miss raises exactly one prompt, captured by the answerer, and its text repeats the
    // searched word.
    QCOMPARE(answerer.prompts().size(), 1);
    QVERIFY(answerer.prompts().first().text.contains(QLatin1String("nowhere")));
    QCOMPARE(window->currentPage(), 3);
}

void TstReportPreview::keysTurnThePages()
{
    auto window = shownWindow();
    auto* view = window->findChild<PageView*>(QStringLiteral("pageView"));
    // PageDown and PageUp move one page, End and Home jump to the last and first. The path 1, 2,
    // 3, 2, 1 checks each key from a different starting page.
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(window->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(window->currentPage(), 3);
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(window->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(window->currentPage(), 1);
}

void TstReportPreview::nothingCanBeMovedOrEdited()
{
    auto window = shownWindow();
    // A copy taken before any input. The final comparison catches a change made by the drag, the
    // double click, Delete or typing.
    const PreparedReport before = window->pages();
    auto* view = window->findChild<PageView*>(QStringLiteral("pageView"));
    const QRect first = view->pageRect(0);
    // A third of the way across and 30 pixels down the first page. The drag then moves it by 80 by
    // 60 pixels.
    const QPoint onText = first.topLeft() + QPoint(first.width() / 3, 30);
    QTest::mousePress(view, Qt::LeftButton, {}, onText);
    QTest::mouseMove(view, onText + QPoint(80, 60));
    QTest::mouseRelease(view, Qt::LeftButton, {}, onText + QPoint(80, 60));
    QTest::mouseDClick(view, Qt::LeftButton, {}, onText);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClicks(view, QStringLiteral("abc"));
    QVERIFY(window->pages() == before);
    // The only field that takes text is the search.
    const QList<QLineEdit*> fields = window->findChildren<QLineEdit*>();
    // Exactly one single-line field, the search box, and no multi-line editors at all.
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first()->objectName(), QStringLiteral("edFind"));
    QVERIFY(window->findChildren<QTextEdit*>().isEmpty());
    QVERIFY(window->findChildren<QPlainTextEdit*>().isEmpty());
}

void TstReportPreview::helpShowsTheKeys()
{
    auto window = shownWindow();
    ScopedPromptAnswerer answerer;
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("btHelp")), Qt::LeftButton);
    // F1 and the help button each raise one prompt, so there are two, and both must name Ctrl+F
    // and Esc.
    QCOMPARE(answerer.prompts().size(), 2);
    for (const TPrompt& prompt : answerer.prompts()) {
        QVERIFY(prompt.text.contains(QLatin1String("Ctrl+F")));
        QVERIFY(prompt.text.contains(QLatin1String("Esc")));
    }
}

void TstReportPreview::escapeCloses()
{
    auto window = shownWindow();
    // Esc is sent to the page view, not the window, and must hide the dialog with a Rejected
    // result.
    QTest::keyClick(window->findChild<PageView*>(QStringLiteral("pageView")), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));

    // A second window, since the first is already closed. The close button must hide it too; its
    // result is not checked.
    auto again = shownWindow();
    QTest::mouseClick(again->findChild<QToolButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    QVERIFY(!again->isVisible());
}

QTEST_MAIN(TstReportPreview)
#include "tst_reportpreview.moc"
