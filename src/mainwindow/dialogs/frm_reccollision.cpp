#include "mainwindow/dialogs/frm_reccollision.h"

#include "coreui/startup.h"
#include "mainwindow/kit/collisionservices.h"
#include "platform/currency.h"
#include "platform/dataset/dataset.h"
#include "platform/db/database.h"
#include "platform/errors.h"
#include "platform/i18n/resourcestring.h"
#include "platform/nullvalue.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_reccollision, rs001, "Сохранить мои изменения и удалить чужие")
VLBRK_RESOURCESTRING(frm_reccollision, rs002, "Отменить мои изменения и сохранить чужие")

QPointer<TfrmRecCollision> frmRecCollision;

namespace {

Currency toCurrency(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(v.toDouble());
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return db::dateTimeFromText(v.toString());
}

}  // namespace

bool SameFieldValue(TFieldType type, const QVariant& a, const QVariant& b)
{
    const bool aNull = IsNullValue(a), bNull = IsNullValue(b);
    if (aNull || bNull)
        return aNull == bNull;
    switch (type) {
    case ftCurrency:
        return toCurrency(a) == toCurrency(b);
    case ftDateTime:
        return toDateTime(a) == toDateTime(b);
    case ftFloat:
        return a.toDouble() == b.toDouble();
    case ftInteger:
        return a.toLongLong() == b.toLongLong();
    case ftBoolean:
        return a.toBool() == b.toBool();
    case ftBlob:
        return a.toByteArray() == b.toByteArray();
    case ftString:
    case ftUnknown:
        break;
    }
    return a.toString() == b.toString();
}

TfrmRecCollision::TfrmRecCollision(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRecCollision"));
    setWindowTitle(QStringLiteral("Конфликт данных"));
    setModal(true);

    lbIcon = new QLabel(this);
    lbIcon->setObjectName(QStringLiteral("lbIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    lbIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    lb = new QLabel(QStringLiteral("Данные были изменены другим пользователем"), this);
    lb->setObjectName(QStringLiteral("lb"));
    QFont bold = lb->font();
    bold.setBold(true);
    lb->setFont(bold);

    rg = new QGroupBox(this);
    rg->setObjectName(QStringLiteral("rg"));
    rg->setAccessibleName(QStringLiteral("Чьи изменения сохранить"));
    m_group = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rg);
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(rg);
        item->setObjectName(QStringLiteral("rgItem%1").arg(i));
        m_group->addButton(item, i);
        items->addWidget(item);
        m_items << item;
    }
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rgSelectionChanged();
    });

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &TfrmRecCollision::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmRecCollision::btCancelClick);

    auto* heading = new QHBoxLayout;
    heading->addWidget(lbIcon);
    heading->addWidget(lb, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(rg);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size dialog

    FormCreate();
}

void TfrmRecCollision::FormCreate()
{
    // Set here from the resource strings, so that they come in the interface language.
    m_items.at(0)->setText(frm_reccollision::rs001);
    m_items.at(1)->setText(frm_reccollision::rs002);
}

// ---------------------------------------------------------------- the snapshot

void TfrmRecCollision::TakeSnapshot(TDataSet* dataSet, const QStringList& excluded)
{
    if (!dataSet)
        throw EAppError(QStringLiteral("frmRecCollision: DataSet not set"));
    if (!dataSet->Active())
        throw EAppError(QStringLiteral("frmRecCollision: DataSet not active"));
    const QList<TField*> fields = dataSet->Fields();
    m_names = QStringList(QList<QString>(fields.size()));
    m_values = QVector<QVariant>(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const TField* field = fields.at(i);
        if (field->FieldKind() != fkData || excluded.contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        m_names[i] = field->FieldName();
        m_values[i] = field->Value();
    }
}

void TfrmRecCollision::ClearSnapshot()
{
    m_names.clear();
    m_values.clear();
}

void TfrmRecCollision::RetakeSnapshotValues(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (int i = 0; i < m_names.size(); ++i)
            if (!m_names.at(i).isEmpty() && m_names.at(i).compare(it.key(), Qt::CaseInsensitive) == 0)
                m_values[i] = it.value();
}

bool TfrmRecCollision::SnapshotDiffers(TDataSet& fresh, int* flags) const
{
    if (m_names.isEmpty()) {
        if (flags)
            *flags |= CollisionNoSnapshot;
        return false;
    }
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).isEmpty())
            continue;
        const TField* field = fresh.FindField(m_names.at(i));
        if (!field) {
            if (flags)
                *flags |= CollisionFieldMissing;
            continue;
        }
        if (!SameFieldValue(field->DataType(), field->Value(), m_values.at(i)))
            return true;  // the first difference decides
    }
    return false;
}

int TfrmRecCollision::CheckCollision(TDataSet& fresh, bool allowCancel, bool* changed, int* flags)
{
    if (flags)
        *flags = 0;
    if (!HasSnapshot()) {
        if (changed)
            *changed = false;
        if (flags)
            *flags |= CollisionNoSnapshot;
        return CollisionKeepMine;
    }
    SetItemIndex(-1);
    rgSelectionChanged();
    m_allowCancel = allowCancel;
    const bool differs = SnapshotDiffers(fresh, flags);
    if (changed)
        *changed = differs;
    int result = CollisionKeepMine;
    if (differs) {
        // The window's own close button is offered as Cancel is (set while it is hidden).
        setWindowFlag(Qt::WindowCloseButtonHint, m_allowCancel);
        exec();
        result = m_result;
    }
    if (result == CollisionKeepMine || result == CollisionKeepTheirs)
        ClearSnapshot();  // the caller takes a new one after its post or re-read
    return result;
}

// ---------------------------------------------------------------- the dialog

int TfrmRecCollision::ItemIndex() const { return m_group->checkedId(); }

void TfrmRecCollision::SetItemIndex(int index)
{
    if (index >= 0 && index < m_items.size()) {
        m_items.at(index)->setChecked(true);
        return;
    }
    // No item chosen: an exclusive group can't uncheck its last button by itself.
    m_group->setExclusive(false);
    for (QRadioButton* item : m_items)
        item->setChecked(false);
    m_group->setExclusive(true);
}

void TfrmRecCollision::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmRecCollision::FormShow()
{
    m_result = CollisionCancel;
    btCancel->setEnabled(m_allowCancel);
}

void TfrmRecCollision::rgSelectionChanged()
{
    const int chosen = ItemIndex();
    for (int i = 0; i < m_items.size(); ++i) {
        QFont font = m_items.at(i)->font();
        font.setBold(i == chosen);
        m_items.at(i)->setFont(font);
    }
    btOK->setEnabled(chosen >= 0);
}

void TfrmRecCollision::btOKClick()
{
    const int chosen = ItemIndex();
    if (chosen < 0)
        return;
    m_result = chosen == 0 ? CollisionKeepMine : CollisionKeepTheirs;
    done(QDialog::Accepted);
}

void TfrmRecCollision::btCancelClick()
{
    if (!m_allowCancel)
        return;
    m_result = CollisionCancel;
    done(QDialog::Rejected);
}

void TfrmRecCollision::FormClose() {}

void TfrmRecCollision::reject()
{
    // Without cancel the user must choose one of the two.
    if (!m_allowCancel)
        return;
    m_result = CollisionCancel;
    QDialog::reject();
}

void TfrmRecCollision::closeEvent(QCloseEvent* event)
{
    if (!m_allowCancel) {
        event->ignore();  // the user must choose
        return;
    }
    FormClose();
    QDialog::closeEvent(event);  // closing leaves 3 (reject)
}

void ProvideRecCollisionChecks(TfrmRecCollision& dialog)
{
    const QPointer<TfrmRecCollision> w(&dialog);
    Commands().Provide(
        Services::TakeRepairSnapshot,
        [w](TDataSet& ds, const QStringList& excluded) {
            if (w)
                w->TakeSnapshot(&ds, excluded);
        },
        &dialog);
    Commands().Provide(
        Services::ClearRepairSnapshot,
        [w] {
            if (w)
                w->ClearSnapshot();
        },
        &dialog);
    Commands().Provide(
        Services::CheckRepairCollision,
        [w](TDataSet& fresh, bool allowCancel, bool& changed, int& flags) {
            changed = false;
            flags = CollisionNoSnapshot;
            return w ? w->CheckCollision(fresh, allowCancel, &changed, &flags) : CollisionKeepMine;
        },
        &dialog);
    Commands().Provide(
        Services::RetakeRepairSnapshotValues,
        [w](const QVariantMap& values) {
            if (w)
                w->RetakeSnapshotValues(values);
        },
        &dialog);
    Commands().Provide(
        Services::RepairSnapshotDiffers, [w](TDataSet& fresh) { return w && w->SnapshotDiffers(fresh); }, &dialog);
}

void InstallRecCollisionWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmRecCollision"), [] {
        frmRecCollision = new TfrmRecCollision(Startup::MainForm());
        ProvideRecCollisionChecks(*frmRecCollision);
        return frmRecCollision.data();
    });
}
