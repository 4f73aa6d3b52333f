/*
 * Re-prices a repair work so that the work plus the materials linked to it come to a typed total.
 * LinkWorkMaterial keeps the current rows of the works and materials datasets, finds the work, and
 * sums the materials whose DvcWrk is that work. It fills the three money editors and runs the
 * dialog. OK turns the new work amount into a unit price with WorkUnitPriceFor and posts it to the
 * work row. The last confirmed work and total are kept between runs, and the dialog is offered to
 * other code as a command service created at startup.
 */
#include "mainwindow/dialogs/frm_lnkwrkmat.h"

#include "controls/numberspinbox.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/money.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairworks.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "coreui/cardservices.h"
#include "coreui/startup.h"
#include "mainwindow/dialogs/frm_lnkwrkmat_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmLnkWrkMat> frmLnkWrkMat;

namespace {

// Only the total editor is enabled; the work and material amounts are derived.
QDoubleSpinBox* moneyEditor(QWidget* parent, const char* name, bool enabled)
{
    auto* editor = NewMoneySpinBox(parent, QLatin1String(name), true);
    editor->setEnabled(enabled);
    return editor;
}

Currency editorValue(const QDoubleSpinBox* editor) { return Currency::fromDouble(editor->value()); }

QString moneyText(Currency amount) { return TDMMoney::GeneralAmountText(amount) + CurrencySymbol; }

// A dataset's current row kept over the dialog: its edit posted, then its controls quiet. A post
// that raises leaves the controls as they were; one the dataset reported as failed ends the
// dialog before it opens (the link it was to price is not stored).
struct KeptRow {
    // Editing state is read before the post, which changes it. A post the dataset reports as
    // failed aborts before any control is disabled.
    explicit KeptRow(TDataSet& ds) : ds(ds)
    {
        const bool editing = ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert);
        PostIfEditing(ds);
        if (editing && ds.PostFailed())
            Abort();
        ds.DisableControls();
        if (ds.Active())
            bookmark = ds.GetBookmark();
    }
    ~KeptRow()
    {
        // Puts the cursor back on the remembered row, since LinkWorkMaterial locates the work and
        // moves it.
        if (ds.Active() && ds.BookmarkValid(bookmark))
            ds.GotoBookmark(bookmark);
        ds.EnableControls();
    }
    TDataSet& ds;
    TBookmark bookmark;
};

}  // namespace

// Inverts amount = price × quantity × (1 − discount/100). For example 900 with quantity 2 and a 10
// discount gives 900 / (0.9 × 2) = 500, rounded half-even. A zero quantity or a 100 discount would
// divide by zero, so the amount is returned as the price.
Currency WorkUnitPriceFor(Currency amount, double quantity, double discount)
{
    if (quantity == 0 || discount == 100)
        return amount;
    return Currency::fromDoubleHalfEven(amount.toDouble() / ((1 - discount / 100) * quantity));
}

TfrmLnkWrkMat::TfrmLnkWrkMat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLnkWrkMat"));
    setWindowTitle(QStringLiteral("Привязка материалов и работ"));

    lcbWrk = new TwudloDBLookupEdit(this);
    lcbWrk->setObjectName(QStringLiteral("lcbWrk"));
    lcbWrk->SetLookupField(QStringLiteral("DvcWrkID"));
    lcbWrk->SetLookupDisplay(QStringLiteral("luWrkNm"));
    QFont bold = lcbWrk->font();
    bold.setBold(true);
    lcbWrk->setFont(bold);
    lcbWrk->setEnabled(false);
    lcbTMC = new TwudloDBLookupEdit(this);
    lcbTMC->setObjectName(QStringLiteral("lcbTMC"));
    lcbTMC->SetLookupField(QStringLiteral("TMCMvID"));
    lcbTMC->SetLookupDisplay(QStringLiteral("luTMCNm"));
    lcbTMC->setEnabled(false);
    edPrcTMC = moneyEditor(this, "edPrcTMC", false);
    edPrcWrk = moneyEditor(this, "edPrcWrk", false);
    edPrcTtl = moneyEditor(this, "edPrcTtl", true);
    connect(edPrcTtl, &QDoubleSpinBox::valueChanged, this, [this] { edPrcTtlChange(); });

    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setMinimumWidth(320);
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &TfrmLnkWrkMat::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    auto addRow = [this, form](const char* name, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        QWidget* buddy = field;
        if (auto* lookup = qobject_cast<TwudloDBLookupEdit*>(field))
            buddy = lookup->Edit();
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    addRow("lbWrk", QStringLiteral("Работа (услуга):"), lcbWrk);
    addRow("lbTMC", QStringLiteral("Материал:"), lcbTMC);
    addRow("lbPrcTMC", QStringLiteral("Стоимость материалов:"), edPrcTMC);
    addRow("lbPrcWrk", QStringLiteral("Стоимость работ:"), edPrcWrk);
    addRow("lbPrcTtl", QStringLiteral("&Полная стоимость услуги:"), edPrcTtl);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOk, 1);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Total less materials to four decimals, for example 1500 − 600 = 900.
Currency TfrmLnkWrkMat::NewWorkPrice() const { return (editorValue(edPrcTtl) - editorValue(edPrcTMC)).rounded(4); }

void TfrmLnkWrkMat::edPrcTtlChange()
{
    edPrcWrk->setValue((editorValue(edPrcTtl) - editorValue(edPrcTMC)).toDouble());
    UpdateOkButton();
}

// A negative price disables OK and blanks its caption. An unchanged price shows the one-amount
// caption, and a changed one shows the old and new amounts.
void TfrmLnkWrkMat::UpdateOkButton()
{
    const Currency price = NewWorkPrice();
    if (price < Currency()) {
        btOk->setEnabled(false);
        btOk->setText(QString());
        return;
    }
    btOk->setEnabled(true);
    if (price == m_initialWorkPrice)
        btOk->setText(PascalFormat(frm_lnkwrkmat::rs002, {moneyText(price)}));
    else
        btOk->setText(PascalFormat(frm_lnkwrkmat::rs001, {moneyText(m_initialWorkPrice), moneyText(price)}));
}

int TfrmLnkWrkMat::LinkWorkMaterial(const QVariant& workKey, const QVariant& materialKey)
{
    // Returns Rejected without the data modules, and also when the work key is NULL or not found;
    // the dialog is shown only after the work is located.
    if (!DMRepairWorks || !DMRepairMaterials)
        return QDialog::Rejected;
    TDataSet& works = DMRepairWorks->qrDvcWrk;
    TDataSet& materials = DMRepairMaterials->qrDvc_TMCMv;
    int result = QDialog::Rejected;
    {
        // Both rows are kept before the lookups are bound; the destructors run after the lookups
        // are detached below.
        const KeptRow keptWork(works);
        const KeptRow keptMaterial(materials);
        lcbWrk->SetLookupSource(&DMRepairWorks->dsDvcWrk);
        lcbTMC->SetLookupSource(&DMRepairMaterials->dsDvc_TMCMv);
        lcbWrk->SetKeyValue(workKey);
        lcbTMC->SetKeyValue(materialKey);
        if (works.Active() && !IsNullValue(workKey) && works.Locate(QStringLiteral("DvcWrkID"), workKey)) {
            // Keeps edPrcTtlChange from running on the setValue calls below before
            // m_initialWorkPrice is set.
            QSignalBlocker quiet(edPrcTtl);
            edPrcWrk->setValue(NvlCurr(works.FieldByName(QStringLiteral("clcAmnt")).Value()).toDouble());
            Currency linked;
            if (materials.Active()) {
                TField& link = materials.FieldByName(QStringLiteral("DvcWrk"));
                TField& amount = materials.FieldByName(QStringLiteral("clcAmnt"));
                // Reads rows by index without moving the cursor. Rows with a NULL DvcWrk are
                // skipped, and the keys are compared as integers.
                for (int row = 0; row < materials.RecordCount(); ++row)
                    if (!IsNullValue(materials.RowValue(row, link)) && NvlInt(materials.RowValue(row, link)) == NvlInt(workKey))
                        linked += NvlCurr(materials.RowValue(row, amount));
            }
            edPrcTMC->setValue(linked.toDouble());
            // For the work confirmed last time the total typed then comes back, whatever was
            // shown for other works in between.
            if (IsNullValue(m_lastWork) || NvlInt(m_lastWork) != NvlInt(workKey))
                edPrcTtl->setValue((editorValue(edPrcWrk) + editorValue(edPrcTMC)).toDouble());
            else
                edPrcTtl->setValue(m_lastTotal.toDouble());
            quiet.unblock();
            // The work's amount when the dialog opens; the OK caption and btOkClick compare the
            // new price with it.
            m_initialWorkPrice = editorValue(edPrcWrk);
            UpdateOkButton();
            edPrcTtl->setFocus();
            edPrcTtl->selectAll();
            result = exec();
            // btOkClick rejects an unchanged price, so confirming one leaves the remembered work
            // and total as they were.
            if (result == QDialog::Accepted) {
                m_lastWork = workKey;
                m_lastTotal = editorValue(edPrcTtl);
            }
        }
        lcbWrk->SetLookupSource(nullptr);
        lcbTMC->SetLookupSource(nullptr);
    }
    return result;
}

void TfrmLnkWrkMat::btOkClick()
{
    // The price the caption offers: the total typed less the materials.
    const Currency price = NewWorkPrice();
    // Stops here because a negative work price cannot be stored.
    if (price < Currency())
        return;
    if (price == m_initialWorkPrice) {
        reject();  // nothing to change
        return;
    }
    TDataSet& works = DMRepairWorks->qrDvcWrk;
    bool stored = false;
    RunShowingErrors([&] {
        // Edit is called on the row that LinkWorkMaterial located.
        works.Edit();
        if (works.State() != dsEdit)
            return;  // the rules refused the change
        const double quantity = NvlFloat(works.FieldByName(QStringLiteral("Qnt")).Value());
        const double discount = NvlFloat(works.FieldByName(QStringLiteral("Dsc")).Value());
        // The new work amount is stored as a unit price, so that quantity and discount give it
        // back.
        works.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(WorkUnitPriceFor(price, quantity, discount)));
        works.Post();
        stored = !works.PostFailed();
    });
    // When the edit is refused or the post fails, the dialog stays open with the typed total.
    if (stored)
        accept();
}

void ProvideWorkMaterialLink(TfrmLnkWrkMat& dialog)
{
    // The service answers Rejected once the dialog has been destroyed.
    const QPointer<TfrmLnkWrkMat> window(&dialog);
    Commands().Provide(
        Services::LinkWorkMaterial,
        [window](const QVariant& work, const QVariant& material) {
            return window ? window->LinkWorkMaterial(work, material) : int(QDialog::Rejected);
        },
        &dialog);
}

void InstallLnkWrkMatWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmLnkWrkMat"), [] {
        // Created with the main form as parent when the startup slot runs, and registered as the
        // service right after.
        frmLnkWrkMat = new TfrmLnkWrkMat(Startup::MainForm());
        ProvideWorkMaterialLink(*frmLnkWrkMat);
        return frmLnkWrkMat.data();
    });
}
