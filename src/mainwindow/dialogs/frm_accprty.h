#pragma once
// The flag popup: a small frameless window that edits an integer of bit flags as one check box
// per bit, opened at the mouse cursor. One instance, frmAccPrty, created at start; it edits the
// flags cells of the main window's grids (flagcells.h).
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QFrame;
class QListWidget;
class QToolButton;

class TfrmAccPrty : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAccPrty(QWidget* parent = nullptr);

    QFrame* pnlAll = nullptr;
    QListWidget* clb = nullptr;
    QWidget* pnlBtn = nullptr;
    QToolButton* btOK = nullptr;
    QToolButton* btCancel = nullptr;

    // Item i stands for bit i. Shown modally at the mouse cursor; afterwards flags hold exactly
    // the checked items' bits whatever the result (the caller keeps them only on 1).
    // 1 OK, 2 Cancel.
    int EditFlags(const QStringList& texts, int& flags);

    // Where a popup of that size opens for the cursor: at the cursor, moved left and up only as
    // far as the right and bottom edges of the available area of the screen under the cursor
    // (the primary screen's when none lies there) require.
    static QPoint PopupPosition(const QPoint& cursor, const QSize& size);

    void btOKClick();
    void btCancelClick();

public slots:
    void reject() override;  // Esc: as Cancel

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern QPointer<TfrmAccPrty> frmAccPrty;

// Fills the start's slot "frmAccPrty" and hands the popup to the flags cells.
void InstallAccPrtyWindow();
