// The repair list's filters: the status buttons, warranty, period, quick find and order filter,
// the state machine that switches them together, and the list statement's filter part.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/gunit.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/potranslator.h"
#include "mainwindow/kit/flowlayout.h"
#include "platform/clock.h"
#include "platform/i18n/windowtext.h"
#include "platform/nullvalue.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <optional>

namespace {
// The settings section under which the filter buttons' checked states are kept in the local
// settings.
const QString FilterSection = QStringLiteral("DvcStsFltr");
// A dynamic property that holds a status button's status key and the quick-find menu's chosen
// field.
const char* const TagProperty = "Tag";

// A missing property reads as 0.
int tagOf(const QObject* object) { return object->property(TagProperty).toInt(); }

// Sets a check box or check button from a pair: 0 checks, 1 clears, 2 leaves; Enabled always.
void applyPair(QAbstractButton* control, const FilterControlState& pair)
{
    // Signals are blocked so that setting the state does not re-enter the filter handlers.
    const QSignalBlocker block(control);
    if (pair.State == 0)
        control->setChecked(true);
    else if (pair.State == 1)
        control->setChecked(false);
    control->setEnabled(pair.Enabled);
}

FilterControlState readPair(const QAbstractButton* control)
{
    // A pair read back always has state 0 or 1, never 2.
    return FilterControlState{control->isEnabled(), control->isChecked() ? 0 : 1};
}

// The quick find's editor binding: none (free text), device types, brands.
enum QuickFindBinding { qbNone, qbDvcTp, qbBrnd };
// Only qfDvcTp and qfBrnd have lookup lists; every other field is searched as free text.
QuickFindBinding bindingOf(int field) { return field == qfDvcTp ? qbDvcTp : field == qfBrnd ? qbBrnd : qbNone; }

// A quick find on the client walks the list when at least 1 in 100 of the newest repairs is
// shown: its first packet then comes within some 10,000 repairs walked.
constexpr int NewestProbed = 1000;
// The walk is chosen when at least 10 of the 1000 newest repairs pass the filter.
constexpr int NewestShownToWalk = 10;
// Clients found in the client book at most, their keys bound one by one.
constexpr int ClientKeysBound = 64;
}  // namespace

// ---------------------------------------------------------------- wiring

void TRepairListPage::wireListFilters()
{
    // Each handler is skipped while m_applyingState is set, so the changes ApplyListFilterState
    // makes do not recurse into the filter logic.
    for (QCheckBox* box : {cbFltr_Wrnt, cbFltr_NotWrnt})
        connect(box, &QCheckBox::toggled, this, [this, box] {
            if (!m_applyingState)
                RepairListFilterChanged(box, false);
        });
    for (QToolButton* button : {btFltr_OnlyWrnt, btExtFltr, btLstFltr})
        connect(button, &QToolButton::clicked, this, [this, button] {
            if (!m_applyingState)
                RepairListFilterChanged(button, false);
        });
    connect(cbOrdFltr, &QCheckBox::toggled, this, [this] {
        if (!m_applyingState)
            cbOrdFltrChange();
    });
    lcbOrdFltr->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit&) { lcbOrdFltrChange(); };
    lcbOrdFltr->OnClosePopup = [this](TwudloCustomDBLookupEdit&) { lcbOrdFltrClosePopup(); };
    connect(cbLstFltr_Prd, &QCheckBox::toggled, this, [this] {
        if (!m_applyingState)
            cbLstFltr_PrdChange(cbLstFltr_Prd);
    });
    for (TwudloDateEdit* edit : {deLstFltr_FDt, deLstFltr_LDt})
        edit->OnUserChangedDate = [this](TCustomWudloDateEdit& sender) {
            if (!m_applyingState)
                cbLstFltr_PrdChange(&sender);
        };
    // Enter starts the quick find when it is off and Escape resets it when it is on. The key is
    // cleared so the editor does not also act on it, and other keys pass through.
    edLstFltr->OnUTF8KeyPress = [this](TwudloCustomDBLookupEdit&, QString& key) {
        if (!btLstFltr->isEnabled())
            return;
        const bool on = btLstFltr->isChecked();
        if ((key == QLatin1String("\r") && !on) || (key == QLatin1String("\x1b") && on)) {
            key.clear();
            btLstFltrClick();
        }
    };
    // Events of the find label go to this page's eventFilter.
    lbFind->installEventFilter(this);
}

// ---------------------------------------------------------------- state

QList<QToolButton*> TRepairListPage::StatusButtons() const
{
    QList<QToolButton*> buttons;
    // Only direct children of tlbDvc whose names start with the prefix count as status buttons.
    for (QToolButton* button : tlbDvc->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->objectName().startsWith(QLatin1String(StatusButtonPrefix)))
            buttons << button;
    // In the order of the statuses table.
    QList<QToolButton*> ordered;
    // Buttons are ordered by the statuses table's rows, and buttons with no matching row follow in
    // child order. With the table closed, all buttons keep child order.
    if (DMStatuses && DMStatuses->tbDvcSts.Active()) {
        TDataSet& statuses = DMStatuses->tbDvcSts;
        const TField& key = statuses.FieldByName(QStringLiteral("StsID"));
        for (int row = 0; row < statuses.RecordCount(); ++row)
            if (QToolButton* b = StatusButton(statuses.RowValue(row, key).toInt()))
                ordered << b;
    }
    for (QToolButton* b : buttons)
        if (!ordered.contains(b))
            ordered << b;
    return ordered;
}

QToolButton* TRepairListPage::StatusButton(int statusKey) const
{
    return tlbDvc->findChild<QToolButton*>(QLatin1String(StatusButtonPrefix) + QString::number(statusKey),
                                           Qt::FindDirectChildrenOnly);
}

void TRepairListPage::ReadListFilterState(TLstFltr_Status& state) const
{
    state.Wrnt = readPair(cbFltr_Wrnt);
    state.NotWrnt = readPair(cbFltr_NotWrnt);
    state.OnlyWrnt = readPair(btFltr_OnlyWrnt);
    state.ExtFltr = readPair(btExtFltr);
    state.OrdFltr = readPair(cbOrdFltr);
    state.Prd = readPair(cbLstFltr_Prd);
    state.LstFltr = FilterControlState{btLstFltr->isEnabled(), btLstFltr->isChecked() ? 0 : 1};
    // Sts always has state 0, and the checked set itself is in StsIDs. Enabled comes from the last
    // checked button, and stays true when none is checked.
    state.Sts = FilterControlState{true, 0};
    state.StsIDs.clear();
    for (QToolButton* button : StatusButtons())
        if (button->isChecked()) {
            state.Sts.Enabled = button->isEnabled();
            state.StsIDs << tagOf(button);
        }
}

void TRepairListPage::setHighlighted(QWidget* widget, bool on)
{
    // Highlighted: the inactive caption's colours, as a filter that is in force.
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette();
    if (on) {
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Inactive, QPalette::Highlight));
        palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Inactive, QPalette::HighlightedText));
    }
    widget->setPalette(palette);
}

void TRepairListPage::ApplyListFilterState(const TLstFltr_Status& S, QObject* sender)
{
    // The flag is saved and restored so that nested calls, such as the recursion in
    // RepairListFilterChanged, keep it on until the outermost call ends.
    const bool wasApplying = m_applyingState;
    m_applyingState = true;
    // 1. Warranty, only-under-warranty, order filter.
    applyPair(cbFltr_Wrnt, S.Wrnt);
    applyPair(cbFltr_NotWrnt, S.NotWrnt);
    applyPair(btFltr_OnlyWrnt, S.OnlyWrnt);
    applyPair(cbOrdFltr, S.OrdFltr);

    // 2. What the order filter locks and unlocks.
    const bool ordered = cbOrdFltr->isChecked();
    // The commands depend on the order filter box just set, so they are updated after step 1.
    UpdateCommandAvailability();
    // The orders page follows the order filter box's enabled state.
    Shell().SetPageEnabled(QStringLiteral("tsOrd"), cbOrdFltr->isEnabled());
    setHighlighted(lcbOrdFltr->Edit(), ordered);

    // 3. Status buttons.
    if (S.Sts.State != 2)
        for (QToolButton* button : StatusButtons()) {
            // Unless Sts has state 2, which leaves the buttons as they are, each button is checked
            // exactly when its tag is in StsIDs.
            const QSignalBlocker block(button);
            button->setEnabled(S.Sts.Enabled);
            button->setChecked(S.StsIDs.contains(tagOf(button)));
        }

    // 4. Period.
    applyPair(cbLstFltr_Prd, S.Prd);
    const bool period = cbLstFltr_Prd->isChecked();
    for (TwudloDateEdit* edit : {deLstFltr_FDt, deLstFltr_LDt}) {
        // The dates stay enabled while the period box is, but are editable only while it is
        // checked.
        edit->setEnabled(cbLstFltr_Prd->isEnabled());
        edit->SetReadOnly(!period);
        setHighlighted(edit, period);
    }

    // 5. Quick find.
    btLstFltr->setEnabled(S.LstFltr.Enabled);
    lbFind->setEnabled(S.LstFltr.Enabled);
    edLstFltr->setEnabled(S.LstFltr.Enabled);
    // State 2 leaves the quick find on or off as it is.
    if (S.LstFltr.State == 0 || S.LstFltr.State == 1)
        setQuickFindOn(S.LstFltr.State == 0);

    // 6. User filters.
    applyPair(btExtFltr, S.ExtFltr);
    // The user-filter panel shows only while its button is checked.
    sbxExtFltr->setVisible(btExtFltr->isChecked());
    m_applyingState = wasApplying;
}

void TRepairListPage::setQuickFindOn(bool on)
{
    const QSignalBlocker block(btLstFltr);
    btLstFltr->setChecked(on);
    btLstFltr->setText(WindowText(on ? QStringLiteral("Сбросить") : QStringLiteral("Найти")));
    edLstFltr->SetReadOnly(on);
    setHighlighted(edLstFltr->Edit(), on);
}

// With the order filter on (state 0), every other filter is disabled. The order filter and the
// user filters stay enabled in every case.
void TRepairListPage::EnableFiltersByOrderFilter(TLstFltr_Status& state)
{
    const bool free = state.OrdFltr.State == 1;
    for (FilterControlState* p : {&state.Wrnt, &state.NotWrnt, &state.OnlyWrnt, &state.Sts, &state.Prd, &state.LstFltr})
        p->Enabled = free;
    state.OrdFltr.Enabled = true;
    state.ExtFltr.Enabled = true;
}

// Works out the new state from the control that changed, applies it, and rebuilds the list unless
// NoRebuild is set or there is no sender.
void TRepairListPage::RepairListFilterChanged(QObject* sender, bool NoRebuild)
{
    TLstFltr_Status S;
    auto allStatuses = [this] {
        QList<int> ids;
        for (QToolButton* b : StatusButtons())
            ids << tagOf(b);
        return ids;
    };
    // Turning the order filter on saves the current state with the order filter marked off, then
    // shows every repair of the order: both warranty boxes and all statuses on, and no
    // only-under-warranty, period, quick find or user filter. Turning it off restores the saved
    // state.
    if (sender == cbOrdFltr) {
        if (cbOrdFltr->isChecked()) {
            ReadListFilterState(StateBeforeOrderFilter);
            StateBeforeOrderFilter.OrdFltr.State = 1;
            S = StateBeforeOrderFilter;
            S.OrdFltr.State = 0;
            S.Wrnt.State = S.NotWrnt.State = 0;
            S.OnlyWrnt.State = 1;
            S.Sts.State = 0;
            S.StsIDs = allStatuses();
            S.ExtFltr.State = 1;
            S.Prd.State = 1;
            S.LstFltr.State = 1;
        } else {
            S = StateBeforeOrderFilter;
        }
    } else if (sender == cbFltr_Wrnt || sender == cbFltr_NotWrnt) {
        // Unchecking one box checks the other. For example, unchecking cbFltr_Wrnt sets NotWrnt to
        // state 0 even if it was clear.
        ReadListFilterState(S);
        // At least one of the two boxes stays checked.
        if (!static_cast<QCheckBox*>(sender)->isChecked())
            (sender == cbFltr_Wrnt ? S.NotWrnt : S.Wrnt).State = 0;
    } else if (sender == btLstFltr) {
        // Quick find works the same way. Turning it on saves the state and turns the period off;
        // turning it off restores the state saved then, with quick find marked off.
        if (!btLstFltr->isChecked()) {
            S = StateBeforeQuickFind;
            S.LstFltr.State = 1;
        } else {
            ReadListFilterState(StateBeforeQuickFind);
            StateBeforeQuickFind.LstFltr.State = 1;
            S = StateBeforeQuickFind;
            S.LstFltr.State = 0;
            S.Prd.State = 1;
        }
    } else if (sender == btExtFltr) {
        if (btExtFltr->isChecked()) {
            // User filters do not run together with the order filter. The order filter is first
            // turned off by applying that state and then running the order-filter branch without a
            // rebuild, which restores the state saved before the order filter.
            if (cbOrdFltr->isChecked()) {
                ReadListFilterState(S);
                S.OrdFltr = FilterControlState{true, 1};
                ApplyListFilterState(S, sender);
                RepairListFilterChanged(cbOrdFltr, true);
            }
            // Read again so the state reflects that restore.
            ReadListFilterState(S);
            S.OrdFltr = FilterControlState{true, 1};
            S.ExtFltr.State = 0;
        } else {
            ReadListFilterState(S);
            S.ExtFltr.State = 1;
        }
    } else {
        // Only-under-warranty, a status button, the period.
        ReadListFilterState(S);
    }
    EnableFiltersByOrderFilter(S);
    ApplyListFilterState(S, sender);
    // Rebuilds the list query only when there is a sender and NoRebuild is not set.
    if (!NoRebuild && sender)
        BuildRepairListQuery(false, true);
}

void TRepairListPage::cbLstFltr_PrdChange(QObject* sender)
{
    // Dates changed while the period is off change nothing.
    if (sender == cbLstFltr_Prd || cbLstFltr_Prd->isChecked())
        RepairListFilterChanged(cbLstFltr_Prd, false);
}

void TRepairListPage::btLstFltrClick()
{
    {
        const QSignalBlocker block(btLstFltr);
        // The checked state is toggled with the button's signals blocked, so the filter change
        // runs only once, below.
        btLstFltr->setChecked(!btLstFltr->isChecked());
    }
    RepairListFilterChanged(btLstFltr, false);
}

void TRepairListPage::statusButtonClicked(QToolButton* button)
{
    if (!m_applyingState)
        RepairListFilterChanged(button, false);
}

// ---------------------------------------------------------------- status buttons

void TRepairListPage::BuildStatusFilterButtons(bool Rebuild, TLstFltr_Status& S)
{
    // Starts a fresh state from the saved settings: the warranty boxes default to checked and
    // only-under-warranty to clear, while the order filter, period, quick find and user filters
    // start off.
    const IniFile& settings = LocalSettings();
    S = TLstFltr_Status();
    S.OrdFltr = S.Prd = S.LstFltr = S.ExtFltr = FilterControlState{true, 1};
    S.OnlyWrnt = FilterControlState{true, settings.readBool(FilterSection, QStringLiteral("btFltr_OnlyWrnt"), false) ? 0 : 1};
    S.Wrnt = FilterControlState{true, settings.readBool(FilterSection, QStringLiteral("cbFltr_Wrnt"), true) ? 0 : 1};
    S.NotWrnt = FilterControlState{true, settings.readBool(FilterSection, QStringLiteral("cbFltr_NotWrnt"), true) ? 0 : 1};

    if (Rebuild && DMStatuses && DMStatuses->tbDvcSts.Active()) {
        TDataSet& sts = DMStatuses->tbDvcSts;
        const TField& keyField = sts.FieldByName(QStringLiteral("StsID"));
        const TField& nameField = sts.FieldByName(QStringLiteral("StsNm"));
        QList<QToolButton*> existing;
        for (QToolButton* b : tlbDvc->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->objectName().startsWith(QLatin1String(StatusButtonPrefix)))
                existing << b;
        // The existing buttons are reused when there is exactly one per status row and each row
        // has its button; then only changed names are updated. Otherwise all of them are deleted
        // and recreated in table order right after tbFltrStsStrt.
        bool same = existing.size() == sts.RecordCount();
        for (int row = 0; same && row < sts.RecordCount(); ++row) {
            const QToolButton* b = StatusButton(sts.RowValue(row, keyField).toInt());
            same = b && tagOf(b) == sts.RowValue(row, keyField).toInt();
        }
        if (same) {
            for (int row = 0; row < sts.RecordCount(); ++row) {
                QToolButton* b = StatusButton(sts.RowValue(row, keyField).toInt());
                const QString name = sts.RowValue(row, nameField).toString();
                if (b->text() != name) {
                    b->setText(name);
                    // The width is the text width plus a 10-pixel margin.
                    b->setMinimumWidth(ToolbarTextWidth(name) + 10);
                }
            }
        } else {
            for (QToolButton* b : existing)
                delete b;
            auto* bar = static_cast<FlowLayout*>(tlbDvc->layout());
            int position = bar->indexOf(tbFltrStsStrt) + 1;
            for (int row = 0; row < sts.RecordCount(); ++row) {
                const int key = sts.RowValue(row, keyField).toInt();
                const QString name = sts.RowValue(row, nameField).toString();
                auto* button = new QToolButton(tlbDvc);
                button->setObjectName(QLatin1String(StatusButtonPrefix) + QString::number(key));
                button->setProperty(TagProperty, key);
                button->setText(name);
                button->setProperty(DataTextProperty, true);  // a status name, not a caption
                button->setCheckable(true);
                button->setMinimumWidth(ToolbarTextWidth(name) + 10);
                // A new button takes its saved checked state, or checked when none is saved.
                button->setChecked(settings.readBool(FilterSection, button->objectName(), true));
                connect(button, &QToolButton::clicked, this, [this, button] { statusButtonClicked(button); });
                bar->insertWidget(position++, button);
            }
        }
    }
    // Sts state 0 with StsIDs listing the checked buttons, so applying S keeps the buttons as
    // built.
    S.Sts = FilterControlState{true, 0};
    for (QToolButton* b : StatusButtons())
        if (b->isChecked())
            S.StsIDs << tagOf(b);
    S.ExtFltr = FilterControlState{true, 1};
}

// Turns both warranty boxes and every status on, turns all other filters off, then rebuilds the
// list.
void TRepairListPage::ResetListFilter()
{
    TLstFltr_Status S;
    S.Wrnt = S.NotWrnt = FilterControlState{true, 0};
    S.OnlyWrnt = S.OrdFltr = S.ExtFltr = S.Prd = S.LstFltr = FilterControlState{true, 1};
    S.Sts = FilterControlState{true, 0};
    for (QToolButton* b : StatusButtons())
        S.StsIDs << tagOf(b);
    EnableFiltersByOrderFilter(S);
    ApplyListFilterState(S, nullptr);
    BuildRepairListQuery(false, true);
}

void TRepairListPage::SaveListFilterSettings()
{
    IniFile& settings = LocalSettings();
    // Every checkable direct child of tlbDvc is saved under its object name, which is the key
    // BuildStatusFilterButtons reads the status buttons back from.
    for (QToolButton* b : tlbDvc->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isCheckable())
            settings.writeBool(FilterSection, b->objectName(), b->isChecked());
    settings.writeBool(FilterSection, QStringLiteral("btFltr_OnlyWrnt"), btFltr_OnlyWrnt->isChecked());
    settings.writeBool(FilterSection, QStringLiteral("cbFltr_Wrnt"), cbFltr_Wrnt->isChecked());
    settings.writeBool(FilterSection, QStringLiteral("cbFltr_NotWrnt"), cbFltr_NotWrnt->isChecked());
}

// ---------------------------------------------------------------- quick find

void TRepairListPage::miQFnd_Click(QAction* sender)
{
    // A null sender or an action not in the list selects field 0.
    const int field = sender ? std::max<int>(0, m_quickFindItems.indexOf(sender)) : 0;
    configureQuickFindEditor(field);
    // The list is rebuilt only for a menu choice made while quick find is on.
    if (sender && btLstFltr->isChecked())
        BuildRepairListQuery(false, true);
    const QAction* item = m_quickFindItems.value(field);
    lbFind->setText(frm_main::rs042.text() + QLatin1Char('<') + (item ? WindowText(item->text()) : QString()) +
                    QStringLiteral("> :"));
    edLstFltr->setFocus();
}

void TRepairListPage::configureQuickFindEditor(int field)
{
    // The editor is rebound only when the kind of binding changes, or on the first call when pmFnd
    // has no Tag yet. For example, moving between two free-text fields keeps the editor as it is.
    const QuickFindBinding was = bindingOf(pmFnd->property(TagProperty).toInt());
    const QuickFindBinding wanted = bindingOf(field);
    const bool firstTime = !pmFnd->property(TagProperty).isValid();
    pmFnd->setProperty(TagProperty, field);
    if (was == wanted && !firstTime)
        return;
    // A running quick find is turned off before the editor changes kind.
    if (btLstFltr->isChecked())
        btLstFltrClick();
    if (wanted == qbNone || !DMClients) {
        edLstFltr->SetLookupSource(nullptr);
        edLstFltr->SetLookupDisplay(QString());
        edLstFltr->SetLookupField(QString());
        edLstFltr->SetKeyValue(QVariant());
        edLstFltr->SetOnlyFromListValues(false);
        return;
    }
    TTable& table = wanted == qbDvcTp ? static_cast<TTable&>(DMClients->tbDvcTp) : static_cast<TTable&>(DMClients->tbBrnd);
    const QString key = wanted == qbDvcTp ? QStringLiteral("DvcTpID") : QStringLiteral("BrndID");
    const QString display = wanted == qbDvcTp ? QStringLiteral("DvcTpNm") : QStringLiteral("BrndNm");
    // A reference to the member, so a source created here is kept for later calls.
    TDataSource*& source = wanted == qbDvcTp ? m_dsDvcTp : m_dsBrnd;
    if (!source)
        source = new TDataSource(&table, this);
    edLstFltr->SetLookupSource(source);
    edLstFltr->SetLookupField(key);
    edLstFltr->SetLookupDisplay(display);
    edLstFltr->SetOnlyFromListValues(true);
    // The editor starts on the first row's key, or on null when the table is closed or empty.
    edLstFltr->SetKeyValue(table.Active() && !table.IsEmpty() ? table.RowValue(0, table.FieldByName(key)) : QVariant());
}

// ---------------------------------------------------------------- the list statement

TRepairListFilter TRepairListPage::CurrentListFilter() const
{
    TRepairListFilter filter;
    // Statuses: a status is let through when its button is pressed, disabled or hidden.
    if (DMStatuses && DMStatuses->tbDvcSts.Active()) {
        TDataSet& statuses = DMStatuses->tbDvcSts;
        const TField& key = statuses.FieldByName(QStringLiteral("StsID"));
        for (int row = 0; row < statuses.RecordCount(); ++row) {
            const QToolButton* b = StatusButton(statuses.RowValue(row, key).toInt());
            if (b && (b->isChecked() || !b->isEnabled() || b->isHidden()))
                filter.statusIds << tagOf(b);
        }
    }
    // Quick find counts only while it is both on and enabled, so an active order filter excludes
    // it.
    if (btLstFltr->isChecked() && btLstFltr->isEnabled()) {
        filter.quickFindOn = true;
        filter.quickFindField = pmFnd->property(TagProperty).toInt();
        filter.quickFindText = edLstFltr->GetText();
        filter.quickFindKey = edLstFltr->KeyValue();
    }
    filter.today = CurrentDate();
    filter.onlyUnderWarranty = btFltr_OnlyWrnt->isChecked() && btFltr_OnlyWrnt->isEnabled();
    // A warranty restriction is set only when exactly one of the two boxes is enabled and clear.
    // Both checked, or both disabled, leave warrantyRepair at its default. For example, Wrnt
    // checked and NotWrnt enabled and clear gives warrantyRepair 1.
    const bool wrntOpen = cbFltr_Wrnt->isEnabled() && !cbFltr_Wrnt->isChecked();
    const bool notWrntOpen = cbFltr_NotWrnt->isEnabled() && !cbFltr_NotWrnt->isChecked();
    if (wrntOpen != notWrntOpen) {
        if (cbFltr_Wrnt->isChecked())
            filter.warrantyRepair = 1;
        else if (cbFltr_NotWrnt->isChecked())
            filter.warrantyRepair = 0;
    }
    if (cbLstFltr_Prd->isChecked()) {
        filter.periodOn = true;
        filter.periodStart = deLstFltr_FDt->Date();
        filter.periodEnd = deLstFltr_LDt->Date();
    }
    // The user-filter condition comes from the UserFilterSql hook, which also fills extParams;
    // without the hook no condition is added.
    if (btExtFltr->isChecked() && btExtFltr->isEnabled() && UserFilterSql)
        filter.extCondition = UserFilterSql(filter.extParams);
    return filter;
}

void TRepairListPage::setListControlsEnabled(bool enabled)
{
    // Turning off updates on the bar, the find box and the grid, and disabling the query's
    // controls, stops repaints while the list is reopened.
    for (QWidget* w : std::initializer_list<QWidget*>{tlbDvc, tbFnd, dbgDvc})
        w->setUpdatesEnabled(enabled);
    if (DMRepairs)
        enabled ? DMRepairs->qrDvc.EnableControls() : DMRepairs->qrDvc.DisableControls();
}

void TRepairListPage::BuildRepairListQuery(bool SqlOnly, bool RecountUserFilters)
{
    if (!DMRepairs)
        return;
    TQuery& list = DMRepairs->qrDvc;
    std::optional<TWaitScope> wait;
    // Restores the list controls if the function leaves early. The normal path clears page and
    // restores them itself.
    struct ControlsBack {
        TRepairListPage* page = nullptr;
        ~ControlsBack()
        {
            if (page)
                page->setListControlsEnabled(true);
        }
    } controlsBack;
    // With SqlOnly the statement is only composed; the list is neither closed nor opened.
    if (!SqlOnly) {
        // The busy window shows only when the step lasts: the list reads its first rows only.
        wait.emplace(frm_main::rs015);
        setListControlsEnabled(false);
        controlsBack.page = this;
        list.Close();
    }
    const bool byOrder = cbOrdFltr->isChecked() && cbOrdFltr->isEnabled();
    const QVariant order = lcbOrdFltr->KeyValue();
    // With the order filter active, both parameters select the order. Otherwise both are 0, and a
    // null order also gives pOrdID 0.
    list.ParamByName(QStringLiteral("pOrdID")).Value = byOrder && !IsNullValue(order) ? order.toInt() : 0;
    list.ParamByName(QStringLiteral("pOrdCnt")).Value = byOrder ? 1 : 0;
    TRepairListFilter filter = CurrentListFilter();
    const bool clients = filter.quickFindOn && QuickFindSearchesClients(filter.quickFindField);
    // A quick find on the client: when a screen of the newest repairs holds enough of the found
    // ones, the list is walked in its order and shows its first screen once it is full (the rest
    // read as needed); else the few found are read through the index by client. Chosen when the
    // list is built; the list read again (a refresh, another order) keeps the choice.
    if (!SqlOnly)
        m_clientsAlongList =
            clients && ListInDateOrder(list) && CountNewestShown(list, filter, NewestProbed) >= NewestShownToWalk;
    // Cleared so that a separate statement for the rest of the list is used only when the walk is
    // chosen.
    list.RestSQL.clear();
    if (clients && m_clientsAlongList && ListInDateOrder(list)) {
        // The first screen along the list, the rest through the index by client (found and
        // sorted at once, quicker than walking the rest of the list).
        ApplyRepairListFilter(list, filter);
        // The statement composed before clientWay is set is kept as RestSQL for the rest of the
        // list. The final statement, composed below, uses AlongList.
        list.RestSQL = list.SQL;
        filter.clientWay = TClientFindWay::AlongList;
    } else if (clients && DMClients && (SqlOnly || !m_listHooked)) {
        // Through the index by client: the clients are found in the client book already read
        // when it holds what the database does (the list's opening reads it again otherwise,
        // before it composes the statement once more).
        filter.clientKeys = DMClients->ClientKeysContaining(QuickFindColumn(filter.quickFindField).section(QLatin1Char('.'), 1),
                                                            filter.quickFindText, ClientKeysBound);
    }
    ApplyRepairListFilter(list, filter);
    // Found through the index by client, the repairs are all found and sorted before the first
    // of them: their keys are read at once on the connection, whose cache keeps the pages the
    // search reads (the clients' names), instead of a reader reading them anew each time.
    list.PacketRecords = clients && filter.clientWay == TClientFindWay::ByClient ? -1 : TSqlDataSet::DefaultPacketRecords;
    if (SqlOnly)
        return;
    list.Open();
    // The user-filter counts are refreshed only when asked for, when their panel is open and when
    // the hook exists.
    if (RecountUserFilters && btExtFltr->isChecked() && RefreshUserFilterCounts)
        RefreshUserFilterCounts();
    // Cleared so the guard does not restore the controls a second time.
    controlsBack.page = nullptr;
    setListControlsEnabled(true);
    wait.reset();
    UpdateRepairCount();
}
