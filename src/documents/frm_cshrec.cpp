/*
 * Implements the cash posting dialog over a money row being inserted. ShowCshRec binds the row's
 * amount field through ds, prepares the fiscal receipt rows in the report data module, checks
 * whether the source already has an issued receipt, and then runs the dialog. edRecvChange
 * recomputes the change and the enabled finish buttons whenever the received sum changes. After OK
 * the chosen purpose is written into the row; if a receipt was asked for, the fiscal receipt
 * window runs and its text is appended to the row's note. The last purpose is restored when the
 * dialog is created and saved when it is destroyed.
 */
#include "documents/frm_cshrec.h"

#include "controls/dbfieldwidgets.h"
#include "controls/numberspinbox.h"
#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/money.h"
#include "core/fiscalreceipts.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/moneyservices.h"
#include "coreui/startup.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmCshRec> frmCshRec;

namespace {
const QString SettingsSection = QStringLiteral("CshRec");
const QString SettingsKey = QStringLiteral("DestPay");

// A key of the purposes list as the field stores it; Null for none.
QVariant purposeKey(const QVariant& key)
{
    // Null, empty, non-numeric and zero keys all mean none and give an invalid QVariant; "12"
    // gives 12 as a qlonglong.
    if (IsNullValue(key) || NvlStr(key).isEmpty())
        return {};
    bool ok = false;
    const qlonglong value = NvlStr(key).toLongLong(&ok);
    return ok && value != 0 ? QVariant(value) : QVariant();
}

bool samePurpose(const QVariant& a, const QVariant& b)
{
    const QVariant x = purposeKey(a), y = purposeKey(b);
    // Two none values are equal; otherwise both must be set and numerically equal, so the text "7"
    // and the number 7 count as the same purpose.
    return x.isValid() == y.isValid() && (!x.isValid() || x.toLongLong() == y.toLongLong());
}
}  // namespace

TfrmCshRec::TfrmCshRec(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCshRec"));
    setWindowTitle(QStringLiteral("Провести по кассе"));

    dbeToPay = new TDBEdit(this);
    dbeToPay->setObjectName(QStringLiteral("dbeToPay"));
    // Read-only display of the amount field of whatever dataset ds is bound to; ShowCshRec sets
    // the field name and the dataset on each call.
    dbeToPay->SetReadOnly(true);
    dbeToPay->setAlignment(Qt::AlignRight);
    QFont bold = dbeToPay->font();
    bold.setBold(true);
    dbeToPay->setFont(bold);
    dbeToPay->SetDataSource(&ds);

    edRecv = NewMoneySpinBox(this, QStringLiteral("edRecv"), false);
    // Every change of the received sum recomputes the change and which buttons are enabled.
    connect(edRecv, &QDoubleSpinBox::valueChanged, this, [this] { edRecvChange(); });
    edRmd = NewMoneySpinBox(this, QStringLiteral("edRmd"), false);
    edRmd->setReadOnly(true);
    edRmd->setFocusPolicy(Qt::NoFocus);

    lcbDestPay = new TwudloDBLookupEdit(this);
    lcbDestPay->setObjectName(QStringLiteral("lcbDestPay"));
    // Without a money data module the lookup has no source and offers no purposes.
    lcbDestPay->SetLookupSource(DMMoney ? &DMMoney->dsDestPay : nullptr);
    lcbDestPay->SetLookupField(QStringLiteral("DestPayID"));
    lcbDestPay->SetLookupDisplay(QStringLiteral("DestPayNm"));
    lcbDestPay->SetOnlyFromListValues(true);
    lcbDestPay->SetDirectInput(false);
    btDestPay_Clear = new QToolButton(this);
    btDestPay_Clear->setObjectName(QStringLiteral("btDestPay_Clear"));
    btDestPay_Clear->setText(QStringLiteral("X"));
    btDestPay_Clear->setAccessibleName(QStringLiteral("Очистить назначение платежа"));
    btDestPay_Clear->setFocusPolicy(Qt::NoFocus);
    connect(btDestPay_Clear, &QToolButton::clicked, this, &TfrmCshRec::btDestPay_ClearClick);

    btOK_FR = new QPushButton(QStringLiteral("С чеком ФР"), this);
    btOK_FR->setObjectName(QStringLiteral("btOK_FR"));
    connect(btOK_FR, &QPushButton::clicked, this, &TfrmCshRec::btOK_FRClick);
    btOK_NoFR = new QPushButton(QStringLiteral("Без чека ФР"), this);
    btOK_NoFR->setObjectName(QStringLiteral("btOK_NoFR"));
    // The no-receipt button starts as the default; edRecvChange moves the default to the receipt
    // button whenever that button is enabled.
    btOK_NoFR->setDefault(true);
    connect(btOK_NoFR, &QPushButton::clicked, this, &TfrmCshRec::btOK_NoFRClick);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, &TfrmCshRec::reject);
    lbIssuedReceipt = new QLabel(this);
    lbIssuedReceipt->setObjectName(QStringLiteral("lbIssuedReceipt"));
    lbIssuedReceipt->setWordWrap(true);
    lbIssuedReceipt->setAccessibleName(QStringLiteral("Чек уже выдан"));
    lbIssuedReceipt->hide();

    auto* form = new QFormLayout;
    // Each caption is the buddy of its field, so its & shortcut focuses that field. The purpose
    // row puts the lookup and the clear button in one layout but keeps the lookup as the buddy.
    const auto addRow = [&](const QString& caption, QWidget* field, QLayout* fieldLayout = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        if (fieldLayout)
            form->addRow(label, fieldLayout);
        else
            form->addRow(label, field);
    };
    addRow(QStringLiteral("&Сумма:"), dbeToPay);
    addRow(QStringLiteral("&Получено:"), edRecv);
    addRow(QStringLiteral("С&дача:"), edRmd);
    auto* purpose = new QHBoxLayout;
    purpose->addWidget(lcbDestPay, 1);
    purpose->addWidget(btDestPay_Clear);
    addRow(QStringLiteral("&Назначение платежа:"), lcbDestPay, purpose);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK_FR);
    buttons->addWidget(btOK_NoFR);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbIssuedReceipt);
    layout->addLayout(buttons);
    // A fixed size lets the dialog grow and shrink as the issued-receipt label is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(edRecv, lcbDestPay);

    // Restores the last purpose used; a stored 0 for none becomes an empty key.
    lcbDestPay->SetKeyValue(purposeKey(LocalSettings().readInteger(SettingsSection, SettingsKey, 0)));
}

TfrmCshRec::~TfrmCshRec()
{
    const QVariant key = purposeKey(lcbDestPay->KeyValue());
    // Saves the purpose shown at destruction (0 for none) and writes the settings file at once.
    LocalSettings().writeInteger(SettingsSection, SettingsKey, key.isValid() ? int(key.toLongLong()) : 0);
    LocalSettings().updateFile();
    if (frmCshRec == this)
        frmCshRec = nullptr;
}

Currency TfrmCshRec::Amount() const
{
    TDataSet* dataSet = ds.DataSet();
    // Without a bound dataset or a field name the amount is zero, which keeps both OK buttons
    // disabled.
    if (!dataSet || m_amountField.isEmpty())
        return {};
    return NvlCurr(dataSet->FieldByName(m_amountField).Value());
}

void TfrmCshRec::Unbind()
{
    ds.SetDataSet(nullptr);
    dbeToPay->SetDataField(QString());
}

int TfrmCshRec::ShowCshRec(TDataSet& dataSet, const QString& amountField, const QString& destPayField, const QString& noteField,
                           int mode, const QVariant& key)
{
    m_withReceipt = false;
    m_amountField = amountField;
    dbeToPay->SetDataField(amountField);
    lcbDestPay->SetKeyValue(purposeKey(dataSet.FieldByName(destPayField).Value()));
    ds.SetDataSet(&dataSet);
    edRecv->setFocus();
    // Starting the received sum at the amount makes the change zero. The valueChanged signal may
    // run edRecvChange here with the previous call's receipt total and issued flag, so it runs
    // again once both are set.
    edRecv->setValue(Amount().toDouble());
    edRecv->selectAll();

    // The receipt rows and their total; a register in use needs every line's unit.
    const bool useFR = Cfg().UseFR();
    QString error;
    bool aborted = false;
    if (!RDM) {
        error = QStringLiteral("The report module is not created.");
    } else {
        // The receipt rows are reset and rebuilt into qrRpt20_0 for this mode and key;
        // m_receiptTotal receives their total, which edRecvChange compares with the amount.
        RDM->ResetReceiptRows();
        try {
            RDM->FRData_Prepare(mode, key, RDM->qrRpt20_0, &m_receiptTotal, !useFR, error);
        } catch (const EAbort&) {
            aborted = true;
        } catch (const std::exception& e) {
            // A line the register cannot take ends the dialog like a refused preparation.
            error = ErrorText(e);
        }
    }
    // On failure the dataset is unbound and the receipt query closed before returning 0, so exec
    // is never reached.
    if (aborted || !error.isEmpty()) {
        Unbind();
        if (RDM)
            RDM->qrRpt20_0.Close();
        if (!aborted)
            MessageDlg(error, mtWarning, mbOK);
        return 0;
    }

    // A payment gets one receipt on the register: a source that has one says which.
    const TIssuedReceipt issued = DMConnection ? IssuedFiscalReceipt(DMConnection->DB, mode, key) : TIssuedReceipt();
    m_receiptIssued = issued.Issued();
    lbIssuedReceipt->setText(m_receiptIssued ? IssuedReceiptText(issued) : QString());
    lbIssuedReceipt->setVisible(m_receiptIssued);
    edRecvChange();
    int result = exec();
    const QVariant chosen = purposeKey(lcbDestPay->KeyValue());
    // Both values are read before Unbind; the receipt counts only if its button was still enabled
    // when the dialog closed.
    const bool receiptAsked = m_withReceipt && btOK_FR->isEnabled();
    Unbind();

    if (result == mrOk) {
        TField& purpose = dataSet.FieldByName(destPayField);
        // The row is switched to edit only when the purpose actually changes and the row is not
        // already being inserted or edited.
        if (!samePurpose(chosen, purpose.Value())) {
            if (dataSet.State() != dsInsert && dataSet.State() != dsEdit)
                dataSet.Edit();
            purpose.SetValue(chosen);
        }
        if (receiptAsked && useFR) {
            TfrmFPrn* receiptWindow = frmFPrn;
            std::unique_ptr<TfrmFPrn> own;
            // Without a shared receipt window, a temporary one is created and destroyed when this
            // block ends.
            if (!receiptWindow) {
                own = std::make_unique<TfrmFPrn>(parentWidget());
                receiptWindow = own.get();
            }
            receiptWindow->cbToManyTab->setVisible(false);
            RDM->SetReceiptItemKinds(RDM->qrRpt20_0, mode);
            if (receiptWindow->ShowModal(mode, key) == mrOk) {
                TField& note = dataSet.FieldByName(noteField);
                const QString text = NvlStr(note.Value());
                const QString receipt = receiptWindow->FRDocInfo_ToStr();
                if (dataSet.State() != dsInsert && dataSet.State() != dsEdit)
                    dataSet.Edit();
                // The receipt text is appended after "; " to an existing note, or becomes the note
                // when the note is empty: "аванс" becomes "аванс; " followed by the receipt.
                note.SetValue(text.isEmpty() ? receipt : text + QStringLiteral("; ") + receipt);
            }
        }
    }
    // RDM is non-null here, because its absence set an error and returned earlier.
    RDM->qrRpt20_0.Close();
    return result;
}

void TfrmCshRec::edRecvChange()
{
    const Currency amount = Amount();
    // Example: an amount of 150 with 200 received gives change 50; with 100 received the change is
    // -50, which is not payable and is shown as 0.
    Currency change = Currency::fromDouble(edRecv->value()) - amount;
    const bool payable = amount > Currency() && change >= Currency();
    btOK_NoFR->setEnabled(payable);
    if (!payable)
        change = Currency();
    // Printing a receipt also needs a register in use, receipt rows totalling exactly the amount,
    // and no receipt already issued for the source.
    btOK_FR->setEnabled(payable && Cfg().UseFR() && m_receiptTotal == amount && !m_receiptIssued);
    // Enter takes the receipt whenever one can be printed: a register in use is not skipped.
    const bool receiptFirst = btOK_FR->isEnabled();
    btOK_FR->setDefault(receiptFirst);
    btOK_NoFR->setDefault(!receiptFirst);
    edRmd->setValue(change.toDouble());
}

void TfrmCshRec::btOK_FRClick()
{
    m_withReceipt = true;
    done(mrOk);
}

void TfrmCshRec::btOK_NoFRClick()
{
    m_withReceipt = false;
    done(mrOk);
}

void TfrmCshRec::btDestPay_ClearClick() { lcbDestPay->SetKeyValue(QVariant()); }

// Escape and the Cancel button both end here with mrCancel, which ShowCshRec treats as not
// confirmed.
void TfrmCshRec::reject() { done(mrCancel); }

void InstallCshRecWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmCshRec"), [] {
        frmCshRec = new TfrmCshRec(Startup::MainForm());
        Commands().Provide(
            Services::ShowCshRec,
            [](const TCshRecRequest& request) {
                // The service returns 0 when the dialog is gone or the request has no dataset.
                if (!frmCshRec || !request.dataSet)
                    return 0;
                return frmCshRec->ShowCshRec(*request.dataSet, request.amountField, request.destPayField, request.noteField,
                                             request.mode, request.key);
            },
            frmCshRec);
        return frmCshRec.data();
    });
}
