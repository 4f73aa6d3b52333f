/*
 * A modal dialog that chooses how a repair uses a device code: none (1), assigning its own code
 * (2) or linked to another repair's code (3). EditDeviceCode starts from the mode the repair's
 * fields give and offers mode 2 only when the client and device are filled in. After OK it writes
 * the chosen mode to the DID field, linking through LinkDeviceCode, and unlinks the other repairs
 * when this repair gives up its code. The radio handlers run only while the dialog is open, and
 * rbLnkDIDChange asks the search for a target, going back to the old mode when none is usable.
 */
#include "mainwindow/dialogs/frm_did.h"

#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/devicecode.h"
#include "core/dm/connection.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "mainwindow/dialogs/devicecodelink.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/errors.h"
#include "platform/i18n/resourcestring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_did, rs001, "Будет выполнена отвязка кода <%s> от ремонтов. Отменить это действие будет невозможно.")
VLBRK_RESOURCESTRING(frm_did, rs002,
                     "Для назначения кода необходимо заполнить поля <Наименование/ФИО>, <Тип>, <Изготовитель>, <Модель>.")
VLBRK_RESOURCESTRING(frm_did, rs003, "Обработка...")

QPointer<TfrmDID> frmDID;

namespace {
// The key shown as a barcode with the device prefix, in the format the settings choose.
QString deviceCode(const QVariant& key) { return MakeBCode(qint32(NvlInt(key)), Cfg().rgBarCode, BCodePrefixDevice); }

void editRow(TDataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        ds.Edit();
}
}  // namespace

TfrmDID::TfrmDID(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDID"));
    setWindowTitle(QStringLiteral("Режим привязки по коду"));

    rbNoDID = new QRadioButton(QStringLiteral("Не использовать код"), this);
    rbNoDID->setObjectName(QStringLiteral("rbNoDID"));
    rbNoDID->setChecked(true);
    rbDID = new QRadioButton(QStringLiteral("Этот ремонт назначает код"), this);
    rbDID->setObjectName(QStringLiteral("rbDID"));
    rbLnkDID = new QRadioButton(QStringLiteral("Этот ремонт привязан к коду"), this);
    rbLnkDID->setObjectName(QStringLiteral("rbLnkDID"));

    lbCode = new QLabel(QStringLiteral("----------"), this);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    lbCode->setAlignment(Qt::AlignCenter);
    lbCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lbCode->font();
    bold.setBold(true);
    lbCode->setFont(bold);
    // A code is thirteen digits: the label keeps its width whether it shows one or not.
    lbCode->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("! (0000000000000)")));

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbNoDID);
    layout->addWidget(rbDID);
    layout->addWidget(rbLnkDID);
    layout->addWidget(lbCode);
    layout->addLayout(buttons);
    // A single border: the dialog keeps the size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // toggled fires both for the button turned off and for the one turned on, so each handler
    // checks its own state. The flag keeps a mode set from code from showing the warning or
    // running the search.
    connect(rbNoDID, &QRadioButton::toggled, this, [this] {
        if (m_handlersAttached)
            rbNoDIDChange();
    });
    connect(rbDID, &QRadioButton::toggled, this, [this] {
        if (m_handlersAttached)
            rbDIDChange();
    });
    connect(rbLnkDID, &QRadioButton::toggled, this, [this] {
        if (m_handlersAttached)
            rbLnkDIDChange();
    });
}

void TfrmDID::attachHandlers(bool attach) { m_handlersAttached = attach; }

int TfrmDID::ChosenDeviceCodeMode() const
{
    if (rbLnkDID->isChecked())
        return 3;
    if (rbDID->isChecked())
        return 2;
    return 1;
}

void TfrmDID::SelectDeviceCodeMode(int mode)
{
    // Any mode other than 2 or 3 selects the no-code button.
    QRadioButton* button = mode == 2 ? rbDID : mode == 3 ? rbLnkDID : rbNoDID;
    button->setChecked(true);
}

void TfrmDID::ShowDeviceCode(const QString& text)
{
    const int mode = ChosenDeviceCodeMode();
    if (mode == 2 || mode == 3) {
        lbCode->setText(text);
        lbCode->show();
    } else {
        lbCode->hide();
    }
}

QString TfrmDID::codeOfMode(int mode) const
{
    if (mode == 2)
        return deviceCode(m_dvcID->Value());
    if (mode == 3)
        return deviceCode(m_did->Value());
    return QString();
}

void TfrmDID::EditDeviceCode(TField& dvcID, TField& did)
{
    m_dvcID = &dvcID;
    m_did = &did;
    LinkTarget = 0;
    OldMode = DeviceCodeMode(dvcID.Value(), did.Value());
    // Handlers are off while the starting mode is set, so this preset neither asks nor searches.
    attachHandlers(false);
    SelectDeviceCodeMode(OldMode);
    ShowDeviceCode(codeOfMode(OldMode));

    // Only a repair whose client and device are known can assign a code.
    TDataSet& repair = dvcID.DataSet();
    const auto cardClientName = Commands().Find(Services::CardClientName);
    // The card's client editor decides when the card is connected; otherwise the row's Clnt field
    // does.
    const bool clientNamed = cardClientName ? !cardClientName().isEmpty() : !repair.FieldByName(QStringLiteral("Clnt")).IsNull();
    const bool canAssign = clientNamed && !repair.FieldByName(QStringLiteral("DvcTp")).IsNull() &&
                           !repair.FieldByName(QStringLiteral("Brnd")).IsNull() &&
                           !repair.FieldByName(QStringLiteral("DvcNm")).IsNull();
    rbDID->setEnabled(canAssign);
    rbDID->setToolTip(canAssign ? QString() : frm_did::rs002.text());

    attachHandlers(true);
    const int result = exec();
    attachHandlers(false);

    // A linked repair may also be linked to another code: the mode stays, the code changes.
    const int chosen = ChosenDeviceCodeMode();
    // Example: a repair in mode 3 that chooses mode 3 again with another code keeps chosen equal
    // to OldMode, but otherCode makes the link be rewritten.
    const bool otherCode = chosen == 3 && LinkTarget != 0 && LinkTarget != NvlInt(did.Value());
    // Cancel, or the same mode with the same code, changes nothing.
    if (result != QDialog::Accepted || (chosen == OldMode && !otherCode))
        return;
    bool linked = true;
    if (chosen == 1) {
        editRow(repair);
        did.Clear();
    } else if (chosen == 2) {
        // A new repair gets its key first; when it could not be saved the command ends here
        // (the save has said why).
        if (repair.State() == dsInsert) {
            try {
                PostIfEditing(repair);
            } catch (const EAbort&) {
                return;
            }
            // A save that failed without throwing leaves PostFailed set or the row still in
            // insert; either ends the command.
            if (repair.PostFailed() || repair.State() == dsInsert)
                return;
        }
        if (dvcID.IsNull())
            return;
        editRow(repair);
        // In mode 2 the DID field holds the repair's own key.
        did.SetValue(dvcID.Value());
    } else {
        const TWaitScope wait(frm_did::rs003);
        // A failed link leaves DID unchanged and sets linked to false, which also skips the
        // unlinking below.
        linked = LinkDeviceCode(LinkTarget, did);
    }
    // The code this repair assigned goes from every repair linked to it (unless the link
    // failed and the repair still assigns it).
    if (OldMode == 2 && chosen != 2 && linked) {
        const TWaitScope wait(frm_did::rs003);
        UnlinkDeviceCode(qint32(NvlInt(dvcID.Value())));
    }
}

bool TfrmDID::linkTargetUsable() const
{
    // A code no repair carries (or none chosen) links to nothing; the repair's own code is
    // already its mode 2.
    if (LinkTarget == 0 || !DMConnection)
        return false;
    if (!m_dvcID->IsNull() && m_dvcID->Value().toLongLong() == LinkTarget)
        return false;
    // The target is usable only when the database finds a repair that carries it.
    return ReadDeviceCodeSource(DMConnection->DB, LinkTarget).found;
}

void TfrmDID::rbNoDIDChange()
{
    if (rbNoDID->isChecked())
        ShowDeviceCode(QString());
}

void TfrmDID::rbDIDChange()
{
    // Leaving mode 2 asks first, because other repairs will lose the code. Answering No checks
    // rbDID again, and no warning is shown while a failed link is being reverted.
    if (OldMode == 2 && !rbDID->isChecked() && !m_reverting) {
        const QString text = PascalFormat(frm_did::rs001, {deviceCode(m_did->Value())});
        if (MessageDlg(text, mtWarning, mbYesNo) != mrYes) {
            rbDID->setChecked(true);
            return;
        }
    }
    if (rbDID->isChecked())
        ShowDeviceCode(m_dvcID->DataSet().State() == dsInsert ? QStringLiteral("...") : deviceCode(m_dvcID->Value()));
}

void TfrmDID::rbLnkDIDChange()
{
    // Runs only when the user turns mode 3 on, not when it is turned off or restored by a revert.
    if (!rbLnkDID->isChecked() || m_reverting)
        return;
    qint32 code = 0;
    const auto find = Commands().Find(Services::FindDeviceCode);
    // Mode 1 asks the search to return a code; with no search registered, the choice counts as
    // cancelled.
    const int result = find ? find(code, 1) : int(QDialog::Rejected);
    LinkTarget = code;
    if (result == QDialog::Accepted && linkTargetUsable()) {
        ShowDeviceCode(deviceCode(LinkTarget));
        return;
    }
    // Back to the mode the repair had, with its code.
    LinkTarget = 0;
    // m_reverting stops both the warning in rbDIDChange and a new search here while the old mode
    // is restored.
    m_reverting = true;
    SelectDeviceCodeMode(OldMode);
    m_reverting = false;
    ShowDeviceCode(codeOfMode(OldMode));
}
