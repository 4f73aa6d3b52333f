/*
 * Shows a prepared report's pages stacked one below the other in a scrolling PageView, with a tool
 * bar and shortcuts for zoom, page turning, search, print, opening and saving or exporting.
 * showPreview either hands the pages to a process-wide catcher or runs the modal PreviewWindow.
 * The window owns its copy of the pages, and the view holds only a pointer to that copy, so
 * replacing the pages must point the view at them again. The current page is either guessed from
 * the scroll position when the user scrolls, or set directly when the window scrolls itself;
 * m_turning switches the guess off during the window's own scrolling. Errors from printing,
 * loading and exporting arrive as EAppError and end in a message box.
 */
#include "reportpreview.h"

#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/pagepainter.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportexport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {

constexpr int PageGap = 12;  // pixels around and between pages
// Zoom limits applied only by PreviewWindow::setZoom; PageView::setZoom takes any value.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 5.0;
// Each zoom in multiplies by this: 100 % becomes 125 %, then 156 %, then 195 %.
constexpr double ZoomStep = 1.25;

// Function-local static shared by every call in the process; it starts empty, so showPreview opens
// the window until a catcher is set.
PreviewCatcher::Catcher& catcher()
{
    static PreviewCatcher::Catcher instance;
    return instance;
}

void reportFailure(QWidget* parent, const EAppError& error)
{
    // The message box is shown without reference to the parent widget.
    Q_UNUSED(parent);
    MessageDlg(error.message(), mtError, mbOK);
}

}  // namespace

// ---- catcher

PreviewCatcher::Catcher PreviewCatcher::setCatcher(Catcher replacement)
{
    // The old catcher is moved out before the replacement goes in, so the caller gets it back
    // intact and can restore it later.
    Catcher previous = std::move(catcher());
    catcher() = std::move(replacement);
    return previous;
}

ScopedPreviewCatcher::ScopedPreviewCatcher()
{
    // The lambda captures this, so it must not outlive the object; the destructor removes it by
    // restoring the previous catcher.
    m_previous = PreviewCatcher::setCatcher([this](const PreviewRequest& request) { m_requests.append(request); });
}

// Restoring is correct only when nested scoped catchers end in the reverse order of their
// creation.
ScopedPreviewCatcher::~ScopedPreviewCatcher() { PreviewCatcher::setCatcher(std::move(m_previous)); }

void showPreview(const PreparedReport& pages, const QString& title, int copies, QWidget* parent)
{
    // A non-empty catcher receives a copy of the title, copies and pages, and no window is
    // created.
    if (catcher()) {
        catcher()(PreviewRequest{title, copies, pages});
        return;
    }
    PreviewWindow window(pages, title, copies, parent);
    // Blocks until the window is closed; the window has copied the pages, so the caller's report
    // may change afterwards.
    window.exec();
}

// ---- pages

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageView"));
    setAccessibleName(lr_const::rs059.text());
    // paintEvent fills its whole exposed area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setReport(const PreparedReport* report)
{
    m_report = report;
    // A mark's page index belongs to the old report, so it is dropped.
    m_markPage = -1;
    // Resizing to the new content lets the scroll area adjust its scroll bars.
    resize(sizeHint());
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = zoom;
    resize(sizeHint());
    update();
}

// Logical DPI times zoom over 25.4 mm per inch: at 96 DPI and 100 % that is about 3.78 pixels per
// mm, so an A4 width of 210 mm becomes 794 pixels.
double PageView::pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

QSize PageView::pageSize(int index) const
{
    // Requires a report and a valid index; callers check both.
    const QSizeF mm = m_report->pages.at(index).size;
    return QSize(qRound(mm.width() * pixelsPerMm()), qRound(mm.height() * pixelsPerMm()));
}

QSize PageView::sizeHint() const
{
    if (!m_report || m_report->pages.isEmpty())
        return QSize(2 * PageGap, 2 * PageGap);
    // Widest page plus a gap on each side; height is a gap above every page plus one below the
    // last. Two A4 pages at 96 DPI and 100 % give 818 by 12+1123+12+1123+12 = 2282 pixels.
    int width = 0, height = PageGap;
    for (int i = 0; i < m_report->pages.size(); ++i) {
        const QSize size = pageSize(i);
        width = std::max(width, size.width());
        height += size.height() + PageGap;
    }
    return QSize(width + 2 * PageGap, height);
}

QRect PageView::pageRect(int index) const
{
    if (!m_report || index < 0 || index >= m_report->pages.size())
        return QRect();
    int top = PageGap;
    for (int i = 0; i < index; ++i)
        top += pageSize(i).height() + PageGap;
    const QSize size = pageSize(index);
    // Pages are centred in the widget's actual width, which can exceed sizeHint when the viewport
    // is wider; the top is summed over all earlier pages.
    return QRect(QPoint((width() - size.width()) / 2, top), size);
}

int PageView::pageAt(int y) const
{
    if (!m_report || m_report->pages.isEmpty())
        return -1;
    // Starting at half a gap puts each boundary in the middle of the gap below a page: page 0 ends
    // at 12+h, page 1 starts at 24+h, and the boundary is 18+h.
    int bottom = PageGap / 2;
    for (int i = 0; i < m_report->pages.size(); ++i) {
        bottom += pageSize(i).height() + PageGap;
        if (y < bottom)
            return i;
    }
    // Heights below the last page belong to the last page; heights above the first belong to page
    // 0.
    return int(m_report->pages.size()) - 1;
}

void PageView::setMark(int page, const QRectF& area)
{
    m_markPage = page;
    m_markArea = area;
    update();
}

QRect PageView::markRect() const
{
    if (m_markPage < 0)
        return QRect();
    const QRect page = pageRect(m_markPage);
    const double scale = pixelsPerMm();
    // The mark's millimetres are scaled and offset by the page's top-left; toAlignedRect rounds
    // outwards so the whole area is covered.
    return QRectF(page.left() + m_markArea.left() * scale, page.top() + m_markArea.top() * scale, m_markArea.width() * scale,
                  m_markArea.height() * scale)
        .toAlignedRect();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The widget is opaque, so the dark background must be painted over every exposed pixel.
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_report)
        return;
    for (int i = 0; i < m_report->pages.size(); ++i) {
        const QRect rect = pageRect(i);
        // Pages outside the exposed area are skipped.
        if (!rect.intersects(event->rect()))
            continue;
        // The shadow is drawn 3 pixels down and right before the white page covers all but its
        // offset edge.
        painter.fillRect(rect.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(rect, Qt::white);
        painter.save();
        // Clipping keeps page content off neighbouring pages; the translation and the scale from
        // pagePainterScale let paintPage draw relative to the page's corner.
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        const double scale = pagePainterScale(*this, m_zoom);
        painter.scale(scale, scale);
        paintPage(painter, m_report->pages.at(i));
        painter.restore();
    }
    if (m_markPage >= 0)
        painter.fillRect(markRect(), QColor(255, 200, 0, 90));
}

// ---- window

PreviewWindow::PreviewWindow(const PreparedReport& pages, const QString& title, int copies, QWidget* parent)
    : QDialog(parent), m_pages(pages), m_copies(std::max(1, copies))
{
    setObjectName(QStringLiteral("frmPreview"));
    // Without a title the window uses the same resource text as the view's accessible name.
    setWindowTitle(title.isEmpty() ? lr_const::rs059.text() : title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    m_view = new PageView;
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sbPages"));
    m_scroll->setWidget(m_view);
    // Keeps the view centred horizontally when it is narrower than the viewport.
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->verticalScrollBar()->setSingleStep(40);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar* toolBar = buildToolBar();
    layout->addWidget(toolBar);
    layout->addWidget(m_scroll, 1);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolled by the user: the page under the upper third of the view is the current one.
        if (m_turning || m_pages.pages.isEmpty())
            return;
        // The page under a point a third of the way down the viewport: scrolled to 1200 with a
        // 600-pixel viewport, y is 1400.
        const int y = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() / 3;
        // pageAt is 0-based; the current page is 1-based.
        m_currentPage = m_view->pageAt(y) + 1;
        updatePageLabel();
    });
    // Shortcuts are children of the window, so they fire wherever the focus is inside it.
    auto shortcut = [this](const QKeySequence& keys, void (PreviewWindow::*slot)()) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::ZoomIn, &PreviewWindow::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &PreviewWindow::zoomIn);
    shortcut(QKeySequence(Qt::Key_Plus), &PreviewWindow::zoomIn);
    shortcut(QKeySequence::ZoomOut, &PreviewWindow::zoomOut);
    shortcut(QKeySequence(Qt::Key_Minus), &PreviewWindow::zoomOut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &PreviewWindow::fitWidth);
    shortcut(QKeySequence::FindNext, &PreviewWindow::findNext);
    shortcut(QKeySequence::Print, &PreviewWindow::printPages);
    shortcut(QKeySequence::Save, &PreviewWindow::savePages);
    shortcut(QKeySequence::Open, &PreviewWindow::openPages);
    shortcut(QKeySequence::HelpContents, &PreviewWindow::showHelp);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    auto* previous = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    // goToPage clamps, so PageUp on the first page stays there.
    connect(previous, &QShortcut::activated, this, [this] { goToPage(currentPage() - 1); });
    auto* next = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] { goToPage(currentPage() + 1); });
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
    connect(home, &QShortcut::activated, this, [this] { goToPage(1); });
    auto* end = new QShortcut(QKeySequence(Qt::Key_End), this);
    connect(end, &QShortcut::activated, this, [this] { goToPage(int(m_pages.pages.size())); });

    // The view points at m_pages, the window's own copy; setPages repeats this after replacing it.
    m_view->setReport(&m_pages);
    // Also fills the zoom and page labels for the first time.
    setZoom(1.0);

    // A page wide at 100 % and the whole tool bar, as high as the screen allows.
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // A 100 % page plus the vertical scroll bar and 8 pixels, or the tool bar if wider; then at
    // least 640 pixels and at most nine tenths of the screen.
    const int wanted =
        std::max(m_view->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width() + 8, toolBar->sizeHint().width());
    resize(std::min(std::max(wanted, 640), screen.width() * 9 / 10), screen.height() * 9 / 10);
    m_view->setFocus();
}

QToolBar* PreviewWindow::buildToolBar()
{
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Object names let tests find each tool bar button.
    auto button = [this, bar](const char* name, const ResourceString& text, void (PreviewWindow::*slot)()) {
        QAction* action = bar->addAction(text.text());
        connect(action, &QAction::triggered, this, slot);
        bar->widgetForAction(action)->setObjectName(QLatin1String(name));
        return action;
    };
    button("btZoomOut", lr_const::rs041, &PreviewWindow::zoomOut);
    m_zoomLabel = new QLabel;
    m_zoomLabel->setObjectName(QStringLiteral("lbZoom"));
    // Wide enough for the widest label, "500 %" at MaxZoom, so the tool bar does not shift while
    // zooming.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("500 %")) + 8);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    button("btZoomIn", lr_const::rs040, &PreviewWindow::zoomIn);
    bar->addSeparator();
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("edFind"));
    m_find->setPlaceholderText(lr_const::rs050.text());
    m_find->setAccessibleName(lr_const::rs050.text());
    m_find->setClearButtonEnabled(true);
    m_find->setMinimumWidth(m_find->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 10);
    m_find->setMaximumWidth(m_find->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 20);
    connect(m_find, &QLineEdit::returnPressed, this, &PreviewWindow::findNext);
    // Changing the search text restarts the next search from the current page.
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        m_foundPage = -1;
        m_foundItem = -1;
    });
    bar->addWidget(m_find);
    button("btFind", lr_const::rs042, &PreviewWindow::findNext);
    bar->addSeparator();
    button("btPrint", lr_const::rs043, &PreviewWindow::printPages);
    button("btOpen", lr_const::rs044, &PreviewWindow::openPages);
    button("btSave", lr_const::rs045, &PreviewWindow::savePages);
    button("btHelp", lr_const::rs046, &PreviewWindow::showHelp);
    QAction* close = bar->addAction(lr_const::rs047.text());
    connect(close, &QAction::triggered, this, &QDialog::reject);
    bar->widgetForAction(close)->setObjectName(QStringLiteral("btClose"));
    // Expands to push the page label to the right end of the tool bar.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("lbPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    return bar;
}

// m_currentPage stays 1 for an empty report, but 0 is reported.
int PreviewWindow::currentPage() const { return m_pages.pages.isEmpty() ? 0 : m_currentPage; }

double PreviewWindow::zoom() const { return m_view->zoom(); }

void PreviewWindow::setZoom(double zoom)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The scroll position as a fraction of its range, restored after the resize: 500 of 1000
    // becomes 1000 of 2000.
    const double position = bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0;
    // Keeps the current page as it is instead of guessing it from the rescaled scroll position.
    m_turning = true;
    m_view->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
    bar->setValue(qRound(position * bar->maximum()));
    m_turning = false;
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_view->zoom() * 100)));
    updatePageLabel();
}

void PreviewWindow::zoomIn() { setZoom(zoom() * ZoomStep); }

void PreviewWindow::zoomOut() { setZoom(zoom() / ZoomStep); }

void PreviewWindow::fitWidth()
{
    if (m_pages.pages.isEmpty())
        return;
    // The first page's width at 100 %: with 794 pixels and a viewport of 1000, the zoom becomes
    // (1000 - 24) / 794, about 1.23.
    const double pageWidth = m_view->pageRect(0).width() / zoom();
    if (pageWidth > 0)
        setZoom((m_scroll->viewport()->width() - 2 * PageGap) / pageWidth);
}

void PreviewWindow::goToPage(int page)
{
    if (m_pages.pages.isEmpty())
        return;
    // The last pages may not scroll up to the top of the view; they are current all the same.
    m_currentPage = std::clamp(page, 1, int(m_pages.pages.size()));
    m_turning = true;
    // The page's top lands half a gap below the view's top; for the last pages the scroll bar
    // stops at its maximum.
    m_scroll->verticalScrollBar()->setValue(m_view->pageRect(m_currentPage - 1).top() - PageGap / 2);
    m_turning = false;
    updatePageLabel();
}

void PreviewWindow::updatePageLabel()
{
    m_pageLabel->setText(lr_const::rs048.text().arg(currentPage()).arg(m_pages.pages.size()));
}

void PreviewWindow::findNext()
{
    const QString wanted = m_find->text();
    if (wanted.isEmpty()) {
        m_find->setFocus();
        return;
    }
    const int pages = int(m_pages.pages.size());
    // A new search starts at the beginning of the current page; a continued one starts after the
    // last found item on its page.
    int page = m_foundPage < 0 ? std::max(0, currentPage() - 1) : m_foundPage;
    int item = m_foundPage < 0 ? 0 : m_foundItem + 1;
    // Every page once, from where the last search stopped, round to the beginning.
    for (int visited = 0; visited <= pages; ++visited) {
        const QVector<PreparedItem>& items = m_pages.pages.at(page).items;
        for (; item < items.size(); ++item) {
            const PreparedItem& candidate = items.at(item);
            // Only texts and barcodes are searched, ignoring case.
            if (candidate.kind != PreparedItem::Kind::Text && candidate.kind != PreparedItem::Kind::Barcode)
                continue;
            if (!candidate.text.contains(wanted, Qt::CaseInsensitive))
                continue;
            m_foundPage = page;
            m_foundItem = item;
            // The mark is set first so markRect uses the found page; goToPage shows its top, then
            // ensureVisible scrolls further until the mark and a 20-pixel margin are visible.
            m_view->setMark(page, candidate.rect);
            goToPage(page + 1);
            const QRect mark = m_view->markRect();
            m_turning = true;
            m_scroll->ensureVisible(mark.center().x(), mark.center().y(), mark.width() / 2 + 20, mark.height() / 2 + 20);
            m_turning = false;
            return;
        }
        page = (page + 1) % pages;
        item = 0;
    }
    m_view->setMark(-1, QRectF());
    MessageDlg(lr_const::rs049.arg(wanted), mtInformation, mbOK);
}

void PreviewWindow::printPages()
{
    if (m_pages.pages.isEmpty())
        return;
    // The window's copy count is preset; the dialog limits the range to the report's pages, and
    // printReport uses the range chosen.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setCopyCount(m_copies);
    QPrintDialog dialog(&printer, this);
    FileDialogs::AdoptPrintDialog(dialog);
    dialog.setMinMax(1, int(m_pages.pages.size()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // A cancelled dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printReport(m_pages, printer);
    } catch (const EAppError& e) {
        reportFailure(this, e);
    }
}

void PreviewWindow::openPages()
{
    const QString path = FileDialogs::OpenFileName(this, QStringLiteral("dlgOpenPages"), lr_const::rs052.text(), QString(),
                                                   lr_const::rs054.text());
    if (path.isEmpty())
        return;
    try {
        // Loading throws before setPages runs, so a failed load leaves the current pages shown.
        setPages(loadPreparedReport(path));
    } catch (const EAppError& e) {
        reportFailure(this, e);
    }
}

void PreviewWindow::setPages(PreparedReport pages)
{
    // Replaces the pages, forgets the last search, reseats the view and returns to page 1.
    m_pages = std::move(pages);
    m_foundPage = -1;
    m_foundItem = -1;
    m_view->setReport(&m_pages);
    goToPage(1);
}

void PreviewWindow::savePages()
{
    struct Format {
        const ResourceString& filter;
        const char* suffix;
    };
    // The order matters: a filter's index selects the switch case below, and index 0 is the native
    // format.
    const Format formats[] = {{lr_const::rs054, "vrp"},
                              {lr_const::rs058, "pdf"},
                              {lr_const::rs055, "txt"},
                              {lr_const::rs056, "html"},
                              {lr_const::rs057, "csv"}};
    QStringList filters;
    for (const Format& format : formats)
        filters << format.filter.text();
    QString chosen = filters.first();
    QString path = FileDialogs::SaveFileName(this, QStringLiteral("dlgSavePages"), lr_const::rs053.text(), QString(),
                                             filters.join(QStringLiteral(";;")), &chosen);
    if (path.isEmpty())
        return;
    // A filter not found in the list falls back to index 0, the native format.
    const qsizetype index = std::max<qsizetype>(0, filters.indexOf(chosen));
    const QString suffix = QLatin1String(formats[index].suffix);
    const QString existing = QFileInfo(path).suffix().toLower();
    // The suffix is appended unless already present in any case; ".htm" is accepted for HTML.
    // "report" saved as PDF becomes "report.pdf"; "a.HTML" stays as it is.
    if (existing != suffix && !(suffix == QLatin1String("html") && existing == QLatin1String("htm")))
        path += QLatin1Char('.') + suffix;
    try {
        switch (index) {
        case 0:
            savePreparedReport(m_pages, path);
            break;
        case 1:
            exportPdf(m_pages, path, windowTitle());
            break;
        case 2:
            exportText(m_pages, path);
            break;
        case 3:
            exportHtml(m_pages, path, windowTitle());
            break;
        // Index 4, CSV.
        default:
            exportCsv(m_pages, path);
            break;
        }
    } catch (const EAppError& e) {
        reportFailure(this, e);
    }
}

// The help text appears in a message box captioned with the window's title.
void PreviewWindow::showHelp() { MessageDlg(lr_const::rs051.text(), mtInformation, mbOK, windowTitle()); }

}  // namespace report
