#pragma once
// The preview of a prepared report: a modal window captioned with the report's title, with
// zoom, find, print, save and export, opening a saved report, help and close. The pages cannot
// be edited; the window reads nothing but its own copy of them.
//
// Tests take the prepared pages instead of the modal window through a catcher, as the prompter
// answers message boxes, and drive PreviewWindow itself with QTest.
#include "platform/report/preparedreport.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;

namespace report {

struct PreviewRequest {
    QString title;
    int copies = 1;
    PreparedReport pages;
};

namespace PreviewCatcher {
using Catcher = std::function<void(const PreviewRequest& request)>;
// Replaces the catcher (an empty one shows the window); returns the previous one.
Catcher setCatcher(Catcher catcher);
}  // namespace PreviewCatcher

// Takes every preview for its lifetime and keeps what would have been shown.
class ScopedPreviewCatcher {
public:
    ScopedPreviewCatcher();
    ~ScopedPreviewCatcher();
    ScopedPreviewCatcher(const ScopedPreviewCatcher&) = delete;
    ScopedPreviewCatcher& operator=(const ScopedPreviewCatcher&) = delete;

    const QList<PreviewRequest>& requests() const { return m_requests; }

private:
    PreviewCatcher::Catcher m_previous;
    QList<PreviewRequest> m_requests;
};

// Shows the pages modally (or hands them to the catcher).
void showPreview(const PreparedReport& pages, const QString& title, int copies, QWidget* parent = nullptr);

// The pages one below the other at a zoom factor, the found text marked.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setReport(const PreparedReport* report);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Where a page lies in the view, in pixels.
    QRect pageRect(int index) const;
    // The page at a height of the view (0-based).
    int pageAt(int y) const;
    // Marks an area of a page (mm); a negative page marks nothing.
    void setMark(int page, const QRectF& area);
    QRect markRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelsPerMm() const;
    QSize pageSize(int index) const;

    const PreparedReport* m_report = nullptr;
    double m_zoom = 1.0;
    int m_markPage = -1;
    QRectF m_markArea;
};

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const PreparedReport& pages, const QString& title, int copies, QWidget* parent = nullptr);

    const PreparedReport& pages() const { return m_pages; }
    int currentPage() const;  // 1-based; 0 without pages
    double zoom() const;

public slots:
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void findNext();
    void printPages();
    void openPages();
    void savePages();
    void showHelp();
    void goToPage(int page);  // 1-based

private:
    void setZoom(double zoom);
    void updatePageLabel();
    void setPages(PreparedReport pages);
    QToolBar* buildToolBar();

    PreparedReport m_pages;
    int m_copies = 1;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_find = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    int m_currentPage = 1;
    bool m_turning = false;  // the window scrolls itself: the current page is set, not guessed
    int m_foundPage = -1;  // where the last search stopped
    int m_foundItem = -1;
};

}  // namespace report
