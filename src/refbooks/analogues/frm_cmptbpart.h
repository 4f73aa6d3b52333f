#pragma once
// The analogues window "Аналоги": the other goods of one item's analogue group, with adding
// (through a goods tree book of its own, over the goods that may join) and taking goods out of
// the group. Modal, it opens centred and its caller reads the list again when something changed.
// Modeless, it stays on top while the caller keeps working: the switch "Показать только аналоги"
// lets the caller narrow its own list to the group, and the call-back tells the caller of the
// switch, of changes and of the window closing (with the reason the closer gave).
//
// One instance lives from the start (frmCmptbPart); it serves the analogue columns of the goods
// grids through the services of coreui/kit/analogues.h.
#include "coreui/kit/analogues.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QToolBar;
class TfrmTreeHB;
class TwudloDBGrid;

class TfrmCmptbPart : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCmptbPart(QWidget* parent = nullptr);
    ~TfrmCmptbPart() override;

    int ShowAnaloguesModal(const QVariant& goods, bool editRight, TAnalogueChanges& changes);
    void ShowAnaloguesModeless(TCmptbPartCallBack callBack, const QVariant& goods, bool editRight);
    // The close reason becomes the given one, then the window closes (also when not shown).
    void CloseWithReason(const void* reason);
    bool IsAnalogueFilterOn() const;
    QString AnalogueItemName() const;
    // The shown item's group (Null without one).
    QVariant GroupKey() const { return m_group; }
    // The goods item joins the shown item's group (nothing when it may not).
    void AddAnalogue(int goods);
    // Callers open the window through ShowAnaloguesModal; an opening of its own is refused.
    int exec() override;

    // ---- controls
    QLabel* lbPrtNm = nullptr;
    QToolBar* tlb = nullptr;
    QAction *tbAdd = nullptr, *tbDel = nullptr, *tbSpr1 = nullptr, *tbFltr = nullptr;
    TwudloDBGrid* dbg = nullptr;

    // ---- handlers
    void tbAddClick();
    void tbDelClick();
    void tbFltrClick(bool byUser);

    // The goods book used for adding, while it is open.
    TfrmTreeHB* GoodsBook() const { return m_book.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void LoadAnalogues(int goods, bool editRight);
    void CloseAnalogueQueries();
    void UpdateAnalogueButtons();
    void RefreshAnalogues();
    void NotifyAnalogueChanges();
    void FormClose();
    void AddAnalogueFromBook();
    void restoreLayout(bool withPosition);
    void saveLayout();

    int m_goodsBookModified = 0;
    bool m_analoguesChanged = false;
    bool m_editRight = false;
    TCmptbPartCallBack m_callBack;
    QVariant m_group;
    const void* m_closeReason = nullptr;
    int m_shownGoods = 0;
    bool m_closing = false;
    std::unique_ptr<TfrmTreeHB> m_book;
    QPointer<QWidget> m_home;  // the owner it was made with
};

// The window while it exists (created at start).
extern QPointer<TfrmCmptbPart> frmCmptbPart;

// The window serves the analogue columns.
void ProvideAnalogues(TfrmCmptbPart& window);
// Gives the start its frmCmptbPart window, serving the analogue columns once created.
void InstallCmptbPartWindow();
