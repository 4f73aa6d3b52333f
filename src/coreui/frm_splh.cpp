/*
 * Shows a splash window during start-up and keeps a single instance in the frmSplh pointer.
 * ShowSplash creates the window when it is missing, fills it and shows it. SetSplashText changes
 * only the progress line, and HideSplash closes the window, which deletes it. Each update repaints
 * at once and processes pending non-input events, so the text appears while start-up work keeps
 * the event loop busy.
 */
#include "frm_splh.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TfrmSplh> frmSplh;

TfrmSplh::TfrmSplh(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplh"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(SplashWidth, SplashHeight);

    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setFixedSize(LogoSize, LogoSize);
    imLogo->setAlignment(Qt::AlignCenter);

    lbAppNm = new QLabel(this);
    lbAppNm->setObjectName(QStringLiteral("lbAppNm"));
    QFont bold = lbAppNm->font();
    bold.setBold(true);
    lbAppNm->setFont(bold);

    lbAppDesc = new QLabel(this);
    lbAppDesc->setObjectName(QStringLiteral("lbAppDesc"));
    QFont italic = lbAppDesc->font();
    italic.setItalic(true);
    lbAppDesc->setFont(italic);
    lbAppDesc->setWordWrap(true);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    pnlTxt = new QLabel(this);
    pnlTxt->setObjectName(QStringLiteral("pnlTxt"));
    pnlTxt->setAccessibleName(QStringLiteral("progress"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(lbAppNm);
    texts->addWidget(lbAppDesc, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(imLogo, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(3);
    layout->addLayout(top, 1);
    layout->addWidget(rule);
    layout->addWidget(pnlTxt);

    // Centred on the primary screen's available area; with no screen the window keeps its
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplh::closeEvent(QCloseEvent* event)
{
    // Closing frees the window (WA_DeleteOnClose); from now on there is none.
    if (frmSplh == this)
        frmSplh = nullptr;
    QWidget::closeEvent(event);
}

namespace {
// repaint draws at once, and ExcludeUserInputEvents lets paint and show events through without
// handling clicks or keys during start-up.
void paintNow()
{
    frmSplh->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

void ShowSplash(const QString& title, const QString& text, const QString& description, const QIcon& icon)
{
    if (!frmSplh)
        frmSplh = new TfrmSplh;
    // An empty title keeps the shown title, description and logo, so later calls can change just
    // the progress text.
    if (!title.isEmpty()) {
        frmSplh->pnlTxt->setText(text);
        frmSplh->lbAppDesc->setText(description);
        frmSplh->lbAppNm->setText(title);
        // The icon's image whose size fits the logo best, scaled keeping its proportions.
        if (!icon.isNull())
            frmSplh->imLogo->setPixmap(icon.pixmap(QSize(TfrmSplh::LogoSize, TfrmSplh::LogoSize)));
    }
    // Set again outside the title block so that calls with an empty title still update the
    // progress line.
    frmSplh->pnlTxt->setText(text);
    if (!frmSplh->isVisible())
        frmSplh->show();
    paintNow();
}

void SetSplashText(const QString& text)
{
    // Without a splash window there is nothing to update, and none is created.
    if (!frmSplh)
        return;
    frmSplh->pnlTxt->setText(text);
    paintNow();
}

void HideSplash()
{
    // close deletes the window through WA_DeleteOnClose, and closeEvent clears frmSplh.
    if (frmSplh)
        frmSplh->close();
}
