/*
 * Builds the check-box picker dialog and fills it from a dataset on each call. SelectChecked
 * clears the list, adds one checkable item per row with its key kept at the same index in m_keys,
 * runs the dialog modally and then collects the ticked rows. The all box and the single-choice
 * rule both work on the list while m_allHandler is true and with list signals blocked, so their
 * own changes do not set each other off.
 */
#include "refbooks/selinhbfrm.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The shared instance; QPointer turns null when the dialog is destroyed.
QPointer<TfrmHBChkBxs> frmHBChkBxs;

TfrmHBChkBxs::TfrmHBChkBxs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHBChkBxs"));
    setWindowTitle(QStringLiteral(" Выбор"));
    auto* layout = new QVBoxLayout(this);
    clb = new QListWidget(this);
    clb->setObjectName(QStringLiteral("clb"));
    clb->setAccessibleName(QStringLiteral("Выбор"));
    layout->addWidget(clb, 1);

    pnlcb = new QWidget(this);
    pnlcb->setObjectName(QStringLiteral("pnlcb"));
    auto* all = new QHBoxLayout(pnlcb);
    all->setContentsMargins(0, 0, 0, 0);
    cbAll = new QCheckBox(QStringLiteral("установить/убрать все флажки"), pnlcb);
    cbAll->setObjectName(QStringLiteral("cbAll"));
    all->addWidget(cbAll);
    layout->addWidget(pnlcb);

    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(QStringLiteral("pnlBtn"));
    auto* buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(0, 0, 0, 0);
    btOk = new QPushButton(QStringLiteral("Ok"), pnlBtn);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), pnlBtn);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addWidget(pnlBtn);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbAll, &QCheckBox::clicked, this, [this] {
        // m_allHandler is true only while the dialog is running, so the all box ticks rows only
        // then.
        if (m_allHandler)
            cbAllClick();
    });
    // itemChanged also fires on check-state changes, which is how single choice is enforced.
    connect(clb, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { clbClickCheck(item); });
    resize(360, 420);
}

int TfrmHBChkBxs::SelectChecked(TDataSet& DataSet, const QString& KeyField, const QString& DisplayField, const QString& Caption,
                                QList<int>& IDs, QString& Text, QStringList* Names, bool SingleChoice)
{
    // 1. Caption and the all box.
    setWindowTitle(Caption);
    m_allHandler = false;
    cbAll->setChecked(false);
    // The disabled all box is what clbClickCheck reads as single-choice mode.
    cbAll->setEnabled(!SingleChoice);

    // 2. Everything from before goes.
    IDs.clear();
    Text.clear();
    if (Names)
        Names->clear();
    clb->clear();
    m_keys.clear();

    // 3. One item a row, with its key.
    const bool byRecNo = KeyField == QLatin1String("!RecNo!");
    TField* key = byRecNo ? nullptr : &DataSet.FieldByName(KeyField);
    TField& display = DataSet.FieldByName(DisplayField);
    {
        // Blocked so setting the new items' check state does not run clbClickCheck.
        const QSignalBlocker block(clb);
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            auto* item = new QListWidgetItem(display.IsNull() ? QString() : display.DisplayText(), clb);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // m_keys stays parallel to the list rows. Example: rows A (key 5), B (Null key), C
            // (key 7) give m_keys {5, 0, 7}.
            m_keys << (byRecNo ? DataSet.RecNo() : (key->IsNull() ? 0 : key->AsInteger()));
        }
    }

    // 4. Shown with nothing ticked.
    m_allHandler = true;
    // exec blocks until OK or Cancel closes the dialog.
    const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;

    // 5. The ticked rows, in list order.
    m_allHandler = false;
    QStringList texts;
    for (int i = 0; i < clb->count(); ++i) {
        if (clb->item(i)->checkState() != Qt::Checked)
            continue;
        // With A and C ticked in the example, IDs becomes {5, 7} and Text "A, C".
        IDs << m_keys.value(i);
        texts << clb->item(i)->text();
    }
    Text = texts.join(QStringLiteral(", "));
    if (Names)
        *Names = texts;
    return result;
}

void TfrmHBChkBxs::showEvent(QShowEvent* event)
{
    // No row is highlighted when the dialog appears.
    clb->clearSelection();
    QDialog::showEvent(event);
}

void TfrmHBChkBxs::cbAllClick()
{
    const Qt::CheckState state = cbAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    // Blocked so ticking every row does not run clbClickCheck once per item.
    const QSignalBlocker block(clb);
    for (int i = 0; i < clb->count(); ++i)
        clb->item(i)->setCheckState(state);
}

// Single choice: the row ticked is the only one.
void TfrmHBChkBxs::clbClickCheck(QListWidgetItem* item)
{
    // Nothing to do in multi-choice mode or when a row was unticked.
    if (cbAll->isEnabled() || !item || item->checkState() != Qt::Checked)
        return;
    // Blocked so unticking the others does not re-enter this handler.
    const QSignalBlocker block(clb);
    for (int i = 0; i < clb->count(); ++i)
        if (clb->item(i) != item)
            clb->item(i)->setCheckState(Qt::Unchecked);
}
