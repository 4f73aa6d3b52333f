/*
 * Builds and drives a reference book's quick-search strip: a link label, a separator label and a
 * lookup editor in one row, plus the column menu. Clicking the link pops the menu, and the chosen
 * action goes through Activate. Activate relabels the link, records the action's tag and rebinds
 * the editor through bindTo, using the FieldOfTag callback. Clear hides the controls and undoes
 * the binding. The one data source ds_lcb serves every binding; only its dataset is swapped.
 */
#include "refbooks/hbquicksearch.h"

#include "controls/wudlodblookupedit.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

TBookQuickSearch::TBookQuickSearch(QWidget* parent, const QString& editName) : QObject(parent)
{
    // The panel and, below, the menu are created with parent as their Qt parent, so the parent
    // widget deletes them.
    pnlFind = new QWidget(parent);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* row = new QHBoxLayout(pnlFind);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(0);
    lbFind = new QLabel(pnlFind);
    lbFind->setObjectName(QStringLiteral("lbFind"));
    // Rich text lets the column caption be shown as a link whose activation pops the column menu.
    lbFind->setTextFormat(Qt::RichText);
    lbFind->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lbFind->setFocusPolicy(Qt::TabFocus);
    lbFind1 = new QLabel(QStringLiteral(" : "), pnlFind);
    lbFind1->setObjectName(QStringLiteral("lbFind1"));
    lcbFind = new TwudloDBLookupEdit(pnlFind);
    lcbFind->setObjectName(editName);
    lcbFind->SetSearchOnlyFromBegin(false);  // anywhere in the text
    lcbFind->setMinimumWidth(200);
    lbFind1->setBuddy(lcbFind);
    row->addWidget(lbFind);
    row->addWidget(lbFind1);
    row->addWidget(lcbFind, 1);
    pmFind = new QMenu(parent);
    pmFind->setObjectName(QStringLiteral("pmFind"));

    // The link's href is ignored: activating any link in the label pops the column menu.
    connect(lbFind, &QLabel::linkActivated, this, [this] { PopupColumns(); });
    connect(pmFind, &QMenu::triggered, this, [this](QAction* item) { Activate(item); });
    // The handler reports the field bound at the moment the popup closes, which is null while the
    // search is unbound.
    lcbFind->OnClosePopup = [this](TwudloCustomDBLookupEdit&) {
        if (OnClosed)
            OnClosed(m_field);
    };
    // Only the three controls are hidden; the panel itself keeps its own visibility, and
    // ShowAndActivateFirst shows them.
    setVisible(false);
}

TBookQuickSearch::~TBookQuickSearch()
{
    // The handler captures this and the editor points at the member ds_lcb, so both are cleared
    // before this object goes.
    lcbFind->OnClosePopup = nullptr;
    lcbFind->SetLookupSource(nullptr);
}

void TBookQuickSearch::setVisible(bool visible)
{
    lbFind->setVisible(visible);
    lbFind1->setVisible(visible);
    lcbFind->setVisible(visible);
}

void TBookQuickSearch::Clear()
{
    setVisible(false);
    pmFind->clear();
    bindTo(nullptr);
    // -1 is what ActiveTag reports while no column is chosen.
    m_activeTag = -1;
}

void TBookQuickSearch::AddItem(const QString& caption, int tag)
{
    QAction* item = pmFind->addAction(caption);
    // The tag rides in the action's data and is read back with toInt in Activate.
    item->setData(tag);
}

bool TBookQuickSearch::HasItems() const { return !pmFind->actions().isEmpty(); }

void TBookQuickSearch::ShowAndActivateFirst()
{
    if (!HasItems())
        return;
    setVisible(true);
    // The first action is the first item added, so the column order of the AddItem calls decides
    // the default.
    Activate(pmFind->actions().first());
}

void TBookQuickSearch::PopupColumns()
{
    const QPoint mouse = QCursor::pos();
    // When the pointer is over the label, the menu opens at the pointer; otherwise, as after
    // keyboard activation of the link, it opens under the label's bottom-left corner.
    const bool underMouse = lbFind->rect().contains(lbFind->mapFromGlobal(mouse));
    pmFind->popup(underMouse ? mouse : lbFind->mapToGlobal(QPoint(0, lbFind->height())));
}

void TBookQuickSearch::Activate(QAction* item)
{
    if (!item)
        return;
    const QString caption = item->text();
    const QString text = LabelText ? LabelText(caption) : caption;
    // The text is HTML-escaped so that a caption containing < or & shows as text inside the link.
    lbFind->setText(QStringLiteral("<a href=\"columns\">%1</a>").arg(text.toHtmlEscaped()));
    lbFind->setAccessibleName(text);
    m_activeTag = item->data().toInt();
    // Without FieldOfTag the label names the column but the editor is left unbound.
    bindTo(FieldOfTag ? FieldOfTag(m_activeTag) : nullptr);
    lcbFind->setFocus();
}

// Unbound first, so that no half-set binding is ever checked; then the list, key and shown field.
void TBookQuickSearch::bindTo(TField* field)
{
    m_field = field;
    lcbFind->SetLookupSource(nullptr);
    lcbFind->SetKeyValue(QVariant());
    lcbFind->SetText(QString());
    if (!field) {
        ds_lcb.SetDataSet(nullptr);
        return;
    }
    // A data or calculated field searches the book's own DataSet, keyed by KeyField and showing
    // the chosen field. A lookup field searches its lookup dataset, keyed by its lookup key fields
    // and showing its result field.
    switch (field->FieldKind()) {
    case fkData:
    case fkCalculated:
        ds_lcb.SetDataSet(DataSet);
        lcbFind->SetLookupField(KeyField);
        lcbFind->SetLookupDisplay(field->FieldName());
        break;
    case fkLookup:
        ds_lcb.SetDataSet(field->LookupDataSet);
        lcbFind->SetLookupField(field->LookupKeyFields);
        lcbFind->SetLookupDisplay(field->LookupResultField);
        break;
    }
    // The source is attached only once its dataset and the key and display fields are all set.
    lcbFind->SetLookupSource(&ds_lcb);
}
