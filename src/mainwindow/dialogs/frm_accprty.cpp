/*
 * A frameless modal popup that edits a bit-flag integer as a checkable list, one item per bit.
 * EditFlags fills the list from the texts and the incoming flags, sizes the window and places it
 * at the cursor, runs it modally, then writes the checked bits back. The buttons, Enter and Esc
 * all end the loop through done with 1 or 2. InstallAccPrtyWindow creates the single instance on
 * demand and hands the flags cells a closure that answers Cancel once the window is gone.
 */
#include "mainwindow/dialogs/frm_accprty.h"

#include "coreui/startup.h"
#include "mainwindow/kit/flagcells.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmAccPrty> frmAccPrty;

namespace {
// These are the result codes of exec and EditFlags. OK is 1, the same value as QDialog::Accepted,
// and Cancel is 2, so every way of closing must call done with one of them instead of reject's
// default 0.
const int ResultOK = 1;
const int ResultCancel = 2;
// This is the base size; EditFlags can only make the height larger.
const QSize PopupSize(170, 119);
}  // namespace

TfrmAccPrty::TfrmAccPrty(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAccPrty"));
    setWindowTitle(QStringLiteral("Свойства"));
    setModal(true);

    pnlAll = new QFrame(this);
    pnlAll->setObjectName(QStringLiteral("pnlAll"));
    pnlAll->setFrameShape(QFrame::Box);
    pnlAll->setLineWidth(1);

    clb = new QListWidget(pnlAll);
    clb->setObjectName(QStringLiteral("clb"));
    clb->setAccessibleName(QStringLiteral("Свойства"));
    clb->setFrameShape(QFrame::NoFrame);

    pnlBtn = new QWidget(pnlAll);
    pnlBtn->setObjectName(QStringLiteral("pnlBtn"));
    auto makeButton = [this](const char* name, QStyle::StandardPixmap picture, const QString& accessible) {
        auto* button = new QToolButton(pnlBtn);
        button->setObjectName(QLatin1String(name));
        button->setIcon(style()->standardIcon(picture));
        button->setAutoRaise(true);
        button->setFixedSize(24, 24);
        button->setToolTip(accessible);
        button->setAccessibleName(accessible);
        return button;
    };
    btOK = makeButton("btOK", QStyle::SP_DialogOkButton, QStringLiteral("OK"));
    btCancel = makeButton("btCancel", QStyle::SP_DialogCancelButton, QStringLiteral("Отмена"));
    connect(btOK, &QToolButton::clicked, this, &TfrmAccPrty::btOKClick);
    connect(btCancel, &QToolButton::clicked, this, &TfrmAccPrty::btCancelClick);

    auto* buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(0, 0, 2, 2);
    buttons->setSpacing(2);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* panel = new QVBoxLayout(pnlAll);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);
    panel->addWidget(clb, 1);
    panel->addWidget(pnlBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlAll);
    resize(PopupSize);
}

QPoint TfrmAccPrty::PopupPosition(const QPoint& cursor, const QSize& size)
{
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint place = cursor;
    if (!screen)
        return place;
    // Example: on a 1920×1080 area at the origin, a 170×119 popup at cursor (1850, 1000) passes
    // both edges. x becomes 1920-170 = 1750 and y becomes 1080-119 = 961.
    const QRect area = screen->availableGeometry();
    // The left and top edges are not clamped: only what passes the right or bottom edge moves.
    if (place.x() + size.width() > area.x() + area.width())
        place.setX(area.x() + area.width() - size.width());
    if (place.y() + size.height() > area.y() + area.height())
        place.setY(area.y() + area.height() - size.height());
    return place;
}

int TfrmAccPrty::EditFlags(const QStringList& texts, int& flags)
{
    clb->clear();
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QListWidgetItem(texts.at(i), clb);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Only bits 0 to 30 are read, which keeps 1 << i a positive int; any text after the 31st
        // starts unchecked.
        item->setCheckState(i < 31 && (flags & (1 << i)) ? Qt::Checked : Qt::Unchecked);
    }
    if (clb->count() > 0)
        clb->setCurrentRow(0);
    // As many items as texts: the window grows when they do not fit its usual height.
    const int listHeight = clb->count() * clb->sizeHintForRow(0) + 4;
    QSize size = PopupSize;
    size.setHeight(qMax(size.height(), listHeight + pnlBtn->sizeHint().height() + 4));
    resize(size);
    move(PopupPosition(QCursor::pos(), size));
    clb->setFocus();
    // Any result other than OK counts as Cancel, including Esc through reject.
    const int result = exec() == ResultOK ? ResultOK : ResultCancel;

    // The flags are rebuilt from the check boxes even on Cancel, so bit 31 of the incoming value
    // is always dropped.
    flags = 0;
    for (int i = 0; i < clb->count() && i < 31; ++i)
        if (clb->item(i)->checkState() == Qt::Checked)
            flags |= 1 << i;
    return result;
}

void TfrmAccPrty::btOKClick() { done(ResultOK); }

void TfrmAccPrty::btCancelClick() { done(ResultCancel); }

void TfrmAccPrty::reject() { done(ResultCancel); }

void TfrmAccPrty::keyPressEvent(QKeyEvent* event)
{
    // Enter confirms wherever the focus is, before the list or a focused button can act on it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InstallAccPrtyWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmAccPrty"), [] {
        frmAccPrty = new TfrmAccPrty(Startup::MainForm());
        SetFlagsEditor(
            [](const QStringList& texts, int& flags) { return frmAccPrty ? frmAccPrty->EditFlags(texts, flags) : ResultCancel; });
        return frmAccPrty.data();
    });
}
