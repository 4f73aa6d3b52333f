/*
 * Keeps a snapshot of one record's stored values and the dialog that settles a clash when the
 * stored record changed after the snapshot. TakeSnapshot records the data fields of the dataset's
 * current row by field index, leaving excluded names blank; CheckCollision compares a freshly read
 * row with it through SnapshotDiffers, lists the differing fields with repairDifferences and lets
 * ask show them and wait for the user's choice. Keep mine or keep theirs clears the snapshot, so
 * the caller must take a new one before the next check, while Cancel keeps it.
 * ProvideRecCollisionChecks offers these operations as services that answer with fixed defaults
 * once the dialog is destroyed.
 */
#include "mainwindow/dialogs/frm_reccollision.h"

#include "core/rowconflict.h"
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
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

// The two choices, the row heading and the wrapper for a value the user left alone; each %1 is
// filled by arg.
VLBRK_RESOURCESTRING(frm_reccollision, rs001, "Сохранить мои изменения и удалить чужие")
VLBRK_RESOURCESTRING(frm_reccollision, rs002, "Отменить мои изменения и сохранить чужие")
VLBRK_RESOURCESTRING(frm_reccollision, rs701, "Ремонт № %1")
VLBRK_RESOURCESTRING(frm_reccollision, rs702, "%1 (вы не меняли)")

QPointer<TfrmRecCollision> frmRecCollision;

TfrmRecCollision::TfrmRecCollision(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRecCollision"));
    setWindowTitle(QStringLiteral("Конфликт данных"));
    // Modal, so the record cannot be touched while the choice is open.
    setModal(true);

    lbIcon = new QLabel(this);
    lbIcon->setObjectName(QStringLiteral("lbIcon"));
    // The icon takes the size the style uses for message box icons, so it looks like a standard
    // warning.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    lbIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    lb = new QLabel(QStringLiteral("Данные были изменены другим пользователем"), this);
    lb->setObjectName(QStringLiteral("lb"));
    QFont bold = lb->font();
    bold.setBold(true);
    lb->setFont(bold);

    twDiff = new QTreeWidget(this);
    twDiff->setObjectName(QStringLiteral("twDiff"));
    twDiff->setAccessibleName(QStringLiteral("Различия"));
    twDiff->setColumnCount(3);
    twDiff->setHeaderLabels({QStringLiteral("Что изменено"), QStringLiteral("Сохранено другим"), QStringLiteral("У вас")});
    twDiff->setRootIsDecorated(false);
    // No selection: the tree only shows the differences, nothing in it is chosen.
    twDiff->setSelectionMode(QAbstractItemView::NoSelection);
    twDiff->setMinimumSize(560, 140);
    twDiff->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lbNote = new QLabel(QStringLiteral("Поля, которые вы не меняли, сохранят значения другого пользователя."), this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);

    rg = new QGroupBox(this);
    rg->setObjectName(QStringLiteral("rg"));
    rg->setAccessibleName(QStringLiteral("Чьи изменения сохранить"));
    m_group = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rg);
    // Two radio buttons with ids 0 and 1 in the group; btOKClick maps 0 to keep mine and 1 to keep
    // theirs.
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(rg);
        item->setObjectName(QStringLiteral("rgItem%1").arg(i));
        m_group->addButton(item, i);
        items->addWidget(item);
        m_items << item;
    }
    // Only the toggle of the newly checked button acts; the one that loses its check would redraw
    // the same state a second time.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rgSelectionChanged();
    });

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // The buttons go through their own handlers rather than accept and reject, which record the
    // result code and honour the cancel permission.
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
    layout->addWidget(twDiff);
    layout->addWidget(lbNote);
    layout->addWidget(rg);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size dialog

    // The choice texts are set once the radio buttons exist.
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
    // Both checks raise, so a snapshot is never taken of a dataset that has no current row to
    // read.
    if (!dataSet)
        throw EAppError(QStringLiteral("frmRecCollision: DataSet not set"));
    if (!dataSet->Active())
        throw EAppError(QStringLiteral("frmRecCollision: DataSet not active"));
    // The data source keeps the dataset so that repairDifferences can later read the user's
    // current values from it.
    m_source.SetDataSet(dataSet);
    const QList<TField*> fields = dataSet->Fields();
    // Both containers run parallel to the dataset's fields, and an empty name marks a field not
    // compared: for fields A, B (excluded) and C the names are A, empty and C, and B's value stays
    // invalid.
    m_names = QStringList(QList<QString>(fields.size()));
    m_values = QVector<QVariant>(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const TField* field = fields.at(i);
        if (field->FieldKind() != fkData || excluded.contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        m_names[i] = field->FieldName();
        // The value the record had when the user started editing, the basis of every later
        // comparison.
        m_values[i] = field->Value();
    }
}

void TfrmRecCollision::ClearSnapshot()
{
    m_names.clear();
    m_values.clear();
    m_source.SetDataSet(nullptr);
}

QVariantMap TfrmRecCollision::SnapshotValues() const
{
    // Only compared fields appear, keyed by their names as the dataset spells them.
    QVariantMap values;
    for (int i = 0; i < m_names.size(); ++i)
        if (!m_names.at(i).isEmpty())
            values.insert(m_names.at(i), m_values.at(i));
    return values;
}

TRowConflict TfrmRecCollision::repairDifferences(TDataSet& fresh) const
{
    TRowConflict conflict;
    // The heading takes the fresh row's N field; a row without one gets a heading with an empty
    // number.
    const TField* number = fresh.FindField(QStringLiteral("N"));
    conflict.row = frm_reccollision::rs701.text().arg(number ? number->AsString() : QString());
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).isEmpty())
            continue;
        const TField* stored = fresh.FindField(m_names.at(i));
        // A field the fresh row lacks, or one still stored as it was at snapshot time, is no
        // conflict and is not listed.
        if (!stored || SameFieldValue(stored->DataType(), stored->Value(), m_values.at(i)))
            continue;
        // The user's value is the snapshotted row's as it stands now.
        TDataSet* source = m_source.DataSet();
        // With the snapshotted dataset gone or closed, the snapshot value is taken as the user's,
        // which then counts as unchanged.
        const TField* mine = source && source->Active() ? source->FindField(m_names.at(i)) : nullptr;
        const QVariant mineValue = mine ? mine->Value() : m_values.at(i);
        // For a snapshot value 5, a stored 7 and the user's 5, the row shows 7 against 5 marked as
        // not changed by the user.
        const bool changed = !SameFieldValue(stored->DataType(), mineValue, m_values.at(i));
        // The caption comes from the user's field when it can be read, else from the fresh row's
        // field.
        conflict.fields << DescribeConflict(QStringLiteral("Dvc"), mine ? *mine : *stored, stored->Value(), mineValue, changed);
    }
    return conflict;
}

QStringList TfrmRecCollision::ShownDifferences() const
{
    QStringList lines;
    for (int i = 0; i < twDiff->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = twDiff->topLevelItem(i);
        // One line per tree row: the row and field, then the stored value, then the user's.
        lines << QStringLiteral("%1: %2 / %3").arg(item->text(0), item->text(1), item->text(2));
    }
    return lines;
}

int TfrmRecCollision::AskRowConflict(const TRowConflict& conflict)
{
    // A new question starts with no choice, so rgSelectionChanged leaves OK disabled until the
    // user picks one.
    SetItemIndex(-1);
    rgSelectionChanged();
    // Cancel is always offered here, and the snapshot is not touched.
    return ask({conflict}, true);
}

int TfrmRecCollision::ask(const QList<TRowConflict>& conflicts, bool allowCancel)
{
    // Set before exec so that FormShow, reject and closeEvent all read the permission of this
    // question.
    m_allowCancel = allowCancel;
    // The tree is rebuilt for each question, so no rows of an earlier one remain.
    twDiff->clear();
    for (const TRowConflict& conflict : conflicts)
        for (const TFieldConflict& field : conflict.fields) {
            auto* item = new QTreeWidgetItem(twDiff);
            item->setText(0, conflict.row + QStringLiteral(": ") + field.caption);
            item->setText(1, field.theirs);
            // A value the user did not change is wrapped by rs702, so both the same and changed
            // values can be told apart in the list.
            item->setText(2, field.mineChanged ? field.mine : frm_reccollision::rs702.text().arg(field.mine));
        }
    // The window's own close button is offered as Cancel is (set while it is hidden).
    setWindowFlag(Qt::WindowCloseButtonHint, m_allowCancel);
    // exec's return value is not used: btOKClick, btCancelClick and reject record m_result before
    // closing, and FormShow starts each showing at cancel.
    exec();
    return m_result;
}

void TfrmRecCollision::RetakeSnapshotValues(const QVariantMap& values)
{
    // Each compared field whose name matches a key, case ignored, takes that key's value; keys
    // matching no compared field are dropped.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (int i = 0; i < m_names.size(); ++i)
            if (!m_names.at(i).isEmpty() && m_names.at(i).compare(it.key(), Qt::CaseInsensitive) == 0)
                m_values[i] = it.value();
}

bool TfrmRecCollision::SnapshotDiffers(TDataSet& fresh, int* flags) const
{
    // No snapshot means nothing to compare with: no difference, flagged as such.
    if (m_names.isEmpty()) {
        if (flags)
            *flags |= CollisionNoSnapshot;
        return false;
    }
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).isEmpty())
            continue;
        const TField* field = fresh.FindField(m_names.at(i));
        // A snapshot field missing from the fresh row is flagged but does not count as a
        // difference.
        if (!field) {
            if (flags)
                *flags |= CollisionFieldMissing;
            continue;
        }
        // The first difference returns at once, so CollisionFieldMissing is set only for fields
        // checked before it.
        if (!SameFieldValue(field->DataType(), field->Value(), m_values.at(i)))
            return true;  // the first difference decides
    }
    return false;
}

int TfrmRecCollision::CheckCollision(TDataSet& fresh, bool allowCancel, bool* changed, int* flags)
{
    // Flags start at zero here, since SnapshotDiffers only ORs bits into them.
    if (flags)
        *flags = 0;
    // No snapshot, as for a new record, answers keep mine without asking.
    if (!HasSnapshot()) {
        if (changed)
            *changed = false;
        if (flags)
            *flags |= CollisionNoSnapshot;
        return CollisionKeepMine;
    }
    // The radio group starts unchecked, so OK is disabled until the user chooses.
    SetItemIndex(-1);
    rgSelectionChanged();
    m_allowCancel = allowCancel;
    // changed reports whether the stored row differs at all, including when the user is then
    // asked.
    const bool differs = SnapshotDiffers(fresh, flags);
    if (changed)
        *changed = differs;
    int result = CollisionKeepMine;
    if (differs)
        result = ask({repairDifferences(fresh)}, m_allowCancel);
    // Cancel keeps the snapshot, so a later check still compares with the same values.
    if (result == CollisionKeepMine || result == CollisionKeepTheirs)
        ClearSnapshot();  // the caller takes a new one after its post or re-read
    return result;
}

// ---------------------------------------------------------------- the dialog

int TfrmRecCollision::ItemIndex() const { return m_group->checkedId(); }

void TfrmRecCollision::SetItemIndex(int index)
{
    // A valid index checks its button and the group unchecks the other one.
    if (index >= 0 && index < m_items.size()) {
        m_items.at(index)->setChecked(true);
        return;
    }
    // No item chosen: an exclusive group can't uncheck its last button by itself.
    m_group->setExclusive(false);
    for (QRadioButton* item : m_items)
        item->setChecked(false);
    // Exclusivity comes back so that later clicks still leave exactly one button checked.
    m_group->setExclusive(true);
}

void TfrmRecCollision::showEvent(QShowEvent* event)
{
    // FormShow runs before the base show so the result and Cancel state are set before the window
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmRecCollision::FormShow()
{
    // Each showing starts from cancel, so a close without a choice leaves 3.
    m_result = CollisionCancel;
    // Cancel can be pressed only when this question allows it.
    btCancel->setEnabled(m_allowCancel);
}

void TfrmRecCollision::rgSelectionChanged()
{
    const int chosen = ItemIndex();
    for (int i = 0; i < m_items.size(); ++i) {
        QFont font = m_items.at(i)->font();
        // The chosen item is drawn bold, the other in the normal weight.
        font.setBold(i == chosen);
        m_items.at(i)->setFont(font);
    }
    // OK is enabled only once an item is chosen.
    btOK->setEnabled(chosen >= 0);
}

void TfrmRecCollision::btOKClick()
{
    const int chosen = ItemIndex();
    // Without a choice OK does nothing, should it be clicked while disabled.
    if (chosen < 0)
        return;
    // Item 0 keeps the user's values, item 1 the other user's.
    m_result = chosen == 0 ? CollisionKeepMine : CollisionKeepTheirs;
    done(QDialog::Accepted);
}

void TfrmRecCollision::btCancelClick()
{
    // Where cancel is not allowed the button does nothing, even if pressed while disabled.
    if (!m_allowCancel)
        return;
    m_result = CollisionCancel;
    done(QDialog::Rejected);
}

// No work on close: the result is already set by the path that closed the dialog.
void TfrmRecCollision::FormClose() {}

void TfrmRecCollision::reject()
{
    // Without cancel the user must choose one of the two.
    if (!m_allowCancel)
        return;
    // Esc and the close button leave the same result as Cancel does.
    m_result = CollisionCancel;
    QDialog::reject();
}

void TfrmRecCollision::closeEvent(QCloseEvent* event)
{
    if (!m_allowCancel) {
        event->ignore();  // the user must choose
        return;
    }
    // Closing is passed on only where cancel is allowed.
    FormClose();
    QDialog::closeEvent(event);  // closing leaves 3 (reject)
}

void ProvideRecCollisionChecks(TfrmRecCollision& dialog)
{
    // Each service holds a guarded pointer: with the dialog gone the snapshot services do nothing,
    // the check answers keep mine, the difference test false, the values map empty and the row
    // question 1.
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
            // The outputs are preset to the no-snapshot answer so that a destroyed dialog still
            // leaves them defined; a live dialog overwrites them.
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
    Commands().Provide(
        Services::RepairSnapshotValues, [w] { return w ? w->SnapshotValues() : QVariantMap(); }, &dialog);
    Commands().Provide(
        Services::AskRowConflict, [w](const TRowConflict& conflict) { return w ? w->AskRowConflict(conflict) : 1; }, &dialog);
}

void InstallRecCollisionWindow()
{
    // The dialog is created and its services provided together, so the card's checks run as soon
    // as the dialog exists.
    Startup::SetCreationSlot(QStringLiteral("frmRecCollision"), [] {
        frmRecCollision = new TfrmRecCollision(Startup::MainForm());
        ProvideRecCollisionChecks(*frmRecCollision);
        return frmRecCollision.data();
    });
}
