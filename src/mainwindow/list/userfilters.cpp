// The user-defined filters of the repair list: one toggle button per filter row in the
// user-filter area, each with its colour, glyph and the count of repairs it matches; at most
// one pressed, and all may be up. The pressed filter's condition narrows the list.
#include "mainwindow/list/repairlistpage.h"

#include "core/dm/connection.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/potranslator.h"
#include "mainwindow/kit/flowlayout.h"
#include "mainwindow/kit/rights.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/nullvalue.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {
// Each filter button carries its filter number (N) in this dynamic property, and the code reads it
// back to find the button's row in the filter table.
const char* const TagProperty = "Tag";
// The filter buttons are known by this object-name prefix. UserFilterButtons selects by it, so
// other children of tlbExtFltr are never taken for filters or deleted with them.
const QString ButtonPrefix = QStringLiteral("btUsrFltr_");
constexpr int ButtonHeight = 28;
// SizeUserFilterButton adds this twice to a button's width, once for each side.
constexpr int ButtonSpacing = 4;

// The row of a filter number in the filter table, -1 when none has it.
int filterRow(int number)
{
    // With no helpers module or a closed filter table, no filter has a row. Callers then treat the
    // button as having no condition.
    if (!DMQueryHelpers || !DMQueryHelpers->bdsExtFltrCfg.Active())
        return -1;
    TDataSet& rows = DMQueryHelpers->bdsExtFltrCfg;
    const TField& n = rows.FieldByName(QStringLiteral("N"));
    // The scan runs from the first row, so if two rows share a number, the earlier row is used.
    for (int row = 0; row < rows.RecordCount(); ++row)
        if (NvlInt(rows.RowValue(row, n)) == number)
            return row;
    return -1;
}

// The caller must already have checked that DMQueryHelpers exists and its filter table is open,
// because this reads both without a check.
QString rowText(int row, const char* field)
{
    TDataSet& rows = DMQueryHelpers->bdsExtFltrCfg;
    return NvlStr(rows.RowValue(row, rows.FieldByName(QLatin1String(field))));
}

// A caption shows "&" as it is.
QString captionText(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A right click on a filter button or on the area opens the filters' pop-up there.
class PopupOnRightClick : public QObject {
public:
    // The callback receives the watched object and whether the press came from the right button.
    PopupOnRightClick(QObject* parent, std::function<void(QObject*, bool)> pressed)
        : QObject(parent), m_pressed(std::move(pressed))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every mouse press reaches the callback, left presses too. So the recorded popup sender
        // is the last object pressed, not only the last one right-clicked.
        if (event->type() == QEvent::MouseButtonPress)
            m_pressed(watched, static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
        // Returning false lets the press go on to the widget, so a left click still toggles the
        // button.
        return false;
    }

private:
    std::function<void(QObject*, bool)> m_pressed;
};
}  // namespace

void TRepairListPage::buildUserFilters()
{
    btExtFltrCfg = new QToolButton(tlbDvc);
    btExtFltrCfg->setObjectName(QStringLiteral("btExtFltrCfg"));
    btExtFltrCfg->setAutoRaise(true);
    btExtFltrCfg->setToolTip(QStringLiteral("Настроить пользовательсткие фильтры..."));
    btExtFltrCfg->setAccessibleName(QStringLiteral("Настроить пользовательсткие фильтры..."));
    if (DMRefBooks)
        btExtFltrCfg->setIcon(DMRefBooks->ImgLst.Image(80));
    // The cast is unchecked, so tlbDvc's layout must be a FlowLayout. The config button goes right
    // after btExtFltr.
    auto* bar = static_cast<FlowLayout*>(tlbDvc->layout());
    bar->insertWidget(bar->indexOf(btExtFltr) + 1, btExtFltrCfg);
    connect(btExtFltrCfg, &QToolButton::clicked, this, [this] { btExtFltrCfgClick(); });

    pmExtFltr = new QMenu(this);
    pmExtFltr->setObjectName(QStringLiteral("pmExtFltr"));
    miExtFltrCfg = pmExtFltr->addAction(QStringLiteral("Настроить фильтры ..."));
    miExtFltrCfg->setObjectName(QStringLiteral("miExtFltrCfg"));
    miExtFltrRefresh = pmExtFltr->addAction(QStringLiteral("Обновить"));
    miExtFltrRefresh->setObjectName(QStringLiteral("miExtFltrRefresh"));
    if (DMRefBooks) {
        miExtFltrCfg->setIcon(DMRefBooks->ImgLst.Image(80));
        miExtFltrRefresh->setIcon(DMRefBooks->ImgLst.Image(82));
    }
    connect(miExtFltrCfg, &QAction::triggered, this, [this] { miExtFltrCfgClick(); });
    connect(miExtFltrRefresh, &QAction::triggered, this, [this] { miExtFltrRefreshClick(); });
    // A right click on the empty area records the area itself as sender. miExtFltrCfgClick then
    // finds no button and opens the editor on the first row.
    tlbExtFltr->installEventFilter(new PopupOnRightClick(tlbExtFltr, [this](QObject* sender, bool right) {
        m_extFltrPopupSender = sender;
        if (right)
            pmExtFltr->popup(QCursor::pos());
    }));

    // The list takes the pressed filter's condition; the counts come from here.
    UserFilterSql = [this](QVariantMap& params) {
        // The first pressed button that is still visible gives the condition. Hidden ones are
        // skipped even if still pressed.
        for (QToolButton* button : UserFilterButtons())
            if (button->isChecked() && !button->isHidden())
                return UserFilterSqlOf(button, params, QStringLiteral("pUF"));
        return QString();
    };
    RefreshUserFilterCounts = [this] { RecountUserFilters(); };

    // The editor exists with the list, so that the user's rights reach its controls.
    if (!frmExtFltrCfg)
        frmExtFltrCfg = new TfrmExtFltrCfg(this);
}

QList<QToolButton*> TRepairListPage::UserFilterButtons() const
{
    QList<QToolButton*> buttons;
    for (QToolButton* button : tlbExtFltr->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->objectName().startsWith(ButtonPrefix))
            buttons << button;
    return buttons;
}

TUserFilterRights TRepairListPage::CurrentUserFilterRights() const
{
    TUserFilterRights rights;
    rights.ownBranchOnly = HeldRight(Rights::OwnBranchOnly);
    rights.ownRepairsOnly = HeldRight(Rights::OwnRepairsOnly);
    if (DMUsers) {
        rights.userKey = DMUsers->GetUsrID(CurrentUserName);
        const QVariant branch = DMUsers->GetUsrSubDiv(rights.userKey);
        // A Null or zero branch leaves userBranch Null. With the own-branch right, the condition
        // then gets no branch term at all.
        if (!IsNullValue(branch) && branch.toInt() != 0)
            rights.userBranch = branch.toInt();
    }
    return rights;
}

QString TRepairListPage::UserFilterSqlOf(const QAbstractButton* button, QVariantMap& params, const QString& prefix)
{
    // A missing Tag reads as 0, so any button without a positive number gives no condition.
    if (!button || button->property(TagProperty).toInt() < 1)
        return {};
    const int row = filterRow(button->property(TagProperty).toInt());
    if (row < 0)
        return {};
    // The date is read on each call, so a day-bounded filter moves with the day when it is
    // recomputed.
    const TUserFilterCondition condition =
        UserFilterCondition(ReadUserFilterOptions(rowText(row, "Cfg")), CurrentUserFilterRights(), CurrentDate(), prefix);
    // The condition's parameters are merged into the caller's map, and a name already there is
    // overwritten. Two conditions in one statement therefore need different prefixes.
    for (auto it = condition.params.cbegin(); it != condition.params.cend(); ++it)
        params.insert(it.key(), it.value());
    // The parentheses let the caller join the condition with other terms without changing its
    // meaning.
    return condition.sql.isEmpty() ? QString() : QLatin1Char('(') + condition.sql + QLatin1Char(')');
}

void TRepairListPage::BuildUserFilterButtons()
{
    // The old buttons go first, and their event filters go with them as their children. If the
    // table is closed, the area is left without filter buttons.
    qDeleteAll(UserFilterButtons());
    if (!DMQueryHelpers || !DMQueryHelpers->bdsExtFltrCfg.Active())
        return;
    TDataSet& rows = DMQueryHelpers->bdsExtFltrCfg;
    auto* bar = static_cast<FlowLayout*>(tlbExtFltr->layout());
    const TField& n = rows.FieldByName(QStringLiteral("N"));
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const int number = NvlInt(rows.RowValue(row, n));
        const TUserFilterOptions options = ReadUserFilterOptions(rowText(row, "Cfg"));
        auto* button = new QToolButton(tlbExtFltr);
        button->setObjectName(ButtonPrefix + QString::number(number));
        button->setProperty(TagProperty, number);
        button->setProperty(DataTextProperty, true);  // the user's name of the filter
        button->setText(captionText(rowText(row, "Nm")));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setAutoFillBackground(true);
        // The height is fixed here, and the width is set by SizeUserFilterButton from the caption.
        button->setFixedHeight(ButtonHeight);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Both roles get the colour, and with auto-fill on, the colour shows even on an
        // auto-raised button.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, WinColorToQColor(options.Color));
        palette.setColor(QPalette::Window, WinColorToQColor(options.Color));
        button->setPalette(palette);
        // The icon is set only when the stored glyph yields a pixmap, and it keeps the pixmap's
        // own size.
        const QPixmap glyph = UserFilterGlyph(options.Ico);
        if (!glyph.isNull()) {
            button->setIcon(QIcon(glyph));
            button->setIconSize(glyph.size());
        }
        bar->addWidget(button);
        // At this point the caption holds only the name. RecountUserFilters later adds the count
        // and sizes the button again.
        SizeUserFilterButton(button);
        connect(button, &QToolButton::clicked, this, [this, button] { UserFilterButtonClick(button); });
        button->installEventFilter(new PopupOnRightClick(button, [this](QObject* sender, bool right) {
            m_extFltrPopupSender = sender;
            if (right)
                pmExtFltr->popup(QCursor::pos());
        }));
    }
}

void TRepairListPage::StyleUserFilterButton(QToolButton* button)
{
    QFont font = button->font();
    font.setBold(button->isChecked());
    font.setUnderline(button->isChecked());
    button->setFont(font);
}

void TRepairListPage::SizeUserFilterButton(QToolButton* button)
{
    // The width is always measured in bold, so pressing a button, which makes it bold, does not
    // make its caption overflow. For example, a caption 60 px wide with a 16 px glyph gives 60 +
    // 16 + 8 + 8 = 92.
    QFont bold = button->font();
    bold.setBold(true);
    const int glyph = button->icon().isNull() ? 0 : button->iconSize().width();
    // The stored caption has "&" doubled, so the shown text is measured instead.
    const QString caption = QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    button->setFixedWidth(QFontMetrics(bold).horizontalAdvance(caption) + glyph + 2 * ButtonSpacing + 8);
}

// Qt has already toggled the clicked button when clicked fires. Clicking the pressed one therefore
// leaves no filter pressed, and the loop releases any other.
void TRepairListPage::UserFilterButtonClick(QToolButton* button)
{
    // One filter at most is pressed; pressing it again releases it.
    for (QToolButton* other : UserFilterButtons()) {
        if (other != button && other->isChecked())
            other->setChecked(false);
        // Every button is restyled and resized, not only the one whose state changed.
        StyleUserFilterButton(other);
        SizeUserFilterButton(other);
    }
    // The list query is rebuilt, and UserFilterSql now yields the condition of the newly pressed
    // filter, if any.
    BuildRepairListQuery(false, true);
}

// Returns true only when a pressed filter was hidden because it matched nothing, which means the
// list's condition changed. Each button costs one count query.
bool TRepairListPage::RecountUserFilters()
{
    bool hidden = false;
    if (!DMQueryHelpers || !DMQueryHelpers->bdsExtFltrCfg.Active() || !DMRepairs)
        return hidden;
    for (QToolButton* button : UserFilterButtons()) {
        const int row = filterRow(button->property(TagProperty).toInt());
        if (row < 0)
            continue;  // its row is gone: the button stays as it is
        QVariantMap params;
        const QString condition = UserFilterSqlOf(button, params, QStringLiteral("pUF"));
        // The count applies the filter's condition alone, not the list's other filters.
        const QString sql = QStringLiteral("SELECT Count(Dvc.DvcID) AS Cnt FROM Dvc") +
                            (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
        const int count = db::scalar(DMConnection->DB, sql, params).toInt();
        // The caption is rebuilt from the stored name each time, so counts never pile up, for
        // example "Ready (3)".
        button->setText(captionText(rowText(row, "Nm")) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
        // A filter matching no repair is hidden. If it was pressed, it is released and restyled.
        if (count < 1) {
            if (!button->isHidden()) {
                button->hide();
                if (button->isChecked()) {
                    button->setChecked(false);
                    StyleUserFilterButton(button);
                    hidden = true;
                }
            }
        } else if (button->isHidden()) {
            button->show();  // it takes its place among the others again: the area keeps N order
        }
        SizeUserFilterButton(button);
    }
    // The counts are marked valid only on a full pass. The early return above leaves the flag as
    // it was.
    UserFilterCountsValid = true;
    return hidden;
}

// After the modal editor closes, the buttons are rebuilt unpressed and without counts, so the list
// is requeried with no user filter.
void TRepairListPage::showFilterEditor()
{
    if (!frmExtFltrCfg)
        frmExtFltrCfg = new TfrmExtFltrCfg(this);
    frmExtFltrCfg->ShowModal();
    const TWaitScope wait(frm_main::rs015);
    BuildUserFilterButtons();
    BuildRepairListQuery(false, true);
}

void TRepairListPage::btExtFltrCfgClick()
{
    // The config button always opens the editor on the first filter.
    if (DMQueryHelpers && DMQueryHelpers->bdsExtFltrCfg.Active())
        DMQueryHelpers->bdsExtFltrCfg.First();
    showFilterEditor();
}

void TRepairListPage::miExtFltrCfgClick()
{
    if (!DMQueryHelpers || !DMQueryHelpers->bdsExtFltrCfg.Active())
        return;
    TDataSet& rows = DMQueryHelpers->bdsExtFltrCfg;
    // The recorded sender may be the area or a button that has since been rebuilt. The contains
    // check makes sure only a current filter button selects its row.
    const auto* button = qobject_cast<QToolButton*>(m_extFltrPopupSender.data());
    const int row = button && UserFilterButtons().contains(button) ? filterRow(button->property(TagProperty).toInt()) : -1;
    // SetRecNo counts from 1, while filterRow counts from 0.
    if (row >= 0)
        rows.SetRecNo(row + 1);
    else
        rows.First();
    showFilterEditor();
}

void TRepairListPage::miExtFltrRefreshClick()
{
    // Counts are refreshed only while btExtFltr is pressed; otherwise the menu item does nothing.
    if (btExtFltr->isChecked())
        RecountUserFilters();
}
